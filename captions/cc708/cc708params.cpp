/*
 * Converts the parameters of the keyword commands between markup text and packed bytes. A table
 * row ties a code range to a field list and a pack and unpack pair, with an array of integers in
 * between: the field list fixes the index of a value, the pack function its bits. Formatting
 * unpacks, tidies and writes words; parsing searches the text for keywords and packs. A change to
 * a field list therefore needs matching indexes in its pack, unpack and tidy functions.
 */
#include "captions/cc708/cc708params.h"

#include <cstdio>
#include <cstdlib>
#include <cwchar>

#include "captions/tables/cc708vocabulary.h"

namespace {

// Decides how a value is written and how many array slots it takes: three for a colour, one for
// the others.
enum class Kind { Number, Word, Colour, EffectSpeed };

// The keyword is both written and searched for, so its spelling is part of the markup format.
struct Field {
  const wchar_t* keyword;
  Kind kind;
  const CC708WordList* words;  // Kind::Word
};

constexpr wchar_t kSeparator[] = L" | ";
constexpr int kColourParts = 3;
constexpr int kMaxAnchorPoint = 8;
constexpr int kSnapOnlyDisplayEffect = 3;
constexpr int kLastBorderType = 5;

// Values in field order, a colour taking three.
using Values = int[kCc708MaxFieldValues];

}  // namespace

struct CC708KeywordCommand {
  uint8_t firstCode, lastCode;
  const Field* fields;
  int fieldCount;
  int byteCount;
  void (*pack)(const int* v, uint8_t* b);
  void (*unpack)(const uint8_t* b, int* v);
  // Fixes a decoded value before its word is written (values without words).
  void (*tidy)(int* v);
};

namespace {

const Field kPenAttributes[] = {
    {L"PenSize", Kind::Word, &CC708_PenSizeNames},   {L"FontStyle", Kind::Word, &CC708_FontStyleNames},
    {L"TextTag", Kind::Word, &CC708_TextTagNames},   {L"Offset", Kind::Word, &CC708_OffsetNames},
    {L"Italics", Kind::Word, &CC708_YesNoNames},     {L"Underline", Kind::Word, &CC708_YesNoNames},
    {L"EdgeType", Kind::Word, &CC708_EdgeTypeNames},
};
// Values too large for their bits are masked, not rejected. Pen size 1, font style 3, offset 1 and
// underline 1, with the rest 0, give the bytes 0x05 and 0x43.
void PackPen(const int* v, uint8_t* b) {
  b[0] = static_cast<uint8_t>((v[2] & 15) << 4 | (v[3] & 3) << 2 | (v[0] & 3));
  b[1] = static_cast<uint8_t>((v[4] & 1) << 7 | (v[5] & 1) << 6 | (v[6] & 7) << 3 | (v[1] & 7));
}
void UnpackPen(const uint8_t* b, int* v) {
  v[0] = b[0] & 3, v[1] = b[1] & 7, v[2] = b[0] >> 4, v[3] = (b[0] >> 2) & 3;
  v[4] = b[1] >> 7, v[5] = (b[1] >> 6) & 1, v[6] = (b[1] >> 3) & 7;
}

// Slots: foreground 0-2 and its opacity 3, background 4-6 and its opacity 7, edge 8-10.
const Field kPenColor[] = {
    {L"ForegroundColor", Kind::Colour, nullptr},  {L"ForegroundOpacity", Kind::Word, &CC708_OpacityNames},
    {L"BackgroundColor", Kind::Colour, nullptr},  {L"BackgroundOpacity", Kind::Word, &CC708_OpacityNames},
    {L"EdgeColor", Kind::Colour, nullptr},
};
// Opacity takes the top two bits, then red, green and blue: opacity 3 with black is 0xC0, opacity
// 0 with (3, 3, 3) is 0x3F.
uint8_t ColourByte(int opacity, const int* rgb) {
  return static_cast<uint8_t>((opacity & 3) << 6 | (rgb[0] & 3) << 4 | (rgb[1] & 3) << 2 | (rgb[2] & 3));
}
void ColourOf(uint8_t b, int* rgb) { rgb[0] = (b >> 4) & 3, rgb[1] = (b >> 2) & 3, rgb[2] = b & 3; }
void PackColor(const int* v, uint8_t* b) {
  b[0] = ColourByte(v[3], v);
  b[1] = ColourByte(v[7], v + 4);
  // The edge has no opacity field, so its top bits go out as 0 and are ignored on reading.
  b[2] = ColourByte(0, v + 8);
}
void UnpackColor(const uint8_t* b, int* v) {
  ColourOf(b[0], v), v[3] = b[0] >> 6;
  ColourOf(b[1], v + 4), v[7] = b[1] >> 6;
  ColourOf(b[2], v + 8);
}

const Field kPenLocation[] = {{L"Row", Kind::Number, nullptr}, {L"Column", Kind::Number, nullptr}};
void PackLocation(const int* v, uint8_t* b) { b[0] = v[0] & 15, b[1] = v[1] & 63; }
void UnpackLocation(const uint8_t* b, int* v) { v[0] = b[0] & 15, v[1] = b[1] & 63; }

const Field kWindowAttributes[] = {
    {L"Justify", Kind::Word, &CC708_JustifyNames},
    {L"PrintDirection", Kind::Word, &CC708_DirectionNames},
    {L"ScrollDirection", Kind::Word, &CC708_DirectionNames},
    {L"WordWrap", Kind::Word, &CC708_YesNoNames},
    {L"DisplayEffect", Kind::Word, &CC708_DisplayEffectNames},
    {L"EffectDirection", Kind::Word, &CC708_DirectionNames},
    {L"EffectSpeed", Kind::EffectSpeed, nullptr},
    {L"FillColor", Kind::Colour, nullptr},
    {L"FillOpacity", Kind::Word, &CC708_OpacityNames},
    {L"BorderType", Kind::Word, &CC708_BorderTypeNames},
    {L"BorderColor", Kind::Colour, nullptr},
};
// v: justify 0, print 1, scroll 2, wrap 3, effect 4, effect direction 5,
// speed 6, fill colour 7-9, fill opacity 10, border type 11, border colour 12-14.
void PackWindow(const int* v, uint8_t* b) {
  b[0] = ColourByte(v[10], v + 7);
  // The border type needs three bits: ColourByte keeps the low two, and the next line puts the
  // third in bit 7. Type 5 adds 0x40 here and 0x80 there, and UnpackWindow joins them to 5 again.
  b[1] = ColourByte(v[11], v + 12);
  b[2] = static_cast<uint8_t>(((v[11] >> 2) & 1) << 7 | (v[3] & 1) << 6 | (v[1] & 3) << 4 | (v[2] & 3) << 2 | (v[0] & 3));
  b[3] = static_cast<uint8_t>((v[6] & 15) << 4 | (v[5] & 3) << 2 | (v[4] & 3));
}
void UnpackWindow(const uint8_t* b, int* v) {
  ColourOf(b[0], v + 7), v[10] = b[0] >> 6;
  ColourOf(b[1], v + 12), v[11] = (b[1] >> 6) | ((b[2] >> 7) << 2);
  v[3] = (b[2] >> 6) & 1, v[1] = (b[2] >> 4) & 3, v[2] = (b[2] >> 2) & 3, v[0] = b[2] & 3;
  v[6] = b[3] >> 4, v[5] = (b[3] >> 2) & 3, v[4] = b[3] & 3;
}
// Runs only when bytes are turned into text; 0 selects the first word of a list.
void TidyWindow(int* v) {
  if (v[4] == kSnapOnlyDisplayEffect) v[4] = 0;
  if (v[11] > kLastBorderType) v[11] = 0;
}

const Field kDefineWindow[] = {
    {L"Priority", Kind::Number, nullptr},          {L"AnchorPoint", Kind::Number, nullptr},
    {L"AnchorRelative", Kind::Word, &CC708_YesNoNames}, {L"AnchnorVertical", Kind::Number, nullptr},
    {L"AnchorHorizontal", Kind::Number, nullptr},  {L"Rows", Kind::Number, nullptr},
    {L"Columns", Kind::Number, nullptr},           {L"RowLocked", Kind::Word, &CC708_YesNoNames},
    {L"ColumnLocked", Kind::Word, &CC708_YesNoNames}, {L"Visible", Kind::Word, &CC708_YesNoNames},
    {L"StyleID", Kind::Number, nullptr},           {L"PenID", Kind::Number, nullptr},
};
// The window number is in the command code, not in these bytes. AnchorPoint(7) with Rows(2) packs
// to 0x72, Columns(31) to 0x1F, and StyleID(2) with PenID(1) to 0x11.
void PackDefine(const int* v, uint8_t* b) {
  b[0] = static_cast<uint8_t>((v[9] & 1) << 5 | (v[7] & 1) << 4 | (v[8] & 1) << 3 | (v[0] & 7));
  b[1] = static_cast<uint8_t>((v[2] & 1) << 7 | (v[3] & 127));
  b[2] = static_cast<uint8_t>(v[4] & 255);
  b[3] = static_cast<uint8_t>((v[1] & 15) << 4 | (v[5] & 15));
  b[4] = static_cast<uint8_t>(v[6] & 63);
  b[5] = static_cast<uint8_t>((v[10] & 7) << 3 | (v[11] & 7));
}
void UnpackDefine(const uint8_t* b, int* v) {
  v[9] = (b[0] >> 5) & 1, v[7] = (b[0] >> 4) & 1, v[8] = (b[0] >> 3) & 1, v[0] = b[0] & 7;
  v[2] = b[1] >> 7, v[3] = b[1] & 127, v[4] = b[2];
  v[1] = b[3] >> 4, v[5] = b[3] & 15, v[6] = b[4] & 63;
  v[10] = (b[5] >> 3) & 7, v[11] = b[5] & 7;
}
void TidyDefine(int* v) {
  // Four bits can hold up to 15, and a number has no word list to fall back on, so 9 to 15 become
  // 0.
  if (v[1] > kMaxAnchorPoint) v[1] = 0;
}

template <size_t N>
constexpr int CountOf(const Field (&)[N]) {
  return static_cast<int>(N);
}

const CC708KeywordCommand kCc708ParamsCommands[] = {
    {0x90, 0x90, kPenAttributes, CountOf(kPenAttributes), 2, PackPen, UnpackPen, nullptr},
    {0x91, 0x91, kPenColor, CountOf(kPenColor), 3, PackColor, UnpackColor, nullptr},
    {0x92, 0x92, kPenLocation, CountOf(kPenLocation), 2, PackLocation, UnpackLocation, nullptr},
    {0x97, 0x97, kWindowAttributes, CountOf(kWindowAttributes), 4, PackWindow, UnpackWindow, TidyWindow},
    {0x98, 0x9F, kDefineWindow, CountOf(kDefineWindow), 6, PackDefine, UnpackDefine, TidyDefine},
};

// The word of a value; the list's first word for a value it has no word for.
const wchar_t* WordOf(const CC708WordList& list, int value) {
  return value >= 0 && value < list.count ? list.words[value] : list.words[0];
}

// The match is exact and case-sensitive. The length is compared first because the word is not
// terminated in the text; an unknown word gives 0.
int ValueOfWord(const CC708WordList& list, const wchar_t* word, size_t length) {
  for (int i = 0; i < list.count; ++i) {
    if (wcslen(list.words[i]) == length && wmemcmp(list.words[i], word, length) == 0) return i;
  }
  return 0;
}

int NumberAfterParenthesis(const wchar_t* from) {
  const wchar_t* open = wcschr(from, L'(');
  return open ? static_cast<int>(wcstol(open + 1, nullptr, 10)) : 0;
}

}  // namespace

// Null tells the caller that the code is no keyword command; otherwise the pointer is into the
// static table and is not freed.
const CC708KeywordCommand* CC708_KeywordCommandOf(uint8_t code) {
  for (const CC708KeywordCommand& c : kCc708ParamsCommands) {
    if (code >= c.firstCode && code <= c.lastCode) return &c;
  }
  return nullptr;
}

std::wstring CC708_FormatParameters(const CC708KeywordCommand* command, const uint8_t* bytes) {
  // The window attributes fill 15 slots, so kCc708MaxFieldValues must be no less.
  Values v = {};
  command->unpack(bytes, v);
  if (command->tidy) command->tidy(v);
  std::wstring text;
  int at = 0;
  for (int f = 0; f < command->fieldCount; ++f) {
    const Field& field = command->fields[f];
    if (f) text += kSeparator;
    text += field.keyword;
    wchar_t value[64];
    switch (field.kind) {
      case Kind::Number:
        swprintf(value, 64, L"(%d)", v[at++]);
        break;
      case Kind::EffectSpeed:
        swprintf(value, 64, L"((%d)*0.5Seconds)", v[at++]);
        break;
      case Kind::Colour:
        swprintf(value, 64, L"Red(%1d)Green(%1d)Blue(%1d)", v[at], v[at + 1], v[at + 2]);
        at += kColourParts;
        break;
      case Kind::Word:
        swprintf(value, 64, L"(%ls)", WordOf(*field.words, v[at++]));
        break;
    }
    text += value;
  }
  return text;
}

void CC708_ParseParameters(const CC708KeywordCommand* command, const wchar_t* text, uint8_t* bytes) {
  Values v = {};
  int at = 0;
  for (int f = 0; f < command->fieldCount; ++f) {
    const Field& field = command->fields[f];
    const int parts = field.kind == Kind::Colour ? kColourParts : 1;
    // The first occurrence counts, wherever it stands, so fields may be reordered or left out. A
    // keyword must therefore not be contained in another keyword or word of its command.
    const wchar_t* found = wcsstr(text, field.keyword);
    if (found) {
      const wchar_t* after = found + wcslen(field.keyword);
      switch (field.kind) {
        case Kind::Number:
          v[at] = NumberAfterParenthesis(after);
          break;
        case Kind::EffectSpeed: {
          // "((n)*0.5Seconds)": the number after the two opening parentheses.
          size_t skip = 0;
          while (skip < 2 && after[skip]) ++skip;
          v[at] = static_cast<int>(wcstol(after + skip, nullptr, 10));
          break;
        }
        case Kind::Colour: {
          const wchar_t* p = after;
          for (int c = 0; c < kColourParts && p; ++c) {
            p = wcschr(p, L'(');
            if (!p) break;
            ++p;
            // Takes one digit per parenthesis by position, without checking the colour names:
            // "Red(3)Green(0)Blue(3)" gives 3, 0, 3.
            if (*p >= L'0' && *p <= L'9') v[at + c] = *p - L'0';
          }
          break;
        }
        case Kind::Word: {
          if (*after) {
            // Skips the opening parenthesis; the word runs to the closing one, so it may contain
            // blanks.
            const wchar_t* word = after + 1;
            const wchar_t* close = wcschr(word, L')');
            const size_t length = close ? static_cast<size_t>(close - word) : wcslen(word);
            v[at] = ValueOfWord(*field.words, word, length);
          }
          break;
        }
      }
    }
    // Advances for a missing keyword too, whose value stays 0; otherwise later values would land
    // in the wrong slots.
    at += parts;
  }
  command->pack(v, bytes);
}
