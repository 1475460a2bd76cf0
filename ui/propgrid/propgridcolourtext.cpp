/*
 * Converts colours between text and float channels, with hex digit pairs in the order red, green,
 * blue, alpha.
 */
#include "ui/propgrid/propgridcolourtext.h"

#include <algorithm>
#include <cmath>

#include "kernel/text/qzprintf.h"

namespace {
constexpr float kChannelMax = 255.0f;
int HexDigit(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}
// Clamps, then rounds to nearest: 0.5 gives 128, and a parsed byte comes back unchanged.
int ToByte(float channel) { return static_cast<int>(std::lround(std::clamp(channel, 0.0f, 1.0f) * kChannelMax)); }
}  // namespace

bool PropGrid_ParseColour(const wchar_t* text, tQZDIBPIXEL* colour) {
  if (!text || !colour) return false;
  std::wstring s(text);
  while (!s.empty() && s.front() == L' ') s.erase(s.begin());
  while (!s.empty() && s.back() == L' ') s.pop_back();
  if (!s.empty() && s.front() == L'#') s.erase(s.begin());
  if (s.size() != 6 && s.size() != 8) return false;
  // Six digits leave alpha at 255, so #FF8000 yields 255, 128, 0, 255. The caller's colour is
  // written only after every digit has passed, so a failure leaves it untouched.
  int bytes[4] = {0, 0, 0, 255};
  for (size_t i = 0; i < s.size(); i += 2) {
    const int high = HexDigit(s[i]), low = HexDigit(s[i + 1]);
    if (high < 0 || low < 0) return false;
    bytes[i / 2] = high * 16 + low;
  }
  colour->red = bytes[0] / kChannelMax;
  colour->green = bytes[1] / kChannelMax;
  colour->blue = bytes[2] / kChannelMax;
  colour->alpha = bytes[3] / kChannelMax;
  return true;
}

std::wstring PropGrid_FormatColour(const tQZDIBPIXEL& colour) {
  // Alpha is written even when opaque, so the result has eight digits.
  return QzFormat(L"#%02X%02X%02X%02X", ToByte(colour.red), ToByte(colour.green), ToByte(colour.blue),
                  ToByte(colour.alpha));
}
