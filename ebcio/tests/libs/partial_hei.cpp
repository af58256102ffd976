// A test-only HEI library that lacks one function (chosen when it is compiled): every other
// function succeeds and finds nothing.
#include "ebcio/hei_interface.h"

extern "C" {

#ifndef WITHOUT_OPEN
// Stands in for an HEI library whose functions report success and touch no device, so that a
// control can load it and run. Defining WITHOUT_OPEN or WITHOUT_QUERY leaves one function out,
// which makes a lookup of its name fail. C linkage keeps the names exactly as written, as such a
// lookup requires.
HEIResult PASCAL_HEIOpen(int32_t) {
  return HEI_OK;
}
#endif
HEIResult PASCAL_HEISetQueryTimeout(int32_t) {
  return HEI_OK;
}
HEIResult PASCAL_HEIOpenTransport(HEITransport*, int32_t, int32_t) {
  return HEI_OK;
}
#ifndef WITHOUT_QUERY
// The count has to be set, or the caller would take its own initial value for devices found.
HEIResult PASCAL_HEIQueryDevices(HEITransport*, HEIDevice*, int32_t* count, int32_t) {
  *count = 0;
  return HEI_OK;
}
#endif
HEIResult PASCAL_HEIOpenDevice(HEITransport*, HEIDevice*, int32_t, int32_t, int32_t, int32_t*) {
  return HEI_OK;
}
HEIResult PASCAL_HEIReadDeviceDef(HEIDevice*, uint8_t*, int16_t) {
  return HEI_OK;
}
HEIResult PASCAL_HEIReadSetupData(HEIDevice*, int32_t, uint8_t*, int32_t*) {
  return HEI_OK;
}
HEIResult PASCAL_HEIReadIO(HEIDevice*, uint8_t*, int16_t*) {
  return HEI_OK;
}
HEIResult PASCAL_HEIWriteIO(HEIDevice*, uint8_t*, int16_t, uint8_t*, int32_t*) {
  return HEI_OK;
}
HEIResult PASCAL_HEIReadModuleStatus(HEIDevice*, uint8_t*, int16_t*, int32_t) {
  return HEI_OK;
}
HEIResult PASCAL_HEICloseDevice(HEIDevice*) {
  return HEI_OK;
}
HEIResult PASCAL_HEICloseTransport(HEITransport*) {
  return HEI_OK;
}
HEIResult PASCAL_HEIClose(void) {
  return HEI_OK;
}
}
