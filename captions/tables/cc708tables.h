// The CEA-708 vocabulary of caption markup: the character table that ties
// the G0, G1, G2 and G3 codes to Unicode, and the command table that names
// the C0 and C1 codes ("DF0" / "DefineWindow0"). Both are constant and read
// from any thread.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kCc708CharCount = 219;
constexpr int kCc708CommandCount = 34;
constexpr int kCc708NoRow = -1;
// EXT1: the byte before a G2 or G3 character.
constexpr uint8_t kCc708Ext1 = 0x10;
constexpr size_t kCc708CharNameUnits = 220;

struct CC708CharEntry {
  uint16_t code;  // G0/G1 byte, or 0x10 << 8 | byte for G2/G3
  uint16_t unicode;
  const wchar_t* name;
};

struct CC708CommandEntry {
  uint8_t code;
  const wchar_t* mnemonic;  // "DF0"
  const wchar_t* name;      // "DefineWindow0"
};

const CC708CharEntry& CC708_Char(int row);
const CC708CommandEntry& CC708_Command(int row);

// The character of a code (the code itself when no row has it).
uint16_t CC708_CharToUnicode(uint16_t code);
// The code of a character (the character itself when no row has it).
uint16_t CC708_UnicodeToChar(wchar_t character);
bool CC708_IsCharInTable(wchar_t character);
// A new zero-filled block of kCc708CharNameUnits (free() releases it) with
// the character's name, empty when no row has it.
wchar_t* CC708_GetCharName(wchar_t character);
// A new string of every character of the table in row order.
wchar_t* CC708_GetAllCharacters();

// The first row with the code, or kCc708NoRow.
int CC708_FindCommandByCode(uint8_t code);
// The first row whose mnemonic or name equals the `length` characters of
// `word` exactly, or kCc708NoRow.
int CC708_FindCommandByText(const wchar_t* word, size_t length);
// The number of parameter bytes that follow a code.
int CC708_ParameterLength(uint8_t code);
