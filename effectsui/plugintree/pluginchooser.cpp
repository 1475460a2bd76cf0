/*
 * Keeps the plug-in chain that the chooser window edits and carries its changes to the owner of
 * the real chain. The window works on a ChooserChain; a ChainDesc is the form in which chains pass
 * to and from an IChooserChainOwner, here GraphOwner over an audio graph. Adding, dropping,
 * removing and moving plug-ins end in AfterEdit, which for audio views calls HandOver and then
 * redraws. HandOver applies the chain, reports moved slots for the envelopes and renumbers
 * startIndex; if it fails, ReadBack rebuilds the chain from the owner. Data blocks belong to one
 * chain, except while a description borrows them.
 */
#include "effectsui/plugintree/pluginchooser.h"

#include <commctrl.h>

#include <algorithm>
#include <cwchar>
#include <vector>

#include "effectsui/controls/fxviewstrip.h"
#include "effectsui/chains/fxviewcontext.h"
#include "effectsui/plugintree/pluginexplorer.h"
#include "effectsui/plugintree/pluginlists.h"
#include "effectsui/plugintree/pluginnames.h"
#include "effectsui/plugintree/pluginpackages.h"
#include "effectsui/plugintree/plugintree.h"
#include "kernel/base/qzmetric.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/ui/qzexplorerctl.h"
#include "kernel/ui/qzmsgboxcheck.h"
#include "kernel/vocabulary/results.h"
#include "model/core/videoeffectchain.h"
#include "model/core/videoplugininstance.h"
#include "model/mixer/fxenvelopes.h"
#include "model/mixer/trackfx.h"
#include "model/services/toolwindows.h"
#include "plumeengine/videopluginlist.h"

namespace {

constexpr UINT IDS_CHOOSER_NOT_REGISTERED = 16624;
constexpr UINT IDS_CHOOSER_REMOVE_ENVELOPES = 18043;
constexpr UINT IDS_CHOOSER_DONT_ASK = 18042;
// The least size worked out from the frame; a stored size is not held to it.
constexpr int kMinWidth = 512, kMinHeight = 256;
// Room for the items asked of the tree control; a selection beyond it is ignored.
constexpr int kMaxSelection = 256;

// Set when the user ticked "do not show this message again" and went ahead: the
// question about envelopes is not asked again while the program runs (it is
// not stored, so every start asks again). Read and set on the interface thread.
bool g_envelopeLossAccepted = false;

// Memory streams that collect or hand out bytes.
HRESULT StreamBytes(IStream* stream, std::vector<uint8_t>* out) {
  // STATFLAG_NONAME keeps Stat from allocating a name that would have to be freed here.
  STATSTG stat{};
  HRESULT hr = stream->Stat(&stat, STATFLAG_NONAME);
  if (FAILED(hr)) return hr;
  out->resize(static_cast<size_t>(stat.cbSize.QuadPart));
  LARGE_INTEGER zero{};
  // Saving left the position at the end, so the read has to go back to the first byte.
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  ULONG read = 0;
  // An empty stream is a success with an empty vector, and no read is tried.
  return out->empty() ? S_OK : stream->Read(out->data(), static_cast<ULONG>(out->size()), &read);
}

IStream* StreamOver(const void* data, uint32_t size) {
  IStream* stream = nullptr;
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) return nullptr;
  ULONG written = 0;
  if (size) stream->Write(data, size, &written);
  LARGE_INTEGER zero{};
  // Rewound so that the reader starts at the first byte; the caller releases the stream.
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  return stream;
}

// Without withData the two data blocks stay allocated, for the case that something else still
// holds them.
void FreeEntry(ChooserEntry* e, BOOL withData) {
  if (!e) return;
  if (withData) {
    ChooserData_Free(e->data1);
    ChooserData_Free(e->data2);
  }
  free(e);
}

// The chain owner of an audio graph.
class GraphOwner final : public IChooserChainOwner {
 public:
  GraphOwner(CQzAudioGraph* graph, FxViewContext* context) : graph_(graph), context_(context) {
    // Both references last as long as the owner, so the graph outlives the chooser's use of it
    // even if the caller lets go first. The context may be null.
    graph_->AddRef();
    if (context_) context_->AddRef();
  }
  ~GraphOwner() override {
    graph_->Release();
    if (context_) context_->Release();
  }

  // On success the caller owns the description and its data blocks and frees them with
  // ChainDesc_Free(desc, TRUE). Plug-ins the graph does not hand out are skipped, so there can be
  // fewer entries than filters.
  HRESULT GetChain(ChainDesc** out) override {
    if (!out) return E_POINTER;
    const DWORD maximum = graph_->GetProperty(QZAUDIOGRAPH_PROP_MAXFILTERS);
    // A maximum of 0 or of all bits set means no limit in the graph; the chooser's chains write
    // both as -1.
    ChainDesc* desc = ChainDesc_Create(maximum == 0 || maximum == static_cast<DWORD>(-1) ? -1 : static_cast<int32_t>(maximum));
    if (!desc) return E_OUTOFMEMORY;
    for (int i = 0; i < graph_->Count(); ++i) {
      IQzAudioFilter* plugin = nullptr;
      if (FAILED(Graph_GetPlugIn(graph_, &plugin, i)) || !plugin) continue;
      ChainDescEntry entry{};
      plugin->GetClassId(&entry.classId);
      // The name in the plug-in tree comes first; the plug-in's own name serves only when the tree
      // has none.
      if (!PlugInTree_GetNodeName(entry.name, entry.classId, kChooserNameChars))
        lstrcpynW(entry.name, plugin->GetName(), kChooserNameChars);
      IStream* stream = nullptr;
      std::vector<uint8_t> bytes;
      if (SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) {
        if (SUCCEEDED(AudioFx_SaveState(plugin, stream))) StreamBytes(stream, &bytes);
        stream->Release();
      }
      plugin->Release();
      entry.data1 = ChooserData_Copy(bytes.data(), static_cast<uint32_t>(bytes.size()));
      // The size follows the block: if there was no state or the copy failed, both say "no data",
      // so nobody reads through a null pointer.
      entry.data1Size = entry.data1 ? static_cast<uint32_t>(bytes.size()) : 0;
      if (FAILED(QzList_InsertList(desc->entries, desc->entries->count, &entry, 1))) {
        // The entry did not get into the list, so its block is freed by hand; ChainDesc_Free sees
        // only the entries already inserted.
        ChooserData_Free(entry.data1);
        ChainDesc_Free(desc, TRUE);
        return E_OUTOFMEMORY;
      }
      ++desc->count;
    }
    *out = desc;
    return S_OK;
  }

  // Works in two phases: the new row of plug-ins is built completely in next, and only then is the
  // graph changed. If a plug-in cannot be created or cannot load its state, the graph keeps its
  // old filters.
  HRESULT SetChain(const ChainDesc* desc) override {
    if (!desc) return E_POINTER;
    const DWORD maximum = graph_->GetProperty(QZAUDIOGRAPH_PROP_MAXFILTERS);
    // A chain that just fills the graph is accepted: with a maximum of 8, 8 plug-ins pass and 9
    // are refused before anything is touched.
    if (maximum && maximum != static_cast<DWORD>(-1) && desc->count > static_cast<int32_t>(maximum)) return QZ_E_FXCHAINFULL;
    // The plug-ins the description keeps with the same state stay the same objects.
    struct Old {
      IQzAudioFilter* filter;
      CLSID id;
      std::vector<uint8_t> state;
      // Keeps one object from serving two entries: with two equal plug-ins in graph and
      // description, the first entry takes the first object and the second entry the other.
      bool used;
    };
    std::vector<Old> old;
    for (int i = 0; i < graph_->Count(); ++i) {
      Old o{};
      if (FAILED(Graph_GetPlugIn(graph_, &o.filter, i)) || !o.filter) continue;
      o.filter->GetClassId(&o.id);
      IStream* stream = nullptr;
      if (SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) {
        if (SUCCEEDED(AudioFx_SaveState(o.filter, stream))) StreamBytes(stream, &o.state);
        stream->Release();
      }
      old.push_back(std::move(o));
    }
    std::vector<IQzAudioFilter*> next;
    HRESULT hr = S_OK;
    for (int i = 0; i < desc->count && SUCCEEDED(hr); ++i) {
      const auto* e = QzList_Item<ChainDescEntry>(desc->entries, i);
      IQzAudioFilter* filter = nullptr;
      for (Old& o : old) {
        // Sizes are compared before the bytes, so memcmp stays within both blocks, and it is left
        // out for size 0, where the pointers may be null.
        if (o.used || !IsEqualCLSID(o.id, e->classId) || o.state.size() != e->data1Size ||
            (e->data1Size && memcmp(o.state.data(), e->data1, e->data1Size) != 0))
          continue;
        o.used = true;
        filter = o.filter;
        // A second reference, for next; the one in old is released separately at the end.
        filter->AddRef();
        break;
      }
      if (!filter) {
        hr = QzPlugIn_CoCreateInstance(e->classId, nullptr, CLSCTX_INPROC_SERVER, IID_IQzAudioFilter,
                                       reinterpret_cast<void**>(&filter));
        // Without data the new plug-in keeps the state it was created with.
        if (SUCCEEDED(hr) && e->data1Size) {
          if (IStream* stream = StreamOver(e->data1, e->data1Size)) {
            hr = AudioFx_LoadState(filter, stream);
            stream->Release();
          }
        }
        if (FAILED(hr) && filter) {
          filter->Release();
          filter = nullptr;
        }
      }
      if (filter) next.push_back(filter);
    }
    if (SUCCEEDED(hr)) {
      // Kept plug-ins are taken out with the rest and added again in the order of the description.
      // The references in old and next keep them alive while they are in neither place.
      for (Old& o : old) graph_->RemoveFilter(o.filter);
      for (IQzAudioFilter* f : next) graph_->AddFilter(f, -1);
      Commit();
    }
    for (IQzAudioFilter* f : next) f->Release();
    for (Old& o : old) o.filter->Release();
    return hr;
  }

  int PlugInCount() override { return graph_->Count(); }
  HRESULT GetPersist(IPersistStream** out) override {
    if (!out) return E_POINTER;
    *out = FxPackage_GraphPersist(graph_);
    return *out ? S_OK : E_OUTOFMEMORY;
  }
  CQzAudioGraph* Graph() override { return graph_; }

 private:
  // A track's chain is committed through the track; a graph without a track context, such as a
  // scratch graph, is committed directly.
  void Commit() {
    if (context_ && context_->GetKind() == kFxContextTrack) {
      if (auto* track = static_cast<QZTRACK*>(context_->GetOwner())) {
        Track_CommitAudioFxChain(track);
        return;
      }
    }
    graph_->Commit();
  }
  CQzAudioGraph* graph_;
  // Null when the graph belongs to no context.
  FxViewContext* context_;
};

PlugInTreeNode* PluginChooserNodeOf(const ExplorerItem* item) { return item ? static_cast<PlugInTreeNode*>(item->node) : nullptr; }

// The selected tree entries that are plug-ins or packages (neither folders nor missing).
std::vector<PlugInTreeNode*> SelectedEntries(PlugInExplorer* w, bool packagesToo) {
  std::vector<PlugInTreeNode*> out;
  if (!w->explorer) return out;
  const ExplorerItem* items[kMaxSelection] = {};
  const int count = static_cast<int>(SendMessageW(w->explorer, QZEXP_GETSELECTED, kMaxSelection, reinterpret_cast<LPARAM>(items)));
  // The control's count may exceed the array, so both limits are tested.
  for (int i = 0; i < count && i < kMaxSelection; ++i) {
    PlugInTreeNode* node = PluginChooserNodeOf(items[i]);
    if (!node || (node->desc.flags & (kPlugInNodeFolder | kPlugInNodeMissing))) continue;
    if ((node->desc.flags & kPlugInNodePackage) && !packagesToo) continue;
    out.push_back(node);
  }
  return out;
}

bool AudioView(const PlugInExplorer* w) { return PlugInView_IsAudio(w->view); }

// Compares with the chain as it was at the start, so an edit that is undone by hand clears the
// mark again.
void MarkChanged(PlugInExplorer* w) { w->chainChanged = PlugInChooser_ChainChanged(w->chain, w->start) != FALSE; }

// The order matters: a failed hand-over rebuilds the chain from the owner, so drawing, selecting
// and comparing must come after it to show what is really there. Select brings an index that no
// longer fits back into range.
void AfterEdit(PlugInExplorer* w, int select) {
  if (AudioView(w)) PlugInChooser_HandOver(w);
  PlugInChooser_ShowChain(w);
  PlugInChooser_Select(w, select);
  PlugInChooser_UpdateButtons(w);
  MarkChanged(w);
}

// Tells the owner which slot each plug-in has moved to, so that envelopes follow their plug-ins.
// Pairs are {old slot, new slot}, with -1 for a plug-in that is gone. Removing the first of three
// plug-ins gives {1,0}, {2,1} and then {0,-1}. It relies on startIndex still holding the old
// slots, so it must run before HandOver renumbers them.
void ReportMoves(PlugInExplorer* w) {
  if (!w->owner || !w->owner->SupportsAutomation() || w->chain->startCount <= 0) return;
  tQZLIST* pairs = nullptr;
  if (FAILED(QzList_CreateEx(&pairs, sizeof(FxSlotPair), 8, 8, 0))) return;
  std::vector<bool> seen(static_cast<size_t>(w->chain->startCount), false);
  for (int i = 0; i < w->chain->count; ++i) {
    const int start = PlugInChooser_Entry(w->chain, i)->startIndex;
    // Newly added plug-ins have startIndex -1 and no old slot to report.
    if (start < 0 || start >= w->chain->startCount) continue;
    seen[static_cast<size_t>(start)] = true;
    if (start != i) {
      const FxSlotPair pair{start, i};
      QzList_InsertList(pairs, pairs->count, &pair, 1);
    }
  }
  for (int i = 0; i < w->chain->startCount; ++i) {
    if (seen[static_cast<size_t>(i)]) continue;
    const FxSlotPair pair{i, -1};
    QzList_InsertList(pairs, pairs->count, &pair, 1);
  }
  if (pairs->count) w->owner->RemapEnvelopes(pairs);
  QzList_Destroy(pairs);
}

// A negative class is looked up as 0. Null comes back for an empty id, a missing list or an
// unknown plug-in.
const VideoPlugInDescriptor* FindVideo(const wchar_t* idString, int32_t plugInClass) {
  const VideoPlugInList* list = VideoPlugInList_Get();
  return list && idString && *idString ? list->FindById(idString, plugInClass < 0 ? 0 : plugInClass) : nullptr;
}

void NameOfVideo(const VideoPlugInDescriptor* plugin, wchar_t* out, int size) {
  lstrcpynW(out, plugin->GetName(), size);
}

// Without a stored size the window takes two thirds of the frame's client area, but at least the
// minimum: 1200 x 900 gives 800 x 600, while 600 x 300 gives 512 x 256 and not 400 x 200.
RECT CentredOnFrame(HWND frame) {
  RECT client{};
  GetClientRect(frame, &client);
  int width = std::max(kMinWidth, static_cast<int>(client.right * 2 / 3));
  int height = std::max(kMinHeight, static_cast<int>(client.bottom * 2 / 3));
  int32_t stored[2] = {};
  DWORD size = sizeof stored;
  // The stored size counts only if it has exactly the expected length and both numbers are
  // positive; otherwise the computed one stands.
  if (SUCCEEDED(QzGetMetricBinary(PlugInTree_SettingsKey(), kPlugInMetricChooserSize, stored, &size)) &&
      size == sizeof stored && stored[0] > 0 && stored[1] > 0) {
    width = stored[0];
    height = stored[1];
  }
  POINT centre{client.right / 2, client.bottom / 2};
  // Up to here the centre is in client coordinates; the window rectangle needs screen coordinates.
  ClientToScreen(frame, &centre);
  RECT r{centre.x - width / 2, centre.y - height / 2, centre.x - width / 2 + width, centre.y - height / 2 + height};
  // Kept on the desktop: a size kept from a larger screen than the one the
  // frame is on now is cut down to that screen's work area first.
  MONITORINFO monitor{sizeof monitor};
  if (GetMonitorInfoW(MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST), &monitor)) {
    const RECT& work = monitor.rcWork;
    r.right = r.left + std::min(static_cast<LONG>(width), work.right - work.left);
    r.bottom = r.top + std::min(static_cast<LONG>(height), work.bottom - work.top);
    // The right and bottom edges are pushed in first and the left and top last. As the size
    // already fits the work area, the later shifts do not push the far edges out again.
    if (r.right > work.right) OffsetRect(&r, work.right - r.right, 0);
    if (r.bottom > work.bottom) OffsetRect(&r, 0, work.bottom - r.bottom);
    if (r.left < work.left) OffsetRect(&r, work.left - r.left, 0);
    if (r.top < work.top) OffsetRect(&r, 0, work.top - r.top);
  }
  return r;
}

}  // namespace

// Gives null both for empty input and when memory runs out; callers tell the two apart by the
// size.
void* ChooserData_Copy(const void* data, uint32_t size) {
  if (!data || !size) return nullptr;
  // With GMEM_FIXED the handle is the pointer itself, so the block can be used without locking and
  // passed straight to GlobalFree.
  void* block = GlobalAlloc(GMEM_FIXED, size);
  if (block) memcpy(block, data, size);
  return block;
}

void ChooserData_Free(void* data) {
  if (data) GlobalFree(data);
}

// The caller frees the result with ChooserOwner_Free; a null graph gives a null owner.
IChooserChainOwner* ChooserOwner_ForGraph(CQzAudioGraph* graph, FxViewContext* context) {
  return graph ? new GraphOwner(graph, context) : nullptr;
}
void ChooserOwner_Free(IChooserChainOwner* owner) { delete owner; }

// calloc leaves the counts and the length at 0. A maximum of -1 means no limit.
ChooserChain* PlugInChooser_CreateChain(int32_t maximum) {
  auto* chain = static_cast<ChooserChain*>(calloc(1, sizeof(ChooserChain)));
  if (!chain) return nullptr;
  chain->maximum = maximum;
  // The list holds pointers, not the entries themselves, so an entry's address stays valid when
  // the list grows or is reordered.
  if (FAILED(QzList_CreateEx(&chain->entries, sizeof(ChooserEntry*), 8, 8, 0))) {
    free(chain);
    return nullptr;
  }
  return chain;
}

// Takes a null chain. Pass FALSE for withData only when the blocks belong to someone else, or they
// leak.
void PlugInChooser_FreeChain(ChooserChain* chain, BOOL withData) {
  if (!chain) return;
  for (int i = 0; chain->entries && i < chain->entries->count; ++i) FreeEntry(PlugInChooser_Entry(chain, i), withData);
  if (chain->entries) QzList_Destroy(chain->entries);
  free(chain);
}

// The entry remains the chain's; the pointer is good until that entry is deleted. An index out of
// range gives null.
ChooserEntry* PlugInChooser_Entry(const ChooserChain* chain, int index) {
  if (!chain || !chain->entries || index < 0 || index >= chain->entries->count) return nullptr;
  return *QzList_Item<ChooserEntry*>(chain->entries, index);
}

// Does not look at the chain's maximum, so callers must check for room first. A position below 0
// or past the end appends.
ChooserEntry* PlugInChooser_AddEntry(ChooserChain* chain, int at) {
  if (!chain) return nullptr;
  auto* entry = static_cast<ChooserEntry*>(calloc(1, sizeof(ChooserEntry)));
  if (!entry) return nullptr;
  // Marks the entry as new, with no slot in the owner's chain; callers that copy an existing
  // plug-in overwrite it.
  entry->startIndex = -1;
  const int index = at < 0 || at > chain->entries->count ? chain->entries->count : at;
  if (FAILED(QzList_InsertList(chain->entries, index, &entry, 1))) {
    free(entry);
    return nullptr;
  }
  // count mirrors the list's own count and has to be refreshed after each change of the list.
  chain->count = chain->entries->count;
  return entry;
}

void PlugInChooser_DeleteEntry(ChooserChain* chain, int index) {
  ChooserEntry* e = PlugInChooser_Entry(chain, index);
  if (!e) return;
  // The slot goes first, so the list never holds a pointer to a freed entry.
  QzList_DeleteList(chain->entries, index, 1, 0);
  FreeEntry(e, TRUE);
  chain->count = chain->entries->count;
}

// Deletes from the end, so no remaining entry has to shift; the maximum and the start count stay
// as they are.
void PlugInChooser_ClearEntries(ChooserChain* chain) {
  while (chain && chain->count > 0) PlugInChooser_DeleteEntry(chain, chain->count - 1);
}

// Gives a deep copy, or null if any part of it fails; a half-made copy is freed again.
ChooserChain* PlugInChooser_CopyChain(const ChooserChain* chain) {
  if (!chain) return nullptr;
  ChooserChain* copy = PlugInChooser_CreateChain(chain->maximum);
  if (!copy) return nullptr;
  copy->startCount = chain->startCount;
  copy->length = chain->length;
  for (int i = 0; i < chain->count; ++i) {
    const ChooserEntry* from = PlugInChooser_Entry(chain, i);
    ChooserEntry* to = PlugInChooser_AddEntry(copy, -1);
    if (!to) {
      PlugInChooser_FreeChain(copy, TRUE);
      return nullptr;
    }
    *to = *from;
    // After the assignment above, the new entry still points at the source's blocks. Both pointers
    // are replaced before the test below, because FreeChain with TRUE would otherwise free data of
    // the source.
    to->data1 = ChooserData_Copy(from->data1, from->data1Size);
    to->data2 = ChooserData_Copy(from->data2, from->data2Size);
    // A size with a null block means that the copy ran out of memory; size 0 with null is simply
    // an entry without data.
    if ((from->data1Size && !to->data1) || (from->data2Size && !to->data2)) {
      PlugInChooser_FreeChain(copy, TRUE);
      return nullptr;
    }
  }
  return copy;
}

ChainDesc* ChainDesc_Create(int32_t maximum) {
  auto* desc = static_cast<ChainDesc*>(calloc(1, sizeof(ChainDesc)));
  if (!desc) return nullptr;
  desc->maximum = maximum;
  if (FAILED(QzList_CreateEx(&desc->entries, sizeof(ChainDescEntry), 8, 8, 0))) {
    free(desc);
    return nullptr;
  }
  return desc;
}

// Descriptions filled by ChainToDesc only borrow their blocks and must be freed with withData
// FALSE; those from GetChain own them and need TRUE.
void ChainDesc_Free(ChainDesc* desc, BOOL withData) {
  if (!desc) return;
  for (int i = 0; withData && desc->entries && i < desc->entries->count; ++i) {
    auto* e = QzList_Item<ChainDescEntry>(desc->entries, i);
    ChooserData_Free(e->data1);
    ChooserData_Free(e->data2);
  }
  if (desc->entries) QzList_Destroy(desc->entries);
  free(desc);
}

// Fills an existing chain, which keeps its own maximum, or creates one when *chain is null. With
// takeOver the data blocks move instead of being copied.
HRESULT PlugInChooser_ChainFromDesc(ChainDesc* desc, ChooserChain** chain, BOOL takeOver) {
  if (!desc || !chain) return E_POINTER;
  if (*chain) PlugInChooser_ClearEntries(*chain);
  else *chain = PlugInChooser_CreateChain(desc->maximum);
  if (!*chain) return E_OUTOFMEMORY;
  for (int i = 0; i < desc->count && i < desc->entries->count; ++i) {
    auto* from = QzList_Item<ChainDescEntry>(desc->entries, i);
    ChooserEntry* to = PlugInChooser_AddEntry(*chain, -1);
    if (!to) return E_OUTOFMEMORY;
    // The entry's position in the owner's chain, from which ReportMoves later tells where the
    // plug-in went.
    to->startIndex = i;
    to->classId = from->classId;
    lstrcpynW(to->name, from->name, kChooserNameChars);
    to->data1Size = from->data1Size;
    to->data2Size = from->data2Size;
    if (takeOver) {
      to->data1 = from->data1;
      to->data2 = from->data2;
      // Cleared so that ChainDesc_Free with TRUE frees only blocks that were not moved, also when
      // the loop stops halfway.
      from->data1 = from->data2 = nullptr;
    } else {
      to->data1 = ChooserData_Copy(from->data1, from->data1Size);
      to->data2 = ChooserData_Copy(from->data2, from->data2Size);
    }
  }
  (*chain)->count = (*chain)->entries->count;
  (*chain)->startCount = (*chain)->count;
  if (takeOver) {
    QzList_DeleteList(desc->entries, 0, desc->entries->count, 0);
    desc->count = 0;
  }
  return S_OK;
}

// Replaces what the description lists without freeing old data. The new entries share the chain's
// blocks, so the chain must outlive the description's use.
HRESULT PlugInChooser_ChainToDesc(const ChooserChain* chain, ChainDesc* desc) {
  if (!chain || !desc) return E_POINTER;
  QzList_DeleteList(desc->entries, 0, desc->entries->count, 0);
  for (int i = 0; i < chain->count; ++i) {
    const ChooserEntry* from = PlugInChooser_Entry(chain, i);
    ChainDescEntry to{};
    to.classId = from->classId;
    lstrcpynW(to.name, from->name, kChooserNameChars);
    to.data1Size = from->data1Size;
    to.data1 = from->data1;  // shared, not copied
    to.data2Size = from->data2Size;
    to.data2 = from->data2;
    if (FAILED(QzList_InsertList(desc->entries, desc->entries->count, &to, 1))) return E_OUTOFMEMORY;
  }
  desc->count = chain->count;
  return S_OK;
}

// Order, identity and data count, names do not: the same plug-in under another display name is no
// change, while two different plug-ins swapped are one. Two null chains are equal, and a single
// null one differs.
BOOL PlugInChooser_ChainChanged(const ChooserChain* a, const ChooserChain* b) {
  if (!a || !b) return a != b;
  if (a->count != b->count) return TRUE;
  for (int i = 0; i < a->count; ++i) {
    const ChooserEntry* x = PlugInChooser_Entry(a, i);
    const ChooserEntry* y = PlugInChooser_Entry(b, i);
    // Equal sizes are established here, so the memcmp calls below read no further than either
    // block.
    if (!IsEqualCLSID(x->classId, y->classId) || wcscmp(x->idString, y->idString) != 0 ||
        x->data1Size != y->data1Size || x->data2Size != y->data2Size)
      return TRUE;
    if ((x->data1Size && memcmp(x->data1, y->data1, x->data1Size)) ||
        (x->data2Size && memcmp(x->data2, y->data2, x->data2Size)))
      return TRUE;
  }
  return FALSE;
}

// The owner may be null, but the main frame is needed in any case, because the window is centred
// on it.
HRESULT PlugInChooser_Open(HWND owner, const wchar_t* title, int view, ChooserChain* chain,
                           IChooserChainOwner* chainOwner, int kindOffset, int32_t* result,
                           FxViewContext* ownerInterface, BOOL flag) {
  HWND frame = ToolWindows_GetMainFrame();
  if (!frame) return QZ_E_NOWINDOW;
  const RECT rect = CentredOnFrame(frame);
  return PlugInExplorer_RunModal(owner ? owner : frame, title, view, chain, chainOwner, kPlugInChooserKind + kindOffset,
                                 result, rect, ownerInterface, flag);
}

// Sends the whole row anew, as far as the strip has room. With an empty chain the strip gives way
// to the text that stands in its place.
void PlugInChooser_ShowChain(PlugInExplorer* w) {
  if (!w || !w->chain || !w->strip) return;
  FxStripEntries entries{};
  entries.size = sizeof entries;
  for (int i = 0; i < w->chain->count && i < kFxStripMaxEntries; ++i) {
    FxStripEntry& e = entries.entries[entries.count++];
    PlugInName_GetDisplayName(PlugInChooser_Entry(w->chain, i)->name, e.name, 32);
    // The strip's index is the entry's position in the chain.
    e.index = i;
  }
  entries.flags = 1;
  SendMessageW(w->strip, kFxStripSetEntries, 0, reinterpret_cast<LPARAM>(&entries));
  const bool empty = w->chain->count == 0;
  // SW_SHOWNA shows the window without activating it, so the focus does not move.
  ShowWindow(w->strip, empty ? SW_HIDE : SW_SHOWNA);
  ShowWindow(w->emptyText, empty ? SW_SHOWNA : SW_HIDE);
  InvalidateRect(w->strip, nullptr, TRUE);
}

// Looks every name up again, audio plug-ins by class id and video plug-ins by id string. One that
// is no longer found stays in the chain and only its label changes.
void PlugInChooser_RefreshNames(PlugInExplorer* w) {
  if (!w || !w->chain) return;
  for (int i = 0; i < w->chain->count; ++i) {
    ChooserEntry* e = PlugInChooser_Entry(w->chain, i);
    bool found = false;
    if (AudioView(w)) {
      found = PlugInTree_GetNodeName(e->name, e->classId, kChooserNameChars) != 0;
    } else if (const VideoPlugInDescriptor* plugin = FindVideo(e->idString, PlugInView_PlugInClass(w->view))) {
      NameOfVideo(plugin, e->name, kChooserNameChars);
      found = true;
    }
    if (!found) lstrcpynW(e->name, FxText(IDS_CHOOSER_NOT_REGISTERED, L"(Not Registered)"), kChooserNameChars);
  }
  PlugInChooser_ShowChain(w);
}

void PlugInChooser_Select(PlugInExplorer* w, int index) {
  if (!w || !w->chain) return;
  // Clamped, so callers can pass an index computed before a removal; an empty chain has selected
  // at 0, while the strip is told -1.
  w->selected = w->chain->count ? std::clamp(index, 0, w->chain->count - 1) : 0;
  SendMessageW(w->strip, kFxStripSelect, static_cast<WPARAM>(w->chain->count ? w->selected : -1), 0);
  PlugInChooser_UpdateButtons(w);
}

void PlugInChooser_UpdateButtons(PlugInExplorer* w) {
  if (!w || !w->chain || !w->add) return;
  ChooserChain* c = w->chain;
  const int n = static_cast<int>(SelectedEntries(w, true).size());
  // The selection must fit as a whole: with a maximum of 8 and 6 in the chain, two can be added
  // and three cannot. In a chain for one plug-in, a single selected one is allowed even when the
  // place is taken, since AddSelected then replaces it.
  const bool canAdd = (c->maximum == -1 || c->maximum >= c->count) && n > 0 &&
                      (c->maximum == -1 || (c->maximum == 1 && n == 1) || c->maximum - c->count >= n);
  EnableWindow(w->add, canAdd);
  EnableWindow(w->remove, c->count > 0);
  EnableWindow(w->saveAs, c->count > 0 && PlugInPackage_KindOfView(w->view) != 0);
  HWND focus = GetFocus();
  const bool focusedButton = focus == w->ok || focus == w->cancel || focus == w->add || focus == w->remove || focus == w->saveAs;
  // The default button changes only while none of these buttons has the focus: Enter adds when
  // something can be added, and otherwise means OK.
  if (!focusedButton) {
    SendMessageW(w->add, BM_SETSTYLE, canAdd ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
    SendMessageW(w->ok, BM_SETSTYLE, canAdd ? BS_PUSHBUTTON : BS_DEFPUSHBUTTON, TRUE);
  } else if (!IsWindowEnabled(focus)) {
    SetFocus((focus == w->remove || focus == w->saveAs) && canAdd ? w->add : w->ok);
  }
  SendMessageW(w->toolbar, TB_ENABLEBUTTON, kExpIdMoveLeft, MAKELPARAM(c->count >= 2 && w->selected > 0, 0));
  SendMessageW(w->toolbar, TB_ENABLEBUTTON, kExpIdMoveRight, MAKELPARAM(c->count > 1 && w->selected < c->count - 1, 0));
}

// Applies the window's chain to its owner. Audio is held around both the change and the envelope
// remapping, so that the two take effect within one pause.
HRESULT PlugInChooser_HandOver(PlugInExplorer* w) {
  if (!w || !w->chain || !w->chainOwner) return S_FALSE;
  ChainDesc* desc = ChainDesc_Create(w->chain->maximum);
  if (!desc) return E_OUTOFMEMORY;
  HRESULT r = PlugInChooser_ChainToDesc(w->chain, desc);
  // Decided once, so that each HoldAudio gets its ResumeAudio, also on failure.
  const bool hold = (w->state & kExpStateHoldAudio) && w->owner;
  if (hold) w->owner->HoldAudio();
  if (SUCCEEDED(r)) r = w->chainOwner->SetChain(desc);
  // Must precede the loop below, which overwrites the old slots it reads.
  if (SUCCEEDED(r)) ReportMoves(w);
  if (hold) w->owner->ResumeAudio();
  // The order just handed over is the base for the next edit. After a failure, ReadBack replaces
  // these entries anyway.
  for (int i = 0; i < w->chain->count; ++i) PlugInChooser_Entry(w->chain, i)->startIndex = i;
  w->chain->startCount = w->chain->count;
  ChainDesc_Free(desc, FALSE);  // the data stays with the chain
  if (FAILED(r)) {
    PlugInChooser_ReadBack(w);
    return r;
  }
  return r;
}

// Drops the window's entries and takes those the owner really has.
HRESULT PlugInChooser_ReadBack(PlugInExplorer* w) {
  if (!w || !w->chainOwner) return S_FALSE;
  ChainDesc* desc = nullptr;
  HRESULT hr = w->chainOwner->GetChain(&desc);
  if (FAILED(hr)) return hr;
  hr = PlugInChooser_ChainFromDesc(desc, &w->chain, TRUE);
  // The blocks have moved to the chain and their pointers are cleared, so TRUE frees only what was
  // left behind.
  ChainDesc_Free(desc, TRUE);
  PlugInChooser_RefreshNames(w);
  return hr;
}

void PlugInChooser_AddSelected(PlugInExplorer* w) {
  if (!w || !w->chain) return;
  HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  const std::vector<PlugInTreeNode*> selected = SelectedEntries(w, true);
  // A package on its own is loaded as a chain; in a selection of several items, packages are
  // passed over.
  if (selected.size() == 1 && (selected[0]->desc.flags & kPlugInNodePackage)) {
    PlugInPackage_Load(w, selected[0]);
    PlugInChooser_ShowChain(w);
    PlugInChooser_Select(w, w->chain->count - 1);
    MarkChanged(w);
    SetCursor(previous);
    return;
  }
  bool added = false;
  for (PlugInTreeNode* node : selected) {
    if (node->desc.flags & kPlugInNodePackage) continue;
    // A chain for a single plug-in swaps its content instead of refusing the new one.
    if (w->chain->maximum == 1 && w->chain->count == 1) PlugInChooser_DeleteEntry(w->chain, 0);
    if (w->chain->maximum >= 0 && w->chain->count >= w->chain->maximum) continue;
    ChooserEntry* e = PlugInChooser_AddEntry(w->chain, -1);
    if (!e) break;
    e->classId = node->desc.classId;
    lstrcpynW(e->idString, node->desc.idString, kChooserNameChars);
    lstrcpynW(e->name, node->desc.name, kChooserNameChars);
    if (!(node->desc.flags & kPlugInNodeVideo)) PlugInTree_GetNodeName(e->name, e->classId, kChooserNameChars);
    added = true;
  }
  // Called once for the whole selection, so the owner gets one new chain and not one per plug-in;
  // the last one added is selected.
  if (added) AfterEdit(w, w->chain->count - 1);
  SetCursor(previous);
}

BOOL PlugInChooser_ConfirmEnvelopeLoss(HWND owner, const wchar_t* caption) {
  if (g_envelopeLossAccepted) return TRUE;
  // Ticked with Yes, later removals go ahead unasked until the program ends; ticked with
  // No, the plug-in stays and the question comes again (a No is never taken as a standing Yes).
  BOOL ticked = FALSE;
  const int answer = QzMsgBox_CustomCheck(
      owner, caption,
      FxText(IDS_CHOOSER_REMOVE_ENVELOPES, L"The automation envelopes of this plug-in will be destroyed. Do you want to continue?"),
      MB_YESNO | MB_ICONWARNING | MB_SYSTEMMODAL, FxText(IDS_CHOOSER_DONT_ASK, L"Do not show this message again"),
      &ticked);
  if (answer != IDYES) return FALSE;
  if (ticked) g_envelopeLossAccepted = true;
  return TRUE;
}

// Presets or withdraws the standing consent without asking; FALSE brings the question back.
void PlugInChooser_SetEnvelopeLossAccepted(BOOL accepted) { g_envelopeLossAccepted = accepted != FALSE; }

void PlugInChooser_RemoveEntry(PlugInExplorer* w, BOOL ask) {
  if (!w || !w->chain || w->chain->count == 0) return;
  const int index = std::clamp(w->selected, 0, w->chain->count - 1);
  const ChooserEntry* e = PlugInChooser_Entry(w->chain, index);
  // Only a plug-in that was in the owner's chain can have envelopes there, and startIndex is its
  // slot in that chain; new entries have -1 and go unasked. The question comes before the
  // deletion, so a No leaves everything as it was.
  if (ask && w->owner && e->startIndex >= 0 && w->owner->HasEnvelopesForPlugIn(e->startIndex)) {
    wchar_t caption[128] = {};
    GetWindowTextW(w->host, caption, 128);
    if (!PlugInChooser_ConfirmEnvelopeLoss(w->host, caption)) return;
  }
  PlugInChooser_DeleteEntry(w->chain, index);
  // The left neighbour is selected next: after removing entry 2 it is entry 1, after removing
  // entry 0 it is the new entry 0.
  AfterEdit(w, index - 1 > 0 ? index - 1 : 0);
}

void PlugInChooser_MoveEntry(PlugInExplorer* w, int from, int to) {
  // This range test also serves MoveLeft and MoveRight, which pass -1 or count at the ends of the
  // row and so do nothing there.
  if (!w || !w->chain || from == to || from < 0 || to < 0 || from >= w->chain->count || to >= w->chain->count) return;
  QzList_MoveRange(w->chain->entries, from, to, 1);
  AfterEdit(w, to);
}

void PlugInChooser_MoveLeft(PlugInExplorer* w) {
  if (w && w->chain) PlugInChooser_MoveEntry(w, w->selected, w->selected - 1);
}

void PlugInChooser_MoveRight(PlugInExplorer* w) {
  if (w && w->chain) PlugInChooser_MoveEntry(w, w->selected, w->selected + 1);
}

// Puts back the chain from the start of the session. Entries are copied from w->start, which stays
// intact, so reverting can be repeated.
HRESULT PlugInChooser_Revert(PlugInExplorer* w) {
  if (!w || !w->chain) return S_FALSE;
  HRESULT hr = S_OK;
  if (w->start) {
    PlugInChooser_ClearEntries(w->chain);
    for (int i = 0; i < w->start->count; ++i) {
      const ChooserEntry* from = PlugInChooser_Entry(w->start, i);
      ChooserEntry* to = PlugInChooser_AddEntry(w->chain, -1);
      if (!to) {
        PlugInChooser_ClearEntries(w->chain);
        hr = E_OUTOFMEMORY;
        break;
      }
      *to = *from;
      // The assignment above brought in the start chain's pointers; the entry needs blocks of its
      // own, since both chains free theirs.
      to->data1 = ChooserData_Copy(from->data1, from->data1Size);
      to->data2 = ChooserData_Copy(from->data2, from->data2Size);
    }
    // Only audio chains are live in their owner while the window is open, so only they are handed
    // over.
    if (AudioView(w) && SUCCEEDED(hr)) PlugInChooser_HandOver(w);
  }
  if (w->owner) w->owner->KeepMarkedEnvelopes();
  w->chainChanged = false;
  return hr;
}

// Returns the chain position for the drop, -1 when it is refused, or -2 for a package over the
// box. A package is not tested for room.
int PlugInChooser_DropPosition(PlugInExplorer* w, POINT screen, int plugIns, BOOL package) {
  if (!w || !w->chain || !w->box) return -1;
  RECT box{};
  GetWindowRect(w->box, &box);
  if (package) return PtInRect(&box, screen) ? -2 : -1;
  const ChooserChain* c = w->chain;
  // All dragged plug-ins must fit: with a maximum of 8 and 7 in the chain, two are refused.
  if (plugIns <= 0 || (c->maximum >= 0 && c->maximum < c->count + plugIns)) return -1;
  RECT strip{};
  GetWindowRect(w->strip, &strip);
  if (!PtInRect(&box, screen)) return -1;
  // The strip is hidden for an empty chain, so there is nothing to hit and the first position is
  // returned.
  if (c->count == 0) return 0;
  POINT at = screen;
  ScreenToClient(w->strip, &at);
  const int hit = static_cast<int>(SendMessageW(w->strip, kFxStripHitTest, 0, reinterpret_cast<LPARAM>(&at)));
  return hit >= 0 ? hit : c->count;  // past the last tab: at the end
}

void PlugInChooser_InsertDropped(PlugInExplorer* w, int position, const ChooserDrop* drops, int count) {
  if (!w || !w->chain || !drops || count <= 0) return;
  HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  if (w->chain->count == 0) position = 0;
  // Worked out before the loop, as count grows with each insertion. With a maximum of 8, 6 in the
  // chain and three dropped at position 2, two go to 2 and 3 and the third is left out.
  int room = w->chain->maximum < 0 ? count : w->chain->maximum - w->chain->count;
  int at = std::clamp(position, 0, w->chain->count);
  int inserted = 0;
  for (int i = 0; i < count && inserted < room; ++i) {
    // Adding the number already inserted keeps the dropped plug-ins in their given order.
    ChooserEntry* e = PlugInChooser_AddEntry(w->chain, at + inserted);
    if (!e) break;
    e->classId = drops[i].classId;
    lstrcpynW(e->idString, drops[i].idString, kChooserNameChars);
    lstrcpynW(e->name, drops[i].name, kChooserNameChars);
    ++inserted;
  }
  if (inserted) AfterEdit(w, std::min(at, w->chain->count - 1));
  SetCursor(previous);
}

// Builds the chooser's chain from a video effect chain; a null chain gives an empty one, and null
// comes back only when memory for the chain runs out. Empty slots are passed over. The data is
// copied, so edits do not touch the instances.
ChooserChain* PlugInChooser_ChainFromVideo(const CVideoEffectChain* chain, int32_t maximum, int64_t length) {
  ChooserChain* out = PlugInChooser_CreateChain(maximum);
  if (!out) return nullptr;
  out->length = length;
  for (int i = 0; chain && i < chain->Count(); ++i) {
    CVideoPluginInstance* instance = chain->GetAt(i);
    ChooserEntry* e = instance ? PlugInChooser_AddEntry(out, -1) : nullptr;
    if (!e) continue;
    e->startIndex = i;
    // Video plug-ins are identified by this string; classId stays zero. Without a descriptor the
    // string stays empty.
    if (instance->descriptor) instance->descriptor->GetIdString(e->idString, kChooserNameChars);
    instance->GetName(e->name, kChooserNameChars);
    IStream* stream = nullptr;
    std::vector<uint8_t> bytes;
    if (SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) {
      if (SUCCEEDED(instance->Persist(stream, 0))) StreamBytes(stream, &bytes);
      stream->Release();
    }
    e->data1 = ChooserData_Copy(bytes.data(), static_cast<uint32_t>(bytes.size()));
    // Instances that cannot save their state stay in the chain, with size 0 and no block.
    e->data1Size = e->data1 ? static_cast<uint32_t>(bytes.size()) : 0;
  }
  out->startCount = out->count;
  return out;
}
