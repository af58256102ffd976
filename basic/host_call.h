// The hook through which an interpreter reaches registered objects. The interpreter runs on a
// thread of its own; every touch of a registered object (a member call, creating an object of a
// registered type, walking a collection, a message box) is handed to the host as one HostCall.
// The host runs it where the objects live (the application carries it to its GUI thread) and
// returns when it is done; errors travel back as exceptions (AutomationError).
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "platform/dispatch.h"

namespace tavlo::basic {

enum class HostCallKind {
  Invoke,     // a member of a registered object, or of an object one returned
  Create,     // New of a registered type
  Enumerate,  // For Each over an object: creating the walk or taking its next item
  Dialog,     // MsgBox and InputBox through the UI services
};

class HostCall {
 public:
  HostCall(HostCallKind kind, Dispatch* target, std::string_view member,
           const std::function<void()>& work)
      : kind_(kind), target_(target), member_(member), work_(work) {}

  HostCallKind kind() const { return kind_; }
  // The object touched (null for dialogs) and the member name (empty unless Invoke).
  Dispatch* target() const { return target_; }
  std::string_view member() const { return member_; }
  // Does the work on the calling thread; throws what the object throws.
  void run() const { work_(); }

 private:
  HostCallKind kind_;
  Dispatch* target_;
  std::string_view member_;
  const std::function<void()>& work_;
};

// Runs the call where the objects live and returns when it has finished. The default hook runs
// it directly on the interpreter thread.
using HostCallHook = std::function<void(const HostCall& call)>;

// Takes every object that enters the program from a host call (a result, a ByRef argument
// written back, a created object, an item of a walk) and gives the reference the program keeps:
// the host makes it one whose last release happens where its objects live. The object itself
// must stay the same.
using ObjectAdopter = std::function<std::shared_ptr<Dispatch>(std::shared_ptr<Dispatch>)>;

}  // namespace tavlo::basic
