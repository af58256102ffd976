// A program's boxes, opened over its window while the program waits on its own thread.
#include "app/editors/program_dialogs.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "basic/interruption.h"
#include "basic/run_control.h"
#include "platform/gui_thread_calls.h"

namespace tavlo::editors {
namespace {

using namespace std::chrono_literals;

// One box between its opening on the GUI thread and its answer.
template <class Answer>
struct PendingBox {
  // Guards the fields below: the program's thread polls them while the GUI thread sets them.
  std::mutex mutex;
  bool answered = false;
  bool closed = false;
  Answer answer{};
  // Kept so that a stop can close the open box. It is set only after the opener returns.
  std::shared_ptr<tavlo::OpenDialog> dialog;
};

template <class Answer>
using BoxOpener = std::function<std::shared_ptr<tavlo::OpenDialog>(tavlo::UiServices&, QWidget*,
                                                                   std::function<void(Answer)>)>;

// Opens the box on the GUI thread and waits on this thread for its answer; a stop closes the
// box and ends the program.
template <class Answer>
Answer awaitBox(const std::shared_ptr<ProgramDialogOwner>& owner, const BoxOpener<Answer>& open) {
  // Shared because the answer callback and the posted close each hold it. Both can outlive this
  // call, which a stop ends by throwing.
  auto pending = std::make_shared<PendingBox<Answer>>();
  tavlo::callOnGuiThread([&] {
    if (owner->shown) owner->shown(true);
    auto answered = [pending, owner](Answer answer) {
      {
        std::lock_guard lock(pending->mutex);
        // The first of answer and stop wins. An answer that comes after the close, or a second
        // answer, is dropped here, so shown(false) is called once for each box.
        if (pending->closed || pending->answered) return;
        pending->answer = std::move(answer);
        pending->answered = true;
      }
      // Called after the lock is released, so the window's code never runs while the program's
      // thread could be blocked on the mutex.
      if (owner->shown) owner->shown(false);
    };
    // The opener runs without the lock. Should it deliver the answer before it returns, the
    // callback can still take the mutex, which is not recursive.
    std::shared_ptr<tavlo::OpenDialog> dialog =
        open(*tavlo::uiServices(), owner->window.data(), std::move(answered));
    std::lock_guard lock(pending->mutex);
    pending->dialog = std::move(dialog);
  });
  // Polls about every 20 ms. The answer is looked at before the stop, so an answer already stored
  // is returned even when a stop is pending.
  for (;;) {
    {
      std::lock_guard lock(pending->mutex);
      if (pending->answered) return std::move(pending->answer);
    }
    if (basic::stopPending()) {
      // Posted, with copies of both shared pointers, because this thread goes on to throw and its
      // locals are gone when the GUI thread gets to it.
      tavlo::postToGuiThread([pending, owner] {
        std::shared_ptr<tavlo::OpenDialog> dialog;
        {
          std::lock_guard lock(pending->mutex);
          if (pending->answered || pending->closed) return;
          pending->closed = true;
          dialog = pending->dialog;
        }
        // Closed outside the lock and after closed is set: if closing the box triggers its answer
        // callback, that callback can lock the mutex, finds closed and returns.
        if (dialog) dialog->close();
        if (owner->shown) owner->shown(false);
      });
      basic::interruptionPoint();
      // Makes sure that this branch never falls back into the loop, whatever the interruption
      // point does: no answer exists to return.
      throw basic::StopError();
    }
    basic::RunControl* control = basic::currentRunControl();
    // A requested pause is handed to the interruption point instead of being slept through. A
    // thread without a run control uses a plain sleep.
    if (control && control->pauseRequested())
      basic::interruptionPoint();
    else if (control)
      control->sleepFor(20ms);
    else
      std::this_thread::sleep_for(20ms);
  }
}

}  // namespace

ProgramDialogs::ProgramDialogs(std::shared_ptr<ProgramDialogOwner> owner)
    : owner_(std::move(owner)) {}

tavlo::MessageAnswer ProgramDialogs::messageBox(std::string_view text, std::string_view title,
                                                tavlo::MessageButtons buttons,
                                                tavlo::MessageIcon icon) {
  // Owned copies, because the views need not end in a null character or be held as strings. The
  // opener refers to them while awaitBox runs it.
  const std::string boxText(text);
  const std::string boxTitle(title);
  return awaitBox<tavlo::MessageAnswer>(
      owner_, [&](tavlo::UiServices& services, QWidget* window,
                  std::function<void(tavlo::MessageAnswer)> answered) {
        return services.showMessageBox(window, boxText, boxTitle, buttons, icon,
                                       std::move(answered));
      });
}

std::optional<std::string> ProgramDialogs::inputBox(std::string_view prompt, std::string_view title,
                                                    std::string_view defaultText) {
  const std::string boxPrompt(prompt);
  const std::string boxTitle(title);
  const std::string boxDefault(defaultText);
  return awaitBox<std::optional<std::string>>(
      owner_, [&](tavlo::UiServices& services, QWidget* window,
                  std::function<void(std::optional<std::string>)> answered) {
        return services.showInputBox(window, boxPrompt, boxTitle, boxDefault, std::move(answered));
      });
}

// Unlike the boxes above, this does not go through awaitBox: the program's thread stays inside the
// one call until the GUI thread has the answer, and no stop is polled meanwhile. The lambda writes
// to a local, so the call must not return before the lambda has run.
std::optional<std::string> ProgramDialogs::openFileName(const tavlo::FileDialogRequest& request) {
  std::optional<std::string> answer;
  tavlo::callOnGuiThread([&] { answer = tavlo::uiServices()->openFileName(request); });
  return answer;
}

std::optional<std::string> ProgramDialogs::saveFileName(const tavlo::FileDialogRequest& request) {
  std::optional<std::string> answer;
  tavlo::callOnGuiThread([&] { answer = tavlo::uiServices()->saveFileName(request); });
  return answer;
}

// The view is passed on uncopied, which relies on the GUI thread finishing the lambda before this
// call returns.
void ProgramDialogs::playSound(std::string_view file) {
  tavlo::callOnGuiThread([&] { tavlo::uiServices()->playSound(file); });
}

void ProgramDialogs::playSoundLooping(std::string_view file) {
  tavlo::callOnGuiThread([&] { tavlo::uiServices()->playSoundLooping(file); });
}

void ProgramDialogs::stopSound() {
  tavlo::callOnGuiThread([&] { tavlo::uiServices()->stopSound(); });
}

bool ProgramDialogs::openDocument(std::string_view pathOrUrl) {
  bool opened = false;
  tavlo::callOnGuiThread([&] { opened = tavlo::uiServices()->openDocument(pathOrUrl); });
  return opened;
}

// The handle is created on the GUI thread, then its ownership passes to the caller on the
// program's thread.
std::unique_ptr<tavlo::ProcessHandle> ProgramDialogs::startProcess(
    std::string_view program, const std::vector<std::string>& args) {
  std::unique_ptr<tavlo::ProcessHandle> process;
  tavlo::callOnGuiThread([&] { process = tavlo::uiServices()->startProcess(program, args); });
  return process;
}

}  // namespace tavlo::editors
