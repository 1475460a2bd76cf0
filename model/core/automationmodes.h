// The automation state of an interface, the states of its parameter records
// and its write and adjustment modes.
#pragma once

#include <cstdint>

enum : int32_t {
  kAutomationOff = 0,
  kAutomationRead = 1,
  kAutomationWrite = 2,
  kParamStateOff = 0,
  kParamStateRead = 1,
  kParamStateArmed = 2,
  kParamStateWriting = 3,
  kWriteModeTouch = 0,
  kWriteModeLatch = 1,
  kAdjustLevel = 0,
  kAdjustTrim = 1,
};
