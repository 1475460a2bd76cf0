#include "effectsui/chains/fxchainhelpers.h"

#include <cwchar>

#include "effectsui/chains/fxviewcontext.h"
#include "framework/appprefs.h"
#include "kernel/audio/qzaudiofx.h"
#include "model/core/envelope.h"
#include "model/mixer/busrowcontext.h"
#include "model/mixer/channelviews.h"
#include "model/mixer/fxenvelopes.h"
#include "model/mixer/trackfx.h"

namespace {
constexpr UINT IDS_PLUGIN_NOT_REGISTERED = 16882;
// Maker words dropped from the front of a plug-in's name.
constexpr const wchar_t* kMakerWords[] = {L"Ulvo "};
}  // namespace

BOOL FxChain_GraphSwitchedOff(CQzAudioGraph* graph) {
  return graph && graph->GetProperty(QZAUDIOGRAPH_PROP_ENABLED) == 0;
}

BOOL FxChain_ListHasEnvelopesFor(const EnvelopeList* list, int32_t slot) {
  if (!list || !list->envelopes) return FALSE;
  for (int i = 0; i < list->envelopes->count; ++i) {
    const Envelope* e = *QzList_Item<Envelope*>(list->envelopes, i);
    if (e && EnvelopeKey_IsFx(e->typeKey) && e->effectSlot == slot) return TRUE;
  }
  return FALSE;
}

SProjBusContext* FindChannelComponent(MixerChannel* channel, int32_t kind, BOOL create) {
  if (!channel) return nullptr;
  const ChannelComponentFindArgs args{App_CurrentProject, channel, kind, create};
  return Channel_FindComponent(&args);
}

EnvelopeList* Bus_GetFxEnvelopeList(MixerChannel* bus) {
  SProjBusContext* component = FindChannelComponent(bus, kContextBusTrack, FALSE);
  if (!component || component->kind != kContextBusTrack) return nullptr;
  return &static_cast<STrackViewBusContext*>(component)->envelopes;
}

LRESULT ComboBox_GetItemText(HWND combo, int index, wchar_t* buffer) {
  if (!buffer) return CB_ERR;
  buffer[0] = 0;
  return SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer));
}

void PlugInName_GetDisplayName(const wchar_t* name, wchar_t* out, int size) {
  if (!out || size <= 0) return;
  out[0] = 0;
  if (!name) return;
  for (const wchar_t* maker : kMakerWords) {
    const size_t n = wcslen(maker);
    if (wcslen(name) > n && wcsncmp(name, maker, n) == 0) {
      name += n;
      break;
    }
  }
  const size_t length = wcslen(name);
  if (length < static_cast<size_t>(size)) {
    wcscpy(out, name);
    return;
  }
  // Too long: the front of the name and three dots.
  const int keep = size - 4 > 0 ? size - 4 : 0;
  wcsncpy(out, name, static_cast<size_t>(keep));
  out[keep] = 0;
  if (size >= 4) wcscat(out, L"...");
}

void FxChain_PlugInDisplayName(CQzAudioGraph* graph, int index, wchar_t* out, int size) {
  if (!out || size <= 0) return;
  out[0] = 0;
  IQzAudioFilter* plugin = nullptr;
  if (!graph || FAILED(Graph_GetPlugIn(graph, &plugin, index)) || !plugin) return;
  CLSID id{};
  plugin->GetClassId(&id);
  const QZPLUGINNODE* node = QzPlugIn_FindNode(id);
  PlugInName_GetDisplayName(node ? node->name : FxText(IDS_PLUGIN_NOT_REGISTERED, L"(Not registered)"), out, size);
  plugin->Release();
}
