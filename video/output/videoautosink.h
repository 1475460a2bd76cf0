// The automation sink of a DirectX Transform effect: the callback object the
// host gives such a filter so that the filter can report that its settings
// changed (stored as a keyframe of the effect at the current time, one undo
// step), or that the user asked for undo or redo.
//
// Not built here (see NOT-DONE.md): the effect window's and pane's undo
// snapshots (the sink opens its own undo step over the holder's chain
// record), message 1881 to them, the automation parameter write of track and
// compositor owners, and handing the sink to the filter (the filter's
// automation interface is not declared here; Create gives the sink back to
// the caller, which keeps it).
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <cstdint>

class CVideoPluginInstance;
struct QZPROJECT;

// {8D506FCA-9541-11D2-9601-00C04F8EDC2D}
extern const IID IID_IDXTQzAutomationCallback;
// {9A1BBA64-BA43-4012-A0FC-E47BFE014280}
extern const IID IID_IDXTQzAutomationCallbackEx;

struct IDXTQzAutomationCallback : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE OnSettingsChanged() = 0;
};
struct IDXTQzAutomationCallbackEx : IDXTQzAutomationCallback {
  virtual HRESULT STDMETHODCALLTYPE OnSettingsChangedEx(LONG argument) = 0;
  virtual HRESULT STDMETHODCALLTYPE OnUndo() = 0;
  virtual HRESULT STDMETHODCALLTYPE OnRedo() = 0;
};

// The op code of the undo step of a reported change.
constexpr int kVideoAutoSinkUndoOp = 1133;
// The curve and flags of a keyframe the sink adds where none was.
constexpr int32_t kVideoAutoSinkNewCurve = 7;
constexpr uint32_t kVideoAutoSinkNewFlags = 0x2;

class CQzVideoAutoSink final : public IDXTQzAutomationCallbackEx {
 public:
  // A sink for an instance with a filter cache (null otherwise); a first
  // keyframe at 0 is made when the cache holds none. The sink's keyframes
  // are the instance's (its filter's state saved under its fault guard; a
  // failed save leaves the keyframes as they were). Reference count 0.
  static CQzVideoAutoSink* Create(CVideoPluginInstance* instance);
  // Creates the sink and binds it to the instance's owner; the sink (with
  // one reference the caller releases) goes to `out`. 0.
  static HRESULT Bind(CVideoPluginInstance* instance, void* owner, int ownerKind, CQzVideoAutoSink** out);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE OnSettingsChanged() override;
  HRESULT STDMETHODCALLTYPE OnSettingsChangedEx(LONG argument) override;
  HRESULT STDMETHODCALLTYPE OnUndo() override;
  HRESULT STDMETHODCALLTYPE OnRedo() override;

  int32_t OwnerKind() const { return ownerKind_; }
  int32_t ChainId() const { return chainId_; }
  void* Owner() const { return owner_; }

 private:
  CQzVideoAutoSink() = default;
  ~CQzVideoAutoSink() = default;

  int32_t reserved_ = 0;
  int32_t ownerKind_ = 0;
  volatile LONG refs_ = 0;
  int32_t chainId_ = 0;
  void* owner_ = nullptr;
};

// Where a reported change is stored: the time of the keyframe (the effect
// pane's cursor; 0 until set). Each report is followed by the pause of
// "Automation record rate limiting (ms)" (-1 none).
void VideoAutoSink_SetCursorTime(int64_t time);
// The project the sink edits (the current project until set).
void VideoAutoSink_SetProject(QZPROJECT* project);
