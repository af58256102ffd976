// The per-kind file size limits from the settings.
#include "library/foundation/file_size_limits.h"

#include "platform/settings_store.h"

namespace korrin {
namespace {

const char* settingOf(FileKind kind) {
  switch (kind) {
    case FileKind::Program:
      return "ProgramFileMiB";
    case FileKind::Import:
      return "ImportFileMiB";
    case FileKind::Text:
      return "TextFileMiB";
  }
  return "TextFileMiB";
}

}  // namespace

uint64_t fileSizeLimit(FileKind kind) {
  if (const auto key = tavlo::SettingsStore::openUserThenMachine(kFileSettingsKey)) {
    // Values below 1 keep the default: no setting switches the limit off.
    if (const auto mebibytes = key->number(settingOf(kind)); mebibytes && *mebibytes >= 1)
      return static_cast<uint64_t>(*mebibytes) << 20;
  }
  return kDefaultFileSizeLimit;
}

std::string fileSizeLimitName(FileKind kind) {
  return "the setting " +
         tavlo::SettingsStore::describeForPeople(kFileSettingsKey, settingOf(kind));
}

}  // namespace korrin
