// The track object scripts reach as Tavro.Track: a service object that holds
// no track. Every call names its track by id and finds it again in the
// current project: type, name, selection, solo, the events (count, ids, end
// time, adding and deleting them) and where the track sits in the list; the
// members of its mix (objects/trackmixing.h) and of its track group
// (objects/trackgroups.h) join these.
#pragma once

#include "scripting/objectbase.h"

class ScriptTrackObject final : public ScriptObject {
 public:
  static ScriptTrackObject* Create(ScriptRoot* root);  // count 1; null when out of memory

 protected:
  const ScriptMember* Members(int* count) const override;
  HRESULT Call(DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result) override;

 private:
  explicit ScriptTrackObject(ScriptRoot* root) : ScriptObject(root) {}
  HRESULT Name(WORD flags, const ScriptArgs& args, VARIANT* result);
  HRESULT Flag(uint32_t bit, WORD flags, const ScriptArgs& args, VARIANT* result);
  HRESULT EventId(const ScriptArgs& args, VARIANT* result);
  HRESULT Metadata(bool put, const ScriptArgs& args, VARIANT* result);
  HRESULT AddEvent(const ScriptArgs& args, VARIANT* result);
  HRESULT DeleteEvent(const ScriptArgs& args);
};
