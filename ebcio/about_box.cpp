// The about box of the EBC control.
#include "ebcio/about_box.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/system_info.h"

namespace vrel {
namespace {

// Builds a small modeless window wholly in the constructor: the icon beside the title and version,
// the notice lines, then the two buttons, with sunken lines between. The local helpers return
// named widgets without a parent; the nested layouts collect them, and the layout installed on the
// dialog makes them its children, which then go with it. Closing the window also deletes it, so a
// holder needs a guarded pointer.
QFrame* separator(const QString& name) {
  auto* line = new QFrame;
  line->setObjectName(name);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  return line;
}

QLabel* label(const QString& name, const QString& text) {
  auto* l = new QLabel(text);
  l->setObjectName(name);
  return l;
}

}  // namespace

QPixmap AboutBox::controlIcon() {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(40, 60, 90), 1.5));
  p.setBrush(QColor(90, 130, 180));
  p.drawRoundedRect(QRectF(3, 6, 26, 20), 3, 3);
  p.setPen(Qt::NoPen);
  // Four points per row, 6 pixels apart: the left edges fall at 6, 12, 18 and 24, so the last one
  // ends at 27.5, inside the base's right edge at 29.
  for (int i = 0; i < 4; ++i) {
    p.setBrush(QColor(120, 220, 120));
    p.drawEllipse(QRectF(6 + i * 6, 10, 3.5, 3.5));
    p.setBrush(QColor(240, 200, 80));
    p.drawEllipse(QRectF(6 + i * 6, 18, 3.5, 3.5));
  }
  return pixmap;
}

AboutBox::AboutBox(QWidget* parent) : QDialog(parent) {
  setObjectName("frmAbout");
  setWindowTitle("About VOR Ozad");
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);

  auto* icon = new QLabel;
  icon->setObjectName("picIcon");
  icon->setPixmap(controlIcon());
  icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

  auto* title = label("lblTitle", "VOR Ozad");
  auto* version = label("lblVersion", "Version 1.0");

  auto* names = new QVBoxLayout;
  names->addWidget(title);
  names->addWidget(version);
  auto* head = new QHBoxLayout;
  head->addWidget(icon, 0, Qt::AlignTop);
  head->addSpacing(8);
  head->addLayout(names, 1);

  auto* notice = new QVBoxLayout;
  notice->addWidget(label("Label1",
                          "The EBC I/O control of Tavlo. Tavlo is free software under the GNU\n"
                          "General Public License, version 3 or later, without any warranty."));
  notice->addWidget(label("Label2", "Source code and documentation come with your copy of Tavlo."));
  notice->addWidget(label("Label3", "Sales: ask the supplier of your positioning system."));
  notice->addWidget(label("Label4", "Support: ask the supplier of your positioning system."));

  auto* ok = new QPushButton("OK");
  ok->setObjectName("cmdOK");
  ok->setDefault(true);
  auto* sysInfo = new QPushButton("&System Info...");
  sysInfo->setObjectName("cmdSysInfo");
  // With the delete-on-close attribute set above, this click destroys the dialog as well as hiding
  // it.
  connect(ok, &QPushButton::clicked, this, &QDialog::close);
  connect(sysInfo, &QPushButton::clicked, this, [] { tavlo::StartSysInfo("VrelEBCComm"); });

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(sysInfo);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(head);
  layout->addWidget(separator("Line1_0"));
  layout->addLayout(notice);
  layout->addWidget(separator("Line1_1"));
  layout->addLayout(buttons);
  // Ties the window to the layout's size hint, so the user cannot resize it and longer notice text
  // widens it by itself.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace vrel
