// The CEA-608 screen decoder: the displayed and the non-displayed caption
// memory of one caption channel (CC1 to CC4), each 15 rows of 32 cells with
// a character and its foreground colour, style, background colour and
// background opacity, kept from the byte pairs of caption data records.
// Pop-on, roll-up and paint-on captioning, preamble address codes, mid-row
// codes, tab offsets, background attributes and standard, special and
// extended characters are decoded; text mode and XDS can be selected but are
// not decoded. The object holds no pointers and no lock: its owner copies it
// whole and keeps it under its own lock.
#pragma once

#include <windows.h>

#include <cstdint>

#include "captions/cc608/cc608codec.h"

namespace CCLib {

constexpr int kCc608ScreenRows = 15;
constexpr int kCc608ScreenColumns = 32;
constexpr int kCc608BottomRow = kCc608ScreenRows - 1;
constexpr int kCc608LastColumn = kCc608ScreenColumns - 1;

// Colours of the cells.
enum Cc608Colour : uint8_t {
  kCc608White = 1, kCc608Green, kCc608Blue, kCc608Cyan, kCc608Red, kCc608Yellow, kCc608Magenta, kCc608Black
};
// Style bits of the cells: 0 plain, 1 italics, 2 underline, 3 both.
constexpr uint8_t kCc608Italics = 1, kCc608Underline = 2;
// Background opacity of the cells.
constexpr uint8_t kCc608Opaque = 1, kCc608SemiTransparent = 2, kCc608Transparent = 3;

// The channels a screen can select (the low byte of a record's channel).
constexpr uint32_t kCc608ChannelCC1 = 0, kCc608ChannelCC4 = 3, kCc608ChannelXds = 8;

// One caption memory: characters (0 or a space is an empty cell) and the
// four attribute planes, then the cell and character written last.
struct CC608Memory {
  uint16_t ch[kCc608ScreenRows][kCc608ScreenColumns];
  uint8_t fg[kCc608ScreenRows][kCc608ScreenColumns];
  uint8_t style[kCc608ScreenRows][kCc608ScreenColumns];
  uint8_t bg[kCc608ScreenRows][kCc608ScreenColumns];
  uint8_t opacity[kCc608ScreenRows][kCc608ScreenColumns];
  int32_t lastRow, lastColumn;
  uint16_t lastChar;  // 0: nothing written since the memory was cleared
};

class CC608Screen {
 public:
  enum Memory : int32_t { kDisplayed = 0, kNonDisplayed = 1 };
  enum Mode : int32_t { kPopOn = 0, kRollUp2 = 1, kRollUp3 = 2, kRollUp4 = 3, kPaintOn = 4 };

  CC608Screen() { Init(kCc608ChannelCC1); }

  // Clears the flags and the screen and selects `channel` (9 or more: CC1).
  void Init(uint32_t channel);
  // Selects a channel 0 to 8; another channel than the one selected clears
  // the screen. S_OK for CC1 to CC4; E_NOTIMPL for T1 to T4 and XDS, which
  // are selected but not decoded; 9 or more changes nothing and answers
  // E_INVALIDARG (E_NOTIMPL while text or XDS is selected).
  HRESULT SetChannel(uint32_t channel);
  uint32_t GetChannel() const { return channel; }
  // Handles every pair of a CEA-608 record of the selected channel and
  // copies the screen to `copy` (when given). E_INVALIDARG, changing
  // nothing, for a record of another kind, standard or channel, one of odd
  // size or of no pairs, or while text or XDS is selected.
  HRESULT FeedRecord(const CaptionData* record, CC608Screen* copy);

  // Whether the displayed row shows: a roll-up window shows only its rows.
  bool RowShown(int row) const;
  bool RollingUp() const { return mode >= kRollUp2 && mode <= kRollUp4; }

  // The state, read by the owner of a copy.
  CC608Memory memory[2];
  int32_t writing;  // the memory written: kDisplayed or kNonDisplayed
  int64_t time;     // display time of the last record fed
  int32_t mode;
  int32_t rollRows;  // 2, 3 or 4 rolling up; 15 otherwise
  int32_t baseRow;   // 0-based bottom row of the roll-up window
  uint8_t rowEmpty[kCc608ScreenRows];  // of the displayed memory
  uint32_t channel;
  uint8_t field2, secondChannel, textMode, xds;
  int32_t row, column;
  uint8_t fg, style, bg, opacity;
  uint16_t lastPair;  // parity stripped; a control pair equal to it is its doubled copy

 private:
  void ClearScreen();
  void HandlePair(uint8_t a, uint8_t b);
  void Control(uint8_t b);
  void ResetBackground();
  void PreambleAddress(uint8_t a, uint8_t b);
  void MidRow(uint8_t b);
  void Write(uint16_t unicode, bool extended);
  bool AcceptsCode(uint8_t a) const;
};

// Clears one memory.
void CC608_ClearMemory(CC608Memory* memory);

}  // namespace CCLib
