// The media bin object scripts reach as Tavro.Bins: the bin tree of the
// current project's media pool, bins named by their entry id and media by
// their media id: walking the tree, finding entries, making, renaming and
// deleting bins, and adding and removing media references.
#pragma once

#include "scripting/objectbase.h"

class ScriptMediaBinObject final : public ScriptObject {
 public:
  static ScriptMediaBinObject* Create(ScriptRoot* root);  // count 1; null when out of memory

 protected:
  const ScriptMember* Members(int* count) const override;
  HRESULT Call(DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result) override;

 private:
  explicit ScriptMediaBinObject(ScriptRoot* root) : ScriptObject(root) {}
  HRESULT Change(DISPID id, struct QZPROJECT* project, struct MediaBinEntry* bin, const ScriptArgs& args,
                 VARIANT* result);
};
