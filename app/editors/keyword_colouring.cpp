// The scans of keyword colouring over a text.
#include "app/editors/keyword_colouring.h"

namespace tavlo::editors {
namespace {

// Character p of the text, counted from 1.
QChar at(QStringView text, int p) {
  return text[p - 1];
}

int lengthOf(QStringView text) {
  return static_cast<int>(text.size());
}

}  // namespace

bool ColouringScan::isInCharList(QChar c, const std::vector<QChar>& list) {
  for (const QChar entry : list) {
    if (entry != c) continue;
    if (c == u'\'') inComment = true;
    return true;
  }
  return false;
}

bool ColouringScan::isEndBeforeOrSeparator(QChar c) {
  const bool endBefore = isInCharList(c, tables.endBefore);
  const bool separator = isSeparator(c);
  return endBefore || separator;
}

bool ColouringScan::isEndWithOrSeparator(QChar c) {
  const bool endWith = isInCharList(c, tables.endWith);
  const bool separator = isSeparator(c);
  return endWith || separator;
}

int ColouringScan::findKeywordGroup(QStringView word) {
  // The 1 only says "not -1" here; callers must look at inComment before they use the result as a
  // group index.
  if (inComment) return 1;
  const int row = keywordLetterIndex(word);
  if (row < 0) return -1;
  const Qt::CaseSensitivity sensitivity =
      tables.caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
  for (size_t g = 0; g < tables.groups.size(); ++g) {
    for (const QString& slot : tables.groups[g].rows[static_cast<size_t>(row)]) {
      // A row's keywords stand at its front: the first empty slot ends the search in this group,
      // and one placed behind it would never be found.
      if (slot.isEmpty()) break;
      if (word.compare(slot, sensitivity) == 0) return static_cast<int>(g);
    }
  }
  return -1;
}

int ColouringScan::skipSeparators(QStringView text, int p) {
  const int length = lengthOf(text);
  for (int i = std::max(p, 0) + 1; i <= length; ++i) {
    const bool wasInComment = inComment;
    // An apostrophe that is a separator also stops the skip, but only when this very test set
    // inComment. The position before it is returned, so the comment run includes the apostrophe.
    if (!isSeparator(at(text, i)) || (inComment && !wasInComment)) return i - 1;
  }
  return length;
}

int ColouringScan::findWordEnd(QStringView text, int p) {
  const int length = lengthOf(text);
  p = std::max(p, 0);
  if (inComment) {
    for (int i = p + 1; i <= length; ++i)
      if (at(text, i) == u'\n') return i;
    return length;
  }
  for (int i = p + 1; i <= length; ++i) {
    const QChar c = at(text, i);
    // The end-before test goes first, so a separator is left outside the word. With a space as
    // separator, "ab cd" searched from p = 1 meets the space at character 3 and returns 2.
    if (isEndBeforeOrSeparator(c)) return i - 1;
    if (isEndWithOrSeparator(c)) return i;
  }
  return length;
}

int ColouringScan::findWordStart(QStringView text, int p) {
  if (p == 0) p = 1;
  for (int i = std::min(p, lengthOf(text)); i >= 1; --i) {
    const QChar c = at(text, i);
    if (isEndWithOrSeparator(c)) return i;
    // Returning the position before "<" makes that character part of the word, whereas a separator
    // or end-with character is left out.
    if (c == u'<') return i - 1;
  }
  return 0;
}

std::vector<ColourRun> highlightAll(QStringView text, const SyntaxTables& tables) {
  std::vector<ColourRun> runs;
  ColouringScan scan(tables);
  const int length = lengthOf(text);
  // The end search starts at a word's second character, so every word has one at least.
  int s = scan.skipSeparators(text, 0);
  int e = scan.findWordEnd(text, s + 1);
  while (s < length) {
    const int group = scan.findKeywordGroup(text.mid(s, e - s));
    if (group != -1) {
      if (scan.inComment) {
        runs.push_back({s, e - s, commentColour()});
        // The flag lasts for one run. Left set, it would make the next word run to its line's end
        // and be coloured as a comment too.
        scan.inComment = false;
      } else {
        runs.push_back({s, e - s, tables.groups[static_cast<size_t>(group)].colour});
      }
    }
    s = scan.skipSeparators(text, e);
    e = scan.findWordEnd(text, s + 1);
  }
  return runs;
}

std::vector<ColourRun> highlightAtCaret(QStringView text, int caret, int selectionLength,
                                        const SyntaxTables& tables) {
  std::vector<ColourRun> runs;
  ColouringScan scan(tables);
  const auto colourWord = [&](int s, int e) {
    const int group = scan.findKeywordGroup(text.mid(s, e - s));
    // Starts as plain, so a word that typing has just turned from a keyword into something else
    // loses its old colour.
    QColor colour = plainColour();
    if (group != -1 && scan.inComment) {
      colour = commentColour();
      scan.inComment = false;
    } else if (group >= 0 && static_cast<size_t>(group) < tables.groups.size()) {
      colour = tables.groups[static_cast<size_t>(group)].colour;
    }
    runs.push_back({s, e - s, colour});
  };
  // The word that a just-typed character has ended, then the word at the caret.
  for (const int p : {caret - 1, caret}) {
    // The start is searched first because it may meet an apostrophe; inComment then makes
    // findWordEnd run to the end of the line.
    const int s = scan.findWordStart(text, p);
    const int e = scan.findWordEnd(text, p);
    // The two searches can cross: for " a" with the caret at 0 the start is 1 and the end 0, and
    // there is no word to colour.
    if (e - s > 0) colourWord(s, e);
  }
  // Stands last so that it overrides the word runs: with no selection, the next typed character
  // starts plain even beside a keyword.
  runs.push_back({caret, selectionLength, plainColour()});
  return runs;
}

}  // namespace tavlo::editors
