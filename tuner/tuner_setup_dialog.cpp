// The setup dialog's fields, its checks and the profile writes of OK and Cancel.
#include "tuner/tuner_setup_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

#include "tuner/field_check.h"
#include "tuner/tuner_profile.h"

namespace tuner {
namespace {

// Used with both signs as a range. The lower end -kLargest leaves out -2147483648, the one value
// whose negation would overflow.
constexpr int32_t kLargest = std::numeric_limits<int32_t>::max();

// The field is made without a parent. It gets its owner when the grid that holds it joins the
// dialog's layout, so a field left out of the layout would have none.
QLineEdit* numberField(const char* name) {
  auto* field = new QLineEdit;
  field->setObjectName(name);
  field->setMinimumWidth(120);
  return field;
}

QCheckBox* option(const char* text, const char* name, bool checked) {
  auto* box = new QCheckBox(text);
  box->setObjectName(name);
  box->setChecked(checked);
  return box;
}

}  // namespace

// Copies the settings into the widgets, where edits stay until OK takes them over. Both references
// are kept, so the settings and the profile must outlive the dialog.
CTunerSetupDlg::CTunerSetupDlg(TunerSettings& settings, TunerProfile& profile, QWidget* parent)
    : QDialog(parent), settings_(settings), profile_(profile) {
  setObjectName("setupDialog");
  setWindowTitle("Setup");
  peakVelocity_ = numberField("peakVelocity");
  peakAcceleration_ = numberField("peakAcceleration");
  positionOffset_ = numberField("positionOffset");
  samples_ = numberField("samples");
  maxMotors_ = numberField("maxMotors");
  peakVelocity_->setText(wholeNumberText(settings.peakVelocity));
  peakAcceleration_->setText(wholeNumberText(settings.peakAcceleration));
  positionOffset_->setText(wholeNumberText(settings.positionOffset));
  samples_->setText(wholeNumberText(settings.samples));
  maxMotors_->setText(wholeNumberText(settings.maxMotors));

  auto* fields = new QGridLayout;
  // The buddy set below makes the letter after "&" a shortcut to the field. V, A, P, N and M here
  // and D, G, S and Y in the check boxes are distinct, which a new label has to respect.
  const std::pair<const char*, QLineEdit*> rows[] = {{"Peak &Velocity:", peakVelocity_},
                                                     {"Peak &Acceleration:", peakAcceleration_},
                                                     {"&Position Offset:", positionOffset_},
                                                     {"&Number of Samples:", samples_},
                                                     {"&Max Motors:", maxMotors_}};
  // Stands at 5 after the loop; the port and baud rows go on from there as rows 5 and 6.
  int row = 0;
  for (const auto& [text, field] : rows) {
    auto* label = new QLabel(text);
    label->setBuddy(field);
    fields->addWidget(label, row, 0, Qt::AlignRight);
    fields->addWidget(field, row++, 1);
  }

  autoInitialize_ = option("Automatically initialize &daisy chain on startup", "autoInitialize",
                           settings.autoInitialize);
  autoGettuning_ =
      option("Automatically &get tuning values", "autoGettuning", settings.autoGettuning);
  autoSettuning_ =
      option("Automatically &set tuning values", "autoSettuning", settings.autoSettuning);
  autoScale_ = option("Auto-scale &Y axis (counts)", "autoScale", settings.autoScale);

  auto* cancel = new QPushButton("Cancel");
  cancel->setObjectName("cancelButton");
  auto* ok = new QPushButton("OK");
  ok->setObjectName("okButton");
  ok->setDefault(true);
  // Both slots are virtual, so these connections reach this class's accept and reject. Escape and
  // closing the window also end in reject, and so reload the profile's values.
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  // The fixed ports and the profile's, sorted as a list of names is (without regard to case).
  port_ = new QComboBox;
  port_->setObjectName("portCombo");
  port_->setEditable(true);
  // A typed name is not put into the list on Enter. StoreSettings puts it into the profile
  // instead, and the next dialog built offers it.
  port_->setInsertPolicy(QComboBox::NoInsert);
  QStringList ports;
  for (const char* fixed : kFixedPorts)
    ports << fixed;
  // The slots are read to the end and not up to the first gap, because an empty or absent slot may
  // be followed by used ones.
  for (int slot = 1; slot <= kPortSlots; ++slot)
    if (const std::optional<std::string> name = profile.port(slot); name && !name->empty())
      ports << QString::fromStdString(*name);
  // Names are compared character by character, so "COM10" comes between "COM1" and "COM2". Names
  // that differ just in case keep the order in which they were collected, the fixed ports first.
  std::stable_sort(ports.begin(), ports.end(), [](const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) < 0;
  });
  port_->addItems(ports);
  // Must follow addItems, which selects the first entry of a list that was empty and would put its
  // name into the edit field. The current port need not be in the list.
  port_->setEditText(QString::fromStdString(settings.portName));
  baud_ = new QComboBox;
  baud_->setObjectName("baudCombo");
  baud_->addItems({"9600", "19200", "38400"});
  // The profile's index is not limited on loading; a stored 7 selects the last entry, 38400, and
  // OK then stores 2.
  baud_->setCurrentIndex(std::clamp(settings.baudIndex, 0, 2));

  auto* portLabel = new QLabel("Serial Port:");
  portLabel->setBuddy(port_);
  auto* baudLabel = new QLabel("Tuning Baud-Rate:");
  baudLabel->setBuddy(baud_);
  fields->addWidget(portLabel, row, 0, Qt::AlignRight);
  fields->addWidget(port_, row++, 1);
  fields->addWidget(baudLabel, row, 0, Qt::AlignRight);
  fields->addWidget(baud_, row++, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cancel);
  buttons->addWidget(ok);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  for (QCheckBox* box : {autoInitialize_, autoGettuning_, autoSettuning_, autoScale_})
    layout->addWidget(box);
  layout->addLayout(buttons);
  // Ties the dialog to its size hint, so the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // The Tab key follows this order and not the layout: Cancel and OK come before the port and the
  // baud rate. The 13 widgets are joined by 12 links, and this has to come after the layout is
  // built, since setTabOrder needs both widgets in the same window.
  QWidget* order[] = {
      peakVelocity_,  peakAcceleration_, positionOffset_, samples_, maxMotors_, autoInitialize_,
      autoGettuning_, autoSettuning_,    autoScale_,      cancel,   ok,         port_,
      baud_};
  for (size_t i = 0; i + 1 < std::size(order); ++i)
    setTabOrder(order[i], order[i + 1]);
  peakVelocity_->setFocus();
}

bool CTunerSetupDlg::takeOverFields() {
  // Works on a copy, so a field that fails its check leaves the settings in force untouched, even
  // when earlier fields were good. The copy also carries over portAddressNum, which has no field
  // here.
  TunerSettings taken = settings_;
  // The value members are references into the copy, so a passed check writes straight into it. The
  // order of the rows decides which of several bad fields is reported first.
  const struct {
    QLineEdit* field;
    int32_t minimum;
    int32_t maximum;
    int32_t& value;
  } checks[] = {
      {peakVelocity_, -kLargest, kLargest, taken.peakVelocity},
      {peakAcceleration_, 0, kLargest, taken.peakAcceleration},
      {positionOffset_, -kLargest, kLargest, taken.positionOffset},
      {samples_, TunerSettings::kMinSamples, TunerSettings::kMaxSamples, taken.samples},
      {maxMotors_, TunerSettings::kMinMaxMotors, TunerSettings::kMaxMaxMotors, taken.maxMotors}};
  for (const auto& check : checks)
    if (!takeOverWholeNumber(*check.field, check.minimum, check.maximum, check.value)) return false;
  taken.autoInitialize = autoInitialize_->isChecked();
  taken.autoGettuning = autoGettuning_->isChecked();
  taken.autoSettuning = autoSettuning_->isChecked();
  taken.autoScale = autoScale_->isChecked();
  taken.portName = port_->currentText().toStdString();
  taken.baudIndex = baud_->currentIndex();
  settings_ = taken;
  return true;
}

// A failed check returns before the base class is called, which keeps the dialog open for a
// correction. The base call comes last, so the settings are in force and stored by the time the
// dialog reports its acceptance.
void CTunerSetupDlg::accept() {
  if (!takeOverFields()) return;
  StoreSettings(settings_, profile_);
  QDialog::accept();
}

// The typed fields are dropped, and the shared settings are loaded anew. A value that the profile
// lacks stays as it is held now.
void CTunerSetupDlg::reject() {
  LoadSettings(settings_, profile_);
  QDialog::reject();
}

void CTunerSetupDlg::LoadSettings(TunerSettings& settings, const TunerProfile& profile) {
  settings.load(profile);
}

void CTunerSetupDlg::StoreSettings(const TunerSettings& settings, TunerProfile& profile) {
  profile.setNumber(profile::kPeakAcceleration, settings.peakAcceleration);
  profile.setNumber(profile::kPeakVelocity, settings.peakVelocity);
  profile.setNumber(profile::kPositionOffset, settings.positionOffset);
  profile.setNumber(profile::kSamples, settings.samples);
  profile.setNumber(profile::kPortAddressNum, settings.portAddressNum);
  profile.setNumber(profile::kMaxMotors, settings.maxMotors);
  profile.setNumber(profile::kAutoInitialize, settings.autoInitialize ? 1 : 0);
  profile.setNumber(profile::kAutoSettuning, settings.autoSettuning ? 1 : 0);
  profile.setNumber(profile::kAutoGettuning, settings.autoGettuning ? 1 : 0);
  profile.setNumber(profile::kAutoScale, settings.autoScale ? 1 : 0);
  profile.setText(profile::kPortName, settings.portName);
  // A port name the list does not offer yet takes the first free slot.
  const QString name = QString::fromStdString(settings.portName);
  bool listed = false;
  // 0 means that no free slot was found, which is unambiguous because the slots count from 1.
  int freeSlot = 0;
  for (const char* fixed : kFixedPorts)
    listed = listed || name.compare(fixed, Qt::CaseInsensitive) == 0;
  // Goes through the slots to the end before writing, since the name may stand behind the first
  // gap. With Port1 "COM7", Port2 empty and Port3 "com9", storing "COM9" sets listed at slot 3 and
  // adds nothing, while "COM12" goes to Port2.
  for (int slot = 1; slot <= kPortSlots; ++slot) {
    const std::optional<std::string> held = profile.port(slot);
    if (!held || held->empty()) {
      if (freeSlot == 0) freeSlot = slot;
    } else if (name.compare(QString::fromStdString(*held), Qt::CaseInsensitive) == 0) {
      listed = true;
    }
  }
  // With the 99 slots full, the name is still kept as the current port above but does not join the
  // list. An empty name may be written here too; its slot still counts as free.
  if (!listed && freeSlot != 0) profile.setPort(freeSlot, settings.portName);
  profile.setNumber(profile::kBaudIndex, settings.baudIndex);
}

}  // namespace tuner
