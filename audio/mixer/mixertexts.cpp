/*
 * Turns values counted in tenths into display text and looks up the mixer's strings, giving empty
 * text where a string is missing.
 */
#include "audio/mixer/mixertexts.h"

#include <cstdlib>

#include "kernel/text/qzlang.h"
#include "kernel/text/qzprintf.h"

int Mixer_FormatTenths(int32_t tenths, int32_t floor, const wchar_t* unit, wchar_t* text, int capacity) {
  if (!text || capacity <= 0) return 0;
  int written = 0;
  if (tenths <= floor) {
    QzCchPrintF(text, capacity, 0, L"-Inf%s", unit ? unit : L"");
  } else {
    const int32_t magnitude = std::abs(tenths);
    // The sign is written apart because -5 / 10 is 0: -5 must read -0.5.
    QzCchPrintF(text, capacity, 0, L"%s%d.%d%s", tenths < 0 ? L"-" : L"", magnitude / 10, magnitude % 10,
                unit ? unit : L"");
  }
  while (written < capacity && text[written]) ++written;
  return written;
}

const wchar_t* Mixer_Text(UINT id) {
  const wchar_t* text = QzGetString(nullptr, id);
  return text ? text : L"";
}
