// tuner-history-reader: the Tuner's history reader process. Reads a compound file's bytes from
// its input and writes their tree, encoded (compound_tree_codec.h), to its output, so that the
// compound-file library works on a file away from the Tuner. Exit codes: 0 the tree is written,
// 2 the bytes are no compound file, 3 the input cannot be read. The Tuner bounds its memory by
// the size of the file and its processor time by the read's deadline before it starts
// (compound_file_reader.cpp); the library reads on a thread with a stack large enough for the
// deepest directory the Tuner's check lets through.
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "tuner/compound_file.h"
#include "tuner/compound_file_reader.h"
#include "tuner/compound_tree_codec.h"
#include "tuner/history_file_bytes.h"

namespace {

constexpr size_t kParseStackBytes = size_t{64} << 20;

struct Work {
  std::string_view bytes;
  std::optional<tuner::CompoundElement> tree;
};

void* parse(void* argument) {
  auto* work = static_cast<Work*>(argument);
  work->tree = tuner::parseCompoundFile(work->bytes);
  return nullptr;
}

bool writeAll(const std::string& bytes) {
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

int main() {
  const tuner::FileBytes input = tuner::readHistoryFileBytes(STDIN_FILENO);
  if (!input.bytes) return tuner::kReaderInputUnreadable;
  Work work{*input.bytes, std::nullopt};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kParseStackBytes);
  pthread_t thread;
  if (pthread_create(&thread, &attributes, parse, &work) != 0)
    parse(&work);
  else
    pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
  if (!work.tree) return tuner::kReaderNoCompoundFile;
  return writeAll(tuner::encodeCompoundTree(*work.tree)) ? 0 : 1;
}
