// The text view of the program editors with a line too long to lay out in one piece: the text is
// shown with such a line in rows of 1000 characters, read-only and without colours, numbered by
// its lines; it stays the text it was when it is saved, copied or reached by line and column.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "app/editors/code_view.h"
#include "app/editors/syntax_file.h"
#include "app/editors/view_colouring.h"
#include "testsupport/screenshot.h"
#include "testsupport/shell_fixture.h"
#include "testsupport/temp_folder.h"

namespace tavlo::testing {
namespace {

// length characters of motor commands on one line.
std::string commandLine(size_t length) {
  std::string line;
  while (line.size() < length)
    line += "MP A=100 V=32212 P=40000 G TWAIT ";
  line.resize(length);
  return line;
}

std::string withCrLf(const std::string& text) {
  std::string out;
  for (const char c : text)
    out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

int longestBlock(const QTextDocument& document) {
  int longest = 0;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
    longest = std::max(longest, block.length() - 1);
  return longest;
}

bool anyColour(const QTextDocument& document) {
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
    for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment)
      if (fragment.fragment().charFormat().hasProperty(QTextFormat::ForegroundBrush)) return true;
  return false;
}

TEST(CodeViewRows, ALongLineIsShownInRowsAndStaysTheTextItWas) {
  editors::loadSyntaxFile(ShellFixture::shippedDataFile("smp_syntax.txt"));
  TempFolder folder;
  const std::string longLine = commandLine(25'000);
  const std::string text = "first line\n" + longLine + "\nlast line";
  const std::string file = folder.write("long_1.smp", withCrLf(text));
  editors::CodeView view;
  view.resize(600, 400);
  view.show();
  ASSERT_TRUE(view.loadPlainText(file));
  editors::highlightAll(view);

  // No piece longer than a row: the first line, 25 rows, the last line; nothing to type into,
  // and no colours.
  EXPECT_EQ(longestBlock(*view.document()), 1000);
  EXPECT_EQ(view.document()->blockCount(), 27);
  EXPECT_TRUE(view.isReadOnly());
  EXPECT_FALSE(anyColour(*view.document()));
  keepScreenshot(view, "code-view-rows");

  // Lines and columns are those of the text.
  view.selectLine(2);
  EXPECT_EQ(view.currentLine(), 2);
  view.copy();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), longLine);
  view.selectLine(3);
  EXPECT_EQ(view.currentLine(), 3);
  view.copy();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "last line");
  view.setCaret(2, 2500);
  EXPECT_EQ(view.currentLine(), 2);
  EXPECT_EQ(view.textCursor().positionInBlock(), 500);

  // Written back as it was read.
  const std::string saved = folder.file("saved_1.smp");
  ASSERT_TRUE(view.savePlainText(saved));
  EXPECT_EQ(fileBytes(saved), withCrLf(text));

  // A text whose lines are 10,000 characters at most is shown as it is, and can be edited.
  const std::string longest = "a\n" + commandLine(10'000);
  ASSERT_TRUE(view.loadPlainText(folder.write("longest_1.smp", longest)));
  EXPECT_EQ(view.document()->blockCount(), 2);
  EXPECT_FALSE(view.isReadOnly());
}

}  // namespace
}  // namespace tavlo::testing
