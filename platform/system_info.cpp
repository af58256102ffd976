// The system information tool: where it is found and how it starts.
#include "platform/system_info.h"

#include <QFileInfo>
#include <QString>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/settings_store.h"
#include "platform/ui_services.h"

namespace tavlo {
namespace {

// Started tools keep running after the about box closes, and after the program ends: their
// handles are kept, never destroyed.
void keepRunning(std::unique_ptr<ProcessHandle> process) {
  static std::mutex mutex;
  static auto* started = new std::vector<std::unique_ptr<ProcessHandle>>();
  std::lock_guard lock(mutex);
  std::erase_if(*started, [](const std::unique_ptr<ProcessHandle>& p) { return !p->running(); });
  started->push_back(std::move(process));
}

}  // namespace

bool GetKeyValue(std::string_view keyPath, std::string_view valueName, std::string& value) {
  value.clear();
  const std::optional<SettingsKey> key = SettingsStore::open(keyPath, SettingsScope::Machine);
  if (!key) return false;
  std::optional<std::string> text = key->text(valueName);
  if (!text) return false;
  value = std::move(*text);
  return true;
}

void StartSysInfo(std::string_view messageTitle) {
  std::string path;
  if (!GetKeyValue("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", "PATH", path)) {
    std::string folder;
    path.clear();
    if (GetKeyValue("SOFTWARE\\Microsoft\\Shared Tools Location", "MSINFO", folder)) {
      const std::string candidate = folder + "/MSINFO32.EXE";
      if (QFileInfo(QString::fromStdString(candidate)).isFile()) path = candidate;
    }
  }
  if (!path.empty()) {
    if (std::unique_ptr<ProcessHandle> process = uiServices()->startProcess(path, {})) {
      keepRunning(std::move(process));
      return;
    }
  }
  uiServices()->messageBox("System Information Is Unavailable At This Time", messageTitle,
                           MessageButtons::Ok, MessageIcon::None);
}

}  // namespace tavlo
