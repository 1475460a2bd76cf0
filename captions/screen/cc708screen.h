// The CEA-708 decoders: what the codes of a service's caption data record
// (standard 1) do to the eight caption windows of that service. The window
// decoder (`CC708Screen`) keeps every window's definition, attributes and
// pen and a grid of 15 x 32 cells, each with its character and a copy of the
// pen it was written with; the text decoder (`CC708_RecordToPlainText`)
// keeps only each window's text. Neither holds pointers or a lock: their
// owners copy them whole.
#pragma once

#include <windows.h>

#include <cstdint>

#include "captions/cc608/cc608codec.h"

namespace CCLib {

constexpr int kCc708Windows = 8;
constexpr int kCc708WindowRows = 15;
constexpr int kCc708WindowColumns = 32;
constexpr int kCc708TextWindowChars = 480;

// Print, scroll and effect directions as CEA-708 numbers them.
enum Cc708Direction : uint8_t {
  kCc708LeftToRight = 0,
  kCc708RightToLeft = 1,
  kCc708TopToBottom = 2,
  kCc708BottomToTop = 3,
};

// Colours are 6 bits: red, green and blue two bits each, red highest.
struct CC708Pen {
  uint8_t defined;
  uint8_t size, font, textTag, offset, underline, italics, edgeType;
  uint8_t foreground, background, foregroundOpacity, backgroundOpacity, edgeColour;
};

struct CC708Cell {
  CC708Pen pen;
  uint16_t ch;  // 0: nothing written
};

struct CC708WindowAttributes {
  uint8_t justify, printDirection, scrollDirection, wordWrap;
  uint8_t displayEffect, effectSpeed, effectDirection;
  uint8_t fillColour, fillOpacity, borderType, borderColour;
};

struct CC708Window {
  uint8_t defined;
  uint8_t priority, anchorPoint, relative, anchorVertical, anchorHorizontal;
  uint8_t rows, columns;  // 1-15 and 1-32 once defined
  uint8_t rowLock, columnLock, visible;
  uint8_t windowStyle, penStyle;
  CC708WindowAttributes attributes;
  CC708Pen pen;
  int32_t cursorRow, cursorColumn;
  CC708Cell cells[kCc708WindowRows][kCc708WindowColumns];
};

// What a record run leaves: the windows, the current one and the display
// time of the last record.
struct CC708ScreenState {
  CC708Window windows[kCc708Windows];
  int32_t current;
  int64_t time;
};

class CC708Screen {
 public:
  CC708Screen() { Init(0); }

  // Clears the state and takes the service index (0 for one above 62).
  void Init(uint32_t service);
  // E_INVALIDARG for an index above 62; another index clears the state.
  HRESULT SetService(uint32_t service);
  uint32_t GetService() const { return service_; }
  // Runs a record of this service against the windows and copies the state
  // to `copy` when given. E_INVALIDARG, changing nothing, for a null record,
  // one of another kind, standard or service, or one without data.
  HRESULT RunRecord(const CaptionData* record, CC708ScreenState* copy);
  const CC708ScreenState& State() const { return state_; }

 private:
  void Clear();
  void PutCharacter(uint16_t code);
  void Advance(CC708Window* window);
  void CarriageReturn(CC708Window* window);
  void DefineWindow(int index, const uint8_t* p);
  // Runs the code at `data[i]`; the bytes it takes (0: cut short).
  size_t RunCode(const uint8_t* data, size_t i, size_t size);

  CC708ScreenState state_;
  uint32_t service_ = 0;
};

// The text decoder's state: each window's text in the order it was written.
struct CC708TextWindow {
  uint8_t defined, visible;
  int32_t position;  // where the next character goes, 0-480
  uint16_t text[kCc708TextWindowChars];
};

struct CC708_TextState {
  int32_t current;
  uint32_t service;
  int64_t start, display;
  CC708TextWindow windows[kCc708Windows];
};

}  // namespace CCLib

// Clears `state` (keeping its current window), takes the record's service
// and times, runs its codes and copies the state to `copy` when given.
// E_INVALIDARG for a null record or state, another kind or standard, or a
// record without data. Characters past a window's 480 are dropped.
HRESULT CC708_RecordToPlainText(const CCLib::CaptionData* record, CCLib::CC708_TextState* state,
                                CCLib::CC708_TextState* copy);
