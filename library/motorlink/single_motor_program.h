// SingleMotorProgram: the library's service behind the program editors for programs that run in
// one motor. It builds a single-motor program file (name ending "_" + the motor's chain index +
// ".smp") into the file that goes into the motor: a Drivon program is compiled by the engine's
// compiler, a Tamble table program is checked line by line and written normalised. It moves
// programs between files and motors and starts and stops them; every transfer reports failure
// as false after a log line.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/dispatch.h"

namespace dri {
class IDRIErrors;
class IDRIScan;
class EngineObject;
}  // namespace dri

namespace tavlo {
class Collection;
}

namespace korrin {

class Error;
class IMotor;

class SingleMotorProgram final : public tavlo::Dispatch {
 public:
  SingleMotorProgram();
  ~SingleMotorProgram() override;
  SingleMotorProgram(const SingleMotorProgram&) = delete;
  SingleMotorProgram& operator=(const SingleMotorProgram&) = delete;

  // Keeps the slides object it was given; the members use the library's own.
  void init(std::shared_ptr<tavlo::Dispatch> ls) { slides_ = std::move(ls); }
  // "Absolute" (0), "Relative" (1), else "Unknown".
  std::string getModeName(int16_t modeNumber) const;
  // Builds the program file into its download file. None when the download file was written;
  // otherwise the first error (line counted from 0), or for any other failure its number and
  // description with line -1 and column 0.
  std::shared_ptr<Error> build(const std::string& program);
  // The built file of the program to the motor at that chain position.
  bool download(int32_t motorIndex, const std::string& sourceFile);
  // The program without its last four characters, followed by ".dvx"; invalid procedure call (5)
  // for a name shorter than that.
  std::string getDownloadProgramName(const std::string& sourceProgramName) const;
  // The motor's program into that file.
  bool upload(int32_t motorIndex, const std::string& destinationFile);
  bool run(int32_t motorIndex);
  bool StopProgram(int32_t motorIndex);
  // The text of a compiler message code; invalid procedure call (5) for a code not known.
  std::string getErrorMessage(int16_t errorCode) const;
  // The chain index the file name gives (prog_2.smp: 2), or -1 with a log line when the name has
  // no such index or names no motor of the chain.
  int32_t getMotorIndexFromFilePath(const std::string& filePath) const;

  const tavlo::ClassInfo& classInfo() const override;

 private:
  std::shared_ptr<Error> buildDrivon(const std::string& program);
  std::shared_ptr<Error> buildTamble(const std::string& program);

  std::shared_ptr<dri::EngineObject> compilerObject_;
  std::shared_ptr<dri::IDRIScan> compiler_;
  std::shared_ptr<dri::IDRIErrors> diagnostics_;
  std::shared_ptr<tavlo::Collection> messages_;
  std::shared_ptr<tavlo::Dispatch> slides_;
};

// The compiler's message texts by code, in the order of the codes.
struct CompilerMessage {
  int16_t code;
  const char* text;
};
extern const CompilerMessage kCompilerMessages[64];

}  // namespace korrin
