/*
 * Expands the compact caption tables below into two lookup tables at start-up, one of commands and
 * one of characters, and answers lookups in them by linear search. CommandTable works out each
 * command's pair for the four channels and owns the token texts; CharTable joins the single-byte
 * codes with the two-byte ones. Command pairs are stored with parity bits and character codes
 * without, so a received pair can be matched to a command as it stands but must lose its parity
 * bits before a character lookup. Where several character rows match, the lowest wins, so row
 * order is part of the behaviour.
 */
#include "captions/tables/cc608tables.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

namespace {

// Rows of kMiscRows with this first byte get a different pair on each of the four channels; the
// tab offsets, with 0x17, do not.
constexpr uint8_t kMiscFirstByte = 0x14;
constexpr uint8_t kChannel2Offset = 8;  // 0x10-0x17 become 0x18-0x1F
// The same step of 8, in the high byte of a two-byte character code: 0x1130 on data channel 1 is
// 0x1930 on data channel 2.
constexpr uint16_t kChannel2CharOffset = 0x0800;

// One command as sent on CC1. The bytes are held without parity bits, which Pair puts on when the
// table is built.
struct MiscRow {
  const wchar_t* mnemonic;
  const wchar_t* description;
  uint8_t b1, b2;
};

// An entry's position is its row number in the finished table, so the order and the count of 19
// must agree with kCc608FirstMiscRow and kCc608LastMiscRow.
constexpr MiscRow kMiscRows[] = {
    {L"{RCL}", L"{Resume Caption Loading}", 0x14, 0x20},
    {L"{RDC}", L"{Resume Direct Captioning}", 0x14, 0x29},
    {L"{RU2}", L"{Roll-up Captions-2 Rows}", 0x14, 0x25},
    {L"{RU3}", L"{Roll-up Captions-3 Rows}", 0x14, 0x26},
    {L"{RU4}", L"{Roll-up Captions-4 Rows}", 0x14, 0x27},
    {L"{TR}", L"{Text Restart}", 0x14, 0x2A},
    {L"{RTD}", L"{Resume Text Display}", 0x14, 0x2B},
    {L"{EDM}", L"{Erase Displayed Memory}", 0x14, 0x2C},
    {L"{ENM}", L"{Erase Non-Displayed Memory}", 0x14, 0x2E},
    {L"{EOC}", L"{End of Caption}", 0x14, 0x2F},
    {L"{FlashOn}", L"{Flash On}", 0x14, 0x28},
    {L"{AlarmOff}", L"{Alarm Off}", 0x14, 0x22},
    {L"{AlarmOn}", L"{Alarm On}", 0x14, 0x23},
    {L"{TabOff1}", L"{Tab Offset 1}", 0x17, 0x21},
    {L"{TabOff2}", L"{Tab Offset 2}", 0x17, 0x22},
    {L"{TabOff3}", L"{Tab Offset 3}", 0x17, 0x23},
    {L"{Backspace}", L"{Backspace}", 0x14, 0x21},
    {L"{DelEndRow}", L"{Delete to End of Row}", 0x14, 0x24},
    {L"{CR}", L"{Carriage Return}", 0x14, 0x2D},
};

// First byte and second-byte base of the preamble address codes of caption
// rows 1-15.
constexpr uint8_t kRowCodeFirstByte[15] = {0x11, 0x11, 0x12, 0x12, 0x15, 0x15, 0x16, 0x16,
                                           0x17, 0x17, 0x10, 0x13, 0x13, 0x14, 0x14};
// Where two caption rows share a first byte, the base tells them apart: row 14 is 0x14 with
// 0x40-0x5F, row 15 is 0x14 with 0x60-0x7F. Row 11 has 0x10 to itself.
constexpr uint8_t kRowCodeBase[15] = {0x40, 0x60, 0x40, 0x60, 0x40, 0x60, 0x40, 0x60,
                                      0x40, 0x60, 0x40, 0x40, 0x60, 0x40, 0x60};

// The varying part of a row code's two texts: entry 3 of the array below gives "{R01GrU}" and
// "{Row01 Green Underlined}" for caption row 1.
struct Attribute {
  const wchar_t* suffix;
  const wchar_t* text;
};
// The index is what is added to the caption row's second-byte base, even for plain and odd for
// underlined, so moving an entry would give its name to another code.
constexpr Attribute kColourAttributes[16] = {
    {L"Wh", L"White Text"},    {L"WhU", L"White Underlined"},   {L"Gr", L"Green Text"},
    {L"GrU", L"Green Underlined"}, {L"Bl", L"Blue Text"},       {L"BlU", L"Blue Underlined"},
    {L"Cy", L"Cyan Text"},     {L"CyU", L"Cyan Underlined"},    {L"Rd", L"Red Text"},
    {L"RdU", L"Red Underlined"}, {L"Yl", L"Yellow Text"},       {L"YlU", L"Yellow Underlined"},
    {L"Ma", L"Magenta Text"},  {L"MaU", L"Magenta Underlined"}, {L"WhI", L"White Italics"},
    {L"WhIU", L"White Italics Underlined"},
};
constexpr int kItalicsAttribute = 14;
// Caption row 2 has the long text "{Row02 White Italicied}" for plain italics. Text lookups are
// exact, so this spelling is the one that matches; the mnemonic "{R02WhI}" follows the usual
// pattern.
constexpr int kRowWithMisspeltItalics = 2;

// The first 19 entries become table rows 499-517 and the last 7, from {StdCharSet} on, rows
// 518-524, which are the header's background and character set groups.
constexpr MiscRow kBackgroundAndCharSetRows[] = {
    {L"{BgWh}", L"{Background White}", 0x10, 0x20},
    {L"{BgWhSemi}", L"{Background Semi-Transparent White}", 0x10, 0x21},
    {L"{BgGr}", L"{Background Green}", 0x10, 0x22},
    {L"{BgGrSemi}", L"{Background Semi-Transparent Green}", 0x10, 0x23},
    {L"{BgBl}", L"{Background Blue}", 0x10, 0x24},
    {L"{BgBlSemi}", L"{Background Semi-Transparent Blue}", 0x10, 0x25},
    {L"{BgCy}", L"{Background Cyan}", 0x10, 0x26},
    {L"{BgCySemi}", L"{Background Semi-Transparent Cyan}", 0x10, 0x27},
    {L"{BgRd}", L"{Background Red}", 0x10, 0x28},
    {L"{BgRdSemi}", L"{Background Semi-Transparent Red}", 0x10, 0x29},
    {L"{BgYl}", L"{Background Yellow}", 0x10, 0x2A},
    {L"{BgYlSemi}", L"{Background Semi-Transparent Yellow}", 0x10, 0x2B},
    {L"{BgMa}", L"{Background Magenta}", 0x10, 0x2C},
    {L"{BgMaSemi}", L"{Background Semi-Transparent Magenta}", 0x10, 0x2D},
    {L"{BgBlk}", L"{Background Black}", 0x10, 0x2E},
    {L"{BgBlkSemi}", L"{Background Semi-Transparent Black}", 0x10, 0x2F},
    {L"{BgTran}", L"{Background Transparent}", 0x17, 0x2D},
    {L"{BlkTxt}", L"{Black Text}", 0x17, 0x2E},
    {L"{BlkUTxt}", L"{Black Underlined}", 0x17, 0x2F},
    {L"{StdCharSet}", L"{Standard Character Set}", 0x17, 0x24},
    {L"{DSzCharSet}", L"{Double Size Character Set}", 0x17, 0x25},
    {L"{1PCharSet}", L"{First Private Character Set}", 0x17, 0x26},
    {L"{2PCharSet}", L"{Second Private Character Set}", 0x17, 0x27},
    {L"{CHNCharset}", L"{P.R.CHINA Character Set}", 0x17, 0x28},
    {L"{KORCharSet}", L"{Korean Character Set}", 0x17, 0x29},
    {L"{1RgCharSet}", L"{First Registered Character Set}", 0x17, 0x2A},
};

// Mnemonic and description by offset from kMidRowBase: {ITxt}, at index 14, is 0x11 0x2E.
constexpr const wchar_t* kMidRowRows[16][2] = {
    {L"{WhTxt}", L"{White Text}"},   {L"{WhUTxt}", L"{White Underlined}"},
    {L"{GrTxt}", L"{Green Text}"},   {L"{GrUTxt}", L"{Green Underlined}"},
    {L"{BlTxt}", L"{Blue Text}"},    {L"{BlUTxt}", L"{Blue Underlined}"},
    {L"{CyTxt}", L"{Cyan Text}"},    {L"{CyUTxt}", L"{Cyan Underlined}"},
    {L"{RdTxt}", L"{Red Text}"},     {L"{RdUTxt}", L"{Red Underlined}"},
    {L"{YlTxt}", L"{Yellow Text}"},  {L"{YlUTxt}", L"{Yellow Underlined}"},
    {L"{MaTxt}", L"{Magenta Text}"}, {L"{MaUTxt}", L"{Magenta Underlined}"},
    {L"{ITxt}", L"{Italics Text}"},  {L"{IUTxt}", L"{Italics Underlined}"},
};
constexpr uint8_t kMidRowFirstByte = 0x11;
constexpr uint8_t kMidRowBase = 0x20;

// Basic codes that do not stand for their ASCII character.
struct BasicException {
  uint8_t code;
  uint16_t unicode;
};
// ASCII characters displaced by these codes are mostly reached through two-byte rows: 0x2A is á,
// so the asterisk is 0x1228. The grave accent has no row at all, its ASCII code 0x60 being ú.
constexpr BasicException kBasicExceptions[] = {
    {0x2A, 0x00E1}, {0x5C, 0x00E9}, {0x5E, 0x00ED}, {0x5F, 0x00F3}, {0x60, 0x00FA},
    {0x7B, 0x00E7}, {0x7C, 0x00F7}, {0x7D, 0x00D1}, {0x7E, 0x00F1}, {0x7F, 0x2584},
};

// Names of the basic characters 0x20-0x7F in code order.
constexpr const wchar_t* kBasicNames[96] = {
    L"Space", L"Exclamation Mark", L"Quotation Mark", L"Number Sign",
    L"Dollar Sign", L"Percent Sign", L"Ampersand", L"Apostrophe",
    L"Open Parenthesis", L"Close Parenthesis", L"a With Acute Accent", L"Plus Sign",
    L"Comma", L"Hyphen-Minus", L"Full Stop", L"Solidus",
    L"Digit Zero", L"Digit One", L"Digit Two", L"Digit Three",
    L"Digit Four", L"Digit Five", L"Digit Six", L"Digit Seven",
    L"Digit Eight", L"Digit Nine", L"Colon", L"Semicolon",
    L"Less-Than Sign", L"Equals Sign", L"Greater-Than Sign", L"Question Mark",
    L"Commercial At", L"Capital Letter A", L"Capital Letter B", L"Capital Letter C",
    L"Capital Letter D", L"Capital Letter E", L"Capital Letter F", L"Capital Letter G",
    L"Capital Letter H", L"Capital Letter I", L"Capital Letter J", L"Capital Letter K",
    L"Capital Letter L", L"Capital Letter M", L"Capital Letter N", L"Capital Letter O",
    L"Capital Letter P", L"Capital Letter Q", L"Capital Letter R", L"Capital Letter S",
    L"Capital Letter T", L"Capital Letter U", L"Capital Letter V", L"Capital Letter W",
    L"Capital Letter X", L"Capital Letter Y", L"Capital Letter Z", L"Left Square Bracket",
    L"e With Acute Accent", L"Right Square Bracket]", L"i With Acute Accent", L"o With Acute Accent",
    L"u With Acute Accent", L"Small Letter a", L"Small Letter b", L"Small Letter c",
    L"Small Letter d", L"Small Letter e", L"Small Letter f", L"Small Letter g",
    L"Small Letter h", L"Small Letter i", L"Small Letter j", L"Small Letter k",
    L"Small Letter l", L"Small Letter m", L"Small Letter n", L"Small Letter o",
    L"Small Letter p", L"Small Letter q", L"Small Letter r", L"Small Letter s",
    L"Small Letter t", L"Small Letter u", L"Small Letter v", L"Small Letter w",
    L"Small Letter x", L"Small Letter y", L"Small Letter z", L"c With Cedilla",
    L"Divide", L"N With Tilde", L"n With Tilde", L"Lower Left Block",
};

// Special characters 0x11 0x30-0x3F (0x37 twice: both notes) and extended
// characters 0x12/0x13 0x20-0x3F.
struct TwoByteChar {
  // The data channel 1 form, first byte in the high half and no parity; CharTable derives the data
  // channel 2 form.
  uint16_t code1;
  uint16_t unicode;
  const wchar_t* name;
};
// Order decides two repeats. Both notes are sent as 0x1137, which reads back as U+266A because
// that row comes first. U+007C is in the rows of 0x132E and 0x1337, and is sent as 0x132E.
constexpr TwoByteChar kTwoByteChars[] = {
    {0x1130, 0x00AE, L"Registered Mark"},
    {0x1131, 0x00B0, L"Degree Sign"},
    {0x1132, 0x00BD, L"Fraction One Half"},
    {0x1133, 0x00BF, L"Inverse Query"},
    {0x1134, 0x2122, L"Trademark"},
    {0x1135, 0x00A2, L"Cents Sign"},
    {0x1136, 0x00A3, L"Pounds Sterling Sign"},
    {0x1137, 0x266A, L"Eighth Note"},
    {0x1137, 0x266B, L"Music Note"},
    {0x1138, 0x00E0, L"a With Grave Accent"},
    {0x1139, 0x00A0, L"Transparent Space"},
    {0x113A, 0x00E8, L"e With Grave Accent"},
    {0x113B, 0x00E2, L"a With Circumflex"},
    {0x113C, 0x00EA, L"e with Circumflex"},
    {0x113D, 0x00EE, L"i With Circumflex"},
    {0x113E, 0x00F4, L"o With Circumflex"},
    {0x113F, 0x00FB, L"u With Circumflex"},
    {0x1220, 0x00C1, L"A With Acute Accent"},
    {0x1221, 0x00C9, L"E With Acute Accent"},
    {0x1222, 0x00D3, L"O With Acute Accent"},
    {0x1223, 0x00DA, L"U With Acute Accent"},
    {0x1224, 0x00DC, L"U With Diaeresis"},
    {0x1225, 0x00FC, L"u With Diaeresis"},
    {0x1226, 0x2018, L"Opening Single Quotation"},
    {0x1227, 0x00A1, L"Inverted Exclamation Mark"},
    {0x1228, 0x002A, L"Asterisk"},
    {0x1229, 0x2019, L"Plain Single Quote"},
    {0x122A, 0x2014, L"Em Dash"},
    {0x122B, 0x00A9, L"Copyright"},
    {0x122C, 0x2117, L"Servicemark"},
    {0x122D, 0x2022, L"Round Bullet"},
    {0x122E, 0x201C, L"Opening Double Quotation"},
    {0x122F, 0x201D, L"Closing Double Quotation"},
    {0x1230, 0x00C0, L"A With Grave Accent"},
    {0x1231, 0x00C2, L"A With Circumflex"},
    {0x1232, 0x00C7, L"C With Cedilla"},
    {0x1233, 0x00C8, L"E With Grave Accent"},
    {0x1234, 0x00CA, L"E With Circumflex"},
    {0x1235, 0x00CB, L"E With Diaeresis"},
    {0x1236, 0x00EB, L"e With Diaeresis"},
    {0x1237, 0x00CE, L"I With Circumflex"},
    {0x1238, 0x00CF, L"I With Diaeresis"},
    {0x1239, 0x00EF, L"i With Diaeresis"},
    {0x123A, 0x00D4, L"O With Circumflex"},
    {0x123B, 0x00D9, L"U With Grave Accent"},
    {0x123C, 0x00F9, L"u With Grave Accent"},
    {0x123D, 0x00DB, L"U With Circumflex"},
    {0x123E, 0x00AB, L"Opening Guillemets"},
    {0x123F, 0x00BB, L"Closing Guillemets"},
    {0x1320, 0x00C3, L"A With Tilde"},
    {0x1321, 0x00E3, L"a With Tilde"},
    {0x1322, 0x00CD, L"I With Acute Accent"},
    {0x1323, 0x00CC, L"I With Grave Accent"},
    {0x1324, 0x00EC, L"i With Grave Accent"},
    {0x1325, 0x00D2, L"O With Grave Accent"},
    {0x1326, 0x00F2, L"o With Grave Accent"},
    {0x1327, 0x00D5, L"O With Tilde"},
    {0x1328, 0x00F5, L"o With Tilde"},
    {0x1329, 0x007B, L"Opening Brace"},
    {0x132A, 0x007D, L"Closing Brace"},
    {0x132B, 0x005C, L"Backslash"},
    {0x132C, 0x005E, L"Caret"},
    {0x132D, 0x005F, L"Underbar"},
    {0x132E, 0x007C, L"Pipe"},
    {0x132F, 0x007E, L"Tilde"},
    {0x1330, 0x00C4, L"A With Diaeresis"},
    {0x1331, 0x00E4, L"a With Diaeresis"},
    {0x1332, 0x00D6, L"O With Diaeresis"},
    {0x1333, 0x00F6, L"o With Diaeresis"},
    {0x1334, 0x00DF, L"Small Sharp s"},
    {0x1335, 0x00A5, L"Yen Sign"},
    {0x1336, 0x00A4, L"Currency Sign"},
    {0x1337, 0x007C, L"Vertical Bar"},
    {0x1338, 0x00C5, L"A With Ring Above"},
    {0x1339, 0x00E5, L"a With Ring Above"},
    {0x133A, 0x00D8, L"O With Slash"},
    {0x133B, 0x00F8, L"o With Slash"},
    {0x133C, 0x250C, L"Drawings Upper Left Corner"},
    {0x133D, 0x2510, L"Drawings Upper right corner"},
    {0x133E, 0x2514, L"Drawings Lower left corner"},
    {0x133F, 0x2518, L"Drawings Lower right corner"},
};
// 96 basic rows and 81 two-byte rows make 177. CharTable's array has the header's size, so a row
// added above must be counted there too or the constructor would write past the end.
static_assert(96 + std::size(kTwoByteChars) == kCc608CharCount);

// Packs the bytes in sending order, the first in the high half, each with its own parity bit. 0x14
// has two ones and becomes 0x94, 0x20 has one and stays, so {RCL} is 0x9420.
uint16_t Pair(uint8_t b1, uint8_t b2) {
  return static_cast<uint16_t>(CC608_WithParity(b1) << 8 | CC608_WithParity(b2));
}

// The entries hold raw pointers into this object's own strings, so it must be used where it was
// built: the entries of a copy would still point into the source's strings.
class CommandTable {
 public:
  // One running counter places the groups: 19 miscellaneous rows, 15 * 32 = 480 row codes, 26
  // background and character set rows, 16 mid-row codes and the time holder, 542 in all. The group
  // constants in the header rely on this order.
  CommandTable() {
    int row = 0;
    for (const MiscRow& r : kMiscRows) {
      // Only this group asks for field forms. The codes of caption rows 14 and 15 also begin with
      // 0x14, but they are added without the flag and so are the same on both fields.
      Add(row++, r.mnemonic, r.description, r.b1, r.b2, r.b1 == kMiscFirstByte);
    }
    // The table row is 19 + (n - 1) * 32 + index; {R15In08Wh}, with n 15 and index 20, is row 487.
    for (int n = 1; n <= 15; ++n) {
      for (int index = 0; index < 32; ++index) {
        wchar_t mnemonic[32], description[64];
        if (index < 16) {
          swprintf(mnemonic, 32, L"{R%02d%ls}", n, kColourAttributes[index].suffix);
          const bool misspelt = n == kRowWithMisspeltItalics && index == kItalicsAttribute;
          swprintf(description, 64, L"{Row%02d %ls}", n,
                   misspelt ? L"White Italicied" : kColourAttributes[index].text);
        } else {
          // Each indent takes two indexes, plain then underlined, so the integer division must
          // come before the multiplication: 20 gives 4 / 2 * 4 = 8, and 21 gives 5 / 2 * 4 = 8
          // with underline.
          const int indent = (index - 16) / 2 * 4;
          const bool underlined = (index & 1) != 0;
          swprintf(mnemonic, 32, L"{R%02dIn%02dWh%ls}", n, indent, underlined ? L"U" : L"");
          swprintf(description, 64, L"{Row%02d Indent %02d White%ls}", n, indent,
                   underlined ? L" Underlined" : L"");
        }
        // The bases have their low five bits clear, so an index up to 31 never carries past 0x7F.
        // For {R15In08Wh}, 0x60 + 20 = 0x74, and CC1 gets 0x94F4.
        Add(row++, mnemonic, description, kRowCodeFirstByte[n - 1],
            static_cast<uint8_t>(kRowCodeBase[n - 1] + index));
      }
    }
    for (const MiscRow& r : kBackgroundAndCharSetRows) Add(row++, r.mnemonic, r.description, r.b1, r.b2);
    for (int index = 0; index < 16; ++index) {
      Add(row++, kMidRowRows[index][0], kMidRowRows[index][1], kMidRowFirstByte,
          static_cast<uint8_t>(kMidRowBase + index));
    }
    // Filled by hand rather than through Add, because its code is the null pair on all four
    // channels and already has its parity bits.
    texts_[row][0] = L"{TH}";
    texts_[row][1] = L"{Time Holder}";
    for (uint16_t& code : rows_[row].codes) code = kCc608NullPair;
    // The pointers are taken only after the last text is stored, since assigning to a string can
    // move its characters.
    for (int i = 0; i < kCc608CommandCount; ++i) {
      rows_[i].mnemonic = texts_[i][0].c_str();
      rows_[i].description = texts_[i][1].c_str();
    }
  }
  const CC608CommandEntry& operator[](int row) const { return rows_[row]; }

 private:
  // `fieldForms`: the miscellaneous codes, whose first byte names the field
  // and data channel (0x14, 0x1C, 0x15, 0x1D); every other row moves to data
  // channel 2 by adding 8 to the first byte and is the same on both fields.
  void Add(int row, const wchar_t* mnemonic, const wchar_t* description, uint8_t b1, uint8_t b2,
           bool fieldForms = false) {
    texts_[row][0] = mnemonic;
    texts_[row][1] = description;
    uint16_t* codes = rows_[row].codes;
    codes[0] = Pair(b1, b2);
    if (fieldForms) {
      // CC2, CC3 and CC4 in turn: {RCL} becomes 0x1C20, 0x1520 and 0x9D20. These first bytes are
      // fixed, so the flag suits only rows whose b1 is 0x14.
      codes[1] = Pair(0x1C, b2);
      codes[2] = Pair(0x15, b2);
      codes[3] = Pair(0x1D, b2);
    } else {
      // The 8 is added before parity is worked out, because it changes the number of ones:
      // {TabOff1} is 0x97A1 on CC1 and CC3 but 0x1FA1 on CC2 and CC4.
      codes[1] = Pair(static_cast<uint8_t>(b1 + kChannel2Offset), b2);
      codes[2] = codes[0];
      codes[3] = codes[1];
    }
  }

  std::array<CC608CommandEntry, kCc608CommandCount> rows_{};
  // Owns the characters that the mnemonic and description pointers in rows_ refer to, so it must
  // not change after construction.
  std::array<std::array<std::wstring, 2>, kCc608CommandCount> texts_;
};

// Rows 0-95 are the basic characters, at code - 0x20, and rows 96-176 follow kTwoByteChars in
// order. The names point to string literals, so nothing here refers back into the object.
class CharTable {
 public:
  CharTable() {
    int row = 0;
    for (uint16_t code = 0x20; code <= 0x7F; ++code, ++row) {
      uint16_t unicode = code;
      for (const BasicException& e : kBasicExceptions) {
        if (e.code == code) unicode = e.unicode;
      }
      // A basic code is the same on both data channels, hence the same value in both code fields.
      rows_[row] = {code, code, unicode, kBasicNames[code - 0x20]};
    }
    for (const TwoByteChar& c : kTwoByteChars) {
      rows_[row++] = {c.code1, static_cast<uint16_t>(c.code1 + kChannel2CharOffset), c.unicode, c.name};
    }
  }
  const CC608CharEntry& operator[](int row) const { return rows_[row]; }

 private:
  std::array<CC608CharEntry, kCc608CharCount> rows_{};
};

// Built during static initialisation, before any thread of the program runs.
const CommandTable g_commands;
// Static initialisers in other source files must not use the lookups below, as the language does
// not fix their order relative to these two constructors.
const CharTable g_chars;

}  // namespace

uint8_t CC608_WithParity(uint8_t byte) {
  // Bit 7 of the input is dropped first, so a byte that already has parity gives the same result.
  // Zero has no ones and becomes 0x80, which is why the null pair is 0x8080.
  const uint8_t low = byte & 0x7F;
  return (__builtin_popcount(low) & 1) ? low : static_cast<uint8_t>(low | 0x80);
}

// The index is not range-checked, so a search result must be compared with kCc608NoRow before it
// is used here.
const CC608CommandEntry& CC608_Command(int row) { return g_commands[row]; }
const CC608CharEntry& CC608_Char(int row) { return g_chars[row]; }

int CC608_FindCommandByText(const wchar_t* token, size_t length, bool descriptionFirst) {
  if (!token || length == 0) return kCc608NoRow;
  for (int pass = 0; pass < 2; ++pass) {
    // True in the first pass when descriptions come first, and in the second pass when they do
    // not, so each column is searched once either way.
    const bool description = (pass == 0) == descriptionFirst;
    for (int row = 0; row < kCc608CommandCount; ++row) {
      const wchar_t* text = description ? g_commands[row].description : g_commands[row].mnemonic;
      // Comparing lengths first keeps wmemcmp within the table text and lets the token be a slice
      // of a longer string without a terminator. Case matters.
      if (wcslen(text) == length && wmemcmp(text, token, length) == 0) return row;
    }
  }
  return kCc608NoRow;
}

int CC608_FindCommandByCode(uint16_t pair, int channel) {
  if (channel < 0 || channel >= kCc608ChannelCount) return kCc608NoRow;
  for (int row = 0; row < kCc608CommandCount; ++row) {
    // The channel decides the answer: 0x9420 is {RCL} on channel 0 but matches nothing on channel
    // 2, where that command is 0x1520. The null pair finds the time holder on all four.
    if (g_commands[row].codes[channel] == pair) return row;
  }
  return kCc608NoRow;
}

uint16_t CC608_CharToUnicode(uint16_t code) {
  for (int row = 0; row < kCc608CharCount; ++row) {
    // No channel is needed, because two-byte codes begin with 0x11-0x13 on data channel 1 and
    // 0x19-0x1B on data channel 2: 0x1228 and 0x1A28 both give the asterisk.
    if (g_chars[row].code1 == code || g_chars[row].code2 == code) return g_chars[row].unicode;
  }
  return code;
}

namespace {

// Ranges of extended characters and the standard character sent before each.
struct ExtendedBase {
  // Unicode values in decimal, both ends included.
  uint16_t first, last;
  wchar_t base;
};
// The ranges do not overlap, so their order is free, but the gaps count: à, á and â (224-226) and
// Ñ (209) are basic or special characters, not extended ones, and so have no base.
constexpr ExtendedBase kExtendedBases[] = {
    {192, 197, L'A'}, {227, 229, L'a'}, {199, 199, L'C'}, {200, 203, L'E'}, {204, 207, L'I'}, {161, 161, L'i'},
    {236, 236, L'i'}, {239, 239, L'i'}, {210, 214, L'O'}, {216, 216, L'O'}, {242, 242, L'o'}, {245, 246, L'o'},
    {248, 248, L'o'}, {217, 220, L'U'}, {249, 249, L'u'}, {252, 252, L'u'}, {171, 171, L'"'}, {187, 187, L'"'},
    {42, 42, L'?'},   {92, 92, L'?'},   {94, 95, L'?'},   {123, 126, L'?'}, {166, 166, L'?'}, {169, 169, L'?'},
    {8220, 8221, L'?'}, {8226, 8226, L'?'}, {8471, 8471, L'?'}, {9484, 9484, L'?'}, {9488, 9488, L'?'},
    {9492, 9492, L'?'}, {9496, 9496, L'?'}, {39, 39, L'\''}, {8216, 8217, L'\''}, {8212, 8212, L'-'},
    {164, 164, L'+'}, {165, 165, L'Y'}, {223, 223, L's'}, {235, 235, L'e'},
};

}  // namespace

wchar_t CC608_ExtendedCharacterBase(wchar_t character) {
  for (const ExtendedBase& range : kExtendedBases)
    if (character >= range.first && character <= range.last) return range.base;
  return 0;
}

uint16_t CC608_UnicodeToChar(wchar_t character, int dataChannel) {
  for (int row = 0; row < kCc608CharCount; ++row) {
    if (g_chars[row].unicode == static_cast<uint16_t>(character)) {
      // A channel other than 2 gets the data channel 1 code.
      return dataChannel == 2 ? g_chars[row].code2 : g_chars[row].code1;
    }
  }
  // No row has code 0, so 0 cannot be mistaken for a character. The grave accent ends here.
  return 0;
}

bool CC608_IsCharInTable(wchar_t character) {
  for (int row = 0; row < kCc608CharCount; ++row) {
    if (g_chars[row].unicode == static_cast<uint16_t>(character)) return true;
  }
  return false;
}

wchar_t* CC608_GetCharName(wchar_t character) {
  auto* name = static_cast<wchar_t*>(calloc(kCc608CharNameUnits, sizeof(wchar_t)));
  if (!name) return nullptr;
  for (int row = 0; row < kCc608CharCount; ++row) {
    if (g_chars[row].unicode == static_cast<uint16_t>(character)) {
      // Stops one unit short of the block, so the zero left by calloc still ends a name of full
      // length.
      wcsncpy(name, g_chars[row].name, kCc608CharNameUnits - 1);
      break;
    }
  }
  return name;
}

wchar_t* CC608_GetAllCharacters() {
  // The extra unit stays zero and ends the string. No row holds U+0000, so the length is the full
  // 177, with the vertical bar appearing twice.
  auto* all = static_cast<wchar_t*>(calloc(kCc608CharCount + 1, sizeof(wchar_t)));
  if (!all) return nullptr;
  for (int row = 0; row < kCc608CharCount; ++row) all[row] = static_cast<wchar_t>(g_chars[row].unicode);
  return all;
}
