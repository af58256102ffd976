// The log entry record's member table.
#include "library/foundation/log_message.h"

#include "platform/member_table.h"

namespace korrin {

// Gives late-bound callers named access to the record by pairing each property with its getter and
// setter. The table is built at the first call and shared by all records, so it holds member
// pointers and no values of any one record.
const tavlo::ClassInfo& LogMessage::classInfo() const {
  static const tavlo::ClassInfo info =
      tavlo::ClassBuilder<LogMessage>("LogMessage")
          .property("key", &LogMessage::key, &LogMessage::setKey)
          .property("source", &LogMessage::source, &LogMessage::setSource)
          .property("code", &LogMessage::code, &LogMessage::setCode)
          .property("level", &LogMessage::level, &LogMessage::setLevel)
          .property("description", &LogMessage::description, &LogMessage::setDescription)
          .property("time", &LogMessage::time, &LogMessage::setTime)
          .property("status", &LogMessage::status, &LogMessage::setStatus)
          .build();
  return info;
}

}  // namespace korrin
