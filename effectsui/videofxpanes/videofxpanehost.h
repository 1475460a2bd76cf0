// The chain owner of a video effects UI pane: the object through which the
// hosted control reads and edits the pane's chain, and which pushes the
// chain's plug-ins and presets into the control. Every edit runs inside the
// edit bracket (the project's modify lock and an undo step of the pane).
#pragma once

#include <windows.h>

#include "effectsui/videofxpanes/videofxuiinterfaces.h"

struct VideoFxUIPane;
class CVideoEffectChain;
class CVideoPluginInstance;

class CVideoEffectsUIPaneHost final : public IVfxPluginChainOwner {
 public:
  CVideoEffectsUIPaneHost(IVfxMainUI* control, VideoFxUIPane* pane) : control_(control), pane_(pane) {}

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  STDMETHODIMP_(ULONG) Release() override;

  STDMETHODIMP MovePlugins(int32_t from, int32_t to, int32_t count, BOOL firstInChain, BOOL lastInChain) override;
  STDMETHODIMP RemovePlugin(int32_t index) override;
  STDMETHODIMP SetPluginEnabled(int32_t index, BOOL enabled, int32_t view) override;
  STDMETHODIMP SelectPlugin(int32_t index) override;
  STDMETHODIMP ShowPluginChooser() override;
  STDMETHODIMP ApplyEventLengthToGenerator() override { return S_OK; }
  STDMETHODIMP ShowGeneratorProperties() override { return S_OK; }
  STDMETHODIMP ShowPluginHelp() override { return S_OK; }
  STDMETHODIMP SetParameterViewMode(int32_t, int32_t) override { return S_OK; }
  STDMETHODIMP RefreshPluginParameters(int32_t) override { return S_OK; }
  STDMETHODIMP RequestUndo(int32_t which) override;
  STDMETHODIMP DrawOwnerBadge(HDC, int32_t, int32_t, int32_t, int32_t) override { return S_OK; }
  STDMETHODIMP CreatePluginWindow(int32_t, int32_t, HWND, int32_t*, int32_t*, BOOL*) override { return E_NOTIMPL; }
  STDMETHODIMP MovePluginWindow(int32_t index, int32_t, int32_t, int32_t, int32_t) override;
  STDMETHODIMP LoadPreset(int32_t index, const wchar_t* name) override;
  STDMETHODIMP SavePreset(int32_t index, const wchar_t* name) override;
  STDMETHODIMP DeletePreset(int32_t index, const wchar_t* name) override;

  // What the pane sends.
  void SendPlugins();
  void SendPresets(int index);
  void SendAllPresets();
  // The edit bracket.
  HRESULT BeginEdit(int operation);
  void EndEdit();
  // The pane is going away: no more calls into it.
  void Detach() { pane_ = nullptr; control_ = nullptr; }

 private:
  ~CVideoEffectsUIPaneHost() = default;
  CVideoEffectChain* Chain() const;
  CVideoPluginInstance* At(int index) const;
  LONG refs_ = 1;
  IVfxMainUI* control_;  // not counted: the pane holds it
  VideoFxUIPane* pane_;
  bool locked_ = false;
};
