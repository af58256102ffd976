// The boxes of a running multi-motor program (MsgBox, InputBox): they belong to the program's
// window. The program's thread hands each box to the GUI thread, which opens it over the window
// without a nested event loop and returns; the program waits on its own thread for the answer,
// so one program's open box holds no other program and no window. A stop of the program closes
// its box and ends the wait.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "platform/ui_services.h"

namespace tavlo::editors {

// Where a program's boxes open: its window, told when a box opens (true) and closes (false).
// Touched on the GUI thread only; the window clears both when it goes.
struct ProgramDialogOwner {
  QPointer<QWidget> window;
  std::function<void(bool)> shown;
};

// The UI services of a program's thread while it shows a box (ThreadUiServicesScope). Other
// services are carried whole to the GUI thread's own services.
class ProgramDialogs : public tavlo::UiServices {
 public:
  explicit ProgramDialogs(std::shared_ptr<ProgramDialogOwner> owner);

  tavlo::MessageAnswer messageBox(std::string_view text, std::string_view title,
                                  tavlo::MessageButtons buttons, tavlo::MessageIcon icon) override;
  std::optional<std::string> inputBox(std::string_view prompt, std::string_view title,
                                      std::string_view defaultText) override;
  std::optional<std::string> openFileName(const tavlo::FileDialogRequest& request) override;
  std::optional<std::string> saveFileName(const tavlo::FileDialogRequest& request) override;
  void playSound(std::string_view file) override;
  void playSoundLooping(std::string_view file) override;
  void stopSound() override;
  bool openDocument(std::string_view pathOrUrl) override;
  std::unique_ptr<tavlo::ProcessHandle> startProcess(std::string_view program,
                                                     const std::vector<std::string>& args) override;

 private:
  std::shared_ptr<ProgramDialogOwner> owner_;
};

}  // namespace tavlo::editors
