// frmGridOptions ("Grid Options"): the small modal dialog in which the user sets the dataset
// view's grid: whether it is shown and its horizontal and vertical spacings as whole multiples of
// the display unit's grid step. It has no OK or Cancel button: closing it stores the settings
// ("gridlines", "gridh", "gridv") and redraws the view with them. While it is open the view keeps
// showing the stored settings.
#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace tavlo::teach {

class DatasetView;

class GridOptionsDialog : public QDialog {
 public:
  static constexpr int kMinimumMultiple = 1;
  static constexpr int kMaximumMultiple = 99999;

  // Made per showing for the view of the dataset window that owns it; loads at once.
  GridOptionsDialog(DatasetView& view, QWidget* owner = nullptr);
  ~GridOptionsDialog() override;

  void done(int result) override;

 private:
  void load();
  void unload();
  void spacingChanged(QSpinBox& multiple, QLineEdit& text, double limit);
  void gridlinesToggled();
  // The stored multiple of a key: empty gives 1, a text that is no whole number 1 and a number
  // outside the range the nearest end, each of the last two with a WARNING naming the key.
  int storedMultiple(const char* key) const;

  DatasetView& view_;
  QCheckBox* showGridlines_ = nullptr;
  QLabel* verticalLabel_ = nullptr;
  QLineEdit* horizontalText_ = nullptr;
  QLineEdit* verticalText_ = nullptr;
  QSpinBox* horizontalMultiple_ = nullptr;
  QSpinBox* verticalMultiple_ = nullptr;
  double gridStep_ = 0;
  bool skipGridlinesClick_ = false;
  bool unloaded_ = false;
};

// Registers the dialog's maker under its form name; its owner must be the dataset window.
void registerGridOptionsDialog();

}  // namespace tavlo::teach
