// The framework's skin managers: the one the application object creates, which
// tells the application's windows about skin changes and shows load errors, and
// the older glyph and brush holder the shell derives from.
#pragma once

#include <windows.h>

#include "kernel/qzlang.h"
#include "kernel/qzlist.h"
#include "skins/wskynmanager.h"

class CQzWSkynManagerFramework : public CQzWSkynManager {
 public:
  ~CQzWSkynManagerFramework() override = default;
  // Sends WM_WININICHANGE to the main window and every window it owns, directly
  // or through other owned windows, and redraws them. 0 without a main window
  // or context.
  LRESULT BroadcastSkinChange(void* unused, LPARAM context) override;
  // Collects load errors in a log of its own when the caller passes none and
  // the preferences ask to see them.
  HRESULT LoadSkinFile(const wchar_t* path, CQzErrorLog* log) override;

 protected:
  // Shows the entries of a load that had errors, over the main window.
  virtual void ShowLoadErrors(CQzErrorLog* log);
};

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
