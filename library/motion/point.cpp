// Point: free and bound states, the conversions between the display unit and encoder counts,
// and the member table of scripts.
#include "library/motion/point.h"

#include "library/foundation/error_codes.h"
#include "library/model/measurement.h"
#include "library/model/node.h"
#include "library/settings/configuration.h"
#include "library/settings/settings_links.h"
#include "library/settings/slide_data.h"
#include "platform/automation_error.h"
#include "platform/member_table.h"
#include "platform/value_rules.h"

namespace korrin {

namespace {

const Configuration& configuration() {
  const std::shared_ptr<Configuration> configuration = loadedConfiguration();
  // Only conversions need the configuration: a free point can be read and written without one,
  // while toNode on it, or reading an axis of a bound point, fails here.
  if (!configuration) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
  return *configuration;
}

// Maps the script's axis number to an array index: 1 gives 0 and 8 gives 7, while 0 and 9 fail.
size_t slot(int16_t axis) {
  if (axis < 1 || axis > Point::kAxisCount)
    throw tavlo::AutomationError(tavlo::ErrorNumber::SubscriptOutOfRange);
  return static_cast<size_t>(axis - 1);
}

// Axis k belongs to motor k of the configuration: its slide gives pitch and motor type.
double convertAxis(const Configuration& config, int16_t axis, int16_t fromUnits, int16_t toUnits,
                   double value) {
  const std::shared_ptr<SlideData> slide = config.slideOfMotor(axis);
  return libraryMeasurement().getPosition(fromUnits, toUnits, value, slide->pitch(),
                                          slide->motorType());
}

}  // namespace

std::string Point::name() const {
  return node_ ? node_->name() : name_;
}

void Point::setName(const std::string& value) {
  // The refusal throws before the assignment, so the point's own name_ stays as it was.
  if (node_) refuseWrite();
  name_ = value;
}

double Point::axisValue(int16_t axis) const {
  // Checked before the point's state is looked at, so a bad index gives the same error for free
  // and bound points.
  const size_t i = slot(axis);
  // A free value carries no unit: it comes back as written even if the display unit has changed
  // since, and gets its meaning only when toNode converts it.
  if (!node_) return values_[i];
  // Nothing is cached: every read follows the present display unit, node and slide.
  const Configuration& config = configuration();
  const int16_t unit = config.unit();
  const int32_t counts = node_->axis(axis);
  return convertAxis(config, axis, Units::dvu, unit, static_cast<double>(counts));
}

void Point::setAxisValue(int16_t axis, double value) {
  // Comes before the refusal, so a bad index on a bound point is reported as out of range, not as
  // a forbidden write.
  const size_t i = slot(axis);
  if (node_) refuseWrite();
  values_[i] = value;
}

std::shared_ptr<Node> Point::toNode() const {
  // The caller shares the stored node here, so changes made through the result show in this point
  // too.
  if (node_) return node_;
  const Configuration& config = configuration();
  auto node = Node::create();
  // All eight axes are converted, including those never set, which still hold 0. The node stays
  // local until the end, so a failing conversion leaves nothing half built.
  for (int16_t axis = 1; axis <= kAxisCount; ++axis) {
    const int16_t unit = config.unit();
    const double counts = convertAxis(config, axis, unit, Units::dvu, values_[axis - 1]);
    // Rounding is half to even: 100.5 counts become 100 and 101.5 become 102.
    node->setAxis(axis, tavlo::toInt32(counts));
  }
  node->setName(name_);
  return node;
}

// Call it only on a bound point: the message reads the name from node_ unchecked. Both setters
// test node_ first.
void Point::refuseWrite() const {
  raiseError(ErrorCodes::INVALID_ARGUMENTS,
             "Can't modify the point " + node_->name() + " from program.");
}

namespace {

// The read and the write of one axis, in that slot order.
template <int16_t Axis>
void addAxis(tavlo::ClassInfo& info, const char* name) {
  // The axis is a template argument, so the two lambdas need no capture and each instantiation
  // serves one fixed axis.
  tavlo::MemberInfo read;
  read.name = name;
  read.kind = tavlo::MemberKind::Get;
  read.resultType = tavlo::VarType::Double;
  read.invoke = [](tavlo::Dispatch& self, std::span<tavlo::Variant>) {
    return tavlo::Variant(static_cast<Point&>(self).axisValue(Axis));
  };
  tavlo::MemberInfo write;
  write.name = name;
  write.kind = tavlo::MemberKind::Let;
  write.params.push_back({"value", tavlo::VarType::Double});
  write.invoke = [](tavlo::Dispatch& self, std::span<tavlo::Variant> args) {
    // args[0] relies on the caller having matched the arguments to the single parameter declared
    // above.
    static_cast<Point&>(self).setAxisValue(Axis, args[0].toDouble());
    return tavlo::Variant();
  };
  info.add(std::move(read));
  info.add(std::move(write));
}

tavlo::ClassInfo buildPointClass() {
  tavlo::ClassInfo info = tavlo::ClassBuilder<Point>("Point")
                              .let("name", &Point::setName, {{"value"}})
                              .get("name", &Point::name)
                              .creatable()
                              .build();
  // Template argument and name must agree, since nothing else ties a script name to its axis. The
  // axes are added to the finished table, after name.
  addAxis<1>(info, "x");
  addAxis<2>(info, "y");
  addAxis<3>(info, "z");
  addAxis<4>(info, "x4");
  addAxis<5>(info, "x5");
  addAxis<6>(info, "x6");
  addAxis<7>(info, "x7");
  addAxis<8>(info, "x8");
  return info;
}

}  // namespace

const tavlo::ClassInfo& Point::classInfo() const {
  // Built at the first call and shared by all points from then on.
  static const tavlo::ClassInfo info = buildPointClass();
  return info;
}

}  // namespace korrin
