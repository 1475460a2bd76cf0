// The event object scripts reach as Tavro.Event: a service object. Every
// call names the event by its track's id and its identity (decimal text, see
// objectkeys.h) and finds it again: place, type, name, start and length,
// playback rate, switches, fades and level, takes, moving, splitting and
// copying between tracks, and the groups it is in.
#pragma once

#include "scripting/objectbase.h"

// Fade kinds a script passes.
constexpr LONG kScriptFadeIn = 7, kScriptFadeOut = 8;

class ScriptEventObject final : public ScriptObject {
 public:
  static ScriptEventObject* Create(ScriptRoot* root);  // count 1; null when out of memory

 protected:
  const ScriptMember* Members(int* count) const override;
  HRESULT Call(DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result) override;

 private:
  explicit ScriptEventObject(ScriptRoot* root) : ScriptObject(root) {}
  HRESULT Read(DISPID id, const struct ScriptEventKey& key, const ScriptArgs& args, VARIANT* result);
  HRESULT SetName(const struct ScriptEventKey& key, const ScriptArgs& args);
  HRESULT SetStartAndLength(const struct ScriptEventKey& key, const ScriptArgs& args);
  HRESULT SetPlaybackRate(const struct ScriptEventKey& key, const ScriptArgs& args);
  HRESULT SetFlag(const struct ScriptEventKey& key, uint32_t bit, const ScriptArgs& args);
  HRESULT SetFadeLength(const struct ScriptEventKey& key, const ScriptArgs& args);
  HRESULT SetLevel(const struct ScriptEventKey& key, const ScriptArgs& args);
  HRESULT AddTake(const struct ScriptEventKey& key, const ScriptArgs& args, VARIANT* result);
  HRESULT DeleteTake(const struct ScriptEventKey& key, const ScriptArgs& args);
  HRESULT SetActiveTake(const struct ScriptEventKey& key, const ScriptArgs& args);
  HRESULT MoveToTrack(const struct ScriptEventKey& key, const ScriptArgs& args);
  HRESULT Split(const struct ScriptEventKey& key, const ScriptArgs& args, VARIANT* result);
  HRESULT CopyToTrack(const struct ScriptEventKey& key, const ScriptArgs& args, VARIANT* result);
  HRESULT Metadata(const struct ScriptEventKey& key, bool put, const ScriptArgs& args, VARIANT* result);
  // The event path's commit: track and project marked, then the root.
  HRESULT Commit(struct QZPROJECT* project, struct QZTRACK* track, uint32_t changeBits);
};
