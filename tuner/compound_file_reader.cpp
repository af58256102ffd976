// The program's side of the history reader process: the bytes to its input in a sealed memory
// file, its output read within a deadline and a size bound, its memory bounded, its end told
// apart.
#include "tuner/compound_file_reader.h"

#include <signal.h>

#include <QString>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "platform/compound_file_check.h"
#include "platform/file_descriptor.h"
#include "platform/helper_process.h"
#include "platform/memory_file.h"
#include "tuner/compound_tree_codec.h"

namespace tuner {
namespace {

// The program set by setCompoundReaderProgram (empty: none); a test may set it while other
// units are made, so it is made at its first use.
struct ProgramSetting {
  std::mutex lock;
  std::string path;
};
ProgramSetting& programSetting() {
  static ProgramSetting setting;
  return setting;
}

CompoundLoad failed(std::string fault) {
  return {std::nullopt, std::move(fault), true};
}

CompoundLoad notRead(std::string fault) {
  return {std::nullopt, std::move(fault), false};
}

std::string noRoom(int error) {
  return std::string("no room to read it (") + std::strerror(error) + ")";
}

// What the reader may take: the library's work on a checked file needs a few times its size;
// more is a fault.
uint64_t readerMemoryLimit(size_t fileBytes) {
  return (uint64_t{1} << 30) + 8 * static_cast<uint64_t>(fileBytes);
}

}  // namespace

std::string compoundReaderProgram() {
  ProgramSetting& setting = programSetting();
  const std::lock_guard lock(setting.lock);
  if (!setting.path.empty()) return setting.path;
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return (self.parent_path() / kCompoundReaderName).string();
}

void setCompoundReaderProgram(std::string path) {
  ProgramSetting& setting = programSetting();
  const std::lock_guard lock(setting.lock);
  setting.path = std::move(path);
}

CompoundLoad loadCompoundFile(std::string_view bytes) {
  if (std::optional<std::string> fault = tavlo::compoundFileFault(bytes))
    return failed(std::move(*fault));
  return readCompoundTreeApart(bytes, compoundReaderProgram(), kCompoundReadDeadline);
}

CompoundLoad readCompoundTreeApart(std::string_view bytes, const std::string& program,
                                   std::chrono::milliseconds deadline) {
  const tavlo::FileDescriptor input = tavlo::sealedMemoryFile(bytes, "tuner-history");
  if (input.get() < 0) return notRead(noRoom(errno));
  // The tree holds the file's streams and names: an answer much larger than the file is wrong.
  const size_t answerLimit = bytes.size() + tavlo::kMaxCompoundEntries * 256 + 4096;
  const tavlo::HelperOutcome run = tavlo::runHelperProgram(
      program, {}, input.get(), {deadline, answerLimit, readerMemoryLimit(bytes.size())});
  if (run.startFailure && run.startFailure->step == tavlo::HelperStartFailure::Step::Pipe)
    return notRead(noRoom(run.startFailure->error));
  if (run.startFailure)
    return notRead("the history file reader " + program + " cannot be started (" +
                   std::strerror(run.startFailure->error) +
                   "); is the Tuner installed completely?");

  // The file is to blame when the library fails on it; not when the reader was stopped from
  // outside, ran out of time (a loaded machine) or could not do its work at all.
  if (run.timedOut)
    return notRead("reading it took longer than " +
                   QString::number(static_cast<double>(deadline.count()) / 1000).toStdString() +
                   " seconds");
  if (run.tooMuchOutput)
    return failed("the compound-file reader failed on it (an answer without end)");
  if (!run.exitCode) {
    const int endSignal = run.signal.value_or(0);
    const std::string fault =
        "the compound-file reader failed on it (signal " + std::to_string(endSignal) + ")";
    return endSignal == SIGKILL ? notRead(fault) : failed(fault);
  }
  if (*run.exitCode == kReaderNoCompoundFile) return failed("it is not a compound file");
  if (*run.exitCode != 0)
    return notRead("the compound-file reader failed (exit code " + std::to_string(*run.exitCode) +
                   ")");
  std::optional<CompoundElement> tree =
      decodeCompoundTree(run.output, tavlo::kMaxCompoundEntries, tavlo::kMaxStorageDepth);
  if (!tree) return failed("the compound-file reader failed on it");
  return {std::move(tree), {}, true};
}

}  // namespace tuner
