// Test code: an independent reader of compiled program files that checks their structure. It
// recounts the body in the motor's counting from the written bytes alone and verifies the
// header's checksums and lengths, the label table, and that every rewritten jump points at the
// start of a statement (or at the condition part of an ELSEIF or CASE, or at the body's end).
#pragma once

#include <string>
#include <string_view>

namespace dri::testing {

// An empty text when the file is well formed, else what is wrong with it.
std::string checkProgramFileStructure(std::string_view file);

}  // namespace dri::testing
