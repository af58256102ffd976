// Whether one of the library's dataset members that answer nothing (the renames of a dataset
// and of a path) refused its store: it logs its fixed failure text as an Error line, which the
// watch hears while it lasts.
#pragma once

#include <functional>
#include <string>

#include "library/foundation/event.h"

namespace tavlo::teach {

class StoreFailureWatch {
 public:
  // Listens to the library's log for an Error line that begins with failureText.
  explicit StoreFailureWatch(std::string failureText);
  StoreFailureWatch(const StoreFailureWatch&) = delete;
  StoreFailureWatch& operator=(const StoreFailureWatch&) = delete;

  bool failed() const { return failed_; }

 private:
  std::string failureText_;
  bool failed_ = false;
  korrin::Event<const std::string&, int16_t>::Connection listener_;
};

// Runs a store of a silent member: false when the library logged its failure text meanwhile.
bool storeSucceeded(std::string failureText, const std::function<void()>& store);

}  // namespace tavlo::teach
