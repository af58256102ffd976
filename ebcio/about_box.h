// The EBC control's about box: the control's name, version and notice lines, OK, and a button
// that starts the system information tool. Modeless; it deletes itself when closed.
#pragma once

#include <QDialog>

namespace vrel {

class AboutBox : public QDialog {
  Q_OBJECT

 public:
  explicit AboutBox(QWidget* parent = nullptr);

  // The control's icon, drawn here: an I/O base with its two rows of points.
  static QPixmap controlIcon();
};

}  // namespace vrel
