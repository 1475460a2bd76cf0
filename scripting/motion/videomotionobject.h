// Tavro.VideoMotion: the one object of the root that reaches every video
// event's pan/crop keyframes (the position row). It holds no key: each call
// names the event first, by its track id and event id, and the pan/crop's
// own arguments follow, as Tavro.Event.PanCrop(track, event) takes them:
// VideoMotion.AddKeyframe(track, event, time) is PanCrop(track,
// event).AddKeyframe(time). The root's factory slot 99 makes it too.
#pragma once

#include "scripting/objectbase.h"

class ScriptVideoMotionObject final : public ScriptObject {
 public:
  static ScriptVideoMotionObject* Create(ScriptRoot* root);  // null: no memory

 protected:
  const ScriptMember* Members(int* count) const override;
  HRESULT Call(DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result) override;

 private:
  explicit ScriptVideoMotionObject(ScriptRoot* root) : ScriptObject(root) {}
};
