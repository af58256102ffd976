// The keyword colouring file of the single-motor program editors, "smp_syntax.txt" of the data
// folder, and the tables read from it: the word separators, the characters that end a word
// before or with themselves, the case rule, and the keyword groups with their colours, each group
// filed by initial letter. An interactive start loads the file once; the editors colour with the
// tables on the GUI thread (keyword_colouring.h).
#pragma once

#include <QChar>
#include <QColor>
#include <QString>
#include <QStringView>
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tavlo::editors {

struct SyntaxTables {
  // The characters each test compares with, in file order. The separators end with CR and LF,
  // which always separate words.
  std::vector<QChar> separators;
  std::vector<QChar> endBefore;
  std::vector<QChar> endWith;
  // True: keywords compare exactly; false: without regard to case.
  bool caseSensitive = false;

  struct Group {
    QColor colour;
    // Row r holds the keywords whose first letter is the (r+1)-th letter of the alphabet; a
    // search of a row ends at its first empty slot. A row ends at its last keyword: the empty
    // slots after it are not held.
    std::array<std::vector<QString>, 26> rows;
  };
  std::vector<Group> groups;
};

// Reads the file format (see data/README.md) from the file's text; `path` names the file in
// errors. Every fault raises an automation error whose description names the file and the line:
// the file ending before a line it needs (62), a count that is no number or a case flag that is
// neither "True", "False" nor a number, a colour line that is not label:red,green,blue (13), a
// count out of range (6), a character line longer than its list, a keyword line with more
// keywords than its row holds or without a letter "a" to "z" (9).
SyntaxTables parseSyntaxText(std::string_view text, const std::string& path);

// Reads the file at `path` (UTF-8, else Windows-1252) and makes its tables the ones the editors
// colour with. A file that cannot be read raises its file error, with the path named; a faulty
// one raises as parseSyntaxText does, and the tables in use stay as they were.
void loadSyntaxFile(const std::string& path);

// The letter row of a word or keyword line: its first letter "a" to "z" (capitals count as small
// letters), 0 for "a" to 25 for "z"; -1 when it has none.
int keywordLetterIndex(QStringView word);

// The tables in use (GUI thread), or null when none was loaded (a batch start loads none).
std::shared_ptr<const SyntaxTables> syntaxTables();
// Puts tables in use; null leaves the editors without colouring.
void setSyntaxTables(std::shared_ptr<const SyntaxTables> tables);

}  // namespace tavlo::editors
