// Boxes answered without a user while the program ends, each left in the log.
#include "app/shell/unattended_ui_services.h"

#include "app/shell/shell_state.h"
#include "library/foundation/log.h"

namespace tavlo::shell {

namespace {

// Each view is copied into a std::string because the pieces are joined with +. The answer is
// passed as finished wording, so message boxes and input boxes share one sentence.
void logUnanswered(std::string_view kind, std::string_view title, std::string_view text,
                   std::string_view answer) {
  shellLog(korrin::LogLevel::WARNING, "The program is ending: the " + std::string(kind) + " \"" +
                                          std::string(title) + "\" (" + std::string(text) +
                                          ") was answered " + std::string(answer) +
                                          " without waiting for a user.");
}

// The returned views refer to string literals, so they stay valid after the call. Without a
// default case, a compiler can warn when an enumerator is added and not named here.
std::string_view answerName(tavlo::MessageAnswer answer) {
  switch (answer) {
    case tavlo::MessageAnswer::Ok:
      return "OK";
    case tavlo::MessageAnswer::Cancel:
      return "Cancel";
    case tavlo::MessageAnswer::Abort:
      return "Abort";
    case tavlo::MessageAnswer::Retry:
      return "Retry";
    case tavlo::MessageAnswer::Ignore:
      return "Ignore";
    case tavlo::MessageAnswer::Yes:
      return "Yes";
    case tavlo::MessageAnswer::No:
      return "No";
  }
  // Reached only for a value outside the cases above; it affects the log text, not the answer the
  // caller gets.
  return "OK";
}

}  // namespace

tavlo::MessageAnswer UnattendedUiServices::messageBox(std::string_view text, std::string_view title,
                                                      tavlo::MessageButtons buttons,
                                                      tavlo::MessageIcon icon) {
  // The qualified call runs the base version; an unqualified one would call this override again
  // without end.
  const tavlo::MessageAnswer answer = HeadlessUiServices::messageBox(text, title, buttons, icon);
  logUnanswered("message box", title, text, answerName(answer));
  return answer;
}

std::optional<std::string> UnattendedUiServices::inputBox(std::string_view prompt,
                                                          std::string_view title,
                                                          std::string_view defaultText) {
  // An empty optional is logged as Cancel; one holding a text, even an empty text, is logged as
  // answered.
  std::optional<std::string> answer = HeadlessUiServices::inputBox(prompt, title, defaultText);
  logUnanswered("input box", title, prompt, answer ? "with its text" : "Cancel");
  return answer;
}

}  // namespace tavlo::shell
