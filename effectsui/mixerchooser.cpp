/*
 * Runs the plug-in chooser modally on an empty chain and returns the class ids, and on request the
 * saved states, of the plug-ins left in it. Choose builds a scratch audio graph with a chain owner
 * over it, so edits made in the window land there and not in the mixer. Once the window has
 * closed, the choice is read back from that graph, with SavedState turning each plug-in into
 * bytes, and the graph is released.
 */
#include "effectsui/mixerchooser.h"

#include <cwchar>
#include <vector>

#include "audio/mixer/mixerwindow.h"
#include "effectsui/chains/fxviewcontext.h"
#include "effectsui/plugintree/pluginchooser.h"
#include "effectsui/plugintree/pluginexplorer.h"
#include "kernel/audio/qzaudiofx.h"
#include "kernel/mixer/qzmixergraph.h"
#include "model/core/project.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/trackfx.h"
#include "model/services/toolwindows.h"

namespace {

constexpr UINT IDS_MIXER_CHOOSER_CHOOSER_TITLE = 16883;

// The chooser's title: the bus the plug-ins go to, or a new assignable effect.
void Title(const MixerChannel* target, wchar_t* title, int size) {
  // Stays empty without a target, a context or a name, and a number then stands in: with two sends
  // in the project the name becomes "FX 3", without a project "FX 1".
  wchar_t name[260] = L"";
  if (target) {
    if (FxViewContext* context = FxViewContext_ForBus(App_CurrentProject, const_cast<MixerChannel*>(target))) {
      context->GetName(name, 260);
      context->Release();
    }
  }
  // A new assignable effect is named as Insert Assignable FX names it.
  if (!name[0]) swprintf(name, 260, L"FX %d", App_CurrentProject ? Project_GetFxSendCount(App_CurrentProject) + 1 : 1);
  swprintf(title, size_t(size), FxText(IDS_MIXER_CHOOSER_CHOOSER_TITLE, L"Plug-In Chooser - %ls"), name);
}

// The plug-in's saved state as the chooser left it; empty when it cannot be saved.
std::vector<uint8_t> SavedState(IQzAudioFilter* plugin) {
  std::vector<uint8_t> bytes;
  IStream* stream = nullptr;
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) return bytes;
  STATSTG stat{};
  // The size must be above zero and below 64 MiB, and the read must deliver exactly that many
  // bytes; a partial state is dropped.
  if (SUCCEEDED(AudioFx_SaveState(plugin, stream)) && SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME)) &&
      stat.cbSize.QuadPart > 0 && stat.cbSize.QuadPart < (64u << 20)) {
    bytes.resize(size_t(stat.cbSize.QuadPart));
    LARGE_INTEGER zero{};
    ULONG read = 0;
    if (FAILED(stream->Seek(zero, STREAM_SEEK_SET, nullptr)) ||
        FAILED(stream->Read(bytes.data(), ULONG(bytes.size()), &read)) || read != bytes.size())
      bytes.clear();
  }
  stream->Release();
  return bytes;
}

class MixerChooser final : public IMixerPlugInChooser {
 public:
  HRESULT Choose(HWND owner, const MixerChannel* target, CLSID* classes, std::vector<uint8_t>* states, int capacity,
                 int* count) override {
    if (!classes || !count || capacity <= 0) return E_INVALIDARG;
    *count = 0;
    // The chooser hands its chain to a scratch graph as it changes; what the
    // graph holds at the end is the choice.
    CQzAudioGraph* graph = nullptr;
    HRESULT hr = Mixer_CreateGraph(&graph);
    if (FAILED(hr)) return hr;
    // The graph gets the same limit as the chain below, so that neither outgrows the caller's
    // arrays.
    graph->SetProperty(QZAUDIOGRAPH_PROP_MAXFILTERS, DWORD(capacity));
    wchar_t title[300];
    Title(target, title, 300);
    IChooserChainOwner* chainOwner = ChooserOwner_ForGraph(graph, nullptr);
    ChooserChain* chain = PlugInChooser_CreateChain(capacity);
    int32_t chosen = 0;
    HWND parent = owner ? owner : ToolWindows_GetMainFrame();
    hr = chainOwner && chain ? PlugInChooser_Open(parent, title, kViewAudio, chain, chainOwner, 1, &chosen, nullptr, FALSE)
                             : E_OUTOFMEMORY;
    PlugInChooser_FreeChain(chain, TRUE);
    ChooserOwner_Free(chainOwner);
    // After any other success code nothing is read, so the count stays 0 and the result is
    // S_FALSE.
    if (hr == S_OK) {
      IQzAudioFilter* plugin = nullptr;
      for (int i = 0; *count < capacity && SUCCEEDED(Graph_GetPlugIn(graph, &plugin, i)) && plugin; ++i) {
        // Slots are filled without gaps: if plug-in 1 gives no class id, plug-in 2 goes to slot 1.
        if (SUCCEEDED(plugin->GetClassId(&classes[*count]))) {
          if (states) states[*count] = SavedState(plugin);
          ++*count;
        }
        plugin->Release();
        plugin = nullptr;
      }
    }
    graph->Release();
    if (FAILED(hr)) return hr;
    return *count > 0 ? S_OK : S_FALSE;
  }
};

MixerChooser g_mixerChooserChooser;

}  // namespace

IMixerPlugInChooser* MixerChooser_Get() { return &g_mixerChooserChooser; }
