/* The simulated HEI library's own exports, beside the HEI functions it implements. The EBC
 * control calls only SimHEI_DescribeNetwork, for its log line; the others are for tests, which
 * reach them by loading the same library file. Texts are copied into the caller's buffer
 * (at most capacity - 1 bytes and a terminating zero); the result is the text's full length. */
#ifndef TAVLO_EBCIO_SIMULATED_HEI_H
#define TAVLO_EBCIO_SIMULATED_HEI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes of the simulation's own failures (low 12 bits, so callers see failures). */
#define SIMHEI_NOT_OPEN 0x0008         /* the library is not open */
#define SIMHEI_NO_TRANSPORT 0x0009     /* the transport record is not open */
#define SIMHEI_UNKNOWN_DEVICE 0x000A   /* the record names no device of the network */
#define SIMHEI_DEVICE_NOT_OPEN 0x000B  /* the device is not open */
#define SIMHEI_BUFFER_TOO_SMALL 0x000C /* the answer does not fit the bytes offered */
#define SIMHEI_BAD_FRAME 0x000D        /* a written frame that cannot be applied */
#define SIMHEI_UNKNOWN_ITEM 0x000E     /* a setup item the simulation does not have */

/* Which device file the network comes from, its device count or why it is empty. */
int32_t SimHEI_DescribeNetwork(char* text, int32_t capacity);

/* Forgets devices, injected results, journal and open counts; the next PASCAL_HEIOpen (or
 * description) reads the configured device file again. */
void SimHEI_Reset(void);
/* Replaces the network by the devices of a file or of a JSON text; 0, or -1 when it cannot be
 * used (the network is then empty and the description names the fault). */
int32_t SimHEI_LoadFile(const char* path);
int32_t SimHEI_LoadText(const char* json);
/* The two state bytes of a device's slot (slot index from 0); -1 when there is no such slot. */
int32_t SimHEI_SetStates(int32_t device, int32_t slot, int32_t first, int32_t second);
/* first | second << 8 of a slot, or -1. */
int32_t SimHEI_States(int32_t device, int32_t slot);
/* The raw stream that reads of the device return instead of its generated image; a negative
 * size returns to the generated image. */
int32_t SimHEI_SetImage(int32_t device, const uint8_t* bytes, int32_t size);
/* The result that a coming call of the named function returns: the one after skip further
 * calls of it. A failure result (low 12 bits set) makes the call do nothing else, except a
 * query, which still reports what it found. */
void SimHEI_SetResult(const char* function, int32_t skip, int32_t result);
/* The count that the next query writes back, whatever it found. */
void SimHEI_SetNextQueryCount(int32_t count);
/* The calls since the last clear (the last 10,000 of them), one line each: the function, its
 * arguments as name=value and "-> " with the result. */
int32_t SimHEI_Journal(char* text, int32_t capacity);
void SimHEI_ClearJournal(void);
int32_t SimHEI_LibraryOpenCount(void);
int32_t SimHEI_TransportOpenCount(void);
int32_t SimHEI_DeviceOpenCount(int32_t device);

#ifdef __cplusplus
}
#endif

#endif /* TAVLO_EBCIO_SIMULATED_HEI_H */
