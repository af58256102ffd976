// HiddenHost: the ordered load steps and the parts they keep.
#include "library/foundation/hidden_host.h"

namespace korrin {

void HiddenHost::addLoadStep(std::string what, LoadStep step) {
  steps_.push_back({std::move(what), std::move(step)});
  // A step added to a loaded host runs at its next load.
  loaded_ = false;
}

std::vector<std::string> HiddenHost::loadSteps() const {
  std::vector<std::string> names;
  names.reserve(steps_.size());
  for (const Step& step : steps_)
    names.push_back(step.what);
  return names;
}

void HiddenHost::load() {
  // A part asked for by a step of this host while the host loads finds what is there so far.
  if (loaded_ || loading_) return;
  loading_ = true;
  try {
    while (stepsDone_ < steps_.size()) {
      steps_[stepsDone_].run(*this);
      ++stepsDone_;
    }
  } catch (...) {
    loading_ = false;
    throw;
  }
  loading_ = false;
  loaded_ = true;
}

void HiddenHost::put(std::string name, std::any part) {
  for (auto& [kept, value] : parts_) {
    if (kept == name) {
      value = std::move(part);
      return;
    }
  }
  parts_.emplace_back(std::move(name), std::move(part));
}

const std::any* HiddenHost::find(std::string_view name) const {
  for (const auto& [kept, value] : parts_)
    if (kept == name) return &value;
  return nullptr;
}

HiddenHost::~HiddenHost() {
  while (!parts_.empty())
    parts_.pop_back();
}

}  // namespace korrin
