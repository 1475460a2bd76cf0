// The check that fails a journey which leaves the program's stored settings
// or settings files changed (keptstorecheck.cpp says what it compares).
#pragma once

#include <gtest/gtest.h>

namespace journey {

// A listener that reads the store before each journey, and after it names
// what changed and puts it back; installed after the harness's fresh start.
::testing::TestEventListener* NewKeptStoreCheck();

}  // namespace journey
