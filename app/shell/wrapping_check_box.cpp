// The check box with a wrapping caption: the style draws the indicator, a word-wrapped label
// beside it the caption.
#include "app/shell/wrapping_check_box.h"

#include <QEvent>
#include <QLabel>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <algorithm>

namespace tavlo::shell {
namespace {
// The space between indicator and caption is counted inside indicatorWidth(), so the size hints,
// the caption's place and the painted indicator all work with the same left column.
constexpr int kGap = 4;
}

WrappingCheckBox::WrappingCheckBox(const QString& text, QWidget* parent)
    : QCheckBox(text, parent), caption_(new QLabel(text, this)) {
  caption_->setWordWrap(true);
  caption_->setTextFormat(Qt::PlainText);
  // The label covers most of the box. Without this it would take the clicks itself, and
  // hitButton(), which accepts the whole rectangle, would not see them.
  caption_->setAttribute(Qt::WA_TransparentForMouseEvents);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

int WrappingCheckBox::indicatorWidth() const {
  QStyleOptionButton option;
  option.initFrom(this);
  return style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, this) + kGap;
}

QSize WrappingCheckBox::sizeHint() const {
  // The unwrapped caption counts up to 260 pixels: one of 400 asks for 260 plus the indicator
  // column, and heightForWidth() then gives the height of its wrapped lines.
  const int width = indicatorWidth() + std::min(caption_->sizeHint().width(), 260);
  return {width, heightForWidth(width)};
}

QSize WrappingCheckBox::minimumSizeHint() const {
  const int width = indicatorWidth() + 80;
  return {width, heightForWidth(width)};
}

int WrappingCheckBox::heightForWidth(int width) const {
  // The caption is measured at a width of at least 1, even when the box is narrower than the
  // indicator column.
  return std::max(caption_->heightForWidth(std::max(width - indicatorWidth(), 1)),
                  indicatorWidth());
}

void WrappingCheckBox::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  // Only the option's copy of the text is emptied, as the label already shows the caption. text()
  // keeps it.
  option.text.clear();
  option.rect.setWidth(indicatorWidth());
  // A rectangle one text line high keeps the indicator beside the first line instead of halfway
  // down a wrapped caption.
  option.rect.setHeight(std::min(option.rect.height(), caption_->fontMetrics().height() + 2));
  painter.drawControl(QStyle::CE_CheckBox, option);
}

void WrappingCheckBox::resizeEvent(QResizeEvent* event) {
  QCheckBox::resizeEvent(event);
  caption_->setGeometry(indicatorWidth(), 0, std::max(width() - indicatorWidth(), 1), height());
  caption_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void WrappingCheckBox::changeEvent(QEvent* event) {
  QCheckBox::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) caption_->setEnabled(isEnabled());
}

}  // namespace tavlo::shell
