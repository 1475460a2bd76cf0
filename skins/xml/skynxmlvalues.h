// The text syntaxes of a skin description's values: integers, numbers,
// booleans, colours (literal, system colour with opacity, or a reference by
// name), hue/saturation/lightness triples, points and rectangles with their
// dialog-unit marks ("$"), expand codes, and the keyword and flag tables.
// Each parser takes the text with its leading white space removed and leaves
// its output as it was when it rejects the text.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "framework/xml.h"

// A colour as the description writes it: the four bytes (blue, green, red,
// alpha), a system colour index (-1 none) and a reference name (empty none).
struct WSKYN_XML_COLOUR {
  BYTE blue = 0, green = 0, red = 0, alpha = 0;
  int32_t systemIndex = -1;
  std::wstring reference;
};

struct WSKYN_XML_KEYWORD {
  const wchar_t* keyword;
  int32_t value;
};

// One of the keyword tables of the description.
struct WSKYN_XML_TABLE {
  const WSKYN_XML_KEYWORD* rows;
  int count;
};

extern const WSKYN_XML_TABLE kSkynStockFonts;
extern const WSKYN_XML_TABLE kSkynFontStyles;
extern const WSKYN_XML_TABLE kSkynTextProps;
extern const WSKYN_XML_TABLE kSkynThemes;
extern const WSKYN_XML_TABLE kSkynThemeParts;
extern const WSKYN_XML_TABLE kSkynThemeStates;
extern const WSKYN_XML_TABLE kSkynGradientModes;
extern const WSKYN_XML_TABLE kSkynPatternTypes;
extern const WSKYN_XML_TABLE kSkynPatternModes;
extern const WSKYN_XML_TABLE kSkynControls;
extern const WSKYN_XML_TABLE kSkynControlParts;
extern const WSKYN_XML_TABLE kSkynExpandModes;

// Integer: optional "-", decimal digits, or hexadecimal after "#" or "0x";
// a comma between digits is skipped, a fraction is dropped, only white space
// may follow. QZ_E_MALFORMED otherwise (also past the 32-bit range).
HRESULT SkynXml_ParseInteger(const StrSpan& text, int32_t* value);
// Number: as an integer, the fraction kept ("0.25"); no exponent, no "+".
HRESULT SkynXml_ParseNumber(const StrSpan& text, double* value);
// Boolean: "false" 0, "true" 1, else the integer the text begins with.
HRESULT SkynXml_ParseBool(const StrSpan& text, int32_t* value);
HRESULT SkynXml_ParseColour(const StrSpan& text, WSKYN_XML_COLOUR* colour);
// Three numbers from 0 to 1 separated by commas.
HRESULT SkynXml_ParseHsl(const StrSpan& text, float hsl[3]);
// count integers (2 a point, 4 a rectangle), each optionally marked "$"
// (dialog units). A rejected text keeps the values; the marks read so far stay.
HRESULT SkynXml_ParseCoordinates(const StrSpan& text, int count, int32_t* values, int32_t* dialogUnits);
// One expand keyword for all five parts, or five separated by commas.
HRESULT SkynXml_ParseExpand(const StrSpan& text, uint32_t* code);
// The value of the first row equal to the whole text (0 when none).
int32_t SkynXml_Keyword(const WSKYN_XML_TABLE& table, const StrSpan& text);
// The OR of the rows matching the comma-separated parts.
uint32_t SkynXml_Flags(const WSKYN_XML_TABLE& table, const StrSpan& text);
// A metric's "value" attribute: "$" marks dialog units; a bad number gives 0.
void SkynXml_ParseMetricValue(const StrSpan& text, int32_t* value, int32_t* dialogUnits);
// The system colour index of a name of the description's table, -1 when none.
int32_t SkynXml_SystemColourIndex(const StrSpan& name);
