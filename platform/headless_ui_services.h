// UI services without a screen: every call is recorded and answered from a script of queued
// answers (or the default answer), so tests and batch runs never block on a dialog.
#pragma once

#include <deque>
#include <mutex>

#include "platform/ui_services.h"

namespace tavlo {

class HeadlessUiServices : public UiServices {
 public:
  struct Call {
    std::string kind;  // "messageBox", "inputBox", "openFileName", "saveFileName", "playSound",
                       // "playSoundLooping", "stopSound", "openDocument", "startProcess"
    std::string text;  // message, prompt, file, program
    std::string title;
    int buttons = 0;
    int icon = 0;
    std::vector<std::string> args;
  };

  // Answers taken in order by the next calls of their kind.
  void queueMessageAnswer(MessageAnswer answer);
  void queueInput(std::optional<std::string> text);
  void queueFileName(std::optional<std::string> fileName);
  // Exit code of the next started process; without one a start fails (null handle).
  void queueProcessExit(int exitCode);

  std::vector<Call> calls() const;
  void clearCalls();

  MessageAnswer messageBox(std::string_view text, std::string_view title, MessageButtons buttons,
                           MessageIcon icon) override;
  std::optional<std::string> inputBox(std::string_view prompt, std::string_view title,
                                      std::string_view defaultText) override;
  std::optional<std::string> openFileName(const FileDialogRequest& request) override;
  std::optional<std::string> saveFileName(const FileDialogRequest& request) override;
  void playSound(std::string_view file) override;
  void playSoundLooping(std::string_view file) override;
  void stopSound() override;
  bool openDocument(std::string_view pathOrUrl) override;
  std::unique_ptr<ProcessHandle> startProcess(std::string_view program,
                                              const std::vector<std::string>& args) override;

 private:
  std::optional<std::string> nextFileName(std::string_view kind, const FileDialogRequest& request);

  mutable std::mutex mutex_;
  std::vector<Call> calls_;
  std::deque<MessageAnswer> messageAnswers_;
  std::deque<std::optional<std::string>> inputs_;
  std::deque<std::optional<std::string>> fileNames_;
  std::deque<int> processExits_;
};

}  // namespace tavlo
