// The value syntaxes of a skin description, case by case, against the values
// written out by hand; rejected texts leave the output as it was.
#include "skins/xml/skynxmlvalues.h"

#include <gtest/gtest.h>

#include <string>

#include "kernel/vocabulary/results.h"

namespace {

// Casts character by character up to the terminator, so the text must not be null. That is enough
// for a trace label because the case texts are plain ASCII.
std::string Narrow(const wchar_t* text) {
  std::string out;
  for (; *text; ++text) out.push_back(static_cast<char>(*text));
  return out;
}

// Prefix and length decide where alpha sits: #80FF0000 carries it first, giving alpha 0x80 and red
// 0xFF, while 0x80FF0000 carries it last, giving red 0x80, green 0xFF and alpha 0. Colours given
// without an alpha part get 255. A text that fits none of the forms, such as 1234, #12345G or
// COLOR_WINDOW with a newline behind it, is no error: it is accepted and kept whole as a
// reference.
TEST(SkinDescriptionValues, ColoursByEverySyntax) {
  struct Case {
    const wchar_t* text;
    bool accepted;
    // A 9 means the parser must leave that field alone. Alpha from a fraction is cut, not rounded:
    // 0.5 * 255 = 127.5 gives 127.
    int red, green, blue, alpha, system;
    const wchar_t* reference;
  } cases[] = {
      {L"#FF0000", true, 255, 0, 0, 255, -1, L""},
      {L"#80FF0000", true, 255, 0, 0, 0x80, -1, L""},
      {L"0x80FF0000", true, 0x80, 0xFF, 0, 0, -1, L""},  // alpha last
      {L"0xFF0000", true, 255, 0, 0, 255, -1, L""},
      {L"255, 0, 0", true, 255, 0, 0, 255, -1, L""},
      {L"255, 0, 0, 128", true, 255, 0, 0, 128, -1, L""},
      {L"#10,0x20,3", true, 16, 32, 3, 255, -1, L""},
      {L"1, #20, 3", false, 9, 9, 9, 9, -1, L""},  // a prefix after a blank is no hexadecimal
      {L"256, 0, 0", false, 9, 9, 9, 9, -1, L""},
      {L"1, 2, 3, 4, 5", false, 9, 9, 9, 9, -1, L""},
      {L"COLOR_WINDOW, 0.5", true, 9, 9, 9, 127, 5, L""},
      {L"COLOR_WINDOW, 1.5", false, 9, 9, 9, 9, 5, L""},  // the index stays
      {L"color_window", true, 9, 9, 9, 255, 5, L""},
      {L"COLOR_3DHILIGHT", true, 9, 9, 9, 255, 20, L""},
      {L"COLOR_MENUBAR", true, 9, 9, 9, 9, -1, L"COLOR_MENUBAR"},
      {L"COLOR_WINDOW\n", true, 9, 9, 9, 9, -1, L"COLOR_WINDOW\n"},
      {L"Accent.Blue", true, 9, 9, 9, 9, -1, L"Accent.Blue"},
      {L"#12345G", true, 9, 9, 9, 9, -1, L"#12345G"},
      {L"1234", true, 9, 9, 9, 9, -1, L"1234"},
      {L"   #00FF00", true, 0, 255, 0, 255, -1, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.text));
    WSKYN_XML_COLOUR colour;
    // The preset makes untouched fields visible. systemIndex and reference get none, so their
    // expected -1 and empty text start from a newly made colour.
    colour.red = colour.green = colour.blue = colour.alpha = 9;
    const HRESULT hr = SkynXml_ParseColour(StrSpan(c.text), &colour);
    EXPECT_EQ(c.accepted ? S_OK : QZ_E_MALFORMED, hr);
    EXPECT_EQ(c.red, colour.red);
    EXPECT_EQ(c.green, colour.green);
    EXPECT_EQ(c.blue, colour.blue);
    EXPECT_EQ(c.alpha, colour.alpha);
    EXPECT_EQ(c.system, colour.systemIndex);
    EXPECT_EQ(std::wstring(c.reference), colour.reference);
  }
}

// Integers drop commas as thousands marks, so 1,024 is 1024, and cut a fraction, so 7.9 is 7.
// Numbers drop commas too, which turns 0,5 into 5 and not one half. The hexadecimal prefixes are #
// and a lower-case 0x. A trailing blank is allowed, a trailing unit is not, and 99999999999 is
// refused because it does not fit 32 bits.
TEST(SkinDescriptionValues, IntegersNumbersAndBooleans) {
  struct IntCase {
    const wchar_t* text;
    bool accepted;
    int32_t value;
  } integers[] = {
      {L"42", true, 42},       {L"-7", true, -7},        {L"1,024", true, 1024}, {L"7.9", true, 7},
      {L"#1F", true, 31},      {L"0x10", true, 16},      {L"12 ", true, 12},     {L"12px", false, 5},
      {L"", false, 5},         {L"-", false, 5},         {L"0X10", false, 5},    {L"99999999999", false, 5},
      {L"2147483647", true, 2147483647},
  };
  for (const IntCase& c : integers) {
    SCOPED_TRACE(Narrow(c.text));
    // The preset is the value the rejected cases expect back: 5 here, 9 for the numbers and 7 for
    // the booleans.
    int32_t v = 5;
    EXPECT_EQ(c.accepted ? S_OK : QZ_E_MALFORMED, SkynXml_ParseInteger(StrSpan(c.text), &v));
    EXPECT_EQ(c.value, v);
  }
  struct NumberCase {
    const wchar_t* text;
    bool accepted;
    double value;
  } numbers[] = {{L"0.25", true, 0.25}, {L"0,5", true, 5}, {L"-1.5", true, -1.5}, {L"1e3", false, 9},
                 {L"+1", false, 9},     {L"2.", true, 2}};
  for (const NumberCase& c : numbers) {
    SCOPED_TRACE(Narrow(c.text));
    double v = 9;
    EXPECT_EQ(c.accepted ? S_OK : QZ_E_MALFORMED, SkynXml_ParseNumber(StrSpan(c.text), &v));
    EXPECT_DOUBLE_EQ(c.value, v);
  }
  struct BoolCase {
    const wchar_t* text;
    bool accepted;
    int32_t value;
  } booleans[] = {{L"TRUE", true, 1}, {L"false", true, 0}, {L"3", true, 3}, {L"yes", false, 7}};
  for (const BoolCase& c : booleans) {
    SCOPED_TRACE(Narrow(c.text));
    // A number passes through as it is, so 3 stays 3 and does not become 1; code that uses the
    // result has to test for non-zero.
    int32_t v = 7;
    EXPECT_EQ(c.accepted ? S_OK : QZ_E_MALFORMED, SkynXml_ParseBool(StrSpan(c.text), &v));
    EXPECT_EQ(c.value, v);
  }
}

// Commas or blanks part the numbers, and a leading $ sets that number's unit to 1. Empty places
// are not read as zeros, so ,,1,2 fails. Too few numbers fail as well, while a fifth one behind
// the four asked for is ignored.
TEST(SkinDescriptionValues, RectanglesPointsAndTheirDialogUnits) {
  struct Case {
    const wchar_t* text;
    int count;
    bool accepted;
    int32_t values[4];
    int32_t units[4];
  } cases[] = {
      {L"4, 4, 8, 8", 4, true, {4, 4, 8, 8}, {0, 0, 0, 0}},
      {L"4 4 8 8", 4, true, {4, 4, 8, 8}, {0, 0, 0, 0}},
      {L"$4,$4,$8,$8", 4, true, {4, 4, 8, 8}, {1, 1, 1, 1}},
      {L"0,0,$2,3", 4, true, {0, 0, 2, 3}, {0, 0, 1, 0}},
      {L"$1, 2, $3, 4, 5", 4, true, {1, 2, 3, 4}, {1, 0, 1, 0}},
      {L",,1,2", 4, false, {9, 9, 9, 9}, {0, 0, 0, 0}},
      {L"1, 2, 3", 4, false, {9, 9, 9, 9}, {0, 0, 0, 0}},
      {L"$1, x", 4, false, {9, 9, 9, 9}, {1, 0, 0, 0}},  // the mark read so far stays
      {L"-3, 7", 2, true, {-3, 7, 9, 9}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.text));
    // The two outputs differ on failure: values must still hold the nines, but units are written
    // while the marks are read, so the units of a rejected text mean nothing.
    int32_t values[4] = {9, 9, 9, 9}, units[4] = {};
    EXPECT_EQ(c.accepted ? S_OK : QZ_E_MALFORMED, SkynXml_ParseCoordinates(StrSpan(c.text), c.count, values, units));
    // Four places are compared even when two were asked for, so a write past the count shows up.
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(c.values[i], values[i]) << i;
      EXPECT_EQ(c.units[i], units[i]) << i;
    }
  }
}

TEST(SkinDescriptionValues, HslExpandKeywordsFlagsAndMetrics) {
  float hsl[3] = {9, 9, 9};
  EXPECT_EQ(S_OK, SkynXml_ParseHsl(StrSpan(L"0.5, 1, 0.25"), hsl));
  EXPECT_FLOAT_EQ(0.5f, hsl[0]);
  EXPECT_FLOAT_EQ(1.0f, hsl[1]);
  EXPECT_FLOAT_EQ(0.25f, hsl[2]);
  // Three parts are required, and 1.2 is out of range although 1 itself is accepted.
  EXPECT_EQ(QZ_E_MALFORMED, SkynXml_ParseHsl(StrSpan(L"0.5, 1"), hsl));
  EXPECT_EQ(QZ_E_MALFORMED, SkynXml_ParseHsl(StrSpan(L"0.5, 1.2, 0"), hsl));
  EXPECT_FLOAT_EQ(0.5f, hsl[0]);

  // The code holds one hexadecimal digit per part, the first part lowest: four TILE (0) and a last
  // STRETCH_BICUBIC (5) give 0x50000. A single word fills all five digits, so stretch is 0x11111,
  // while a list of two fails.
  struct ExpandCase {
    const wchar_t* text;
    bool accepted;
    uint32_t code;
  } expands[] = {{L"stretch", true, 0x11111},
                 {L"TILE, STRETCH, TILE, STRETCH, TILE", true, 0x01010},
                 {L"TILE,TILE,TILE,TILE,STRETCH_BICUBIC", true, 0x50000},
                 {L"STRETCH \n", true, 0x11111},
                 {L"TILE, STRETCH", false, 0x77},
                 {L"WRAP", false, 0x77}};
  for (const ExpandCase& c : expands) {
    SCOPED_TRACE(Narrow(c.text));
    uint32_t code = 0x77;
    EXPECT_EQ(c.accepted, SUCCEEDED(SkynXml_ParseExpand(StrSpan(c.text), &code)));
    EXPECT_EQ(c.code, code);
  }

  EXPECT_EQ(1, SkynXml_Keyword(kSkynThemes, StrSpan(L"button")));
  EXPECT_EQ(0, SkynXml_Keyword(kSkynThemes, StrSpan(L"WINDOW")));
  // Matching ignores case but not a trailing newline: button gives 1, the same word with a newline
  // gives 0.
  EXPECT_EQ(0, SkynXml_Keyword(kSkynThemes, StrSpan(L"BUTTON\n")));
  EXPECT_EQ(142, SkynXml_Keyword(kSkynStockFonts, StrSpan(L"SELECTED")));
  EXPECT_EQ(static_cast<int32_t>(PATINVERT), SkynXml_Keyword(kSkynPatternModes, StrSpan(L"PatInvert")));
  EXPECT_EQ(4, SkynXml_Keyword(kSkynControlParts, StrSpan(L"TP_SPLITBUTTONDROPDOWN")));
  EXPECT_EQ(3u, SkynXml_Flags(kSkynFontStyles, StrSpan(L"BOLD,ITALIC")));
  EXPECT_EQ(5u, SkynXml_Flags(kSkynFontStyles, StrSpan(L"BOLD, UNDERLINE, WIDE")));
  // BOLD is 1 and ITALIC is 2. A blank after a comma is skipped, but one before it stays part of
  // the word, so the first word matches nothing here.
  EXPECT_EQ(2u, SkynXml_Flags(kSkynFontStyles, StrSpan(L"BOLD ,ITALIC")));

  struct MetricCase {
    const wchar_t* text;
    int32_t value, units;
  } metrics[] = {{L"$4", 4, 1}, {L"4px", 0, 0}, {L"-12", -12, 0}, {L"$", 0, 1}};
  for (const MetricCase& c : metrics) {
    SCOPED_TRACE(Narrow(c.text));
    // Both outputs are preset to 9 to show that bad texts write them too: 4px gives 0 and 0, a
    // lone $ gives value 0 with unit 1.
    int32_t value = 9, units = 9;
    SkynXml_ParseMetricValue(StrSpan(c.text), &value, &units);
    EXPECT_EQ(c.value, value);
    EXPECT_EQ(c.units, units);
  }
}

}  // namespace
