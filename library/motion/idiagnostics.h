// IDiagnostics: the chain's repair sequence as the slides run it (RunDiagnostics): one pass that
// checks the chain, repairs what it can and opens the connection again at the rate and port
// given; whether the chain works afterwards. The operator's Stop ends a pass with an error
// (USER_INTERRUPTION), so that no further pass runs.
#pragma once

#include <cstdint>
#include <string>

namespace korrin {

class IDiagnostics {
 public:
  virtual ~IDiagnostics() = default;
  virtual bool diagnose(int32_t baudRate, const std::string& portName) = 0;
};

}  // namespace korrin
