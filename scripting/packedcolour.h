// Colours as scripts pass them: one number 0xAARRGGBB (a whole number from 0
// to 2^32 - 1), each component a 255th; the model keeps four floats in
// blue, green, red, alpha order.
#pragma once

#include <windows.h>

#include <cmath>
#include <cstdint>

constexpr float kColourComponentSteps = 255.0f;

inline void ScriptColour_Unpack(uint32_t value, float bgra[4]) {
  for (int i = 0; i < 4; ++i) bgra[i] = static_cast<float>((value >> (8 * i)) & 0xFF) / kColourComponentSteps;
}

inline uint32_t ScriptColour_Pack(const float bgra[4]) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) {
    const float unit = bgra[i] < 0.0f ? 0.0f : (bgra[i] > 1.0f ? 1.0f : bgra[i]);
    value |= static_cast<uint32_t>(std::lround(unit * kColourComponentSteps)) << (8 * i);
  }
  return value;
}
