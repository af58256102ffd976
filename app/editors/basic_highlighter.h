// Colouring of Basic program text in the multi-motor program editor: reserved words and type
// names, comments and texts in quotes, line by line.
#pragma once

#include <QSyntaxHighlighter>
#include <QTextCharFormat>

namespace tavlo::editors {

class BasicHighlighter : public QSyntaxHighlighter {
 public:
  explicit BasicHighlighter(QTextDocument* document);

  // The colours in use, for the editor's look and its tests.
  static QColor keywordColor();
  static QColor commentColor();
  static QColor textColor();

 protected:
  void highlightBlock(const QString& line) override;

 private:
  QTextCharFormat keyword_;
  QTextCharFormat comment_;
  QTextCharFormat text_;
};

// True for a word the editor colours as a keyword: a reserved word of the Basic engine or a
// type name (Integer, String, ...).
bool isBasicKeyword(const QString& word);

}  // namespace tavlo::editors
