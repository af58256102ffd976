// The motor page of the slide configuration window: showing a motor's record, the catalogue
// lists, the refresh of captions and values in the display unit, storing the page back into the
// record, and the checks of its fields.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <cmath>
#include <stdexcept>

#include "app/devices/configuration_window.h"
#include "app/devices/display_numbers.h"
#include "app/devices/library_services.h"
#include "app/devices/motor_list.h"
#include "app/devices/slide_catalogue.h"
#include "app/shell/field_checks.h"
#include "app/shell/qt_text.h"
#include "library/foundation/log.h"
#include "library/foundation/no_value.h"
#include "library/foundation/user.h"
#include "library/foundation/utils.h"
#include "library/model/measurement.h"
#include "library/motion/linear_slides.h"
#include "library/motorlink/imotor.h"
#include "library/settings/configuration.h"
#include "library/settings/motor_constants.h"
#include "library/settings/motor_data.h"
#include "library/settings/simulation_data.h"
#include "library/settings/slide_data.h"
#include "platform/automation_error.h"
#include "platform/ui_services.h"
#include "platform/value_rules.h"

namespace tavlo::devices {
namespace {

using shell::qtText;
using shell::utf8;
namespace MC = korrin::MotorConstants;
using korrin::Units::mm;

// Offsets that differ by no more than this (millimetres) count as unchanged.
constexpr double kOffsetTolerance = 0.001;

// The colour of an input box whose input has a simulation rule.
const QColor kSimulatedInput(227, 227, 227);

// The number in a box; type mismatch (13) when it holds none.
double numberIn(const QLineEdit* box) {
  // In storeMotorPage the exception leaves the try block before the record is touched, and the
  // user gets the failure message.
  const auto value = typedNumber(box->text());
  if (!value) throw AutomationError(ErrorNumber::TypeMismatch);
  return *value;
}

// Clearing and filling a combo box changes its current entry. With the signals blocked this does
// not look like a choice by the user. Qt makes the first added entry current, so callers select
// the right one afterwards.
void fillList(QComboBox* list, const std::vector<QString>& texts) {
  const QSignalBlocker blocker(list);
  list->clear();
  for (const QString& text : texts)
    list->addItem(text);
}

// The key is stored as item data beside the visible text. showMotor and listedSlide look pitches
// up by this key, not by the text on display.
void fillPitchList(QComboBox* list, const std::vector<PitchEntry>& pitches) {
  const QSignalBlocker blocker(list);
  list->clear();
  for (const PitchEntry& pitch : pitches)
    list->addItem(pitch.text, pitch.key);
}

// An index of -1, which findText and findData give when nothing matches, leaves the list without a
// selection. Callers refresh the page themselves because no signal is sent.
void select(QComboBox* list, int index) {
  const QSignalBlocker blocker(list);
  list->setCurrentIndex(index);
}

}  // namespace

// The reference leads into the configuration's own record, so a change made through it takes
// effect there at once, although this method is const. Motor numbers start at 1.
korrin::MotorData& ConfigurationWindow::motorRecord(int32_t motor) const {
  return shell::required(configuration().motorsData()->itemAs<korrin::MotorData>(motor));
}

// --- Showing a motor ---

void ConfigurationWindow::showMotor(int32_t motor) {
  // Set first because colourInput, refreshUnitCaptions and showControlsByType take the motor from
  // this member and not from a parameter.
  shownMotor_ = motor;
  // While this is false, a refresh shows the record's stored values. When it is true, the
  // effective stroke and the positive offset are filled from the catalogue slide.
  useSlideDefaults_ = false;
  int32_t connected = 0;
  try {
    connected = connectedMotorCount();
    const korrin::MotorData& record = motorRecord(motor);
    // This copy of the pointer is needed later: chooseModel puts the first listed slide into the
    // record for a moment, and the original slide is then selected again from here.
    const auto slide = record.slideData();

    std::string name = record.name();
    // A motor without a name borrows one: a connected motor gives its own, and an unconnected
    // motor 3 is shown as "Motor3".
    if (tavlo::trimBlanks(name).empty())
      name = motor <= connected ? connectedMotor(motor).name() : "Motor" + std::to_string(motor);
    txtMotorName_->setText(qtText(name));

    std::vector<QString> models;
    for (const tavlo::Variant& model : *configuration().distinctSlidesData())
      models.push_back(qtText(model.toString()));
    fillList(cmbSlideModel_, models);
    if (slide) {
      select(cmbSlideModel_, cmbSlideModel_->findText(qtText(slide->model())));
      chooseModel(false);
      // The lists again, with the entries of the record's slide: a pitch equal at one decimal
      // to an earlier slide's names that earlier slide.
      const ModelEntries entries =
          modelEntries(*configuration().slidesData(), slide->model(), false);
      fillPitchList(cmbPitch_, entries.pitches);
      select(cmbPitch_, cmbPitch_->findData(pitchKey(slide->pitch())));
      fillList(cmbSlideStroke_, entries.strokes);
      // chooseModel normally leaves the flag true. It is cleared for this refresh, which has to
      // bring back the record's stroke and offsets, and set again afterwards so that the user's
      // next choice brings the slide's defaults.
      useSlideDefaults_ = false;
      select(cmbSlideStroke_, cmbSlideStroke_->findText(strokeText(slide->stroke())));
      refreshUnitCaptions(false);
      useSlideDefaults_ = true;
    } else {
      fillList(cmbPitch_, {});
      fillList(cmbSlideStroke_, {});
      showRecordWithoutSlide(record);
    }

    // The boxes count from 0 and the labels from 1, so txtInput_[0] shows label 1.
    for (size_t j = 0; j < txtInput_.size(); ++j) {
      txtInput_[j]->setText(
          qtText(record.inputLabels()->item(static_cast<int32_t>(j + 1)).toString()));
      colourInput(static_cast<int>(j));
    }
    for (size_t j = 0; j < txtOutput_.size(); ++j)
      txtOutput_[j]->setText(
          qtText(record.outputLabels()->item(static_cast<int32_t>(j + 1)).toString()));

    // The standby power is read from the motor itself and not from the record, so it needs a motor
    // that is connected. Motors numbered up to the connected count are taken as connected.
    if (slide && (slide->motorType() & MC::TYPE_TB) && motor <= connected)
      txtTambleStandbyPower_->setText(displayNumber(connectedMotor(motor).standbyPower()));
  } catch (const std::exception& failure) {
    // Passing true lets the failure path show the box about missing motors itself. The return then
    // keeps the check at the end from showing it twice.
    reportFailure(failure, true);
    return;
  }
  if (connected == 0) showNoMotorsBox();
}

void ConfigurationWindow::showRecordWithoutSlide(const korrin::MotorData& record) {
  // Without a slide nothing converts: the record's millimetres as they are.
  txtEffectiveStroke_->setText(displayNumber(record.effectiveStroke()));
  txtNegativeHomingOffset_->setText(displayNumber(record.negativeHomingOffset()));
  txtPositiveHomingOffset_->setText(displayNumber(record.positiveHomingOffset()));
}

void ConfigurationWindow::colourInput(int input) {
  if (!linearSlides().getIsSimulation()) return;
  const auto rules = configuration().getSimulationData(static_cast<int16_t>(shownMotor_));
  // Simulation rules count inputs from 1, the boxes from 0. An input is coloured only if its motor
  // has rules and those for this input are not empty.
  const bool simulated = rules && !rules->simulatedInputs(static_cast<int16_t>(input + 1)).empty();
  QPalette palette = txtInput_[input]->palette();
  // White is set explicitly, because the same boxes serve every motor and would otherwise keep the
  // grey of the one shown before.
  palette.setColor(QPalette::Base, simulated ? kSimulatedInput : QColor(Qt::white));
  txtInput_[input]->setPalette(palette);
}

// --- The catalogue lists ---

bool ConfigurationWindow::chooseModel(bool byUser) {
  // No chosen model is not a failure: there is nothing to fill, so the caller gets true.
  if (cmbSlideModel_->currentIndex() < 0) return true;
  try {
    const ModelEntries entries =
        modelEntries(*configuration().slidesData(), utf8(cmbSlideModel_->currentText()), true);
    // The lists are filled before the error about mixed types is raised, so the user still sees
    // the entries of the model. No slide is written to the record in that case.
    fillList(cmbSlideStroke_, entries.strokes);
    fillPitchList(cmbPitch_, entries.pitches);
    if (entries.mixedTypeError) throw std::runtime_error(*entries.mixedTypeError);
    // The first stroke, then the first pitch, each refreshing the page; then once more.
    useSlideDefaults_ = false;
    // With both lists filled, the first pass refreshes with the record's values and the second,
    // like the final refresh, with the slide's defaults. A newly chosen model therefore ends with
    // its own stroke in the boxes. The refresh is called directly because select() blocks the
    // signals.
    for (QComboBox* list : {cmbSlideStroke_, cmbPitch_}) {
      if (list->count() == 0) continue;
      select(list, 0);
      refreshUnitCaptions(useSlideDefaults_);
      useSlideDefaults_ = true;
    }
    refreshUnitCaptions(useSlideDefaults_);
    // Standby power is asked from the motor only when the user chose the model. showMotor passes
    // false and reads it once at its own end.
    if (entries.motorType) showControlsByType(*entries.motorType, byUser);
    return true;
  } catch (const std::exception& failure) {
    reportFailure(failure, false);
    return false;
  }
}

void ConfigurationWindow::chooseStrokeOrPitch() {
  try {
    // The flag applies to this refresh and is then set, so later choices of stroke or pitch bring
    // the slide's defaults.
    refreshUnitCaptions(useSlideDefaults_);
    useSlideDefaults_ = true;
  } catch (const std::exception& failure) {
    reportFailure(failure, false);
  }
}

void ConfigurationWindow::showControlsByType(int16_t motorType, bool readStandbyPower) {
  bool tamble = false;
  // The bits are tested in this order, and a type with neither leaves the controls as they were.
  // The Calibrate button is shown for the first type only, and only to a developer.
  if (motorType & MC::TYPE_TB) {
    tamble = true;
    cmdCalibrate_->setVisible(user().userRole() == korrin::UserRoles::DEVELOPER);
  } else if (motorType & MC::TYPE_DV) {
    cmdCalibrate_->hide();
  } else {
    return;
  }
  // Outputs below this count stay visible for both types. The ones from it upward are shown only
  // for a motor with the TB bit.
  for (size_t j = MC::TYPE_DV_OUTPUTS; j < txtOutput_.size(); ++j)
    txtOutput_[j]->setVisible(tamble);
  lblTambleStandbyPower_->setVisible(tamble);
  txtTambleStandbyPower_->setVisible(tamble);
  // Without a connected motor there is nothing to ask.
  if (tamble && readStandbyPower && shownMotor_ <= connectedMotorCount())
    txtTambleStandbyPower_->setText(displayNumber(connectedMotor(shownMotor_).standbyPower()));
}

std::shared_ptr<korrin::SlideData> ConfigurationWindow::listedSlide() const {
  // Null here, like a null from the catalogue search, means that the three lists name no slide.
  // Callers have to test for it.
  if (cmbSlideModel_->currentIndex() < 0) return nullptr;
  return selectCatalogueSlide(*configuration().slidesData(), utf8(cmbSlideModel_->currentText()),
                              cmbPitch_->currentData().toString(), cmbSlideStroke_->currentText());
}

void ConfigurationWindow::refreshUnitCaptions(bool slideDefaults) {
  korrin::MotorData& record = motorRecord(shownMotor_);
  const auto slide = listedSlide();
  // The record follows the lists at once, even to null. A combination without a catalogue slide
  // thus clears the record's slide, which storeMotorPage then refuses to store. The captions keep
  // their last state.
  record.setSlideData(slide);
  if (!slide) return;

  const int16_t type = slide->motorType();
  const int16_t unit = configuration().unit();
  const double pitch = slide->pitch();
  const korrin::Measurement& units = measurement();
  const bool rotary = type & MC::TYPE_OZ;
  lblPitch_->setText(rotary ? "Gear ratio" : "Pitch(mm)");
  lblStroke_->setText(rotary ? "Stroke(degree)" : "Stroke(mm)");
  lblMaxAcceleration_->setText(
      qtText("Max Acceleration (" + units.getAccelerationUnit(type, korrin::NO_VALUE) + ")"));
  lblMaxAccelerationValue_->setText(
      displayNumber(units.getAcceleration(mm, unit, slide->maxAcceleration(), pitch, type)));
  lblMaxVelocity_->setText(
      qtText("Max Velocity (" + units.getVelocityUnit(type, korrin::NO_VALUE) + ")"));
  lblMaxVelocityValue_->setText(
      displayNumber(units.getVelocity(mm, unit, slide->maxSpeed(), pitch, type)));

  const std::string positionUnit = units.getPositionUnit(type, false, korrin::NO_VALUE);
  // Record and catalogue hold millimetres. Only the displayed text is converted, so a change of
  // the display unit does not alter the stored values.
  const auto shown = [&](double millimetres) {
    return displayNumber(units.getPosition(mm, unit, millimetres, pitch, type));
  };
  lblNegativeHomingOffset_->setText(qtText("Negative Homing Offset (" + positionUnit + ")"));
  txtNegativeHomingOffset_->setText(shown(record.negativeHomingOffset()));
  lblPositiveHomingOffset_->setText(qtText("Positive Homing Offset (" + positionUnit + ")"));
  txtPositiveHomingOffset_->setText(shown(record.positiveHomingOffset()));
  lblEffectiveStroke_->setText(qtText("Effective Stroke (" + positionUnit + ")"));
  // Example: a stroke that converts to 300 gives an effective stroke of 300 and a positive offset
  // of -300, replacing the offset text set above. The negative offset still comes from the record.
  // Only the boxes change here; the record gets the values in storeMotorPage.
  if (slideDefaults) {
    const double stroke = units.getPosition(mm, unit, slide->stroke(), pitch, type);
    txtEffectiveStroke_->setText(displayNumber(stroke));
    txtPositiveHomingOffset_->setText(displayNumber(-stroke));
  } else {
    txtEffectiveStroke_->setText(shown(record.effectiveStroke()));
  }
}

// --- Storing the page ---

bool ConfigurationWindow::storeMotorPage() {
  const int32_t motor = shownMotor_;
  // No motor is shown yet, so there is nothing to store, and that counts as success.
  if (motor <= 0) return true;
  // Declared outside the try block because the sending of the standby power below needs it too.
  std::shared_ptr<korrin::SlideData> slide;
  try {
    korrin::MotorData& record = motorRecord(motor);
    slide = record.slideData();
    if (!slide) {
      uiServices()->messageBox(linearSlides().getMotorDefaultName(motor) +
                                   ": no catalogue slide for this model, pitch and stroke.",
                               "", MessageButtons::Ok, MessageIcon::Exclamation);
      return false;
    }
    // Every number is read before the record changes, so a failure stores nothing.
    const int16_t unit = configuration().unit();
    const auto millimetres = [&](const QLineEdit* box) {
      return measurement().getPosition(unit, mm, numberIn(box), slide->pitch(), slide->motorType());
    };
    const double effectiveStroke = millimetres(txtEffectiveStroke_);
    const double negativeOffset = millimetres(txtNegativeHomingOffset_);
    const double positiveOffset = millimetres(txtPositiveHomingOffset_);

    record.setName(utf8(txtMotorName_->text()));
    // The labels are rebuilt in box order, so the first box becomes label 1 again, as showMotor
    // expects. Blanks around the text are cut off.
    record.inputLabels()->clear();
    for (const QLineEdit* input : txtInput_)
      record.inputLabels()->add(tavlo::Variant(utf8(input->text().trimmed())));
    record.outputLabels()->clear();
    for (const QLineEdit* output : txtOutput_)
      record.outputLabels()->add(tavlo::Variant(utf8(output->text().trimmed())));

    // With a tolerance of 0.001 mm, an offset going from 10 to 10.001 is unchanged and one going
    // to 10.002 is changed. This keeps the small differences left by unit conversion and display
    // from asking for a recalibration.
    const auto changed = [](double before, double after) {
      // A difference of exactly the tolerance counts as unchanged, whatever the rounding.
      return std::fabs(after - before) > kOffsetTolerance * (1 + 1e-9);
    };
    // Compared before the setters below run, since afterwards the record would hold the new
    // offsets and no change could be found.
    const bool offsetChanged = changed(record.negativeHomingOffset(), negativeOffset) ||
                               changed(record.positiveHomingOffset(), positiveOffset);
    record.setEffectiveStroke(effectiveStroke);
    record.setNegativeHomingOffset(negativeOffset);
    record.setPositiveHomingOffset(positiveOffset);
    if (offsetChanged) {
      const std::string warning = "Homing Offset has changed. Please recalibrate the " +
                                  linearSlides().getMotorDefaultName(motor) +
                                  " for it to be effective.";
      uiServices()->messageBox(warning, "Warning: Motor homing offset changed.", MessageButtons::Ok,
                               MessageIcon::Exclamation);
      shell::windowLog(korrin::LogLevel::WARNING, warning);
      calibration().invalidateHoming(static_cast<int16_t>(motor));
    }
  } catch (const std::exception& failure) {
    reportFailure(failure, false);
    return false;
  }
  // The standby power goes to the motor at once; without the motor there is nothing to send.
  try {
    // Has its own try block because the record is already stored by now. A failure is reported,
    // but the page still counts as stored and the user can go on to another motor.
    if ((slide->motorType() & MC::TYPE_TB) && motor <= connectedMotorCount())
      connectedMotor(motor).setStandbyPower(numberIn(txtTambleStandbyPower_));
  } catch (const std::exception& failure) {
    reportFailure(failure, false);
  }
  return true;
}

void ConfigurationWindow::motorListOpening() {
  // The result is kept for motorChosen, which then need not store the page a second time or repeat
  // its messages.
  storedAtListOpening_ = storeMotorPage();
}

void ConfigurationWindow::motorChosen(int position) {
  // List positions start at 0 and motor numbers at 1. Position -1 means no selection.
  const int32_t motor = position + 1;
  if (position < 0 || motor == shownMotor_) return;
  // The shown motor's page is stored before another motor is shown, however the list changed;
  // when it cannot be stored the shown motor stays.
  const bool stored = storedAtListOpening_ ? *storedAtListOpening_ : storeMotorPage();
  // Cleared after use, so that a later change which comes without the list being opened stores the
  // page afresh.
  storedAtListOpening_.reset();
  if (!stored) {
    // Puts the list back to the motor still on the page. The blocked signal keeps this from
    // counting as a new choice.
    select(cmbMotors_, shownMotor_ - 1);
    return;
  }
  showMotor(motor);
}

void ConfigurationWindow::configChanged(const std::string&) {
  if (shownMotor_ <= 0) return;
  // Whatever the source, the page shows the records as they are now; the slide's defaults only
  // follow the user's own choice of a model, pitch or stroke.
  try {
    refreshUnitCaptions(false);
  } catch (const std::exception& failure) {
    reportFailure(failure, false);
  }
}

// --- Failures ---

void ConfigurationWindow::reportFailure(const std::exception& failure, bool noMotorsBox) {
  // If counting the motors fails as well, the count stays 0 and the case is treated as no motors
  // connected. The failure text itself is shown only when at least one motor is connected.
  int32_t connected = 0;
  try {
    connected = connectedMotorCount();
  } catch (const std::exception&) {
  }
  if (connected == 0) {
    if (noMotorsBox) showNoMotorsBox();
    return;
  }
  uiServices()->messageBox(
      "Got unknown error while configuring -> " + tavlo::descriptionOf(failure),
      "Unknown configuration error", MessageButtons::Ok, MessageIcon::Critical);
}

void ConfigurationWindow::showNoMotorsBox() {
  uiServices()->messageBox(
      "Some configuration features will not work correctly without the presence of "
      "motors.\r\nRun diagnostics or use virtual mode to run the program.",
      "No motors are detected", MessageButtons::Ok, MessageIcon::Exclamation);
}

// --- Field checks ---

std::string ConfigurationWindow::fieldFault(const QLineEdit* field) const {
  // An empty result means that the field is in order; otherwise it is the message for the user.
  // Each kind of field tests for empty text first, then for a number, then for the range if it has
  // one.
  const QString text = field->text();
  if (field == txtEffectiveStroke_) {
    if (text.isEmpty()) return "Effective Stroke Length field can't be empty";
    const auto value = typedNumber(text);
    if (!value) return "Effective Stroke Length field is not a number.";
    // Lists that name no slide give no bound; storing the page refuses them with its own message.
    const auto slide = motorRecord(shownMotor_).slideData();
    if (!slide) return {};
    // The stroke is converted to the display unit because the typed text is in that unit. Both
    // ends are allowed: with a bound of 300, the values 0 and 300 pass and 300.1 does not.
    double bound = 0;
    try {
      bound = measurement().getPosition(mm, configuration().unit(), slide->stroke(), slide->pitch(),
                                        slide->motorType());
    } catch (const std::exception&) {
      return "Effective Stroke Length field is not a number.";
    }
    if (*value < 0 || *value > bound)
      return "Effective Stroke Length field is out of bounds (0," + utf8(displayNumber(bound)) +
             ").";
    return {};
  }
  // The offsets have no range check. Negative values are normal here, as the default for the
  // positive offset is minus the stroke.
  if (field == txtNegativeHomingOffset_ || field == txtPositiveHomingOffset_) {
    const std::string name = field == txtNegativeHomingOffset_ ? "Negative" : "Positive";
    if (text.isEmpty()) return name + " Homing Offset field can't be empty";
    if (!typedNumber(text)) return name + " Homing Offset field is not a number.";
    return {};
  }
  if (field == txtTambleStandbyPower_) {
    if (text.isEmpty()) return "Standby Power field can't be empty";
    const auto value = typedNumber(text);
    if (!value) return "Standby Power field is not a number.";
    if (*value < 0 || *value > 100)
      return "Standby Power (percentage) field is out of bounds (0, 100).";
    return {};
  }
  // The fields left over are the labels. One that is not among the inputs is taken for an output,
  // so a new kind of field needs its own branch above.
  const bool input = std::ranges::find(txtInput_, field) != txtInput_.end();
  if (!utils().isValidVariableName(utf8(text)))
    return input ? "IO Input label is invalid." : "IO Output label is invalid.";
  return {};
}

void ConfigurationWindow::addFieldChecks() {
  checks_ = new shell::FieldChecks(*this);
  std::vector<QLineEdit*> fields = {txtEffectiveStroke_, txtNegativeHomingOffset_,
                                    txtPositiveHomingOffset_, txtTambleStandbyPower_};
  fields.insert(fields.end(), txtInput_.begin(), txtInput_.end());
  fields.insert(fields.end(), txtOutput_.begin(), txtOutput_.end());
  // Each check captures its own field pointer by value and reads the text when it runs, so it
  // judges what the box holds at that time.
  for (QLineEdit* field : fields)
    checks_->add(field, [this, field] { return fieldFault(field); });
}

bool ConfigurationWindow::validateAllControls() {
  // Uses the object made in addFieldChecks, which therefore has to run first.
  return checks_->validateAll({optMM_, optINCH_, optDVU_});
}

}  // namespace tavlo::devices
