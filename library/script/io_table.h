// The points of the external I/O as table IO of the settings database holds them, shared by the
// real module and its simulation: loading and saving the table, the type names, the module
// settings of the configuration and the lookups by position and by label.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/collection.h"

namespace korrin {

class IO;

class IOPointTable {
 public:
  // Indexed by IOTypes value; element 0 is empty.
  static const std::array<std::string, 3>& typeNames();

  // The live collections, each keyed by the decimal text of the points' keys, in load order.
  const std::shared_ptr<tavlo::Collection>& inputs() const { return inputs_; }
  const std::shared_ptr<tavlo::Collection>& outputs() const { return outputs_; }
  // inputs() for DIGITAL_INPUT, outputs() for DIGITAL_OUTPUT, else null.
  std::shared_ptr<tavlo::Collection> ofType(int16_t ioType) const;

  // The point at that position (from 1); the collection's error beyond it.
  IO& input(int16_t position) const;
  IO& output(int16_t position) const;
  // The position of the first point whose name equals label exactly; else INVALID_ARGUMENTS
  // with "Input IO <label> is not valid." (respectively "Output IO").
  int16_t inputLabelIndex(const std::string& label) const;
  int16_t outputLabelIndex(const std::string& label) const;

  // Replaces both collections by the rows of table IO in key order: one point per row of type 1
  // or 2 (names trimmed, state false); rows of other types are dropped. A failure is logged and
  // not raised; the points read before the failing row stay loaded.
  void load();
  // Rewrites table IO from the inputs and then the outputs, in collection order, in one
  // transaction: a failure is logged and not raised, and leaves the table as it was.
  void save() const { saveReporting(); }
  // save that tells why the table was not rewritten: the failure's description after the same
  // log line, none when it was.
  std::optional<std::string> saveReporting() const;

 private:
  std::shared_ptr<tavlo::Collection> inputs_ = tavlo::Collection::create();
  std::shared_ptr<tavlo::Collection> outputs_ = tavlo::Collection::create();
};

// The module settings of the configuration: "ioIP" trimmed, "ioInBlocks" and "ioOutBlocks" as
// 16-bit whole numbers (halves to even, 0 for the empty text). A value that is no number fails
// with a type mismatch (13), one beyond 16 bits with overflow (6).
struct IOModuleSettings {
  std::string ip;
  int16_t inBlocks = 0;
  int16_t outBlocks = 0;

  static IOModuleSettings fromConfiguration();
};

}  // namespace korrin
