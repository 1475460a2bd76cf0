// The link to the hosted video-effects component: one host per process makes
// the component's controller at start-up, gives it the program's services
// (IVfxGeneralHost: colours, fonts, toolbar images) and makes the control of
// each video effects pane on request. The component's types come from the
// installed runtime (IVideoEffectsUIRuntime); without one the host cannot
// start, the start-failed flag is set and the panes say so. GUI thread only.
#pragma once

#include <windows.h>

#include <cstdint>

#include "effectsui/videofxpanes/videofxuiinterfaces.h"

// Keyframe colours the component is given (COLORREF).
constexpr COLORREF kVfxKeyframeColours[6] = {0x0000C0, 0xC08000, 0x00A0A0, 0xA000A0, 0x00A000, 0x606060};

class CVideoEffectsUIHost {
 public:
  CVideoEffectsUIHost(IVideoEffectsUIRuntime* runtime, LCID lcid, DWORD guiThread, const wchar_t* settingsFolder);
  virtual ~CVideoEffectsUIHost();
  CVideoEffectsUIHost(const CVideoEffectsUIHost&) = delete;
  CVideoEffectsUIHost& operator=(const CVideoEffectsUIHost&) = delete;

  HRESULT Initialize();
  void SetMainWindow(HWND frame);
  HRESULT CreateMainUIControl(IVfxMainUI** out);
  HRESULT CreateParameterInterface(IUnknown** out);

  int32_t initialised = 0;
  IVideoEffectsUIRuntime* runtime = nullptr;
  LCID lcid = 0;
  DWORD guiThread = 0;
  wchar_t settingsFolder[MAX_PATH] = {};
  IVfxController* controller = nullptr;
};

// The program's services to the component.
class CGeneralImplementor final : public IVfxGeneralHost {
 public:
  explicit CGeneralImplementor(DWORD guiThread) : guiThread_(guiThread) {}
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP UseCustomColours(BOOL* use) override;
  STDMETHODIMP GetColour(int32_t id, uint32_t* argb) override;
  STDMETHODIMP GetToolbarImageLists(HIMAGELIST* normal, HIMAGELIST* hot, HIMAGELIST* disabled) override;
  STDMETHODIMP GetFonts(HFONT* normal, HFONT* bold, HFONT* a, HFONT* b, HFONT* small) override;
  void KeepController(IVfxController* controller);

 private:
  ~CGeneralImplementor();
  LONG refs_ = 1;
  DWORD guiThread_;
  IVfxController* controller_ = nullptr;
};

// A COLORREF as opaque ARGB.
inline uint32_t Vfx_ColourToArgb(COLORREF colour) {
  return 0xFF000000u | (static_cast<uint32_t>(GetRValue(colour)) << 16) | (static_cast<uint32_t>(GetGValue(colour)) << 8) |
         GetBValue(colour);
}

// Start-up: makes and initialises the program-wide host over the runtime
// (null: none is installed, E_NOINTERFACE). On failure the start-failed flag
// is set and no host remains.
HRESULT VideoEffectsUIHost_Start(IVideoEffectsUIRuntime* runtime, LCID lcid, const wchar_t* settingsFolder);
void VideoEffectsUIHost_Stop();
CVideoEffectsUIHost* VideoEffectsUIHost_Get();
BOOL VideoEffectsUIHost_StartFailed();
