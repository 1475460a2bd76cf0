// The media object scripts reach as Tavro.Media: the media of the current
// project's media list, named by their 32-bit media id: counting and walking
// them, adding a file or a sub-clip of one, finding one by its path, and each one's path, length,
// streams, offline state, comment and the title, rating and comment texts of
// the file's own metadata, the markers stored in the file (Markers) and the
// Project Media window's selection.
// Walking by index (IdAt) reads a snapshot of the ids that index 0 takes;
// the Project Media window's selection (PoolSelection) one that index -1 takes.
#pragma once

#include <vector>

#include "scripting/objectbase.h"

class ScriptMediaObject final : public ScriptObject {
 public:
  static ScriptMediaObject* Create(ScriptRoot* root);  // count 1; null when out of memory

 protected:
  const ScriptMember* Members(int* count) const override;
  HRESULT Call(DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result) override;

 private:
  explicit ScriptMediaObject(ScriptRoot* root) : ScriptObject(root) {}
  HRESULT AddImageSequence(const ScriptArgs& args, VARIANT* result);
  // AddSubclip(source path, start, length[, reversed[, name]]): a sub-clip
  // of the source's span (length 0: up to the source's end), as the trimmer
  // makes one; its media id. The source joins the list when it is not there.
  HRESULT AddSubclip(const ScriptArgs& args, VARIANT* result);
  HRESULT Add(const ScriptArgs& args, VARIANT* result);
  HRESULT IdAt(const ScriptArgs& args, VARIANT* result);
  HRESULT PoolSelection(const ScriptArgs& args, VARIANT* result);
  HRESULT Comment(struct QZMEDIA* media, WORD flags, const ScriptArgs& args, VARIANT* result);

  // The ids of the list in its order, taken anew when a walk starts at 0 or
  // the list's count changed: a walk over n media costs n, not n squared.
  std::vector<LONG> walk_;
  // The media ids of the Project Media window's selection, as last taken.
  std::vector<LONG> selection_;
};
