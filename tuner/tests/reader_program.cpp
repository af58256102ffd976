// The tests' history reader process: the one the build made, which does not lie beside the test
// program as the Tuner's own does.
#include "testsupport/source_paths.h"
#include "tuner/compound_file_reader.h"

namespace {

[[maybe_unused]] const bool kReaderSet =
    (tuner::setCompoundReaderProgram(TUNER_HISTORY_READER), true);

}  // namespace
