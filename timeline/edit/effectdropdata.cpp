#include "timeline/edit/effectdropdata.h"

#include "model/core/videoeffectchain.h"
#include "model/core/videoplugininstance.h"
#include "model/services/videoeffects.h"

namespace {

// The drop plug-in with the drag record it was made from.
struct RecordPlugIn : FxDropPlugIn {
  const PlugInDragItem* item;
};

// A new instance of the dropped video plug-in: from its saved instance record
// when it carries one, else a fresh one of the plug-in of its id.
CVideoPluginInstance* CreateVideo(const FxDropPlugIn* plugIn) {
  const PlugInDragItem* item = static_cast<const RecordPlugIn*>(plugIn)->item;
  HRESULT hr = S_OK;
  if (!item->state.empty()) {
    IStream* stream = nullptr;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) return nullptr;
    ULONG written = 0;
    stream->Write(item->state.data(), static_cast<ULONG>(item->state.size()), &written);
    LARGE_INTEGER zero{};
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    CVideoEffectChain scratch;
    wchar_t name[64] = {};
    CVideoPluginInstance* loaded =
        scratch.IsValid() ? VideoEffectChain_LoadInstance(&scratch, stream, 0, &hr, name, 64, TRUE) : nullptr;
    stream->Release();
    return loaded ? scratch.TakeAt(0) : nullptr;
  }
  const VideoPlugInDescriptor* descriptor = VideoPluginList_FindById(item->record.idString, item->record.plugInClass);
  if (!descriptor) return nullptr;
  CVideoPluginInstance* instance = VideoPlugInDescriptor_CreateInstance(descriptor, &hr);
  if (instance && FAILED(hr)) {
    delete instance;
    return nullptr;
  }
  // A preset chosen in the drag's source: a preset that no longer loads
  // leaves the plug-in at its defaults.
  if (instance && item->record.presetIndex > 0) VideoPluginInstance_ApplyPresetByIndex(instance, item->record.presetIndex);
  return instance;
}

}  // namespace

HRESULT FxDropData_Read(IDataObject* data, FxDropData* out) {
  if (!data || !out) return E_POINTER;
  out->plugIns.clear();
  out->entries.clear();
  if (!PlugInDrag_Offered(data)) return S_FALSE;
  const HRESULT hr = PlugInDrag_FromData(data, &out->drag);
  if (FAILED(hr)) return hr;
  for (const PlugInDragItem* item : PlugInDrag_PlugIns(out->drag)) {
    auto p = std::make_unique<RecordPlugIn>();
    const PlugInDragRecord& r = item->record;
    p->item = item;
    p->name = r.name;
    if (r.flags & kPlugInDragVideo) {
      p->flags = kFxPlugInVideo;
      p->videoKind = r.plugInClass;
      p->createVideo = &CreateVideo;
      p->idString = r.idString;
      p->presetIndex = r.presetIndex;
    } else {
      p->audioClass = r.classId;
      p->audioFlags = (r.flags & kPlugInDragTrackOptimized) ? kFxAudioTrackInsert : 0;
      p->audioState = item->state.empty() ? nullptr : item->state.data();
      p->audioStateBytes = static_cast<uint32_t>(item->state.size());
    }
    out->plugIns.push_back(std::move(p));
  }
  for (const auto& p : out->plugIns) out->entries.push_back(FxDropEntry{kFxEntryPlugIn, p.get()});
  return out->entries.empty() ? S_FALSE : S_OK;
}
