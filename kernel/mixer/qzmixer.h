// The kernel mixer: its channels (master, buses, FX sends, soft synths, input
// buses, the video bus) and hardware ports, each a reference-counted object
// holding its routing. The mixer owns one reference to every channel it holds;
// removing a channel detaches it (engine handle -1) and drops that reference.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <cstdint>

#include "kernel/base/qzlist.h"
#include "kernel/mixer/qzmixercontrols.h"
#include "kernel/base/qzrefcounted.h"

class QzMixer;

// The strip parameters of a channel (kernel/mixer/qzmixerparams.cpp): per-channel
// levels, the pan, the sends, mute and solo. Values are clamped on set.
constexpr int32_t kMixerStripChannels = 6;
constexpr int32_t kMixerMaxSends = 58;  // every bus and FX send
constexpr double kMixerMaxLevel = 4.0;  // +12 dB
struct QzMixerSend {
  int32_t targetKind;
  int32_t targetIndex;
  double level;    // 0 to kMixerMaxLevel
  float value;     // send pan, -1 to 1
  uint32_t words[2];
  BOOL preVolume;  // taps the channel before its volume fader; FALSE (the default) after it
};
struct QzMixerPan {
  float x, y;     // -1 to 1
  float depth;    // 0 to 1
  float center;   // 0 to 1
  float w;        // 0 to 1
  int32_t mode;
  uint32_t extra;
};
struct QzMixerChannelParams {
  double level[kMixerStripChannels];
  double inputLevel[kMixerStripChannels];
  QzMixerPan pan;
  int32_t sendCount;
  QzMixerSend sends[kMixerMaxSends];
  BOOL solo;
  BOOL mute;
};

// Channel and port kinds.
enum MixerChannelKind : int32_t {
  kMixerOutputPort = 1,
  kMixerMaster = 2,
  kMixerBus = 3,
  kMixerFxSend = 4,
  kMixerSoftSynth = 5,
  kMixerVideoBus = 7,
  kMixerInputPort = 8,
  kMixerInputBus = 11,
};

// A routing word with this bit set names a bus id (0 the master, n bus n) in its low 31 bits.
constexpr uint32_t kMixerRouteToBus = 0x80000000u;

// The formats a hardware output port's device takes (kernel/mixer/qzmixerformat.h);
// a zero field sets no limit of the port's own.
struct QzMixerPortFormats {
  uint32_t maxSampleRate = 0;
  uint16_t maxBits = 0;
  uint16_t maxChannels = 0;
};

class MixerChannel : private QzRefCounted {
 public:
  LONG AddRef();
  LONG Release();

  int32_t GetKind() const { return kind_; }
  int32_t GetIndex() const { return index_; }
  void SetIndex(int32_t index) { index_ = index; }
  // The name shown: the one the user gave, else the channel's own name
  // (its place in the project's list); empty until either is set.
  const wchar_t* GetName() const { return name_; }
  // The user's name. An empty name, or the channel's own name given this
  // way, is no name of the user's: the channel goes back to following its
  // place. E_POINTER for null; longer names are cut to 63 characters.
  HRESULT SetName(const wchar_t* name);
  // The channel's own name (its kind and place, given again whenever the
  // list is renumbered); shown while the user has given none.
  HRESULT SetDefaultName(const wchar_t* name);
  const wchar_t* GetDefaultName() const { return defaultName_; }
  BOOL HasUserName() const { return userNamed_; }
  // Row of the channel's bus track, -1 without one.
  int32_t GetTimelinePosition() const { return timelinePosition_; }
  // E_INVALIDARG below -1.
  HRESULT SetTimelinePosition(int32_t position);

  // Output of the channel pairs a mask selects (3 front, 12 centre/LFE, 48 rear;
  // a mask of several pairs sets each). E_INVALIDARG for a mask with no pair.
  HRESULT SetOutput(uint32_t target, uint32_t mask);
  // The output of the first pair of the mask; -1 for a mask with no pair.
  int32_t GetOutput(uint32_t mask) const;

  // Input port index (negative: none) and channel mode. E_POINTER when both are null.
  HRESULT GetInputPort(int32_t* index, int32_t* mode) const;
  HRESULT SetInputPort(int32_t index, int32_t mode);

  // The channel's FX chain graph (a CQzAudioGraph held with a reference), null without one.
  void* GetFxChain() const { return fxChain_; }
  void SetFxChain(void* chain);
  // The second graph of the channel (held like the FX chain), null without one.
  void* GetSecondGraph() const { return secondGraph_; }
  void SetSecondGraph(void* graph);
  // Levels, pan, mute and switches (kernel/mixer/qzmixercontrols.h).
  MixerChannelControls& Controls() { return controls_; }
  const MixerChannelControls& Controls() const { return controls_; }

  // The view-context list that windows hang on the channel; the channel does not own it.
  HRESULT GetContextList(tQZLIST** list) const;
  void SetContextList(tQZLIST* list) { contexts_ = list; }

  // Whether the channel may send to the target: the target is a bus or an FX
  // send of the same mixer, not the channel itself, and routing there makes no loop.
  BOOL CanSendTo(const MixerChannel* target) const;

  BOOL IsActive() const { return active_; }
  void SetActive(BOOL active) { active_ = active ? TRUE : FALSE; }

  // What the device of a hardware output port takes, as its driver reports it.
  const QzMixerPortFormats& GetPortFormats() const { return portFormats_; }
  void SetPortFormats(const QzMixerPortFormats& formats) { portFormats_ = formats; }

  // Record-source use: the state the project wants and the state in effect,
  // which the host mixer brings in line when it re-applies its inputs.
  BOOL IsInUse() const { return inUse_; }
  void SetInUse(BOOL on) { inUse_ = on ? TRUE : FALSE; }
  BOOL IsInUseInEffect() const { return inUseInEffect_; }
  void ApplyInUse() { inUseInEffect_ = inUse_; }

  // The plug-in that drives a soft synth (held with a reference), or null.
  IUnknown* GetSoftSynthPlugin() const { return plugin_; }
  HRESULT SetSoftSynthPlugin(IUnknown* plugin);

  // Strip parameters, safe to read from engine threads while the GUI thread
  // sets them. A channel mask selects channels by bit (0 all of them);
  // E_INVALIDARG for NaN values or a mask that selects no strip channel.
  HRESULT SetLevel(double level, uint32_t mask);
  double GetLevel(int32_t channel = 0) const;
  HRESULT SetInputLevel(double level, uint32_t mask);
  double GetInputLevel(int32_t channel = 0) const;
  // Sends go to buses and FX sends the channel may send to; E_INVALIDARG otherwise.
  HRESULT SetSendLevel(int32_t targetKind, int32_t targetIndex, double level);
  HRESULT SetSendValue(int32_t targetKind, int32_t targetIndex, float value, uint32_t word1, uint32_t word2);
  // Where the send taps the channel: TRUE before its volume fader (and the
  // fader's automation), FALSE after it. A send not yet set is after it.
  HRESULT SetSendPreVolume(int32_t targetKind, int32_t targetIndex, BOOL preVolume);
  BOOL IsSendPreVolume(int32_t targetKind, int32_t targetIndex) const;
  // The send to the target; FALSE when none was set.
  BOOL GetSend(int32_t targetKind, int32_t targetIndex, QzMixerSend* send) const;
  HRESULT SetPan(float x, float y, float depth, float center, float w, int32_t mode, uint32_t extra);
  QzMixerPan GetPan() const;
  HRESULT SetSolo(BOOL on);
  BOOL GetSolo() const;
  HRESULT SetMute(BOOL on);
  BOOL GetMute() const;
  QzMixerChannelParams GetParams() const;
  void RestoreParams(const QzMixerChannelParams& params);

  // Position in the mixer, -1 once removed from it.
  int32_t GetEngineHandle() const { return engineHandle_; }
  QzMixer* GetMixer() const { return mixer_; }

 private:
  friend class QzMixer;
  MixerChannel(QzMixer* mixer, int32_t kind, int32_t index);
  ~MixerChannel();

  QzMixer* mixer_;
  int32_t kind_;
  int32_t index_;
  int32_t engineHandle_ = -1;
  MixerChannelControls controls_;
  int32_t timelinePosition_ = -1;
  uint32_t outputs_[3] = {kMixerRouteToBus, kMixerRouteToBus, kMixerRouteToBus};
  int32_t inputPort_ = -2;
  int32_t inputMode_ = 0;
  void* fxChain_ = nullptr;
  void* secondGraph_ = nullptr;
  tQZLIST* contexts_ = nullptr;
  IUnknown* plugin_ = nullptr;
  BOOL active_ = TRUE;
  QzMixerPortFormats portFormats_;
  wchar_t name_[64] = {};
  wchar_t defaultName_[64] = {};
  BOOL userNamed_ = FALSE;
  BOOL inUse_ = FALSE;
  BOOL inUseInEffect_ = FALSE;
  QzMixerChannelParams params_ = DefaultParams();  // strip parameters, under paramsLock_
  mutable SRWLOCK paramsLock_ = SRWLOCK_INIT;
  static QzMixerChannelParams DefaultParams();
};

class QzMixer {
 public:
  // A mixer with the given hardware ports and a master and video bus. E_INVALIDARG
  // for negative counts, E_OUTOFMEMORY when it cannot be built.
  static HRESULT Create(QzMixer** mixer, int32_t outputPorts, int32_t inputPorts);
  // Removes every channel and frees the mixer; null does nothing.
  static void Destroy(QzMixer* mixer);

  // Adds a channel of a kind (2 to 11 except ports) with an index; the result
  // carries one reference for the caller when `channel` is given.
  HRESULT AddChannel(int32_t kind, int32_t index, MixerChannel** channel);
  // Detaches the channel (engine handle -1) and drops the mixer's reference.
  // QZ_E_NOTFOUND when it is not one of this mixer's channels.
  HRESULT RemoveChannel(MixerChannel* channel);

  // Channels and ports in enumeration order (ports first, then channels in the
  // order they were added); no reference is added.
  int32_t GetObjectCount() const { return objects_ ? objects_->count : 0; }
  MixerChannel* GetObject(int32_t i) const;
  // The first channel or port of the kind and index, or null (no reference added).
  MixerChannel* FindChannel(int32_t kind, int32_t index) const;
  int32_t CountOfKind(int32_t kind) const;

 private:
  QzMixer() = default;
  ~QzMixer() = default;
  HRESULT Append(int32_t kind, int32_t index, MixerChannel** channel);
  tQZLIST* objects_ = nullptr;  // MixerChannel pointers
};
