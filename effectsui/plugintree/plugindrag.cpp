/*
 * Turns tree entries into an OLE data object of drag records, runs the drag, and judges and
 * carries out drops on the explorer window. Going out, the control's begin-drag notification has
 * the selected nodes built into a PlugInDrag, which runs through the installed runner or
 * DoDragDrop. Coming in, the drop target decodes the data once on entry and hands it to
 * PlugInExplorer_OnDragOverOrDrop, which works out the landing place anew on each call, so
 * hovering and dropping follow the same rules. Targets sit in a list keyed by window and hold a
 * plain pointer to it, cleared when the target is revoked.
 */
#include "effectsui/plugintree/plugindrag.h"

#include <cwchar>
#include <vector>

#include "effectsui/controls/fxviewstrip.h"
#include "effectsui/chains/fxviewcontext.h"
#include "effectsui/plugintree/fxpackageinfo.h"
#include "effectsui/plugintree/pluginchooser.h"
#include "effectsui/plugintree/pluginexplorer.h"
#include "effectsui/plugintree/pluginexpfs.h"
#include "effectsui/plugintree/pluginlists.h"
#include "effectsui/plugintree/pluginnames.h"
#include "kernel/vocabulary/results.h"
#include "effectsui/plugintree/pluginpackages.h"
#include "effectsui/plugintree/plugintree.h"
#include "framework/appprefs.h"
#include "kernel/base/qzrefcounted.h"
#include "kernel/ui/qzerrorbox.h"
#include "media/mediarecord.h"
#include "model/core/videoeffectchain.h"
#include "model/core/videoplugininstance.h"
#include "model/media/generatedmedia.h"
#include "plumeengine/videopluginlist.h"
#include "ui/fxpackagebox.h"
#include "kernel/base/qzservice.h"

namespace {

constexpr LRESULT kCursorAccept = 16;
constexpr LRESULT kCursorRefuse = kExpCursorNoDrop;
// Counted in units of 100 nanoseconds: 100,000,000 x 100 ns = 10 seconds.
constexpr int64_t kGeneratedLength = 100000000;  // 10 seconds

QzService<IPlugInDragRunner> g_runner;  // none: DoDragDrop

HRESULT RunDrag(IDataObject* data, IDropSource* source, DWORD allowed, DWORD* effect) {
  if (IPlugInDragRunner* runner = g_runner.Installed()) return runner->Run(data, source, allowed, effect);
  return DoDragDrop(data, source, allowed, effect);
}

class ExplorerDropSource final : public QzComObject<IDropSource, IID_IDropSource> {
 public:
  STDMETHODIMP QueryContinueDrag(BOOL escape, DWORD keys) override {
    // Escape is tested before the buttons, so it cancels even while one is held. The drop comes
    // when both buttons are up: MK_LBUTTON with MK_CONTROL goes on, MK_CONTROL alone drops.
    if (escape) return DRAGDROP_S_CANCEL;
    return (keys & (MK_LBUTTON | MK_RBUTTON)) ? S_OK : DRAGDROP_S_DROP;
  }
  STDMETHODIMP GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }
};

PlugInTreeNode* PluginDragNodeOf(const ExplorerItem* item) { return item ? static_cast<PlugInTreeNode*>(item->node) : nullptr; }

// Fills a standalone record (memberOf -1) from a node. Receivers read the copied texts and flags,
// while nodeId has a meaning only in the tree it came from.
PlugInDragItem PlugInRecord(const PlugInNodeDesc& d, int32_t nodeId) {
  PlugInDragItem item{};
  PlugInDragRecord& r = item.record;
  r.kind = kPlugInDragPlugIn;
  r.nodeId = nodeId;
  r.memberOf = -1;
  r.classId = d.classId;
  r.plugInClass = d.plugInClass;
  lstrcpynW(r.name, d.name, kPlugInDragTextChars);
  lstrcpynW(r.idString, d.idString, kPlugInDragTextChars);
  if (d.flags & kPlugInNodeFolder) r.flags |= kPlugInDragFolder;
  if (d.flags & kPlugInNodeVideo) r.flags |= kPlugInDragVideo;
  // The audio lookups are by class id, so folders and video entries must stay out of them.
  if (!(d.flags & (kPlugInNodeVideo | kPlugInNodeFolder))) {
    PlugInTree_GetNodeName(r.name, d.classId, kPlugInDragTextChars);
    if (const AudioPlugInRecord* record = AudioPlugInList_Find(d.classId))
      if (record->capabilities & QZPLUGIN_CAP_TRACK_OPTIMIZED) r.flags |= kPlugInDragTrackOptimized;
  }
  return item;
}

// A media generator plug-in travels as a new generated medium of it.
bool AddGenerator(PlugInDrag* drag, const PlugInNodeDesc& d, int32_t nodeId) {
  QZMEDIA* media = nullptr;
  // The medium is made while the drag is built, because the record has to carry its path. On
  // failure nothing is added and the caller decides what travels instead.
  if (!App_CurrentProject || FAILED(Project_CreateGeneratedMedia(App_CurrentProject, d.idString, kGeneratedLength, &media, -1)) ||
      !media)
    return false;
  PlugInDragItem item = PlugInRecord(d, nodeId);
  item.record.kind = kPlugInDragMedia;
  lstrcpynW(item.record.path, media->path, kPlugInDragTextChars);
  drag->items.push_back(std::move(item));
  return true;
}

// The member's instance from its stored settings; null when it has none or they do not read.
CVideoPluginInstance* StoredInstance(const PackageMember& m) {
  if (m.state.empty()) return nullptr;
  IStream* stream = nullptr;
  // TRUE lets the stream free its global memory on the last Release, so no exit below has to.
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) return nullptr;
  ULONG written = 0;
  HRESULT hr = stream->Write(m.state.data(), static_cast<ULONG>(m.state.size()), &written);
  LARGE_INTEGER zero{};
  // The write leaves the position at the end; without the seek the load would find nothing to
  // read.
  if (SUCCEEDED(hr)) hr = stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  CVideoPluginInstance* loaded = nullptr;
  CVideoEffectChain scratch;
  if (SUCCEEDED(hr) && scratch.IsValid()) {
    wchar_t name[kPlugInNameChars] = {};
    // The instance is loaded into a temporary chain and taken out again before that chain is
    // destroyed. The caller then owns it and must delete it or pass it on.
    if (scratch.LoadInstance(stream, 0, &hr, name, kPlugInNameChars, TRUE)) loaded = scratch.TakeAt(0);
  }
  stream->Release();
  return loaded;
}

// The medium draws with the instance from now on (the medium's chain takes
// it); a medium whose generator keeps no chain keeps its own and frees it.
void GiveGenerator(QZMEDIA* media, CVideoPluginInstance* instance) {
  IQzVideoGeneratorPrivate* generator = nullptr;
  IVideoFxChainHolder* holder = nullptr;
  CVideoEffectChain* chain = nullptr;
  // Each step needs the one before it. If any fails, chain stays null and the instance is deleted
  // below, so the caller gives up ownership in every case.
  if (SUCCEEDED(GeneratedMedia_GetPrivate(media, &generator)) && generator &&
      SUCCEEDED(generator->QueryInterface(IID_IVideoFxChainHolder, reinterpret_cast<void**>(&holder))) && holder)
    chain = holder->GetEffectChain();
  if (chain && chain->IsValid()) {
    chain->RemoveAll();
    if (SUCCEEDED(chain->InsertInstance(instance, 0))) {
      // The chain owns the instance now; clearing the pointer turns the delete below into a no-op.
      // A failed insert leaves it set, and it is freed there.
      instance = nullptr;
      chain->AttachAll(holder, kVideoFxOwnerGenerator, holder->GetEffectLength());
      generator->Invalidate();
    }
  }
  delete instance;
  // The chain pointer came from the holder without a reference of its own, so the holder is let go
  // only after the last use of the chain.
  if (holder) holder->Release();
  if (generator) generator->Release();
}

// A media generator package travels as a new generated medium of its first
// plug-in that draws with the settings the package keeps: 10 seconds long,
// or as long as the plug-in's keyframes reach when it has two or more. FALSE
// (the drag is abandoned) when the package holds no generator or its length
// would be nothing.
bool AddGeneratorPackage(PlugInDrag* drag, const FxPackageInfo& info, const std::vector<PackageMember>& members,
                         int32_t nodeId) {
  // Only the first member is looked at: a package whose first plug-in is of another kind is
  // refused even if a generator follows.
  if (members.empty() || !members.front().video || members.front().plugInClass != kVideoPlugInKindGenerator ||
      !App_CurrentProject)
    return false;
  const PackageMember& first = members.front();
  CVideoPluginInstance* instance = StoredInstance(first);
  int64_t length = kGeneratedLength;
  // With two keyframes, the last at 50,000,000, the medium is 5 seconds long; with one keyframe it
  // keeps the 10 seconds. Two keyframes both at time 0 give length 0, and the drag is abandoned
  // below.
  if (instance && instance->GetKeyframeCount() >= 2) length = instance->GetLastKeyframeTime();
  QZMEDIA* media = nullptr;
  if (length <= 0 ||
      FAILED(Project_CreateGeneratedMedia(App_CurrentProject, first.idString.c_str(), length, &media, -1)) || !media) {
    // No medium has taken the instance yet, so it is still owned here. Deleting null, when no
    // settings were stored, does nothing.
    delete instance;
    return false;
  }
  if (instance) GiveGenerator(media, instance);
  PlugInDragItem item{};
  PlugInDragRecord& r = item.record;
  r.kind = kPlugInDragMedia;
  r.nodeId = nodeId;
  r.memberOf = -1;
  r.classId = first.classId;
  r.plugInClass = first.plugInClass;
  r.flags = kPlugInDragVideo;
  // The record shows the package's name but carries the ids of the plug-in, since what travels is
  // a medium of that plug-in.
  lstrcpynW(r.name, info.name, kPlugInDragTextChars);
  lstrcpynW(r.idString, first.idString.c_str(), kPlugInDragTextChars);
  lstrcpynW(r.path, media->path, kPlugInDragTextChars);
  drag->items.push_back(std::move(item));
  return true;
}

// A package and its plug-ins; FALSE (the drag is abandoned) when it cannot be read.
bool AddPackage(PlugInExplorer* w, PlugInDrag* drag, PlugInTreeNode* node) {
  FxPackageInfo info{};
  if (!FxPackage_FindById(node->desc.classId, &info)) return false;
  std::vector<PackageMember> members;
  const HRESULT hr = FxPackage_ReadMembers(info, &members);
  if (FAILED(hr)) {
    // The package box every receiver shows, whose text says what each button
    // does: nothing of the package could be read, so taking what loads finds none.
    const int answer = FxPackageBox_AskAboutFailedLoad(w->host, hr, info.name);
    // The node may be gone after this call, so nothing below may use it; the function returns
    // without touching it again.
    if (answer == kPackageRemove) PlugInExplorer_DeletePackage(w, node);
    if (answer == kPackageLoadWhatCan) FxPackageBox_ShowNoneLoaded(w->host);
    return false;
  }
  // A generator package travels as one medium record, with no package record and no members. Other
  // packages go on below.
  if (info.kind == kFxPackageGenerator && (node->desc.flags & kPlugInNodeVideo))
    return AddGeneratorPackage(drag, info, members, node->id);
  PlugInDragItem package{};
  PlugInDragRecord& r = package.record;
  r.kind = kPlugInDragPackage;
  r.memberOf = -1;
  r.nodeId = node->id;
  r.classId = info.id;
  r.plugInClass = info.kind;  // a package's chain type
  r.flags = (node->desc.flags & kPlugInNodeVideo) ? kPlugInDragVideo : 0;
  lstrcpynW(r.name, info.name, kPlugInDragTextChars);
  // Taken before the push, so it is the package's own position. A package at index 2 with three
  // plug-ins fills records 2 to 5, and records 3 to 5 have memberOf 2.
  const int32_t index = static_cast<int32_t>(drag->items.size());
  drag->items.push_back(std::move(package));
  for (const PackageMember& m : members) {
    PlugInDragItem item{};
    PlugInDragRecord& p = item.record;
    p.kind = kPlugInDragPlugIn;
    p.memberOf = index;
    p.classId = m.classId;
    p.plugInClass = m.plugInClass;
    p.flags = m.video ? kPlugInDragVideo : 0;
    lstrcpynW(p.idString, m.idString.c_str(), kPlugInDragTextChars);
    lstrcpynW(p.name, m.name.c_str(), kPlugInDragTextChars);
    // The saved settings travel with each member, so they are at hand without reading the package
    // again.
    item.state = m.state;
    drag->items.push_back(std::move(item));
  }
  return true;
}

bool OwnDrag(PlugInExplorer* w, const PlugInDrag* drag) {
  // Both process and window must match, because node ids from another window's tree would name
  // unrelated nodes here.
  return drag && drag->header.sourceProcess == GetCurrentProcessId() &&
         drag->header.sourceWindow == reinterpret_cast<uint64_t>(w->inner);
}

// The folder of the own tree that the dragged entries would move into at the point, or null.
PlugInTreeNode* TreeTarget(PlugInExplorer* w, const PlugInDrag* drag, POINT screen) {
  if (!OwnDrag(w, drag) || drag->items.empty() || !w->explorer) return nullptr;
  RECT r{};
  GetWindowRect(w->explorer, &r);
  if (!PtInRect(&r, screen)) return nullptr;
  const auto* item = reinterpret_cast<const ExplorerItem*>(
      SendMessageW(w->explorer, QZEXP_ITEMFROMPOINT, 0, MAKELPARAM(screen.x, screen.y)));
  PlugInTreeNode* folder = PluginDragNodeOf(item);
  PlugInTreeNode* first = PlugInTreeNode_FindById(w->tree, drag->items.front().record.nodeId);
  // Only the first dragged entry is tested while hovering. PlugInExplorer_MoveNodes tests each one
  // again at the drop, so a mixed selection can still be refused there.
  return folder && first && PlugInTreeNode_CanMove(w->tree, folder, first) ? folder : nullptr;
}

// The dragged plug-ins the chooser's chain takes: those of the view's kind.
std::vector<ChooserDrop> ChooserDrops(PlugInExplorer* w, const PlugInDrag* drag) {
  std::vector<ChooserDrop> out;
  const bool audio = PlugInView_IsAudio(w->view);
  for (const PlugInDragItem& item : drag->items) {
    const PlugInDragRecord& r = item.record;
    // Members of a package are left out because the package is taken as a whole; folders and
    // generated media have no place in a chain.
    if (r.kind != kPlugInDragPlugIn || r.memberOf != -1 || (r.flags & kPlugInDragFolder)) continue;
    const bool video = (r.flags & kPlugInDragVideo) != 0;
    if (video == audio) continue;
    // A video view whose class is 0 or less takes video plug-ins of any class; with a class above
    // 0 only an equal one passes.
    if (!audio && PlugInView_PlugInClass(w->view) > 0 && r.plugInClass != PlugInView_PlugInClass(w->view)) continue;
    ChooserDrop d{};
    d.video = video;
    d.classId = r.classId;
    lstrcpynW(d.idString, r.idString, kChooserNameChars);
    lstrcpynW(d.name, r.name, kChooserNameChars);
    out.push_back(d);
  }
  return out;
}

const PlugInDragItem* LastPackage(const PlugInDrag* drag) {
  // With several packages in one drag the last one wins. The pointer points into drag->items and
  // holds only while that list is unchanged.
  const PlugInDragItem* last = nullptr;
  for (const PlugInDragItem& item : drag->items)
    if (item.record.kind == kPlugInDragPackage) last = &item;
  return last;
}

void HighlightBox(PlugInExplorer* w, bool on) {
  // The frame is drawn by inverting pixels, so a second drawing erases it. The state bit records
  // whether it is showing; without this test two calls in a row with the same value would flip it
  // the wrong way.
  if (!w->box || ((w->state & kExpStateBoxHighlight) != 0) == on) return;
  HDC dc = GetDC(w->box);
  RECT r{};
  GetClientRect(w->box, &r);
  // Two nested one-pixel frames make a border two pixels wide. In a box 100 wide the inner top
  // line starts at 1 and is 98 long.
  for (int inset = 0; inset < 2; ++inset) {
    PatBlt(dc, r.left + inset, r.top + inset, r.right - r.left - 2 * inset, 1, DSTINVERT);
    PatBlt(dc, r.left + inset, r.bottom - 1 - inset, r.right - r.left - 2 * inset, 1, DSTINVERT);
    PatBlt(dc, r.left + inset, r.top + inset, 1, r.bottom - r.top - 2 * inset, DSTINVERT);
    PatBlt(dc, r.right - 1 - inset, r.top + inset, 1, r.bottom - r.top - 2 * inset, DSTINVERT);
  }
  ReleaseDC(w->box, dc);
  w->state = on ? w->state | kExpStateBoxHighlight : w->state & ~kExpStateBoxHighlight;
}

void HideMarks(PlugInExplorer* w) {
  HighlightBox(w, false);
  if (w->strip) SendMessageW(w->strip, kFxStripHideMark, 0, 0);
}

// The window's OLE drop target.
class ExplorerDropTarget final : public QzComObject<IDropTarget, IID_IDropTarget> {
 public:
  explicit ExplorerDropTarget(PlugInExplorer* window) : window_(window) {}
  STDMETHODIMP DragEnter(IDataObject* data, DWORD, POINTL point, DWORD* effect) override {
    if (!effect) return E_INVALIDARG;
    // Forgets the records of an earlier drag before decoding, so a failed decode leaves an empty
    // drag and valid_ false.
    drag_ = PlugInDrag{};
    valid_ = window_ && SUCCEEDED(PlugInDrag_FromData(data, &drag_));
    return DragOver(0, point, effect);
  }
  STDMETHODIMP DragOver(DWORD, POINTL point, DWORD* effect) override {
    if (!effect) return E_INVALIDARG;
    *effect = DROPEFFECT_NONE;
    if (!valid_ || !window_) return S_OK;
    // Entries of the window's own tree would be moved, so the cursor shows a move; a drag from
    // elsewhere shows a copy.
    if (PlugInExplorer_OnDragOverOrDrop(window_, &drag_, POINT{point.x, point.y}, kExpDropOver) == kCursorAccept)
      *effect = OwnDrag(window_, &drag_) ? DROPEFFECT_MOVE : DROPEFFECT_COPY;
    return S_OK;
  }
  STDMETHODIMP DragLeave() override {
    if (window_) PlugInExplorer_OnDragOverOrDrop(window_, &drag_, POINT{}, kExpDropLeave);
    valid_ = false;
    return S_OK;
  }
  STDMETHODIMP Drop(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override {
    if (!effect) return E_INVALIDARG;
    // Covers a drop that comes without a successful enter before it: the data is decoded now or
    // the drop does nothing.
    if (!valid_) DragEnter(data, keys, point, effect);
    *effect = DROPEFFECT_NONE;
    // Asks once more at the final point, which may differ from the last hover, and drops only
    // where that is accepted.
    if (valid_ && window_ &&
        PlugInExplorer_OnDragOverOrDrop(window_, &drag_, POINT{point.x, point.y}, kExpDropOver) == kCursorAccept) {
      PlugInExplorer_OnDragOverOrDrop(window_, &drag_, POINT{point.x, point.y}, kExpDropDrop);
      *effect = DROPEFFECT_COPY;
    } else if (window_) {
      HideMarks(window_);
    }
    valid_ = false;
    return S_OK;
  }
  // Others may still hold references after the window has revoked the target. With the pointer
  // cleared, later calls answer DROPEFFECT_NONE or do nothing.
  void Detach() { window_ = nullptr; }

 private:
  PlugInExplorer* window_;
  PlugInDrag drag_;
  bool valid_ = false;
};

// A slot owns one reference to its target, released in PlugInExplorer_RevokeDropTarget.
struct TargetSlot {
  PlugInExplorer* window;
  ExplorerDropTarget* target;
};
std::vector<TargetSlot> g_targets;

ExplorerDropTarget* TargetOf(PlugInExplorer* w) {
  for (const TargetSlot& slot : g_targets)
    if (slot.window == w) return slot.target;
  return nullptr;
}

}  // namespace

IPlugInDragRunner* PlugInExplorer_InstallDragRunner(IPlugInDragRunner* runner) { return g_runner.Install(runner); }

DWORD PlugInDrag_Run(const PlugInDrag& drag) {
  if (drag.items.empty()) return DROPEFFECT_NONE;
  IDataObject* data = PlugInDrag_CreateDataObject(drag);
  if (!data) return DROPEFFECT_NONE;
  auto* source = new ExplorerDropSource();
  DWORD effect = DROPEFFECT_NONE;
  if (FAILED(RunDrag(data, source, DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK, &effect))) effect = DROPEFFECT_NONE;
  source->Release();
  data->Release();
  return effect;
}

BOOL PlugInExplorer_BuildDrag(PlugInExplorer* w, const tQZLIST* items, PlugInDrag* drag) {
  if (!w || !items || !drag) return FALSE;
  // On FALSE the list may hold the records built so far, so callers must not use it then.
  drag->items.clear();
  drag->header.sourceProcess = GetCurrentProcessId();
  drag->header.sourceWindow = reinterpret_cast<uint64_t>(w->inner);
  for (int i = 0; i < items->count; ++i) {
    PlugInTreeNode* node = PluginDragNodeOf(*QzList_Item<ExplorerItem*>(items, i));
    if (!node) return FALSE;
    const PlugInNodeDesc& d = node->desc;
    // Missing entries are skipped without ending the drag; a selection of nothing else leaves the
    // list empty and gives FALSE.
    if (d.flags & kPlugInNodeMissing) continue;
    if ((d.flags & kPlugInNodePackage) && !(d.flags & kPlugInNodeFolder)) {
      // One package that cannot be taken abandons the whole selection, including records already
      // built.
      if (!AddPackage(w, drag, node)) return FALSE;
      continue;
    }
    if ((d.flags & kPlugInNodeVideo) && !(d.flags & kPlugInNodeFolder) && d.plugInClass == 11) {
      // Without a medium, for example with no project open, the entry still travels as an ordinary
      // plug-in record.
      if (!AddGenerator(drag, d, node->id)) drag->items.push_back(PlugInRecord(d, node->id));
      continue;
    }
    drag->items.push_back(PlugInRecord(d, node->id));
  }
  return drag->items.empty() ? FALSE : TRUE;
}

LRESULT PlugInExplorer_OnDragNotify(PlugInExplorer* w, QzExpNotify* n) {
  if (!w || !n) return 0;
  if (n->header.code != QZEXPN_BEGINDRAG) return kCursorRefuse;  // the window runs its drags through OLE
  PlugInDrag drag;
  if (!PlugInExplorer_BuildDrag(w, n->items, &drag)) return 0;
  IDataObject* data = PlugInDrag_CreateDataObject(drag);
  if (!data) return 0;
  auto* source = new ExplorerDropSource();
  // Set for as long as RunDrag runs, which returns only when the drag has ended.
  w->state |= kExpStateDragging;
  DWORD effect = DROPEFFECT_NONE;
  RunDrag(data, source, DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK, &effect);
  w->state &= ~kExpStateDragging;
  source->Release();
  data->Release();
  // Messages are handled during the drag, so the window may have begun to close meanwhile; its
  // strip and box are then left alone.
  if (!w->closing) HideMarks(w);
  return kExpDragRunByParent;
}

void PlugInExplorer_EndDrag(PlugInExplorer* w) {
  if (w) w->state &= ~kExpStateDragging;
}

LRESULT PlugInExplorer_OnDragOverOrDrop(PlugInExplorer* w, const PlugInDrag* drag, POINT screen, int mode) {
  if (!w || w->closing) return mode == kExpDropOver ? kCursorRefuse : 0;
  if (mode == kExpDropLeave || !drag) {
    HideMarks(w);
    return 0;
  }
  // A folder under the cursor comes before the strip: with one found, position is -1 and the chain
  // is not considered.
  PlugInTreeNode* folder = TreeTarget(w, drag, screen);
  const std::vector<ChooserDrop> drops = w->chain ? ChooserDrops(w, drag) : std::vector<ChooserDrop>{};
  const PlugInDragItem* package = w->chain ? LastPackage(drag) : nullptr;
  // A package fits when its kind, video or audio, is that of the view.
  const bool packageFits = package && (((package->record.flags & kPlugInDragVideo) != 0) == !PlugInView_IsAudio(w->view));
  // A fitting package decides for the whole drag: with one package and two plug-ins, just the
  // package is offered. Otherwise the number of usable plug-ins is passed, so that the position
  // can take account of the room left.
  const int position = folder ? -1
                       : packageFits ? PlugInChooser_DropPosition(w, screen, 0, TRUE)
                       : w->chain ? PlugInChooser_DropPosition(w, screen, static_cast<int>(drops.size()), FALSE)
                                  : -1;
  if (mode == kExpDropOver) {
    if (folder) {
      HideMarks(w);
      return kCursorAccept;
    }
    if (position == -2) {
      SendMessageW(w->strip, kFxStripHideMark, 0, 0);
      HighlightBox(w, true);
      return kCursorAccept;
    }
    if (position >= 0) {
      HighlightBox(w, false);
      SendMessageW(w->strip, kFxStripShowMark, static_cast<WPARAM>(position), 0);
      return kCursorAccept;
    }
    HideMarks(w);
    return kCursorRefuse;
  }
  if (mode != kExpDropDrop) return 0;
  HideMarks(w);
  if (folder) {
    std::vector<PlugInTreeNode*> nodes;
    // Ids are turned back into nodes at the drop, and entries that have vanished since the drag
    // began are left out. Package members are skipped, having no node id of their own.
    for (const PlugInDragItem& item : drag->items)
      if (item.record.memberOf == -1)
        if (PlugInTreeNode* node = PlugInTreeNode_FindById(w->tree, item.record.nodeId)) nodes.push_back(node);
    PlugInExplorer_MoveNodes(w, folder, nodes.data(), static_cast<int>(nodes.size()), IDS_EXP_DROP_NAMES_EXIST);
    return 1;
  }
  if (position == -2 && package) {
    // Found by class id, not node id, because the drag may come from another window whose node ids
    // differ.
    if (PlugInTreeNode* node = PlugInTreeNode_FindByClassId(w->tree, package->record.classId)) {
      PlugInPackage_Load(w, node);
      PlugInChooser_ShowChain(w);
      PlugInChooser_Select(w, w->chain->count - 1);
      PlugInChooser_UpdateButtons(w);
    }
    return 1;
  }
  if (position >= 0) PlugInChooser_InsertDropped(w, position, drops.data(), static_cast<int>(drops.size()));
  return 1;
}

HRESULT PlugInExplorer_RegisterDropTarget(PlugInExplorer* w) {
  // One target per window: a second call returns S_FALSE and leaves the first in place.
  if (!w || !w->inner || TargetOf(w)) return S_FALSE;
  auto* target = new ExplorerDropTarget(w);
  g_targets.push_back(TargetSlot{w, target});
  RegisterDragDrop(w->inner, target);  // without OLE on the thread the target still serves in-process drags
  return S_OK;
}

void PlugInExplorer_RevokeDropTarget(PlugInExplorer* w) {
  for (size_t i = 0; i < g_targets.size(); ++i) {
    if (g_targets[i].window != w) continue;
    // Revoked before the target is detached and released, so OLE gives up its reference first.
    // Returning right after the erase keeps the loop off the shifted list.
    if (w->inner) RevokeDragDrop(w->inner);
    g_targets[i].target->Detach();
    g_targets[i].target->Release();
    g_targets.erase(g_targets.begin() + static_cast<long>(i));
    return;
  }
}

IDropTarget* PlugInExplorer_GetDropTarget(PlugInExplorer* w) {
  ExplorerDropTarget* target = TargetOf(w);
  // The added reference belongs to the caller, who must release it; null when the window has no
  // target.
  if (target) target->AddRef();
  return target;
}
