// The bus object scripts reach as Tavro.Bus: the project's buses named by
// a key with every call, -2 the video bus, else the audio bus at that index
// (0 the first, as Tavro.Project.BusEffects names them): their count, name,
// label, solo and mute, the video bus's mute and the words of its two value
// groups, a bus's place in the project's bus
// list, its envelopes and effects, and an audio bus's pan type and
// multichannel render assignment (per render channel count: included or
// not, and its order).
#pragma once

#include "scripting/objectbase.h"

class ScriptBusObject final : public ScriptObject {
 public:
  static ScriptBusObject* Create(ScriptRoot* root);  // count 1; null when out of memory

 protected:
  const ScriptMember* Members(int* count) const override;
  HRESULT Call(DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result) override;

 private:
  explicit ScriptBusObject(ScriptRoot* root) : ScriptObject(root) {}
  HRESULT Name(bool put, LONG bus, const ScriptArgs& args, VARIANT* result);
  HRESULT SoloOrMute(DISPID id, bool put, LONG bus, const ScriptArgs& args, VARIANT* result);
  HRESULT VideoMuted(bool put, LONG bus, const ScriptArgs& args, VARIANT* result);
  HRESULT ListIndex(LONG bus, VARIANT* result);
  HRESULT Label(LONG bus, VARIANT* result);
  HRESULT VideoGroupWord(bool put, LONG bus, const ScriptArgs& args, VARIANT* result);
  HRESULT PanType(bool put, LONG bus, const ScriptArgs& args, VARIANT* result);
  HRESULT Multichannel(DISPID id, bool put, LONG bus, const ScriptArgs& args, VARIANT* result);
};
