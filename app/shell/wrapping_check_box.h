// A check box whose caption wraps onto more lines when the box is narrow, as long captions of
// the main window's boxes do. text() is the whole caption (fixed at construction); a click
// anywhere on the box toggles it.
#pragma once

#include <QCheckBox>

class QLabel;

namespace tavlo::shell {

class WrappingCheckBox : public QCheckBox {
 public:
  explicit WrappingCheckBox(const QString& text, QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
  void changeEvent(QEvent* event) override;

 private:
  int indicatorWidth() const;
  QLabel* caption_;
};

}  // namespace tavlo::shell
