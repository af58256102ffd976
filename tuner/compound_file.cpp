// The compound-file tree on libgsf: parsing from and composing to memory.
#include "tuner/compound_file.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>

#include <QString>
#include <algorithm>
#include <memory>
#include <mutex>

namespace tuner {
namespace {

// Storages nest no deeper than this; a file that claims more is refused rather than followed.
constexpr int kMaxDepth = 32;

// Gives back one reference instead of deleting: GObjects are reference-counted, so an object that
// something else still refers to lives on.
struct GObjectUnref {
  void operator()(gpointer object) const {
    if (object) g_object_unref(object);
  }
};
template <class T>
using GOwned = std::unique_ptr<T, GObjectUnref>;

// call_once makes the set-up run a single time, even when several threads parse or compose at
// once.
void initGsf() {
  static std::once_flag once;
  std::call_once(once, [] { gsf_init(); });
}

// Fills the element depth first, in the file's order. One unreadable child fails the whole parse,
// and the caller then discards the half-filled tree. The root has depth 0, so storages down to
// depth 32 are read and one at depth 33 is refused.
bool readChildren(GsfInfile* storage, CompoundElement& into, size_t fileSize, int depth) {
  const int count = gsf_infile_num_children(storage);
  if (count < 0 || depth > kMaxDepth) return false;
  into.children.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const char* name = gsf_infile_name_by_index(storage, i);
    GOwned<GsfInput> child(gsf_infile_child_by_index(storage, i));
    if (!name || !child) return false;
    CompoundElement element;
    element.name = name;
    // The type alone does not tell a storage from a stream, since libgsf can hand out both as
    // infiles; a stream reports a negative child count, while an empty storage reports 0.
    if (GSF_IS_INFILE(child.get()) && gsf_infile_num_children(GSF_INFILE(child.get())) >= 0) {
      element.storage = true;
      if (!readChildren(GSF_INFILE(child.get()), element, fileSize, depth + 1)) return false;
    } else {
      // A stream cannot be larger than the file that holds it.
      const gsf_off_t size = gsf_input_size(child.get());
      if (size < 0 || static_cast<uint64_t>(size) > fileSize) return false;
      element.bytes.resize(static_cast<size_t>(size));
      // An empty stream skips the read and keeps its empty bytes; otherwise a single call fills
      // the string's own buffer.
      if (size > 0 && !gsf_input_read(child.get(), static_cast<size_t>(size),
                                      reinterpret_cast<guint8*>(element.bytes.data())))
        return false;
    }
    into.children.push_back(std::move(element));
  }
  return true;
}

// Recursion closes the children of a storage before the storage itself is closed.
bool writeChildren(GsfOutfile* storage, const CompoundElement& from) {
  for (const CompoundElement& element : from.children) {
    GOwned<GsfOutput> child(gsf_outfile_new_child(storage, element.name.c_str(), element.storage));
    if (!child) return false;
    // An element without bytes counts as written without a write call.
    bool written = element.storage ? writeChildren(GSF_OUTFILE(child.get()), element)
                                   : element.bytes.empty() ||
                                         gsf_output_write(
                                             child.get(), element.bytes.size(),
                                             reinterpret_cast<const guint8*>(element.bytes.data()));
    // The close stands first so that it runs even after a failed write; with the operands swapped,
    // && would skip it.
    written = gsf_output_close(child.get()) && written;
    if (!written) return false;
  }
  return true;
}

}  // namespace

// Compares as Unicode text, so letters beyond ASCII also match in either case.
bool sameElementName(std::string_view a, std::string_view b) {
  return QString::compare(QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size())),
                          QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size())),
                          Qt::CaseInsensitive) == 0;
}

// Looks at direct children only and returns the first match. The pointer refers into the vector,
// so adding or removing children can invalidate it.
CompoundElement* CompoundElement::child(std::string_view wanted) {
  for (CompoundElement& element : children)
    if (sameElementName(element.name, wanted)) return &element;
  return nullptr;
}

const CompoundElement* CompoundElement::child(std::string_view wanted) const {
  // The cast is sound because the other overload changes nothing, and the result becomes const
  // again on return.
  return const_cast<CompoundElement*>(this)->child(wanted);
}

// Erases the first match with everything below it; the others keep their order.
bool CompoundElement::remove(std::string_view wanted) {
  const auto found = std::find_if(children.begin(), children.end(), [&](const auto& element) {
    return sameElementName(element.name, wanted);
  });
  if (found == children.end()) return false;
  children.erase(found);
  return true;
}

std::optional<CompoundElement> parseCompoundFile(std::string_view bytes) {
  initGsf();
  // FALSE leaves the bytes with the caller, so libgsf reads them in place. They need to live only
  // during this call, since the tree holds copies.
  GOwned<GsfInput> input(gsf_input_memory_new(reinterpret_cast<const guint8*>(bytes.data()),
                                              static_cast<gsf_off_t>(bytes.size()), FALSE));
  if (!input) return std::nullopt;
  GError* error = nullptr;
  GOwned<GsfInfile> file(gsf_infile_msole_new(input.get(), &error));
  if (error) g_error_free(error);
  if (!file) return std::nullopt;
  CompoundElement root;
  root.storage = true;
  if (!readChildren(file.get(), root, bytes.size(), 0)) return std::nullopt;
  return root;
}

// Writes the children of the root; its own name, bytes and storage flag are not used.
std::optional<std::string> composeCompoundFile(const CompoundElement& root) {
  initGsf();
  GOwned<GsfOutput> memory(gsf_output_memory_new());
  GOwned<GsfOutfile> file(gsf_outfile_msole_new(memory.get()));
  if (!file) return std::nullopt;
  bool written = writeChildren(file.get(), root);
  // Must come before the bytes are fetched, because closing the outfile completes the compound
  // file in memory.
  written = gsf_output_close(GSF_OUTPUT(file.get())) && written;
  if (!written) return std::nullopt;
  const guint8* bytes = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(memory.get()));
  const gsf_off_t size = gsf_output_size(memory.get());
  if (size < 0 || (size > 0 && !bytes)) return std::nullopt;
  // Copies the result, as the buffer belongs to the memory output, which is released on return.
  return std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size));
}

}  // namespace tuner
