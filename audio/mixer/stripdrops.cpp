/*
 * Takes plug-ins dragged onto the mixer and puts them into effect chains. OLE calls reach a single
 * shared drop target, which decodes the data into an item list and asks the pane by phase: 0 while
 * hovering, then 2 and 3 on the drop. With a master, bus or effect-send strip under the point the
 * plug-ins join that strip's chain, and with no strip there they become the chain of a new effect
 * bus. The item list is a set of parallel arrays read by one index, in which names, states and
 * flags may be shorter than the class ids.
 */
#include "audio/mixer/stripdrops.h"

#include <cstring>
#include <new>

#include "kernel/base/qzservice.h"
#include "audio/hostmixer.h"
#include "audio/mixer/mixertexts.h"
#include "audio/mixer/outmix.h"
#include "kernel/audio/qzaudiofx.h"
#include "kernel/mixer/qzmixerengine.h"
#include "kernel/text/qzerrortext.h"
#include "kernel/text/qzprintf.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/vocabulary/changecodes.h"
#include "kernel/vocabulary/refreshflags.h"
#include "kernel/vocabulary/results.h"
#include "model/core/project.h"
#include "model/edit/buses.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/channeledits.h"
#include "model/mixer/trackfx.h"
#include "model/services/controlsurfacefeed.h"
#include "model/services/fxwindows.h"
#include "model/services/undorecorder.h"
#include "model/services/waitcursor.h"
#include "ui/plugindragformat.h"
#include "kernel/base/qzrefcounted.h"

const wchar_t kMixerPlugInFormatName[] = L"Tavro Audio Plug-Ins";

namespace {

constexpr int kFxSendLimit = 32;
constexpr int kMaxNewChainPlugIns = 32;
// What a phase-0 answer means to the pane: a copy of the plug-ins.
constexpr LRESULT kAcceptNewFx = 16;
constexpr LRESULT kAcceptOnBus = 16;
// Either bit makes the loops pass over an item, but only the refused bit on the first item turns
// down the whole drop.
constexpr uint32_t kItemRefused = 0x1, kItemSkipped = 0x4;

QzService<IMixerDropDecoder> g_decoder;

// Prefers the name that came with the drag, then the registered plug-in's name, then an empty
// string, so the result is never null. The pointer may point into the items, which must outlive
// its use.
const wchar_t* NameOf(const MixerDropItems* items, size_t i) {
  if (i < items->names.size() && !items->names[i].empty()) return items->names[i].c_str();
  const QZPLUGINNODE* node = QzPlugIn_FindNode(items->classes[i]);
  return node ? node->name : L"";
}

bool Skipped(const MixerDropItems* items, size_t i) {
  return i < items->itemFlags.size() && (items->itemFlags[i] & (kItemRefused | kItemSkipped));
}

bool FirstRefused(const MixerDropItems* items) {
  return !items->itemFlags.empty() && (items->itemFlags[0] & kItemRefused);
}

// The plug-ins a graph holds (position filters left out).
int PlugInCount(CQzAudioGraph* graph) {
  int n = 0;
  // Graph_GetPlugIn hands out a reference for each plug-in found, so each one is released before
  // the next is asked for. A null graph counts as 0.
  for (IQzAudioFilter* p = nullptr; graph && SUCCEEDED(Graph_GetPlugIn(graph, &p, n)) && p; p = nullptr) {
    p->Release();
    ++n;
  }
  return n;
}

// Gives the plug-in at `index` of the graph the dropped item's saved state.
void ApplyState(CQzAudioGraph* graph, int index, const MixerDropItems* items, size_t i) {
  if (i >= items->states.size() || items->states[i].empty()) return;
  IQzAudioFilter* plugin = nullptr;
  if (FAILED(Graph_GetPlugIn(graph, &plugin, index)) || !plugin) return;
  IStream* stream = nullptr;
  // TRUE ties the memory block to the stream, so releasing the stream frees it.
  if (SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) {
    ULONG written = 0;
    const std::vector<uint8_t>& state = items->states[i];
    if (SUCCEEDED(stream->Write(state.data(), ULONG(state.size()), &written)) && written == state.size()) {
      // Writing leaves the stream position at the end; without going back to the start the load
      // would find nothing to read.
      LARGE_INTEGER zero{};
      stream->Seek(zero, STREAM_SEEK_SET, nullptr);
      AudioFx_LoadState(plugin, stream);
    }
    stream->Release();
  }
  plugin->Release();
}

// The audio plug-ins of a drag out of the plug-in explorer.
BOOL DecodeExplorerDrag(IDataObject* data, MixerDropItems* items) {
  if (!PlugInDrag_Offered(data)) return FALSE;
  PlugInDrag drag;
  if (FAILED(PlugInDrag_FromData(data, &drag))) return FALSE;
  for (const PlugInDragItem* item : PlugInDrag_PlugIns(drag)) {
    if (item->record.flags & (kPlugInDragVideo | kPlugInDragFolder)) continue;
    // All four arrays grow together, so that index i means the same plug-in in each, even when its
    // state is empty.
    items->classes.push_back(item->record.classId);
    items->names.emplace_back(item->record.name);
    items->states.push_back(item->state);
    items->itemFlags.push_back(0);
  }
  // A drag of nothing but video plug-ins or folders counts as not decoded, and MixerDrop_Decode
  // then goes on to the plug-in list format.
  if (items->classes.empty()) return FALSE;
  items->kinds = kDropPlugIns;
  return TRUE;
}

void ShowErrors(HWND owner, HRESULT code, UINT summary, int added) {
  wchar_t text[260];
  QzPrintF(text, Mixer_Text(summary), added);
  QzErrorHandler_DetailsAddString(code, text);
  QzErrorHandler_MsgBox(owner, MB_ICONWARNING, summary, code, nullptr, 0);
}

// Keeps the decoded items between DragEnter and DragOver, so that moving the mouse does not decode
// the data again. Drop decodes afresh from the data object it is given.
class DropTarget final : public QzComObject<IDropTarget, IID_IDropTarget> {
 public:
  explicit DropTarget(OutMix* pane) : pane_(pane) {}
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD, POINTL point, DWORD* effect) override {
    items_ = MixerDropItems{};
    has_ = MixerDrop_Decode(data, &items_) != FALSE;
    return Answer(point, 0, effect);
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL point, DWORD* effect) override { return Answer(point, 0, effect); }
  HRESULT STDMETHODCALLTYPE DragLeave() override {
    has_ = false;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL point, DWORD* effect) override {
    items_ = MixerDropItems{};
    has_ = MixerDrop_Decode(data, &items_) != FALSE;
    const HRESULT hr = Answer(point, 0, effect);
    if (has_ && *effect != DROPEFFECT_NONE && pane_ && pane_->window) {
      POINT at = {point.x, point.y};
      ScreenToClient(pane_->window, &at);
      // Phase 3 changes the project, so it runs only once phase 2 has answered 1.
      if (pane_->DropAt(&items_, at.x, at.y, 2) == 1) pane_->DropAt(&items_, at.x, at.y, 3);
    }
    has_ = false;
    return hr;
  }
  // Not owned. MixerDrop_Revoke sets it to null because others may still hold a reference to the
  // target; from then on Answer gives no effect.
  OutMix* pane_;

 private:
  // A refusal is still S_OK, with DROPEFFECT_NONE as the effect. OLE passes screen coordinates,
  // while the pane expects client ones.
  HRESULT Answer(POINTL point, int phase, DWORD* effect) {
    if (!effect) return E_POINTER;
    *effect = DROPEFFECT_NONE;
    if (!has_ || !pane_ || !pane_->window) return S_OK;
    POINT at = {point.x, point.y};
    ScreenToClient(pane_->window, &at);
    if (pane_->DropAt(&items_, at.x, at.y, phase) != kCursorNo) *effect = DROPEFFECT_COPY;
    return S_OK;
  }
  MixerDropItems items_;
  bool has_ = false;
};

DropTarget* g_target = nullptr;

}  // namespace

UINT MixerDrop_PlugInFormat() {
  static const UINT format = RegisterClipboardFormatW(kMixerPlugInFormatName);
  return format;
}

HGLOBAL MixerDrop_MakePlugInData(const CLSID* classes, int count) {
  if (!classes || count <= 0) return nullptr;
  // The count comes first and the ids follow without a gap: three plug-ins take 4 + 3 * 16 = 52
  // bytes.
  const SIZE_T bytes = sizeof(uint32_t) + sizeof(CLSID) * SIZE_T(count);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (!block) return nullptr;
  auto* p = static_cast<uint8_t*>(GlobalLock(block));
  if (!p) {
    GlobalFree(block);
    return nullptr;
  }
  const uint32_t n = uint32_t(count);
  std::memcpy(p, &n, sizeof n);
  std::memcpy(p + sizeof n, classes, sizeof(CLSID) * SIZE_T(count));
  GlobalUnlock(block);
  return block;
}

// Returns the decoder that was installed before, so a caller can put it back later.
IMixerDropDecoder* MixerDrop_InstallDecoder(IMixerDropDecoder* decoder) {
  IMixerDropDecoder* previous = g_decoder.Installed();
  g_decoder.Install(decoder);
  return previous;
}

BOOL MixerDrop_Decode(IDataObject* data, MixerDropItems* items) {
  if (!data || !items) return FALSE;
  if (g_decoder && g_decoder->Decode(data, items)) return TRUE;
  if (DecodeExplorerDrag(data, items)) return TRUE;
  FORMATETC format = {static_cast<CLIPFORMAT>(MixerDrop_PlugInFormat()), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium{};
  if (FAILED(data->GetData(&format, &medium))) return FALSE;
  BOOL ok = FALSE;
  // GlobalSize may report more than was asked for at allocation, so the check below accepts a
  // larger block and rejects only one that is too small.
  const SIZE_T bytes = GlobalSize(medium.hGlobal);
  if (const auto* p = static_cast<const uint8_t*>(GlobalLock(medium.hGlobal))) {
    uint32_t count = 0;
    // In a block shorter than four bytes the count stays 0, and the data is refused.
    if (bytes >= sizeof count) std::memcpy(&count, p, sizeof count);
    // A count the block cannot hold is a damaged drag: nothing is taken.
    if (count > 0 && bytes >= sizeof count + SIZE_T(count) * sizeof(CLSID)) {
      items->kinds = kDropPlugIns;
      // This format carries ids only. Names and states stay as they were, and the helpers above
      // cope with arrays that are too short.
      items->classes.resize(count);
      std::memcpy(items->classes.data(), p + sizeof count, sizeof(CLSID) * count);
      items->itemFlags.assign(count, 0);
      ok = TRUE;
    }
    GlobalUnlock(medium.hGlobal);
  }
  ReleaseStgMedium(&medium);
  return ok;
}

HRESULT MixerDrop_Register(OutMix* pane) {
  if (!pane || !pane->window) return E_POINTER;
  if (!g_target) g_target = new (std::nothrow) DropTarget(pane);
  if (!g_target) return E_OUTOFMEMORY;
  // The target is reused when it already exists, so it must be pointed at the current pane each
  // time.
  g_target->pane_ = pane;
  const HRESULT hr = RegisterDragDrop(pane->window, g_target);
  return hr == DRAGDROP_E_ALREADYREGISTERED ? S_OK : hr;
}

void MixerDrop_Revoke(OutMix* pane) {
  // Revoking comes first, so OLE lets go of its reference before the target loses its pane and the
  // reference held here.
  if (pane && pane->window) RevokeDragDrop(pane->window);
  if (g_target) {
    g_target->pane_ = nullptr;
    g_target->Release();
    g_target = nullptr;
  }
}

IDropTarget* MixerDrop_Target(OutMix* pane) {
  if (!g_target || g_target->pane_ != pane) return nullptr;
  g_target->AddRef();
  return g_target;
}

// ---- the handlers ----

LRESULT OutMix::OnDrop(TrackMixer*, const MixerDropItems* items, int x, int, int phase) {
  if (!items || !(items->kinds & kDropPlugIns) || items->classes.empty()) return phase == 0 ? kCursorNo : phase == 2 ? 1 : 0;
  MixerStrip* strip = StripAt(StripIndexAtX(x));
  if (!strip) return MixerDrop_PlugInsAsNewFx(this, items, phase);
  switch (strip->stripKind) {
    case kStripMaster:
    case kStripBus:
    case kStripFxSend:
      return MixerDrop_PlugInsOnStrip(this, strip, items, phase);
    default:
      return phase == 0 ? kCursorNo : phase == 2 ? 1 : 0;
  }
}

LRESULT MixerDrop_PlugInsAsNewFx(OutMix* pane, const MixerDropItems* items, int phase) {
  QZPROJECT* project = pane ? pane->project : nullptr;
  if (!project || !items || FirstRefused(items)) return phase == 0 ? kCursorNo : 0;
  // With 31 effect sends there is room for one more; with 32 the drop is refused.
  const bool room = Project_GetFxSendCount(project) < kFxSendLimit;
  if (phase == 0) return room ? kAcceptNewFx : kCursorNo;
  if (phase == 2) return 1;
  if (phase != 3 || !room) return 0;
  ModelWaitCursor wait;
  CQzAudioGraph* graph = nullptr;
  if (FAILED(QzAudio_CreateGraphObject(&graph)) || !graph) return 0;
  graph->SetProperty(QZAUDIOGRAPH_PROP_MAXFILTERS, kMaxNewChainPlugIns);
  QzErrorHandler_DetailsInit();
  int added = 0;
  HRESULT last = S_OK;
  for (size_t i = 0; i < items->classes.size(); ++i) {
    if (Skipped(items, i)) continue;
    wchar_t detail[300];
    // Only plug-ins that loaded use up places. Of 34 that all load, the first 32 go in and the
    // last two are reported as not fitting.
    if (added >= kMaxNewChainPlugIns) {
      last = QZ_E_FXCHAINFULL;
      QzPrintF(detail, Mixer_Text(IDS_DROP_CHAIN_FULL), NameOf(items, i));
      QzErrorHandler_DetailsAddString(last, detail);
      continue;
    }
    // The number added so far is also the next free position, so ApplyState finds the new plug-in
    // at the same index.
    last = graph->AddByClassId(items->classes[i], NameOf(items, i), added);
    if (SUCCEEDED(last)) {
      ApplyState(graph, added, items, i);
      ++added;
      continue;
    }
    QzPrintF(detail, Mixer_Text(last == REGDB_E_CLASSNOTREG ? IDS_DROP_CLASS_NOT_REGISTERED : IDS_DROP_NOT_LOADED),
             NameOf(items, i));
    QzErrorHandler_DetailsAddString(last, detail);
  }
  if (FAILED(last)) ShowErrors(pane->window, last, added ? IDS_DROP_SOME_LOADED_NEW_FX : IDS_DROP_NONE_LOADED_NEW_FX, added);
  LRESULT made = 0;
  // A graph in which nothing loaded never reaches the project; the Release below gives up this
  // function's reference either way.
  if (added > 0 && SUCCEEDED(Project_AddBus(project, kMixerFxSend, graph, TRUE))) {
    Project_SetChanged(project, QZCHANGE_BUS_SETTING);
    made = 1;
  }
  graph->Release();
  pane->BuildStrips();
  if (pane->window) InvalidateRect(pane->window, nullptr, FALSE);
  return made;
}

LRESULT MixerDrop_PlugInsOnStrip(OutMix* pane, MixerStrip* strip, const MixerDropItems* items, int phase) {
  QZPROJECT* project = pane ? pane->project : nullptr;
  if (!project || !strip || !strip->bus || !items || FirstRefused(items)) return phase == 0 ? kCursorNo : 0;
  auto* graph = static_cast<CQzAudioGraph*>(strip->bus->GetFxChain());
  if (phase == 0) {
    if (!graph) return kAcceptOnBus;
    const DWORD maximum = graph->GetProperty(QZAUDIOGRAPH_PROP_MAXFILTERS);
    if (maximum == DWORD(-1)) return kCursorNo;
    // A maximum of 0 means no limit. Otherwise the whole list must fit: with a maximum of 32 and
    // 30 in the chain, two items are accepted and three refused.
    return maximum == 0 || int(maximum) >= graph->Count() + int(items->classes.size()) ? kAcceptOnBus : kCursorNo;
  }
  if (phase == 2) return 1;
  if (phase != 3) return 0;
  ModelWaitCursor wait;
  MixerChannel* bus = strip->bus;
  // Only S_OK counts as an open undo step; recording, marking and ending it all depend on this
  // flag.
  const bool step = UndoBegin(project, Channel_FxChainOpCode(bus), nullptr) == S_OK;
  // The chain has to be recorded before anything below changes it, including the attaching of a
  // new one.
  if (step) UndoRecordMixerChannel(project, bus, kUndoChannelFxChain);
  if (!graph) {
    // A bus without a chain gets one for the plug-ins.
    CQzAudioGraph* made = nullptr;
    QzMixerEngine* engine = HostMixer_GetEngine();
    if (engine && SUCCEEDED(QzAudio_CreateGraphObject(&made)) && made) {
      engine->AttachFxChain(bus, made);
      made->Release();
    }
    // Read back from the bus, since the local reference is gone. If no chain could be made this is
    // null, the loop does not run and the result is 0.
    graph = static_cast<CQzAudioGraph*>(bus->GetFxChain());
  }
  QzErrorHandler_DetailsInit();
  int added = 0;
  HRESULT last = S_OK;
  for (size_t i = 0; graph && i < items->classes.size(); ++i) {
    if (Skipped(items, i)) continue;
    // Counted before the insert, because the new plug-in goes to the end: with three in the chain
    // (0 to 2) it lands at 3, where ApplyState looks for it.
    const int at = PlugInCount(graph);
    last = Channel_InsertPlugIn(project, bus, items->classes[i], -1, TRUE, TRUE);
    if (SUCCEEDED(last)) {
      ApplyState(graph, at, items, i);
      ++added;
      continue;
    }
    if (last != REGDB_E_CLASSNOTREG) {
      wchar_t detail[300];
      QzPrintF(detail, Mixer_Text(IDS_DROP_NOT_LOADED), NameOf(items, i));
      QzErrorHandler_DetailsAddString(last, detail);
    }
  }
  if (step) {
    // The step is ended even when nothing was added, but marked as a modification only when
    // something was.
    if (added) UndoMarkModified(project);
    UndoEnd(project, FALSE);
  }
  if (FAILED(last)) ShowErrors(pane->window, last, added ? IDS_DROP_SOME_ADDED : IDS_DROP_NONE_ADDED, added);
  if (added) {
    RECT screen = strip->fx;
    // Maps the rectangle as two points, from the pane's client area to the screen.
    if (pane->window) MapWindowPoints(pane->window, nullptr, reinterpret_cast<POINT*>(&screen), 2);
    if (strip->stripKind != kStripFxSend) FxView_ShowBusFx(bus, &screen, 0, 1, 0, -1);
    Project_SetChanged(project, QZCHANGE_BUS_SETTING);
    ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeFxChain, kChangeMaskAutomationMode, bus);
  }
  pane->UpdateOutputNames();
  if (pane->window) InvalidateRect(pane->window, nullptr, FALSE);
  return added ? 1 : 0;
}
