// Envelope objects: the automation envelopes of one owner, a track (made by
// Tavro.Track.Envelopes(track id)), an event (Tavro.Event.Envelopes(track
// id, event id)), a video event's fade-in or fade-out transition
// (Tavro.Event.TransitionEnvelopes(track id, event id, 7 or 8)) or a bus (Tavro.Project.BusEnvelopes(bus): -2 the video
// bus, else the audio bus at that index, 0 the first). The object keeps the owner's key for life and finds the
// owner again on every call; envelopes are named by their type key (0
// volume, 1 pan, 96 front/back pan, ...) and points by their index.
#pragma once

#include <cstdint>

#include "scripting/objectbase.h"
#include "scripting/objectkeys.h"

struct QZPROJECT;
struct QZTRACK;
struct QZEVENT;
struct EnvelopeList;
struct Envelope;
class MixerChannel;

// The undo record of the project's video bus settings, its envelopes among them.
constexpr int kUndoPartVideoBus = 30;

class ScriptEnvelopeObject final : public ScriptObject {
 public:
  // The envelopes of a track, or of an event on it (eventId 0: the track's).
  static ScriptEnvelopeObject* Create(ScriptRoot* root, LONG trackId, int64_t eventId);  // null when out of memory
  // The envelopes of a bus (kScriptVideoBus or an audio bus's index).
  static ScriptEnvelopeObject* CreateForBus(ScriptRoot* root, LONG bus);
  // The envelopes of a video event's fade-in (kScriptFadeIn) or fade-out
  // (kScriptFadeOut) transition.
  static ScriptEnvelopeObject* CreateForTransition(ScriptRoot* root, LONG trackId, int64_t eventId, LONG side);

 protected:
  const ScriptMember* Members(int* count) const override;
  HRESULT Call(DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result) override;

 private:
  ScriptEnvelopeObject(ScriptRoot* root, LONG trackId, int64_t eventId, bool ofBus, LONG side = 0)
      : ScriptObject(root), trackId_(trackId), eventId_(eventId), ofBus_(ofBus), side_(side) {}
  // The owner as it is now: E_FAIL when it went.
  struct Owner {
    QZPROJECT* project = nullptr;
    QZTRACK* track = nullptr;
    QZEVENT* event = nullptr;
    EnvelopeList* list = nullptr;
    MixerChannel* bus = nullptr;  // an audio bus
    bool videoBus = false;
  };
  HRESULT Resolve(Owner* owner) const;
  HRESULT Change(DISPID id, const Owner& owner, const ScriptArgs& args, VARIANT* result);
  HRESULT AddEnvelope(const Owner& owner, LONG key, VARIANT* result);
  HRESULT RemoveEnvelope(const Owner& owner, LONG key);
  HRESULT MovePoint(const Owner& owner, Envelope* envelope, const ScriptArgs& args, VARIANT* result);
  HRESULT Commit(const Owner& owner);
  void RecordForUndo(const Owner& owner);

  LONG trackId_;  // a bus owner's bus key
  int64_t eventId_;
  bool ofBus_;
  LONG side_;  // a transition owner's side (kScriptFadeIn or kScriptFadeOut), else 0
};
