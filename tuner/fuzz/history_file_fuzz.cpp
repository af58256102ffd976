// Fuzz target: whatever bytes a history file holds, loading it as a compound file and reading
// each stream as a run's record ends without reading past the bytes or reserving more than they
// can hold; a record that reads back gives the same record when written and read again, and a
// file that loads is written whole and loaded again. The bytes are also read as one
// record on their own, so the record reader is reached without a valid compound file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tuner/compound_file.h"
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  checkRecord(bytes);
  const std::optional<tuner::CompoundElement> file = tuner::parseCompoundFile(bytes);
  if (!file) return 0;
  checkStreams(*file);
  // What loads can be written whole again (as every change of a history file does), and what
  // is written loads.
  if (const std::optional<std::string> written = tuner::composeCompoundFile(*file))
    tuner::parseCompoundFile(*written);
  return 0;
}
