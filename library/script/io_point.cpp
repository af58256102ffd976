// IO: the member table of an external I/O point.
#include "library/script/io_point.h"

#include "platform/member_table.h"

namespace korrin {

// Publishes a point's five properties to scripts through the same accessors the C++ code uses, so
// a state that a script sets on a point is what the simulation answers for it next. The table is
// built at the first call and shared by all points.
const tavlo::ClassInfo& IO::classInfo() const {
  static const tavlo::ClassInfo info = tavlo::ClassBuilder<IO>("IO")
                                           .property("key", &IO::key, &IO::setKey)
                                           .property("number", &IO::number, &IO::setNumber)
                                           .property("name", &IO::name, &IO::setName)
                                           .property("ioType", &IO::ioType, &IO::setIoType)
                                           .property("state", &IO::state, &IO::setState)
                                           .creatable()
                                           .build();
  return info;
}

}  // namespace korrin
