// Path: roles of script points on linear and arc paths, the arc's pitch and rotation points, and
// the member table of scripts.
#include "library/motion/path.h"

#include "library/foundation/error_codes.h"
#include "library/model/node.h"
#include "library/model/node_path.h"
#include "library/motion/point.h"
#include "platform/automation_error.h"
#include "platform/member_table.h"
#include "platform/text_case.h"

namespace korrin {

namespace {

bool isArcRole(const std::string& role) {
  for (const char* known : {"start", "end", "center", "direction"})
    if (tavlo::equalsNoCase(role, known)) return true;
  return false;
}

std::shared_ptr<Node> namedNode(const char* name, int32_t firstAxis) {
  auto node = Node::create();
  node->setName(name);
  node->setAxis(1, firstAxis);
  return node;
}

}  // namespace

Path::Path() : nodePath_(NodePath::create()) {}

NodePath& Path::wrapped() const {
  // A path handed a missing stored path wraps nothing: its members fail as on Nothing.
  if (!nodePath_) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
  return *nodePath_;
}

void Path::addPoint(const std::shared_ptr<Point>& tmpPoint, const std::string& whichPoint) {
  switch (wrapped().pathType()) {
    case LINEAR_PATH: {
      if (!tavlo::equalsNoCase(whichPoint, "end"))
        raiseError(ErrorCodes::INVALID_ARGUMENTS, "For Linear path only valid value is 'end'");
      if (!tmpPoint) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
      wrapped().addNode(tmpPoint->toNode());
      return;
    }
    case ARC_PATH: {
      if (!isArcRole(whichPoint))
        raiseError(ErrorCodes::INVALID_ARGUMENTS,
                   "For Arc path only valid values are ('start','center',end','direction')");
      if (!tmpPoint) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
      // The role as the caller wrote it becomes the point's name, which the arc geometry looks
      // up exactly; a bound point refuses the rename and nothing is added.
      tmpPoint->setName(whichPoint);
      wrapped().addNode(tmpPoint->toNode());
      return;
    }
    default:
      return;
  }
}

std::string Path::name() const {
  return wrapped().name();
}

void Path::setName(const std::string& value) {
  wrapped().setName(value);
}

int16_t Path::pathType() const {
  return wrapped().pathType();
}

void Path::setPathType(int16_t value) {
  wrapped().setPathType(value);
  if (value == ARC_PATH) {
    // A script arc is one turn without pitch unless the script edits these two points.
    wrapped().addNode(namedNode("pitch", 0));
    wrapped().addNode(namedNode("rotations", 1));
  }
}

const tavlo::ClassInfo& Path::classInfo() const {
  static const tavlo::ClassInfo info =
      tavlo::ClassBuilder<Path>("Path")
          .method("addPoint", &Path::addPoint,
                  {{"tmpPoint"}, tavlo::optionalParam("whichPoint", tavlo::Variant("end"))})
          .let("name", &Path::setName, {{"value"}})
          .get("name", &Path::name)
          .let("pathType", &Path::setPathType, {{"value"}})
          .get("pathType", &Path::pathType)
          .creatable()
          .argumentsByReference({"addPoint"})
          .build();
  return info;
}

}  // namespace korrin
