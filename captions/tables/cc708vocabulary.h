// The words of CEA-708 caption markup: the value words of the enumerated
// parameter fields (the index is the field's value), and the constant
// caption templates in which "First_Row" (708) or "First_Row",
// "Second_Row", "New_Row" (608) stand for the caption's text.
#pragma once

#include <cstddef>
#include <cstdint>

struct CC708WordList {
  const wchar_t* const* words;
  int count;
};

extern const CC708WordList CC708_YesNoNames;
extern const CC708WordList CC708_OpacityNames;
extern const CC708WordList CC708_PenSizeNames;
extern const CC708WordList CC708_FontStyleNames;
extern const CC708WordList CC708_TextTagNames;
extern const CC708WordList CC708_OffsetNames;
extern const CC708WordList CC708_EdgeTypeNames;
extern const CC708WordList CC708_JustifyNames;
extern const CC708WordList CC708_DirectionNames;
extern const CC708WordList CC708_DisplayEffectNames;
extern const CC708WordList CC708_BorderTypeNames;

constexpr int kCc708WindowTemplateCount = 2;
constexpr wchar_t kCc708TextMarker[] = L"First_Row";

// Window template 0 or 1 (an index of 2 or more is taken modulo 2).
const wchar_t* CC708_GetWindowTemplate(int index);
// A new copy of the window template with the text's caption rows (each but
// the last followed by "{CR}") in place of "First_Row"; a text without rows
// leaves the template as it is. Null when the copy cannot be had.
wchar_t* CC708_FillWindowTemplate(const wchar_t* text, int index);
// Copies the token at the start of `text` ("{" to the first "}") into
// `buffer` (zero-terminated); false when the text does not start with "{",
// another "{" comes first, or no "}" fits in the buffer.
bool CC708_ExtractToken(const wchar_t* text, size_t length, wchar_t* buffer, size_t bufferSize, size_t* tokenLength);

// The 608 templates: pop-on of two rows, and roll-up of 2, 3 or 4 rows
// (null for other counts).
const wchar_t* CC608_GetPopOnTemplate();
const wchar_t* CC608_GetRollUpTemplate(int rows);
