// The operator panel's part of the library's second hidden host: the load step that starts the
// Modbus TCP slave and initialises Hmi with it.
#pragma once

#include <memory>

#include "library/script/hmi_slave.h"

namespace korrin {

class Hmi;

// Logs "Initializing Modbus control", starts the slave with the settings and runs
// Hmi.initialize. A slave that cannot start is one Error line ("Error encountered while
// initializing controls (HMI Modbus control) -> " and the reason) and Hmi is left
// uninitialised. Returns the slave for the host to keep (also one that did not start).
std::shared_ptr<HmiSlave> startOperatorPanel(
    Hmi& hmi, HmiSlave::Settings settings = HmiSlave::Settings::load());

}  // namespace korrin
