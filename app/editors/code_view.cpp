// The program text area with its line-number gutter, its files, colours and pages.
#include "app/editors/code_view.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPrinter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <algorithm>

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
  for (int lines = std::max(1, blockCount()); lines >= 10; lines /= 10)
    ++digits;
  return 12 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * std::max(3, digits);
}

void CodeView::selectLine(int line) {
  const QTextBlock block = document()->findBlockByNumber(line - 1);
  if (line < 1 || !block.isValid()) return;
  QTextCursor cursor(block);
  cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  setTextCursor(cursor);
  centerCursor();
}

int CodeView::currentLine() const {
  return textCursor().blockNumber() + 1;
}

void CodeView::setCaret(int line, int column) {
  const QTextBlock block = document()->findBlockByNumber(line - 1);
  if (line < 1 || !block.isValid()) return;
  QTextCursor cursor(block);
  cursor.setPosition(block.position() + std::clamp(column, 0, block.length() - 1));
  setTextCursor(cursor);
  ensureCursorVisible();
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
  loading_ = true;
  setPlainText(QString::fromStdString(text));
  loading_ = false;
  document()->setModified(false);
  return true;
}

bool CodeView::savePlainText(const std::string& path, std::string* error) const {
  const std::optional<std::string> failure =
      writeWholeFile(path, withCrLf(toPlainText().toStdString()));
  if (failure && error) *error = *failure;
  return !failure;
}

bool CodeView::saveHtml(const std::string& path, std::string* error) const {
  const std::optional<std::string> failure =
      writeWholeFile(path, document()->toHtml().toStdString());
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
    if (block.isVisible() && top + height >= event->rect().top())
      painter.drawText(0, top, gutter_->width() - 6, lineHeight, Qt::AlignRight,
                       QString::number(block.blockNumber() + 1));
    block = block.next();
    top += height;
  }
}

}  // namespace tavlo::editors
