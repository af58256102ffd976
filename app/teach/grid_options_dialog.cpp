// The grid options dialog: loading the stored grid settings, following the spin boxes, the
// check box's handling and storing the settings as the dialog closes.
#include "app/teach/grid_options_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>
#include <limits>
#include <string>

#include "app/shell/axis_value_format.h"
#include "app/shell/shell_state.h"
#include "app/shell/window_registry.h"
#include "app/teach/dataset_view.h"
#include "app/teach/datasets_window.h"
#include "app/teach/teach_services.h"
#include "library/foundation/log.h"
#include "library/settings/configuration.h"
#include "platform/automation_error.h"
#include "platform/value_rules.h"

namespace tavlo::teach {

namespace {
QSpinBox* multipleBox(const char* name) {
  auto* box = new QSpinBox;
  box->setObjectName(name);
  // The range also limits what setValue() and typing can reach, so value() always lies within the
  // dialog's bounds.
  box->setRange(GridOptionsDialog::kMinimumMultiple, GridOptionsDialog::kMaximumMultiple);
  box->setSingleStep(1);
  return box;
}

QLineEdit* spacingText(const char* name) {
  auto* text = new QLineEdit;
  text->setObjectName(name);
  // The field is for display only: the spacing is changed through the spin box beside it.
  text->setEnabled(false);
  return text;
}

QLabel* label(const char* name, const char* text) {
  auto* shown = new QLabel(QString::fromLatin1(text));
  shown->setObjectName(name);
  return shown;
}

double typedOrNan(const QLineEdit& text) {
  // A text without a number becomes NaN, which cannot be mistaken for a real spacing such as 0.
  return shell::typedNumber(text.text()).value_or(std::numeric_limits<double>::quiet_NaN());
}
}  // namespace

GridOptionsDialog::GridOptionsDialog(DatasetView& view, QWidget* owner)
    : QDialog(owner), view_(view) {
  setObjectName("frmGridOptions");
  setWindowTitle(QStringLiteral("Grid Options"));
  setModal(true);

  auto* frame = new QGroupBox;
  frame->setObjectName("frmInnerGridSettings");
  showGridlines_ = new QCheckBox(QStringLiteral("Display gridlines on screen"));
  showGridlines_->setObjectName("chkShowGridlines");
  horizontalText_ = spacingText("txtHorizonatalGridSpacing");
  verticalText_ = spacingText("txtVerticalGridSpacing");
  horizontalMultiple_ = multipleBox("udHorizontal");
  verticalMultiple_ = multipleBox("udVertical");
  verticalLabel_ = label("lblVertical", "Vertical spacing:");

  auto* grid = new QGridLayout(frame);
  grid->addWidget(showGridlines_, 0, 0, 1, 3);
  grid->addWidget(label("lblHorizontal", "Horizontal spacing:"), 1, 0);
  grid->addWidget(horizontalText_, 1, 1);
  grid->addWidget(horizontalMultiple_, 1, 2);
  grid->addWidget(verticalLabel_, 2, 0);
  grid->addWidget(verticalText_, 2, 1);
  grid->addWidget(verticalMultiple_, 2, 2);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(frame);

  // The limit is worked out at each change, so it follows the view's mapping at that time. Both
  // spin boxes are connected before load(), so values loaded there already pass through
  // spacingChanged().
  connect(horizontalMultiple_, &QSpinBox::valueChanged, this, [this] {
    spacingChanged(*horizontalMultiple_, *horizontalText_,
                   view_.mapping().xMax() - view_.mapping().xMin());
  });
  connect(verticalMultiple_, &QSpinBox::valueChanged, this, [this] {
    spacingChanged(*verticalMultiple_, *verticalText_,
                   view_.mapping().yMax() - view_.mapping().yMin());
  });
  // This must come after the widgets and the spin box connections, as it fills the former and sets
  // off the latter.
  load();
  frame->setTitle(QStringLiteral("Grid settings"));
}

GridOptionsDialog::~GridOptionsDialog() = default;

// Reads a stored multiple and always returns a usable one. An empty setting gives 1 without a log
// entry, "2.5" gives 1 with a warning, and "100000" is cut to 99999 with a warning.
int GridOptionsDialog::storedMultiple(const char* key) const {
  const std::string text = configuration().getConfigValue(key, "");
  if (text.empty()) return 1;
  double value = 0;
  // NaN fails the comparison with its own floor and is caught here; an infinite value passes it
  // and is caught by the range test below.
  if (!tavlo::parseNumber(text, value) || value != std::floor(value)) {
    shell::windowLog(korrin::LogLevel::WARNING, "The grid setting " + std::string(key) + " \"" +
                                                    text + "\" is not a whole number; 1 is used.");
    return 1;
  }
  if (value < kMinimumMultiple || value > kMaximumMultiple) {
    const int kept = value < kMinimumMultiple ? kMinimumMultiple : kMaximumMultiple;
    shell::windowLog(korrin::LogLevel::WARNING, "The grid setting " + std::string(key) + " \"" +
                                                    text + "\" lies outside 1 to 99999; " +
                                                    std::to_string(kept) + " is used.");
    return kept;
  }
  // The cast comes after the range test because converting a double that does not fit an int is
  // undefined.
  return static_cast<int>(value);
}

void GridOptionsDialog::load() {
  korrin::Configuration& config = configuration();
  // The step has to be known before setValue(), whose signal makes spacingChanged() multiply by
  // it.
  gridStep_ = config.gridIncrement();
  horizontalMultiple_->setValue(storedMultiple("gridh"));
  verticalMultiple_->setValue(storedMultiple("gridv"));
  // With fewer than two motors the vertical box and its label are disabled, but the value is still
  // loaded here and stored again on closing.
  const bool vertical = motorCount() >= 2;
  verticalMultiple_->setEnabled(vertical);
  verticalLabel_->setEnabled(vertical);
  // The texts are also set directly, because a spin box that already holds the value sends no
  // signal and would leave its text empty.
  horizontalText_->setText(shell::displayNumber(horizontalMultiple_->value() * gridStep_));
  verticalText_->setText(shell::displayNumber(verticalMultiple_->value() * gridStep_));
  // The next call of gridlinesToggled() only clears this flag and refreshes. With "true" stored,
  // that call comes from setChecked() below, so opening the dialog does not draw the grid again.
  skipGridlinesClick_ = true;
  // A change made here is handled like a click; setting the state the box has runs nothing.
  connect(showGridlines_, &QCheckBox::toggled, this, [this] { gridlinesToggled(); });
  const std::string shown = config.getConfigValue("gridlines", "");
  // A setting with neither of the two words leaves the box as it was created.
  if (shown == "true") showGridlines_->setChecked(true);
  if (shown == "false") showGridlines_->setChecked(false);
}

void GridOptionsDialog::spacingChanged(QSpinBox& multiple, QLineEdit& text, double limit) {
  // The comparison below is made in float, so tiny rounding differences do not count as too wide:
  // 3 times 0.1 is slightly above 0.3 as a double but equal to it as a float.
  const double spacing = multiple.value() * gridStep_;
  // A spacing wider than the view keeps the text at the last one that fits; the value goes on.
  if (static_cast<float>(spacing) <= static_cast<float>(limit))
    text.setText(shell::displayNumber(spacing));
}

void GridOptionsDialog::gridlinesToggled() {
  if (skipGridlinesClick_)
    skipGridlinesClick_ = false;
  else
    view_.showGridLines(showGridlines_->isChecked(), typedOrNan(*horizontalText_),
                        typedOrNan(*verticalText_));
  // The view is refreshed on both paths, even when the grid itself was not touched.
  view_.refreshGraphics();
}

void GridOptionsDialog::unload() {
  // The settings are stored at most once per dialog. The flag is set before the work, so a failed
  // attempt is not repeated either.
  if (unloaded_) return;
  unloaded_ = true;
  korrin::Configuration& config = configuration();
  config.storeConfigValue("gridlines", showGridlines_->isChecked() ? "true" : "false");
  // The multiples are stored and not the spacings, so a different grid step gives new spacings on
  // the next load.
  config.storeConfigValue("gridh", std::to_string(horizontalMultiple_->value()));
  config.storeConfigValue("gridv", std::to_string(verticalMultiple_->value()));
  // Spin box changes only alter the texts, so this call hands the final spacings to the view,
  // unless the skip flag is still set.
  gridlinesToggled();
}

// Accepting and rejecting both end in done(), so the settings are stored however the dialog is
// closed. There is no way out that discards them.
void GridOptionsDialog::done(int result) {
  try {
    unload();
  } catch (const std::exception& e) {
    // A failed store is logged and goes no further, so the dialog still closes.
    shell::windowLog(korrin::LogLevel::Error,
                     "Can't store the grid options -> " + tavlo::descriptionOf(e));
  }
  QDialog::done(result);
}

void registerGridOptionsDialog() {
  shell::registerWindow(shell::kGridOptionsWindow.formName, [](QWidget* owner) -> QWidget* {
    // The cast also gives null for a null owner, so a dialog without a dataset window ends in the
    // error below.
    auto* window = dynamic_cast<DatasetsWindow*>(owner);
    if (!window)
      throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectRequired,
                                   "The grid options belong to the dataset window.");
    // The dialog keeps a reference to the view and is a child of the window that supplies it.
    return new GridOptionsDialog(window->view(), owner);
  });
}

}  // namespace tavlo::teach
