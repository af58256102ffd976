// Keyword colouring: the colouring file read into its tables (and its faults), the colour runs
// of whole texts and of the words at the caret, the same runs applied to the real text view, and
// the shipped file kept in step with the compiler's keywords.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTextBlock>
#include <QTextDocument>
#include <filesystem>
#include <fstream>
#include <functional>

#include "app/editors/code_view.h"
#include "app/editors/keyword_colouring.h"
#include "app/editors/syntax_file.h"
#include "app/editors/view_colouring.h"
#include "engine/compiler/keyword_table.h"
#include "platform/automation_error.h"
#include "testsupport/temp_folder.h"

namespace tavlo::editors {
void PrintTo(const ColourRun& run, std::ostream* out) {
  *out << "{" << run.start << ", " << run.length << ", " << run.colour.name().toStdString() << "}";
}
}  // namespace tavlo::editors

namespace tavlo::testing {
namespace {

using editors::ColourRun;
using editors::SyntaxTables;

std::string lines(std::initializer_list<std::string> each) {
  std::string text;
  for (const std::string& line : each)
    text += line + "\r\n";
  return text;
}

const std::vector<QString>& row(const SyntaxTables& tables, size_t group, char letter) {
  return tables.groups.at(group).rows.at(static_cast<size_t>(letter - 'a'));
}

// ---- The file.

TEST(SyntaxFile, ReadsEachPartOfTheFormat) {
  struct Case {
    const char* name;
    std::string text;
    std::function<void(const SyntaxTables&)> check;
  };
  const Case cases[] = {
      {"comment and blank lines between every pair of lines",
       lines({"# head",
              "",
              "2",
              "#",
              " ,",
              "",
              "1",
              "# x",
              ".",
              "",
              "0",
              "#",
              "True",
              "",
              "1",
              "#",
              "3",
              "",
              "keywords:0,0,255",
              "#",
              "1",
              "",
              "2",
              "# last",
              "END ELSE",
              ""}),
       [](const SyntaxTables& t) {
         EXPECT_EQ(t.separators, (std::vector<QChar>{u' ', u',', u'\r', u'\n'}));
         EXPECT_EQ(t.endBefore, std::vector<QChar>{u'.'});
         EXPECT_TRUE(t.endWith.empty());
         EXPECT_TRUE(t.caseSensitive);
         ASSERT_EQ(t.groups.size(), 1u);
         EXPECT_EQ(t.groups[0].colour, QColor(0, 0, 255));
         EXPECT_EQ(row(t, 0, 'e'), (std::vector<QString>{"END", "ELSE"}));
       }},
      {"a line beginning with a blank is kept",
       lines({"1", " ", "0", "0", "False", "1", "2", "g:1,2,3", "1", "1", " end"}),
       [](const SyntaxTables& t) {
         EXPECT_EQ(t.separators, (std::vector<QChar>{u' ', u'\r', u'\n'}));
         EXPECT_EQ(row(t, 0, 'e'), std::vector<QString>{" end"});
       }},
      {"N2 = 0 reads no character line", lines({"0", "x", "0", "1", ":", "0", "0", "0"}),
       [](const SyntaxTables& t) {
         EXPECT_EQ(t.separators, (std::vector<QChar>{u'\r', u'\n'}));
         EXPECT_TRUE(t.endBefore.empty());
         EXPECT_EQ(t.endWith, std::vector<QChar>{u':'});
         EXPECT_FALSE(t.caseSensitive);
         EXPECT_TRUE(t.groups.empty());
       }},
      {"numbers count up to their first other character",
       lines({"1 separator", ";", "0", "0", "7", "1 group", "2 slots", "g:0, 128 ,7", "1", "2x",
              "MP MV"}),
       [](const SyntaxTables& t) {
         EXPECT_EQ(t.separators, (std::vector<QChar>{u';', u'\r', u'\n'}));
         EXPECT_TRUE(t.caseSensitive);
         EXPECT_EQ(t.groups[0].colour, QColor(0, 128, 7));
       }},
      {"case flag False", lines({"0", "x", "0", "0", "False", "0", "0"}),
       [](const SyntaxTables& t) { EXPECT_FALSE(t.caseSensitive); }},
      {"case flag 0", lines({"0", "x", "0", "0", "0", "0", "0"}),
       [](const SyntaxTables& t) { EXPECT_FALSE(t.caseSensitive); }},
      {"n = W + 1 keywords fill every slot",
       lines({"1", " ", "0", "0", "True", "1", "2", "g:0,0,0", "1", "3", "MP MV MT"}),
       [](const SyntaxTables& t) {
         EXPECT_EQ(row(t, 0, 'm'), (std::vector<QString>{"MP", "MV", "MT"}));
         editors::ColouringScan scan(t);
         EXPECT_EQ(scan.findKeywordGroup(u"MT"), 0) << "the last slot is searched too";
       }},
      {"a second line of a letter overwrites from slot 0",
       lines({"1", " ", "0", "0", "True", "1", "3", "g:0,0,0", "2", "3", "MP MV MT", "1", "MS"}),
       [](const SyntaxTables& t) {
         EXPECT_EQ(row(t, 0, 'm'), (std::vector<QString>{"MS", "MV", "MT"}));
       }},
      {"two blanks make an empty slot; a row ends at its last keyword",
       lines({"1", " ", "0", "0", "True", "1", "4", "g:0,0,0", "2", "3", "MP  MT", "4", "GO X"}),
       [](const SyntaxTables& t) {
         EXPECT_EQ(row(t, 0, 'm'), (std::vector<QString>{"MP", "", "MT"}));
         EXPECT_EQ(row(t, 0, 'g'), (std::vector<QString>{"GO", "X"}));
         editors::ColouringScan scan(t);
         EXPECT_EQ(scan.findKeywordGroup(u"MP"), 0);
         EXPECT_EQ(scan.findKeywordGroup(u"MT"), -1) << "the empty slot ends the search";
       }},
      {"the last keyword runs to the end of the line",
       lines({"1", " ", "0", "0", "True", "1", "3", "g:0,0,0", "1", "2", "A B C"}),
       [](const SyntaxTables& t) {
         EXPECT_EQ(row(t, 0, 'a'), (std::vector<QString>{"A", "B C"}));
       }},
      {"a line is filed under its first letter a to z",
       lines({"1", " ", "0", "0", "True", "1", "2", "g:0,0,0", "2", "1", "@P", "1", "1Zs"}),
       [](const SyntaxTables& t) {
         EXPECT_EQ(row(t, 0, 'p'), std::vector<QString>{"@P"});
         EXPECT_EQ(row(t, 0, 'z'), std::vector<QString>{"1Zs"});
       }},
      {"a character line holds up to N1 + 3 characters; the first N1 count",
       lines({"1", "abc", "1", "xy", "0", "True", "0", "0"}),
       [](const SyntaxTables& t) {
         EXPECT_EQ(t.separators, (std::vector<QChar>{u'a', u'\r', u'\n'}));
         EXPECT_EQ(t.endBefore, std::vector<QChar>{u'x'});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.check(editors::parseSyntaxText(c.text, "/d/smp_syntax.txt"));
  }
}

// A keyword line's count is a limit: the row holds the keywords the line has, and the empty
// slots the count asks for after them clear what the row held there, as the search sees it.
TEST(SyntaxFile, ARowHoldsTheKeywordsOfItsLinesNotTheSlotsTheirCountsClaim) {
  const std::string head = lines({"1", " ", "0", "0", "True", "1", "32766", "g:0,0,0"});
  const struct {
    const char* name;
    std::string keywordLines;
    std::vector<QString> row;
    std::vector<std::pair<const char16_t*, int>> found;
  } cases[] = {
      {"a count far above the keywords",
       lines({"2", "32767", "M", "32767", "MP MT"}),
       {"MP", "MT"},
       {{u"MP", 0}, {u"MT", 0}, {u"M", -1}}},
      {"a short line clears what an earlier line held after its keywords",
       lines({"2", "3", "MP MV MT", "3", "MS"}),
       {"MS"},
       {{u"MS", 0}, {u"MV", -1}, {u"MT", -1}}},
      {"an empty keyword clears its slot; slots past the count stay",
       lines({"2", "3", "MP MV MT", "2", "MS"}),
       {"MS", "", "MT"},
       {{u"MS", 0}, {u"MT", -1}}},
      {"a keyword written over the empty slot lets the slots after it count again",
       lines({"3", "3", "MP MV MT", "2", "MS", "2", "MA MB"}),
       {"MA", "MB", "MT"},
       {{u"MT", 0}, {u"MP", -1}}},
      {"an empty first keyword ends every search of the row",
       lines({"2", "3", "MP MV MT", "32767", " M"}),
       {"", "M"},
       {{u"M", -1}, {u"MP", -1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SyntaxTables tables =
        editors::parseSyntaxText(head + c.keywordLines, "/d/smp_syntax.txt");
    EXPECT_EQ(row(tables, 0, 'm'), c.row);
    editors::ColouringScan scan(tables);
    for (const auto& [word, group] : c.found)
      EXPECT_EQ(scan.findKeywordGroup(word), group) << QString::fromUtf16(word).toStdString();
  }
}

TEST(SyntaxFile, EachFaultNamesTheFileAndTheLine) {
  const struct {
    const char* name;
    std::string text;
    int number;
    int line;
  } cases[] = {
      {"case flag yes", lines({"0", "x", "0", "0", "yes", "0", "0"}), ErrorNumber::TypeMismatch, 5},
      {"separator line longer than N1 + 3", lines({"1", " ,;.x", "0", "0", "True", "0", "0"}),
       ErrorNumber::SubscriptOutOfRange, 2},
      {"end-with line longer than N3 + 1", lines({"0", "x", "0", "1", "ab:", "True", "0", "0"}),
       ErrorNumber::SubscriptOutOfRange, 5},
      {"n > W + 1", lines({"1", " ", "0", "0", "True", "1", "1", "g:0,0,0", "1", "3", "MP MV MT"}),
       ErrorNumber::SubscriptOutOfRange, 10},
      {"a keyword line without a letter",
       lines({"1", " ", "0", "0", "True", "1", "1", "g:0,0,0", "1", "1", "@1!"}),
       ErrorNumber::SubscriptOutOfRange, 11},
      {"the file ends early", lines({"1", " ", "0", "", "# rest missing"}),
       ErrorNumber::InputPastEndOfFile, 6},
      {"a group missing", lines({"1", " ", "0", "0", "True", "2", "1", "g:0,0,0", "0"}),
       ErrorNumber::InputPastEndOfFile, 10},
      {"a count that is no number", lines({"x", " "}), ErrorNumber::TypeMismatch, 1},
      {"a negative count", lines({"1", " ", "-1"}), ErrorNumber::Overflow, 3},
      {"a colour line without its parts",
       lines({"0", "x", "0", "0", "1", "1", "1", "keywords 0 0 255"}), ErrorNumber::TypeMismatch,
       8},
      {"a colour out of range", lines({"0", "x", "0", "0", "1", "1", "1", "k:0,256,0"}),
       ErrorNumber::TypeMismatch, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      editors::parseSyntaxText(c.text, "/d/smp_syntax.txt");
      ADD_FAILURE() << "no error";
    } catch (const AutomationError& e) {
      EXPECT_EQ(e.number(), c.number);
      EXPECT_NE(e.description().find("/d/smp_syntax.txt, line " + std::to_string(c.line) + ":"),
                std::string::npos)
          << e.description();
    }
  }
}

TEST(SyntaxFile, LoadingReplacesTheTablesOnlyWhenTheFileIsGood) {
  TempFolder folder;
  const std::string good = folder.write("good.txt", lines({"1", " ", "0", "0", "1", "0", "0"}));
  const std::string bad = folder.write("bad.txt", lines({"1", " ", "0", "0", "maybe", "0", "0"}));
  editors::loadSyntaxFile(good);
  const auto loaded = editors::syntaxTables();
  ASSERT_NE(loaded, nullptr);
  EXPECT_TRUE(loaded->caseSensitive);
  EXPECT_THROW(editors::loadSyntaxFile(bad), AutomationError);
  EXPECT_EQ(editors::syntaxTables(), loaded);
  try {
    editors::loadSyntaxFile(folder.file("missing.txt"));
    ADD_FAILURE() << "no error";
  } catch (const AutomationError& e) {
    EXPECT_EQ(e.number(), ErrorNumber::FileNotFound);
    EXPECT_EQ(e.description(), "File not found (" + folder.file("missing.txt") + ")");
  }
  editors::setSyntaxTables(nullptr);
}

// The shipped file loads, and lists every keyword of the compiler that has a letter, exactly
// as the compiler spells it (the file's case flag is True).
TEST(SyntaxFile, TheShippedFileListsEveryKeywordOfTheCompiler) {
  const std::string shipped =
      QCoreApplication::applicationDirPath().toStdString() + "/data/smp_syntax.txt";
  ASSERT_NO_THROW(editors::loadSyntaxFile(shipped));
  const std::shared_ptr<const SyntaxTables> tables = editors::syntaxTables();
  ASSERT_NE(tables, nullptr);
  EXPECT_TRUE(tables->caseSensitive);
  editors::ColouringScan scan(*tables);
  int found = 0;
  for (const dri::KeywordRow& keyword : dri::keywordTable()) {
    const QString name = QString::fromUtf8(keyword.name.data(), keyword.name.size());
    if (editors::keywordLetterIndex(name) < 0) continue;
    EXPECT_GE(scan.findKeywordGroup(name), 0) << keyword.name.data();
    EXPECT_EQ(scan.findKeywordGroup(name.toLower() + "x"), -1);
    ++found;
  }
  EXPECT_EQ(found, 327);
  editors::setSyntaxTables(nullptr);
}

// ---- Colouring.

// Groups: 0 blue with End, Else, MP, LBL:, <GO; 1 red with END (a word in both groups when
// case does not count) and Go. Separators blank, comma and the apostrophe; "." ends a word
// before itself, ":" with itself.
SyntaxTables testTables(bool caseSensitive) {
  return editors::parseSyntaxText(lines({"3",
                                         " ,'",
                                         "1",
                                         ".",
                                         "1",
                                         ":",
                                         caseSensitive ? "True" : "False",
                                         "2",
                                         "3",
                                         "zero:0,0,255",
                                         "4",
                                         "2",
                                         "End Else",
                                         "1",
                                         "MP",
                                         "1",
                                         "LBL:",
                                         "1",
                                         "<GO",
                                         "one:255,0,0",
                                         "2",
                                         "1",
                                         "END",
                                         "1",
                                         "Go"}),
                                  "test");
}

// The colour of each character as a mask: '.' left as it was, '0' and '1' the groups, 'c' the
// comment colour, 'k' black.
char maskOf(const QColor& colour) {
  if (colour == QColor(0, 0, 255)) return '0';
  if (colour == QColor(255, 0, 0)) return '1';
  if (colour == editors::commentColour()) return 'c';
  if (colour == editors::plainColour()) return 'k';
  return '.';
}

std::string maskOfRuns(const QString& text, const std::vector<ColourRun>& runs) {
  std::string mask(static_cast<size_t>(text.size()), '.');
  for (const ColourRun& run : runs)
    for (int i = run.start; i < run.start + run.length; ++i)
      // A line end holds no visible colour.
      mask.at(static_cast<size_t>(i)) = text[i] == u'\n' ? '.' : maskOf(run.colour);
  return mask;
}

// A view holding the text with every character in a colour of no group.
struct ColouredView {
  explicit ColouredView(const QString& text) {
    view.setPlainText(text);
    view.setTextColour(0, static_cast<int>(text.size()), QColor(1, 2, 3));
    view.document()->clearUndoRedoStacks();
    view.document()->setModified(false);
  }
  std::string mask() {
    std::string mask;
    for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next()) {
      for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        mask += std::string(static_cast<size_t>(fragment.length()),
                            maskOf(fragment.charFormat().foreground().color()));
      }
      if (block.next().isValid()) mask += '.';  // the line end holds no visible colour
    }
    return mask;
  }
  editors::CodeView view;
};

struct WholeTextCase {
  const char* name;
  bool caseSensitive;
  QString text;
  std::string mask;
};

const WholeTextCase kWholeTextCases[] = {
    {"empty text", false, "", ""},
    {"separators only", false, "  ,, \n ", "......."},
    {"a word without a letter", false, "123 END", "....000"},
    {"case does not count: the lower group wins", false, "end End eND GO", "000.000.000.11"},
    {"case counts", true, "end End END Go GO", "....000.111.11..."},
    {"a comment to the end of its line", false, "MP 'go End\nEnd", "00.ccccccc.000"},
    {"a word that ends at the apostrophe is a comment", false, "MP'x\nGo", "cccc.11"},
    {"end-before and end-with characters", false, "End.x LBL:y", "000...0000."},
    {"a keyword may begin with a character that is no letter", false, "x <GO", "..000"},
    {"a keyword inside a word is none", false, "XEnd EndX", "........."},
};

TEST(KeywordColouring, WholeTextsAsRuns) {
  for (const WholeTextCase& c : kWholeTextCases) {
    const SyntaxTables tables = testTables(c.caseSensitive);
    EXPECT_EQ(maskOfRuns(c.text, editors::highlightAll(c.text, tables)), c.mask) << c.name;
  }
  // A comment takes its CR LF with it; the next line is coloured as usual.
  const QString crLf = "End 'x\r\nEnd";
  const QColor blue(0, 0, 255);
  EXPECT_EQ(editors::highlightAll(crLf, testTables(false)),
            (std::vector<ColourRun>{{0, 3, blue}, {4, 4, editors::commentColour()}, {8, 3, blue}}));
}

TEST(KeywordColouring, WholeTextsInTheView) {
  for (const WholeTextCase& c : kWholeTextCases) {
    editors::setSyntaxTables(std::make_shared<SyntaxTables>(testTables(c.caseSensitive)));
    ColouredView coloured(c.text);
    QTextCursor selection(coloured.view.document());
    selection.setPosition(static_cast<int>(c.text.size()));
    selection.setPosition(static_cast<int>(c.text.size() / 2), QTextCursor::KeepAnchor);
    coloured.view.setTextCursor(selection);
    int edits = 0;
    coloured.view.textEdited = [&edits] { ++edits; };
    editors::highlightAll(coloured.view);
    EXPECT_EQ(coloured.mask(), c.mask) << c.name;
    EXPECT_EQ(coloured.view.textCursor().anchor(), selection.anchor()) << c.name;
    EXPECT_EQ(coloured.view.textCursor().position(), selection.position()) << c.name;
    EXPECT_EQ(edits, 0) << c.name;
    EXPECT_FALSE(coloured.view.document()->isUndoAvailable()) << c.name;
    EXPECT_FALSE(coloured.view.document()->isModified()) << c.name;
  }
  // Without tables nothing changes.
  editors::setSyntaxTables(nullptr);
  ColouredView coloured("End MP");
  editors::highlightAll(coloured.view);
  EXPECT_EQ(coloured.mask(), "......");
}

struct CaretCase {
  const char* name;
  QString text;
  int caret;
  int selectionLength;
  std::string mask;
};

const CaretCase kCaretCases[] = {
    {"a typed blank ends a keyword", "x MP ", 5, 0, "..00."},
    {"a typed comma after a word that is none", "x MPX,", 6, 0, "..kkk."},
    {"the caret inside a keyword", "GO End", 5, 0, "...000"},
    {"the < rule", "x<GO", 4, 0, ".000"},
    {"a word after the apostrophe is a comment to the line end", "x 'MP End\nGo", 5, 0,
     "...cccccc..."},
    {"the caret at offset 0", "End MP", 0, 0, "000..."},
    {"a selection becomes black", "MP Go", 3, 2, "00.kk"},
    {"nothing to colour", "  ", 1, 0, ".."},
};

TEST(KeywordColouring, WordsAtTheCaretAsRuns) {
  const SyntaxTables tables = testTables(false);
  for (const CaretCase& c : kCaretCases) {
    const std::vector<ColourRun> runs =
        editors::highlightAtCaret(c.text, c.caret, c.selectionLength, tables);
    EXPECT_EQ(maskOfRuns(c.text, runs), c.mask) << c.name;
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs.back(), (ColourRun{c.caret, c.selectionLength, editors::plainColour()}))
        << c.name;
  }
}

TEST(KeywordColouring, WordsAtTheCaretInTheView) {
  editors::setSyntaxTables(std::make_shared<SyntaxTables>(testTables(false)));
  for (const CaretCase& c : kCaretCases) {
    // Alone, and after lines of its own: the view scans only the lines at the caret, with the
    // same result as a scan of the whole text (where a caret at a line's start reaches back to
    // the line before).
    for (const QString& before : {QString(), QString("End\nMP x\nGo\n")}) {
      SCOPED_TRACE(std::string(c.name) + (before.isEmpty() ? "" : ", after three lines"));
      ColouredView coloured(before + c.text);
      const int shift = static_cast<int>(before.size());
      QTextCursor selection(coloured.view.document());
      selection.setPosition(shift + c.caret);
      selection.setPosition(shift + c.caret + c.selectionLength, QTextCursor::KeepAnchor);
      coloured.view.setTextCursor(selection);
      editors::highlightAtCaret(coloured.view);
      const std::string mask = coloured.mask();
      EXPECT_EQ(mask.substr(static_cast<size_t>(shift)), c.mask);
      const std::string beforeMask = before.isEmpty() ? ""
                                     : c.caret == 0   ? ".........11."
                                                      : "............";
      EXPECT_EQ(mask.substr(0, static_cast<size_t>(shift)), beforeMask);
      EXPECT_EQ(coloured.view.textCursor().anchor(), selection.anchor());
      EXPECT_EQ(coloured.view.textCursor().position(), selection.position());
      if (c.selectionLength == 0) {
        EXPECT_EQ(coloured.view.currentCharFormat().foreground().color(), editors::plainColour());
      }
    }
  }
  editors::setSyntaxTables(nullptr);
}

}  // namespace
}  // namespace tavlo::testing
