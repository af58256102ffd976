// A fresh library in a temporary program folder for each test, with the developer role logged
// in and every passing log line recorded, plus small builders of points and paths.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "library/context/library.h"
#include "library/foundation/log.h"
#include "library/foundation/user.h"
#include "library/model/coordinates.h"
#include "library/model/node.h"
#include "library/model/node_path.h"
#include "library/motion/linear_slides.h"
#include "testsupport/temp_library.h"

namespace tavlo::testing {

struct LoggedLine {
  std::string text;
  int16_t level = 0;
};

class MotionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    temp_ = std::make_unique<TempLibrary>();
    library_ = &temp_->library();
    library_->user()->setUserRole(korrin::UserRoles::DEVELOPER);
    connection_ =
        library_->log()->messagedLogged.connect([this](const std::string& text, int16_t level) {
          lines_.push_back({text, level});
        });
  }
  void TearDown() override {
    connection_.disconnect();
    temp_.reset();
  }

  korrin::Library& library() { return *library_; }
  korrin::Coordinates& coordinates() { return *library_->coordinates(); }
  void useSystem(int16_t system) { coordinates().setSystem(system); }
  void setPitchRatios(double x, double y, double z) {
    library_->linearSlides()->setPitchRatios(x, y, z);
  }
  // Only lines of the developer level reach the log while the role is operator.
  void loginAsOperator() { library_->user()->setUserRole(korrin::UserRoles::OPERATOR); }

  const std::vector<LoggedLine>& lines() const { return lines_; }
  void clearLines() { lines_.clear(); }
  std::vector<std::string> textsAt(int16_t level) const {
    std::vector<std::string> texts;
    for (const auto& line : lines_) {
      if (line.level == level) texts.push_back(line.text);
    }
    return texts;
  }
  bool logged(const std::string& text, int16_t level) const {
    for (const auto& line : lines_) {
      if (line.text == text && line.level == level) return true;
    }
    return false;
  }

  // A point with the given values on axes 1, 2, 3, ... of the current system.
  static std::shared_ptr<korrin::Node> point(std::initializer_list<int32_t> values,
                                             std::string name = {}) {
    auto node = korrin::Node::create();
    int16_t axis = 1;
    for (int32_t v : values)
      node->setCurrentAxis(axis++, v);
    node->setName(std::move(name));
    return node;
  }
  static std::shared_ptr<korrin::NodePath> path(
      std::initializer_list<std::shared_ptr<korrin::Node>> nodes) {
    auto result = korrin::NodePath::create();
    for (const auto& node : nodes)
      result->addNode(node);
    return result;
  }

 private:
  std::unique_ptr<TempLibrary> temp_;
  korrin::Library* library_ = nullptr;
  korrin::Event<const std::string&, int16_t>::Connection connection_;
  std::vector<LoggedLine> lines_;
};

}  // namespace tavlo::testing
