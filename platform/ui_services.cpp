// The process-wide UI services and the headless implementation.

#include "platform/headless_ui_services.h"

#include <utility>

namespace tavlo {
namespace {

// Decides which UI services a caller gets and implements the ones that show no window.
// uiServices() prefers the calling thread's own services and otherwise hands out the process-wide
// ones, which servicesMutex guards. The headless services record each request in calls_ and answer
// from queues filled beforehand, oldest first, with a fixed answer when a queue is empty. Boxes
// shown asynchronously can instead be held in heldBoxes_ until they are answered or closed. mutex_
// guards all this state, and answer callbacks run after it is released.
std::mutex servicesMutex;
// The services of this thread alone (ThreadUiServicesScope), or null.
thread_local std::shared_ptr<UiServices> threadServices;
// Returns a reference to the shared slot, so the caller must hold servicesMutex for as long as it
// uses it. The headless services are created on the first call.
std::shared_ptr<UiServices>& currentServices() {
  static std::shared_ptr<UiServices> services = std::make_shared<HeadlessUiServices>();
  return services;
}

// A process that has already ended when its caller receives it: waiting succeeds at once and
// terminating changes nothing.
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
  // Reached only by a value outside the six sets, for example one cast from an integer.
  return MessageAnswer::Ok;
}

std::shared_ptr<UiServices> uiServices() {
  // Needs no lock, since no other thread can see this variable. The process-wide handle below is
  // copied while the lock is held, so a replacement at the same moment cannot disturb the copy.
  if (threadServices) return threadServices;
  std::lock_guard lock(servicesMutex);
  return currentServices();
}

void setUiServices(std::shared_ptr<UiServices> services) {
  std::lock_guard lock(servicesMutex);
  // If nobody else holds the old services, they are destroyed right here with servicesMutex
  // locked, so their destructor must not call setUiServices().
  currentServices() = services ? std::move(services) : std::make_shared<HeadlessUiServices>();
}

// Keeps the handle it replaces, which is null in the outermost scope. With scope A open, an inner
// scope B stores A's services and puts them back at its end. Passing null makes the thread use the
// process-wide services while the scope lasts.
ThreadUiServicesScope::ThreadUiServicesScope(std::shared_ptr<UiServices> services)
    : previous_(std::exchange(threadServices, std::move(services))) {}

// Must run on the thread that opened the scope, and inner scopes must end before outer ones;
// otherwise the wrong handle is restored.
ThreadUiServicesScope::~ThreadUiServicesScope() {
  threadServices = std::move(previous_);
}

namespace {

// A box that was answered before its caller got it.
class AnsweredDialog : public OpenDialog {
 public:
  void close() override {}
};

}  // namespace

// Waits in messageBox, then calls back, then returns. The callback therefore runs before the
// caller has the handle and must not depend on it. With an empty callback the box is still asked
// and its answer dropped.
std::shared_ptr<OpenDialog> UiServices::showMessageBox(
    QWidget*, std::string_view text, std::string_view title, MessageButtons buttons,
    MessageIcon icon, std::function<void(MessageAnswer)> answered) {
  const MessageAnswer answer = messageBox(text, title, buttons, icon);
  if (answered) answered(answer);
  return std::make_shared<AnsweredDialog>();
}

// Works like showMessageBox; a cancelled box still reaches the callback, as nullopt.
std::shared_ptr<OpenDialog> UiServices::showInputBox(
    QWidget*, std::string_view prompt, std::string_view title, std::string_view defaultText,
    std::function<void(std::optional<std::string>)> answered) {
  std::optional<std::string> answer = inputBox(prompt, title, defaultText);
  if (answered) answered(std::move(answer));
  return std::make_shared<AnsweredDialog>();
}

std::optional<SaveFileChoice> UiServices::saveFileChoice(const FileDialogRequest& request) {
  std::optional<std::string> fileName = saveFileName(request);
  if (!fileName) return std::nullopt;
  return SaveFileChoice{std::move(*fileName), 1};
}

std::optional<PrintChoice> UiServices::printDialog(const PrintRequest&) {
  return std::nullopt;
}

std::optional<FontChoice> UiServices::fontDialog(const FontChoice&) {
  return std::nullopt;
}

// One queued answer serves one box and is not checked against its buttons: a queued No is returned
// even for a box that offers only Ok.
void HeadlessUiServices::queueMessageAnswer(MessageAnswer answer) {
  std::lock_guard lock(mutex_);
  messageAnswers_.push_back(answer);
}

// A queued nullopt plays a cancelled box, which lets a cancel stand between two texts.
void HeadlessUiServices::queueInput(std::optional<std::string> text) {
  std::lock_guard lock(mutex_);
  inputs_.push_back(std::move(text));
}

void HeadlessUiServices::queueFileName(std::optional<std::string> fileName) {
  std::lock_guard lock(mutex_);
  fileNames_.push_back(std::move(fileName));
}

// Used by saveFileChoice only, one per call, including calls that end cancelled.
void HeadlessUiServices::queueFilterIndex(int filterIndex) {
  std::lock_guard lock(mutex_);
  filterIndexes_.push_back(filterIndex);
}

void HeadlessUiServices::queuePrintChoice(std::optional<PrintChoice> choice) {
  std::lock_guard lock(mutex_);
  printChoices_.push_back(std::move(choice));
}

void HeadlessUiServices::queueFontChoice(std::optional<FontChoice> choice) {
  std::lock_guard lock(mutex_);
  fontChoices_.push_back(std::move(choice));
}

// Each queued code lets one startProcess succeed; with none queued, the start fails.
void HeadlessUiServices::queueProcessExit(int exitCode) {
  std::lock_guard lock(mutex_);
  processExits_.push_back(exitCode);
}

std::vector<HeadlessUiServices::Call> HeadlessUiServices::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

// Forgets the record only; queued answers and held boxes stay.
void HeadlessUiServices::clearCalls() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

MessageAnswer HeadlessUiServices::messageBox(std::string_view text, std::string_view title,
                                             MessageButtons buttons, MessageIcon icon) {
  std::lock_guard lock(mutex_);
  // The enums are stored as their numbers: a YesNo box with the Question icon is recorded as 4 and
  // 32.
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
  // With nothing queued the box counts as cancelled; the default text is recorded but not
  // returned.
  if (inputs_.empty()) return std::nullopt;
  std::optional<std::string> answer = std::move(inputs_.front());
  inputs_.pop_front();
  return answer;
}

// A shown box the test answers later.
struct HeadlessUiServices::HeldBox {
  // The kind of a held box shows in which callback is set: showMessageBox fills this one,
  // showInputBox the other, and the answering methods test for it.
  std::function<void(MessageAnswer)> message;
  std::function<void(std::optional<std::string>)> input;
  bool open = true;
};

namespace {

// Holds the box weakly, so the services alone decide how long it lives. Once it is answered,
// closed or gone with the services, the reference has expired and close() does nothing, which also
// keeps closeBox_ from using destroyed services.
class HeldDialog : public OpenDialog {
 public:
  explicit HeldDialog(std::weak_ptr<void> box, std::function<void()> closeBox)
      : box_(std::move(box)), closeBox_(std::move(closeBox)) {}
  void close() override {
    // During the answer callback the box is still alive in the answering method, so closeBox_ does
    // run, but finds the box already out of the list.
    if (!box_.expired()) closeBox_();
  }

 private:
  std::weak_ptr<void> box_;
  std::function<void()> closeBox_;
};

}  // namespace

// Applies to boxes shown from now on; those already held stay held. The waiting forms messageBox
// and inputBox ignore it.
void HeadlessUiServices::holdShownBoxes(bool hold) {
  std::lock_guard lock(mutex_);
  holdShownBoxes_ = hold;
}

size_t HeadlessUiServices::shownBoxes() const {
  std::lock_guard lock(mutex_);
  return heldBoxes_.size();
}

// The caller must hold mutex_, as this method does not lock it. The closure locks it itself
// because it runs later, from close(). The raw pointer serves only for comparison.
std::shared_ptr<OpenDialog> HeadlessUiServices::hold(std::shared_ptr<HeldBox> box) {
  heldBoxes_.push_back(box);
  return std::make_shared<HeldDialog>(box, [this, raw = box.get()] {
    std::lock_guard lock(mutex_);
    std::erase_if(heldBoxes_, [raw](const std::shared_ptr<HeldBox>& b) { return b.get() == raw; });
  });
}

// Answers the oldest held box only. If that one is an input box, or none is held, it returns false
// and changes nothing, so boxes must be answered in the order they were shown.
bool HeadlessUiServices::answerShownBox(MessageAnswer answer) {
  std::shared_ptr<HeldBox> box;
  {
    std::lock_guard lock(mutex_);
    if (heldBoxes_.empty() || !heldBoxes_.front()->message) return false;
    box = heldBoxes_.front();
    heldBoxes_.pop_front();
  }
  // Called after the lock is released, so the callback may show another box or use these services
  // without locking mutex_ twice. The local handle keeps the box alive meanwhile.
  box->message(answer);
  return true;
}

bool HeadlessUiServices::answerShownInput(std::optional<std::string> text) {
  std::shared_ptr<HeldBox> box;
  {
    std::lock_guard lock(mutex_);
    if (heldBoxes_.empty() || !heldBoxes_.front()->input) return false;
    box = heldBoxes_.front();
    heldBoxes_.pop_front();
  }
  box->input(std::move(text));
  return true;
}

std::shared_ptr<OpenDialog> HeadlessUiServices::showMessageBox(
    QWidget* owner, std::string_view text, std::string_view title, MessageButtons buttons,
    MessageIcon icon, std::function<void(MessageAnswer)> answered) {
  {
    // The lock ends with this block because the default form below calls messageBox, which takes
    // mutex_ itself.
    std::lock_guard lock(mutex_);
    if (holdShownBoxes_) {
      // Recorded here since a held box never reaches messageBox. The entry looks the same on both
      // paths, and each box is recorded once.
      calls_.push_back({"messageBox",
                        std::string(text),
                        std::string(title),
                        static_cast<int>(buttons),
                        static_cast<int>(icon),
                        {}});
      auto box = std::make_shared<HeldBox>();
      box->message = std::move(answered);
      return hold(std::move(box));
    }
  }
  return UiServices::showMessageBox(owner, text, title, buttons, icon, std::move(answered));
}

std::shared_ptr<OpenDialog> HeadlessUiServices::showInputBox(
    QWidget* owner, std::string_view prompt, std::string_view title, std::string_view defaultText,
    std::function<void(std::optional<std::string>)> answered) {
  {
    // Scoped for the same reason as in showMessageBox: the fallback goes through inputBox, which
    // locks again.
    std::lock_guard lock(mutex_);
    if (holdShownBoxes_) {
      calls_.push_back(
          {"inputBox", std::string(prompt), std::string(title), 0, 0, {std::string(defaultText)}});
      auto box = std::make_shared<HeldBox>();
      box->input = std::move(answered);
      return hold(std::move(box));
    }
  }
  return UiServices::showInputBox(owner, prompt, title, defaultText, std::move(answered));
}

std::optional<std::string> HeadlessUiServices::nextFileName(std::string_view kind,
                                                            const FileDialogRequest& request) {
  std::lock_guard lock(mutex_);
  // Two or three entries: the directory, the filter and, only if one was given, the default
  // extension.
  std::vector<std::string> args{request.directory, request.filter};
  if (!request.defaultExtension.empty()) args.push_back(request.defaultExtension);
  calls_.push_back({std::string(kind), request.fileName, request.title, 0, 0, std::move(args)});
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

std::optional<SaveFileChoice> HeadlessUiServices::saveFileChoice(const FileDialogRequest& request) {
  // Recorded as "saveFileName", so the record does not tell the two save calls apart. This call
  // takes and releases mutex_ itself and must stay ahead of the lock below.
  std::optional<std::string> fileName = nextFileName("saveFileName", request);
  std::lock_guard lock(mutex_);
  int filterIndex = 1;
  // The index is taken before the cancel check, so names and indexes stay in step. With names
  // nullopt, "a" and indexes 2, 3, the first call cancels and uses up 2, and the second returns
  // "a" with 3.
  if (!filterIndexes_.empty()) {
    filterIndex = filterIndexes_.front();
    filterIndexes_.pop_front();
  }
  if (!fileName) return std::nullopt;
  return SaveFileChoice{std::move(*fileName), filterIndex};
}

std::optional<PrintChoice> HeadlessUiServices::printDialog(const PrintRequest& request) {
  std::lock_guard lock(mutex_);
  // The arguments are copies, from, to, min and max, in that order; a request for one copy of
  // pages 1 to 4 out of 1 to 4 gives "1", "1", "4", "1", "4".
  calls_.push_back({"printDialog",
                    {},
                    {},
                    0,
                    0,
                    {std::to_string(request.copies), std::to_string(request.fromPage),
                     std::to_string(request.toPage), std::to_string(request.minPage),
                     std::to_string(request.maxPage)}});
  if (printChoices_.empty()) return std::nullopt;
  std::optional<PrintChoice> answer = std::move(printChoices_.front());
  printChoices_.pop_front();
  return answer;
}

std::optional<FontChoice> HeadlessUiServices::fontDialog(const FontChoice& initial) {
  std::lock_guard lock(mutex_);
  // The family takes the text field. The size is a double, so 9 points are recorded as "9.000000",
  // not "9".
  calls_.push_back(
      {"fontDialog",
       initial.family,
       {},
       0,
       0,
       {std::to_string(initial.pointSize), initial.bold ? "1" : "0", initial.italic ? "1" : "0"}});
  if (fontChoices_.empty()) return std::nullopt;
  std::optional<FontChoice> answer = std::move(fontChoices_.front());
  fontChoices_.pop_front();
  return answer;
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

// Reports success for whatever it is given, without checking that the document exists.
bool HeadlessUiServices::openDocument(std::string_view pathOrUrl) {
  std::lock_guard lock(mutex_);
  calls_.push_back({"openDocument", std::string(pathOrUrl), {}, 0, 0, {}});
  return true;
}

std::unique_ptr<ProcessHandle> HeadlessUiServices::startProcess(
    std::string_view program, const std::vector<std::string>& args) {
  std::lock_guard lock(mutex_);
  calls_.push_back({"startProcess", std::string(program), {}, 0, 0, args});
  // Null stands for a program that could not be started; the attempt is recorded all the same.
  if (processExits_.empty()) return nullptr;
  const int exitCode = processExits_.front();
  processExits_.pop_front();
  return std::make_unique<FinishedProcess>(exitCode);
}

}  // namespace tavlo
