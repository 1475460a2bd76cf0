// The skin engine's value types: lengths in pixels or dialog units packed in
// one word (value * 2 + unit), the process-wide dialog base units that turn
// dialog units into pixels, and colours as the skin stores them.
#pragma once

#include <windows.h>

#include <cstdint>

struct WSKYN_COLORVALUE {
  BYTE blue, green, red, alpha;
};

class CQzWSkynDimension {
 public:
  CQzWSkynDimension(int32_t value, uint32_t unit) : word_(unit == 0 ? value * 2 : unit == 1 ? value * 2 + 1 : 0) {}
  static CQzWSkynDimension FromWord(int32_t word) {
    CQzWSkynDimension d(0, 0);
    d.word_ = word;
    return d;
  }
  int32_t Word() const { return word_; }
  int32_t Value() const { return word_ >> 1; }
  bool InDialogUnits() const { return (word_ & 1) != 0; }
  int32_t PixelsAcross() const;
  int32_t PixelsDown() const;

 private:
  int32_t word_;
};

// A dimension word in pixels across and down.
inline int32_t WSkyn_DecodeX(int32_t word) { return CQzWSkynDimension::FromWord(word).PixelsAcross(); }
inline int32_t WSkyn_DecodeY(int32_t word) { return CQzWSkynDimension::FromWord(word).PixelsDown(); }

// The skin engine's dialog base units (8 and 16 until set; a value that is not
// positive gives the default).
void WSkyn_SetDialogBaseUnits(int32_t horizontal, int32_t vertical);
void WSkyn_GetDialogBaseUnits(int32_t* horizontal, int32_t* vertical);

// Clears a rectangle in place and returns it.
RECT* WSkyn_EmptyRect(RECT* rect);
