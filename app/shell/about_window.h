// The about boxes: frmAbout ("About " and the product name) with the product's version, the
// contact lines, the safety warning, "OK" and "&System Info...", and its Spanish form
// frmAboutSpanish with fixed texts. Both are modeless; "&System Info..." starts the system
// information tool that an administrator named, or says that there is none.
#pragma once

#include <QDialog>
#include <QPixmap>

namespace tavlo::shell {

class AboutWindow : public QDialog {
  Q_OBJECT

 public:
  enum class Language { English, Spanish };

  explicit AboutWindow(Language language, QWidget* parent = nullptr);

  // Starts the system information tool, or shows "System Information Is Unavailable At This
  // Time".
  void StartSysInfo();

  // The logo, drawn here: a slide on its rail with the carriage.
  static QPixmap logo();
};

}  // namespace tavlo::shell
