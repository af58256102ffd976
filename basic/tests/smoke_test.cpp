/*
 * Creates an engine and destroys it without ever starting a program.
 */
#include <gtest/gtest.h>
#include "basic/engine.h"
TEST(Smoke, Runs) { tavlo::basic::Engine e; }
