// ProgramData: program files written from the templates of the data folder.
#include "library/script/program_data.h"

#include <string_view>

#include "library/foundation/error_codes.h"
#include "library/foundation/library_folders.h"
#include "library/foundation/library_links.h"
#include "library/foundation/log.h"
#include "library/foundation/text_replace.h"
#include "library/foundation/utils.h"
#include "library/model/measurement.h"
#include "library/model/node.h"
#include "library/motorlink/imotor.h"
#include "library/motorlink/motor_types.h"
#include "library/motorlink/motorlink_links.h"
#include "library/settings/configuration.h"
#include "library/settings/motor_data.h"
#include "library/settings/settings_links.h"
#include "library/settings/slide_data.h"
#include "platform/automation_error.h"
#include "platform/collection.h"
#include "platform/member_table.h"
#include "platform/value_rules.h"

namespace korrin {

namespace {

// Assembles motor programs as text in memory, with CR LF line ends, and hands each finished file
// to the library's writer. A BCD run goes through the chain motor by motor and picks the array or
// the table form by motor type. For each motor it stores the common values in bcd_ before the file
// is written, because writeHeaderedProgram fills the template placeholders from there. bcd_
// outlives the run, so a later generateSMP for a Drivon motor works with the values left in it.
constexpr std::string_view kLineEnd = "\r\n";
const std::string kSeparator = "'" + std::string(57, '=');
// More nodes than this put the positions of a BCD program into the word array.
constexpr int32_t kMostLongEntries = 50;

// Units of the conversions: millimetres (the slides' catalogue) into native motor units.
constexpr int16_t kMillimetres = 2;
constexpr int16_t kNative = 1;

// Takes 64 bits so that a negated 32-bit minimum still prints correctly; the narrower values
// passed here widen without loss.
std::string number(int64_t value) {
  return std::to_string(value);
}

// Appends a line and its CR LF.
void line(std::string& text, std::string_view content) {
  text.append(content);
  text.append(kLineEnd);
}

// Positions count from 1. A missing chain and an empty entry raise the same error, so callers use
// the result without testing it.
std::shared_ptr<IMotor> chainMotorAt(int32_t position) {
  const std::shared_ptr<tavlo::Collection> motors = chainMotors();
  if (!motors) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
  std::shared_ptr<IMotor> motor = motors->itemAs<IMotor>(position);
  if (!motor) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
  return motor;
}

// generateBCD passes one index both here and to chainMotorAt, so the configuration's motor records
// have to stand in the same order as the motors of the chain.
std::shared_ptr<MotorData> motorRecord(int32_t motorIndex) {
  const std::shared_ptr<Configuration> configuration = loadedConfiguration();
  if (!configuration) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
  std::shared_ptr<MotorData> record = configuration->motorsData()->itemAs<MotorData>(motorIndex);
  if (!record) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
  return record;
}

// The reference owns nothing: the shared pointer taken here ends on return, so the slide has to be
// kept alive elsewhere while the reference is in use.
SlideData& slideOf(const MotorData& record) {
  const std::shared_ptr<SlideData> slide = record.slideData();
  if (!slide) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
  return *slide;
}

// A share (percent) of the slide's maximum speed or acceleration in native units, as a whole
// number (halves to even): the motors take whole numbers only.
int32_t nativeSpeed(const SlideData& slide, double percent) {
  // With a maximum speed of 200, 10 percent passes 20 to the conversion. The percentage is a
  // double, so small whole shares do not divide down to zero.
  return tavlo::toInt32(libraryMeasurement().getVelocity(
      kMillimetres, kNative, percent / 100 * slide.maxSpeed(), slide.pitch(), slide.motorType()));
}

// Follows nativeSpeed with the slide's acceleration limit; pitch and motor type again decide the
// scale, so the same percentage can give different numbers for two motors.
int32_t nativeAcceleration(const SlideData& slide, double percent) {
  return tavlo::toInt32(libraryMeasurement().getAcceleration(
      kMillimetres, kNative, percent / 100 * slide.maxAcceleration(), slide.pitch(),
      slide.motorType()));
}

std::string dataFile(std::string_view name) {
  return libraryFolders().data + "/" + std::string(name);
}

std::string readTemplate(std::string_view name) {
  return libraryUtils().ReadFile(dataFile(name), "", false);
}

// The program name less its last four characters (the dot and the extension); invalid procedure
// call for a shorter name.
std::string withoutExtension(const std::string& fullProgramName) {
  // The size is unsigned, so without this test the subtraction below would wrap to a huge count
  // and return the whole name. A name of exactly four characters gives an empty text.
  if (fullProgramName.size() < 4)
    throw tavlo::AutomationError(tavlo::ErrorNumber::InvalidProcedureCall);
  return fullProgramName.substr(0, fullProgramName.size() - 4);
}

// A shorter text comes back whole, which keeps substr from starting before the beginning. Case is
// kept, so an ending of "BCD" does not match the lower-case "bcd" it is compared with.
std::string lastThree(const std::string& text) {
  return text.size() < 3 ? text : text.substr(text.size() - 3);
}

// Joins the names in the order given, as in "a_1.smp, a_3.smp". The list must not be empty, or the
// message would name no file.
[[noreturn]] void raiseUnwritten(const std::vector<std::string>& files) {
  std::string names;
  for (const std::string& file : files)
    names += (names.empty() ? "" : ", ") + file;
  raiseError(ErrorCodes::FILE_IO_FAILED,
             (files.size() == 1 ? "The program file could not be written: "
                                : "The program files could not be written: ") +
                 names);
}

// Nodes count from 1 while the arrays of the written programs count from 0, which is why callers
// pass i + 1.
std::shared_ptr<Node> nodeAt(const tavlo::Collection& nodes, int32_t position) {
  std::shared_ptr<Node> node = nodes.itemAs<Node>(position);
  if (!node) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
  return node;
}

}  // namespace

// Bundles the arguments of one generateBCD call for the per-motor methods. The nodes and the name
// are references to that call's arguments, so a request must not outlive it.
struct ProgramData::BcdRequest {
  const tavlo::Collection& nodes;
  const std::string& fullProgramName;
  int16_t validBCDPoints;
  int16_t differentValues;
  int16_t commonMode;
  int16_t commonSpeed;
  int16_t commonAcceleration;

  // "pick.bcd" with motor 2 gives "pick_2.smp". Both the writing and the failure list take the
  // name from here, so they agree.
  std::string outputFile(int32_t motorIndex) const {
    return withoutExtension(fullProgramName) + "_" + number(motorIndex) + ".smp";
  }
};

ProgramData::ProgramData() {
  logMessage(LogLevel::DEVELOPER, "Initializing programData");
}

bool ProgramData::isValidProgramName(const std::string& programName) const {
  return libraryUtils().isValidVariableName(programName);
}

bool ProgramData::isExistingProgramName(const std::string& programPath) const {
  return libraryUtils().isFilePresent(programPath);
}

void ProgramData::generateBCD(const std::shared_ptr<tavlo::Collection>& nodes,
                              const std::string& fullProgramName, int16_t validBCDPoints,
                              int16_t differentValues, int16_t commonMode, int16_t commonSpeed,
                              int16_t commonAcceleration) {
  if (!nodes) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
  const BcdRequest request{*nodes,     fullProgramName, validBCDPoints,    differentValues,
                           commonMode, commonSpeed,     commonAcceleration};
  // Only failed writes are gathered here. An error thrown while a program is being built leaves
  // the loop at once, with the files of earlier motors already written.
  std::vector<std::string> unwritten;
  const int32_t motors = chainMotorCount();
  for (int32_t motorIndex = 1; motorIndex <= motors; ++motorIndex) {
    const int16_t type = chainMotorAt(motorIndex)->motorType();
    // Starts as true so that a motor of neither type counts as having nothing to write, not as a
    // failure.
    bool written = true;
    if (isDrivonType(type))
      written = generateBCDArrayProgram(motorIndex, request);
    else if (isTambleType(type))
      written = generateBCDTableProgram(motorIndex, request);
    if (!written) unwritten.push_back(request.outputFile(motorIndex));
  }
  if (!unwritten.empty()) raiseUnwritten(unwritten);
}

bool ProgramData::generateBCDArrayProgram(int32_t motorIndex, const BcdRequest& request) {
  // The size of the whole collection decides, not validBCDPoints: 60 nodes with 5 valid points
  // still choose the word array.
  const bool words = request.nodes.count() > kMostLongEntries;
  bcd_.arrayName = words ? "aw" : "al";
  // The template receives this same factor through bcd_, so the stored tenths and the factor named
  // in the program cannot drift apart.
  bcd_.multiplyFactor = words ? 10 : 1;
  const SlideData& slide = slideOf(*motorRecord(motorIndex));

  std::string body;
  line(body, "'=== variables used");
  line(body, "'=== d = directionHoming");
  line(body, "'=== t = totalPositions");
  line(body, kSeparator);
  if (bcd_.arrayName == "aw") {
    line(body, "'Note: Using aw[] array below with multiplication factor of " +
                   number(bcd_.multiplyFactor) + ".");
    line(body, kSeparator);
  }
  line(body, "'" + number(request.validBCDPoints) + " positions are listed below.");
  line(body, "t = " + number(request.validBCDPoints));
  line(body, "");
  // Each turn asks for node i + 1, so validBCDPoints must not exceed the number of nodes. Zero
  // writes the heading and no entries.
  for (int32_t i = 0; i < request.validBCDPoints; ++i) {
    const std::shared_ptr<Node> node = nodeAt(request.nodes, i + 1);
    const int32_t position = node->axis(static_cast<int16_t>(motorIndex));
    // Each point takes four neighbouring entries from 4 * i on: the third point, i = 2, has its
    // mode in al[8], position in al[9], speed in al[10] and acceleration in al[11].
    if (request.differentValues != 0) {
      line(body, "al[" + number(4 * i) + "]=" + number(node->mode()) + " 'mode");
      line(body, "al[" + number(4 * i + 1) + "]=" + number(position) + " 'position");
      line(body, "al[" + number(4 * i + 2) + "]=" + number(nativeSpeed(slide, node->speed())) +
                     " 'speed");
      line(body, "al[" + number(4 * i + 3) + "]=" +
                     number(nativeAcceleration(slide, node->acceleration())) + " 'acceleration");
    } else {
      // Divides as double, since whole-number division would cut the fraction off: 123456 becomes
      // 12346, and the half in 123445 goes to the even 12344. With factor 1 the position passes
      // through unchanged.
      const double entry =
          tavlo::roundHalfEven(static_cast<double>(position) / bcd_.multiplyFactor);
      // The word array holds 16 bits: a tenth outside them would move the motor elsewhere.
      if (words && (entry < -32768 || entry > 32767))
        raiseError(ErrorCodes::INVALID_ARGUMENTS,
                   "Position " + number(position) + " of point " + number(i + 1) + " for motor " +
                       number(motorIndex) +
                       " is too large for a BCD program of more than 50 points (its tenth must "
                       "lie between -32768 and 32767).");
      line(body, bcd_.arrayName + "[" + number(i) + "]=" + number(static_cast<int64_t>(entry)) +
                     " 'position");
    }
    line(body, "");
  }
  line(body, "");
  // A "bcd" program takes the shared template and a "cus" program the one carrying its own name.
  // With any other ending the body keeps just the positions.
  const std::string ending = lastThree(request.fullProgramName);
  if (ending == "bcd") {
    body += readTemplate("bcd_template.txt");
  } else if (ending == "cus") {
    // The name has no folder in it, so the customer template stays in the data folder.
    body +=
        readTemplate(libraryUtils().nameOfFileFromPath(request.fullProgramName) + "_template.txt");
  }
  // Has to come before the write, which reads the common values from bcd_; otherwise the file
  // would carry those of the previous motor or run.
  storeCommonValues(motorIndex, request);
  return writeHeaderedProgram(motorIndex, request.outputFile(motorIndex), body);
}

// Mode, position, speed and acceleration go into four arrays that share the index i, so one point
// is one row. Positions are written in full here, whatever the number of nodes.
bool ProgramData::generateBCDTableProgram(int32_t motorIndex, const BcdRequest& request) {
  const SlideData& slide = slideOf(*motorRecord(motorIndex));
  std::string body;
  line(body, kSeparator);
  line(body, "'" + number(request.validBCDPoints) + " positions are listed below.");
  line(body, "");
  for (int32_t i = 0; i < request.validBCDPoints; ++i) {
    const std::shared_ptr<Node> node = nodeAt(request.nodes, i + 1);
    // Decides for mode, speed and acceleration together: either all three come from the node or
    // all three from the request. The position comes from the node in both cases.
    const bool own = request.differentValues != 0;
    line(body,
         "MODE[" + number(i) + "]=" + number(own ? node->mode() : request.commonMode) + " 'mode");
    line(body, "al[" + number(i) + "]=" + number(node->axis(static_cast<int16_t>(motorIndex))) +
                   " 'position");
    line(body, "VEL[" + number(i) +
                   "]=" + number(nativeSpeed(slide, own ? node->speed() : request.commonSpeed)) +
                   " 'speed");
    line(body, "ACC[" + number(i) + "]=" +
                   number(nativeAcceleration(
                       slide, own ? node->acceleration() : request.commonAcceleration)) +
                   " 'acceleration");
    line(body, "");
  }
  line(body, "");
  // writePlainProgram fills no placeholders, so this serves bcdValues() and later headered
  // programs. The array name and the factor keep what the last array program set.
  storeCommonValues(motorIndex, request);
  return writePlainProgram(request.outputFile(motorIndex), body);
}

// Mode and the different-values flag are copied as they are, while speed and acceleration are
// converted with this motor's slide. Each motor overwrites the one before, so after a run bcd_
// describes the last motor that got a program.
void ProgramData::storeCommonValues(int32_t motorIndex, const BcdRequest& request) {
  const SlideData& slide = slideOf(*motorRecord(motorIndex));
  bcd_.differentValues = request.differentValues;
  bcd_.commonMode = request.commonMode;
  bcd_.commonSpeed = nativeSpeed(slide, request.commonSpeed);
  bcd_.commonAcceleration = nativeAcceleration(slide, request.commonAcceleration);
}

void ProgramData::generateSMP(int32_t motorIndex, const std::string& fullProgramName) {
  const int16_t type = chainMotorAt(motorIndex)->motorType();
  // Stays true for a motor of neither type: the call then returns with no file and no error.
  bool written = true;
  if (isDrivonType(type)) {
    std::string body;
    line(body, kSeparator);
    // Placeholders in this template are filled later, by writeHeaderedProgram, together with those
    // of the rest of the text.
    body += readTemplate("smp_template.txt");
    written = writeHeaderedProgram(motorIndex, fullProgramName, body);
  } else if (isTambleType(type)) {
    std::string body;
    line(body, kSeparator);
    written = writePlainProgram(fullProgramName, body);
  }
  if (!written) raiseUnwritten({fullProgramName});
}

// Each part but the last is followed by CR LF, so the file ends exactly as appendString does. An
// empty body still leaves its line end between the two templates.
void ProgramData::generateMMP(const std::string& fullProgramName, const std::string& bodyString,
                              const std::string& appendString) {
  std::string text = readTemplate("mmp_pre_template.txt");
  text += kLineEnd;
  text += bodyString;
  text += kLineEnd;
  text += readTemplate("mmp_post_template.txt");
  text += kLineEnd;
  text += appendString;
  if (!libraryUtils().writeFileReporting(fullProgramName, text, false))
    raiseUnwritten({fullProgramName});
}

// Puts the initialization and tuning lines before the body and the homing routine after it, then
// fills the placeholders in the finished text.
bool ProgramData::writeHeaderedProgram(int32_t motorIndex, const std::string& fileName,
                                       const std::string& body) const {
  // Held for the whole method, because the tuning values and both homing offsets are read from it
  // further down.
  const std::shared_ptr<MotorData> record = motorRecord(motorIndex);
  const SlideData& slide = slideOf(*record);
  std::string text;
  line(text, kSeparator);
  line(text, "'===============TAVLO Initialization========================");
  line(text, "'=== variables used");
  line(text, "'=== y = (reserved)");
  line(text, kSeparator);
  line(text, "ZS 'reset system flags");
  line(text, "BRKSRV 'brake only when servo inactive");
  line(text, "SADDR" + number(motorIndex) + " 'motor address");
  line(text, "F=2 'right handed screw");
  line(text, "'Tuning values for " + chainMotorAt(motorIndex)->name());
  // The order is tied to the numbering of tuningValue, which starts at 1: value 1 is written as KP
  // and value 8 as KG. Moving an entry would give a gain another one's number.
  static constexpr const char* kGains[] = {"KP=", "KI=", "KD=", "KL=", "KS=", "KV=", "KA=", "KG="};
  for (int16_t which = 1; which <= 8; ++which)
    line(text, kGains[which - 1] + number(record->tuningValue(which)));
  line(text, "F  'load the Tuning values");
  line(text, "");
  line(text,
       "SILENT  'Comment this for allowing PRINT statements (e.g. PRINT(\"Test\",#13)) on Motor "
       "Terminal in TAVLO OS");
  line(text, "");
  line(text, kSeparator);
  line(text, "'===============TAVLO Main Program==========================");
  text += body;
  text += kLineEnd;
  // Appended before the replacement below, so that placeholders in the homing text are filled as
  // well.
  text += readTemplate("smp_homing.txt");

  // The sign is turned: an offset that converts to 20000 is written as -20000, and a negative one
  // comes out positive. Widening to 64 bits before the minus keeps the smallest 32-bit value from
  // overflowing.
  const auto homingOffset = [&](double millimetres) {
    return number(-static_cast<int64_t>(tavlo::toInt32(libraryMeasurement().getPosition(
        kMillimetres, kNative, millimetres, slide.pitch(), slide.motorType()))));
  };
  // The last two keys begin with a blank, so the replacement takes that blank out too and the
  // value joins the text before it. No key contains another and no value contains a key, so the
  // order of the entries does not matter.
  const std::pair<std::string_view, std::string> placeholders[] = {
      {"__NEGATIVE_HOMING_OFFSET__", homingOffset(record->negativeHomingOffset())},
      {"__POSITIVE_HOMING_OFFSET__", homingOffset(record->positiveHomingOffset())},
      {"__DEFAULT_JOG_ACCELERATION__", "100"},
      {"__DEFAULT_JOG_SPEED__", "500000"},
      {"__DEFAULT_HOME_ACCELERATION__", "100"},
      {"__DEFAULT_HOME_SPEED__", "10000"},
      {"__MOTOR_ENCODER_COUNT__", "4000"},
      {"__DIFFERENT_VALUES__", number(bcd_.differentValues)},
      {"__COMMON_MODE__", number(bcd_.commonMode)},
      {"__COMMON_SPEED__", number(bcd_.commonSpeed)},
      {"__COMMON_ACCELERATION__", number(bcd_.commonAcceleration)},
      {" __BCD_ARRAY_TYPE__", bcd_.arrayName},
      {" __BCD_MULTIPLY_FACTOR__", number(bcd_.multiplyFactor)},
  };
  for (const auto& [placeholder, value] : placeholders)
    replaceAll(text, placeholder, value);
  return libraryUtils().writeFileReporting(fileName, text, false);
}

// Writes the body as it is, with neither the initialization and tuning lines nor the homing
// routine, and without replacing placeholders.
bool ProgramData::writePlainProgram(const std::string& fileName, const std::string& body) const {
  std::string text;
  line(text, kSeparator);
  line(text, "'===============TAVLO Main Program==========================");
  text += body;
  text += kLineEnd;
  return libraryUtils().writeFileReporting(fileName, text, false);
}

const tavlo::ClassInfo& ProgramData::classInfo() const {
  using P = ProgramData;
  // Built on the first call and then shared by all instances. The argument names follow the order
  // of the C++ parameters, so a changed signature needs the same change here.
  static const tavlo::ClassInfo info =
      tavlo::ClassBuilder<P>("ProgramData")
          .method("isValidProgramName", &P::isValidProgramName, {{"programName"}})
          .method("isExistingProgramName", &P::isExistingProgramName, {{"programPath"}})
          .method("generateBCD", &P::generateBCD,
                  {{"nodes"},
                   {"fullProgramName"},
                   {"validBCDPoints"},
                   {"differentValues"},
                   {"commonMode"},
                   {"commonSpeed"},
                   {"commonAcceleration"}})
          .method("generateSMP", &P::generateSMP, {{"motorIndex"}, {"fullProgramName"}})
          .method("generateMMP", &P::generateMMP,
                  {{"fullProgramName"}, {"bodyString"}, {"appendString"}})
          .build();
  return info;
}

}  // namespace korrin
