// Colouring a program text view.
#include "app/editors/view_colouring.h"

#include <QTextBlock>

#include "app/editors/code_view.h"
#include "app/editors/keyword_colouring.h"

namespace tavlo::editors {

void highlightAll(CodeView& view) {
  const std::shared_ptr<const SyntaxTables> tables = syntaxTables();
  // A text shown in rows is not coloured.
  if (!tables || view.showsRows()) return;
  const QString text = view.toPlainText();
  const CodeView::Freeze freeze(view);
  for (const ColourRun& run : highlightAll(text, *tables))
    view.setTextColour(run.start, run.length, run.colour);
}

void highlightAtCaret(CodeView& view) {
  const std::shared_ptr<const SyntaxTables> tables = syntaxTables();
  if (!tables || view.showsRows()) return;
  const QTextCursor cursor = view.textCursor();
  // The selection's start stands for the caret.
  const int caret = cursor.selectionStart();
  const int selectionLength = cursor.selectionEnd() - cursor.selectionStart();
  // LF always separates words, so the scans stay within the caret's line and the line before
  // it. They run over those lines alone, from the line end before them (or the text's start) to
  // the line end after them: a keystroke costs the same in a long text as in a short one.
  const QTextBlock line = view.document()->findBlock(caret);
  const QTextBlock first = line.previous().isValid() ? line.previous() : line;
  const QTextBlock beforeFirst = first.previous();
  QString part;
  int offset = first.position();
  if (beforeFirst.isValid()) {
    part += u'\n';
    offset -= 1;
  }
  if (first != line) part += first.text() + u'\n';
  part += line.text();
  if (line.next().isValid()) part += u'\n';
  const CodeView::Freeze freeze(view);
  for (const ColourRun& run : highlightAtCaret(part, caret - offset, selectionLength, *tables))
    view.setTextColour(run.start + offset, run.length, run.colour);
}

}  // namespace tavlo::editors
