// The process-wide UI services and the headless implementation.

#include "platform/headless_ui_services.h"

namespace tavlo {
namespace {

std::mutex servicesMutex;
std::shared_ptr<UiServices>& currentServices() {
  static std::shared_ptr<UiServices> services = std::make_shared<HeadlessUiServices>();
  return services;
}

class FinishedProcess : public ProcessHandle {
 public:
  explicit FinishedProcess(int exitCode) : exitCode_(exitCode) {}
  bool running() override { return false; }
  bool waitForExit(std::chrono::milliseconds) override { return true; }
  int exitCode() override { return exitCode_; }
  void terminate() override {}

 private:
  int exitCode_;
};

}  // namespace

MessageAnswer defaultAnswer(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::Ok:
    case MessageButtons::OkCancel:
      return MessageAnswer::Ok;
    case MessageButtons::AbortRetryIgnore:
      return MessageAnswer::Abort;
    case MessageButtons::YesNoCancel:
    case MessageButtons::YesNo:
      return MessageAnswer::Yes;
    case MessageButtons::RetryCancel:
      return MessageAnswer::Retry;
  }
  return MessageAnswer::Ok;
}

std::shared_ptr<UiServices> uiServices() {
  std::lock_guard lock(servicesMutex);
  return currentServices();
}

void setUiServices(std::shared_ptr<UiServices> services) {
  std::lock_guard lock(servicesMutex);
  currentServices() = services ? std::move(services) : std::make_shared<HeadlessUiServices>();
}

void HeadlessUiServices::queueMessageAnswer(MessageAnswer answer) {
  std::lock_guard lock(mutex_);
  messageAnswers_.push_back(answer);
}

void HeadlessUiServices::queueInput(std::optional<std::string> text) {
  std::lock_guard lock(mutex_);
  inputs_.push_back(std::move(text));
}

void HeadlessUiServices::queueFileName(std::optional<std::string> fileName) {
  std::lock_guard lock(mutex_);
  fileNames_.push_back(std::move(fileName));
}

void HeadlessUiServices::queueProcessExit(int exitCode) {
  std::lock_guard lock(mutex_);
  processExits_.push_back(exitCode);
}

std::vector<HeadlessUiServices::Call> HeadlessUiServices::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

void HeadlessUiServices::clearCalls() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

MessageAnswer HeadlessUiServices::messageBox(std::string_view text, std::string_view title,
                                             MessageButtons buttons, MessageIcon icon) {
  std::lock_guard lock(mutex_);
  calls_.push_back({"messageBox",
                    std::string(text),
                    std::string(title),
                    static_cast<int>(buttons),
                    static_cast<int>(icon),
                    {}});
  if (messageAnswers_.empty()) return defaultAnswer(buttons);
  const MessageAnswer answer = messageAnswers_.front();
  messageAnswers_.pop_front();
  return answer;
}

std::optional<std::string> HeadlessUiServices::inputBox(std::string_view prompt,
                                                        std::string_view title,
                                                        std::string_view defaultText) {
  std::lock_guard lock(mutex_);
  calls_.push_back(
      {"inputBox", std::string(prompt), std::string(title), 0, 0, {std::string(defaultText)}});
  if (inputs_.empty()) return std::nullopt;
  std::optional<std::string> answer = std::move(inputs_.front());
  inputs_.pop_front();
  return answer;
}

std::optional<std::string> HeadlessUiServices::nextFileName(std::string_view kind,
                                                            const FileDialogRequest& request) {
  std::lock_guard lock(mutex_);
  calls_.push_back({std::string(kind),
                    request.fileName,
                    request.title,
                    0,
                    0,
                    {request.directory, request.filter}});
  if (fileNames_.empty()) return std::nullopt;
  std::optional<std::string> answer = std::move(fileNames_.front());
  fileNames_.pop_front();
  return answer;
}

std::optional<std::string> HeadlessUiServices::openFileName(const FileDialogRequest& request) {
  return nextFileName("openFileName", request);
}

std::optional<std::string> HeadlessUiServices::saveFileName(const FileDialogRequest& request) {
  return nextFileName("saveFileName", request);
}

void HeadlessUiServices::playSound(std::string_view file) {
  std::lock_guard lock(mutex_);
  calls_.push_back({"playSound", std::string(file), {}, 0, 0, {}});
}

void HeadlessUiServices::playSoundLooping(std::string_view file) {
  std::lock_guard lock(mutex_);
  calls_.push_back({"playSoundLooping", std::string(file), {}, 0, 0, {}});
}

void HeadlessUiServices::stopSound() {
  std::lock_guard lock(mutex_);
  calls_.push_back({"stopSound", {}, {}, 0, 0, {}});
}

bool HeadlessUiServices::openDocument(std::string_view pathOrUrl) {
  std::lock_guard lock(mutex_);
  calls_.push_back({"openDocument", std::string(pathOrUrl), {}, 0, 0, {}});
  return true;
}

std::unique_ptr<ProcessHandle> HeadlessUiServices::startProcess(
    std::string_view program, const std::vector<std::string>& args) {
  std::lock_guard lock(mutex_);
  calls_.push_back({"startProcess", std::string(program), {}, 0, 0, args});
  if (processExits_.empty()) return nullptr;
  const int exitCode = processExits_.front();
  processExits_.pop_front();
  return std::make_unique<FinishedProcess>(exitCode);
}

}  // namespace tavlo
