// The text area of the program editors: plain text with a gutter of line numbers, a line
// selected on request (the line of an error), undo, redo and the clipboard of QPlainTextEdit.
// For the program editors of motor programs it also reads and writes program files (plain text
// with CR LF, and HTML with the colours), colours ranges of text, holds still while it is being
// coloured, places the caret at a line and column, and prints pages.
#pragma once

#include <QColor>
#include <QPlainTextEdit>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QMimeData;
class QPagedPaintDevice;
class QPrinter;
class QTextDocument;

namespace tavlo::editors {

class CodeView : public QPlainTextEdit {
 public:
  explicit CodeView(QWidget* parent = nullptr);

  // Selects the whole line (from 1; all its rows) and shows it; nothing for a line the text does
  // not have.
  void selectLine(int line);
  // The line of the cursor, from 1.
  int currentLine() const;
  int gutterWidth() const;
  // Places the caret on the line (from 1) at the column (characters from the line's start,
  // from 0; a column past the line's end is its end) and shows it.
  void setCaret(int line, int column);

  // ---- The text shown. Loading is no edit: it reports no change and leaves an empty undo stack.
  // A line longer than kLongLine characters is not laid out in one piece (that takes seconds for
  // a line of megabytes, at every repaint): a text that has one is shown with each such line in
  // rows of kRowLength characters, the first row of a line numbered in the gutter and the others
  // marked as its continuation. Such a text is shown read-only and is not coloured; text() and
  // the files written still hold it as it is.
  static constexpr int kLongLine = 10000;
  static constexpr int kRowLength = 1000;
  static bool needsRows(const QString& text);
  // Shows the text (line ends LF) in place of the one shown.
  void setProgramText(const QString& text);
  // The text shown, as it is (a line shown in rows is one line).
  QString text() const;
  // True while the text is shown in rows.
  bool showsRows() const { return rows_.has_value(); }

  // ---- Files.
  // Reads the file as plain text (UTF-8, else Windows-1252; line ends CR LF, CR or LF) and shows
  // it (setProgramText). False with the reason when it cannot be read; the text then stays as it
  // was.
  bool loadPlainText(const std::string& path, std::string* error = nullptr);
  // Writes the text with CR LF line ends (UTF-8), replacing the file in one step; false with the
  // reason when it cannot be written (the file then stays as it was).
  bool savePlainText(const std::string& path, std::string* error = nullptr) const;
  // Writes the text as an HTML page that keeps the colours and the font, the same way.
  bool saveHtml(const std::string& path, std::string* error = nullptr) const;

  // ---- Colour. A colour change is no edit of the text.
  // Gives `length` characters from the 0-based offset `start` the colour; a length of 0 gives
  // the colour to what is typed next at the caret.
  void setTextColour(int start, int length, const QColor& colour);

  // Holds the view still while it lasts: no repaint and no change report. Colour changes made
  // meanwhile join the last undo step when there is one, else they leave no undo step; the
  // text's modified state stays as it was. Freezes nest.
  class Freeze {
   public:
    explicit Freeze(CodeView& view);
    ~Freeze();
    Freeze(const Freeze&) = delete;
    Freeze& operator=(const Freeze&) = delete;

   private:
    CodeView& view_;
  };
  bool frozen() const { return freezes_ > 0; }

  // Told of every change of the text outside a freeze (typing, paste, cut, undo, redo).
  std::function<void()> textEdited;
  // Told of every key press after the view has handled it (its edit done).
  std::function<void(int key)> keyHandled;
  // The keys whose edit forms one undo step with what keyHandled then does (the colouring after
  // the key); their edit is reported before keyHandled is told.
  std::function<bool(int key)> keyJoinsItsHandling;

  // ---- Printing: pages as the printer lays the text out (2 cm margins, the view's font).
  int pageCount(QPagedPaintDevice& printer) const;
  // Prints pages from..to (from 1, clamped to the pages there are) `copies` times, in the order
  // from..to for each copy; every page after the first on a new sheet.
  void print(QPrinter& printer, int fromPage, int toPage, int copies) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // A selection across rows is copied as the text it is.
  QMimeData* createMimeDataFromSelection() const override;

 private:
  friend class LineGutter;
  void paintGutter(QPaintEvent* event);
  void updateGutter(const QRect& rect, int dy);
  void beginFreeze();
  void endFreeze();
  // The text laid out in pages for the printer.
  std::unique_ptr<QTextDocument> pagedCopy(QPagedPaintDevice& printer) const;
  // The line (from 0) of a block (from 0), and the first block of a line.
  int lineOfBlock(int block) const;
  int firstBlockOfLine(int line) const;
  int lineCount() const;
  // The offset in the text of a position of the document.
  int textOffset(int position) const;

  // The text shown in rows: the text as it is, and for each line the number of its first row
  // (block); lineStarts ends with the number of blocks.
  struct Rows {
    QString text;
    std::vector<int> lineStarts;
    bool wasReadOnly = false;
  };
  std::optional<Rows> rows_;

  QWidget* gutter_;
  int freezes_ = 0;
  bool loading_ = false;
  // The end of a key's edit block, whose change was reported already.
  bool passOverReport_ = false;
  bool freezeWasModified_ = false;
  bool freezeUndoOff_ = false;
};

}  // namespace tavlo::editors
