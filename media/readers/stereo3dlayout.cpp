/*
 * Converts the stereoscopic layout record to and from colon-separated text, and initialises and
 * compares records. Format writes the seven fields in the order in which the switch in Parse
 * assigns them, so the two must change together. Parse stores each number in the caller's record
 * as soon as it is read, so text that breaks off early leaves a partly updated record.
 */
#include "media/readers/stereo3dlayout.h"

#include <climits>
#include <cstring>

#include "kernel/text/qzprintf.h"

namespace {

constexpr int kLayoutNumbers = 7;

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// Reads a signed decimal clamped to 32 bits; false when no digit follows.
bool ReadInt(const wchar_t*& p, int32_t* value) {
  const wchar_t* q = p;
  const bool negative = *q == L'-';
  if (negative || *q == L'+') ++q;
  if (*q < L'0' || *q > L'9') return false;
  long long number = 0;
  while (*q >= L'0' && *q <= L'9') {
    // Accumulation stops once the number passes INT_MAX, so a long run of digits cannot overflow:
    // 99999999999 stops at 9999999999 and is clamped to 2147483647 below. The remaining digits are
    // still consumed.
    if (number <= INT_MAX) number = number * 10 + (*q - L'0');
    ++q;
  }
  if (negative) number = -number;
  if (number > INT_MAX) number = INT_MAX;
  if (number < INT_MIN) number = INT_MIN;
  *value = static_cast<int32_t>(number);
  // The caller's position moves only on success, so a sign without a digit stays unread.
  p = q;
  return true;
}

}  // namespace

void Stereo3DLayout::Init(Stereo3DLayout* layout, int32_t mode) {
  if (!layout) return;
  std::memset(layout, 0, sizeof(*layout));
  layout->mode = mode;
}

bool Stereo3DLayout::Differs(const Stereo3DLayout* a, const Stereo3DLayout* b) {
  // Two nulls are equal; a null differs from any record, even a zeroed one.
  if (!a || !b) return a != b;
  return a->mode != b->mode || a->kind != b->kind || a->value != b->value || a->swapped != b->swapped ||
         a->flag != b->flag || a->last[0] != b->last[0] || a->last[1] != b->last[1];
}

void Stereo3DLayout::Format(const Stereo3DLayout* layout, wchar_t* text, int capacity) {
  if (!text || capacity <= 0) return;
  Stereo3DLayout zero{};
  if (!layout) layout = &zero;
  const std::wstring formatted = QzFormat(L"%d:%d:%d:%d:%d:%d:%d", layout->mode, layout->kind, layout->last[0],
                                          layout->last[1], layout->value, layout->swapped, layout->flag);
  lstrcpynW(text, formatted.c_str(), capacity);
}

const wchar_t* Stereo3DLayout::Parse(Stereo3DLayout* layout, const wchar_t* text) {
  if (!layout || !text) return text;
  const wchar_t* p = text;
  for (int i = 0; i < kLayoutNumbers; ++i) {
    if (i > 0) {
      if (*p != L':') break;
      ++p;
      while (IsBlank(*p)) ++p;
    }
    int32_t value = 0;
    // A colon and blanks before a failed number stay consumed: "1:2:x" sets mode and kind and
    // returns the position of the x.
    if (!ReadInt(p, &value)) break;
    switch (i) {
      case 0: layout->mode = value; break;
      case 1: layout->kind = value; break;
      case 2: layout->last[0] = static_cast<uint8_t>(value); break;
      case 3: layout->last[1] = static_cast<uint8_t>(value); break;
      case 4: layout->value = static_cast<int16_t>(value); break;
      case 5: layout->swapped = static_cast<uint8_t>(value); break;
      default: layout->flag = static_cast<uint8_t>(value); break;
    }
  }
  return p;
}
