// HiddenHost: one of the library's hidden hosts ("frmInvisible1", "frmInvisible2",
// "frmInvisible"), a plain object on the library's thread that carries the controls other parts
// need beside them (the simulation timer, the camera socket, the serial control, the operator
// panel's Modbus slave, the EBC control). Each owner adds the load step that makes its control;
// loading runs the steps in the order they were added, once.
#pragma once

#include <any>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korrin {

class HiddenHost {
 public:
  // A step makes what its owner needs of the host and keeps it there (keep()).
  using LoadStep = std::function<void(HiddenHost&)>;

  explicit HiddenHost(std::string name) : name_(std::move(name)) {}
  HiddenHost(const HiddenHost&) = delete;
  HiddenHost& operator=(const HiddenHost&) = delete;

  const std::string& name() const { return name_; }

  // Adds a load step after the others; `what` names it for the reader and the tests.
  void addLoadStep(std::string what, LoadStep step);
  // The names of the load steps in order.
  std::vector<std::string> loadSteps() const;

  // Runs the load steps not yet done, in order. A loaded host is not loaded again. A step that
  // fails reaches the caller; the steps before it stay done and the next load goes on at it.
  void load();
  bool isLoaded() const { return loaded_; }

  // Keeps a part made by a load step under its name for the life of the host (a second part of
  // the name replaces the first).
  template <class T>
  void keep(std::string name, std::shared_ptr<T> part) {
    put(std::move(name), std::any(std::move(part)));
  }
  // The part kept under that name as T, loading the host first when it is not loaded (any use
  // of a host loads it); null when there is none or it is of another type.
  template <class T>
  std::shared_ptr<T> part(std::string_view name) {
    load();
    const std::any* found = find(name);
    const auto* typed = found ? std::any_cast<std::shared_ptr<T>>(found) : nullptr;
    return typed ? *typed : nullptr;
  }

  // Ends the parts in the reverse order of their making.
  ~HiddenHost();

 private:
  void put(std::string name, std::any part);
  const std::any* find(std::string_view name) const;

  struct Step {
    std::string what;
    LoadStep run;
  };
  std::string name_;
  std::vector<Step> steps_;
  size_t stepsDone_ = 0;
  bool loaded_ = false;
  bool loading_ = false;
  std::vector<std::pair<std::string, std::any>> parts_;
};

// The running library's hidden host of that name ("frmInvisible1", "frmInvisible2",
// "frmInvisible"); null when no library runs or no host has the name.
std::shared_ptr<HiddenHost> libraryHiddenHost(std::string_view name);

}  // namespace korrin
