// The text area of the program editor: plain text with a gutter of line numbers, a line
// selected on request (the line of an error), undo, redo and the clipboard of QPlainTextEdit.
#pragma once

#include <QPlainTextEdit>

namespace tavlo::editors {

class CodeView : public QPlainTextEdit {
 public:
  explicit CodeView(QWidget* parent = nullptr);

  // Selects the whole line (from 1) and shows it; nothing for a line the text does not have.
  void selectLine(int line);
  // The line of the cursor, from 1.
  int currentLine() const;
  int gutterWidth() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  friend class LineGutter;
  void paintGutter(QPaintEvent* event);
  void updateGutter(const QRect& rect, int dy);

  QWidget* gutter_;
};

}  // namespace tavlo::editors
