// Clock texts, "h:mm:ss.fff" both ways: the ruler's Time format, and what the
// strip's time boxes also read when their own format does not take a text.
#pragma once

#include <cstddef>
#include <cstdint>

// Time units per second.
constexpr int64_t kTimeBoxUnitsPerSecond = 10000000;

// Writes the time (negative times with a leading '-'); returns the length.
int TimeBoxText_Format(int64_t time, wchar_t* out, size_t capacity);
// Parses "[h:]m:s[.fff]" or "s[.fff]" from text; *stop receives where the
// parse ended. Returns the time (0 when nothing could be read).
int64_t TimeBoxText_Parse(const wchar_t* text, const wchar_t** stop);
