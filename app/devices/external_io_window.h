// The external I/O window (frmExternalIO, "Configure External Device IO"): the I/O module's
// address and block counts, the number and names of its input and output points, the points'
// live states, outputs switched by hand, and the module's network tool. Edits act on the
// library's live point lists at once; only "Save Changes" stores them, every other way out reads
// them back from the database.
#pragma once

#include <QDialog>
#include <cstdint>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace korrin {
class IIOData;
}

namespace tavlo::devices {

class ExternalIOWindow : public QDialog {
 public:
  static constexpr int kMonitorPeriodMs = 500;

  explicit ExternalIOWindow(QWidget* owner = nullptr);
  ~ExternalIOWindow() override;

  // What each tick of tmrIO runs: the rows of the current type coloured by their points'
  // states, the outputs' check marks following the module.
  void monitorTick();

  // Every way out: the point lists read back, the monitor stopped, the window state stored.
  void done(int result) override;

 private:
  void buildControls();
  void load();
  void unload();
  int16_t currentType() const;
  void typeChanged();
  void fillRows();
  void setPointCount();
  bool renamePoint(int row, const QString& typed);
  void rowChanged(QTreeWidgetItem* item);
  void monitorToggled(bool on);
  void paintRows(const QColor& color);
  void save();
  void discard();
  void launchNetEdit();
  // The box's text as a whole number from 0 to 32767; otherwise a message naming the field.
  std::optional<int16_t> wholeNumber(const QLineEdit& box, const QString& field);

  QPushButton* cmdNetedit_ = nullptr;
  QLabel* lblIPAddress_ = nullptr;
  QLineEdit* txtIP_ = nullptr;
  QLineEdit* txtIOInputBlocks_ = nullptr;
  QLineEdit* txtIOOutputBlocks_ = nullptr;
  QComboBox* cmbIO_ = nullptr;
  QLabel* lblIONumber_ = nullptr;
  QLineEdit* txtIONumber_ = nullptr;
  QCheckBox* chkMonitorIO_ = nullptr;
  QTreeWidget* ioList_ = nullptr;
  QPushButton* cmdOK_ = nullptr;
  QPushButton* cmdCancel_ = nullptr;
  QTimer* tmrIO_ = nullptr;
  bool unloaded_ = false;

  friend class PointNameDelegate;
};

}  // namespace tavlo::devices
