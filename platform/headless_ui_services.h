// UI services without a screen: every call is recorded and answered from a script of queued
// answers (or the default answer), so tests and batch runs never block on a dialog.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/ui_services.h"

namespace tavlo {

class HeadlessUiServices : public UiServices {
 public:
  struct Call {
    std::string kind;  // "messageBox", "inputBox", "openFileName", "saveFileName", "printDialog",
                       // "fontDialog", "playSound", "playSoundLooping", "stopSound",
                       // "openDocument", "startProcess"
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
  // The filter entry (from 1) that the next save dialog reports chosen; 1 when none is queued.
  void queueFilterIndex(int filterIndex);
  // The answers of the next print and font dialogs; without one a dialog is cancelled.
  void queuePrintChoice(std::optional<PrintChoice> choice);
  void queueFontChoice(std::optional<FontChoice> choice);
  // Exit code of the next started process; without one a start fails (null handle).
  void queueProcessExit(int exitCode);

  std::vector<Call> calls() const;
  // The calls of one kind ("messageBox", "inputBox", ...), in order.
  std::vector<Call> calls(std::string_view kind) const {
    std::vector<Call> found;
    for (Call& call : calls())
      if (call.kind == kind) found.push_back(std::move(call));
    return found;
  }
  void clearCalls();

  // With hold set, boxes shown through the asynchronous forms stay open (recorded as calls)
  // until the test answers them, oldest first; without it they are answered at once like the
  // waiting forms. A box closed by its caller leaves the list.
  void holdShownBoxes(bool hold);
  size_t shownBoxes() const;
  // False when the oldest open box is not of that kind (or none is open).
  bool answerShownBox(MessageAnswer answer);
  bool answerShownInput(std::optional<std::string> text);

  std::shared_ptr<OpenDialog> showMessageBox(QWidget* owner, std::string_view text,
                                             std::string_view title, MessageButtons buttons,
                                             MessageIcon icon,
                                             std::function<void(MessageAnswer)> answered) override;
  std::shared_ptr<OpenDialog> showInputBox(
      QWidget* owner, std::string_view prompt, std::string_view title, std::string_view defaultText,
      std::function<void(std::optional<std::string>)> answered) override;

  MessageAnswer messageBox(std::string_view text, std::string_view title, MessageButtons buttons,
                           MessageIcon icon) override;
  std::optional<std::string> inputBox(std::string_view prompt, std::string_view title,
                                      std::string_view defaultText) override;
  // File dialogs are recorded with args directory, filter and, when the request names one, the
  // default extension.
  std::optional<std::string> openFileName(const FileDialogRequest& request) override;
  std::optional<std::string> saveFileName(const FileDialogRequest& request) override;
  // Recorded as "saveFileName".
  std::optional<SaveFileChoice> saveFileChoice(const FileDialogRequest& request) override;
  // Recorded with args copies, from, to, minimum and maximum page.
  std::optional<PrintChoice> printDialog(const PrintRequest& request) override;
  // Recorded with the family as text and args point size, bold and italic (0 or 1).
  std::optional<FontChoice> fontDialog(const FontChoice& initial) override;
  void playSound(std::string_view file) override;
  void playSoundLooping(std::string_view file) override;
  void stopSound() override;
  bool openDocument(std::string_view pathOrUrl) override;
  std::unique_ptr<ProcessHandle> startProcess(std::string_view program,
                                              const std::vector<std::string>& args) override;

 private:
  struct HeldBox;
  std::optional<std::string> nextFileName(std::string_view kind, const FileDialogRequest& request);
  // Keeps the box open (mutex_ held).
  std::shared_ptr<OpenDialog> hold(std::shared_ptr<HeldBox> box);

  mutable std::mutex mutex_;
  std::vector<Call> calls_;
  std::deque<MessageAnswer> messageAnswers_;
  std::deque<std::optional<std::string>> inputs_;
  std::deque<std::optional<std::string>> fileNames_;
  std::deque<int> filterIndexes_;
  std::deque<std::optional<PrintChoice>> printChoices_;
  std::deque<std::optional<FontChoice>> fontChoices_;
  std::deque<int> processExits_;
  bool holdShownBoxes_ = false;
  std::deque<std::shared_ptr<HeldBox>> heldBoxes_;
};

}  // namespace tavlo
