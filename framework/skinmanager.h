// The framework's older skin manager: the glyph and brush holder the shell
// derives from.
#pragma once

#include <windows.h>

#include "kernel/base/qzlist.h"
#include "kernel/text/qzlang.h"

class CQzSkinManager {
 public:
  CQzSkinManager();
  virtual ~CQzSkinManager();
  CQzSkinManager(const CQzSkinManager&) = delete;
  CQzSkinManager& operator=(const CQzSkinManager&) = delete;

 protected:
  struct GlyphRow {
    BYTE data[28 - sizeof(void*)];
    void* glyphSet;
  };
  int glyphCount_ = 0;
  GlyphRow* glyphRows_ = nullptr;
  tQZLIST* glyphTable_ = nullptr;
  HQZLANG language_ = nullptr;
  HBRUSH patternBrush_ = nullptr;
  HBRUSH brushes_[8] = {};
  int width_ = 0;
  int height_ = 0;
};
