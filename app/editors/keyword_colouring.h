// Keyword colouring of single-motor program text: which words of a text take which colour,
// computed from the colouring tables (syntax_file.h) as plain functions of the text and the
// caret, answered as colour runs. `highlightAll` colours every keyword and comment of a text;
// `highlightAtCaret` the one or two words next to the caret while the user types.
//
// Positions follow the text control: a position p used as a word boundary is the place after
// character p (characters counted from 1), which is the 0-based offset of the next character.
// An apostrophe in a character list makes the word ending there a comment: a comment runs to
// the end of its line, its line end included, and takes the comment colour.
#pragma once

#include <QColor>
#include <QStringView>
#include <vector>

#include "app/editors/syntax_file.h"

namespace tavlo::editors {

// The colour of comments (red 0, green 128, blue 0) and of words that are no keyword.
inline QColor commentColour() {
  return QColor(0, 128, 0);
}
inline QColor plainColour() {
  return QColor(0, 0, 0);
}

// One coloured range: `length` characters from the 0-based offset `start`. A run of length 0
// sets the colour of what is typed next at `start`.
struct ColourRun {
  int start = 0;
  int length = 0;
  QColor colour;
  bool operator==(const ColourRun&) const = default;
};

// The scanning state of one colouring pass over a text: the tables and whether a character
// test has met the apostrophe (the word then being scanned is a comment).
struct ColouringScan {
  explicit ColouringScan(const SyntaxTables& tables) : tables(tables) {}

  // True when the character is in the list; meeting the apostrophe sets inComment.
  bool isInCharList(QChar c, const std::vector<QChar>& list);
  bool isSeparator(QChar c) { return isInCharList(c, tables.separators); }
  // Both lists are tested every time, so an apostrophe in either sets inComment.
  bool isEndBeforeOrSeparator(QChar c);
  bool isEndWithOrSeparator(QChar c);

  // The group (from 0) in which the word is a keyword; 1 while inComment is set; -1 for a word
  // that is no keyword or has no letter "a" to "z".
  int findKeywordGroup(QStringView word);

  // From character p + 1 on: the position before the first character that is no separator, or
  // before a separator whose test has just met the apostrophe; the text's length when the
  // text ends first.
  int skipSeparators(QStringView text, int p);
  // The end of the word that goes on after position p (a negative p counts as 0): in a comment
  // the first line feed after p (included), else the position before the first end-before
  // character or separator, or the position of the first end-with character; the text's length
  // when the text ends first.
  int findWordEnd(QStringView text, int p);
  // Where the word that holds position p begins (p = 0 counts as 1): scanning back from
  // character p, the position of the first end-with character or separator, or the position
  // before the first "<"; 0 when there is neither.
  int findWordStart(QStringView text, int p);

  const SyntaxTables& tables;
  bool inComment = false;
};

// Every keyword of the text in its group's colour and every comment in the comment colour; the
// colour of other words is left as it is.
std::vector<ColourRun> highlightAll(QStringView text, const SyntaxTables& tables);

// The word before the caret (the one a typed character has just ended) and the word at the
// caret, each in its colour (plain when no keyword); last the plain colour at the selection
// (caret, selectionLength) as it was.
std::vector<ColourRun> highlightAtCaret(QStringView text, int caret, int selectionLength,
                                        const SyntaxTables& tables);

}  // namespace tavlo::editors
