// The program text area with its line-number gutter, its files, colours and pages.
#include "app/editors/code_view.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPrinter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <algorithm>
#include <utility>

#include "app/editors/program_file.h"
#include "platform/automation_error.h"

namespace tavlo::editors {

// The gutter beside the text: it only paints, the view does the work.
class LineGutter : public QWidget {
 public:
  explicit LineGutter(CodeView* view) : QWidget(view), view_(view) { setObjectName("lineNumbers"); }
  QSize sizeHint() const override { return QSize(view_->gutterWidth(), 0); }

 protected:
  void paintEvent(QPaintEvent* event) override { view_->paintGutter(event); }

 private:
  CodeView* view_;
};

CodeView::CodeView(QWidget* parent) : QPlainTextEdit(parent), gutter_(new LineGutter(this)) {
  setLineWrapMode(QPlainTextEdit::NoWrap);
  connect(this, &QPlainTextEdit::blockCountChanged, this,
          [this] { setViewportMargins(gutterWidth(), 0, 0, 0); });
  connect(this, &QPlainTextEdit::updateRequest, this,
          [this](const QRect& rect, int dy) { updateGutter(rect, dy); });
  connect(document(), &QTextDocument::contentsChange, this, [this](int, int, int) {
    if (!frozen() && !loading_ && !passOverReport_ && textEdited) textEdited();
  });
  setViewportMargins(gutterWidth(), 0, 0, 0);
}

int CodeView::gutterWidth() const {
  int digits = 1;
  for (int lines = std::max(1, lineCount()); lines >= 10; lines /= 10)
    ++digits;
  return 12 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * std::max(3, digits);
}

void CodeView::selectLine(int line) {
  if (line < 1 || line > lineCount()) return;
  const QTextBlock first = document()->findBlockByNumber(firstBlockOfLine(line - 1));
  const QTextBlock last = document()->findBlockByNumber(firstBlockOfLine(line) - 1);
  if (!first.isValid() || !last.isValid()) return;
  QTextCursor cursor(first);
  cursor.setPosition(last.position() + last.length() - 1, QTextCursor::KeepAnchor);
  setTextCursor(cursor);
  centerCursor();
}

int CodeView::currentLine() const {
  return lineOfBlock(textCursor().blockNumber()) + 1;
}

void CodeView::setCaret(int line, int column) {
  if (line < 1 || line > lineCount()) return;
  const int firstRow = firstBlockOfLine(line - 1);
  const int rowCount = firstBlockOfLine(line) - firstRow;
  // A column of the line is in its row column / kRowLength (rows are kRowLength long).
  const int row = rows_ ? std::clamp(column / kRowLength, 0, rowCount - 1) : 0;
  const QTextBlock block = document()->findBlockByNumber(firstRow + row);
  if (!block.isValid()) return;
  const int inRow = rows_ ? column - row * kRowLength : column;
  QTextCursor cursor(block);
  cursor.setPosition(block.position() + std::clamp(inRow, 0, block.length() - 1));
  setTextCursor(cursor);
  ensureCursorVisible();
}

// ---- The text shown.

bool CodeView::needsRows(const QString& text) {
  qsizetype lineStart = 0;
  for (;;) {
    const qsizetype end = text.indexOf(u'\n', lineStart);
    if ((end < 0 ? text.size() : end) - lineStart > kLongLine) return true;
    if (end < 0) return false;
    lineStart = end + 1;
  }
}

void CodeView::setProgramText(const QString& text) {
  loading_ = true;
  if (!needsRows(text)) {
    if (rows_) {
      const bool readOnly = rows_->wasReadOnly;
      rows_.reset();
      setReadOnly(readOnly);
    }
    setPlainText(text);
  } else {
    Rows rows;
    rows.wasReadOnly = rows_ ? rows_->wasReadOnly : isReadOnly();
    QString shown;
    shown.reserve(text.size() + text.size() / kRowLength + 1);
    int block = 0;
    qsizetype lineStart = 0;
    for (;;) {
      rows.lineStarts.push_back(block);
      const qsizetype end = text.indexOf(u'\n', lineStart);
      const qsizetype lineEnd = end < 0 ? text.size() : end;
      // One row at least, for an empty line too.
      qsizetype at = lineStart;
      do {
        const qsizetype rowEnd = std::min<qsizetype>(at + kRowLength, lineEnd);
        if (block > 0) shown += u'\n';
        shown += QStringView(text).mid(at, rowEnd - at);
        ++block;
        at = rowEnd;
      } while (at < lineEnd);
      if (end < 0) break;
      lineStart = end + 1;
    }
    rows.lineStarts.push_back(block);
    rows.text = text;
    rows_ = std::move(rows);
    setReadOnly(true);
    setPlainText(shown);
  }
  loading_ = false;
  document()->setModified(false);
  setViewportMargins(gutterWidth(), 0, 0, 0);
  gutter_->update();
}

QString CodeView::text() const {
  return rows_ ? rows_->text : toPlainText();
}

int CodeView::lineOfBlock(int block) const {
  if (!rows_) return block;
  const auto& starts = rows_->lineStarts;
  return static_cast<int>(std::upper_bound(starts.begin(), starts.end(), block) - starts.begin()) -
         1;
}

int CodeView::firstBlockOfLine(int line) const {
  if (!rows_) return line;
  return rows_->lineStarts[static_cast<size_t>(std::clamp(line, 0, lineCount()))];
}

int CodeView::lineCount() const {
  return rows_ ? static_cast<int>(rows_->lineStarts.size()) - 1 : blockCount();
}

int CodeView::textOffset(int position) const {
  if (!rows_) return position;
  // Every row after the first of its line stands one block separator further on than the text.
  const int block = document()->findBlock(position).blockNumber();
  return position - (block - lineOfBlock(block));
}

QMimeData* CodeView::createMimeDataFromSelection() const {
  if (!rows_) return QPlainTextEdit::createMimeDataFromSelection();
  const QTextCursor selection = textCursor();
  const int start = textOffset(selection.selectionStart());
  const int end = textOffset(selection.selectionEnd());
  auto* data = new QMimeData;
  data->setText(rows_->text.mid(start, end - start));
  return data;
}

// ---- Files.

bool CodeView::loadPlainText(const std::string& path, std::string* error) {
  std::string text;
  try {
    text = readProgramText(path);
  } catch (const std::exception& e) {
    if (error) *error = tavlo::descriptionOf(e);
    return false;
  }
  setProgramText(QString::fromStdString(text));
  return true;
}

bool CodeView::savePlainText(const std::string& path, std::string* error) const {
  const std::optional<std::string> failure = writeWholeFile(path, withCrLf(text().toStdString()));
  if (failure && error) *error = *failure;
  return !failure;
}

bool CodeView::saveHtml(const std::string& path, std::string* error) const {
  std::string html;
  if (rows_) {
    // The text as it is, in the view's font (a text shown in rows has no colours).
    QTextDocument whole;
    whole.setDefaultFont(font());
    whole.setPlainText(rows_->text);
    html = whole.toHtml().toStdString();
  } else {
    html = document()->toHtml().toStdString();
  }
  const std::optional<std::string> failure = writeWholeFile(path, html);
  if (failure && error) *error = *failure;
  return !failure;
}

// ---- Colour.

void CodeView::setTextColour(int start, int length, const QColor& colour) {
  QTextCharFormat format;
  format.setForeground(colour);
  if (length <= 0) {
    // What is typed next at the caret.
    QTextCursor caret = textCursor();
    if (caret.hasSelection() || caret.position() != start) return;
    mergeCurrentCharFormat(format);
    return;
  }
  const int end = document()->characterCount() - 1;
  QTextCursor range(document());
  range.setPosition(std::clamp(start, 0, end));
  range.setPosition(std::clamp(start + length, 0, end), QTextCursor::KeepAnchor);
  range.mergeCharFormat(format);
}

CodeView::Freeze::Freeze(CodeView& view) : view_(view) {
  view_.beginFreeze();
}

CodeView::Freeze::~Freeze() {
  view_.endFreeze();
}

void CodeView::beginFreeze() {
  if (freezes_++ > 0) return;
  viewport()->setUpdatesEnabled(false);
  freezeWasModified_ = document()->isModified();
  // Colours join the step of the edit they belong to (a typed key); with no step to join they
  // leave none (the colouring of a text just loaded).
  freezeUndoOff_ = !document()->isUndoAvailable();
  if (freezeUndoOff_) {
    document()->setUndoRedoEnabled(false);
    QTextCursor(document()).beginEditBlock();
  } else {
    QTextCursor(document()).joinPreviousEditBlock();
  }
}

void CodeView::endFreeze() {
  if (freezes_ > 1) {
    --freezes_;
    return;
  }
  // The edit block reports its change as it ends, still frozen: no change report.
  QTextCursor(document()).endEditBlock();
  if (freezeUndoOff_) document()->setUndoRedoEnabled(true);
  document()->setModified(freezeWasModified_);
  freezes_ = 0;
  viewport()->setUpdatesEnabled(true);
  gutter_->update();
}

void CodeView::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (!keyJoinsItsHandling || !keyJoinsItsHandling(key)) {
    QPlainTextEdit::keyPressEvent(event);
    if (keyHandled) keyHandled(key);
    return;
  }
  // One edit block holds the key's edit and the handling after it, so one undo takes back
  // both. The block reports its change only as it ends: the key's edit is reported here, when
  // it is made, and the block's own report (the key's edit and the colours) is passed over.
  QTextCursor block(document());
  block.beginEditBlock();
  const int steps = document()->availableUndoSteps();
  QPlainTextEdit::keyPressEvent(event);
  const bool edited = document()->availableUndoSteps() != steps;
  if (edited && !frozen() && !loading_ && textEdited) textEdited();
  if (keyHandled) keyHandled(key);
  passOverReport_ = true;
  block.endEditBlock();
  passOverReport_ = false;
}

// ---- Printing.

namespace {

// The margin around the text on paper, in the printer's units: 2 cm.
qreal paperMargin(const QPagedPaintDevice& printer) {
  return 2 / 2.54 * printer.logicalDpiY();
}

}  // namespace

std::unique_ptr<QTextDocument> CodeView::pagedCopy(QPagedPaintDevice& printer) const {
  std::unique_ptr<QTextDocument> copy(document()->clone());
  copy->setDefaultFont(font());
  // On paper long lines wrap (the view scrolls them instead).
  QTextOption option = copy->defaultTextOption();
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  copy->setDefaultTextOption(option);
  copy->documentLayout()->setPaintDevice(&printer);
  // The layout scales its own margins to the printer; the paper margin is left out of the
  // pages instead and added where a page is drawn.
  QTextFrameFormat frame = copy->rootFrame()->frameFormat();
  frame.setMargin(0);
  copy->rootFrame()->setFrameFormat(frame);
  const qreal margin = paperMargin(printer);
  copy->setPageSize(QSizeF(printer.width() - 2 * margin, printer.height() - 2 * margin));
  return copy;
}

int CodeView::pageCount(QPagedPaintDevice& printer) const {
  return pagedCopy(printer)->pageCount();
}

void CodeView::print(QPrinter& printer, int fromPage, int toPage, int copies) const {
  const std::unique_ptr<QTextDocument> copy = pagedCopy(printer);
  fromPage = std::max(fromPage, 1);
  toPage = std::min(toPage, copy->pageCount());
  if (fromPage > toPage || copies < 1) return;
  // The copies are printed here, one after the other, not by the printer.
  printer.setCopyCount(1);
  QPainter painter(&printer);
  if (!painter.isActive()) return;
  const QSizeF page = copy->pageSize();
  const qreal margin = paperMargin(printer);
  bool firstSheet = true;
  for (int c = 0; c < copies; ++c) {
    for (int p = fromPage; p <= toPage; ++p) {
      if (!firstSheet) printer.newPage();
      firstSheet = false;
      const QRectF shown(0, (p - 1) * page.height(), page.width(), page.height());
      painter.save();
      painter.translate(margin, margin - shown.top());
      painter.setClipRect(shown);
      QAbstractTextDocumentLayout::PaintContext context;
      context.clip = shown;
      context.palette.setColor(QPalette::Text, Qt::black);
      copy->documentLayout()->draw(&painter, context);
      painter.restore();
    }
  }
}

void CodeView::resizeEvent(QResizeEvent* event) {
  QPlainTextEdit::resizeEvent(event);
  const QRect inner = contentsRect();
  gutter_->setGeometry(QRect(inner.left(), inner.top(), gutterWidth(), inner.height()));
}

void CodeView::updateGutter(const QRect& rect, int dy) {
  if (dy != 0)
    gutter_->scroll(0, dy);
  else
    gutter_->update(0, rect.y(), gutter_->width(), rect.height());
}

void CodeView::paintGutter(QPaintEvent* event) {
  QPainter painter(gutter_);
  painter.fillRect(event->rect(), palette().color(QPalette::Window));
  painter.setPen(palette().color(QPalette::PlaceholderText));
  QTextBlock block = firstVisibleBlock();
  int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
  const int lineHeight = fontMetrics().height();
  while (block.isValid() && top <= event->rect().bottom()) {
    const int height = qRound(blockBoundingRect(block).height());
    if (block.isVisible() && top + height >= event->rect().top()) {
      // A line's number on its first row; its further rows are marked as its continuation.
      const int line = lineOfBlock(block.blockNumber());
      const bool firstRow = firstBlockOfLine(line) == block.blockNumber();
      painter.drawText(0, top, gutter_->width() - 6, lineHeight, Qt::AlignRight,
                       firstRow ? QString::number(line + 1) : QString(QChar(0x2026)));
    }
    block = block.next();
    top += height;
  }
}

}  // namespace tavlo::editors
