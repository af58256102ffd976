// The tuner's per-user profile: the key "Software\Marrek\Tuner" of the settings store (file
// Marrek/Tuner.ini), section "Settings" for the program's values and section "Ports" for the
// extra serial port names "Port1" to "Port99". Every read goes to the file, so a value written
// elsewhere meanwhile is seen.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tuner {

inline constexpr const char* kTunerProfileKey = "Software\\Marrek\\Tuner";

// Names of the values of section "Settings".
namespace profile {
inline constexpr const char* kVersion = "Version";
inline constexpr const char* kDefaultMotor = "DefaultMotor";
inline constexpr const char* kMruFile1 = "MRUFile1";
inline constexpr const char* kInstallDir = "InstallDir";
inline constexpr const char* kWindowLeft = "WindowLeft";
inline constexpr const char* kWindowTop = "WindowTop";
inline constexpr const char* kWindowWidth = "WindowWidth";
inline constexpr const char* kWindowHeight = "WindowHeight";
inline constexpr const char* kWindowMinWidth = "WindowMinWidth";
inline constexpr const char* kWindowMinHeight = "WindowMinHeight";
inline constexpr const char* kIsPortOpenedByDRI = "IsPortOpenedByDRI";
inline constexpr const char* kPortName = "PortName";
inline constexpr const char* kBaudIndex = "BaudIndex";
inline constexpr const char* kPeakAcceleration = "PeakAcceleration";
inline constexpr const char* kPeakVelocity = "PeakVelocity";
inline constexpr const char* kPositionOffset = "PositionOffset";
inline constexpr const char* kSamples = "Samples";
inline constexpr const char* kMaxMotors = "MaxMotors";
inline constexpr const char* kPortAddressNum = "PortAddressNum";
inline constexpr const char* kAutoInitialize = "AutoInitialize";
inline constexpr const char* kAutoGettuning = "AutoGettuning";
inline constexpr const char* kAutoSettuning = "AutoSettuning";
inline constexpr const char* kAutoScale = "AutoScale";
}  // namespace profile

class TunerProfile {
 public:
  explicit TunerProfile(std::string keyPath = kTunerProfileKey);

  // Values of section "Settings"; nullopt when absent (or, for a number, not a whole number).
  std::optional<int32_t> number(std::string_view name) const;
  int32_t number(std::string_view name, int32_t fallback) const;
  std::optional<std::string> text(std::string_view name) const;
  std::string text(std::string_view name, std::string_view fallback) const;
  void setNumber(std::string_view name, int32_t value);
  void setText(std::string_view name, std::string_view value);

  // The value "Port" + number of section "Ports".
  std::optional<std::string> port(int number) const;
  void setPort(int number, std::string_view name);

 private:
  std::string settingsKey_;
  std::string portsKey_;
};

// The run settings and options of the tuner, as the setup dialog keeps them: the defaults of the
// profile's table, then whatever the profile holds.
struct TunerSettings {
  int32_t peakAcceleration = 10000000;
  int32_t peakVelocity = 10000000;
  int32_t positionOffset = 500;
  int32_t samples = 100;
  int32_t maxMotors = 5;
  int32_t baudIndex = 2;
  int32_t portAddressNum = 1016;
  std::string portName = "COM1";
  bool autoInitialize = false;
  bool autoGettuning = false;
  bool autoSettuning = false;
  bool autoScale = false;

  // The sample and motor counts the tuner can work with; a profile value outside them is taken
  // at the nearer end (a count of 0 samples has no first time, millions would fill the memory).
  static constexpr int32_t kMinSamples = 1;
  static constexpr int32_t kMaxSamples = 1000;
  static constexpr int32_t kMinMaxMotors = 1;
  static constexpr int32_t kMaxMaxMotors = 120;

  // Reads every value from the profile, each with the value held now as its default.
  void load(const TunerProfile& profile);
};

}  // namespace tuner
