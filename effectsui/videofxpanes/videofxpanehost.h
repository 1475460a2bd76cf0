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
  STDMETHODIMP BeginKeyframeEdit() override;
  STDMETHODIMP EndKeyframeEdit() override;
  STDMETHODIMP FormatTime(int64_t time, wchar_t* buffer, int32_t size) override;
  STDMETHODIMP ParseTime(const wchar_t* text, int64_t* time) override;
  STDMETHODIMP GetRulerDivisions(int64_t, double, double*, int32_t*, double*, BOOL*) override { return E_NOTIMPL; }
  STDMETHODIMP SetGeneratorFormat(int32_t*, int32_t*, int64_t) override { return E_NOTIMPL; }
  STDMETHODIMP SetCurrentTime(int64_t time) override;
  STDMETHODIMP SetCursorFollow(BOOL follow) override;
  STDMETHODIMP StoreViewSettings(int32_t a, int32_t b, int32_t c, int32_t d) override;
  STDMETHODIMP MoveParamKeyframe(int32_t index, int32_t param, int64_t from, int64_t to) override;
  STDMETHODIMP CopyParamKeyframe(int32_t index, int32_t param, int64_t from, int64_t to) override;
  STDMETHODIMP SetParamKeyframeInterpolation(int32_t index, int32_t param, int32_t key, int32_t code) override;
  STDMETHODIMP DeleteParamKeyframe(int32_t index, int32_t param, int64_t time) override;
  STDMETHODIMP ClearParamKeyframes(int32_t index, int32_t param) override;
  STDMETHODIMP AddParamKeyframe(int32_t index, int32_t param, int64_t time) override;
  STDMETHODIMP AddParamKeyframeByName(int32_t index, const wchar_t* name, int64_t time) override;
  STDMETHODIMP SetKeyframeInteger(int32_t index, int32_t param, int32_t key, int32_t component, int32_t value) override;
  STDMETHODIMP SetKeyframeDouble(int32_t index, int32_t param, int32_t key, int32_t component, double value) override;
  STDMETHODIMP SetKeyframeColour(int32_t index, int32_t param, int32_t key, int32_t unused, double r, double g, double b,
                                 double a) override;
  STDMETHODIMP SetKeyframeText(int32_t index, int32_t param, int32_t key, const wchar_t* text) override;
  STDMETHODIMP SetKeyframeHandle(int32_t index, int32_t param, int32_t key, int32_t component, int32_t side,
                                 int64_t time, double value) override;
  STDMETHODIMP CanPasteKeyframes(int32_t index, BOOL* can) override;
  STDMETHODIMP PasteKeyframes(int32_t index, int64_t time) override;
  STDMETHODIMP BeginCopyKeyframes(int32_t index, int32_t count, int64_t origin, BOOL clear) override;
  STDMETHODIMP CopyKeyframe(int32_t index, int32_t param, int32_t key) override;
  STDMETHODIMP EndCopyKeyframes() override;

  // What the pane sends.
  void SendPlugins();
  void SendPresets(int index);
  void SendAllPresets();
  // The lanes (parameters and keyframes) of one plug-in or of all.
  void SendPluginLanes(int index, BOOL withChoices);
  void SendAllLanes(BOOL withChoices);
  // The clipboard format of the plug-in's keyframes: its id string.
  static UINT KeyframeFormat(const CVideoPluginInstance* instance);
  int64_t ParameterTime() const { return parameterTime_; }
  // The edit bracket.
  HRESULT BeginEdit(int operation);
  void EndEdit();
  // The pane is going away: no more calls into it.
  void Detach() { pane_ = nullptr; control_ = nullptr; }

 private:
  ~CVideoEffectsUIPaneHost() { DropCopy(); }
  CVideoEffectChain* Chain() const;
  CVideoPluginInstance* At(int index) const;
  LONG refs_ = 1;
  IVfxMainUI* control_;  // not counted: the pane holds it
  VideoFxUIPane* pane_;
  bool locked_ = false;
  int holds_ = 0;  // preview output holds taken by BeginEdit and not yet given back
  bool keyEditOpen_ = false;
  bool structureChanged_ = false;
  int64_t interfaceTime_ = 0;
  int64_t parameterTime_ = 0;
  int32_t viewSettings_[4] = {};
  // The keyframe copy under way.
  int32_t copyIndex_ = -1;
  HGLOBAL copyMemory_ = nullptr;
  IStream* copyStream_ = nullptr;
  void SendLane(CVideoPluginInstance* instance, int index, int param);
  void ApplyParameterTime(int64_t time);
  template <typename Op>
  HRESULT KeyEdit(int index, Op&& op);
  HRESULT WriteKeyValues(int index, int param, int key, const double* values, int count);
  void DropCopy();
};
