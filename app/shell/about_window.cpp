// The about boxes of the main program.
#include "app/shell/about_window.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/shell/about_lines.h"
#include "app/shell/qt_text.h"
#include "app/shell/version_info.h"
#include "platform/system_info.h"

namespace tavlo::shell {
namespace {

// Builds the about box in one of two languages from a single layout. A function for each language
// fills this set of texts, the constructor picks one set and lays it out, and logo() paints the
// picture in code, so no image file is needed. The texts are filled by position and most are of
// one type, so two swapped entries would still compile and show up in the wrong place.
struct AboutTexts {
  QString caption;
  QString title;
  QString version;
  QString disclaimer;
  QString ok;
  QString sysInfo;
  // Not owned: it points to a function's static lines, which outlast every window.
  const ContactLines* contact;
};

AboutTexts englishTexts() {
  const ProgramVersion& v = programVersion();
  const QString product = qtText(v.productName);
  return {"About " + product,
          product,
          product + " v" + QString::number(v.major) + "." + QString::number(v.minor) + "." +
              QString::number(v.revision),
          "Warning: Electric slides may create rapid motion without warning.  Keep hands away "
          "while power is applied to avoid injury.",
          "OK",
          "&System Info...",
          &contactLines()};
}

// The version here is fixed text and does not follow programVersion().
AboutTexts spanishTexts() {
  return {
      "Acerca de Tavlo Software Operador",
      qtText(spanishTitle()),
      "Tavlo 1.6.0 Operador de Software",
      QString::fromUtf8("La advertencia: los resbaladeros Eléctricos pueden crear el movimiento "
                        "rápido sin la advertencia. Mantenga manos lejos mientras el poder se "
                        "aplica para evitar la herida. "),
      "BUENO",
      QString::fromUtf8("&La Información del sistema.. "),
      &spanishContactLines()};
}

// The label has no parent yet; the layout it is added to passes it to a widget, which then deletes
// it.
QLabel* label(const QString& name, const QString& text) {
  auto* l = new QLabel(text);
  l->setObjectName(name);
  return l;
}

}  // namespace

QPixmap AboutWindow::logo() {
  QPixmap pixmap(64, 64);
  // A new pixmap's content is undefined, so it is cleared before the painter opens on it.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // The rail.
  QLinearGradient rail(0, 36, 0, 46);
  // The gradient runs from y 36 to 46, exactly the rail's height; moving the rail means moving
  // both.
  rail.setColorAt(0, QColor(190, 200, 210));
  rail.setColorAt(1, QColor(110, 120, 135));
  p.setPen(QPen(QColor(60, 70, 85), 1.2));
  p.setBrush(rail);
  p.drawRoundedRect(QRectF(4, 36, 56, 10), 2, 2);
  // The carriage with its mounting holes.
  p.setBrush(QColor(40, 110, 190));
  // Reaches down to y 37, one pixel over the rail, so no gap shows between them.
  p.drawRoundedRect(QRectF(20, 22, 24, 15), 3, 3);
  p.setBrush(QColor(230, 235, 245));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QRectF(24, 26, 4, 4));
  p.drawEllipse(QRectF(36, 26, 4, 4));
  // The motor at the rail's end and the motion arrow.
  p.setBrush(QColor(70, 75, 85));
  p.drawRoundedRect(QRectF(4, 46, 12, 12), 2, 2);
  p.setPen(QPen(QColor(230, 120, 30), 3, Qt::SolidLine, Qt::RoundCap));
  // The line ends at x 50, inside the arrowhead that starts at 48, which hides its round cap.
  p.drawLine(QPointF(14, 14), QPointF(50, 14));
  p.setBrush(QColor(230, 120, 30));
  p.setPen(Qt::NoPen);
  p.drawPolygon(QPolygonF({QPointF(56, 14), QPointF(48, 8), QPointF(48, 20)}));
  return pixmap;
}

AboutWindow::AboutWindow(Language language, QWidget* parent) : QDialog(parent) {
  // Any language other than English gets the Spanish texts.
  const AboutTexts texts = language == Language::English ? englishTexts() : spanishTexts();
  setObjectName(language == Language::English ? "frmAbout" : "frmAboutSpanish");
  setWindowTitle(texts.caption);
  setModal(false);

  auto* picture = new QLabel;
  picture->setObjectName("picIcon");
  picture->setPixmap(logo());
  picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
  auto* title = label("lblTitle", texts.title);
  QFont titleFont = title->font();
  titleFont.setBold(true);
  // Scales from the label's own font, so a 10 point font gives a 14 point title.
  titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
  title->setFont(titleFont);
  auto* names = new QVBoxLayout;
  names->addWidget(title);
  names->addWidget(label("lblVersion", texts.version));
  names->addStretch(1);
  auto* head = new QHBoxLayout;
  head->addWidget(picture, 0, Qt::AlignTop);
  head->addSpacing(12);
  head->addLayout(names, 1);

  auto* contact = new QFrame;
  contact->setObjectName("fraContact");
  contact->setFrameShape(QFrame::StyledPanel);
  auto* contactLayout = new QVBoxLayout(contact);
  // The names count from zero: lblContact_0 to lblContact_5.
  for (size_t i = 0; i < texts.contact->size(); ++i)
    contactLayout->addWidget(
        label("lblContact_" + QString::number(i), qtText((*texts.contact)[i])));

  auto* disclaimer = label("lblDisclaimer", texts.disclaimer);
  disclaimer->setWordWrap(true);

  auto* ok = new QPushButton(texts.ok);
  ok->setObjectName("cmdOK");
  ok->setDefault(true);
  auto* sysInfo = new QPushButton(texts.sysInfo);
  sysInfo->setObjectName("cmdSysInfo");
  // Keeps this button from becoming the default when it has the focus, so Enter still presses OK.
  sysInfo->setAutoDefault(false);
  connect(ok, &QPushButton::clicked, this, &QDialog::close);
  connect(sysInfo, &QPushButton::clicked, this, [this] { StartSysInfo(); });
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(ok);
  buttons->addWidget(sysInfo);
  auto* foot = new QHBoxLayout;
  foot->addWidget(disclaimer, 1);
  foot->addSpacing(12);
  foot->addLayout(buttons);

  // Installing the layout on the window makes the widgets placed so far its children, deleted with
  // it.
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(head);
  layout->addWidget(contact);
  layout->addLayout(foot);
  setFixedWidth(480);
}

void AboutWindow::StartSysInfo() {
  // The namespace is needed: the bare name would find this method, which takes no argument.
  tavlo::StartSysInfo(programVersion().productName);
}

}  // namespace tavlo::shell
