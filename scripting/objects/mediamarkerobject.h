// Media marker objects, made by Tavro.Media.Markers(m, kind): the markers
// (kind 6), regions (7) or command markers (8) stored in a media file, read
// only. The object reads the file's markers once, when it is made (nothing
// for offline media), and keeps them; ids are given on first ask, from the
// count the project's markers use.
#pragma once

#include <cstdint>
#include <vector>

#include "media/mediamarkers.h"
#include "scripting/objectbase.h"

enum : LONG {
  kScriptMediaMarkers = 6,
  kScriptMediaRegions = 7,
  kScriptMediaCommandMarkers = 8,
};

class ScriptMediaMarkerObject final : public ScriptObject {
 public:
  // E_FAIL for a kind outside 6 to 8 (null out), E_OUTOFMEMORY. A media that
  // is not there or offline gives an object with nothing loaded.
  static HRESULT Create(ScriptRoot* root, LONG mediaId, LONG kind, ScriptMediaMarkerObject** out);

 protected:
  const ScriptMember* Members(int* count) const override;
  HRESULT Call(DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result) override;

 private:
  ScriptMediaMarkerObject(ScriptRoot* root, LONG kind) : ScriptObject(root), kind_(kind) {}
  void Load(LONG mediaId);
  LONG KindOf(const MediaMarkerEntry& entry) const;
  // The entry with the id (of any kind), or -1.
  int FindById(LONG id) const;
  uint32_t IdOf(size_t entry);

  LONG kind_;
  HRESULT loaded_ = E_FAIL;
  MediaMarkerList list_;
  std::vector<uint32_t> ids_;  // 0 until asked
};
