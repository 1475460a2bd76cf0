// A new FX send made around one plug-in.
#include <windows.h>

#include "kernel/audio/qzaudiofx.h"
#include "kernel/mixer/qzmixerengine.h"
#include "kernel/mixer/qzmixergraph.h"
#include "model/mixer/audioproperties.h"
#include "model/edit/buses.h"
#include "model/core/project.h"
#include "framework/appprefs.h"
#include "model/services/waitcursor.h"

namespace {

constexpr DWORD kFxSendGraphOptions = 32;

// Creates the plug-in through the registry and appends it to the graph.
HRESULT AddPlugIn(CQzAudioGraph* graph, const CLSID& plugInClass) {
  IQzAudioFilter* filter = nullptr;
  HRESULT hr = QzPlugIn_CoCreateInstance(plugInClass, nullptr, CLSCTX_INPROC_SERVER, IID_IQzAudioFilter,
                                         reinterpret_cast<void**>(&filter));
  if (FAILED(hr)) return hr;
  hr = graph->AddFilter(filter, -1);
  filter->Release();
  return hr;
}

}  // namespace

// The graph is built complete, plug-in included, before the project is touched, so a plug-in that
// cannot be created leaves no empty FX send behind. Returns 1 with nothing made when the project
// already holds kMixerMaxFxSends; `channel` stays null on that and every failing path.
HRESULT Project_AddFxSendWithPlugIn(QZPROJECT* project, MixerChannel** channel, const CLSID& plugInClass,
                                    BOOL undo) {
  if (channel) *channel = nullptr;
  if (!project || !project->audioProps) return E_POINTER;
  QZAUDIOPROPS* props = project->audioProps;
  if (props->fxSendCount >= kMixerMaxFxSends) return 1;
  CQzAudioGraph* graph = nullptr;
  HRESULT hr = Mixer_CreateGraph(&graph);
  if (FAILED(hr)) return hr;
  {
    ModelWaitCursor wait;
    hr = Mixer_PrepareGraph(graph, !g_appPrefs.newFxSendGraphOff, kFxSendGraphOptions);
    if (SUCCEEDED(hr)) hr = AddPlugIn(graph, plugInClass);
    // Taken before the add, because the count is the only sign below that the lists really grew.
    const int32_t before = props->fxSendCount;
    if (SUCCEEDED(hr)) hr = Project_AddFxSendChannel(project, graph, undo);
    // Another success code than S_OK is passed on with no channel handed out and no change
    // flagged.
    if (hr == S_OK) {
      // The mixer's report has rebuilt the lists: the new FX send follows the old ones.
      if (channel && props->fxSendCount > before) {
        // The index uses the counts as they are after the add: with 3 buses, 1 input bus and 2
        // earlier sends it is 3 + 1 + 2 + 2 = 8. The caller gets a reference of its own and has to
        // release it.
        MixerChannel* added = Project_GetBusByListIndex(project, props->busCount + props->inputBusCount + before + 2);
        if (added) added->AddRef();
        *channel = added;
      }
      Project_SetChanged(project, QZCHANGE_BUS_SETTING);
    }
  }
  graph->Release();
  return hr;
}
