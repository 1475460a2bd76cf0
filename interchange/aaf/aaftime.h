// Edit units of a rate to 100-ns units and back, and the media paths of
// locators.
#pragma once

#include <cstdint>
#include <string>

// A position or length in units of the rate (frames below 99 a second,
// samples from 99 up) in 100-ns units.
int64_t AafTime_UnitsToTime(int64_t units, double rate);
// The frame-rate form whatever the rate (envelope points, messages).
int64_t AafTime_FramesToTime(int64_t units, double rate);
// A time in 100-ns units as the import and export logs show it: in the
// program's time format.
std::wstring AafTime_LogText(int64_t time);
// A locator's text (a file URL or a plain path) as a path: %xx unescaped,
// "file:" and its slashes dropped, slashes turned to backslashes, "C:\\x" to "C:\x".
std::wstring AafTime_UrlToPath(const std::wstring& url);
