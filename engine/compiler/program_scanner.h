// The motor-language compiler: reads a program (plain text or RTF), cuts it into lines and
// tokens, checks its statements, lays out and writes the compiled program file, and keeps the
// lines, tokens, labels and diagnostics of the last compile until the next one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/compiler/diagnostics.h"
#include "engine/compiler/program_file.h"
#include "engine/compiler/program_text.h"

namespace dri {

class CProgramScanner {
 public:
  // Programs above this size are refused: the compiled program must fit 64 KiB, and the
  // compile holds every token in memory.
  static constexpr size_t kMaxSourceBytes = size_t{16} << 20;

  CProgramScanner() = default;
  // Lines and tokens point into the scanner's own copy of the text.
  CProgramScanner(const CProgramScanner&) = delete;
  CProgramScanner& operator=(const CProgramScanner&) = delete;

  // One whole compile of the text; a NUL byte ends the text. A program without errors is laid
  // out for the compiled file; one too long for the file's 16-bit addresses gets an error.
  // Fails with engine code 31 when the program is too large or memory runs out.
  void compileText(std::string text);
  // Reads the file as raw bytes, strips RTF and compiles it. Fails with engine code 34 when
  // the file cannot be opened or read (the previous compile's results then stay), 31 as above.
  void compileFile(const std::string& fileName);

  DiagnosticList& diagnostics() { return diagnostics_; }
  const DiagnosticList& diagnostics() const { return diagnostics_; }
  const std::vector<ProgramLine>& lines() const { return lines_; }
  const std::vector<ProgramToken>& tokens() const { return tokens_; }
  const LabelList& labels() const { return labels_; }
  // The line at which a missing END is reported: the line after the last one.
  int32_t endLine() const { return endLine_; }
  // The first definition of a label number, or kNoToken.
  TokenRef findLabel(int32_t number) const { return labels_.find(number); }

  // The layout of the last compile; all 0 when it found errors.
  const ProgramLayout& layout() const { return layout_; }
  // The compiled file's bytes of the last compile, which must have found no errors.
  std::string programFileBytes() const;

  // Compiles the source file and, when the compile finds no errors, writes the compiled file
  // (replacing an existing one only once it is complete). Returns whether it wrote the file.
  // Fails with engine code 34 when the source cannot be read, 35 when the output cannot be
  // written or would replace the source; the diagnostics stay readable.
  bool writeProgramFile(const std::string& sourceName, const std::string& outputName);
  // writeProgramFile to programFileNameFor(sourceName).
  bool makeProgramFile(const std::string& sourceName);

 private:
  void reset();

  std::string source_;
  std::vector<ProgramLine> lines_;
  std::vector<ProgramToken> tokens_;
  LabelList labels_;
  DiagnosticList diagnostics_;
  int32_t endLine_ = 0;
  ProgramLayout layout_;
};

// The raw bytes of a program file, at most CProgramScanner::kMaxSourceBytes. Fails with engine
// code 34 when the file cannot be opened or read, 31 when it is larger.
std::string readProgramFile(const std::string& fileName);

// Replaces the file's content (tavlo::replaceFileContent), so the target is either replaced
// whole or left as it was. Fails with engine code 35.
void writeFileReplacing(const std::string& fileName, std::string_view bytes);

}  // namespace dri
