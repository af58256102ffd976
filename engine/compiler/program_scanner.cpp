// One compile: reset, read, split, tokenize, check.
#include "engine/compiler/program_scanner.h"

#include <filesystem>
#include <memory>
#include <new>

#include "engine/compiler/statement_checker.h"
#include "engine/dri_exception.h"
#include "platform/file_replacement.h"
#include "platform/whole_file.h"

namespace dri {
namespace {

// Raised by both the file read and compileText, so either way in gives the same refusal; shifting
// the byte limit right by 20 turns 16777216 into the 16 shown in the message.
CDRIException tooLarge() {
  return CDRIException(EngineCode::OutOfMemory,
                       std::string("The program is too large to compile (more than ") +
                           std::to_string(CProgramScanner::kMaxSourceBytes >> 20) + " MiB)!");
}

}  // namespace

std::string readProgramFile(const std::string& fileName) {
  tavlo::WholeFileRead read = tavlo::readRegularFile(fileName, CProgramScanner::kMaxSourceBytes);
  switch (read.problem) {
    case tavlo::WholeFileProblem::None:
      // The explicit move is needed because a member of a local is not moved by a plain return;
      // without it up to 16 MiB would be copied.
      return std::move(read.bytes);
    case tavlo::WholeFileProblem::OverLimit:
      throw tooLarge();
    case tavlo::WholeFileProblem::NotARegularFile:
      // A folder, a device or a pipe is never read: it could hold the compile without end.
      throw CDRIException(EngineCode::CannotOpenFile,
                          tavlo::refusalText(fileName, read, CProgramScanner::kMaxSourceBytes));
    case tavlo::WholeFileProblem::System:
      break;
  }
  throw CDRIException(EngineCode::CannotOpenFile);
}

void writeFileReplacing(const std::string& fileName, std::string_view bytes) {
  if (tavlo::replaceFileContent(fileName, bytes) != 0)
    throw CDRIException(EngineCode::CannotWriteFile);
}

void CProgramScanner::reset() {
  lines_.clear();
  tokens_.clear();
  labels_.clear();
  diagnostics_.reset();
  endLine_ = 0;
  layout_ = ProgramLayout{};
}

void CProgramScanner::compileText(std::string text) {
  // The cut comes before the size test, so only the text in front of the NUL counts towards the
  // limit.
  if (const size_t nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
  // Thrown before reset(), so a refused text leaves the previous results in place.
  if (text.size() > kMaxSourceBytes) throw tooLarge();
  reset();
  try {
    // The lines and tokens are views into source_, so they are cut from the member after the move,
    // and source_ must not change until the next reset().
    source_ = std::move(text);
    endLine_ = splitLines(source_, lines_);
    // Every line is tokenized before any statement is checked, so a jump can find a label defined
    // further down.
    for (ProgramLine& line : lines_)
      tokenizeLine(line, tokens_, labels_);
    StatementChecker(lines_, tokens_, labels_, diagnostics_, endLine_).checkStatements();
    if (diagnostics_.errors() == 0) {
      const TokenRef overflow = computeLayout(lines_, tokens_, labels_, layout_);
      if (overflow != kNoToken) {
        // Jump addresses have 16 bits: a longer program cannot be written correctly.
        const ProgramToken& t = tokens_[static_cast<size_t>(overflow)];
        diagnostics_.add(CError::make(DiagnosticCode::SyntaxError, t.line, t.column,
                                      "Program too large. (The compiled program exceeds " +
                                          std::to_string(kMaxBodyLength) + " bytes.)"));
        // Drops what computeLayout has filled in, so that layout() reads all 0 for a program with
        // errors.
        layout_ = ProgramLayout{};
      }
    }
  } catch (const std::bad_alloc&) {
    throw CDRIException(EngineCode::OutOfMemory);
  }
}

void CProgramScanner::compileFile(const std::string& fileName) {
  std::string text;
  try {
    text = readProgramFile(fileName);
    // Cut before the RTF is stripped, so bytes behind the NUL are never read as RTF.
    if (const size_t nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
    stripRtf(text);
  } catch (const std::bad_alloc&) {
    throw CDRIException(EngineCode::OutOfMemory);
  }
  compileText(std::move(text));
}

std::string CProgramScanner::programFileBytes() const {
  // The qualification is needed: inside the class the member's own name hides the free function.
  return dri::programFileBytes(lines_, tokens_, labels_, layout_);
}

bool CProgramScanner::writeProgramFile(const std::string& sourceName,
                                       const std::string& outputName) {
  compileFile(sourceName);
  if (diagnostics_.errors() > 0) return false;
  std::error_code ec;
  // This compares the files themselves, so two spellings of one path match. With the error code
  // overload a failed comparison, as for an output that does not exist yet, gives false instead of
  // throwing.
  if (std::filesystem::equivalent(sourceName, outputName, ec))
    throw CDRIException(EngineCode::CannotWriteFile,
                        std::string("Can not open the file to write! (It is the source file.)"));
  writeFileReplacing(outputName, programFileBytes());
  return true;
}

bool CProgramScanner::makeProgramFile(const std::string& sourceName) {
  return writeProgramFile(sourceName, programFileNameFor(sourceName));
}

}  // namespace dri
