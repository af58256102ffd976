// The UI services on Qt Widgets: modal dialogs (print dialog of Qt PrintSupport), Qt Multimedia
// sound, QProcess and the desktop's document viewer. Call on the GUI thread.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "platform/ui_services.h"

class QWidget;

namespace tavlo {

class QtUiServices : public UiServices {
 public:
  // Dialogs open over the given window (or the active window when null). A message box that
  // gives no title of its own shows untitledBoxTitle (the program's title; empty: none).
  explicit QtUiServices(QWidget* parent = nullptr, std::string untitledBoxTitle = {})
      : parent_(parent), untitledBoxTitle_(std::move(untitledBoxTitle)) {}

  MessageAnswer messageBox(std::string_view text, std::string_view title, MessageButtons buttons,
                           MessageIcon icon) override;
  std::optional<std::string> inputBox(std::string_view prompt, std::string_view title,
                                      std::string_view defaultText) override;
  std::shared_ptr<OpenDialog> showMessageBox(QWidget* owner, std::string_view text,
                                             std::string_view title, MessageButtons buttons,
                                             MessageIcon icon,
                                             std::function<void(MessageAnswer)> answered) override;
  std::shared_ptr<OpenDialog> showInputBox(
      QWidget* owner, std::string_view prompt, std::string_view title, std::string_view defaultText,
      std::function<void(std::optional<std::string>)> answered) override;
  std::optional<std::string> openFileName(const FileDialogRequest& request) override;
  std::optional<std::string> saveFileName(const FileDialogRequest& request) override;
  std::optional<SaveFileChoice> saveFileChoice(const FileDialogRequest& request) override;
  // The platform's print dialog: a printer, or a PDF file; no choice of the selection.
  std::optional<PrintChoice> printDialog(const PrintRequest& request) override;
  std::optional<FontChoice> fontDialog(const FontChoice& initial) override;
  void playSound(std::string_view file) override;
  void playSoundLooping(std::string_view file) override;
  void stopSound() override;
  bool openDocument(std::string_view pathOrUrl) override;
  std::unique_ptr<ProcessHandle> startProcess(std::string_view program,
                                              const std::vector<std::string>& args) override;

 private:
  QWidget* dialogParent() const;
  std::string_view boxTitle(std::string_view title) const;
  QWidget* parent_;
  std::string untitledBoxTitle_;
};

}  // namespace tavlo
