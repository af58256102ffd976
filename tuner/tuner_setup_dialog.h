// CTunerSetupDlg ("Setup"): the run settings, the options and the serial port of the tuner. OK
// checks every number against its range, then stores the settings in the profile, adding a
// newly typed port name to the profile's list of ports; Cancel reads the profile's values back,
// also over values that a shown run had put in force.
#pragma once

#include <QDialog>
#include <array>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace tuner {

class TunerProfile;
struct TunerSettings;

class CTunerSetupDlg : public QDialog {
 public:
  // The ports offered besides those of the profile's "Ports" section.
  static constexpr std::array<const char*, 4> kFixedPorts = {"COM1", "COM2", "COM3", "COM4"};
  // The profile's "Port1" to "Port99".
  static constexpr int kPortSlots = 99;

  CTunerSetupDlg(TunerSettings& settings, TunerProfile& profile, QWidget* parent = nullptr);

  // Reads every setting from the profile, each with the value held now as its default.
  static void LoadSettings(TunerSettings& settings, const TunerProfile& profile);
  // Writes the settings to the profile; a port name that the list does not hold (without regard
  // to case) goes to the first free "Port" slot, when one is left.
  static void StoreSettings(const TunerSettings& settings, TunerProfile& profile);

  void accept() override;
  void reject() override;

 private:
  // The fields' values into the settings; false at the first field out of its range (after its
  // message, with the focus on it).
  bool takeOverFields();

  TunerSettings& settings_;
  TunerProfile& profile_;
  QLineEdit* peakVelocity_ = nullptr;
  QLineEdit* peakAcceleration_ = nullptr;
  QLineEdit* positionOffset_ = nullptr;
  QLineEdit* samples_ = nullptr;
  QLineEdit* maxMotors_ = nullptr;
  QCheckBox* autoInitialize_ = nullptr;
  QCheckBox* autoGettuning_ = nullptr;
  QCheckBox* autoSettuning_ = nullptr;
  QCheckBox* autoScale_ = nullptr;
  QComboBox* port_ = nullptr;
  QComboBox* baud_ = nullptr;
};

}  // namespace tuner
