// tuner-history-reader: the Tuner's history reader process. Reads a compound file's bytes from
// its input and writes their tree, encoded (compound_tree_codec.h), to its output, so that the
// compound-file library works on a file away from the Tuner. Exit codes: 0 the tree is written,
// 2 the bytes are no compound file, 3 the input cannot be read. Its memory is bounded by the
// size of the file; the library reads on a thread with a stack large enough for the deepest
// directory the Tuner's check lets through.
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "tuner/compound_file.h"
#include "tuner/compound_file_reader.h"
#include "tuner/compound_tree_codec.h"
#include "tuner/history_file_bytes.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TUNER_READER_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TUNER_READER_SANITIZED 1
#endif
#endif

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
#ifndef TUNER_READER_SANITIZED
  // The library's work on a checked file needs a few times its size; more is a fault.
  const rlim_t limit = (rlim_t{1} << 30) + 8 * static_cast<rlim_t>(input.bytes->size());
  const rlimit memory{limit, limit};
  ::setrlimit(RLIMIT_AS, &memory);
#endif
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
