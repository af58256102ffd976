// The C interface of the load-cell driver library (the data-acquisition network's driver): the
// five functions the library calls, exported under these names by the library that the setting
// "DriverLibrary" of "SOFTWARE\Marrek\korrin\LoadCell" names. Channels are addressed by network,
// device, module and channel number, each one byte; fields by page and field number. Every
// function returning a status returns 0 for success and the driver's failure code otherwise.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Loads and starts the driver.
int32_t Load_instruNet_Driver(void);
// Sets one field of a channel to a single-precision value.
int32_t SetFieldValue_iNet(uint8_t network, uint8_t device, uint8_t module, uint8_t channel,
                           int32_t page, int32_t field, float value);
// Builds the address through which a channel's fields are read.
int32_t LoadChannelAddress(uint8_t network, uint8_t device, uint8_t module, uint8_t channel,
                           int32_t* address);
// Reads one field of the addressed channel; *errorCode is 0 when the value is valid.
float GetField_flt32(int32_t address, int32_t page, int32_t field, int32_t* errorCode);
// Closes the driver and releases its memory.
void CloseDriverAndReleaseDriverRam(void);

#ifdef __cplusplus
}
#endif
