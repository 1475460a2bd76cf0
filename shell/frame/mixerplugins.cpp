#include "shell/frame/mixerplugins.h"

#include <cwchar>
#include <utility>

#include "audio/mixer/mixerwindow.h"
#include "audio/mixer/outmix.h"
#include "audio/mixer/stripdrops.h"
#include "effectsui/chains/fxviewcontext.h"
#include "effectsui/plugintree/pluginchooser.h"
#include "effectsui/plugintree/pluginexplorer.h"
#include "kernel/audio/qzaudiofx.h"
#include "kernel/mixer/qzmixer.h"
#include "model/mixer/trackfx.h"
#include "ui/plugindragformat.h"

namespace {

constexpr UINT IDS_CHOOSER_TITLE = 16883;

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

// The chooser over a scratch chain of the capacity; the classes it ends with.
class ExplorerChooser final : public IMixerPlugInChooser {
 public:
  HRESULT Choose(HWND owner, const MixerChannel* target, CLSID* classes, int capacity, int* count) override {
    if (!classes || !count) return E_POINTER;
    *count = 0;
    if (capacity <= 0) return S_FALSE;
    CQzAudioGraph* graph = nullptr;
    HRESULT hr = QzAudio_CreateGraphObject(&graph);
    if (FAILED(hr) || !graph) return FAILED(hr) ? hr : E_OUTOFMEMORY;
    graph->Init();
    graph->SetProperty(QZAUDIOGRAPH_PROP_MAXFILTERS, static_cast<DWORD>(capacity));
    wchar_t title[300];
    const wchar_t* name = target ? target->GetName() : nullptr;
    swprintf(title, 300, FxText(IDS_CHOOSER_TITLE, L"Plug-In Chooser - %ls"), name ? name : L"");
    IChooserChainOwner* chainOwner = ChooserOwner_ForGraph(graph, nullptr);
    ChooserChain* chain = PlugInChooser_CreateChain(capacity);
    int32_t chosen = 0;
    hr = chainOwner && chain ? PlugInChooser_Open(owner, title, kViewAudio, chain, chainOwner, 1, &chosen, nullptr, FALSE)
                             : E_OUTOFMEMORY;
    PlugInChooser_FreeChain(chain, TRUE);
    ChooserOwner_Free(chainOwner);
    for (int i = 0; hr == S_OK && i < graph->Count() && *count < capacity; ++i) {
      IQzAudioFilter* plugin = nullptr;
      if (FAILED(Graph_GetPlugIn(graph, &plugin, i)) || !plugin) continue;
      plugin->GetClassId(&classes[*count]);
      ++*count;
      plugin->Release();
    }
    graph->Release();
    if (FAILED(hr)) return hr;
    return *count > 0 ? S_OK : S_FALSE;
  }
};

ExplorerDropDecoder g_decoder;
ExplorerChooser g_chooser;
IMixerDropDecoder* g_previousDecoder = nullptr;
IMixerPlugInChooser* g_previousChooser = nullptr;
bool g_installed = false;

}  // namespace

HRESULT MixerPlugIns_Start() {
  if (g_installed) return S_OK;
  g_previousDecoder = MixerDrop_InstallDecoder(&g_decoder);
  g_previousChooser = MixerWindow_InstallChooser(&g_chooser);
  g_installed = true;
  return S_OK;
}

void MixerPlugIns_Stop() {
  if (!g_installed) return;
  MixerDrop_InstallDecoder(g_previousDecoder);
  MixerWindow_InstallChooser(g_previousChooser);
  g_previousDecoder = nullptr;
  g_previousChooser = nullptr;
  g_installed = false;
}
