/* The C interface of the HEI library (Host Ethernet Interface of EBC base controllers) as the
 * EBC control calls it. A library that implements these functions with C linkage can be named
 * in the machine-wide settings; the control loads it at run time and resolves each function by
 * name. Records and buffers are passed by address, numbers by value; every function returns a
 * 32-bit result code. */
#ifndef TAVLO_EBCIO_HEI_INTERFACE_H
#define TAVLO_EBCIO_HEI_INTERFACE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Record and buffer sizes in bytes. */
#define HEI_TRANSPORT_SIZE 136
#define HEI_DEVICE_SIZE 126
#define HEI_DEVICE_DEF_SIZE 44
#define HEI_IO_BUFFER_SIZE 1201
#define HEI_SETUP_BUFFER_SIZE 256

/* Result codes: 0 is success; any of the low 12 bits set is a failure; a success may carry one
 * of the status bits, after which the caller reads the module status. */
typedef int32_t HEIResult;
#define HEI_OK 0
#define HEI_FAILURE_MASK 0x0FFF
#define HEI_STATUS_READ_1 0x1000
#define HEI_STATUS_READ_2 0x2000
#define HEI_STATUS_READ_3 0x4000
#define HEI_STATUS_BITS (HEI_STATUS_READ_1 | HEI_STATUS_READ_2 | HEI_STATUS_READ_3)

/* The network transport: zeroed, then the first 16-bit word is the transport kind and the
 * second the protocol. */
typedef struct HEITransport {
  uint8_t bytes[HEI_TRANSPORT_SIZE];
} HEITransport;
#define HEI_TRANSPORT_WINSOCK 4
#define HEI_PROTOCOL_IP 3

/* One device as the query reports it; the caller keeps copies and never reads its fields. */
typedef struct HEIDevice {
  uint8_t bytes[HEI_DEVICE_SIZE];
} HEIDevice;

/* Bytes of the device definition that callers read. */
#define HEI_DEF_FAMILY 0
#define HEI_DEF_MODULE_KIND 2
#define HEI_DEF_HARDWARE_ADDRESS 4 /* six bytes, 4 to 9 */
#define HEI_DEF_VARIANT_FLAG 19

/* Items of the setup data. */
#define HEI_SETUP_IP_ADDRESS 16
#define HEI_SETUP_NAME 22
#define HEI_SETUP_MODULE_ID 32
#define HEI_SETUP_DESCRIPTION 38

HEIResult PASCAL_HEIOpen(int32_t version);
HEIResult PASCAL_HEISetQueryTimeout(int32_t milliseconds);
HEIResult PASCAL_HEIOpenTransport(HEITransport* transport, int32_t version, int32_t networkAddress);
/* count: in, the number of device records offered; out, the number of devices found. */
HEIResult PASCAL_HEIQueryDevices(HEITransport* transport, HEIDevice* devices, int32_t* count,
                                 int32_t version);
HEIResult PASCAL_HEIOpenDevice(HEITransport* transport, HEIDevice* device, int32_t version,
                               int32_t timeout, int32_t retries, int32_t* broadcast);
/* size: the number of definition bytes wanted (42 or 44). */
HEIResult PASCAL_HEIReadDeviceDef(HEIDevice* device, uint8_t* definition, int16_t size);
/* size: in, the bytes the buffer offers for the item; out, the bytes written. */
HEIResult PASCAL_HEIReadSetupData(HEIDevice* device, int32_t item, uint8_t* buffer, int32_t* size);
/* buffer: HEI_IO_BUFFER_SIZE bytes beginning 0xB1 0x00; size: in, the bytes offered. */
HEIResult PASCAL_HEIReadIO(HEIDevice* device, uint8_t* buffer, int16_t* size);
HEIResult PASCAL_HEIWriteIO(HEIDevice* device, uint8_t* data, int16_t size, uint8_t* reply,
                            int32_t* replySize);
/* flag: 1 after a read, -1 after a write. */
HEIResult PASCAL_HEIReadModuleStatus(HEIDevice* device, uint8_t* buffer, int16_t* size,
                                     int32_t flag);
HEIResult PASCAL_HEICloseDevice(HEIDevice* device);
HEIResult PASCAL_HEICloseTransport(HEITransport* transport);
HEIResult PASCAL_HEIClose(void);

#ifdef __cplusplus
}
#endif

#endif /* TAVLO_EBCIO_HEI_INTERFACE_H */
