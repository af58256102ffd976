// Fuzz target: whatever bytes a history file holds, checking its structure, loading it as a
// compound file when it passes and reading each stream as a run's record ends without reading
// past the bytes or taking more out of them than they hold; the same bytes read as the reader
// process's answer decode within their bounds; a record that reads back gives the same record
// when written and read again, and a file that loads is written whole and loaded again. The
// bytes are also read as one record on their own, so the record reader is reached without a
// valid compound file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/compound_file_check.h"
#include "tuner/compound_file.h"
#include "tuner/compound_tree_codec.h"
#include "tuner/history_record.h"

namespace {

void checkRecord(std::string_view bytes) {
  const std::optional<tuner::HistoryRecord> record = tuner::decodeRecord(bytes);
  const std::optional<std::string> label = tuner::decodeRecordLabel(bytes);
  if (record && (!label || *label != record->label)) std::abort();
  if (!record) return;
  if (record->pairs.size() * 8 > bytes.size()) std::abort();
  tuner::HistoryRecord again = *record;
  again.version = tuner::kRecordVersion;
  if (tuner::decodeRecord(tuner::encodeRecord(*record)) != again) std::abort();
  const std::optional<std::string> relabelled = tuner::relabelRecord(bytes, "relabelled");
  if (!relabelled || tuner::decodeRecordLabel(*relabelled) != std::string("relabelled"))
    std::abort();
}

void checkStreams(const tuner::CompoundElement& element) {
  for (const tuner::CompoundElement& child : element.children) {
    if (child.storage)
      checkStreams(child);
    else
      checkRecord(child.bytes);
  }
}

size_t streamBytes(const tuner::CompoundElement& element) {
  size_t total = element.bytes.size();
  for (const tuner::CompoundElement& child : element.children)
    total += streamBytes(child);
  return total;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  checkRecord(bytes);
  // Whatever the reader process answers decodes within its bounds, or not at all.
  if (const std::optional<tuner::CompoundElement> answer =
          tuner::decodeCompoundTree(bytes, tavlo::kMaxCompoundEntries, tavlo::kMaxStorageDepth))
    if (streamBytes(*answer) > size) std::abort();
  // As in the program, only bytes that pass the structure check reach the compound-file
  // library, which then takes out of them no more than they hold.
  if (tavlo::compoundFileFault(bytes)) return 0;
  const std::optional<tuner::CompoundElement> file = tuner::parseCompoundFile(bytes);
  if (!file) return 0;
  if (streamBytes(*file) > size) std::abort();
  checkStreams(*file);
  // The tree as the reader process sends it comes back whole.
  const std::optional<tuner::CompoundElement> sent = tuner::decodeCompoundTree(
      tuner::encodeCompoundTree(*file), tavlo::kMaxCompoundEntries, tavlo::kMaxStorageDepth);
  if (!sent || streamBytes(*sent) != streamBytes(*file)) std::abort();
  // What loads can be written whole again (as every change of a history file does), and what
  // is written loads.
  if (const std::optional<std::string> written = tuner::composeCompoundFile(*file))
    tuner::parseCompoundFile(*written);
  return 0;
}
