// The script interface of the plant objects and the spreadsheet reader: Hmi ("-hmi."), Vision
// ("-vision."), Excel ("-excel."), Serial ("-serial.") and External ("-external.").
#include "library/script/script_interface_lists.h"

namespace korrin::interface_lists {

namespace {

// Describes five objects as data, each built by a function of its own and returned together by
// plantObjects. Excel alone goes through argumentsByReference; the other four leave byRef at
// false, so their arguments are passed by value. As in the other lists, the position of an entry
// is its slot.
const VarType I = VarType::Integer;
const VarType L = VarType::Long;
const VarType F = VarType::Single;
const VarType D = VarType::Double;
const VarType S = VarType::String;
const VarType B = VarType::Boolean;

// Binary values are Integer, while registers are Long in both directions. WaitForStop is a wait
// that returns nothing, unlike the method of the same name in Commands, which returns a Boolean.
ScriptObjectInterface hmi() {
  return {"Hmi",
          "-hmi.",
          {
              method("SaveIO"),
              method("WriteBinary", {param("ioNumber", I), param("value", I)}),
              method("ReadBinary", {param("ioNumber", I)}, I),
              method("WriteRegister", {param("ioNumber", I), param("value", L)}),
              method("ReadRegister", {param("ioNumber", I)}, L),
              method("WaitForStop",
                     {param("motorIndex", I, Variant(int16_t{0})),
                      param("monitorIONumber", I, Variant(int16_t{-1})),
                      param("monitorIOStatus", I, Variant(int16_t{1})),
                      param("decelerate", B, Variant(true))},
                     VarType::Empty, {}, CallKind::Wait),
          }};
}

// The camera's connect, trigger and value members wait for the camera; the DVT trigger sends
// nothing and the DVT value is answered at once, so those two are plain calls.
ScriptObjectInterface vision() {
  // Both connect members are made here, so they cannot differ in anything but their name. Host and
  // port are required, and a change to the parameters, result or call kind applies to both.
  auto connect = [](std::string name) {
    return method(std::move(name),
                  {param("host", S), param("port", I), param("User", S, Variant("")),
                   param("password", S, Variant(""))},
                  B, {}, CallKind::Wait);
  };
  return {"Vision",
          "-vision.",
          {
              connect("ConnectCognex"),
              connect("ConnectDVT"),
              method("ProcessCognex", {}, B, {}, CallKind::Wait),
              method("ProcessDVT", {}, B),
              method("GetCognexValue", {param("col", S), param("row", I)}, S, {}, CallKind::Wait),
              method("GetDVTValue", {param("key", S)}, S),
          }};
}

ScriptObjectInterface excel() {
  // A script variable passed to these methods gets the converted argument written back.
  return argumentsByReference(
      {"Excel",
       "-excel.",
       {
           method("ReadFile", {param("fileName", S), param("sheetName", S)}, B),
           method("GetValue", {param("row", I), param("col", S)}, S),
       }});
}

// Only the port number is required. OpenPort called with 3 alone runs with 9600, "N", 8, 1.0 and 1
// for the rest.
ScriptObjectInterface serial() {
  return {
      "Serial",
      "-serial.",
      {
          method("OpenPort",
                 {param("portNum", I), param("baudRate", L, Variant(int32_t{9600})),
                  param("parity", S, Variant("N")), param("dataBits", I, Variant(int16_t{8})),
                  param("stopBit", D, Variant(1.0)), param("handshake", I, Variant(int16_t{1}))}),
          method("ReadPort", {}, S),
          method("WritePort", {param("data", S)}),
          method("ClosePort"),
      }};
}

// The two factors are Single, so their defaults carry the F suffix; the integral time is Double
// and has none.
ScriptObjectInterface external() {
  return {
      "External",
      "-external.",
      {
          method("InitializeLoadCell",
                 {param("deviceNumber", I), param("channelNumber", I),
                  param("offsetFactor", F, Variant(0.0F)), param("scaleFactor", F, Variant(2.204F)),
                  param("integralTimeInSeconds", D, Variant(0.016666))},
                 B),
          method("GetLoadCellReading", {param("deviceNumber", I), param("channelNumber", I)}, F),
          method("FinalizeLoadCell"),
      }};
}

}  // namespace

// The caller appends these in the order given, so Hmi lands at index 2, after the two command
// objects, and External at index 6.
std::vector<ScriptObjectInterface> plantObjects() {
  return {hmi(), vision(), excel(), serial(), external()};
}

}  // namespace korrin::interface_lists
