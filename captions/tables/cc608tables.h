// The CEA-608 vocabulary of caption markup: the command table that ties the
// brace tokens ("{RCL}", "{Resume Caption Loading}", "{R15In08Wh}") to the
// control pairs of the four caption channels, and the character table that
// ties the caption character codes to Unicode. Both are constant, filled
// before the program's entry point and only read afterwards (any thread).
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kCc608ChannelCount = 4;  // CC1-CC4
constexpr int kCc608CommandCount = 542;
constexpr int kCc608CharCount = 177;
constexpr int kCc608NoRow = -1;

// Rows of the command table by group.
constexpr int kCc608FirstMiscRow = 0;
constexpr int kCc608LastMiscRow = 18;
constexpr int kCc608FirstRowCodeRow = 19;
constexpr int kCc608LastRowCodeRow = 498;
constexpr int kCc608FirstBackgroundRow = 499;
constexpr int kCc608LastBackgroundRow = 517;
constexpr int kCc608FirstCharSetRow = 518;
constexpr int kCc608LastCharSetRow = 524;
constexpr int kCc608FirstMidRowRow = 525;
constexpr int kCc608LastMidRowRow = 540;
constexpr int kCc608TimeHolderRow = 541;

// The pair sent in a frame with nothing to say.
constexpr uint16_t kCc608NullPair = 0x8080;

struct CC608CommandEntry {
  uint16_t codes[kCc608ChannelCount];  // as transmitted, parity bits set
  const wchar_t* mnemonic;             // "{RCL}"
  const wchar_t* description;          // "{Resume Caption Loading}"
};

struct CC608CharEntry {
  uint16_t code1;  // data channel 1 (CC1, CC3), no parity
  uint16_t code2;  // data channel 2 (CC2, CC4)
  uint16_t unicode;
  const wchar_t* name;  // "Capital Letter A"
};

// The 542 rows, read by index.
const CC608CommandEntry& CC608_Command(int row);
// The 177 rows, read by index.
const CC608CharEntry& CC608_Char(int row);

// The byte with its odd-parity bit: bit 7 set when bits 0-6 hold an even
// number of ones.
uint8_t CC608_WithParity(uint8_t byte);

// The row whose mnemonic, else whose description, equals the `length`
// characters of `token` exactly (braces included); kCc608NoRow otherwise.
// `descriptionFirst` searches the long column first (the answer is the same:
// no text stands in both columns of different rows).
int CC608_FindCommandByText(const wchar_t* token, size_t length, bool descriptionFirst = false);
// The first row whose code on `channel` (0-3) equals `pair` exactly, parity
// bits included; kCc608NoRow otherwise.
int CC608_FindCommandByCode(uint16_t pair, int channel);

// The Unicode character of a parity-stripped code (one byte, or first byte
// << 8 | second byte); the code itself when no row has it.
uint16_t CC608_CharToUnicode(uint16_t code);
// The standard character an extended character replaces on the screen when
// it was the last one written (A for À to Å, '"' for « and », ...), or 0 for
// a character no standard one stands in for.
wchar_t CC608_ExtendedCharacterBase(wchar_t character);
// The character's code for data channel 1 or 2 (0 when the table has none).
uint16_t CC608_UnicodeToChar(wchar_t character, int dataChannel);
bool CC608_IsCharInTable(wchar_t character);
// A new zero-filled block of kCc608CharNameUnits wide characters (free()
// releases it) holding the name of the character's first row, empty when no
// row has it; null when the block cannot be had.
constexpr size_t kCc608CharNameUnits = 178;
wchar_t* CC608_GetCharName(wchar_t character);
// A new zero-terminated string of every character of the table in row order
// (kCc608CharCount characters); null when it cannot be had.
wchar_t* CC608_GetAllCharacters();
