// SingleMotorProgram: build, transfer, start and stop of single-motor programs.
#include "library/motorlink/single_motor_program.h"

#include "engine/engine_factory.h"
#include "engine/idri_errors.h"
#include "engine/idri_scan.h"
#include "library/foundation/error.h"
#include "library/foundation/error_codes.h"
#include "library/foundation/library_links.h"
#include "library/foundation/log.h"
#include "library/foundation/text_file.h"
#include "library/foundation/utils.h"
#include "library/motorlink/chain_motors.h"
#include "library/motorlink/imotor.h"
#include "library/motorlink/motor_types.h"
#include "library/motorlink/motorlink_links.h"
#include "library/motorlink/table_line.h"
#include "platform/automation_error.h"
#include "platform/collection.h"
#include "platform/member_table.h"
#include "platform/value_rules.h"

namespace korrin {
namespace {

// The byte offset where the character `count` characters before the end of a UTF-8 text starts,
// or npos when the text is shorter. Paths may hold letters of any language; the file naming rule
// counts characters.
size_t startOfLastCharacters(std::string_view text, size_t count) {
  size_t at = text.size();
  for (size_t seen = 0; seen < count; ++seen) {
    if (at == 0) return std::string_view::npos;
    --at;
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
      --at;
  }
  return at;
}

// The record of a build that failed for another reason than the program's text.
std::shared_ptr<Error> failureRecord(const tavlo::AutomationError& e) {
  auto record = std::make_shared<Error>();
  record->setCode(e.number());
  record->setMessage(e.description());
  record->setLine(-1);
  record->setColumn(0);
  return record;
}

// Runs a transfer on a motor; a failure is logged with the text before it and gives false.
template <class Body>
bool transfer(const std::string& failureText, Body&& body) {
  try {
    body();
    return true;
  } catch (const tavlo::AutomationError& e) {
    logMessage(LogLevel::Error, failureText + "-->" + e.description());
    return false;
  }
}

}  // namespace

SingleMotorProgram::SingleMotorProgram() {
  logMessage(LogLevel::DEVELOPER, "Initializing korrin.SingleMotorProgram");
  compilerObject_ = dri::createEngineObject("DRIEngine.DRIScan");
  compiler_ = std::dynamic_pointer_cast<dri::IDRIScan>(compilerObject_);
  if (!compiler_) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
  logMessage(LogLevel::DEVELOPER, "Created DRIScan interface");
  diagnostics_ = std::dynamic_pointer_cast<dri::IDRIErrors>(compilerObject_);
  if (!diagnostics_) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
  logMessage(LogLevel::DEVELOPER, "Created DRIError object");
  messages_ = tavlo::Collection::create();
  for (const CompilerMessage& message : kCompilerMessages)
    messages_->add(tavlo::Variant(std::string(message.text)), std::to_string(message.code));
  logMessage(LogLevel::DEVELOPER, "Created SingleMotorProgram object");
}

SingleMotorProgram::~SingleMotorProgram() = default;

std::string SingleMotorProgram::getModeName(int16_t modeNumber) const {
  switch (modeNumber) {
    case 0:
      return "Absolute";
    case 1:
      return "Relative";
    default:
      return "Unknown";
  }
}

int32_t SingleMotorProgram::getMotorIndexFromFilePath(const std::string& filePath) const {
  // "..._<digit>.ext": the underscore six characters from the end, the index five.
  const size_t underscore = startOfLastCharacters(filePath, 6);
  const std::shared_ptr<tavlo::Collection> motors = chainMotors();
  if (underscore != std::string::npos && motors && filePath[underscore] == '_') {
    const char digit = filePath[underscore + 1];
    if (digit >= '0' && digit <= '9' && digit - '0' <= motors->count()) return digit - '0';
  }
  logMessage(LogLevel::Error,
             "File name format (fileName_motorIndex.smp) for " + filePath + " is not correct.");
  return -1;
}

std::string SingleMotorProgram::getDownloadProgramName(const std::string& sourceProgramName) const {
  const size_t end = startOfLastCharacters(sourceProgramName, 4);
  if (end == std::string::npos)
    throw tavlo::AutomationError(tavlo::ErrorNumber::InvalidProcedureCall);
  return sourceProgramName.substr(0, end) + ".dvx";
}

std::shared_ptr<Error> SingleMotorProgram::build(const std::string& program) {
  int32_t index = -1;
  try {
    index = getMotorIndexFromFilePath(program);
    const int16_t type = chainMotorAt(index)->motorType();
    if (isDrivonType(type)) return buildDrivon(program);
    if (isTambleType(type)) return buildTamble(program);
    // Nothing can be built for a motor of neither family; the caller must not take the download
    // file that stands there for this build's.
    raiseError(ErrorCodes::INVALID_ARGUMENTS,
               "Motor " + std::to_string(index) +
                   " is neither a Drivon motor nor a Tamble actuator; nothing was built.");
  } catch (const tavlo::AutomationError& e) {
    logMessage(LogLevel::Error, "Can't build the program " + program + " for motor " +
                                    std::to_string(index) + "-->" + e.description());
    return failureRecord(e);
  }
}

std::shared_ptr<Error> SingleMotorProgram::buildDrivon(const std::string& program) {
  // Written under the name the download takes, so build and download always agree.
  compiler_->makeDVX2(program, getDownloadProgramName(program));
  if (diagnostics_->noOfErrors() == 0) return nullptr;  // warnings alone do not fail a build
  diagnostics_->goFirst();
  while (diagnostics_->isWarning() != 0)
    diagnostics_->goNext();
  auto record = std::make_shared<Error>();
  record->setCode(diagnostics_->code());
  record->setColumn(diagnostics_->column());
  record->setLine(diagnostics_->line());
  record->setMessage(diagnostics_->description());
  return record;
}

std::shared_ptr<Error> SingleMotorProgram::buildTamble(const std::string& program) {
  std::vector<std::string> lines;
  try {
    lines = splitLines(decodeText(readFileBytes(program, FileKind::Program)));
  } catch (const tavlo::AutomationError& e) {
    logMessage(LogLevel::Error, "Error reading " + program + "-->" + e.description());
    return failureRecord(e);
  }
  std::string output;
  for (size_t n = 0; n < lines.size(); ++n) {
    std::string line = lines[n];
    const std::string_view trimmed = tavlo::trimBlanks(line);
    if (trimmed.empty() || trimmed.front() == '\'') continue;
    const size_t comment = line.find('\'');
    if (comment != std::string::npos) line.resize(comment);
    // Index and value rewritten as numbers; the blanks before the name stay.
    const std::optional<TableLine> assignment = parseTableLine(tavlo::trimBlanks(line));
    if (!assignment) {
      auto record = std::make_shared<Error>();
      record->setLine(static_cast<int32_t>(n));
      record->setMessage("Invalid format");
      record->setColumn(0);
      record->setCode(0);
      return record;
    }
    output.append(line, 0, line.size() - tavlo::trimLeadingBlanks(line).size());
    output += assignment->text();
    output += "\r\n";
  }
  // As the library's text writer writes a buffer, followed by one more line end; a file that
  // cannot be written fails the build, so that no earlier download file passes for this one.
  const std::string downloadFile = getDownloadProgramName(program);
  try {
    writeFileBytes(downloadFile, output + "\r\n", false);
  } catch (const tavlo::AutomationError& e) {
    logMessage(LogLevel::Error, "Error writing to file " + downloadFile + "-->" + e.description());
    return failureRecord(e);
  }
  return nullptr;
}

bool SingleMotorProgram::download(int32_t motorIndex, const std::string& sourceFile) {
  return transfer(
      "Can't download the program " + sourceFile + " to motor " + std::to_string(motorIndex),
      [&] { chainMotorAt(motorIndex)->download(getDownloadProgramName(sourceFile)); });
}

bool SingleMotorProgram::upload(int32_t motorIndex, const std::string& destinationFile) {
  return transfer(
      "Can't upload the program " + destinationFile + " to motor " + std::to_string(motorIndex),
      [&] { chainMotorAt(motorIndex)->forceUpload(destinationFile); });
}

bool SingleMotorProgram::run(int32_t motorIndex) {
  return transfer("Can't run the program on motor " + std::to_string(motorIndex),
                  [&] { chainMotorAt(motorIndex)->StartProgram(false); });
}

bool SingleMotorProgram::StopProgram(int32_t motorIndex) {
  return transfer("Can't stop the program on motor " + std::to_string(motorIndex),
                  [&] { chainMotorAt(motorIndex)->StopProgram(); });
}

std::string SingleMotorProgram::getErrorMessage(int16_t errorCode) const {
  return messages_->item(std::string_view(std::to_string(errorCode))).toString();
}

const tavlo::ClassInfo& SingleMotorProgram::classInfo() const {
  using S = SingleMotorProgram;
  static const tavlo::ClassInfo info =
      tavlo::ClassBuilder<S>("SingleMotorProgram")
          .method("init", &S::init, {{"ls"}})
          .method("getModeName", &S::getModeName, {{"modeNumber"}})
          .method("build", &S::build, {{"program"}})
          .method("download", &S::download, {{"motorIndex"}, {"sourceFile"}})
          .method("getDownloadProgramName", &S::getDownloadProgramName, {{"sourceProgramName"}})
          .method("upload", &S::upload, {{"motorIndex"}, {"destinationFile"}})
          .method("run", &S::run, {{"motorIndex"}})
          .method("StopProgram", &S::StopProgram, {{"motorIndex"}})
          .method("getErrorMessage", &S::getErrorMessage, {{"errorCode"}})
          .method("getMotorIndexFromFilePath", &S::getMotorIndexFromFilePath, {{"filePath"}})
          .build();
  return info;
}

}  // namespace korrin
