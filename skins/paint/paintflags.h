// Paint flags: how a fill looks without painting it (the first word of a
// fill's paint flags; the second holds the one colour of a solid fill), also
// what the analysis of an image rectangle finds.
#pragma once

#include <cstdint>

constexpr uint32_t WSKYN_PF_TRANSLUCENT = 0x1;
constexpr uint32_t WSKYN_PF_VARIES_X = 0x10;
constexpr uint32_t WSKYN_PF_VARIES_Y = 0x20;
constexpr uint32_t WSKYN_PF_VARIES_X_SPAN = 0x100;
constexpr uint32_t WSKYN_PF_VARIES_Y_SPAN = 0x200;
constexpr uint32_t WSKYN_PF_VARIES_X_EDGE = 0x1000;
constexpr uint32_t WSKYN_PF_VARIES_Y_EDGE = 0x2000;
constexpr uint32_t WSKYN_PF_SOLID = 0x10000;
constexpr uint32_t WSKYN_PF_INVISIBLE = 0x20000;
constexpr uint32_t WSKYN_PF_SIZE_INDEPENDENT = 0x40000;
constexpr uint32_t WSKYN_PF_VARIATIONS = 0x3330;
