// ProgramData: checks program names and writes new program files from the text templates of the
// data folder: the single-motor programs that a BCD (or customer) program stands for, one per
// motor of the chain; a new single-motor program for one motor; a new multi-motor program.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/dispatch.h"

namespace tavlo {
class Collection;
}

namespace korrin {

namespace BCDConstants {
enum : int16_t {
  BCD_MAX_NODES_SAME = 100,
  BCD_MAX_NODES_DIFFERENT = 12,
  BCD_MODE_ABSOLUTE = 0,
  BCD_MODE_RELATIVE = 1,
  BCD_COMMON_SPEED_DEFAULT = 10,
  BCD_COMMON_ACCELERATION_DEFAULT = 10,
  BCD_COMMON_MODE_DEFAULT = 0,
};
}  // namespace BCDConstants

namespace ProgramTypeConstants {
enum : int16_t {
  BCD = 0,
  KORRIN = 1,
  SMP = 2,
};
}  // namespace ProgramTypeConstants

class ProgramData final : public tavlo::Dispatch {
 public:
  ProgramData();
  ProgramData(const ProgramData&) = delete;
  ProgramData& operator=(const ProgramData&) = delete;

  bool isValidProgramName(const std::string& programName) const;
  bool isExistingProgramName(const std::string& programPath) const;

  // One single-motor program per motor of the chain, in chain order, beside the BCD or customer
  // program: its name less the last four characters, "_", the chain index and ".smp". A Drivon
  // motor gets the array program, a Tamble motor the table program, any other motor nothing.
  // With more than 50 nodes the positions go into the word array "aw" as tenths: a position
  // whose tenth does not fit 16 bits is refused (INVALID_ARGUMENTS) before that motor's file is
  // written. Files that cannot be written do not stop the others: FILE_IO_FAILED names them all
  // afterwards.
  void generateBCD(const std::shared_ptr<tavlo::Collection>& nodes,
                   const std::string& fullProgramName, int16_t validBCDPoints,
                   int16_t differentValues, int16_t commonMode, int16_t commonSpeed,
                   int16_t commonAcceleration);
  // A new program for the motor at that chain position: the Drivon frame with the program
  // template, or the Tamble table frame. FILE_IO_FAILED when it cannot be written.
  void generateSMP(int32_t motorIndex, const std::string& fullProgramName);
  // The multi-motor program: the pre template, the body, the post template and the appended
  // text. FILE_IO_FAILED when it cannot be written.
  void generateMMP(const std::string& fullProgramName, const std::string& bodyString,
                   const std::string& appendString);

  const tavlo::ClassInfo& classInfo() const override;

  // The values the last BCD generation left for the templates' placeholders.
  struct BcdValues {
    std::string arrayName;
    int32_t multiplyFactor = 0;
    int16_t differentValues = 0;
    int16_t commonMode = 0;
    int32_t commonSpeed = 0;
    int32_t commonAcceleration = 0;
  };
  const BcdValues& bcdValues() const { return bcd_; }

 private:
  struct BcdRequest;
  // Each returns false when its file could not be written (logged).
  bool generateBCDArrayProgram(int32_t motorIndex, const BcdRequest& request);
  bool generateBCDTableProgram(int32_t motorIndex, const BcdRequest& request);
  bool writeHeaderedProgram(int32_t motorIndex, const std::string& fileName,
                            const std::string& body) const;
  bool writePlainProgram(const std::string& fileName, const std::string& body) const;
  void storeCommonValues(int32_t motorIndex, const BcdRequest& request);

  BcdValues bcd_;
};

}  // namespace korrin
