/*
 * Converts counts of frames or samples to 100-ns times, with a rounding of its own for each, and
 * turns a locator's text into a Windows path. AafTime_UnitsToTime chooses the form by the rate and
 * hands low rates on to AafTime_FramesToTime. No state is kept between calls.
 */
#include "interchange/aaf/aaftime.h"

#include <cmath>

#include "timeline/view/layout/timerulertext.h"

namespace {
constexpr double kAafTimeUnitsPerSecond = 10000000.0;
constexpr double kAafTimeFrameRateLimit = 99.0;
constexpr size_t kAafTimeLogTextChars = 64;

int Hex(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}
}  // namespace

std::wstring AafTime_LogText(int64_t time) {
  const QZTIMESETTINGS format = TimeFormat_Program();
  wchar_t text[kAafTimeLogTextChars];
  QzNanoTimeToText(&format, time, text, kAafTimeLogTextChars);
  return text;
}

int64_t AafTime_FramesToTime(int64_t units, double rate) {
  if (!(rate > 0)) return 0;
  // Taking off just under a half before rounding gives the floor, and the tiny addition keeps an
  // exact result from falling one short: frame 1 at 30 gives 333333, frame 30 gives 10000000.
  const double y = static_cast<double>(units) * kAafTimeUnitsPerSecond / rate + 0.00001;
  return static_cast<int64_t>(std::nearbyint(y - 0.499999985));
}

int64_t AafTime_UnitsToTime(int64_t units, double rate) {
  if (rate < kAafTimeFrameRateLimit) return AafTime_FramesToTime(units, rate);
  // The rate is cut to a whole number, and counts from 0 up round to the nearest: 1 sample at
  // 44100 is 226.76 and gives 227.
  const int64_t n = static_cast<int64_t>(rate);
  if (n == 0) return 0;
  return static_cast<int64_t>(static_cast<double>(units) * kAafTimeUnitsPerSecond / static_cast<double>(n) + 0.5);
}

std::wstring AafTime_UrlToPath(const std::wstring& url) {
  std::wstring text;
  for (size_t i = 0; i < url.size(); ++i) {
    if (url[i] == L'%' && i + 2 < url.size() + 0 && Hex(url[i + 1]) >= 0 && Hex(url[i + 2]) >= 0) {
      text.push_back(static_cast<wchar_t>(Hex(url[i + 1]) * 16 + Hex(url[i + 2])));
      i += 2;
    } else {
      text.push_back(url[i]);
    }
  }
  if (text.compare(0, 5, L"file:") == 0) {
    const size_t slash = text.find(L'/');
    if (slash == std::wstring::npos) text.erase(0, 5);
    else text.erase(0, text.find_first_not_of(L'/', slash) == std::wstring::npos ? text.size() : text.find_first_not_of(L'/', slash));
  }
  for (wchar_t& c : text)
    if (c == L'/') c = L'\\';
  if (text.size() >= 4 && text[1] == L':' && text[2] == L'\\' && text[3] == L'\\') text.erase(2, 1);
  return text;
}
