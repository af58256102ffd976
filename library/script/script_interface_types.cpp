// The script interface of the types that programs declare and create (registered under "~")
// and of the stored datasets (registered under their names): MotorStatus, Point, Path, DataSet.
#include "library/script/script_interface_lists.h"

namespace korrin::interface_lists {

namespace {

// Describes the four script types as data and returns them together from scriptTypes. MotorStatus
// and Point are filled by loops, so the order of the names in each loop fixes the slots, while
// Path and DataSet are written out in full. A property that can be read and assigned takes two
// slots, and which of the two comes first varies from property to property, so a bound table must
// follow the order given here.
const VarType I = VarType::Integer;
const VarType L = VarType::Long;
const VarType D = VarType::Double;
const VarType S = VarType::String;
const VarType B = VarType::Boolean;
const VarType O = VarType::Object;

ScriptObjectInterface motorStatus() {
  ScriptObjectInterface type{"MotorStatus", "~", {}};
  // These eleven take slots 0 to 10 and have a get only, so scripts cannot assign them.
  // Calibration follows at 11, and the two limits take 12 to 15, each with its let before its get.
  for (const char* bit : {"Bt", "Be", "Bh", "Bo", "Bp", "Bm", "Bd", "Bu", "Bs", "Ba", "Bk"})
    type.members.push_back(get(bit, B));
  type.members.push_back(get("Calibration", B));
  type.members.push_back(let("MaxCurrent", I));
  type.members.push_back(get("MaxCurrent", I));
  type.members.push_back(let("MaxPositionError", I));
  type.members.push_back(get("MaxPositionError", I));
  return type;
}

ScriptObjectInterface point() {
  ScriptObjectInterface type{"Point", "~", {let("name", S), get("name", S)}};
  // The name holds slots 0 and 1, let first; the axes put the get first. Axis n, counted from 0,
  // has its get at 2 + 2n and its let at 3 + 2n, so x is at 2 and 3 and x8 at 16 and 17.
  for (const char* axis : {"x", "y", "z", "x4", "x5", "x6", "x7", "x8"}) {
    type.members.push_back(get(axis, D));
    type.members.push_back(let(axis, D));
  }
  return type;
}

ScriptObjectInterface path() {
  // Only addPoint is changed by the wrapper, which skips gets and lets.
  return argumentsByReference({"Path",
                               "~",
                               {
                                   method("addPoint", {objectParam("tmpPoint", "Point"),
                                                       param("whichPoint", S, Variant("end"))}),
                                   let("name", S),
                                   get("name", S),
                                   let("pathType", I),
                                   get("pathType", I),
                               }});
}

// A dataset is registered under its own name ("-" + name + "."), so its prefix varies.
ScriptObjectInterface dataSet() {
  // Node, NodePath and Collection have no interface in these lists, so scriptInterface would throw
  // for them. Here the names only label object parameters and results in texts. The argument order
  // is not uniform: insertNode takes the node before the path key, addNodeInMemory the key before
  // the node.
  return argumentsByReference(
      {"DataSet",
       "-",
       {
           get("key", L),
           let("key", L),
           let("name", S),
           get("name", S),
           method("addPathInMemory", {objectParam("tmpNodePath", "NodePath")}),
           method("removePathInMemory", {objectParam("tmpNodePath", "NodePath")}),
           get("nodes", O, "Collection"),
           get("paths", O, "Collection"),
           objectMethod("insertNode",
                        {objectParam("Node", "Node"), param("pathKey", L),
                         objectParam("beforeNode", "Node")},
                        "Node"),
           method("addNodeInMemory", {param("pathKey", L), objectParam("tmpNode", "Node"),
                                      objectParam("beforeNode", "Node")}),
           method("deleteNode", {objectParam("Node", "Node"), param("pathKey", L)}),
           method("removeNodeInMemory", {param("pathKey", L), objectParam("tmpNode", "Node")}),
           objectMethod("insertPath", {objectParam("tmpNodePath", "NodePath")}, "NodePath"),
           method("updateNode",
                  {objectParam("Node", "Node"), objectParam("tmpNodePath", "NodePath")}, B),
           method("updatePath", {objectParam("tmpNodePath", "NodePath"), param("pathType", I)}),
           method("deletePath", {objectParam("tmpNodePath", "NodePath")}),
           objectMethod("getPathByName", {param("pathName", S)}, "NodePath"),
           method("isValidPathName", {param("pathName", S)}, B),
           method("isValidNodeName", {param("nodeName", S), param("pathKey", L)}, B),
           method("isValidAxisValue", {param("axisValue", S)}, B),
       }});
}

}  // namespace

// These close the whole list, after the registered objects, at indexes 7 to 10.
std::vector<ScriptObjectInterface> scriptTypes() {
  return {motorStatus(), point(), path(), dataSet()};
}

}  // namespace korrin::interface_lists
