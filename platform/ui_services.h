// The user-interface services that library and windows call: message boxes, input boxes, file
// dialogs, sound, help pages and outside processes. The application installs the Qt
// implementation; tests and batch runs use the headless one, so nothing blocks on a dialog.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The window a box belongs to (Qt services); other services pass it on untouched.
class QWidget;

namespace tavlo {

// Button sets and answers carry the numbers Basic's MsgBox uses.
enum class MessageButtons {
  Ok = 0,
  OkCancel = 1,
  AbortRetryIgnore = 2,
  YesNoCancel = 3,
  YesNo = 4,
  RetryCancel = 5
};
enum class MessageIcon {
  None = 0,
  Critical = 16,
  Question = 32,
  Exclamation = 48,
  Information = 64
};
enum class MessageAnswer { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

// The answer a message box gives when the user just confirms: the first button of its set.
MessageAnswer defaultAnswer(MessageButtons buttons);

struct FileDialogRequest {
  std::string title;
  std::string directory;
  std::string fileName;
  // Filters as "Description|*.ext;*.ext2|Description 2|*.*".
  std::string filter;
  // Added to a typed file name that has no extension (without the dot); empty: none.
  std::string defaultExtension = {};
};

// The answer of a save dialog: the file and the entry of the dialog's filter that was chosen,
// counted from 1.
struct SaveFileChoice {
  std::string fileName;
  int filterIndex = 1;
};

// What a print dialog offers: the copies, and a page range from..to within the pages
// minPage..maxPage.
struct PrintRequest {
  int copies = 1;
  int fromPage = 1;
  int toPage = 1;
  int minPage = 1;
  int maxPage = 1;
};

// The user's choice in a print dialog: copies, whether a page range was chosen (otherwise every
// page) and which, and where to print: the printer of that name, or, when outputFile is not
// empty, a PDF file.
struct PrintChoice {
  int copies = 1;
  bool pageRange = false;
  int fromPage = 1;
  int toPage = 1;
  std::string printerName;
  std::string outputFile;
};

// A font as a font dialog shows and answers it.
struct FontChoice {
  std::string family;
  double pointSize = 0;
  bool bold = false;
  bool italic = false;
};

// A process started by the services.
class ProcessHandle {
 public:
  virtual ~ProcessHandle() = default;
  virtual bool running() = 0;
  // Waits at most the time-out; true when the process has ended.
  virtual bool waitForExit(std::chrono::milliseconds timeout) = 0;
  virtual int exitCode() = 0;
  virtual void terminate() = 0;
};

// A box shown without waiting for its answer (the asynchronous forms below).
class OpenDialog {
 public:
  virtual ~OpenDialog() = default;
  // Closes the box without an answer: its answer callback is not called. Nothing once answered.
  virtual void close() = 0;
};

class UiServices {
 public:
  virtual ~UiServices() = default;

  // The asynchronous forms, called on the GUI thread: the box opens over its owner window
  // (which cannot be used while the box is shown; null: the active window) and the call returns
  // without running a nested event loop; the answer comes to the callback on the GUI thread, at
  // the latest when the user answers (services that answer at once call it before returning).
  // The defaults answer at once through the waiting forms.
  virtual std::shared_ptr<OpenDialog> showMessageBox(QWidget* owner, std::string_view text,
                                                     std::string_view title, MessageButtons buttons,
                                                     MessageIcon icon,
                                                     std::function<void(MessageAnswer)> answered);
  virtual std::shared_ptr<OpenDialog> showInputBox(
      QWidget* owner, std::string_view prompt, std::string_view title, std::string_view defaultText,
      std::function<void(std::optional<std::string>)> answered);

  virtual MessageAnswer messageBox(std::string_view text, std::string_view title,
                                   MessageButtons buttons, MessageIcon icon) = 0;
  // The text entered, or nullopt when cancelled.
  virtual std::optional<std::string> inputBox(std::string_view prompt, std::string_view title,
                                              std::string_view defaultText) = 0;
  // The chosen file, or nullopt when cancelled.
  virtual std::optional<std::string> openFileName(const FileDialogRequest& request) = 0;
  virtual std::optional<std::string> saveFileName(const FileDialogRequest& request) = 0;
  // The save dialog with the filter entry the user chose; nullopt when cancelled. The default
  // asks saveFileName and reports the first entry.
  virtual std::optional<SaveFileChoice> saveFileChoice(const FileDialogRequest& request);
  // The print dialog; nullopt when cancelled. The default has no printer and cancels.
  virtual std::optional<PrintChoice> printDialog(const PrintRequest& request);
  // The font dialog, starting at the given font; nullopt when cancelled. The default cancels.
  virtual std::optional<FontChoice> fontDialog(const FontChoice& initial);
  // Plays a sound file; silent when no audio device exists.
  virtual void playSound(std::string_view file) = 0;
  // Plays a sound file over and over, asynchronously, until stopSound or another sound replaces
  // it; silent when no audio device exists or the file cannot be played.
  virtual void playSoundLooping(std::string_view file) = 0;
  // Stops the sound that plays; nothing when none does.
  virtual void stopSound() = 0;
  // Opens a document or help page with the desktop's viewer.
  virtual bool openDocument(std::string_view pathOrUrl) = 0;
  // Starts a program; null when it cannot be started.
  virtual std::unique_ptr<ProcessHandle> startProcess(std::string_view program,
                                                      const std::vector<std::string>& args) = 0;
};

// The process-wide services: headless until the application installs its own. The handle shares
// ownership, so services replaced meanwhile (by another thread, or by a test ending) stay alive
// while the caller still uses them. One copy per process: tavlo_platform is a shared library.
std::shared_ptr<UiServices> uiServices();
// Installs services for the whole process; null puts the headless ones back.
void setUiServices(std::shared_ptr<UiServices> services);

// Services for the calling thread alone while the scope lasts: uiServices() on this thread
// answers with them (a program's thread relays its boxes to its window). Scopes nest.
class ThreadUiServicesScope {
 public:
  explicit ThreadUiServicesScope(std::shared_ptr<UiServices> services);
  ~ThreadUiServicesScope();
  ThreadUiServicesScope(const ThreadUiServicesScope&) = delete;
  ThreadUiServicesScope& operator=(const ThreadUiServicesScope&) = delete;

 private:
  std::shared_ptr<UiServices> previous_;
};

}  // namespace tavlo
