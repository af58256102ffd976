// Registration and lookup of the names hosts bind into programs.
#include "basic/extension_registry.h"

#include "platform/member_table.h"

namespace tavlo::basic {

namespace {

// Bytes from 0x80 up count as letters, so a UTF-8 name passes without being decoded. Digits and
// "_" may only follow the first character: "Line1" passes, "1Line" and "_x" do not.
bool isIdentifier(std::string_view part) {
  if (part.empty()) return false;
  const unsigned char first = static_cast<unsigned char>(part[0]);
  if (!((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z') || first >= 0x80)) {
    return false;
  }
  for (char c : part) {
    const unsigned char u = static_cast<unsigned char>(c);
    const bool ok = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
                    u == '_' || u >= 0x80;
    if (!ok) return false;
  }
  // Reserved words are allowed ("Global", "Next", "Type"): a program reaches such a name through
  // the dot after it, where the parser can tell it from the keyword.
  return true;
}

// Without a dot, find gives npos and substr then takes the whole name.
std::string_view firstPart(std::string_view name) {
  return name.substr(0, name.find('.'));
}

}  // namespace

bool ExtensionRegistry::isDottedName(std::string_view name) {
  if (name.empty()) return false;
  size_t start = 0;
  while (true) {
    const size_t dot = name.find('.', start);
    // Empty parts fail in isIdentifier, which refuses "a..b" and also "a.", where the last part
    // starts at the end of the text.
    if (!isIdentifier(name.substr(start, dot == std::string_view::npos ? dot : dot - start))) {
      return false;
    }
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

bool ExtensionRegistry::add(std::string_view prefix, std::shared_ptr<Dispatch> object) {
  if (!object) return false;
  if (prefix == "~") {
    const ClassInfo& info = object->classInfo();
    if (!isIdentifier(info.name())) return false;
    std::lock_guard lock(mutex_);
    // Only the pointer to the class table is kept, not the object, so the table must outlive this
    // entry. Registering the same type name again replaces the pointer.
    types_[info.name()] = &info;
    generation_.fetch_add(1, std::memory_order_acq_rel);
    return true;
  }
  // The shortest prefix that passes is three characters, such as "-a.". Cutting one character from
  // each end turns "-Pallet.Line1." into "Pallet.Line1".
  if (prefix.size() < 3 || (prefix.front() != '-' && prefix.front() != '.') ||
      prefix.back() != '.') {
    return false;
  }
  const std::string_view name = prefix.substr(1, prefix.size() - 2);
  if (!isDottedName(name)) return false;
  std::lock_guard lock(mutex_);
  if (types_.contains(name)) return false;
  const auto existing = objects_.find(name);
  if (existing != objects_.end()) {
    // Replacing keeps the kind of thing bound: a dataset by a dataset, a path by a path.
    if (&existing->second->classInfo() != &object->classInfo() &&
        existing->second->classInfo().name() != object->classInfo().name()) {
      return false;
    }
    // The name was counted in firstNames_ when it was first bound, so a replacement must not count
    // it again.
    existing->second = std::move(object);
  } else {
    objects_.emplace(std::string(name), std::move(object));
    ++firstNames_[std::string(firstPart(name))];
  }
  // Raised while the mutex is still held: a reader that sees the new number and then looks a name
  // up waits for the lock and finds the finished change.
  generation_.fetch_add(1, std::memory_order_acq_rel);
  return true;
}

void ExtensionRegistry::clear() {
  std::lock_guard lock(mutex_);
  objects_.clear();
  types_.clear();
  firstNames_.clear();
  generation_.fetch_add(1, std::memory_order_acq_rel);
}

ExtensionRegistry::Match ExtensionRegistry::longest(std::span<const std::string> names) const {
  std::lock_guard lock(mutex_);
  // Most chains that are not bound end here, before any text is joined.
  if (names.empty() || !firstNames_.contains(names[0])) return {};
  std::string joined;
  std::vector<size_t> ends;
  // ends[k] is the length of the first k + 1 names joined by dots. For "Pallet", "Line1", "Speed"
  // it holds 6, 12 and 18, so each shorter candidate is a view into one string.
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) joined += '.';
    joined += names[i];
    ends.push_back(joined.size());
  }
  // Goes from the full chain down, so the first hit is the longest binding. The Match shares
  // ownership, which keeps the object alive after the lock is released even if the binding is
  // replaced.
  for (size_t n = names.size(); n > 0; --n) {
    const auto it = objects_.find(std::string_view(joined).substr(0, ends[n - 1]));
    if (it != objects_.end()) return Match{it->second, n};
  }
  return {};
}

bool ExtensionRegistry::hasPrefixName(std::string_view first) const {
  std::lock_guard lock(mutex_);
  return firstNames_.contains(first);
}

const ClassInfo* ExtensionRegistry::findType(std::string_view name) const {
  std::lock_guard lock(mutex_);
  const auto it = types_.find(name);
  return it == types_.end() ? nullptr : it->second;
}

}  // namespace tavlo::basic
