// The kernel mixer's engine interface: the channel set (kernel/mixer/qzmixer.h) with
// the configuration the program sends it: notification window, master mode,
// driver, sample formats, buffer time, engine properties, monitor downmix, the
// MIDI ports and the plug-ins of soft synths.
//
// A configuration bracket (BeginConfiguration ... Commit or Abort) makes a run
// of changes all-or-nothing: removals are held back until the commit, and an
// abort brings back the configuration, the channels and their settings.
#pragma once

#include <windows.h>
#include <mmreg.h>
#include <unknwn.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/mixer/qzmixer.h"
#include "kernel/mixer/qzrealtimerender.h"
#include "kernel/vocabulary/results.h"
#include "kernel/base/qzrefcounted.h"

// {CBBB1D74-20B9-11D1-826D-08002BE5D609}
extern const IID IID_IQzKernelMixer;

constexpr int32_t kMixerMaxBuses = 26;
constexpr int32_t kMixerMaxInputBuses = 26;
constexpr int32_t kMixerMaxFxSends = 32;
constexpr int32_t kMixerMaxSoftSynths = 128;

struct QzMixerMidiPort {
  int32_t driverType;
  BOOL enabled;
  CLSID synthClass;  // the soft synth plug-in class the port names; null for a device port
  wchar_t name[260];  // the port's name; empty when the driver gives none
};

class QzMixerEngine final : public IUnknown, private QzRefCounted {
 public:
  // An engine with the given hardware ports, the master and the video bus,
  // driver model 0 selected, not running.
  static HRESULT Create(QzMixerEngine** engine, int32_t outputPorts, int32_t inputPorts);

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;

  QzMixer* GetChannelSet() const { return mixer_; }

  HWND GetNotifyWindow() const { return config_.notifyWindow; }
  HRESULT SetNotifyWindow(HWND window);
  // Mode 1 stereo or 2 surround; 1 to 6 output channels. E_INVALIDARG otherwise.
  HRESULT SetMasterMode(int32_t mode, uint32_t outputChannels);
  int32_t GetMasterMode() const { return config_.masterMode; }
  uint32_t GetOutputChannelCount() const { return config_.outputChannels; }

  // Drivers the engine offers; selecting another is QZ_E_NOTFOUND. A driver
  // offered to the kernel's active mixer tells its host that the device
  // configuration changed.
  HRESULT AddDriver(int32_t model, const wchar_t* name);
  HRESULT SelectDriver(int32_t model, const wchar_t* name);
  // The offered drivers in the order they were added (model 0, the default, first).
  int32_t CountDrivers() const { return static_cast<int32_t>(drivers_.size()); }
  // E_INVALIDARG out of range; the name stays valid while the driver list is unchanged.
  HRESULT GetDriver(int32_t i, int32_t* model, const wchar_t** name) const {
    if (i < 0 || i >= CountDrivers() || !model || !name) return E_INVALIDARG;
    *model = drivers_[size_t(i)].first;
    *name = drivers_[size_t(i)].second.c_str();
    return S_OK;
  }
  int32_t GetDriverModel() const { return config_.driverModel; }
  const wchar_t* GetDriverName() const { return config_.driverName; }

  // The n-th channel (0-based) of a kind, referenced; QZ_E_NOTFOUND when there is none.
  HRESULT GetChannel(int32_t kind, int32_t n, MixerChannel** channel);
  int32_t CountChannels(int32_t kind) const;
  HRESULT RemoveChannel(MixerChannel* channel);
  HRESULT RemoveAllChannels(int32_t kind);
  // New channels (referenced for the caller); E_FAIL once the kind is full.
  HRESULT CreateBus(uint32_t output, MixerChannel** channel);
  HRESULT CreateInputBus(int32_t output, int32_t inputPort, MixerChannel** channel);
  HRESULT CreateFxSend(uint32_t output, MixerChannel** channel);
  HRESULT CreateSoftSynth(IUnknown* busObject, uint32_t output, int32_t flag, MixerChannel** channel);
  // Makes a graph (CQzAudioGraph) the channel's FX chain and builds it; null
  // detaches the chain. E_INVALIDARG for a channel not in this mixer.
  HRESULT AttachFxChain(MixerChannel* channel, void* graph);
  // The object that drives a soft synth, made from a 108-byte input description.
  HRESULT CreateInputBusObject(const uint8_t description[108], IUnknown** object);

  HRESULT SetBufferTime(int64_t time, int32_t which);
  int64_t GetBufferTime() const { return config_.bufferTime; }
  // Ids 6, 7, 10, 11 and 145 take a 64-bit value, others a 32-bit one.
  HRESULT SetEngineProperty(uint32_t id, const void* value);
  HRESULT GetEngineProperty(uint32_t id, int64_t* value) const;
  // E_INVALIDARG for a format without channels, rate or sample size.
  HRESULT SetSampleFormats(const WAVEFORMATEX* mix, const WAVEFORMATEX* file);
  HRESULT GetSampleFormats(WAVEFORMATEX* mix, WAVEFORMATEX* file) const;
  HRESULT SetMonitorDownmix(BOOL on);
  BOOL GetMonitorDownmix() const { return config_.monitorDownmix; }
  // S_OK when input monitoring is available, S_FALSE when not.
  HRESULT QueryInputMonitoring() const { return config_.inputMonitoring ? S_OK : S_FALSE; }
  void SetInputMonitoringAvailable(BOOL available) { config_.inputMonitoring = available ? TRUE : FALSE; }
  HRESULT RefreshPorts();
  int32_t GetPortRefreshCount() const { return config_.portRefreshes; }

  // S_OK when the engine can start a stream; QZ_S_NOTRUN while a
  // configuration bracket is open (its changes are not yet in effect).
  HRESULT CheckReady() const { return snapshot_ ? QZ_S_NOTRUN : S_OK; }
  BOOL IsRunning() const { return running_; }
  void SetRunning(BOOL running) { running_ = running ? TRUE : FALSE; }
  HRESULT SetGraphLive(BOOL live);
  BOOL IsGraphLive() const { return graphLive_; }
  // The graph's pause switch (around a suspension of the transport).
  HRESULT SetGraphPaused(BOOL paused) {
    if (Fails()) return E_FAIL;
    graphPaused_ = paused ? TRUE : FALSE;
    return S_OK;
  }
  BOOL IsGraphPaused() const { return graphPaused_; }
  // Record monitoring: the live input graph of the armed inputs.
  HRESULT SetMonitoring(BOOL on) {
    if (Fails()) return E_FAIL;
    monitoring_ = on ? TRUE : FALSE;
    return S_OK;
  }
  BOOL IsMonitoring() const { return monitoring_; }
  // The global bypass of every audio effect on tracks and buses.
  HRESULT SetFxBypass(BOOL on) {
    if (Fails()) return E_FAIL;
    fxBypass_ = on ? TRUE : FALSE;
    return S_OK;
  }
  BOOL IsFxBypassed() const { return fxBypass_; }
  // A render to a file of what the live output plays, in real time: the
  // source the writer reads (kernel/mixer/qzrealtimerender.h) for the time range
  // (length -1: no end). End lets the writer finish with what it was handed.
  HRESULT BeginRealTimeRender(int64_t start, int64_t length, QzRealTimeRenderSource** source) {
    if (Fails()) return E_FAIL;
    return QzRealTimeRender_Begin(start, length, source);
  }
  HRESULT EndRealTimeRender() { return QzRealTimeRender_End(); }
  BOOL IsRealTimeRendering() const { return QzRealTimeRender_IsActive(); }
  // The reset of the live graph (a panic, the start of a mixdown): the number made so far.
  HRESULT Reset() {
    if (Fails()) return E_FAIL;
    ++resets_;
    return S_OK;
  }
  int32_t GetResetCount() const { return resets_; }
  // The metronome node's mute switch; a new engine has the metronome muted.
  HRESULT SetMetronomeMuted(BOOL muted) {
    if (Fails()) return E_FAIL;
    metronomeMuted_ = muted ? TRUE : FALSE;
    return S_OK;
  }
  BOOL IsMetronomeMuted() const { return metronomeMuted_; }
  // The level of media previews played through the mixer, a linear gain
  // within a channel's level range; E_INVALIDARG outside it or for NaN.
  HRESULT SetPreviewLevel(double level) {
    if (!(level >= 0.0 && level <= kMixerLevelMax)) return E_INVALIDARG;
    if (Fails()) return E_FAIL;
    previewLevel_ = level;
    return S_OK;
  }
  double GetPreviewLevel() const { return previewLevel_; }
  // The master port of the driver model: its index among the model's
  // playback ports and its name.
  HRESULT SetMasterPort(int32_t index, const wchar_t* label) {
    if (index < 0) return E_INVALIDARG;
    if (Fails()) return E_FAIL;
    masterPort_ = index;
    lstrcpynW(masterPortLabel_, label ? label : L"", ARRAYSIZE(masterPortLabel_));
    return S_OK;
  }
  int32_t GetMasterPort() const { return masterPort_; }
  const wchar_t* GetMasterPortLabel() const { return masterPortLabel_; }
  // Whether bypassed effects stop processing (on) or keep running (off).
  HRESULT SetStopBypassedFx(BOOL on) {
    if (Fails()) return E_FAIL;
    stopBypassedFx_ = on ? TRUE : FALSE;
    return S_OK;
  }
  BOOL IsStopBypassedFx() const { return stopBypassedFx_; }

  // The musical-time service the host hands over at activation, kept (one
  // reference) for the plug-ins the engine hosts; null takes it back.
  void SetMusicalTimeService(IUnknown* service) {
    if (service) service->AddRef();
    if (musicalTime_) musicalTime_->Release();
    musicalTime_ = service;
  }
  IUnknown* MusicalTimeService() const { return musicalTime_; }

  HRESULT AddMidiPort(BOOL output, int32_t driverType, BOOL enabled, const CLSID* synthClass,
                      const wchar_t* name = nullptr);
  int32_t CountMidiPorts(BOOL output) const;
  HRESULT GetMidiPort(BOOL output, int32_t i, QzMixerMidiPort* port) const;
  HRESULT SetMidiPortEnabled(BOOL output, int32_t i, BOOL enabled);

  // The plug-in of a soft synth channel: its class, its routed outputs and
  // whether its information record names another class.
  HRESULT SetSoftSynthInfo(MixerChannel* synth, const CLSID& id, int32_t routedOutputs, BOOL namesOtherClass);
  HRESULT GetSoftSynthInfo(const MixerChannel* synth, CLSID* id, int32_t* routedOutputs, BOOL* namesOtherClass) const;
  int32_t CountSoftSynthsOfClass(const CLSID& id) const;
  // Detaches and attaches the synth's plug-in again: the engine creates soft
  // synth channels of the class until it has `wanted` of them.
  HRESULT ReattachSoftSynth(MixerChannel* synth, int32_t wanted);

  HRESULT BeginConfiguration();
  HRESULT CommitConfiguration();
  void AbortConfiguration();
  BOOL InConfiguration() const { return snapshot_ != nullptr; }

  // Test seam: the n-th following call that changes the configuration or the
  // channel set fails with E_FAIL (-1 none).
  void FailCallsAfter(int32_t n) { failCountdown_ = n; }

 private:
  struct Config {
    HWND notifyWindow = nullptr;
    int32_t masterMode = 1;
    uint32_t outputChannels = 2;
    int32_t driverModel = 0;
    wchar_t driverName[260] = {};
    int64_t bufferTime = 0;
    WAVEFORMATEX mix{};
    WAVEFORMATEX file{};
    BOOL monitorDownmix = FALSE;
    BOOL inputMonitoring = TRUE;
    int32_t portRefreshes = 0;
    std::vector<std::pair<uint32_t, int64_t>> properties;
    std::vector<QzMixerMidiPort> midiOut, midiIn;
  };
  struct SynthInfo {
    MixerChannel* channel;
    CLSID id;
    int32_t routedOutputs;
    BOOL namesOtherClass;
  };
  struct Snapshot;

  QzMixerEngine() = default;
  ~QzMixerEngine();
  IUnknown* musicalTime_ = nullptr;
  bool Fails();
  bool Hidden(const MixerChannel* channel) const;
  HRESULT CreateOfKind(int32_t kind, int32_t limit, MixerChannel** channel);
  void Forget(MixerChannel* channel);

  QzMixer* mixer_ = nullptr;
  Config config_;
  std::vector<std::pair<int32_t, std::wstring>> drivers_;
  std::vector<SynthInfo> synths_;
  std::vector<MixerChannel*> pendingRemoval_;
  Snapshot* snapshot_ = nullptr;
  BOOL running_ = FALSE;
  BOOL graphLive_ = TRUE;
  BOOL graphPaused_ = FALSE;
  BOOL monitoring_ = FALSE;
  BOOL fxBypass_ = FALSE;
  int32_t resets_ = 0;
  BOOL metronomeMuted_ = TRUE;
  double previewLevel_ = 1.0;
  int32_t masterPort_ = 0;
  wchar_t masterPortLabel_[260] = {};
  BOOL stopBypassedFx_ = FALSE;
  int32_t failCountdown_ = -1;
};

// The active mixer: Mixer_SetActive in kernel/mixer/qzmixerhost.h.
// QZMIXER_TYPE_SURROUND (2) for a mixer whose master is 5.1 (three pairs),
// QZMIXER_TYPE_STEREO (1) for a stereo one; null asks the active mixer, and
// without one the type is QZMIXER_TYPE_NONE (0).
int32_t Mixer_GetMixerType(QzMixerEngine* mixer);
