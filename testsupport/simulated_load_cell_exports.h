// The test exports of the simulated load-cell driver library: its journal of calls and the
// results it is told to give.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum SimLoadCellCallKind {
  SIM_LOAD_CELL_LOAD = 1,
  SIM_LOAD_CELL_SET_FIELD = 2,
  SIM_LOAD_CELL_ADDRESS = 3,
  SIM_LOAD_CELL_GET_FIELD = 4,
  SIM_LOAD_CELL_CLOSE = 5,
};

// One call with its arguments (those its kind has; the others 0).
typedef struct SimLoadCellCall {
  int32_t kind;
  uint8_t network, device, module, channel;
  int32_t page, field;
  float value;
  int32_t address;
} SimLoadCellCall;

// Empties the journal and clears every result and reading.
void SimLoadCell_Reset(void);
// The result of the next loads (0 success).
void SimLoadCell_SetLoadResult(int32_t result);
// The result of the field write at that position (from 1, counted since the reset).
void SimLoadCell_SetFieldResult(int32_t write, int32_t result);
// The result of the next address builds.
void SimLoadCell_SetAddressResult(int32_t result);
// The error code of the next reads.
void SimLoadCell_SetReadError(int32_t error);
// The value that reads of field 1 of page -6 of that channel give.
void SimLoadCell_SetReading(uint8_t network, uint8_t device, uint8_t module, uint8_t channel,
                            float value);
int32_t SimLoadCell_CallCount(void);
// The call at that position of the journal; -1 when there is none.
int32_t SimLoadCell_Call(int32_t index, SimLoadCellCall* call);
// 1 between a successful load and the close.
int32_t SimLoadCell_IsLoaded(void);

#ifdef __cplusplus
}
#endif
