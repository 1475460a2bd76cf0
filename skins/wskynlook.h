// The skin engine's look for the toolkit's restyled controls: the skinning
// switches as the preferences set them, the colours of the skin's
// "System.Color.*" elements (the system colour of the same index when the skin
// sets none), solid brushes of those colours, the status font for skinned
// tooltips and a two-line non-client frame in the skin's shadow and window
// colours. Start-up installs the one look with QzSkinLook_Install.
#pragma once

#include <windows.h>

#include "ui/skinlook.h"

class CQzWSkynManager;

class CQzWSkynLook final : public IQzSkinLook {
 public:
  // The system colour indices 0 to 30 are the skin's colour elements 1001 to 1030 (index 25 has none).
  static constexpr int kColourCount = 31;
  static constexpr int32_t kFirstColourId = 1001;
  static constexpr int kSwitchCount = 7;

  CQzWSkynLook() = default;
  ~CQzWSkynLook();
  CQzWSkynLook(const CQzWSkynLook&) = delete;
  CQzWSkynLook& operator=(const CQzWSkynLook&) = delete;

  // The manager whose colour elements the look reads (null: system colours only).
  void SetManager(CQzWSkynManager* manager);
  CQzWSkynManager* Manager() const { return manager_; }
  void SetSwitch(QZSKINSWITCH which, BOOL on);
  // Drops the cached brushes, so the next request follows a changed skin.
  void ReleaseBrushes();

  BOOL IsOn(QZSKINSWITCH which) override;
  COLORREF Color(int index) override;
  HBRUSH Brush(int index) override;
  HFONT CreateTooltipFont() override;
  BOOL PaintFrame(HWND window, QZSKINFRAME frame, DWORD flags) override;
  HBRUSH ButtonColours(HDC dc, HWND control) override;
  HBRUSH ComboColours(HDC dc, HWND control) override;

 private:
  BOOL switches_[kSwitchCount] = {};
  CQzWSkynManager* manager_ = nullptr;
  HBRUSH brushes_[kColourCount] = {};
  COLORREF brushColours_[kColourCount] = {};
};

// The program's one look.
CQzWSkynLook* WSkyn_SkinLook();
