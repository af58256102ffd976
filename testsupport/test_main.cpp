// Test main for non-GUI tests: a QCoreApplication so timers, queued calls and waits work.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "testsupport/comma_locale.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const auto commaLocale = tavlo::testing::commaLocaleIfAsked(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
