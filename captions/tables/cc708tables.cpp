/*
 * Looks up CEA-708 characters and commands in two constant tables by linear search, keeping no
 * state between calls. Character codes are 16 bits wide: single-byte codes stand as they are, and
 * extended ones carry the EXT1 byte 0x10 in the high half. The two conversions hand back a value
 * the table lacks instead of reporting failure, so CC708_IsCharInTable is the way to learn whether
 * a character has a row. Command searches give a row for CC708_Command or kCc708NoRow, which must
 * be ruled out before indexing. CC708_ParameterLength works from code ranges alone and so also
 * answers for codes without a row.
 */
#include "captions/tables/cc708tables.h"

#include <cstdlib>
#include <cwchar>

namespace {

// G0 0x20-0x7F, G1 0xA0-0xFF, then the G2 and G3 codes sent after EXT1.
const CC708CharEntry kChars[] = {
    {0x0020, 0x0020, L"Space"},
    {0x0021, 0x0021, L"Exclamation Mark"},
    {0x0022, 0x0022, L"Quotation Mark"},
    {0x0023, 0x0023, L"Number Sign"},
    {0x0024, 0x0024, L"Dollar Sign"},
    {0x0025, 0x0025, L"Percent Sign"},
    {0x0026, 0x0026, L"Ampersand"},
    {0x0027, 0x0027, L"Apostrophe"},
    {0x0028, 0x0028, L"Left Parenthesis"},
    {0x0029, 0x0029, L"Right Parenthesis"},
    {0x002A, 0x002A, L"Asterisk"},
    {0x002B, 0x002B, L"Plus Sign"},
    {0x002C, 0x002C, L"Comma"},
    {0x002D, 0x002D, L"Hyphen-Minus"},
    {0x002E, 0x002E, L"Full Stop"},
    {0x002F, 0x002F, L"Solidus"},
    {0x0030, 0x0030, L"Digit Zero"},
    {0x0031, 0x0031, L"Digit One"},
    {0x0032, 0x0032, L"Digit Two"},
    {0x0033, 0x0033, L"Digit Three"},
    {0x0034, 0x0034, L"Digit Four"},
    {0x0035, 0x0035, L"Digit Five"},
    {0x0036, 0x0036, L"Digit Six"},
    {0x0037, 0x0037, L"Digit Seven"},
    {0x0038, 0x0038, L"Digit Eight"},
    {0x0039, 0x0039, L"Digit Nine"},
    {0x003A, 0x003A, L"Colon"},
    {0x003B, 0x003B, L"Semicolon"},
    {0x003C, 0x003C, L"Less-than Sign"},
    {0x003D, 0x003D, L"Equals Sign"},
    {0x003E, 0x003E, L"Greater-than Sign"},
    {0x003F, 0x003F, L"Question Mark"},
    {0x0040, 0x0040, L"Commercial At"},
    {0x0041, 0x0041, L"Capital Letter A"},
    {0x0042, 0x0042, L"Capital Letter B"},
    {0x0043, 0x0043, L"Capital Letter C"},
    {0x0044, 0x0044, L"Capital Letter D"},
    {0x0045, 0x0045, L"Capital Letter E"},
    {0x0046, 0x0046, L"Capital Letter F"},
    {0x0047, 0x0047, L"Capital Letter G"},
    {0x0048, 0x0048, L"Capital Letter H"},
    {0x0049, 0x0049, L"Capital Letter I"},
    {0x004A, 0x004A, L"Capital Letter J"},
    {0x004B, 0x004B, L"Capital Letter K"},
    {0x004C, 0x004C, L"Capital Letter L"},
    {0x004D, 0x004D, L"Capital Letter M"},
    {0x004E, 0x004E, L"Capital Letter N"},
    {0x004F, 0x004F, L"Capital Letter O"},
    {0x0050, 0x0050, L"Capital Letter P"},
    {0x0051, 0x0051, L"Capital Letter Q"},
    {0x0052, 0x0052, L"Capital Letter R"},
    {0x0053, 0x0053, L"Capital Letter S"},
    {0x0054, 0x0054, L"Capital Letter T"},
    {0x0055, 0x0055, L"Capital Letter U"},
    {0x0056, 0x0056, L"Capital Letter V"},
    {0x0057, 0x0057, L"Capital Letter W"},
    {0x0058, 0x0058, L"Capital Letter X"},
    {0x0059, 0x0059, L"Capital Letter Y"},
    {0x005A, 0x005A, L"Capital Letter Z"},
    {0x005B, 0x005B, L"Left Square Bracket"},
    {0x005C, 0x005C, L"Reverse Solidus"},
    {0x005D, 0x005D, L"Right Square Bracket"},
    {0x005E, 0x005E, L"Circumflex Accent"},
    {0x005F, 0x005F, L"Low Line"},
    {0x0060, 0x0060, L"Grave Accent"},
    {0x0061, 0x0061, L"Small Letter a"},
    {0x0062, 0x0062, L"Small Letter b"},
    {0x0063, 0x0063, L"Small Letter c"},
    {0x0064, 0x0064, L"Small Letter d"},
    {0x0065, 0x0065, L"Small Letter e"},
    {0x0066, 0x0066, L"Small Letter f"},
    {0x0067, 0x0067, L"Small Letter g"},
    {0x0068, 0x0068, L"Small Letter h"},
    {0x0069, 0x0069, L"Small Letter i"},
    {0x006A, 0x006A, L"Small Letter j"},
    {0x006B, 0x006B, L"Small Letter k"},
    {0x006C, 0x006C, L"Small Letter l"},
    {0x006D, 0x006D, L"Small Letter m"},
    {0x006E, 0x006E, L"Small Letter n"},
    {0x006F, 0x006F, L"Small Letter o"},
    {0x0070, 0x0070, L"Small Letter p"},
    {0x0071, 0x0071, L"Small Letter q"},
    {0x0072, 0x0072, L"Small Letter r"},
    {0x0073, 0x0073, L"Small Letter s"},
    {0x0074, 0x0074, L"Small Letter t"},
    {0x0075, 0x0075, L"Small Letter u"},
    {0x0076, 0x0076, L"Small Letter v"},
    {0x0077, 0x0077, L"Small Letter w"},
    {0x0078, 0x0078, L"Small Letter x"},
    {0x0079, 0x0079, L"Small Letter y"},
    {0x007A, 0x007A, L"Small Letter z"},
    {0x007B, 0x007B, L"Left Curly Bracket"},
    {0x007C, 0x007C, L"Vertical Line"},
    {0x007D, 0x007D, L"Right Curly Bracket"},
    {0x007E, 0x007E, L"Tilde"},
    {0x007F, 0x266A, L"Eighth Note"},
    {0x00A0, 0x00A0, L"Non-breaking Space"},
    {0x00A1, 0x00A1, L"Inverted Exclamation Mark"},
    {0x00A2, 0x00A2, L"Cent Sign"},
    {0x00A3, 0x00A3, L"Pound Sign"},
    {0x00A4, 0x00A4, L"Currency Sign"},
    {0x00A5, 0x00A5, L"Yen Sign"},
    {0x00A6, 0x00A6, L"Broken Bar"},
    {0x00A7, 0x00A7, L"Section Sign"},
    {0x00A8, 0x00A8, L"Diaeresis"},
    {0x00A9, 0x00A9, L"Copyright Sign"},
    {0x00AA, 0x00AA, L"Feminine Ordinal Indicator"},
    {0x00AB, 0x00AB, L"Left-Pointing Double Angle Quotation"},
    {0x00AC, 0x00AC, L"Not Sign"},
    {0x00AD, 0x00AD, L"Soft Hyphen"},
    {0x00AE, 0x00AE, L"Registered Sign"},
    {0x00AF, 0x00AF, L"Macron"},
    {0x00B0, 0x00B0, L"Degree Sign"},
    {0x00B1, 0x00B1, L"Plus-Minus Sign"},
    {0x00B2, 0x00B2, L"Superscript Two"},
    {0x00B3, 0x00B3, L"Superscript Three"},
    {0x00B4, 0x00B4, L"Accute Accent"},
    {0x00B5, 0x00B5, L"Micro Sign"},
    {0x00B6, 0x00B6, L"Pilcrow Sign"},
    {0x00B7, 0x00B7, L"Middle Dot"},
    {0x00B8, 0x00B8, L"Cedilla"},
    {0x00B9, 0x00B9, L"Superscript 1"},
    {0x00BA, 0x00BA, L"Masculine Ordinal Indicator"},
    {0x00BB, 0x00BB, L"Right-Pointing Double Angle Quotation"},
    {0x00BC, 0x00BC, L"Fraction One Quarter"},
    {0x00BD, 0x00BD, L"Fraction One Half"},
    {0x00BE, 0x00BE, L"Fraction Three Quarters"},
    {0x00BF, 0x00BF, L"Inverted Question Mark"},
    {0x00C0, 0x00C0, L"A With Grave"},
    {0x00C1, 0x00C1, L"A With Acute"},
    {0x00C2, 0x00C2, L"A With Circumflex"},
    {0x00C3, 0x00C3, L"A With Tilde"},
    {0x00C4, 0x00C4, L"A With Diaeresis"},
    {0x00C5, 0x00C5, L"A With Ring Above"},
    {0x00C6, 0x00C6, L"Capital Letter Ae"},
    {0x00C7, 0x00C7, L"C With Cedilla"},
    {0x00C8, 0x00C8, L"E With Grave"},
    {0x00C9, 0x00C9, L"E With Acute"},
    {0x00CA, 0x00CA, L"E With Circumflex"},
    {0x00CB, 0x00CB, L"E With Diaeresis"},
    {0x00CC, 0x00CC, L"I With Grave"},
    {0x00CD, 0x00CD, L"I With Acute"},
    {0x00CE, 0x00CE, L"I With Circumflex"},
    {0x00CF, 0x00CF, L"I With Diaeresis"},
    {0x00D0, 0x00D0, L"Latin Captial Letter Eth"},
    {0x00D1, 0x00D1, L"N With Tilde"},
    {0x00D2, 0x00D2, L"O With Grave"},
    {0x00D3, 0x00D3, L"O With Acute"},
    {0x00D4, 0x00D4, L"O With Circumflex"},
    {0x00D5, 0x00D5, L"O With Tilde"},
    {0x00D6, 0x00D6, L"O With Diaeresis"},
    {0x00D7, 0x00D7, L"Multiplication Sign"},
    {0x00D8, 0x00D8, L"Letter O With Stroke"},
    {0x00D9, 0x00D9, L"U With Grave"},
    {0x00DA, 0x00DA, L"U With Acute"},
    {0x00DB, 0x00DB, L"U With Circumflex"},
    {0x00DC, 0x00DC, L"U With Diaeresis"},
    {0x00DD, 0x00DD, L"Y With Acute"},
    {0x00DE, 0x00DE, L"Latin Letter Thorn"},
    {0x00DF, 0x00DF, L"Latin Small Letter Sharp S"},
    {0x00E0, 0x00E0, L"a With Grave"},
    {0x00E1, 0x00E1, L"a With Acute"},
    {0x00E2, 0x00E2, L"a With Circumflex"},
    {0x00E3, 0x00E3, L"a With Tilde"},
    {0x00E4, 0x00E4, L"a With Diaeresis"},
    {0x00E5, 0x00E5, L"a With Ring Above"},
    {0x00E6, 0x00E6, L"Latin Small Letter Ae"},
    {0x00E7, 0x00E7, L"c With Cedilla"},
    {0x00E8, 0x00E8, L"e With Grave"},
    {0x00E9, 0x00E9, L"e With Acute"},
    {0x00EA, 0x00EA, L"e With Circumflex"},
    {0x00EB, 0x00EB, L"e With Diaeresis"},
    {0x00EC, 0x00EC, L"i With Grave"},
    {0x00ED, 0x00ED, L"i With Acute"},
    {0x00EE, 0x00EE, L"i With Circumflex"},
    {0x00EF, 0x00EF, L"i With Diaeresis"},
    {0x00F0, 0x00F0, L"Latin Small Letter Eth"},
    {0x00F1, 0x00F1, L"n With Tilde"},
    {0x00F2, 0x00F2, L"o With Grave"},
    {0x00F3, 0x00F3, L"o With Acute"},
    {0x00F4, 0x00F4, L"o With Circumflex"},
    {0x00F5, 0x00F5, L"o With Tilde"},
    {0x00F6, 0x00F6, L"o With Diaeresis"},
    {0x00F7, 0x00F7, L"Division Sign"},
    {0x00F8, 0x00F8, L"o With Stroke"},
    {0x00F9, 0x00F9, L"u With Grave"},
    {0x00FA, 0x00FA, L"u With Acute"},
    {0x00FB, 0x00FB, L"u With Circumflex"},
    {0x00FC, 0x00FC, L"u With Diaeresis"},
    {0x00FD, 0x00FD, L"y With Acute"},
    {0x00FE, 0x00FE, L"Latin Small Letter Thorn"},
    {0x00FF, 0x00FF, L"y With Diaeresis"},
    {0x1020, 0x2007, L"Transparent Space"},
    {0x1021, 0x202F, L"Non-breaking Transparent Space"},
    {0x1025, 0x2026, L"Horizontal Ellipsis"},
    {0x102A, 0x0160, L"S With Caron"},
    {0x102C, 0x0152, L"Latin Capital Ligature Oe"},
    {0x1030, 0x2588, L"Full Block"},
    {0x1031, 0x2018, L"Left Single Quotation"},
    {0x1032, 0x2019, L"Right Single Quotation"},
    {0x1033, 0x201C, L"Left Double Quotation"},
    {0x1034, 0x201D, L"Right Double Quotation"},
    {0x1035, 0x2022, L"Bullet"},
    {0x1039, 0x2122, L"Trademark"},
    {0x103A, 0x0161, L"s With Caron"},
    {0x103C, 0x0153, L"Latin Small Ligature Oe"},
    {0x103D, 0x2117, L"Servicemark"},
    {0x103F, 0x0178, L"Y With Diaeresis"},
    {0x1076, 0x215B, L"Fraction One Eighth"},
    {0x1077, 0x215C, L"Fraction Three Eighths"},
    {0x1078, 0x215D, L"Fraction Five Eighths"},
    {0x1079, 0x215E, L"Fraction Seven Eighths"},
    {0x107A, 0x2502, L"Box Drawings Light Vertical"},
    {0x107B, 0x2510, L"Box Drawings Light Down And Left"},
    {0x107C, 0x2514, L"Box Drawings Light Up And Right"},
    {0x107D, 0x2500, L"Box Drawings Light Horizontal"},
    {0x107E, 0x2518, L"Box Drawings Light Up And Left"},
    {0x107F, 0x250C, L"Box Drawings Light Down And Right"},
    {0x10A0, 0xFFFC, L"Closed Caption Sign"},
};
// 96 G0 rows, 96 G1 rows and 27 extended ones make 219. CC708_GetAllCharacters sizes its block and
// its loop by the constant while the other character searches walk the array itself, so the two
// must agree.
static_assert(sizeof(kChars) / sizeof(kChars[0]) == kCc708CharCount);

// The C0 and C1 command codes.
const CC708CommandEntry kCommands[] = {
    {0x03, L"ETX", L"EndofText"},
    {0x08, L"BS", L"Backspace"},
    {0x0C, L"FF", L"FormFeed"},
    {0x0D, L"CR", L"CarriageReturn"},
    {0x0E, L"HCR", L"HorizontalCarriageReturn"},
    {0x18, L"P16", L"16bitCharacter"},
    {0x80, L"CW0", L"SetCurrentWindow0"},
    {0x81, L"CW1", L"SetCurrentWindow1"},
    {0x82, L"CW2", L"SetCurrentWindow2"},
    {0x83, L"CW3", L"SetCurrentWindow3"},
    {0x84, L"CW4", L"SetCurrentWindow4"},
    {0x85, L"CW5", L"SetCurrentWindow5"},
    {0x86, L"CW6", L"SetCurrentWindow6"},
    {0x87, L"CW7", L"SetCurrentWindow7"},
    {0x88, L"CLW", L"ClearWindows"},
    {0x89, L"DSW", L"DisplayWindows"},
    {0x8A, L"HDW", L"HideWindows"},
    {0x8B, L"TGW", L"ToggleWindows"},
    {0x8C, L"DLW", L"DeleteWindows"},
    {0x8D, L"DLY", L"Delay"},
    {0x8E, L"DLC", L"DelayCancel"},
    {0x8F, L"RST", L"Reset"},
    {0x90, L"SPA", L"SetPenAttributes"},
    {0x91, L"SPC", L"SetPenColor"},
    {0x92, L"SPL", L"SetPenLocation"},
    {0x97, L"SWA", L"SetWindowAttributes"},
    {0x98, L"DF0", L"DefineWindow0"},
    {0x99, L"DF1", L"DefineWindow1"},
    {0x9A, L"DF2", L"DefineWindow2"},
    {0x9B, L"DF3", L"DefineWindow3"},
    {0x9C, L"DF4", L"DefineWindow4"},
    {0x9D, L"DF5", L"DefineWindow5"},
    {0x9E, L"DF6", L"DefineWindow6"},
    {0x9F, L"DF7", L"DefineWindow7"},
};
// Six rows below 0x20 and 28 from 0x80 up make 34. Both command searches loop to the constant, so
// a larger value would take them past the array and a smaller one would hide the last rows.
static_assert(sizeof(kCommands) / sizeof(kCommands[0]) == kCc708CommandCount);

}  // namespace

// The index is not checked and must be from 0 to kCc708CharCount - 1. G0 codes sit at code - 0x20
// ('A' is row 33) and G1 codes at code - 0x40 (0xA0 is row 96); the extended codes after them have
// gaps, so their rows follow no such formula.
const CC708CharEntry& CC708_Char(int row) { return kChars[row]; }
// The index is not checked here either, so kCc708NoRow must not be passed on from a failed search.
const CC708CommandEntry& CC708_Command(int row) { return kCommands[row]; }

// Expects an extended code already joined into one value: the bytes 0x10 0x25 are passed as 0x1025
// and give U+2026. Most single-byte codes equal their Unicode value; 0x7F is the exception and
// gives U+266A.
uint16_t CC708_CharToUnicode(uint16_t code) {
  for (const CC708CharEntry& c : kChars) {
    if (c.code == code) return c.unicode;
  }
  // A code without a row, such as 0x1022, comes back unchanged, so the result alone does not tell
  // whether the code was known.
  return code;
}

// The reverse of CC708_CharToUnicode for characters in the table. A row's code above 0xFF takes
// two bytes to send: U+2122 gives 0x1039, that is 0x10 and then 0x39.
uint16_t CC708_UnicodeToChar(wchar_t character) {
  for (const CC708CharEntry& c : kChars) {
    // No Unicode value stands in two rows, so the first match is the only one and a table
    // character converts to its code and back without change.
    if (c.unicode == static_cast<uint16_t>(character)) return c.code;
  }
  // Unlike CC608_UnicodeToChar, which returns 0, this returns the character itself when no row has
  // it: U+4E2D gives 0x4E2D, which is not a code of the table. A caller that must tell the cases
  // apart needs CC708_IsCharInTable.
  return static_cast<uint16_t>(character);
}

// Compares Unicode values, not caption codes: U+2026 is found, while 0x1025, the code it is sent
// as, is not.
bool CC708_IsCharInTable(wchar_t character) {
  for (const CC708CharEntry& c : kChars) {
    if (c.unicode == static_cast<uint16_t>(character)) return true;
  }
  return false;
}

// The caller owns the block and releases it with free(). Null means the allocation failed; a
// character without a row gives an empty string, so the two outcomes can be told apart.
wchar_t* CC708_GetCharName(wchar_t character) {
  auto* name = static_cast<wchar_t*>(calloc(kCc708CharNameUnits, sizeof(wchar_t)));
  if (!name) return nullptr;
  for (const CC708CharEntry& c : kChars) {
    if (c.unicode == static_cast<uint16_t>(character)) {
      // The copy leaves the last unit alone, and calloc has made it zero, so the name is
      // terminated even if it had to be cut to fit.
      wcsncpy(name, c.name, kCc708CharNameUnits - 1);
      break;
    }
  }
  return name;
}

// Gives the characters in row order, in a block the caller releases with free(), or null when the
// allocation fails.
wchar_t* CC708_GetAllCharacters() {
  // One unit beyond the rows stays zero as the terminator. No row's Unicode value is 0, so the
  // string does not end early.
  auto* all = static_cast<wchar_t*>(calloc(kCc708CharCount + 1, sizeof(wchar_t)));
  if (!all) return nullptr;
  for (int row = 0; row < kCc708CharCount; ++row) all[row] = static_cast<wchar_t>(kChars[row].unicode);
  return all;
}

// Covers the listed command codes only: 0x80 is row 6, while 0x41, a character, and 0x93, which
// has no entry, give kCc708NoRow.
int CC708_FindCommandByCode(uint8_t code) {
  for (int row = 0; row < kCc708CommandCount; ++row) {
    if (kCommands[row].code == code) return row;
  }
  return kCc708NoRow;
}

// Accepts either the short or the long form, so "CW0" and "SetCurrentWindow0" both give row 6. The
// words are stored bare, unlike the CEA-608 tokens, so braces must be removed before the call.
// Case matters.
int CC708_FindCommandByText(const wchar_t* word, size_t length) {
  // A null or empty word is turned away before the comparisons read it.
  if (!word || length == 0) return kCc708NoRow;
  for (int row = 0; row < kCc708CommandCount; ++row) {
    const CC708CommandEntry& c = kCommands[row];
    // The whole length must agree, so "Delay" does not match the start of "DelayCancel". Testing
    // the length first also keeps wmemcmp inside the table text, and the word needs no terminator.
    if ((wcslen(c.mnemonic) == length && wmemcmp(c.mnemonic, word, length) == 0) ||
        (wcslen(c.name) == length && wmemcmp(c.name, word, length) == 0)) {
      return row;
    }
  }
  return kCc708NoRow;
}

// Counts the bytes that follow the code, not the code itself, so a reader moves on by one more
// than the result: for DefineWindow0 (0x98) that is 1 + 6 = 7 bytes. The ranges do not overlap, so
// the order of the tests does not matter.
int CC708_ParameterLength(uint8_t code) {
  // For EXT1 (0x10) the one byte is the extended code itself, so 0x10 0x25 is consumed as a unit
  // and 0x25 is not taken for a percent sign.
  if (code >= 0x10 && code <= 0x17) return 1;
  // Includes P16 (0x18), whose two bytes make up one 16-bit character.
  if (code >= 0x18 && code <= 0x1F) return 2;
  // The five window commands from CLW to DLW carry a byte with one bit per window, and DLY carries
  // its delay. DLC and RST, at 0x8E and 0x8F, lie outside the range because they take nothing.
  if (code >= 0x88 && code <= 0x8D) return 1;
  // SPA and SPL take two bytes, but SPC, whose code lies between theirs, takes three, so the three
  // cannot share a range.
  if (code == 0x90 || code == 0x92) return 2;
  if (code == 0x91) return 3;
  if (code == 0x97) return 4;
  if (code >= 0x98 && code <= 0x9F) return 6;
  // Everything else stands alone: the codes below 0x10, the window selections 0x80-0x87, DLC, RST
  // and printable characters. The unlisted codes 0x93-0x96 also end here.
  return 0;
}
