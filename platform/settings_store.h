// Settings in INI files in place of the registry. A key path such as
// "SOFTWARE\Marrek\DRIEngine\IDRIComm" names the file "Marrek/DRIEngine.ini" and its section
// "IDRIComm"; per-user files live under the XDG config folder, machine-wide files under the first
// XDG config dir (default /etc/xdg).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QSettings;

namespace tavlo {

enum class SettingsScope { User, Machine };

// One open key: the values of one section of one settings file. Value names match without
// regard to case.
class SettingsKey {
 public:
  SettingsKey(std::string filePath, std::string section);
  SettingsKey(SettingsKey&&) noexcept;
  SettingsKey& operator=(SettingsKey&&) noexcept;
  ~SettingsKey();

  const std::string& filePath() const { return filePath_; }
  const std::string& section() const { return section_; }

  std::optional<std::string> text(std::string_view name) const;
  // A whole number; nullopt when absent or not a 32-bit whole number.
  std::optional<int32_t> number(std::string_view name) const;

  void setText(std::string_view name, std::string_view value);
  void setNumber(std::string_view name, int32_t value);
  void remove(std::string_view name);
  // Writes pending changes; false when the file cannot be written.
  bool sync();

 private:
  std::optional<std::string> storedName(std::string_view name) const;
  std::string fullName(std::string_view name) const;

  std::string filePath_;
  std::string section_;
  std::unique_ptr<QSettings> settings_;
};

// Why the text of a settings file is not clean INI, naming the line; nothing when every line,
// ended by LF or CR LF, is blank, a comment (";"), a section header ("[name]") or a value
// ("name=value"), with no control character but tab. QSettings would read more than that (a bare
// CR as a line end, stray lines ignored), which a file that grants rights must not rely on.
std::optional<std::string> settingsTextProblem(std::string_view text);

class SettingsStore {
 public:
  // The folder of the scope's settings files.
  static std::string folder(SettingsScope scope);
  // The file and section that a key path names, in the scope's folder.
  static std::string filePathOf(std::string_view keyPath, SettingsScope scope);
  static std::string sectionOf(std::string_view keyPath);

  // A value of a key path named for people, as they find it in the files: "ProgramFileMiB in
  // section [Files] of Marrek/korrin.ini in the user's configuration folder /home/anna/.config or
  // the machine's /etc/xdg". Without a scope the value is read as openUserThenMachine reads it.
  // Messages that tell a user which setting to change name it this way, never by its key path.
  static std::string describeForPeople(std::string_view keyPath, std::string_view valueName);
  static std::string describeForPeople(std::string_view keyPath, std::string_view valueName,
                                       SettingsScope scope);

  // Opens an existing key for reading; nullopt when its file or section does not exist.
  static std::optional<SettingsKey> open(std::string_view keyPath, SettingsScope scope);
  // The per-user key, or the machine-wide key only when the per-user one cannot be opened.
  static std::optional<SettingsKey> openUserThenMachine(std::string_view keyPath);
  // Opens a key for writing; the file and section are made when written.
  static SettingsKey create(std::string_view keyPath, SettingsScope scope);
};

}  // namespace tavlo
