// The motion objects scripts reach: Tavro.Event.PanCrop(track id, event id),
// an event's pan/crop keyframes (the position row), and
// Tavro.Track.Motion(track id), a video track's motion keyframes named by a
// motion code (0 position, 1 shadow, 2 glow, 3 to 5 the same of the parent
// set) and keyframe ids. Both keep their owner's key, find it again on
// every call and hand the call to the motion subsystem's own scripting
// objects; every change is recorded into the run's undo step first.
#pragma once

#include <cstdint>

#include "scripting/objectbase.h"

// The pan/crop's members, as Tavro.VideoMotion names them too.
const ScriptMember* ScriptPanCrop_Members(int* count);

class ScriptPanCropObject final : public ScriptObject {
 public:
  static ScriptPanCropObject* Create(ScriptRoot* root, LONG trackId, int64_t eventId);  // null: no memory

 protected:
  const ScriptMember* Members(int* count) const override;
  HRESULT Call(DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result) override;

 private:
  friend class ScriptVideoMotionObject;  // hands its calls on with the event's key taken off
  ScriptPanCropObject(ScriptRoot* root, LONG trackId, int64_t eventId)
      : ScriptObject(root), trackId_(trackId), eventId_(eventId) {}
  const LONG trackId_;
  const int64_t eventId_;
};

class ScriptTrackMotionObject final : public ScriptObject {
 public:
  static ScriptTrackMotionObject* Create(ScriptRoot* root, LONG trackId);  // null: no memory

 protected:
  const ScriptMember* Members(int* count) const override;
  HRESULT Call(DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result) override;

 private:
  ScriptTrackMotionObject(ScriptRoot* root, LONG trackId) : ScriptObject(root), trackId_(trackId) {}
  const LONG trackId_;
};
