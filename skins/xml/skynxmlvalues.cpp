#include "skins/xml/skynxmlvalues.h"

#include <cwctype>
#include <string_view>
#include <vector>

#include "kernel/vocabulary/results.h"

namespace {

using View = std::wstring_view;

constexpr WSKYN_XML_KEYWORD kStockFontRows[] = {
    {L"DEFAULT", 100}, {L"DEFAULT_BOLD", 104}, {L"CAPTION", 140}, {L"CAPTION_SMALL", 141},
    {L"MENU", 142},    {L"SELECTED", 142},     {L"STATUS", 143},  {L"MESSAGE", 144},
    {L"ICON", 145},    {L"ICON_BOLD", 146},    {L"LIST", 145},    {L"LIST_BOLD", 146},
};
constexpr WSKYN_XML_KEYWORD kFontStyleRows[] = {{L"BOLD", 1}, {L"ITALIC", 2}, {L"UNDERLINE", 4}, {L"STRIKEOUT", 8}};
constexpr WSKYN_XML_KEYWORD kTextPropRows[] = {{L"ALLCAPS", 2}};
constexpr WSKYN_XML_KEYWORD kThemeRows[] = {{L"BUTTON", 1}};
constexpr WSKYN_XML_KEYWORD kThemePartRows[] = {{L"BP_PUSHBUTTON", 1}};
constexpr WSKYN_XML_KEYWORD kThemeStateRows[] = {{L"PBS_NORMAL", 1}};
constexpr WSKYN_XML_KEYWORD kGradientModeRows[] = {{L"HORIZONTAL", 0}, {L"VERTICAL", 1}};
constexpr WSKYN_XML_KEYWORD kPatternTypeRows[] = {{L"SINGLEDOTS", 0}};
constexpr WSKYN_XML_KEYWORD kPatternModeRows[] = {
    {L"PATCOPY", static_cast<int32_t>(PATCOPY)},     {L"PATINVERT", static_cast<int32_t>(PATINVERT)},
    {L"DSTINVERT", static_cast<int32_t>(DSTINVERT)}, {L"BLACKNESS", static_cast<int32_t>(BLACKNESS)},
    {L"WHITENESS", static_cast<int32_t>(WHITENESS)},
};
constexpr WSKYN_XML_KEYWORD kControlRows[] = {{L"BUTTON", 1}, {L"SCROLLBAR", 13}, {L"TOOLBAR", 3},  {L"TAB", 8},
                                              {L"COMBOBOX", 15}, {L"TREEVIEW", 11}, {L"TRACKBAR", 9}};
constexpr WSKYN_XML_KEYWORD kControlPartRows[] = {
    {L"BP_PUSHBUTTON", 1},      {L"BP_CHECKBOX", 3},         {L"SBP_ARROWBTN", 1},
    {L"SBP_THUMBBTNHORZ", 2},   {L"SBP_THUMBBTNVERT", 3},    {L"SBP_LOWERTRACKHORZ", 4},
    {L"SBP_UPPERTRACKHORZ", 5}, {L"SBP_LOWERTRACKVERT", 6},  {L"SBP_UPPERTRACKVERT", 7},
    {L"SBP_GRIPPERHORZ", 8},    {L"SBP_GRIPPERVERT", 9},     {L"SBP_SIZEBOX", 10},
    {L"TP_BUTTON", 1},          {L"TP_SPLITBUTTON", 3},      {L"TP_SPLITBUTTONDROPDOWN", 4},
    {L"TABP_TABITEM", 1},       {L"CP_DROPDOWNBUTTON", 1},   {L"TVP_GLYPH", 2},
    {L"TKP_TRACK", 1},          {L"TKP_THUMB", 3},
};
constexpr WSKYN_XML_KEYWORD kExpandRows[] = {
    {L"TILE", 0},           {L"STRETCH", 1},          {L"TILEY_STRETCHX", 2},         {L"TILEX_STRETCHY", 3},
    {L"STRETCH_BICUBIC", 5}, {L"TILEY_STRETCHX_BICUBIC", 6}, {L"TILEX_STRETCHY_BICUBIC", 7},
};

constexpr WSKYN_XML_KEYWORD kSystemColourRows[] = {
    {L"COLOR_SCROLLBAR", 0},
    {L"COLOR_BACKGROUND", 1},
    {L"COLOR_ACTIVECAPTION", 2},
    {L"COLOR_INACTIVECAPTION", 3},
    {L"COLOR_MENU", 4},
    {L"COLOR_WINDOW", 5},
    {L"COLOR_WINDOWFRAME", 6},
    {L"COLOR_MENUTEXT", 7},
    {L"COLOR_WINDOWTEXT", 8},
    {L"COLOR_CAPTIONTEXT", 9},
    {L"COLOR_ACTIVEBORDER", 10},
    {L"COLOR_INACTIVEBORDER", 11},
    {L"COLOR_APPWORKSPACE", 12},
    {L"COLOR_HIGHLIGHT", 13},
    {L"COLOR_HIGHLIGHTTEXT", 14},
    {L"COLOR_BTNFACE", 15},
    {L"COLOR_BTNSHADOW", 16},
    {L"COLOR_GRAYTEXT", 17},
    {L"COLOR_BTNTEXT", 18},
    {L"COLOR_INACTIVECAPTIONTEXT", 19},
    {L"COLOR_BTNHIGHLIGHT", 20},
    {L"COLOR_3DDKSHADOW", 21},
    {L"COLOR_3DLIGHT", 22},
    {L"COLOR_INFOTEXT", 23},
    {L"COLOR_INFOBK", 24},
    {L"COLOR_HOTLIGHT", 26},
    {L"COLOR_GRADIENTACTIVECAPTION", 27},
    {L"COLOR_GRADIENTINACTIVECAPTION", 28},
    {L"COLOR_DESKTOP", 1},
    {L"COLOR_3DFACE", 15},
    {L"COLOR_3DSHADOW", 16},
    {L"COLOR_3DHIGHLIGHT", 20},
    {L"COLOR_3DHILIGHT", 20},
    {L"COLOR_BTNHILIGHT", 20},
};

template <size_t N>
constexpr WSKYN_XML_TABLE TableOf(const WSKYN_XML_KEYWORD (&rows)[N]) {
  return WSKYN_XML_TABLE{rows, static_cast<int>(N)};
}

View ViewOf(const StrSpan& span) { return span.IsEmpty() ? View() : View(span.text, static_cast<size_t>(span.Count())); }

bool IsSpace(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

View TrimLeft(View v) {
  size_t i = 0;
  while (i < v.size() && IsSpace(v[i])) ++i;
  return v.substr(i);
}

View Trim(View v) {
  v = TrimLeft(v);
  while (!v.empty() && IsSpace(v.back())) v.remove_suffix(1);
  return v;
}

bool OnlySpace(View v) { return TrimLeft(v).empty(); }

bool EqualNoCase(View a, const wchar_t* b) {
  const size_t n = wcslen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (std::towupper(a[i]) != std::towupper(b[i])) return false;
  }
  return true;
}

int DigitValue(wchar_t c, bool hex) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (!hex) return -1;
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

// One number of the integer syntax at the start of the text. Reads the sign,
// the "#" or "0x" prefix, the digits (commas between digits skipped unless a
// comma ends the number) and a fraction; *used is how many characters it took.
struct Scanned {
  bool negative = false;
  bool hex = false;
  uint64_t whole = 0;  // saturates past 2^40
  double fraction = 0;
  bool any = false;
};

bool Scan(View text, bool commaEnds, Scanned* out, size_t* used) {
  Scanned s;
  size_t i = 0;
  if (i < text.size() && text[i] == L'-') {
    s.negative = true;
    ++i;
  }
  if (i < text.size() && text[i] == L'#') {
    s.hex = true;
    ++i;
  } else if (i + 1 < text.size() && text[i] == L'0' && text[i + 1] == L'x') {
    s.hex = true;
    i += 2;
  }
  const uint64_t base = s.hex ? 16 : 10;
  while (i < text.size()) {
    const int d = DigitValue(text[i], s.hex);
    if (d >= 0) {
      if (s.whole < (uint64_t{1} << 40)) s.whole = s.whole * base + static_cast<uint64_t>(d);
      s.any = true;
      ++i;
    } else if (text[i] == L',' && !commaEnds && s.any && i + 1 < text.size() &&
               DigitValue(text[i + 1], s.hex) >= 0) {
      ++i;
    } else {
      break;
    }
  }
  if (!s.hex && i < text.size() && text[i] == L'.') {
    ++i;
    double scale = 0.1;
    while (i < text.size() && DigitValue(text[i], false) >= 0) {
      s.fraction += scale * (text[i] - L'0');
      scale /= 10;
      s.any = true;
      ++i;
    }
  }
  if (!s.any) return false;
  *out = s;
  *used = i;
  return true;
}

bool ToInt32(const Scanned& s, int32_t* value) {
  if (s.hex && !s.negative) {
    if (s.whole > 0xFFFFFFFFull) return false;
    *value = static_cast<int32_t>(static_cast<uint32_t>(s.whole));
    return true;
  }
  if (s.whole > (s.negative ? 0x80000000ull : 0x7FFFFFFFull)) return false;
  *value = s.negative ? static_cast<int32_t>(-static_cast<int64_t>(s.whole)) : static_cast<int32_t>(s.whole);
  return true;
}

bool ReadInteger(View text, bool commaEnds, int32_t* value, size_t* used) {
  Scanned s;
  return Scan(text, commaEnds, &s, used) && ToInt32(s, value);
}

bool ReadNumberAll(View text, bool commaEnds, double* value) {
  Scanned s;
  size_t used = 0;
  if (!Scan(text, commaEnds, &s, &used) || !OnlySpace(text.substr(used))) return false;
  const double magnitude = static_cast<double>(s.whole) + s.fraction;
  *value = s.negative ? -magnitude : magnitude;
  return true;
}

std::vector<View> Split(View text) {
  std::vector<View> parts;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == L',') {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// A byte of the three- and four-part colours.
bool ReadColourByte(View part, BYTE* out) {
  bool hex = false;
  size_t i = 0;
  if (!part.empty() && part[0] == L'#') {
    hex = true;
    i = 1;
  } else if (part.size() >= 2 && part[0] == L'0' && part[1] == L'x') {
    hex = true;
    i = 2;
  }
  const View digits = Trim(part.substr(i));
  if (digits.empty()) return false;
  uint32_t v = 0;
  for (wchar_t c : digits) {
    const int d = DigitValue(c, hex);
    if (d < 0) return false;
    v = v * (hex ? 16 : 10) + static_cast<uint32_t>(d);
    if (v > 255) return false;
  }
  *out = static_cast<BYTE>(v);
  return true;
}

// All of the text as hexadecimal digits and then only white space; at most 8 digits.
bool ReadHexWord(View text, uint32_t* out) {
  uint32_t v = 0;
  size_t i = 0;
  for (; i < text.size() && DigitValue(text[i], true) >= 0; ++i) {
    if (i >= 8) return false;
    v = (v << 4) | static_cast<uint32_t>(DigitValue(text[i], true));
  }
  if (i == 0 || !OnlySpace(text.substr(i))) return false;
  *out = v;
  return true;
}

int32_t SystemIndexOf(View name) {
  for (const WSKYN_XML_KEYWORD& row : kSystemColourRows) {
    if (EqualNoCase(name, row.keyword)) return row.value;
  }
  return -1;
}

}  // namespace

const WSKYN_XML_TABLE kSkynStockFonts = TableOf(kStockFontRows);
const WSKYN_XML_TABLE kSkynFontStyles = TableOf(kFontStyleRows);
const WSKYN_XML_TABLE kSkynTextProps = TableOf(kTextPropRows);
const WSKYN_XML_TABLE kSkynThemes = TableOf(kThemeRows);
const WSKYN_XML_TABLE kSkynThemeParts = TableOf(kThemePartRows);
const WSKYN_XML_TABLE kSkynThemeStates = TableOf(kThemeStateRows);
const WSKYN_XML_TABLE kSkynGradientModes = TableOf(kGradientModeRows);
const WSKYN_XML_TABLE kSkynPatternTypes = TableOf(kPatternTypeRows);
const WSKYN_XML_TABLE kSkynPatternModes = TableOf(kPatternModeRows);
const WSKYN_XML_TABLE kSkynControls = TableOf(kControlRows);
const WSKYN_XML_TABLE kSkynControlParts = TableOf(kControlPartRows);
const WSKYN_XML_TABLE kSkynExpandModes = TableOf(kExpandRows);

int32_t SkynXml_SystemColourIndex(const StrSpan& name) { return SystemIndexOf(ViewOf(name)); }

HRESULT SkynXml_ParseInteger(const StrSpan& span, int32_t* value) {
  const View text = ViewOf(span);
  int32_t v = 0;
  size_t used = 0;
  if (!ReadInteger(text, false, &v, &used) || !OnlySpace(text.substr(used))) return QZ_E_MALFORMED;
  *value = v;
  return S_OK;
}

HRESULT SkynXml_ParseNumber(const StrSpan& span, double* value) {
  double v = 0;
  if (!ReadNumberAll(ViewOf(span), false, &v)) return QZ_E_MALFORMED;
  *value = v;
  return S_OK;
}

HRESULT SkynXml_ParseBool(const StrSpan& span, int32_t* value) {
  const View text = ViewOf(span);
  if (EqualNoCase(text, L"false")) {
    *value = 0;
    return S_OK;
  }
  if (EqualNoCase(text, L"true")) {
    *value = 1;
    return S_OK;
  }
  int32_t v = 0;
  size_t used = 0;
  if (!ReadInteger(text, false, &v, &used)) return QZ_E_MALFORMED;
  *value = v;
  return S_OK;
}

HRESULT SkynXml_ParseColour(const StrSpan& span, WSKYN_XML_COLOUR* colour) {
  const View text = TrimLeft(ViewOf(span));
  if (text.empty()) return QZ_E_MALFORMED;
  const std::vector<View> parts = Split(text);
  if (parts.size() >= 5) return QZ_E_MALFORMED;
  if (parts.size() >= 3) {
    BYTE bytes[4] = {0, 0, 0, 255};
    for (size_t i = 0; i < parts.size(); ++i) {
      if (!ReadColourByte(parts[i], &bytes[i])) return QZ_E_MALFORMED;
    }
    colour->red = bytes[0];
    colour->green = bytes[1];
    colour->blue = bytes[2];
    colour->alpha = bytes[3];
    return S_OK;
  }
  if (parts.size() == 2) {
    const int32_t index = SystemIndexOf(parts[0]);
    if (index < 0) return QZ_E_MALFORMED;
    colour->systemIndex = index;
    double opacity = 0;
    if (!ReadNumberAll(TrimLeft(parts[1]), true, &opacity) || opacity < 0 || opacity > 1) return QZ_E_MALFORMED;
    colour->alpha = static_cast<BYTE>(static_cast<int>(opacity * 255));
    return S_OK;
  }
  uint32_t word = 0;
  if (text[0] == L'#' && ReadHexWord(text.substr(1), &word)) {
    if (text.size() == 7) word |= 0xFF000000u;
    colour->alpha = static_cast<BYTE>(word >> 24);
    colour->red = static_cast<BYTE>(word >> 16);
    colour->green = static_cast<BYTE>(word >> 8);
    colour->blue = static_cast<BYTE>(word);
    return S_OK;
  }
  if (text.size() > 2 && text[0] == L'0' && text[1] == L'x' && ReadHexWord(text.substr(2), &word)) {
    if (text.size() == 8) {
      colour->alpha = 255;
      colour->red = static_cast<BYTE>(word >> 16);
      colour->green = static_cast<BYTE>(word >> 8);
      colour->blue = static_cast<BYTE>(word);
    } else {
      colour->red = static_cast<BYTE>(word >> 24);
      colour->green = static_cast<BYTE>(word >> 16);
      colour->blue = static_cast<BYTE>(word >> 8);
      colour->alpha = static_cast<BYTE>(word);
    }
    return S_OK;
  }
  if (std::iswalpha(text[0])) {
    const int32_t index = SystemIndexOf(text);
    if (index >= 0) {
      colour->systemIndex = index;
      colour->alpha = 255;
      return S_OK;
    }
  }
  colour->reference.assign(text);
  return S_OK;
}

HRESULT SkynXml_ParseHsl(const StrSpan& span, float hsl[3]) {
  const std::vector<View> parts = Split(ViewOf(span));
  if (parts.size() != 3) return QZ_E_MALFORMED;
  float values[3];
  for (int i = 0; i < 3; ++i) {
    double v = 0;
    if (!ReadNumberAll(TrimLeft(parts[static_cast<size_t>(i)]), true, &v) || v < 0 || v > 1) return QZ_E_MALFORMED;
    values[i] = static_cast<float>(v);
  }
  for (int i = 0; i < 3; ++i) hsl[i] = values[i];
  return S_OK;
}

HRESULT SkynXml_ParseCoordinates(const StrSpan& span, int count, int32_t* values, int32_t* dialogUnits) {
  View text = ViewOf(span);
  int32_t read[4] = {};
  if (count < 1 || count > 4) return E_INVALIDARG;
  for (int i = 0; i < count; ++i) {
    text = TrimLeft(text);
    if (!text.empty() && text[0] == L',') text = TrimLeft(text.substr(1));
    if (!text.empty() && text[0] == L'$') {
      dialogUnits[i] = 1;
      text = text.substr(1);
    }
    size_t used = 0;
    if (!ReadInteger(text, true, &read[i], &used)) return QZ_E_MALFORMED;
    text = text.substr(used);
  }
  for (int i = 0; i < count; ++i) values[i] = read[i];
  return S_OK;
}

HRESULT SkynXml_ParseExpand(const StrSpan& span, uint32_t* code) {
  const std::vector<View> parts = Split(TrimLeft(ViewOf(span)));
  if (parts.size() != 1 && parts.size() != 5) return E_FAIL;
  uint32_t result = 0;
  for (size_t i = 0; i < parts.size(); ++i) {
    const View keyword = Trim(parts[i]);
    int32_t value = -1;
    for (int r = 0; r < kSkynExpandModes.count; ++r) {
      if (EqualNoCase(keyword, kSkynExpandModes.rows[r].keyword)) {
        value = kSkynExpandModes.rows[r].value;
        break;
      }
    }
    if (value < 0) return E_FAIL;
    result |= static_cast<uint32_t>(value) << (4 * i);
  }
  if (parts.size() == 1) result *= 0x11111u;
  *code = result;
  return S_OK;
}

int32_t SkynXml_Keyword(const WSKYN_XML_TABLE& table, const StrSpan& span) {
  const View text = TrimLeft(ViewOf(span));
  for (int r = 0; r < table.count; ++r) {
    if (EqualNoCase(text, table.rows[r].keyword)) return table.rows[r].value;
  }
  return 0;
}

uint32_t SkynXml_Flags(const WSKYN_XML_TABLE& table, const StrSpan& span) {
  uint32_t flags = 0;
  for (View part : Split(ViewOf(span))) {
    part = TrimLeft(part);
    for (int r = 0; r < table.count; ++r) {
      if (EqualNoCase(part, table.rows[r].keyword)) {
        flags |= static_cast<uint32_t>(table.rows[r].value);
        break;
      }
    }
  }
  return flags;
}

void SkynXml_ParseMetricValue(const StrSpan& span, int32_t* value, int32_t* dialogUnits) {
  View text = ViewOf(span);
  *value = 0;
  *dialogUnits = 0;
  if (!text.empty() && text[0] == L'$') {
    *dialogUnits = 1;
    text = text.substr(1);
  }
  int32_t v = 0;
  size_t used = 0;
  if (ReadInteger(text, false, &v, &used) && OnlySpace(text.substr(used))) *value = v;
}
