// The group object scripts reach as Tavro.Group: the event groups of the
// current project (events that move and edit together), named by their
// group id: creating and deleting groups, adding and removing events, and
// walking the members (each one's track id, event id and event type).
#pragma once

#include "scripting/objectbase.h"

class ScriptGroupObject final : public ScriptObject {
 public:
  static ScriptGroupObject* Create(ScriptRoot* root);  // count 1; null when out of memory

 protected:
  const ScriptMember* Members(int* count) const override;
  HRESULT Call(DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result) override;

 private:
  explicit ScriptGroupObject(ScriptRoot* root) : ScriptObject(root) {}
  // What a member names: its track's id, its event's id or its event's type.
  enum class MemberPart { Track, Event, Type };
  HRESULT Member(MemberPart part, const ScriptArgs& args, VARIANT* result);
  HRESULT CreateGroup(VARIANT* result);
  HRESULT Delete(const ScriptArgs& args);
  HRESULT AddOrRemove(bool add, const ScriptArgs& args, VARIANT* result);
};
