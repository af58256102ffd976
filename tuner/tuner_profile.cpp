// The profile's two sections in the settings store, and the run settings read from them.
#include "tuner/tuner_profile.h"

#include <algorithm>

#include "platform/settings_store.h"

namespace tuner {

using tavlo::SettingsScope;
using tavlo::SettingsStore;

// Joins the key path, a backslash and the section name, so the default gives
// "Software\Marrek\Tuner\Settings" and "Software\Marrek\Tuner\Ports". A profile made on another
// key path works on its own pair of sections.
TunerProfile::TunerProfile(std::string keyPath)
    : settingsKey_(keyPath + "\\Settings"), portsKey_(keyPath + "\\Ports") {}

// A section that cannot be opened gives nullopt just as an absent value does, so a caller cannot
// tell a fresh profile from a missing value.
std::optional<int32_t> TunerProfile::number(std::string_view name) const {
  const auto key = SettingsStore::open(settingsKey_, SettingsScope::User);
  return key ? key->number(name) : std::nullopt;
}

// The fallback replaces a missing value, not a zero: a stored 0 comes back as 0.
int32_t TunerProfile::number(std::string_view name, int32_t fallback) const {
  return number(name).value_or(fallback);
}

std::optional<std::string> TunerProfile::text(std::string_view name) const {
  const auto key = SettingsStore::open(settingsKey_, SettingsScope::User);
  return key ? key->text(name) : std::nullopt;
}

// An empty string that the store returns counts as present and wins over the fallback.
std::string TunerProfile::text(std::string_view name, std::string_view fallback) const {
  return text(name).value_or(std::string(fallback));
}

void TunerProfile::setNumber(std::string_view name, int32_t value) {
  // Reading opens the section and copes with its absence; writing uses create, since the first
  // value may be written before the section exists.
  tavlo::SettingsKey key = SettingsStore::create(settingsKey_, SettingsScope::User);
  key.setNumber(name, value);
  key.sync();
}

void TunerProfile::setText(std::string_view name, std::string_view value) {
  tavlo::SettingsKey key = SettingsStore::create(settingsKey_, SettingsScope::User);
  key.setText(name, value);
  key.sync();
}

std::optional<std::string> TunerProfile::port(int number) const {
  const auto key = SettingsStore::open(portsKey_, SettingsScope::User);
  return key ? key->text("Port" + std::to_string(number)) : std::nullopt;
}

void TunerProfile::setPort(int number, std::string_view name) {
  tavlo::SettingsKey key = SettingsStore::create(portsKey_, SettingsScope::User);
  key.setText("Port" + std::to_string(number), name);
  key.sync();
}

void TunerSettings::load(const TunerProfile& profile) {
  // Options are kept as numbers. The held value becomes 1 or 0 to serve as the fallback, and a
  // stored number other than 0 reads as true.
  const auto flag = [&](const char* name, bool held) {
    return profile.number(name, held ? 1 : 0) != 0;
  };
  peakAcceleration = profile.number(profile::kPeakAcceleration, peakAcceleration);
  peakVelocity = profile.number(profile::kPeakVelocity, peakVelocity);
  positionOffset = profile.number(profile::kPositionOffset, positionOffset);
  // The clamp covers the fallback as well as the stored value: 0 becomes 1 and 5000 becomes 1000.
  samples = std::clamp(profile.number(profile::kSamples, samples), kMinSamples, kMaxSamples);
  maxMotors =
      std::clamp(profile.number(profile::kMaxMotors, maxMotors), kMinMaxMotors, kMaxMaxMotors);
  // Taken as stored, without a clamp: the setup dialog clamps it for its list, and the tuning run
  // takes a number other than 0 and 1 as 38400 baud.
  baudIndex = profile.number(profile::kBaudIndex, baudIndex);
  portAddressNum = profile.number(profile::kPortAddressNum, portAddressNum);
  portName = profile.text(profile::kPortName, portName);
  autoInitialize = flag(profile::kAutoInitialize, autoInitialize);
  autoGettuning = flag(profile::kAutoGettuning, autoGettuning);
  autoSettuning = flag(profile::kAutoSettuning, autoSettuning);
  autoScale = flag(profile::kAutoScale, autoScale);
}

}  // namespace tuner
