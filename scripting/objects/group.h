// The group object scripts reach as Tavro.Group: the event groups of the
// current project (events that move and edit together), named by their
// group id: creating and deleting groups, adding and removing events, and
// walking the members.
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
  HRESULT Member(bool wantTrack, const ScriptArgs& args, VARIANT* result);
  HRESULT CreateGroup(VARIANT* result);
  HRESULT Delete(const ScriptArgs& args);
  HRESULT AddOrRemove(bool add, const ScriptArgs& args, VARIANT* result);
};
