// INI settings files through QSettings.
#include "platform/settings_store.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <cstdlib>
#include <vector>

#include "platform/text_case.h"

namespace tavlo {
namespace {

// Maps key paths to INI files and sections, and reads and writes their values through QSettings. A
// path is split into parts, without empty ones or a leading SOFTWARE; the first two choose the
// file and the rest the section. SettingsStore finds or prepares the file and hands out a
// SettingsKey, which holds its own QSettings and matches each name to its stored spelling before
// reading, replacing or removing a value. Changes gather in that QSettings until they are synced.
// The text check at the end works on raw text alone, without QSettings.
std::vector<std::string> splitKeyPath(std::string_view keyPath) {
  std::vector<std::string> parts;
  std::string current;
  for (char c : keyPath) {
    if (c == '\\' || c == '/') {
      if (!current.empty()) parts.push_back(std::move(current));
      // A moved-from string has no specified content, so it is cleared before the next part is
      // gathered.
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) parts.push_back(std::move(current));
  if (!parts.empty() && equalsNoCase(parts.front(), "SOFTWARE")) parts.erase(parts.begin());
  return parts;
}

// The file of a key path below a settings folder: "Marrek/korrin.ini".
std::string relativeFileOf(const std::vector<std::string>& parts) {
  if (parts.empty()) return "settings.ini";
  if (parts.size() == 1) return parts[0] + ".ini";
  // "SOFTWARE\Tavlo\SerialPorts" gives "Tavlo/SerialPorts.ini"; with no third part, its values
  // stand outside a named section.
  return parts[0] + "/" + parts[1] + ".ini";
}

// A value's place in its file as QSettings writes it: the name in its section. Values of a key
// without a section stand in [General]; the parts of a deeper key below its first section go
// before the name ("Sub\Name" in [Section]).
std::string placeInFile(const std::vector<std::string>& parts, std::string_view valueName) {
  std::string name;
  // Parts 0 and 1 are the file and part 2 the section, so the name's prefix starts at part 3.
  for (size_t i = 3; i < parts.size(); ++i)
    name += parts[i] + "\\";
  name += valueName;
  return name + " in section [" + (parts.size() > 2 ? parts[2] : "General") + "]";
}

QString qs(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

std::string SettingsStore::folder(SettingsScope scope) {
  if (scope == SettingsScope::User) {
    // A variable that is set but empty counts as unset.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) return xdg;
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.config";
  }
  if (const char* dirs = std::getenv("XDG_CONFIG_DIRS"); dirs && *dirs) {
    std::string first(dirs);
    const size_t colon = first.find(':');
    // Only the first folder of the list is used: "/a:/b" gives "/a". A list that starts with a
    // colon leaves nothing and falls through to the default.
    if (colon != std::string::npos) first.resize(colon);
    if (!first.empty()) return first;
  }
  return "/etc/xdg";
}

std::string SettingsStore::filePathOf(std::string_view keyPath, SettingsScope scope) {
  return folder(scope) + "/" + relativeFileOf(splitKeyPath(keyPath));
}

std::string SettingsStore::sectionOf(std::string_view keyPath) {
  const std::vector<std::string> parts = splitKeyPath(keyPath);
  std::string section;
  // Joined with "/", the group separator of QSettings: parts A, B, C, D give "C/D". Two parts or
  // fewer give an empty section.
  for (size_t i = 2; i < parts.size(); ++i) {
    if (!section.empty()) section += '/';
    section += parts[i];
  }
  return section;
}

std::string SettingsStore::describeForPeople(std::string_view keyPath, std::string_view valueName) {
  const std::vector<std::string> parts = splitKeyPath(keyPath);
  return placeInFile(parts, valueName) + " of " + relativeFileOf(parts) +
         " in the user's configuration folder " + folder(SettingsScope::User) +
         " or the machine's " + folder(SettingsScope::Machine);
}

std::string SettingsStore::describeForPeople(std::string_view keyPath, std::string_view valueName,
                                             SettingsScope scope) {
  const std::vector<std::string> parts = splitKeyPath(keyPath);
  return placeInFile(parts, valueName) + " of " + relativeFileOf(parts) + " in the " +
         (scope == SettingsScope::User ? "user's" : "machine's") + " configuration folder " +
         folder(scope);
}

std::optional<SettingsKey> SettingsStore::open(std::string_view keyPath, SettingsScope scope) {
  const std::string file = filePathOf(keyPath, scope);
  // QSettings treats a missing file as an empty store without an error, so existence is tested
  // first.
  if (!QFileInfo(qs(file)).isFile()) return std::nullopt;
  const std::string section = sectionOf(keyPath);
  if (!section.empty()) {
    QSettings settings(qs(file), QSettings::IniFormat);
    if (settings.status() != QSettings::NoError) return std::nullopt;
    // The closing slash keeps section "Files" from matching keys of "FilesOld". Since only keys
    // are searched, a section header with no values under it counts as absent.
    const QString prefix = qs(section).toCaseFolded() + "/";
    bool found = false;
    for (const QString& key : settings.allKeys()) {
      if (key.toCaseFolded().startsWith(prefix)) {
        found = true;
        break;
      }
    }
    if (!found) return std::nullopt;
  }
  return SettingsKey(file, section);
}

std::optional<SettingsKey> SettingsStore::openUserThenMachine(std::string_view keyPath) {
  // The choice is made for the whole key, not per value: once the user's key opens, a value it
  // lacks is not looked for in the machine's.
  if (auto user = open(keyPath, SettingsScope::User)) return user;
  return open(keyPath, SettingsScope::Machine);
}

SettingsKey SettingsStore::create(std::string_view keyPath, SettingsScope scope) {
  const std::string file = filePathOf(keyPath, scope);
  // Only the folder is made here; the file appears when changes are written, and sync tells
  // whether that worked.
  QDir().mkpath(QFileInfo(qs(file)).absolutePath());
  return SettingsKey(file, sectionOf(keyPath));
}

// settings_ is built from the member filePath_, since the parameter has been moved from by then.
// This relies on filePath_ being declared before settings_.
SettingsKey::SettingsKey(std::string filePath, std::string section)
    : filePath_(std::move(filePath)),
      section_(std::move(section)),
      settings_(std::make_unique<QSettings>(qs(filePath_), QSettings::IniFormat)) {}

// Defaulted here, where QSettings is a complete type, as the unique_ptr needs to delete it. A
// moved-from key has no QSettings left and must not be used for values.
SettingsKey::SettingsKey(SettingsKey&&) noexcept = default;
SettingsKey& SettingsKey::operator=(SettingsKey&&) noexcept = default;
SettingsKey::~SettingsKey() = default;

std::string SettingsKey::fullName(std::string_view name) const {
  return section_.empty() ? std::string(name) : section_ + "/" + std::string(name);
}

// Compares case-folded full names, section included, and returns the spelling in the file, because
// QSettings itself tells INI keys apart by case. If several differ only in case, the first one
// listed wins.
std::optional<std::string> SettingsKey::storedName(std::string_view name) const {
  const QString wanted = qs(fullName(name)).toCaseFolded();
  for (const QString& key : settings_->allKeys()) {
    if (key.toCaseFolded() == wanted) return key.toStdString();
  }
  return std::nullopt;
}

// An absent name gives nullopt, a present but empty value an empty string.
std::optional<std::string> SettingsKey::text(std::string_view name) const {
  const std::optional<std::string> stored = storedName(name);
  if (!stored) return std::nullopt;
  const QVariant value = settings_->value(qs(*stored));
  // An unquoted comma makes QSettings read a list; give the text back as it was written.
  if (value.typeId() == QMetaType::QStringList)
    return value.toStringList().join(", ").toStdString();
  return value.toString().toStdString();
}

std::optional<int32_t> SettingsKey::number(std::string_view name) const {
  const std::optional<std::string> value = text(name);
  if (!value) return std::nullopt;
  bool ok = false;
  // Base 0 follows the C prefixes: "0x10" is 16 and "010" is 8. Parsing in 64 bits lets the range
  // test refuse 3000000000 instead of wrapping it.
  const qlonglong n = qs(*value).trimmed().toLongLong(&ok, 0);
  if (!ok || n < INT32_MIN || n > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(n);
}

void SettingsKey::setText(std::string_view name, std::string_view value) {
  // Reusing the stored spelling replaces the old value; writing "Port" beside an existing "port"
  // would leave two entries.
  const std::string key = storedName(name).value_or(fullName(name));
  settings_->setValue(qs(key), qs(value));
}

void SettingsKey::setNumber(std::string_view name, int32_t value) {
  setText(name, std::to_string(value));
}

void SettingsKey::remove(std::string_view name) {
  // QSettings also removes settings nested below the name. An absent name changes nothing.
  if (const auto stored = storedName(name)) settings_->remove(qs(*stored));
}

bool SettingsKey::sync() {
  settings_->sync();
  return settings_->status() == QSettings::NoError;
}

std::optional<std::string> settingsTextProblem(std::string_view text) {
  size_t number = 0;
  size_t start = 0;
  // Empty text has no lines, and a final line feed does not open another one.
  while (start < text.size()) {
    ++number;
    const size_t end = text.find('\n', start);
    std::string_view line =
        text.substr(start, end == std::string_view::npos ? text.npos : end - start);
    start = end == std::string_view::npos ? text.size() : end + 1;
    // CR LF ends a line; a CR anywhere else is refused below.
    if (end != std::string_view::npos && !line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    const std::string where = "line " + std::to_string(number);
    for (const char c : line) {
      // Where char is signed, UTF-8 bytes from 0x80 up would be negative and pass for control
      // characters.
      const auto byte = static_cast<unsigned char>(c);
      if (c == '\r') return where + " holds a carriage return that ends no line";
      if ((byte < 0x20 && c != '\t') || byte == 0x7f) {
        static const char kHex[] = "0123456789abcdef";
        // One hex digit per half byte: 0x1b gives '1' and 'b'.
        return where + " holds the control character 0x" + kHex[byte >> 4] + kHex[byte & 15];
      }
    }
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] == ';') continue;
    // A non-blank character was found above, so the search from the end cannot fail.
    const std::string_view content = line.substr(first, line.find_last_not_of(" \t") - first + 1);
    if (content.front() == '[') {
      // Refuses "[]", an unclosed "[name" and inner brackets as in "[a]b]".
      if (content.size() < 3 || content.back() != ']' ||
          content.substr(1, content.size() - 2).find_first_of("[]") != std::string_view::npos)
        return where + " is no section header \"[name]\"";
      continue;
    }
    const size_t equals = content.find('=');
    // The name must hold something other than blanks, so "=x" is refused, while "x=" passes with
    // an empty value.
    if (equals == std::string_view::npos ||
        content.substr(0, equals).find_first_not_of(" \t") == std::string_view::npos)
      return where + " is neither a section header, a comment nor a value \"name=value\"";
  }
  return std::nullopt;
}

}  // namespace tavlo
