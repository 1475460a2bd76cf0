/*
 * Lets a driver walk the plug-in classes by 1-based handles and add one to a channel. A walk
 * starts with SurfacePlugIns_First and goes on with SurfacePlugIns_Step, both filling records
 * through FillEntry. The node pointer in such a record is what SurfacePlugIns_Append looks up
 * again before it changes a chain. The list is built afresh on each call, so a handle keeps its
 * meaning only while the registered classes stay the same.
 */
#include "controlsurface/effects/surfaceplugins.h"

#include <objbase.h>

#include <cwchar>
#include <vector>

#include "controlsurface/effects/effectnames.h"
#include "kernel/audio/qzaudiofx.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/mixer/channeledits.h"
#include "model/mixer/fxenvelopes.h"
#include "model/mixer/trackfx.h"
#include "model/services/audioengine.h"

namespace {

// Null text is copied as an empty string, so a null result means that the allocation failed. The
// copy is COM task memory, to be released with CoTaskMemFree.
wchar_t* CopyText(const wchar_t* text) {
  const size_t chars = wcslen(text ? text : L"") + 1;
  auto* out = static_cast<wchar_t*>(CoTaskMemAlloc(chars * sizeof(wchar_t)));
  if (out) wmemcpy(out, text ? text : L"", chars);
  return out;
}

// The classes a user may choose, in registration order.
std::vector<const QZPLUGINNODE*> AudioEntries() {
  std::vector<const QZPLUGINNODE*> entries;
  for (int i = 0, n = QzPlugIn_GetNodeCount(); i < n; ++i) {
    const QZPLUGINNODE* node = QzPlugIn_GetNodeAt(i);
    if (node && !node->positionFilter && !(node->capabilities & QZPLUGIN_CAP_HIDDEN)) entries.push_back(node);
  }
  return entries;
}

// The entries of the list the filter names; false for a list filter that names none.
bool ListOf(uint32_t filter, std::vector<const QZPLUGINNODE*>* out) {
  out->clear();
  // The package bit takes precedence over the others: 0x3002 gives an empty list, while 0x3000 and
  // 0x3008 name none.
  if (filter & kEffectFilterPackages) return (filter & kEffectFilterAudio) != 0;  // no packages offered yet
  if (filter & kEffectFilterAudio) {
    *out = AudioEntries();
    return true;
  }
  return (filter & kEffectFilterVideo) != 0;  // no video effects offered yet
}

void FillEntry(const QZPLUGINNODE* node, int index, SurfaceEffectInfo* info, uint32_t request) {
  // Built aside and then written over the caller's whole record, so a caller must read its input
  // fields, such as position, beforehand.
  SurfaceEffectInfo out{};
  const EffectNames names = EffectNames_Of(node->name, index);
  out.kind = kEffectKindAudioPlugIn | names.category;
  out.position = index;
  out.classId = node->id;
  out.entry = const_cast<QZPLUGINNODE*>(node);
  out.entryIndex = index;
  out.vendorIndex = names.vendorIndex;
  out.vendorRows = kEffectVendorRows;
  if (node->paramCount <= 0) out.state |= kEffectStateNoParameterInfo;
  if (request & kEffectRequestShortName) out.shortName = CopyText(names.shortName.c_str());
  if (request & kEffectRequestFullName) out.fullName = CopyText(names.full.c_str());
  if (request & kEffectRequestVendorName) out.vendorName = CopyText(names.vendor.c_str());
  *info = out;
}

}  // namespace

HRESULT SurfacePlugIns_First(uint32_t filter, ChannelObjectId* id, SurfaceEffectInfo* info, uint32_t* next,
                             uint32_t request) {
  *next = 0;
  std::vector<const QZPLUGINNODE*> entries;
  if (!ListOf(filter, &entries)) return E_POINTER;
  // The position only decides whether the walk starts; entry 0 is delivered for any position in
  // range. An empty list always ends here, so entries[0] below exists.
  if (info->position < 0 || info->position >= static_cast<int32_t>(entries.size())) return S_FALSE;
  id->effect = 1;
  if (entries.size() > 1) *next = 2;
  FillEntry(entries[0], 0, info, request);
  return S_OK;
}

HRESULT SurfacePlugIns_Step(uint32_t filter, ChannelObjectId* id, SurfaceEffectInfo* info, uint32_t* cursor,
                            uint32_t request, int direction) {
  // Taken before the cursor is cleared; a failed step thus leaves 0 and ends the walk.
  const uint32_t at = *cursor;
  *cursor = 0;
  std::vector<const QZPLUGINNODE*> entries;
  if (!ListOf(filter, &entries)) return E_POINTER;
  if (at < 1 || at > entries.size()) return kSurfaceUnknownObject;
  id->effect = at;
  // With three entries, handle 3 going forward delivers entries[2] and leaves 0; handle 2 going
  // back delivers entries[1] and leaves 1.
  if (direction > 0 && at < entries.size()) *cursor = at + 1;
  if (direction < 0 && at > 1) *cursor = at - 1;
  FillEntry(entries[at - 1], static_cast<int>(at - 1), info, request);
  return S_OK;
}

int SurfacePlugIns_EntryOf(const CLSID& classId, void** entry) {
  *entry = nullptr;
  const std::vector<const QZPLUGINNODE*> entries = AudioEntries();
  for (size_t i = 0; i < entries.size(); ++i) {
    if (!IsEqualCLSID(entries[i]->id, classId)) continue;
    *entry = const_cast<QZPLUGINNODE*>(entries[i]);
    // Zero-based; the walk's handle for the same entry is one more.
    return static_cast<int>(i);
  }
  return -1;
}

HRESULT SurfacePlugIns_Append(const SurfaceEffectOwner& owner, const SurfaceEffectInfo& record, uint32_t* added) {
  *added = 0;
  const QZPLUGINNODE* chosen = nullptr;
  // The driver's pointer is only compared with the current list, never followed; the class id
  // comes from the matching node.
  for (const QZPLUGINNODE* node : AudioEntries())
    if (node == record.entry) chosen = node;
  if (!chosen) return kSurfaceUnknownObject;
  const CLSID classId = chosen->id;
  HRESULT hr = S_OK;
  if (owner.bus) {
    hr = Channel_InsertPlugIn(owner.project, owner.bus, classId, -1, TRUE, TRUE);
  } else {
    // The engine leaves the track's chain while it changes.
    AudioEngine_HoldTrack(owner.track, 1);
    hr = Track_AddAudioFxByClassId(owner.project, owner.track, classId, TRUE, TRUE);
    // Committed only after S_OK, while the hold is released whatever the result.
    if (hr == S_OK) hr = Track_CommitAudioFxChain(owner.track);
    AudioEngine_HoldTrack(owner.track, 0);
  }
  if (FAILED(hr)) return hr;
  // The new plug-in is looked up as the last of the chain, which ties this line to both branches
  // appending at the end.
  const int last = SurfaceEffects_PlugInCount(owner) - 1;
  *added = last >= 0 ? SurfaceEffects_HandleAt(owner, last) : 0;
  return S_OK;
}
