/*
 * Builds the display text of an undo step by taking the operation code's row from the name table
 * and filling in its placeholder. The code is tested in a fixed order: free text, the single
 * lettered code, the channel families, and last the edit's own text. Whichever branch applies, its
 * result goes out through one bounded copy, so text that is too long is cut rather than refused.
 */
#include "persistence/undosteptext.h"

#include <shlwapi.h>

#include <cwchar>
#include <string>

#include "kernel/text/qzprintf.h"
#include "persistence/undostepnames.h"

namespace {

struct Family {
  int first, last, offset;  // value = code - offset
  bool letter;
};

// Ranges are inclusive and do not overlap. Code 115 gives 115 - 111 = 4; in a letter family 144 -
// 79 = 65, which is 'A', and 169 - 79 = 90, 'Z'.
constexpr Family kFamilies[] = {
    {112, 143, 111, false}, {601, 632, 600, false}, {633, 664, 632, false}, {665, 696, 664, false},
    {697, 728, 696, false}, {729, 760, 728, false}, {761, 792, 760, false}, {793, 824, 792, false},
    {144, 169, 79, true},   {173, 198, 108, true},  {200, 225, 135, true},  {226, 251, 161, true},
    {252, 277, 187, true},  {283, 308, 218, true},  {310, 335, 245, true},  {337, 362, 272, true},
    {364, 389, 299, true},  {391, 416, 326, true},  {417, 442, 352, true},  {443, 468, 378, true},
    {469, 494, 404, true},  {495, 520, 430, true},  {521, 546, 456, true},  {547, 572, 482, true},
    {573, 598, 508, true},
};
constexpr int kFreeTextCode = 1111;
constexpr int kBusALetterCode = 172;

void Copy(const std::wstring& text, wchar_t* out, int size) {
  wcsncpy(out, text.c_str(), size - 1);
  // wcsncpy writes no terminator when the text fills the count.
  out[size - 1] = 0;
}

}  // namespace

void UndoStepText_Build(int opCode, const wchar_t* text, BOOL compact, wchar_t* out, int size) {
  if (!out || size <= 0) return;
  out[0] = 0;
  const wchar_t* row = UndoStepName_Text(nullptr, opCode);
  if (!row) row = L"";
  if (opCode == kFreeTextCode && text) return Copy(text, out, size);
  if (opCode == kBusALetterCode) return Copy(QzFormat(row, L'A'), out, size);
  for (const Family& f : kFamilies) {
    if (opCode < f.first || opCode > f.last) continue;
    if (f.letter) return Copy(QzFormat(row, static_cast<wchar_t>(L'A' + (opCode - f.offset) - 65)), out, size);
    return Copy(QzFormat(row, opCode - f.offset), out, size);
  }
  if (!text) return Copy(row, out, size);
  std::wstring shown = text;
  if (compact) {
    // The row's own placeholder is counted in its length, so the filled row still fits: with size
    // 40 and a row of 7, the path gets 33 including its terminator.
    const int room = size - static_cast<int>(wcslen(row));
    if (room > 1) {
      std::wstring buffer(static_cast<size_t>(room), L'\0');
      if (PathCompactPathExW(&buffer[0], text, static_cast<UINT>(room), 0)) shown = buffer.c_str();
    }
  }
  // A row without a text placeholder is shown as it stands; an empty row gives way to the edit's
  // text.
  if (!wcsstr(row, L"%s") && !wcsstr(row, L"$s")) return Copy(row[0] ? std::wstring(row) : shown, out, size);
  Copy(QzFormat(row, shown.c_str()), out, size);
}
