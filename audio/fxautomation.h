// Effect automation between FX envelopes and plug-ins that take Media
// Parameters.
//
// Playback: while the transport plays, the mixer calls FxAutomation_Callback
// for every automated plug-in of a track's or a bus's chain; the callback turns
// the owner's FX envelopes (type keys 301 to 400, bound to the plug-in by their
// effect slot and parameter index) into MP_ENVELOPE_SEGMENTs and hands them to
// the plug-in at most 0.1 s ahead of the block, so that it moves its
// parameters sample-accurately.
//
// Recording: each plug-in gets a CQzFxAutomation_RecordingCallback through
// IMediaParamsSetUICallback. When the user moves a control in the plug-in's
// own window, the plug-in reports begin, changes and end of the capture; the
// callback begins and ends touches on the owner's automation interface and
// writes the values at the transport cursor. Touch and latch behaviour, point
// writing and thinning are the automation interface's.
#pragma once

#include <medparam.h>
#include <windows.h>

#include <cstdint>

#include "kernel/base/qzrefcounted.h"
#include "kernel/transport/qztransportclock.h"

class CAutomationInterface;
struct Envelope;
struct EnvelopeList;

// The Media Parameters UI callback pair, with their published GUIDs.
MIDL_INTERFACE("B8E0480A-E08D-4A5D-9228-248017032368")
IMediaParamsUICallback : public IUnknown {
 public:
  virtual HRESULT STDMETHODCALLTYPE ParamsBeginCapture(DWORD count, DWORD* params) = 0;
  virtual HRESULT STDMETHODCALLTYPE ParamsChanged(DWORD count, DWORD* params, MP_DATA* values) = 0;
  virtual HRESULT STDMETHODCALLTYPE ParamsEndCapture(DWORD count, DWORD* params) = 0;
};
MIDL_INTERFACE("F5011136-C416-48B9-8C35-E7C5F9AA6FDF")
IMediaParamsSetUICallback : public IUnknown {
 public:
  virtual HRESULT STDMETHODCALLTYPE SetUICallback(IMediaParamsUICallback* callback) = 0;
};
extern const IID kIidMediaParamsUICallback;
extern const IID kIidMediaParamsSetUICallback;

// Owner kinds of the recording callback.
enum : int32_t {
  kFxAutomationOwnerTrack = 1,
  kFxAutomationOwnerBus = 2,
};

// Event codes of the mixer's effect-automation callback.
enum FxAutomationEvent : int32_t {
  kFxAutomationAdded = 0,
  kFxAutomationRemoved = 1,
  kFxAutomationStart = 4,
  kFxAutomationStop = 5,
  kFxAutomationReposition = 6,
  kFxAutomationBlock = 7,
  kFxAutomationSuspendRecording = 9,
  kFxAutomationResumeRecording = 10,
  kFxAutomationMapTime = 11,
};
// Callback flags.
constexpr uint32_t kFxAutomationFlagRestart = 0x1;
constexpr uint32_t kFxAutomationFlagSurround = 0x4;

// Segments are sent at most this far (100-ns) ahead of a block's start.
constexpr int64_t kFxAutomationLookAheadLimit = 1000000;

// What the mixer tells about itself: its rate, its loop and whether it idles.
struct FxAutomationMixer {
  double sampleRate = 48000.0;
  QzTransportLoop loop{-1, -1, -1, -1};  // loopStart/loopLength -1: no loop
  BOOL (*isIdle)(void* context) = nullptr;
  void* context = nullptr;
  // A render to a file (a mixdown): its automation streams while record
  // monitoring runs, which skips only the devices' mix.
  bool rendered = false;
};

// A track or a bus: the identity the plug-in states are kept under, its FX
// envelope list and the automation interface the recording writes through.
struct FxAutomationOwner {
  int32_t kind = kFxAutomationOwnerTrack;
  void* identity = nullptr;  // the QZTRACK or the bus channel
  EnvelopeList* envelopes = nullptr;
  CAutomationInterface* automation = nullptr;
};

// The mixer's effect-automation callback. `time` is a project time (100-ns);
// for blocks `value1` is the block length and `value2` the look-ahead, both in
// samples. Returns 0 or 1 as the event asks (1: skipped or nothing to do),
// E_UNEXPECTED for an unknown code, E_POINTER without an owner.
HRESULT FxAutomation_Callback(FxAutomationMixer* mixer, const FxAutomationOwner* owner, int32_t event,
                              int32_t pluginKey, IMediaParams* params, IMediaParamInfo* info, int64_t time,
                              int32_t value1, int32_t value2, uint32_t flags);

// The envelope of the plug-in's parameter (its key is its position in the
// chain) in the owner's list, or null; deleted ones do not count.
Envelope* FxAutomation_FindParamEnvelope(const EnvelopeList* list, int32_t pluginKey, DWORD param);

// When a chain is destroyed: every plug-in state of the owner (both bus modes)
// unregisters and releases its recording callback and is freed.
void FxAutomation_ReleaseOwner(const void* identity);
// Frees every plug-in state (shutdown and tests).
void FxAutomation_ReleaseAll();
// Plug-in states kept, and recording callbacks alive.
int32_t FxAutomation_StateCount();
LONG FxAutomation_LiveCallbackCount();

// The recording callback. It acts only on the GUI thread (the transport's
// named GUI thread) and ignores calls on any other.
class CQzFxAutomation_RecordingCallback : public IMediaParamsUICallback, private QzRefCounted {
 public:
  CQzFxAutomation_RecordingCallback(const FxAutomationOwner& owner, int32_t pluginKey);
  virtual ~CQzFxAutomation_RecordingCallback();

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE ParamsBeginCapture(DWORD count, DWORD* params) override;
  HRESULT STDMETHODCALLTYPE ParamsChanged(DWORD count, DWORD* params, MP_DATA* values) override;
  HRESULT STDMETHODCALLTYPE ParamsEndCapture(DWORD count, DWORD* params) override;

  void SetEnabled(BOOL on) { enabled_ = on; }
  void SetSuspended(BOOL on) { suspended_ = on; }
  BOOL IsSuspended() const { return suspended_; }

 private:
  BOOL Active() const;
  HRESULT Capture(DWORD count, const DWORD* params, BOOL touched);

  BOOL firstChange_ = TRUE;
  volatile BOOL enabled_ = TRUE;
  volatile BOOL suspended_ = FALSE;
  FxAutomationOwner owner_;
  int32_t pluginKey_;
};
