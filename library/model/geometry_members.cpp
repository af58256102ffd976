// Geometry members: free functions bound into a member table with the same argument rules as
// the class members (conversions, by-reference write-back, Nothing for a point is error 91).
#include "library/model/geometry_members.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "library/model/geometry_arrays.h"
#include "library/model/node.h"
#include "library/model/point_geometry.h"
#include "platform/automation_error.h"

namespace korrin {

namespace {

using tavlo::Variant;
using NodeRef = std::shared_ptr<Node>;

// Binds a free function whose arguments and result the member tables know.
template <class R, class... A>
tavlo::MemberInfo function(std::string name, R (*fn)(A...), std::vector<std::string> names) {
  // Describes fn for the table and wraps it in a callable that converts the arguments, calls fn
  // and writes by-reference values back. Everything is derived from the signature of fn, so
  // changing a wrapper's parameter types changes what callers see.
  tavlo::MemberInfo member;
  member.name = std::move(name);
  member.kind = tavlo::MemberKind::Method;
  member.resultType = tavlo::binding::resultTypeOf<R>();
  // The extra last element keeps both arrays from having length zero when fn takes no parameters;
  // the loop below stops before it.
  constexpr tavlo::VarType types[] = {tavlo::binding::Traits<tavlo::binding::Bare<A>>::type...,
                                      tavlo::VarType::Empty};
  constexpr bool byRef[] = {tavlo::binding::isByRef<A>..., false};
  for (size_t i = 0; i < sizeof...(A); ++i) {
    tavlo::ParamInfo p;
    // Names are matched by position. A missing one is numbered from 1, so the second parameter
    // without a name becomes arg2.
    p.name = i < names.size() ? names[i] : "arg" + std::to_string(i + 1);
    p.type = types[i];
    p.byRef = byRef[i];
    member.params.push_back(std::move(p));
  }
  // Only the function pointer is captured, and the object the member is called on is ignored,
  // since these functions have no state of their own.
  member.invoke = [fn](tavlo::Dispatch&, std::span<Variant> args) -> Variant {
    // The index sequence gives each parameter type its position in args. The positions are not
    // checked here, so args must hold at least as many elements as fn has parameters.
    return [&]<size_t... I>(std::index_sequence<I...>)->Variant {
      // The converted values live in this tuple for the whole call, and a reference parameter
      // binds to its element here, not to the caller's variant. If a conversion throws, fn is not
      // called.
      std::tuple<tavlo::binding::Bare<A>...> values{
          tavlo::binding::Traits<tavlo::binding::Bare<A>>::from(args[I])...};
      // Kept until the by-reference values have been written back into args. When fn throws, that
      // step is skipped and args stay as they were.
      Variant result;
      if constexpr (std::is_void_v<R>) {
        fn(std::get<I>(values)...);
      } else {
        result = tavlo::binding::toResult(fn(std::get<I>(values)...));
      }
      ((tavlo::binding::isByRef<A>
            ? void(args[I] =
                       tavlo::binding::Traits<tavlo::binding::Bare<A>>::to(std::get<I>(values)))
            : void()),
       ...);
      return result;
    }
    (std::index_sequence_for<A...>{});
  };
  return member;
}

// Turns an empty pointer into the automation error before anything is dereferenced. The reference
// is good only while an owner lives; the wrappers hold theirs in by-value parameters until the
// call ends.
const Node& must(const NodeRef& node) {
  if (!node) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
  return *node;
}

// The array members take their arrays as variants, as scripts pass them.
Variant getIdentityMatrix(int16_t dimension) {
  return geometry_arrays::getIdentityMatrix(dimension);
}
Variant multiplyMatrices(Variant m1, Variant m2) {
  return geometry_arrays::multiplyMatrices(m1, m2);
}
Variant getIdentityVector(int16_t dimension) {
  return geometry_arrays::getIdentityVector(dimension);
}
Variant vectorFromTwoNodes(NodeRef node1, NodeRef node2, double x, double y, double z) {
  return geometry_arrays::vectorFromTwoNodes(must(node1), must(node2), x, y, z);
}
Variant vectorCrossProduct(Variant v1, Variant v2) {
  return geometry_arrays::vectorCrossProduct(v1, v2);
}
double vectorDotProduct(Variant v1, Variant v2) {
  return geometry_arrays::vectorDotProduct(v1, v2);
}
double vectorLength(Variant v) {
  return geometry_arrays::vectorLength(v);
}
// Has no result, so the binder takes its void branch and the caller receives a default-constructed
// Variant.
void matrixToString(Variant matrix) {
  geometry_arrays::matrixToString(matrix);
}

double distanceBetweenNodes(NodeRef from, NodeRef to, double x, double y, double z) {
  return geometry::distanceBetweenNodes(must(from), must(to), x, y, z);
}
NodeRef getNodeOnPath(NodeRef from, NodeRef to, double atDistance) {
  return geometry::getNodeOnPath(must(from), must(to), atDistance);
}
NodeRef getCenterOfThreePointCircle(NodeRef p1, NodeRef p2, NodeRef p3) {
  return geometry::getCenterOfThreePointCircle(must(p1), must(p2), must(p3));
}
double slopeOfLine(NodeRef from, NodeRef to, double x, double y) {
  return geometry::slopeOfLine(must(from), must(to), x, y);
}
// The parameter has to stay a non-const reference: the binder copies it back into the caller's
// argument, so whatever value geometry::acos leaves in ratio reaches the script.
double acos(double& ratio) {
  return geometry::acos(ratio);
}
// Passes ratio by reference for the same write-back as acos.
double asin(double& ratio) {
  return geometry::asin(ratio);
}
// Takes both arguments by value, so unlike acos and asin it hands nothing back through them.
double atan(double slope, int16_t quadrant) {
  return geometry::atan(slope, quadrant);
}
double radToDegree(double radians) {
  return geometry::radToDegree(radians);
}
double degreeToRadian(double degrees) {
  return geometry::degreeToRadian(degrees);
}
int16_t whichQuadrant(NodeRef center, NodeRef tmpNode) {
  return geometry::whichQuadrant(must(center), must(tmpNode));
}
double vectorTriangleAreaTwoDimension(NodeRef n1, NodeRef n2, NodeRef n3) {
  return geometry::vectorTriangleAreaTwoDimension(must(n1), must(n2), must(n3));
}
double scalarTriangleAreaThreeDimension(NodeRef n1, NodeRef n2, NodeRef n3, double x, double y,
                                        double z) {
  return geometry::scalarTriangleAreaThreeDimension(must(n1), must(n2), must(n3), x, y, z);
}

// Constructed during the static initialisation of this file, so addVectorMatrixMembers must not be
// called before that, for example from another file's static initialiser.
const std::vector<std::string> kNodesAndRatios = {"node1", "node2", "xPitchRatio", "yPitchRatio",
                                                  "zPitchRatio"};

}  // namespace

// The strings are the names callers use, independent of the C++ names; renaming one breaks the
// scripts that call it. Each list follows the parameter order of its wrapper.
void addVectorMatrixMembers(tavlo::ClassInfo& info) {
  info.add(function("getIdentityMatrix", &getIdentityMatrix, {"dimension"}));
  info.add(function("multiplyMatrices", &multiplyMatrices, {"m1", "m2"}));
  info.add(function("getIdentityVector", &getIdentityVector, {"dimension"}));
  info.add(function("vectorFromTwoNodes", &vectorFromTwoNodes, kNodesAndRatios));
  info.add(function("vectorCrossProduct", &vectorCrossProduct, {"v1", "v2"}));
  info.add(function("vectorDotProduct", &vectorDotProduct, {"v1", "v2"}));
  info.add(function("vectorLength", &vectorLength, {"v"}));
  info.add(function("matrixToString", &matrixToString, {"matrix"}));
}

// As in the vector group, the names must keep the order of the wrapper's parameters, because
// nothing compares the two.
void addPointGeometryMembers(tavlo::ClassInfo& info) {
  info.add(function("distanceBetweenNodes", &distanceBetweenNodes,
                    {"fromNode", "toNode", "xPitchRatio", "yPitchRatio", "zPitchRatio"}));
  info.add(function("getNodeOnPath", &getNodeOnPath, {"fromNode", "toNode", "atDistance"}));
  info.add(
      function("getCenterOfThreePointCircle", &getCenterOfThreePointCircle, {"p1", "p2", "p3"}));
  info.add(
      function("slopeOfLine", &slopeOfLine, {"fromNode", "toNode", "xPitchRatio", "yPitchRatio"}));
  // The unqualified name finds the wrapper in korrin before a global acos from the C library. It
  // has to stay unambiguous there, since the result and argument types are deduced from it.
  info.add(function("acos", &acos, {"ratio"}));
  info.add(function("asin", &asin, {"ratio"}));
  info.add(function("atan", &atan, {"slope", "quadrant"}));
  info.add(function("radToDegree", &radToDegree, {"radians"}));
  info.add(function("degreeToRadian", &degreeToRadian, {"degrees"}));
  info.add(function("whichQuadrant", &whichQuadrant, {"center", "tmpNode"}));
  info.add(function("vectorTriangleAreaTwoDimension", &vectorTriangleAreaTwoDimension,
                    {"node1", "node2", "node3"}));
  // Takes three nodes before the ratios, so it needs its own list of six names and cannot share
  // kNodesAndRatios.
  info.add(function("scalarTriangleAreaThreeDimension", &scalarTriangleAreaThreeDimension,
                    {"node1", "node2", "node3", "xPitchRatio", "yPitchRatio", "zPitchRatio"}));
}

// Works on its own copy of the table: a caller who passes an lvalue keeps the original without
// these members, and a temporary can be moved in.
tavlo::ClassInfo withGeometryMembers(tavlo::ClassInfo info) {
  addVectorMatrixMembers(info);
  addPointGeometryMembers(info);
  return info;
}

}  // namespace korrin
