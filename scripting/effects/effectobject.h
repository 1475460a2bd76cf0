// Effect objects: the effect chain of one owner (the video output, a video
// track or event, an audio track or bus), made by Tavro.Track.Effects(track
// id), Tavro.Event.Effects(track id, event id), Tavro.Project.OutputEffects
// and Tavro.Project.BusEffects(bus index). The object keeps the owner's key
// for life and finds the owner again on every call, so it follows moves and
// works again once an undo brings the owner back.
//
// A video effect is named by its id in its chain (the chain id the chain
// gives at insertion, kept by saves and undo); an audio plug-in by its place
// in the chain (the audio chains give their plug-ins no ids). Plug-ins are
// named by their id text: "{Plume:<identifier>}" or the class id of a video
// plug-in, the class id of an audio plug-in.
#pragma once

#include "scripting/effects/effectowner.h"
#include "scripting/objectbase.h"

class ScriptFxOwner;

class ScriptEffectObject final : public ScriptObject {
 public:
  static ScriptEffectObject* Create(ScriptRoot* root, const ScriptFxOwnerKey& key);  // null when out of memory

 protected:
  const ScriptMember* Members(int* count) const override;
  HRESULT Call(DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result) override;

 private:
  ScriptEffectObject(ScriptRoot* root, const ScriptFxOwnerKey& key) : ScriptObject(root), key_(key) {}
  HRESULT VideoCall(DISPID id, WORD flags, ScriptFxOwner& owner, const ScriptArgs& args, VARIANT* result);
  HRESULT AudioCall(DISPID id, WORD flags, ScriptFxOwner& owner, const ScriptArgs& args, VARIANT* result);
  HRESULT AddVideo(ScriptFxOwner& owner, const ScriptArgs& args, VARIANT* result);
  HRESULT AddAudio(ScriptFxOwner& owner, const ScriptArgs& args, VARIANT* result);
  HRESULT RemoveAudio(ScriptFxOwner& owner, LONG position);
  HRESULT VideoKeyframeChange(DISPID id, ScriptFxOwner& owner, const ScriptArgs& args, VARIANT* result);

  const ScriptFxOwnerKey key_;
};
