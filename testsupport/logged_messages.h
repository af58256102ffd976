// The messages a log passes to its listeners, with their levels, recorded while the object
// lives: for tests that check the level of what a window logs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "library/foundation/log.h"

namespace tavlo::testing {

class LoggedMessages {
 public:
  struct Message {
    std::string text;
    int16_t level;
    bool operator==(const Message&) const = default;
  };

  explicit LoggedMessages(korrin::Log& log)
      : connection_(log.messagedLogged.connect([this](const std::string& text, int16_t level) {
          messages_.push_back({text, level});
        })) {}

  const std::vector<Message>& all() const { return messages_; }
  // The messages that hold the text.
  std::vector<Message> containing(const std::string& text) const {
    std::vector<Message> found;
    for (const Message& message : messages_)
      if (message.text.find(text) != std::string::npos) found.push_back(message);
    return found;
  }
  void clear() { messages_.clear(); }

 private:
  std::vector<Message> messages_;
  korrin::Event<const std::string&, int16_t>::Connection connection_;
};

}  // namespace tavlo::testing
