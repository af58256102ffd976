// Basic keyword colouring.
#include "app/editors/basic_highlighter.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "basic/lexer.h"

namespace tavlo::editors {
namespace {

// Type names are not reserved in the language (they double as names) but read as keywords.
constexpr std::array<std::string_view, 13> kTypeNames = {
    "Boolean", "Byte",   "Currency", "Date",    "Double", "Integer", "Long",
    "Object",  "Single", "String",   "Variant", "Any",    "Nothing"};

bool isWordChar(QChar c) {
  return c.isLetterOrNumber() || c == '_';
}

}  // namespace

bool isBasicKeyword(const QString& word) {
  const std::string text = word.toStdString();
  if (basic::isReservedWord(text)) return true;
  // Type names are compared without regard to case, so "integer" colours like "Integer".
  for (std::string_view name : kTypeNames)
    if (word.compare(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())),
                     Qt::CaseInsensitive) == 0)
      return true;
  return false;
}

QColor BasicHighlighter::keywordColor() {
  return QColor(0, 0, 160);
}

QColor BasicHighlighter::commentColor() {
  return QColor(0, 128, 0);
}

QColor BasicHighlighter::textColor() {
  return QColor(150, 0, 0);
}

BasicHighlighter::BasicHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {
  keyword_.setForeground(keywordColor());
  comment_.setForeground(commentColor());
  text_.setForeground(textColor());
}

// Goes through the line once from left to right, and each branch moves i past what it has read, so
// a keyword inside a text or a comment is not looked at again. No state is carried from line to
// line.
void BasicHighlighter::highlightBlock(const QString& line) {
  const qsizetype n = line.size();
  qsizetype i = 0;
  while (i < n) {
    const QChar c = line[i];
    if (c == '\'') {
      setFormat(static_cast<int>(i), static_cast<int>(n - i), comment_);
      return;
    }
    if (c == '"') {
      qsizetype end = i + 1;
      // A doubled quote stays inside the text.
      while (end < n && !(line[end] == '"' && (end + 1 >= n || line[end + 1] != '"')))
        end += line[end] == '"' ? 2 : 1;
      // The loop stops on the closing quote, or at or beyond n when there is none, and min keeps
      // the length inside the line. For "a""b" end goes 1, 2, 4, 5 and becomes 6, so all six
      // characters are coloured.
      end = std::min(end + 1, n);
      setFormat(static_cast<int>(i), static_cast<int>(end - i), text_);
      i = end;
      continue;
    }
    if (c.isLetter() || c == '_') {
      qsizetype end = i + 1;
      while (end < n && isWordChar(line[end]))
        ++end;
      const QString word = line.mid(i, end - i);
      // A word after a dot is a member name, not a keyword ("Pallet.Next").
      const bool member = i > 0 && line[i - 1] == '.';
      // The whole word is compared, so "Remark" does not open a comment.
      if (!member && word.compare("Rem", Qt::CaseInsensitive) == 0 &&
          (end >= n || line[end].isSpace())) {
        setFormat(static_cast<int>(i), static_cast<int>(n - i), comment_);
        return;
      }
      if (!member && isBasicKeyword(word))
        setFormat(static_cast<int>(i), static_cast<int>(end - i), keyword_);
      i = end;
      continue;
    }
    // Digits, blanks and signs are passed one at a time, so in "10To" the word begins at the T.
    ++i;
  }
}

}  // namespace tavlo::editors
