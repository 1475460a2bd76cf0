// Small helpers the caption codecs, readers and writers share: plain text
// laid out in caption rows, the channel and mode a CEA-608 control pair
// selects, whether markup starts with a command token, parity, the numbers of
// caption files, and the row and indent of a preamble address code.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kCc608MaxCaptionRows = 15;
constexpr int kCc608CaptionColumns = 32;
// One row of text and its terminating zero.
constexpr int kCc608RowUnits = kCc608CaptionColumns + 1;
// What CC608_PacRow gives for a pair that is no preamble address code.
constexpr uint8_t kCc608NoPacRow = 255;

// Plain text split into caption rows: at most 15 rows of at most 32
// characters, "[br]" forcing a break, a long row wrapped after its last space
// among characters 17 to 32 (else the word is cut). False only for a null
// text (count 0).
bool CC608_SplitCaptionLines(const wchar_t* text, wchar_t rows[kCc608MaxCaptionRows][kCc608RowUnits],
                             int32_t* rowCount);
// The channel (0-3) and caption mode (1-4) a control pair (first byte high,
// parity ignored) selects; each output is written only when recognised;
// true when both were.
bool CC608_ClassifyControlPair(uint16_t pair, uint32_t* channel, uint32_t* mode);
// Whether the text starts with a brace token of the CEA-608 command table.
bool CC608_IsCommandToken(const wchar_t* text);
// The 0-based caption row of a preamble address code (parity ignored), or
// kCc608NoPacRow; its indent in columns (0 for a colour code).
uint8_t CC608_PacRow(uint16_t pair);
int CC608_PacIndent(uint16_t pair);

namespace CCLib {
// 1 when bits 0-6 (Parity7) or 0-7 (Parity8) hold an odd number of ones.
int Parity7(uint8_t byte);
int Parity8(uint8_t byte);
// The ASCII text read as a hexadecimal number; false when it is not one or
// does not fit 16 bits.
bool ParseHexWord(uint16_t* value, const char* text);
// The ASCII text read as a decimal number; 0 when it is not one.
int32_t ParseDecimal(const char* text);
}  // namespace CCLib
