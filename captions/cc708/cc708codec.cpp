/*
 * Turns 708 markup into a record of service bytes, reads such a record back as markup or plain
 * text, and rewrites 608 markup as 708 markup for one window. The encoder and both decoders rely
 * on CC708_ParameterLength for the number of bytes after a code, so what is written can be stepped
 * through again. ParseTokenParameters and ParameterText are counterparts, and both hand keyword
 * commands to the field tables behind CC708_KeywordCommandOf. The 608 rewrite yields text, not
 * bytes, so its result still has to go through CC708_MarkupToData.
 */
#include "captions/cc708/cc708codec.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "captions/cc708/cc708params.h"
#include "captions/tables/cc608tables.h"
#include "captions/tables/cc708tables.h"
#include "captions/tables/cc708vocabulary.h"

namespace {

constexpr size_t kTokenUnits = 514;  // at most 513 characters
constexpr size_t kStartBytes = 1024;
constexpr uint8_t kCodeCR = 0x0D;
constexpr uint8_t kCodeP16 = 0x18;
constexpr uint8_t kFirstWindowList = 0x88, kLastWindowList = 0x8C;
constexpr uint8_t kCodeDelay = 0x8D;
constexpr uint8_t kFirstUnassigned = 0x93, kLastUnassigned = 0x96;
constexpr int kWindowCount = 8;
constexpr wchar_t kCc708CodecLineBreak[] = L"[br]";

bool IsC1(uint8_t code) { return code >= 0x80 && code <= 0x9F; }

// The bytes of one command's parameters from its token's parameter text
// (what follows the command word).
void ParseTokenParameters(uint8_t code, const wchar_t* parameters, std::vector<uint8_t>* out) {
  // The table's length decides how many bytes go out, whatever the text holds, so a decoder stays
  // in step. It must not exceed the eight bytes of the buffer.
  const int count = CC708_ParameterLength(code);
  // Zero-filled so that a missing parameter is sent as 0 instead of shortening the command.
  uint8_t bytes[8] = {};
  if (code >= kFirstWindowList && code <= kLastWindowList) {
    // After the first character following the word, up to ")": its digits 0-7.
    const wchar_t* p = *parameters ? parameters + 1 : parameters;
    // For " (023)" the blank is skipped, the parenthesis is no digit, and the digits set bits 0, 2
    // and 3, giving 0x0D. The digits 8 and 9 name no window and are passed over.
    for (; *p && *p != L')'; ++p) {
      if (*p >= L'0' && *p < L'0' + kWindowCount) bytes[0] |= static_cast<uint8_t>(1u << (*p - L'0'));
    }
  } else if (code == kCodeDelay) {
    const wchar_t* open = wcschr(parameters, L'(');
    // The number counts tenths of a second: "(20)*0.1seconds" gives 20, as wcstol stops at the
    // closing parenthesis.
    bytes[0] = static_cast<uint8_t>(open ? wcstol(open + 1, nullptr, 10) : 0);
  } else if (const CC708KeywordCommand* command = CC708_KeywordCommandOf(code)) {
    CC708_ParseParameters(command, parameters, bytes);
  } else if (code == kCodeP16) {
    // The two characters after the word and its blank, as written by the decoder.
    const wchar_t* p = *parameters ? parameters + 1 : parameters;
    for (int i = 0; i < 2 && p[i] && p[i] != L'}'; ++i) bytes[i] = static_cast<uint8_t>(p[i]);
  }
  out->insert(out->end(), bytes, bytes + count);
}

// The parameter text of a command from its bytes; empty for none.
std::wstring ParameterText(uint8_t code, const uint8_t* bytes) {
  if (code >= kFirstWindowList && code <= kLastWindowList) {
    std::wstring set = L"(";
    for (int w = 0; w < kWindowCount; ++w) {
      if (bytes[0] & (1u << w)) set += static_cast<wchar_t>(L'0' + w);
    }
    if (bytes[0] == 0) set += L'0';
    return set + L")";
  }
  if (code == kCodeDelay) {
    wchar_t text[32];
    swprintf(text, 32, L"(%d)*0.1seconds", bytes[0]);
    return text;
  }
  if (const CC708KeywordCommand* command = CC708_KeywordCommandOf(code)) return CC708_FormatParameters(command, bytes);
  if (code == kCodeP16) return std::wstring{static_cast<wchar_t>(bytes[0]), static_cast<wchar_t>(bytes[1])};
  return {};
}

// Takes the service index, not the service number. Start and display get the same time, which a
// caller may overwrite.
CCLib::CaptionData* NewRecord(const std::vector<uint8_t>& bytes, uint32_t service, int64_t time) {
  auto* record = static_cast<CCLib::CaptionData*>(calloc(1, CCLib::kCaptionDataHeaderSize + bytes.size() + 1));
  if (!record) return nullptr;
  record->kind = CCLib::kCaptionDataKind;
  record->size = static_cast<uint32_t>(CCLib::kCaptionDataHeaderSize + bytes.size());
  record->standard = CCLib::kCaptionStandard708;
  record->channel = service;
  record->mode = 0;
  record->start = record->display = time;
  memcpy(record->data, bytes.data(), bytes.size());
  return record;
}

wchar_t* NewString(const std::wstring& text) {
  auto* copy = static_cast<wchar_t*>(calloc(text.size() + 1, sizeof(wchar_t)));
  if (copy) wmemcpy(copy, text.data(), text.size());
  return copy;
}

}  // namespace

// Walks the markup once: a brace token whose word is a known command becomes its code and
// parameter bytes, and the rest is encoded character by character. The request's length bounds the
// walk, not a terminator.
HRESULT CC708_MarkupToData(const CCLib::Caption708Text* request, CCLib::CaptionData** out) {
  if (out) *out = nullptr;
  if (!out || !request || !request->text || request->length <= 0 || request->service < 0 ||
      static_cast<uint32_t>(request->service) > CCLib::kCaption708MaxService) {
    return E_INVALIDARG;
  }
  try {
    std::vector<uint8_t> bytes;
    bytes.reserve(kStartBytes);
    const wchar_t* text = request->text;
    const size_t length = static_cast<size_t>(request->length);
    wchar_t token[kTokenUnits];
    for (size_t i = 0; i < length;) {
      size_t tokenLength = 0;
      // A brace that yields no token, or a token with an unknown word, falls through to the
      // character path below, which consumes the brace alone and then reads what follows as text.
      if (text[i] == L'{' && CC708_ExtractToken(text + i, length - i, token, kTokenUnits, &tokenLength)) {
        const wchar_t* word = token + 1;
        size_t wordLength = 0;
        while (word[wordLength] && word[wordLength] != L' ' && word[wordLength] != L'}') ++wordLength;
        const int row = CC708_FindCommandByText(word, wordLength);
        if (row != kCc708NoRow) {
          const uint8_t code = CC708_Command(row).code;
          bytes.push_back(code);
          // The parameter text: what follows the word, without the closing brace.
          token[tokenLength - 1] = 0;
          // Other codes, such as CR, go out alone even when their token carries parameter text.
          if (IsC1(code) || code == kCodeP16) ParseTokenParameters(code, word + wordLength, &bytes);
          i += tokenLength;
          continue;
        }
      }
      const wchar_t c = text[i++];
      if (!CC708_IsCharInTable(c)) continue;
      const uint16_t code = CC708_UnicodeToChar(c);
      // An extended character has a two-byte code, sent high byte first: 0x1039 goes out as 0x10,
      // 0x39, and the decoders add 0x1000 to the second byte to get it back.
      if (code > 0xFF) bytes.push_back(static_cast<uint8_t>(code >> 8));
      bytes.push_back(static_cast<uint8_t>(code));
    }
    if (bytes.empty()) return S_OK;
    CCLib::CaptionData* record = NewRecord(bytes, static_cast<uint32_t>(request->service), request->time);
    if (!record) return E_OUTOFMEMORY;
    *out = record;
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT CC708_DataToMarkup(const CCLib::CaptionData* record, CCLib::Caption708Text* out, bool mnemonics) {
  if (out) *out = CCLib::Caption708Text{};
  if (!record || !out || record->standard != CCLib::kCaptionStandard708 ||
      (record->channel & 0xFF) > CCLib::kCaption708MaxService) {
    return E_INVALIDARG;
  }
  // Guards the unsigned subtraction below, which would wrap for a size under 40.
  if (record->size <= CCLib::kCaptionDataHeaderSize) return E_UNEXPECTED;
  try {
    const uint8_t* data = record->data;
    const size_t size = record->size - CCLib::kCaptionDataHeaderSize;
    std::wstring markup;
    for (size_t i = 0; i < size;) {
      const uint8_t code = data[i];
      const size_t parameters = static_cast<size_t>(CC708_ParameterLength(code));
      // Checked before a parameter byte is read. A command cut off by the end of the data fails
      // the whole record here, while CC708_DataToText keeps the text found so far.
      if (i + 1 + parameters > size) return E_UNEXPECTED;
      const uint8_t* bytes = data + i + 1;
      i += 1 + parameters;
      if ((code >= 0x20 && code <= 0x7F) || code >= 0xA0) {
        markup += static_cast<wchar_t>(CC708_CharToUnicode(code));
        continue;
      }
      if (code == kCc708Ext1) {
        markup += static_cast<wchar_t>(CC708_CharToUnicode(static_cast<uint16_t>(0x1000 + bytes[0])));
        continue;
      }
      if (code >= kFirstUnassigned && code <= kLastUnassigned) return E_UNEXPECTED;
      const int row = CC708_FindCommandByCode(code);
      if (row == kCc708NoRow) continue;  // other C0 codes
      const std::wstring parameterText = ParameterText(code, bytes);
      markup += L'{';
      markup += mnemonics ? CC708_Command(row).mnemonic : CC708_Command(row).name;
      if (!parameterText.empty()) markup += L' ' + parameterText;
      markup += L'}';
    }
    wchar_t* text = nullptr;
    // A record that holds only skipped codes succeeds with null text and length 0.
    if (!markup.empty()) {
      text = NewString(markup);
      if (!text) return E_OUTOFMEMORY;
    }
    out->time = record->display;
    out->service = static_cast<int32_t>(record->channel & 0xFF);
    out->text = text;
    out->length = static_cast<int32_t>(markup.size());
    out->mnemonics = mnemonics ? 1 : 0;
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

// Keeps characters and line breaks and steps over other commands together with their parameters.
// The count pointer may be null, the text pointer may not.
HRESULT CC708_DataToText(const CCLib::CaptionData* record, wchar_t** text, int32_t* count) {
  if (text) *text = nullptr;
  if (count) *count = 0;
  if (!record || !text || record->kind != CCLib::kCaptionDataKind || record->standard != CCLib::kCaptionStandard708 ||
      record->size <= CCLib::kCaptionDataHeaderSize) {
    return E_INVALIDARG;
  }
  try {
    const uint8_t* data = record->data;
    const size_t size = record->size - CCLib::kCaptionDataHeaderSize;
    std::wstring plain;
    for (size_t i = 0; i < size;) {
      const uint8_t code = data[i];
      const size_t parameters = static_cast<size_t>(CC708_ParameterLength(code));
      // A truncated last command is no error here: its parameters are not read, and the advance
      // carries i past the end, which stops the loop.
      const bool complete = i + 1 + parameters <= size;
      if ((code >= 0x20 && code <= 0x7F) || code >= 0xA0) {
        plain += static_cast<wchar_t>(CC708_CharToUnicode(code));
      } else if (code == kCc708Ext1 && complete) {
        plain += static_cast<wchar_t>(CC708_CharToUnicode(static_cast<uint16_t>(0x1000 + data[i + 1])));
      } else if (code == kCodeP16 && complete) {
        // P16 carries one 16-bit character, high byte first: 0x4E, 0x2D gives 0x4E2D.
        plain += static_cast<wchar_t>(data[i + 1] << 8 | data[i + 2]);
      } else if (code == kCodeCR) {
        plain += kCc708CodecLineBreak;
      }
      i += 1 + parameters;
    }
    if (plain.empty()) return E_FAIL;
    wchar_t* result = NewString(plain);
    if (!result) return E_OUTOFMEMORY;
    *text = result;
    if (count) *count = static_cast<int32_t>(plain.size());
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

namespace {

// How far past an opening brace the closing one is looked for, so a stray brace does not scan the
// rest of a long text.
constexpr size_t kMaxTokenScan = 128;
constexpr wchar_t kDeleteAll[] = L"{DLW (01234567)}";
constexpr wchar_t kHideAll[] = L"{HDW (01234567)}";
// Comes last. The window is defined with Visible(NO) and filled while hidden, so the finished
// caption appears at once.
constexpr wchar_t kShowWindow0[] = L"{DSW (0)}";
// AnchnorVertical must keep this spelling, because CC708_ParseParameters searches for exactly that
// keyword and would encode 0 on a miss. The two placeholders take the anchor point and the
// vertical position.
constexpr wchar_t kWindowDefinition[] =
    L"{DF0 Priority(0) | AnchorPoint(%1d) | AnchorRelative(YES) | AnchnorVertical(%2d) | AnchorHorizontal(50) | "
    L"Rows(2) | Columns(31) | RowLocked(NO) | ColumnLocked(NO) | Visible(NO) | StyleID(2) | PenID(1)}"
    L"{SWA Justify(CENTER) | PrintDirection(LEFT_TO_RIGHT) | ScrollDirection(BOTTOM_TO_TOP) | WordWrap(NO) | "
    L"DisplayEffect(WIPE) | EffectDirection(LEFT_TO_RIGHT) | EffectSpeed((1)*0.5Seconds) | "
    L"FillColorRed(1)Green(1)Blue(1) | FillOpacity(TRANSPARENT) | BorderType(NONE) | BorderColorRed(1)Green(1)Blue(1)}";
// The placeholders are, in order, italics, underline, foreground red, green, blue and opacity,
// then the same four for the background. PenPairText has to pass its arguments in this order.
constexpr wchar_t kPenPair[] =
    L"{SPA PenSize(STANDARD) | FontStyle(Monospaced with serifs) | TextTag(Dialog) | Offset(NORMAL) | Italics(%ls) | "
    L"Underline(%ls) | EdgeType(NONE)}{SPC ForegroundColorRed(%1d)Green(%1d)Blue(%1d) | ForegroundOpacity(%ls) | "
    L"BackgroundColorRed(%1d)Green(%1d)Blue(%1d) | BackgroundOpacity(%ls) | EdgeColorRed(1)Green(1)Blue(1)}";
constexpr int kOpacitySolid = 0, kOpacityTranslucent = 2, kOpacityTransparent = 3;

struct Colour {
  int r, g, b;
  bool operator==(const Colour&) const = default;
};
struct NamedColour {
  const wchar_t* name;
  Colour colour;
};
// In the order the pen words are tested.
constexpr NamedColour kColours[] = {{L"Blk", {0, 0, 0}}, {L"Wh", {3, 3, 3}}, {L"Gr", {0, 3, 0}}, {L"Bl", {0, 0, 3}},
                                    {L"Cy", {0, 3, 3}},  {L"Rd", {3, 0, 0}}, {L"Yl", {3, 3, 0}}, {L"Ma", {3, 0, 3}}};

// The pen for the next character. CC708_From608Markup compares it with the pen last sent, and the
// defaulted comparison makes a newly added field take part in that test by itself.
struct PenState {
  Colour foreground{3, 3, 3};
  int foregroundOpacity = kOpacitySolid;
  Colour background{0, 0, 0};
  int backgroundOpacity = kOpacityTransparent;
  bool italics = false, underline = false;
  bool operator==(const PenState&) const = default;
};

bool EndsWith(const std::wstring& s, const wchar_t* end) {
  const size_t n = wcslen(end);
  return s.size() >= n && s.compare(s.size() - n, n, end) == 0;
}
bool Contains(const std::wstring& s, const wchar_t* part) { return s.find(part) != std::wstring::npos; }

// A row code's pen: its colour, underline and italics from its ending.
void PenOfRowCode(const std::wstring& mnemonic, PenState* pen) {
  // No ending is the tail of another, so the order of this table does not matter. "{R15In08Wh}"
  // ends in "Wh}" and gives white without underline.
  struct Ending {
    const wchar_t* end;
    int colour;  // index into kColours
    bool underline, italics;
  };
  static const Ending kEndings[] = {{L"WhU}", 1, true, false}, {L"WhIU}", 1, true, true}, {L"WhI}", 1, false, true},
                                    {L"Wh}", 1, false, false}, {L"GrU}", 2, true, false}, {L"Gr}", 2, false, false},
                                    {L"BlU}", 3, true, false}, {L"Bl}", 3, false, false}, {L"CyU}", 4, true, false},
                                    {L"Cy}", 4, false, false}, {L"RdU}", 5, true, false}, {L"Rd}", 5, false, false},
                                    {L"YlU}", 6, true, false}, {L"Yl}", 6, false, false}, {L"MaU}", 7, true, false},
                                    {L"Ma}", 7, false, false}};
  for (const Ending& e : kEndings) {
    if (!EndsWith(mnemonic, e.end)) continue;
    pen->foreground = kColours[e.colour].colour;
    pen->underline = e.underline;
    if (e.italics) pen->italics = true;
    return;
  }
}

// Mid-row codes and the other "Txt}" codes; then background codes.
void PenOfCommand(const std::wstring& mnemonic, PenState* pen) {
  if (Contains(mnemonic, L"Txt}")) {
    pen->underline = Contains(mnemonic, L"UTxt}");
    for (const NamedColour& c : kColours) {
      // Blk has to stay ahead of Bl in kColours: "{Bl" is also a prefix of a Blk mnemonic, so the
      // other order would turn black into blue.
      if (mnemonic.compare(0, wcslen(c.name) + 1, std::wstring(L"{") + c.name) == 0) {
        pen->foreground = c.colour;
        return;
      }
    }
    if (mnemonic.compare(0, 3, L"{IU") == 0) {
      pen->italics = pen->underline = true;
    } else if (mnemonic.compare(0, 2, L"{I") == 0) {
      pen->italics = true;
    }
    return;
  }
  if (!Contains(mnemonic, L"{Bg")) return;
  if (Contains(mnemonic, L"Semi}")) pen->backgroundOpacity = kOpacityTranslucent;
  if (mnemonic == L"{BgTran}") pen->backgroundOpacity = kOpacityTransparent;
  for (const NamedColour& c : kColours) {
    if (Contains(mnemonic.substr(3), c.name)) {
      pen->background = c.colour;
      return;
    }
  }
}

std::wstring PenPairText(const PenState& pen) {
  wchar_t text[600];
  swprintf(text, 600, kPenPair, pen.italics ? L"YES" : L"NO", pen.underline ? L"YES" : L"NO", pen.foreground.r,
           pen.foreground.g, pen.foreground.b, CC708_OpacityNames.words[pen.foregroundOpacity], pen.background.r,
           pen.background.g, pen.background.b, CC708_OpacityNames.words[pen.backgroundOpacity]);
  return text;
}

}  // namespace

// The output order is delete, define, pen and text, hide, show. "{RCL}{R15In08Wh}AB" gives the
// delete, window 0 with anchor 7 and vertical 92, one pen pair, AB, the hide of all windows and
// the show of window 0.
HRESULT CC708_From608Markup(const wchar_t* markup608, wchar_t** markup708) {
  if (markup708) *markup708 = nullptr;
  if (!markup608 || !markup708) return E_INVALIDARG;
  try {
    const size_t length = wcslen(markup608);
    std::wstring out = kDeleteAll;
    PenState pen, written;
    bool haveWritten = false, windowDefined = false;
    size_t i = 0;
    while (i < length && markup608[i] != L'{') ++i;  // text before the first token
    while (i < length) {
      if (markup608[i] == L'{' && i + 1 < length) {
        size_t close = i + 1;
        while (close < length && close - i < kMaxTokenScan && markup608[close] != L'}') ++close;
        if (close < length && markup608[close] == L'}') {
          // This lookup gets the token with both braces, unlike the 708 lookup, which gets the
          // bare word.
          int row = CC608_FindCommandByText(markup608 + i, close + 1 - i);
          if (row != kCc608NoRow) {
            const std::wstring mnemonic = CC608_Command(row).mnemonic;
            i = close + 1;
            if (mnemonic.size() >= 5 && mnemonic.compare(0, 2, L"{R") == 0 && iswdigit(mnemonic[2]) &&
                iswdigit(mnemonic[3])) {
              // The first row code defines the window and alone sets its position; a later one
              // only starts a new line in it.
              if (!windowDefined) {
                pen = PenState{};  // solid white on transparent, no italics or underline
                const int captionRow = (mnemonic[2] - L'0') * 10 + (mnemonic[3] - L'0');
                // Rows below 5 use anchor 1 at 10, rows 5 to 9 anchor 4 at 50, and the rest anchor
                // 7 at 92, so row 15 lands at the bottom.
                const int anchor = captionRow < 5 ? 1 : captionRow < 10 ? 4 : 7;
                const int vertical = captionRow < 5 ? 10 : captionRow < 10 ? 50 : 92;
                wchar_t definition[1024];
                swprintf(definition, 1024, kWindowDefinition, anchor, vertical);
                out += definition;
                windowDefined = true;
              } else {
                out += L"{CR}";
              }
              PenOfRowCode(mnemonic, &pen);
            } else {
              // A code without a pen meaning, such as {EDM}, changes nothing here and leaves no
              // trace in the output.
              PenOfCommand(mnemonic, &pen);
            }
            continue;
          }
        }
      }
      const wchar_t c = markup608[i++];
      // Pen codes are sent just before a character that needs them, so a run of 608 codes costs
      // one pair. haveWritten forces the first pair, since written starts out equal to the default
      // pen.
      if (!haveWritten || !(pen == written)) {
        if (windowDefined) {
          out += PenPairText(pen);
          written = pen;
          haveWritten = true;
        }
      }
      // Characters ahead of the first row code have no window to go to and are dropped.
      if (windowDefined) out += c;
    }
    // Without a row code the result is just the delete and this hide.
    out += kHideAll;
    if (windowDefined) out += kShowWindow0;
    wchar_t* result = NewString(out);
    if (!result) return E_OUTOFMEMORY;
    *markup708 = result;
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}
