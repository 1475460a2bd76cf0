// The kernel's fader, trackbar and done bar in a skin: each asks its parent
// to paint it (kernel/ui/qzctlcustomdraw.h), and the parent's custom draw
// paints it from the record in the skin's fills, thumb control, metrics and
// text, answering CDRF_SKIPDEFAULT. A skin without one of the elements
// leaves the control as it draws itself.
#pragma once

#include "kernel/ui/qzctlcustomdraw.h"
#include "skins/skinnedctl.h"

// Paints on the parent's NM_CUSTOMDRAW at the kernel's draw stage.
class CQzWSkynCustomDrawCtl : public CQzWSkynCtl {
 public:
  using CQzWSkynCtl::CQzWSkynCtl;
  BOOL OnParentMessage(HWND parent, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 protected:
  virtual void Paint(HWND window, const NMCUSTOMDRAW& record) = 0;
};

// The vertical level fader: background, guide (its disabled one), the
// shadow across the guide's content, the thumb centred in its place.
class CQzWSkynFaderCtl final : public CQzWSkynCustomDrawCtl {
 public:
  explicit CQzWSkynFaderCtl(CQzWSkynManager* manager) : CQzWSkynCustomDrawCtl(manager, WSKYN_CTL_FADER) {}
  ~CQzWSkynFaderCtl() override { Detach(); }
  HRESULT Attach(IQzWSkynWindowContext* context, HWND parent, HWND control, int32_t id) override;
  void Detach() override;

 protected:
  void Paint(HWND window, const NMCUSTOMDRAW& record) override;

 private:
  int32_t background_ = -1, guide_ = -1, disabledGuide_ = -1, shadow_ = -1, disabledShadow_ = -1, thumb_ = -1;
};

// The trackbar: as the fader, without disabled parts, its thumb kept two
// pixels inside the background's content.
class CQzWSkynTrackbarCtl final : public CQzWSkynCustomDrawCtl {
 public:
  explicit CQzWSkynTrackbarCtl(CQzWSkynManager* manager) : CQzWSkynCustomDrawCtl(manager, WSKYN_CTL_TRACKBAR) {}
  ~CQzWSkynTrackbarCtl() override { Detach(); }
  HRESULT Attach(IQzWSkynWindowContext* context, HWND parent, HWND control, int32_t id) override;
  void Detach() override;

 protected:
  void Paint(HWND window, const NMCUSTOMDRAW& record) override;

 private:
  int32_t background_ = -1, guide_ = -1, shadow_ = -1, thumb_ = -1;
};

// The done bar: the bar's fill, chunks up to the position (or the marquee's
// chunks ending at it) and the window's text or the percentage.
class CQzWSkynDoneBarCtl final : public CQzWSkynCustomDrawCtl {
 public:
  explicit CQzWSkynDoneBarCtl(CQzWSkynManager* manager) : CQzWSkynCustomDrawCtl(manager, WSKYN_CTL_DONEBAR) {}
  HRESULT Attach(IQzWSkynWindowContext* context, HWND parent, HWND control, int32_t id) override;

 protected:
  void Paint(HWND window, const NMCUSTOMDRAW& record) override;

 private:
  int32_t bar_ = -1, chunk_ = -1, chunkSpace_ = -1, text_ = -1, marqueeChunks_ = -1;
};
