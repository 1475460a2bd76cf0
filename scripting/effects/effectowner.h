// The owners of effect chains that script effect objects name: the video
// output, a video track (its effects, its compositing-mode plug-in and the
// compositor it applies to its child tracks), a video event (its effects and
// its fade-in and fade-out transitions), a media record's own effects, the
// generator of a generated medium, an audio track and an audio bus. A key
// names the owner (track id, event identity, media id, bus index) and is found
// again in the current project on every call; the owner found gives the
// chain, the undo record of the chain and the marks after a change.
#pragma once

#include <windows.h>

#include <cstdint>

class CVideoEffectChain;
class CVideoPluginInstance;
class CQzAudioGraph;
class MixerChannel;
struct QZPROJECT;
struct QZTRACK;
struct QZEVENT;
struct QZMEDIA;
struct IQzVideoGeneratorPrivate;

enum class ScriptFxOwnerKind : int32_t {
  kVideoOutput,
  kVideoTrack,
  kVideoEvent,
  kMediaGenerator,
  kAudioTrack,
  kAudioBus,
  kMediaVideo,              // the media record's own chain
  kVideoFadeIn,             // the event's fade-in transition
  kVideoFadeOut,            // the event's fade-out transition
  kTrackCompositor,         // the track's compositing-mode plug-in
  kTrackParentCompositor,   // the compositor the track applies to its child tracks
};

struct ScriptFxOwnerKey {
  ScriptFxOwnerKind kind = ScriptFxOwnerKind::kVideoOutput;
  LONG trackId = 0;     // tracks and events
  int64_t eventId = 0;  // events
  LONG mediaId = 0;     // generated media
  LONG busIndex = 0;    // audio buses: the bus's place among the mixer's buses (0 is bus A)
  bool IsVideo() const { return kind != ScriptFxOwnerKind::kAudioTrack && kind != ScriptFxOwnerKind::kAudioBus; }
};

// The owner as it is now. Video owners give their chain through a holder
// (null chain: none yet); audio owners their plug-in graph (referenced).
class ScriptFxOwner {
 public:
  ScriptFxOwner() = default;
  ~ScriptFxOwner();
  ScriptFxOwner(const ScriptFxOwner&) = delete;
  ScriptFxOwner& operator=(const ScriptFxOwner&) = delete;

  // E_FAIL when there is no project or the owner went (or is of the other
  // medium: an audio track named as a video track).
  HRESULT Find(const ScriptFxOwnerKey& key);

  QZPROJECT* Project() const { return project_; }
  QZTRACK* Track() const { return track_; }
  MixerChannel* Bus() const { return bus_; }
  // Video: the chain (null when the owner has none yet).
  CVideoEffectChain* Chain() const { return holder_ ? *holder_ : nullptr; }
  // Video: the effect of the chain id, its place in `index`; null when absent.
  CVideoPluginInstance* Effect(LONG effectId, int* index) const;
  // Video: the owner's chain field (a new chain is made into it).
  CVideoEffectChain** Holder() const { return holder_; }
  // A generator's chain takes no effects: it holds its one generator.
  bool TakesEffects() const { return key_.kind != ScriptFxOwnerKind::kMediaGenerator; }
  // Video: the owner a new instance is attached to and its kind and length.
  void* OwnerObject() const { return ownerObject_; }
  int OwnerKind() const { return ownerKind_; }
  int64_t OwnerLength() const;
  // Audio: the plug-in graph, or null.
  CQzAudioGraph* Graph() const { return graph_; }
  int AudioCount() const;

  // Before a change: an open video FX window lets go of the owner's chain,
  // and inside an open undo step the chain is recorded into it.
  HRESULT BeforeChange() const;
  // After a change: the output chain handed back to the project, the change
  // words and the views' refresh.
  void MarkChanged();

 private:
  ScriptFxOwnerKey key_;
  QZPROJECT* project_ = nullptr;
  QZTRACK* track_ = nullptr;
  QZEVENT* event_ = nullptr;
  QZMEDIA* media_ = nullptr;
  IQzVideoGeneratorPrivate* generator_ = nullptr;  // referenced
  int64_t generatorLength_ = 0;
  MixerChannel* bus_ = nullptr;
  CVideoEffectChain** holder_ = nullptr;
  CVideoEffectChain* outputChain_ = nullptr;  // the holder of the output or generator chain
  void* ownerObject_ = nullptr;
  int ownerKind_ = 0;
  int outputContext_ = 0;
  CQzAudioGraph* graph_ = nullptr;
};
