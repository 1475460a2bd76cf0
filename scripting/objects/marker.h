// Marker objects: one kind of the project's markers, made by
// Tavro.Project.Markers(kind): 1 markers, 2 regions, 3 CD index markers, 4 CD
// track regions, 5 command markers. Markers are named by a 32-bit id given
// the first time a script asks for one; every call finds the current
// project's list and the marker again.
#pragma once

#include <cstdint>

#include "scripting/objectbase.h"

enum : LONG {
  kScriptMarkers = 1,
  kScriptRegions = 2,
  kScriptCdMarkers = 3,
  kScriptCdRegions = 4,
  kScriptCommandMarkers = 5,
};

struct _qzmarker;

// A marker id not given before (the project's markers and those of media
// files draw from one count).
uint32_t ScriptMarker_NewId();

class ScriptMarkerObject final : public ScriptObject {
 public:
  // E_FAIL for a kind outside 1 to 5 (null out), E_OUTOFMEMORY.
  static HRESULT Create(ScriptRoot* root, LONG kind, ScriptMarkerObject** out);

 protected:
  const ScriptMember* Members(int* count) const override;
  HRESULT Call(DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result) override;

 private:
  ScriptMarkerObject(ScriptRoot* root, LONG kind) : ScriptObject(root), kind_(kind) {}
  bool Belongs(const _qzmarker* marker) const;
  HRESULT Add(const ScriptArgs& args, VARIANT* result);
  HRESULT Change(DISPID id, const ScriptArgs& args);
  HRESULT Commit(struct QZPROJECT* project);

  LONG kind_;
};
