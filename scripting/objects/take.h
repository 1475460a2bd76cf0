// The take object scripts reach as Tavro.Take: the takes of an event named
// by track id, event identity and take index (below 0: the active take):
// name, the media it plays, its range within the media and whether it plays.
#pragma once

#include "scripting/objectbase.h"

class ScriptTakeObject final : public ScriptObject {
 public:
  static ScriptTakeObject* Create(ScriptRoot* root);  // count 1; null when out of memory

 protected:
  const ScriptMember* Members(int* count) const override;
  HRESULT Call(DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result) override;

 private:
  explicit ScriptTakeObject(ScriptRoot* root) : ScriptObject(root) {}
};
