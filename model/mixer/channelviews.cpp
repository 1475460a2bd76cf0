/*
 * Manages the contexts a mixer channel carries, which are a saved mixer-strip state and a
 * bus-track row, and assigns bus tracks their timeline positions. A channel owns its contexts
 * through one pointer list, and adding a context replaces the present one of the same kind, so
 * callers must not hold a context pointer across an add, a remove or a load. Loading reads a kind
 * word from the stream, builds the matching context and hands it to the same add path that
 * on-demand creation uses. Bus-track contexts reach automation and row layout through installable
 * services, whose quiet fallbacks let them work when neither is installed.
 */
#include "model/mixer/channelviews.h"

#include <algorithm>
#include <new>
#include <vector>

#include "kernel/vocabulary/results.h"
#include "kernel/base/qzservice.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/busrowcontext.h"
#include "model/core/project.h"
#include "framework/appprefs.h"
#include "kernel/vocabulary/changecodes.h"
#include "model/services/controlsurfacefeed.h"
#include "model/services/keyframehost.h"
#include "model/services/timelineview.h"

namespace {

constexpr DWORD kContextListFlags = 0x40000000;

// Both kinds are sentinels. Find, add, remove and notify reject them up front, so neither can be
// stored in a list or match an entry there.
bool NeverAContext(int32_t kind) { return kind == kContextNone || kind == kContextNever; }

// The result code is dropped on purpose: callers here treat a null list as a channel without
// contexts. Channel_NotifyOtherComponents asks the channel directly because it passes that code
// on.
tQZLIST* ContextsOf(const MixerChannel* channel) {
  tQZLIST* list = nullptr;
  if (channel) channel->GetContextList(&list);
  return list;
}

SProjBusContext* ContextAt(const tQZLIST* list, int32_t i) { return *QzList_Item<SProjBusContext*>(list, i); }

// Construction has two phases. The constructor can't report failure, so whatever can fail sits in
// Attach, and a context that fails there is destroyed before any channel list has seen it.
STrackViewBusContext* NewBusTrackContext(QZPROJECT* project, MixerChannel* channel) {
  auto* context = new (std::nothrow) STrackViewBusContext(TrackView_Current, channel, 0);
  if (!context) return nullptr;
  if (FAILED(context->Attach(project))) {
    context->Destroy(TRUE);
    return nullptr;
  }
  return context;
}

// A stream may report success and still deliver fewer bytes, so the count is checked as well as
// the result. Without that, a truncated stream would yield a partly filled kind.
HRESULT ReadKind(IStream* stream, int32_t* kind) {
  ULONG read = 0;
  HRESULT hr = stream->Read(kind, sizeof *kind, &read);
  if (FAILED(hr)) return hr;
  return read == sizeof *kind ? S_OK : QZ_E_SHORTRECORD;
}

}  // namespace

// The mixer strip's saved state.

HRESULT SMixViewBusContext::SaveKind(IStream* stream) {
  HRESULT hr = SProjBusContext::SaveKind(stream);
  if (FAILED(hr)) return hr;
  uint32_t words[kMixStripStateWords];
  GetSavedState(words);
  ULONG written = 0;
  hr = stream->Write(words, sizeof words, &written);
  // A short write can come back as success, so it is turned into an error here; otherwise the
  // record would be cut off and later be rejected on load.
  if (SUCCEEDED(hr) && written != sizeof words) hr = STG_E_MEDIUMFULL;
  return hr;
}

// Starts after the kind word. The words go into a local buffer and are applied only when complete,
// so a failed, empty or short read leaves the present state untouched. S_FALSE tells
// Channel_LoadComponent that there is nothing worth keeping.
HRESULT SMixViewBusContext::Load(IStream* stream) {
  if (!stream) return E_POINTER;
  uint32_t words[kMixStripStateWords] = {};
  ULONG read = 0;
  HRESULT hr = stream->Read(words, sizeof words, &read);
  if (FAILED(hr)) return hr;
  if (read == 0) return S_FALSE;  // the kind word alone
  if (read != sizeof words) return QZ_E_SHORTRECORD;
  ApplySavedState(words);
  return S_OK;
}

void SMixViewBusContext::GetSavedState(uint32_t words[kMixStripStateWords]) const {
  std::copy(state, state + kMixStripStateWords, words);
}

void SMixViewBusContext::ApplySavedState(const uint32_t words[kMixStripStateWords]) {
  std::copy(words, words + kMixStripStateWords, state);
}

// The bus-track context.

namespace {

// Without an installed maker a bus context has no automation interface.
struct QuietBusAutomationMaker final : IBusAutomationMaker {
  HRESULT Create(QZPROJECT*, STrackViewBusContext*, CAutomationInterface** made) override {
    *made = nullptr;
    // S_FALSE is still a success code, so Attach carries on with its setup and simply leaves the
    // automation pointer null.
    return S_FALSE;
  }
  void Destroy(CAutomationInterface*) override {}
};

QzService<IBusAutomationMaker, QuietBusAutomationMaker> g_automationMaker;

}  // namespace

IBusAutomationMaker* BusContext_InstallAutomationMaker(IBusAutomationMaker* maker) {
  return g_automationMaker.Install(maker);
}

bool BusContext_InstallAutomationMakerIfNone(IBusAutomationMaker* maker) {
  return g_automationMaker.InstallIfEmpty(maker);
}

// Being noexcept, this may return null, and the new expression then skips the constructor and
// yields null, which NewBusTrackContext tests. Blocks must go back through the matching delete
// below, not the global one.
void* STrackViewBusContext::operator new(size_t size, const std::nothrow_t&) noexcept { return App_AllocZeroed(size); }
void STrackViewBusContext::operator delete(void* block) { App_FreeZeroed(block); }

namespace {

// Without the timeline nothing follows a context's changes.
struct QuietRowViews final : IBusRowViews {
  void OnContextChange(STrackViewBusContext*, int32_t) override {}
  int KeyframeRowHeight(BOOL) override { return 0; }
  int DefaultRowHeight() override { return g_appPrefs.defaultAudioTrackHeight; }
};
QzService<IBusRowViews, QuietRowViews> g_rowViews;

// A change kind that tells the bus tracks were switched on.
constexpr int32_t kChangeBusTracksShown = 1;
// The keyframe rows' collapsed row keeps this much of the row for its controls.
constexpr int32_t kCollapsedControlsHeight = 41;
// The project change bit of a bus row's new height (the views lay out again).
constexpr uint32_t kChangeRowHeights = 0x1000000;

// Copies at most kBusDisplayNameChars - 1 characters plus the terminator, so longer names are cut.
// A missing channel or name gives an empty string. The copy goes stale on a rename until the next
// OnChange refreshes it.
void ReadDisplayName(STrackViewBusContext* context) {
  const wchar_t* name = context->channel ? context->channel->GetName() : nullptr;
  lstrcpynW(context->displayName, name ? name : L"", kBusDisplayNameChars);
}

bool IsMaster(const MixerChannel* channel) { return channel && channel->GetKind() == kMixerMaster; }

// Effect envelopes (bound to a plug-in) that carry points.
bool MovesWithMode(const Envelope* envelope) {
  return envelope && envelope->effectSlot != -1 && envelope->editPoints && envelope->editPoints->count > 0;
}

// Takes the envelope out of the list without freeing it.
void Detach(EnvelopeList* list, int32_t index) {
  if (list->envelopes && index >= 0 && index < list->envelopes->count) QzList_DeleteList(list->envelopes, index, 1, 0);
}

}  // namespace

void BusContext_InstallRowViews(IBusRowViews* views) { g_rowViews.Install(views); }

// Both envelope lists share one owner record that points at the bus. The mode is read from the
// current project because the project member isn't set until Attach. Only a master bus can start
// in surround; any other bus stays in mode 1.
STrackViewBusContext::STrackViewBusContext(void* timelineView, MixerChannel* bus, int32_t /*flag*/)
    : SProjBusContext(kContextBusTrack), channel(bus), view(timelineView) {
  envelopeOwner.bus = bus;
  EnvelopeList_Init(&envelopes, &envelopeOwner);
  EnvelopeList_Init(&otherModeEnvelopes, &envelopeOwner);
  envelopeMode = IsMaster(bus) && Project_GetMasterBusMode(App_CurrentProject) == kMasterModeSurround
                     ? kMasterModeSurround
                     : 1;
  showAutomationControls = g_appPrefs.audioShowAutomationCtrls ? 1 : 0;
}

void STrackViewBusContext::Destroy(BOOL deleteSelf) {
  if (headerRecord) {
    void* record = headerRecord;
    // The pointer is cleared before the callback runs, so a callback that comes back to this
    // context no longer finds the record and can't free it twice.
    headerRecord = nullptr;
    if (freeHeaderRecord) freeHeaderRecord(record);
    freeHeaderRecord = nullptr;
  }
  EnvelopeList_Clear(&envelopes);
  EnvelopeList_Clear(&otherModeEnvelopes);
  for (tQZLIST*& entries : fxAutomationEntries) {
    if (entries) QzList_Destroy(entries);
    entries = nullptr;
  }
  KeyframeHost_DestroyBusHost(keyframeHost);
  keyframeHost = nullptr;
  // The interface goes back to the maker that built it, remembered by Attach, since a different
  // maker may have been installed in the meantime. The two pointers are set together, so a
  // non-null interface implies a maker.
  if (automation) automationMaker->Destroy(automation);
  automation = nullptr;
  automationMaker = nullptr;
  // Must stay last: with deleteSelf set, the object's members can't be relied on after this call.
  SProjBusContext::Destroy(deleteSelf);
}

// Once an automation interface exists, a further call just changes the project. With the quiet
// maker the interface stays null, so a repeated call runs the whole setup again, resetting the row
// height; the keyframe host has its own check so that it isn't created twice.
HRESULT STrackViewBusContext::Attach(QZPROJECT* attachTo) {
  project = attachTo;
  if (automation) return S_OK;
  IBusAutomationMaker& maker = g_automationMaker.Get();
  CAutomationInterface* made = nullptr;
  const HRESULT hr = maker.Create(attachTo, this, &made);  // levels at their defaults, pans centred, unmuted
  if (FAILED(hr)) return hr;
  if (made) {
    automation = made;
    automationMaker = &maker;
  }
  if (!keyframeHost) keyframeHost = KeyframeHost_CreateForBus(channel);
  rowHeight = g_rowViews->DefaultRowHeight();
  ReadDisplayName(this);
  showAutomationControls = g_appPrefs.audioShowAutomationCtrls ? 1 : 0;
  return S_OK;
}

void STrackViewBusContext::OnChange(QZPROJECT* changed, int32_t code) {
  if (changed) project = changed;
  lastChange = code;
  // Runs before the preference test below, so the envelopes follow the project's master mode even
  // while bus tracks are hidden. The display name and row views are not updated in that case.
  if (code == kChangeBusTracksShown) SwapModeEnvelopes();
  if (!g_appPrefs.editing.showAudioBusTracks) return;
  ReadDisplayName(this);
  g_rowViews->OnContextChange(this, code);
}

void STrackViewBusContext::SetShowAutomationControls(BOOL shown) {
  showAutomationControls = shown ? 1 : 0;
  ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeValues, kChangeMaskAutomationMode, channel);
}

// Repeating the current setting returns early, since applying the height change twice would make
// the row drift. The flag is recorded even when there are no keyframe rows to resize.
void STrackViewBusContext::SetKeyframeRowsExpanded(BOOL expanded) {
  const int32_t flag = expanded ? 1 : 0;
  if (flag == keyframeRowsExpanded) return;
  keyframeRowsExpanded = flag;
  const int rows = KeyframeHost_BusRowCount(keyframeHost);
  if (rows <= 0) return;
  const int half = g_rowViews->KeyframeRowHeight(FALSE), full = g_rowViews->KeyframeRowHeight(TRUE);
  // With 3 rows, a full height of 20 and a half height of 10, delta is 3 * 20 - 10 + 1 = 51. A row
  // of 100 expands to 151 and collapses back to 100. Had it been shrunk to 90 while expanded, 39
  // would be too small, and the floor of 10 + 41 = 51 applies.
  const int32_t delta = rows * full - half + 1;
  if (expanded) rowHeight += delta;
  else rowHeight = std::max(rowHeight - delta, half + kCollapsedControlsHeight);
  if (project) Project_SetChanged(project, kChangeRowHeights);
}

BOOL STrackViewBusContext::HasKeyframeRows() { return KeyframeHost_BusRowCount(keyframeHost) > 0 ? TRUE : FALSE; }

// Exchanges effect envelopes when the project's master mode no longer matches envelopeMode. With
// envelopes V (no effect) and F (effect, with points) here and G (with points) in the other list,
// the result is V and G here and F in the other list. Buses other than the master do nothing.
HRESULT STrackViewBusContext::SwapModeEnvelopes() {
  if (!IsMaster(channel)) return 0;
  const int32_t mode = Project_GetMasterBusMode(project ? project : App_CurrentProject) == kMasterModeSurround
                           ? kMasterModeSurround
                           : 1;
  if (mode == envelopeMode) return 0;
  envelopeMode = mode;
  // Envelopes move between the lists whole, keeping their points, bindings and plug-ins.
  std::vector<Envelope*> leaving;
  // The leaving envelopes are gathered before anything is moved. Later the active list also holds
  // the ones coming back, and the two groups could no longer be told apart.
  try {
    for (int32_t i = 0; i < EnvelopeList_Count(&envelopes); ++i)
      if (Envelope* e = EnvelopeList_At(&envelopes, i); MovesWithMode(e)) leaving.push_back(e);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  for (Envelope* e : leaving)
    for (int32_t i = 0; i < EnvelopeList_Count(&envelopes); ++i)
      if (EnvelopeList_At(&envelopes, i) == e) Detach(&envelopes, i);
  HRESULT hr = S_OK;
  // Walks backwards because each pass removes the entry at i. The list is drained completely
  // before the leaving envelopes are inserted, or they would be brought straight back. Envelopes
  // without points are destroyed instead of returned.
  for (int32_t i = EnvelopeList_Count(&otherModeEnvelopes) - 1; i >= 0; --i) {
    Envelope* e = EnvelopeList_At(&otherModeEnvelopes, i);
    const bool keep = e && e->editPoints && e->editPoints->count > 0;
    Detach(&otherModeEnvelopes, i);
    if (!keep) {
      Envelope_Destroy(e);
      continue;
    }
    // After the first failed insertion the test short-circuits, so the remaining envelopes are not
    // tried and join the leaving ones. The first error is what the method returns.
    if (FAILED(hr) || FAILED(hr = EnvelopeList_Insert(&envelopes, e, -1))) leaving.push_back(e);
  }
  // What could not come back goes to the other list rather than being lost.
  for (Envelope* e : leaving)
    if (FAILED(EnvelopeList_Insert(&otherModeEnvelopes, e, -1))) Envelope_Destroy(e);
  return FAILED(hr) ? hr : 0;
}

// Hands out the effect automation entries, the same two slots the FxRecordList methods use, and
// creates the list on first request. Here -1 means the project's present mode, while those methods
// take it from envelopeMode. Any mode other than surround uses slot 0, and null means creation
// failed.
tQZLIST* STrackViewBusContext::GetEnvelopeList(int32_t mode) {
  if (mode == -1) mode = Project_GetMasterBusMode(project ? project : App_CurrentProject);
  tQZLIST*& entries = fxAutomationEntries[mode == kMasterModeSurround ? 1 : 0];
  if (!entries && FAILED(QzList_CreateEx(&entries, sizeof(FxAutomationEntry), 8, 8, kContextListFlags)))
    entries = nullptr;
  return entries;
}

namespace {
// Maps a mode to an index into fxAutomationEntries: mode 1 gives 0, surround gives 1, and anything
// else gives -1, which callers must test before indexing. A mode of -1 stands for the context's
// own envelopeMode.
int32_t FxListSlot(int32_t mode, int32_t envelopeMode) {
  if (mode == -1) mode = envelopeMode;
  return mode == kMasterModeSurround ? 1 : mode == 1 ? 0 : -1;
}
}  // namespace

tQZLIST* STrackViewBusContext::GetFxRecordList(int32_t mode) {
  const int32_t slot = FxListSlot(mode, envelopeMode);
  return slot < 0 ? nullptr : fxAutomationEntries[slot];
}

// S_FALSE reports that the list already exists and leaves its entries alone; an unsupported mode
// gives E_UNEXPECTED. The context owns the list until DestroyFxRecordList or Destroy.
HRESULT STrackViewBusContext::CreateFxRecordList(int32_t mode) {
  const int32_t slot = FxListSlot(mode, envelopeMode);
  if (slot < 0) return E_UNEXPECTED;
  if (fxAutomationEntries[slot]) return S_FALSE;
  return QzList_CreateEx(&fxAutomationEntries[slot], sizeof(FxAutomationEntry), 16, 16, kContextListFlags);
}

HRESULT STrackViewBusContext::DestroyFxRecordList(int32_t mode) {
  const int32_t slot = FxListSlot(mode, envelopeMode);
  if (slot < 0) return E_UNEXPECTED;
  if (!fxAutomationEntries[slot]) return S_FALSE;
  QzList_Destroy(fxAutomationEntries[slot]);
  fxAutomationEntries[slot] = nullptr;
  return S_OK;
}

BOOL STrackViewBusContext::IsRenderChannelSet(int32_t n) const {
  // The unsigned remainder keeps the shift between 0 and 31, where it is defined. Numbers 32 apart
  // share a bit: 33 tests bit 1, and -1 converts to 4294967295 and tests bit 31.
  return (renderChannelMask >> (static_cast<uint32_t>(n) % 32u)) & 1u ? TRUE : FALSE;
}

STrackViewBusContext* STrackViewBusContext::SetRenderChannel(int32_t n, BOOL set) {
  const uint32_t bit = 1u << (static_cast<uint32_t>(n) % 32u);
  renderChannelMask = set ? renderChannelMask | bit : renderChannelMask & ~bit;
  return this;
}

int32_t STrackViewBusContext::GetRenderChannelOrder(int32_t n) const {
  return n >= 0 && n < kBusRenderOrderCount ? renderChannelOrder[n] : 0;
}

// Returns n whether or not the value was stored, so the result doesn't show that an out-of-range n
// was ignored.
int32_t STrackViewBusContext::SetRenderChannelOrder(int32_t n, int32_t value) {
  if (n >= 0 && n < kBusRenderOrderCount) renderChannelOrder[n] = value;
  return n;
}

// Context lists.

SProjBusContext* Channel_FindComponent(const ChannelComponentFindArgs* args) {
  if (!args || !args->channel || NeverAContext(args->kind)) return nullptr;
  if (const tQZLIST* list = ContextsOf(args->channel))
    for (int32_t i = 0; i < list->count; ++i)
      if (SProjBusContext* context = ContextAt(list, i); context && context->kind == args->kind) return context;
  if (args->create && args->project) return Channel_CreateComponent(args->project, args->channel, args->kind);
  return nullptr;
}

SProjBusContext* Channel_CreateComponent(QZPROJECT* project, MixerChannel* channel, int32_t kind) {
  if (!channel) return nullptr;
  SProjBusContext* context = nullptr;
  // Strip and bus-track contexts are the two kinds that can be built here; any other kind leaves
  // context null and nothing is added.
  if (kind == kContextMixerStrip) context = MixerStripContext_Create(project, nullptr, channel, 0);
  else if (kind == kContextBusTrack) context = NewBusTrackContext(project, channel);
  if (!context) return nullptr;
  ChannelComponentAddArgs add{channel, context};
  if (FAILED(Channel_AddComponent(&add))) {
    context->Destroy(TRUE);
    return nullptr;
  }
  return context;
}

// On success the channel owns the context; on failure the caller still does and must destroy it.
// S_FALSE means this very pointer is already listed, and returning there keeps the replacement
// step from destroying it as its own predecessor.
HRESULT Channel_AddComponent(const ChannelComponentAddArgs* args) {
  if (!args || !args->channel || !args->context) return E_POINTER;
  if (NeverAContext(args->context->kind)) return E_UNEXPECTED;
  tQZLIST* list = ContextsOf(args->channel);
  bool created = false;
  if (!list) {
    HRESULT hr = QzList_CreateEx(&list, sizeof(void*), 4, 4, kContextListFlags);
    if (FAILED(hr)) return hr;
    created = true;
  } else if (QzList_FindSpecificItemRange(list, 0, list->count - 1, args->context) >= 0) {
    return S_FALSE;  // already one of the channel's contexts
  }
  // Room first, so that a failure leaves the present context in place.
  HRESULT hr = QzList_InsertList(list, -1, &args->context, 1);
  if (FAILED(hr)) {
    if (created) QzList_Destroy(list);
    return hr;
  }
  // The channel learns of a new list only after the insertion succeeded, so the failure path above
  // can destroy the list without leaving the channel a dangling pointer.
  if (created) args->channel->SetContextList(list);
  // The new context was appended at count - 1, so the search starts one below it. Adding row R2 to
  // strip S and row R gives S, R, R2; i starts at 1, finds R and destroys it, leaving S, R2. One
  // match is enough, because every add keeps at most one context per kind.
  for (int32_t i = list->count - 2; i >= 0; --i) {
    SProjBusContext* present = ContextAt(list, i);
    if (present && present->kind == args->context->kind) {
      QzList_DeleteList(list, i, 1, 0);
      present->Destroy(TRUE);
      break;
    }
  }
  args->context->owner = args->channel;
  return S_OK;
}

HRESULT Channel_RemoveComponent(const ChannelComponentRemoveArgs* args) {
  if (!args || !args->channel) return E_POINTER;
  if (NeverAContext(args->kind)) return E_UNEXPECTED;
  tQZLIST* list = ContextsOf(args->channel);
  for (int32_t i = 0; list && i < list->count; ++i) {
    SProjBusContext* context = ContextAt(list, i);
    if (!context || context->kind != args->kind) continue;
    // Unlinked before it is destroyed, so code that runs during Destroy and looks through the list
    // doesn't meet a dying context.
    QzList_DeleteList(list, i, 1, 0);
    context->Destroy(TRUE);
    return S_OK;
  }
  return S_FALSE;
}

void Channel_DestroyComponents(MixerChannel* channel) {
  tQZLIST* list = ContextsOf(channel);
  if (!list) return;
  // The channel lets go of the list first, so a context that asks for its siblings while being
  // destroyed doesn't reach a list that is being torn down.
  channel->SetContextList(nullptr);
  for (int32_t i = list->count - 1; i >= 0; --i)
    if (SProjBusContext* context = ContextAt(list, i)) context->Destroy(TRUE);
  QzList_Destroy(list);
}

// A context passes its own kind to leave itself out of the round; kContextAll leaves nobody out. A
// channel without a list returns the result of asking for it, with no one told.
HRESULT Channel_NotifyOtherComponents(QZPROJECT* project, MixerChannel* channel, int32_t callerKind, int32_t code) {
  if (NeverAContext(callerKind)) return S_FALSE;
  if (!channel) return E_POINTER;
  tQZLIST* list = nullptr;
  HRESULT hr = channel->GetContextList(&list);
  if (FAILED(hr) || !list) return hr;
  // A context may change the list while it is told; walk a copy.
  std::vector<SProjBusContext*> contexts;
  try {
    for (int32_t i = 0; i < list->count; ++i) contexts.push_back(ContextAt(list, i));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  for (SProjBusContext* context : contexts)
    if (context && context->kind != 0 && (context->kind != callerKind || callerKind == kContextAll))
      context->OnChange(project, code);
  return hr;
}

// The row is changed through its setter, which also informs the control surface. After that all
// contexts are notified, the row included. Without a bus-track context nothing is changed or
// announced, and none is created, since the find passes FALSE.
void Bus_SetComponentsAutomationShown(QZPROJECT* project, MixerChannel* bus, BOOL shown) {
  const ChannelComponentFindArgs find{project, bus, kContextBusTrack, FALSE};
  auto* row = static_cast<STrackViewBusContext*>(Channel_FindComponent(&find));
  if (!row) return;
  row->SetShowAutomationControls(shown);
  Channel_NotifyOtherComponents(project, bus, kContextAll, kChannelChangeAutomationShown);
}

// The stream must already be past its kind word. A null stream gives a fresh context with
// defaults, and the caller owns the result until it is added to a channel.
STrackViewBusContext* BusTrackContext_CreateFromStream(QZPROJECT* project, IStream* stream, MixerChannel* channel,
                                                       int32_t /*flag*/) {
  STrackViewBusContext* context = NewBusTrackContext(project, channel);
  if (!context || !stream) return context;
  if (FAILED(context->Load(stream))) {
    context->Destroy(TRUE);
    return nullptr;
  }
  return context;
}

HRESULT Channel_LoadComponent(const ChannelComponentLoadArgs* args) {
  if (!args || !args->stream || !args->channel) return E_POINTER;
  int32_t kind = 0;
  HRESULT hr = ReadKind(args->stream, &kind);
  if (FAILED(hr)) return hr;
  SProjBusContext* context = nullptr;
  if (kind == kContextMixerStrip) {
    context = MixerStripContext_Create(args->project, args->stream, args->channel, 0);
    if (!context) {
      // No mixer window: the saved state waits on the channel for one.
      auto* kept = new (std::nothrow) SMixViewBusContext();
      if (!kept) return E_OUTOFMEMORY;
      hr = kept->Load(args->stream);
      if (hr != S_OK) {
        kept->Destroy(TRUE);
        return FAILED(hr) ? hr : S_OK;  // no state stored: nothing to keep
      }
      context = kept;
    }
  } else if (kind == kContextBusTrack) {
    // The selection is taken from the present row before loading, because the add further down
    // destroys that row. Without this, a reload would lose it.
    ChannelComponentFindArgs find{nullptr, args->channel, kContextBusTrack, FALSE};
    auto* present = static_cast<STrackViewBusContext*>(Channel_FindComponent(&find));
    const int32_t selected = present ? present->selected : 0;
    STrackViewBusContext* loaded = BusTrackContext_CreateFromStream(args->project, args->stream, args->channel, 0);
    if (!loaded) return E_OUTOFMEMORY;
    loaded->selected = selected;
    context = loaded;
  } else {
    // For an unrecognised kind this is a success result: nothing is added, and the stream is left
    // just after the kind word.
    return hr;
  }
  // The context was still built and read, so the stream has advanced past its data even though the
  // result is discarded.
  if (args->doNotAdd) {
    context->Destroy(TRUE);
    return S_OK;
  }
  ChannelComponentAddArgs add{args->channel, context};
  hr = Channel_AddComponent(&add);
  if (FAILED(hr)) context->Destroy(TRUE);
  return hr;
}

// Bus-track placement.

namespace {

struct Placed {
  MixerChannel* channel;
  int32_t position;
};

// The channels of the list other than the video bus, in list order.
std::vector<MixerChannel*> AudioChannels(const tQZLIST* channels) {
  std::vector<MixerChannel*> out;
  for (int32_t i = 0; channels && i < channels->count; ++i) {
    MixerChannel* channel = *QzList_Item<MixerChannel*>(channels, i);
    if (channel && channel->GetKind() != kMixerVideoBus) out.push_back(channel);
  }
  return out;
}

// A negative position means the channel has no timeline row.
void ClearVideoBusPositions(const tQZLIST* channels) {
  for (int32_t i = 0; channels && i < channels->count; ++i) {
    MixerChannel* channel = *QzList_Item<MixerChannel*>(channels, i);
    if (channel && channel->GetKind() == kMixerVideoBus) channel->SetTimelinePosition(-1);
  }
}

}  // namespace

// Packs the placed channels into 0, 1, 2 and so on. Positions 5, -1, 2, 2 for A, B, C, D become C
// 0, D 1, A 2, and B stays at -1. Positions are collected before any is written, so running out of
// memory changes nothing.
HRESULT Project_RenumberBusTracks(QZPROJECT* /*project*/, tQZLIST* channels) {
  if (!channels) return S_OK;
  std::vector<Placed> placed;
  try {
    for (int32_t i = 0; i < channels->count; ++i) {
      MixerChannel* channel = *QzList_Item<MixerChannel*>(channels, i);
      if (channel && channel->GetTimelinePosition() >= 0) placed.push_back({channel, channel->GetTimelinePosition()});
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  // Stable: channels at one position keep their list order.
  std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) { return a.position < b.position; });
  for (size_t i = 0; i < placed.size(); ++i) placed[i].channel->SetTimelinePosition(static_cast<int32_t>(i));
  return S_OK;
}

HRESULT Project_PlaceBusTracks(QZPROJECT* project, tQZLIST* channels, uint32_t options) {
  std::vector<MixerChannel*> all;
  try {
    all = AudioChannels(channels);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  ClearVideoBusPositions(channels);
  const int32_t groupKinds[4] = {kMixerSoftSynth, kMixerFxSend, kMixerInputBus, kMixerBus};
  int32_t counts[4] = {};
  bool missing[4] = {};
  bool masterMissing = false, haveMaster = false;
  // Counts the placed channels. The last section uses it as the next position at the end and
  // raises it with every channel it places.
  int32_t b = 0;
  for (MixerChannel* channel : all) {
    const bool placed = channel->GetTimelinePosition() >= 0;
    if (placed) ++b;
    if (channel->GetKind() == kMixerMaster) {
      haveMaster = true;
      masterMissing = masterMissing || !placed;
    }
    for (int g = 0; g < 4; ++g)
      if (channel->GetKind() == groupKinds[g]) {
        ++counts[g];
        missing[g] = missing[g] || !placed;
      }
  }

  // A full numbering is also chosen when the master has no position and every group that has
  // channels lacks at least one. A single group that is completely placed counts as an existing
  // layout to be kept.
  bool fresh = haveMaster && masterMissing;
  for (int g = 0; g < 4 && fresh; ++g)
    if (counts[g] > 0 && !missing[g]) fresh = false;
  if ((options & kPlaceAssignAll) || fresh) {
    // With two soft synths, one bus and a master, the master gets 0, the synths 1 and 2 and the
    // bus 3. With kPlaceMasterLast the synths get 0 and 1, the bus 2 and the master 3.
    int32_t next = (options & kPlaceMasterLast) ? 0 : 1;
    for (int g = 0; g < 4; ++g)
      for (MixerChannel* channel : all)
        if (channel->GetKind() == groupKinds[g]) channel->SetTimelinePosition(next++);
    for (MixerChannel* channel : all)
      if (channel->GetKind() == kMixerMaster) channel->SetTimelinePosition((options & kPlaceMasterLast) ? next++ : 0);
    return S_FALSE;
  }

  if (options & kPlaceCloseGaps) {
    // Move everything above the highest free position down until no position is free.
    for (size_t round = 0; round <= all.size() + 1; ++round) {
      int32_t highest = -1;
      for (MixerChannel* channel : all) highest = std::max(highest, channel->GetTimelinePosition());
      int32_t freePosition = -1;
      // Searches downward from just below the highest position, and a round lowers what lies above
      // the find by one: 0, 2, 5 finds 4 free and becomes 0, 2, 4. Unplaced channels sit at -1,
      // below any free position, so they are not moved.
      for (int32_t p = highest - 1; p >= 0 && freePosition < 0; --p) {
        bool held = false;
        for (MixerChannel* channel : all) held = held || channel->GetTimelinePosition() == p;
        if (!held) freePosition = p;
      }
      if (freePosition < 0) break;
      for (MixerChannel* channel : all)
        if (channel->GetTimelinePosition() >= freePosition)
          channel->SetTimelinePosition(channel->GetTimelinePosition() - 1);
    }
    return S_OK;
  }

  const int32_t starts[3] = {0, counts[0], counts[0] + counts[1]};
  for (int g = 0; g < 4; ++g) {
    // f is the row to insert at, separate from the position b a channel is given. Groups start
    // after the expected size of those before them, buses at the last placed row. Passing a placed
    // channel of the group moves f just behind it: with b = 3 and a bus at 1, the next new bus
    // gets position 3 and asks for row 2.
    int32_t f = g < 3 ? starts[g] : b - 1;
    if (f < 0) f = 0;
    for (MixerChannel* channel : all) {
      if (channel->GetKind() != groupKinds[g]) continue;
      const int32_t h = channel->GetTimelinePosition();
      if (h >= 0) {
        f = std::min(std::max(h + 1, 0), b);
        continue;
      }
      // The end position is set before the row is requested, so the channel counts as placed even
      // if there is no project or timeline or the insertion fails. f moves on only after a
      // successful insertion, which keeps several new channels of a group in list order.
      channel->SetTimelinePosition(b);
      if (project) {
        ChannelComponentFindArgs find{project, channel, kContextBusTrack, TRUE};
        auto* context = static_cast<STrackViewBusContext*>(Channel_FindComponent(&find));
        if (context && TrackView_Current && SUCCEEDED(Timeline_InsertBusTrackRow(TrackView_Current, context, f))) ++f;
      }
      ++b;
    }
  }
  return S_FALSE;
}
