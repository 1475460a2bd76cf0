#include "shell/frame/mixerplugindrops.h"

#include <utility>

#include "audio/mixer/outmix.h"
#include "audio/mixer/stripdrops.h"
#include "ui/plugindragformat.h"

namespace {

class ExplorerDropDecoder final : public IMixerDropDecoder {
 public:
  BOOL Decode(IDataObject* data, MixerDropItems* items) override {
    if (!data || !items || !PlugInDrag_Offered(data)) return FALSE;
    PlugInDrag drag;
    if (FAILED(PlugInDrag_FromData(data, &drag))) return FALSE;
    MixerDropItems out{};
    for (const PlugInDragItem& item : drag.items) {
      const PlugInDragRecord& r = item.record;
      // A package's members travel with its settings, which a class list cannot carry.
      const bool audioPlugIn = r.kind == kPlugInDragPlugIn && !(r.flags & (kPlugInDragVideo | kPlugInDragFolder));
      if (!audioPlugIn || r.memberOf >= 0) continue;
      out.classes.push_back(r.classId);
      out.names.emplace_back(r.name);
      out.itemFlags.push_back(0);
    }
    if (out.classes.empty()) return FALSE;
    out.kinds = kDropPlugIns;
    *items = std::move(out);
    return TRUE;
  }
};

ExplorerDropDecoder g_decoder;
IMixerDropDecoder* g_previous = nullptr;
bool g_installed = false;

}  // namespace

HRESULT MixerPlugInDrops_Start() {
  if (!g_installed) g_previous = MixerDrop_InstallDecoder(&g_decoder);
  g_installed = true;
  return S_OK;
}

void MixerPlugInDrops_Stop() {
  if (!g_installed) return;
  MixerDrop_InstallDecoder(g_previous);
  g_previous = nullptr;
  g_installed = false;
}
