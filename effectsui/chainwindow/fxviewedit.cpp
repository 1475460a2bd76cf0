// The editing half of the plug-in chain window: the strip's entries, choosing
// the current plug-in, and the edits (bypass, move, remove, add, drop), each
// one undo step named after its plug-in with the audio held around it.
#include <windowsx.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <utility>
#include <vector>

#include "effectsui/chainwindow/fxview.h"
#include "effectsui/chainwindow/fxviewrecord.h"
#include "effectsui/controls/fxviewstrip.h"
#include "effectsui/chainwindow/fxviewtext.h"
#include "effectsui/chains/fxchainhelpers.h"
#include "effectsui/plugintree/pluginnames.h"
#include "effectsui/chains/fxviewcontext.h"
#include "effectsui/plugintree/pluginchooser.h"
#include "effectsui/plugintree/pluginexplorer.h"
#include "effectsui/plugintree/pluginpackages.h"
#include "effectsui/plugintree/plugintree.h"
#include "kernel/audio/qzaudiofx.h"
#include "kernel/mixer/qzmixer.h"
#include "kernel/text/qzerrortext.h"
#include "kernel/text/qzprintf.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/vocabulary/results.h"
#include "model/core/track.h"
#include "model/edit/buses.h"
#include "model/mixer/trackfx.h"
#include "kernel/ui/qzmenuchooser.h"
#include "kernel/base/qzservice.h"

namespace {

// Carries out the structural and bypass edits of the plug-in chain and keeps the strip in step
// with the graph. An edit first commits parameter changes still pending against the snapshot, then
// opens an undo step, changes the graph, moves the automation envelopes to match, commits the
// graph and closes the step, cancelled if the change failed. The strip is then refilled, and after
// structural edits a plug-in is selected again, which takes a new snapshot and reloads the
// property pages. The window's commands and strip notifications revalidate the graph before they
// act, because undo or redo may have replaced it. The shared state is in FxViewRecord: the counted
// graph reference, the current index, the number of strip entries and the snapshot.
constexpr UINT IDS_FX_CHOOSER_TITLE = 16883;
constexpr UINT IDS_FX_NO_ROOM = 16587;
constexpr UINT IDS_FX_NOT_REGISTERED = 16555;
constexpr UINT IDS_FX_INSERT_FAILED = 16556;
constexpr UINT IDS_FX_SOME_ADDED = 16562;
constexpr UINT IDS_FX_NONE_ADDED = 16561;
constexpr UINT IDS_FX_SEND_PACKAGE_EMPTY = 16563;
// Bounds the block of menu command ids that stand for plug-ins: ids from kCmdFxSelectFirst up to
// 199 above it are read as a selection.
constexpr int kMenuSelectLimit = 200;

QzService<IQzMenuChooser> g_menuChooser;  // none: the system's popup menu


// The result is a counted reference that the caller must release. Null covers a missing graph, a
// negative index and a failed lookup, so callers can pass an unchecked index.
IQzAudioFilter* NodeAt(FxViewRecord* v, int index) {
  IQzAudioFilter* plugin = nullptr;
  if (!v->graph || index < 0 || FAILED(Graph_GetPlugIn(v->graph, &plugin, index))) return nullptr;
  return plugin;
}

std::wstring NameAt(FxViewRecord* v, int index) {
  wchar_t name[64];
  FxChain_PlugInDisplayName(v->graph, index, name, 64);
  return name;
}

// Names a plug-in by class, so it also works for one that is not in the graph yet. A class without
// a node gets the fallback text instead of an empty name.
std::wstring NameOfClass(const CLSID& id) {
  wchar_t name[64];
  const QZPLUGINNODE* node = QzPlugIn_FindNode(id);
  PlugInName_GetDisplayName(node ? node->name : FxText(16882, L"(Not registered)"), name, 64);
  return name;
}

// The position among all of the graph's entries (position filters too) of a plug-in index.
int EntryPosition(CQzAudioGraph* graph, int plugInIndex) {
  // Converts between two ways of counting: the window counts plug-ins only, the graph's edit calls
  // count position filters as well. With entries [position filter, A, position filter, B], plug-in
  // 1 is B and the result is 3. An index past the last plug-in gives the total number of entries,
  // and a failed enumeration gives the index back unchanged.
  CQzAudioFilterEnum* walk = nullptr;
  if (FAILED(graph->EnumFilters(&walk)) || !walk) return plugInIndex;
  int position = 0, plugIns = 0, found = -1;
  IQzAudioFilter* filter = nullptr;
  ULONG fetched = 0;
  while (walk->Next(1, &filter, &fetched) == S_OK && fetched == 1) {
    const bool plugIn = !filter->IsPositionFilter();
    filter->Release();
    // The counter advances for plug-ins only, because the && skips the increment for a position
    // filter; position below counts both.
    if (plugIn && plugIns++ == plugInIndex) {
      found = position;
      break;
    }
    ++position;
  }
  walk->Release();
  return found >= 0 ? found : position;
}

// A track's chain is committed through the track, which replaces the direct commit of the graph.
// Other targets, and a track whose context has no owner, commit the graph itself.
void CommitGraph(FxViewRecord* v) {
  if (v->kind == kFxTargetTrack && v->context) {
    if (auto* track = static_cast<QZTRACK*>(v->context->GetOwner())) {
      Track_CommitAudioFxChain(track);
      return;
    }
  }
  if (v->graph) v->graph->Commit();
}

// The step is opened only if the context has an undo operation for this kind of edit. Call it
// before the graph changes, so that the step can record the earlier chain.
void BeginEdit(FxViewRecord* v, int which, int index, FxStepKind step, const std::wstring& name) {
  const std::wstring text = FxViewText_Step(step, name.c_str());
  if (v->context && v->context->GetUndoOperation(which)) v->context->BeginUndoStep(which, index, which != kFxUndoChainEdit, text.c_str());
}

// A cancelled step ends quietly: neither the chain change nor the control surfaces are notified,
// since the edit does not stand.
void EndEdit(FxViewRecord* v, BOOL cancelled) {
  if (!v->context) return;
  v->context->EndUndoStep(cancelled);
  if (!cancelled) {
    v->context->NoteChainChanged();
    v->context->NotifyControlSurfaces();
  }
}

void AfterStructuralEdit(FxViewRecord* v, int select) {
  // The strip must be filled first, because that sets v->entries, which the clamp below relies on.
  // With 3 entries a request for 5 selects 2; with an empty chain the result is -1, no selection.
  FxView_FillStrip(v);
  v->current = -1;
  FxView_SelectPlugIn(v, v->entries > 0 ? (select < v->entries ? select : v->entries - 1) : -1);
  FxView_RememberIndex(v->kind, v->current);
  FxView_UpdateButtons(v);
  FxView_Layout(v);
  if (v->context) v->context->MarkProjectChanged();
}

void ToggleBypass(FxViewRecord* v, int index, BOOL bypass) {
  IQzAudioFilter* node = NodeAt(v, index);
  if (!node) return;
  // Parameter changes made before the click get their own undo step here, ahead of the bypass
  // step, so that undoing the bypass leaves them alone.
  FxView_CommitPending(v);
  BeginEdit(v, kFxUndoBypass, index, bypass ? kFxStepBypass : kFxStepEnable, NameAt(v, index));
  node->SetBypass(bypass);
  node->Release();
  CommitGraph(v);
  EndEdit(v, FALSE);
  // Takes a new baseline after the bypass. It is the current plug-in that is recorded, which need
  // not be the one at index.
  FxView_SnapshotAt(v, v->current);
  FxView_FillStrip(v);
  InvalidateRect(v->client, nullptr, TRUE);
  if (v->context) v->context->MarkProjectChanged();
}

void Move(FxViewRecord* v, int from, int to) {
  // Both indexes are checked against the live graph, so a drag that ends outside the chain or on
  // its starting place does nothing and leaves no undo step.
  if (!v->graph || from < 0 || to < 0 || from >= v->graph->Count() || to >= v->graph->Count() || from == to) return;
  FxView_CommitPending(v);
  const int count = v->graph->Count();
  BeginEdit(v, kFxUndoChainEdit, from, kFxStepMove, NameAt(v, from));
  v->context->HoldAudio();
  // The arguments are the old index, the new index and the plug-in count before the change.
  // Elsewhere in this file -1 as the old index means an insertion, and -1 as the new one a
  // removal.
  v->context->MoveEnvelopes(from, to, count);
  // Both positions are worked out before the graph is altered, so they refer to the same, unmoved
  // order.
  const HRESULT hr = v->graph->MoveFilter(EntryPosition(v->graph, from), EntryPosition(v->graph, to));
  CommitGraph(v);
  v->context->ResumeAudio();
  EndEdit(v, FAILED(hr));
  AfterStructuralEdit(v, to);
}

// True means go ahead. The question is put only when the plug-in has envelopes that would be lost
// with it.
bool ConfirmRemove(FxViewRecord* v, int index) {
  if (!v->context || !v->context->HasEnvelopesForPlugIn(index)) return true;
  return PlugInChooser_ConfirmEnvelopeLoss(v->strip, nullptr) != FALSE;
}

// An assignable FX send is there for its effects: one left without any
// goes from the project (its own undo step) and the window shows nothing.
bool IsFxSend(FxViewRecord* v) {
  return v->context && v->context->GetKind() == kFxContextBus && v->context->GetBusKind() == kMixerFxSend;
}

// Opens no step through BeginEdit, unlike the other edits. On success the window has been switched
// to showing no context, so callers return without refreshing the strip; on failure the error has
// already been shown and the window stays on the send.
bool RemoveFxSend(FxViewRecord* v) {
  auto* send = static_cast<MixerChannel*>(v->context->GetOwner());
  QZPROJECT* project = v->context->GetProject();
  if (!send || !project) return false;
  FxView_CommitPending(v);
  v->context->HoldAudio();
  const HRESULT hr = Project_RemoveBus(project, send->GetIndex(), kMixerFxSend, TRUE);
  // Audio resumes before the result is tested, so the failure path is covered too and the message
  // box does not wait with the audio held.
  v->context->ResumeAudio();
  if (FAILED(hr)) {
    QzErrorHandler_MsgBox(v->frame, MB_ICONWARNING, 0, hr, nullptr, 0);
    return false;
  }
  v->context->MarkProjectChanged();
  FxView_ShowNoContext(v);
  return true;
}

void Remove(FxViewRecord* v, int index) {
  // This reference is kept across the confirmation and passed to RemoveFilter, so each way out
  // below has to release it.
  IQzAudioFilter* node = NodeAt(v, index);
  if (!node) return;
  if (!ConfirmRemove(v, index)) {
    node->Release();
    return;
  }
  // A count below 2 means this is the send's last plug-in, so the send itself is removed instead
  // of being left with an empty chain.
  if (IsFxSend(v) && v->graph->Count() < 2) {
    node->Release();
    RemoveFxSend(v);
    return;
  }
  FxView_CommitPending(v);
  const int count = v->graph->Count();
  BeginEdit(v, kFxUndoChainEdit, index, kFxStepRemove, NameAt(v, index));
  v->context->HoldAudio();
  const HRESULT hr = v->graph->RemoveFilter(node);
  node->Release();
  v->context->MoveEnvelopes(index, -1, count);
  CommitGraph(v);
  v->context->ResumeAudio();
  // Stricter than a FAILED test: a success code other than S_OK also cancels the step.
  EndEdit(v, hr != S_OK);
  // Selects the plug-in before the removed one: removing index 3 selects 2, while removing index 1
  // or 0 selects 0.
  AfterStructuralEdit(v, index - 1 > 0 ? index - 1 : 0);
}

// Applies a dropped plug-in's saved state to the plug-in at the index.
void LoadState(FxViewRecord* v, int index, const FxViewDropState* state) {
  // Without saved state the plug-in keeps the settings it was created with. This is the usual case
  // for a plain drop, where Insert passes null.
  if (!state || !state->bytes || !state->size) return;
  IQzAudioFilter* plugin = NodeAt(v, index);
  IStream* stream = nullptr;
  // TRUE hands the memory block to the stream, so releasing the stream frees it too.
  if (plugin && SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) {
    ULONG written = 0;
    stream->Write(state->bytes, state->size, &written);
    LARGE_INTEGER zero{};
    // Writing leaves the stream position at the end; without the rewind the plug-in would find
    // nothing to read.
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    AudioFx_LoadState(plugin, stream);
    stream->Release();
  }
  if (plugin) plugin->Release();
}

// Inserts the classes at the plug-in position; the number inserted. Errors go to the details.
int Insert(FxViewRecord* v, const CLSID* classes, const FxViewDropState* states, int count, int position,
           HRESULT* firstError) {
  // Opens no undo step of its own: the caller has to have one open, and has to pass firstError set
  // to S_OK, since only the first failure is stored there.
  const int before = v->graph->Count();
  const DWORD maximum = v->graph->GetProperty(QZAUDIOGRAPH_PROP_MAXFILTERS);
  // A maximum of 0 or -1 counts as no limit set by the graph, and the strip's capacity is used
  // instead. With a maximum of 8 and 6 plug-ins present, room is 2 and a third class is reported
  // as not fitting. If room is zero or less, the first class is already turned down.
  const int room = maximum == 0 || maximum == static_cast<DWORD>(-1) ? kFxStripMaxEntries - before
                                                                      : static_cast<int>(maximum) - before;
  if (position < 0 || position > before) position = before;
  int added = 0;
  bool held = false;
  for (int i = 0; i < count; ++i) {
    const std::wstring name = NameOfClass(classes[i]);
    if (added >= room) {
      QzErrorHandler_DetailsAddString(QZ_E_FXCHAINFULL, QzFormat(FxText(IDS_FX_NO_ROOM, L"%s: the chain is full."), name.c_str()).c_str());
      if (*firstError == S_OK) *firstError = QZ_E_FXCHAINFULL;
      // Carries on instead of leaving the loop, so that each class without room is named in the
      // details.
      continue;
    }
    // The hold is taken at the first class that has room, so a drop on a full chain does not touch
    // the audio. It is paired with the resume after the loop, and nests inside the hold
    // ReplaceChain already has.
    if (!held) {
      v->context->HoldAudio();
      held = true;
    }
    // Worked out anew for each class, because earlier insertions shift the entries. -1 asks for
    // the end of the chain.
    const int at = position < v->graph->Count() ? EntryPosition(v->graph, position) : -1;
    const QZPLUGINNODE* node = QzPlugIn_FindNode(classes[i]);
    // A class without a node fails here as not registered, without a call to the graph.
    const HRESULT hr = node ? v->graph->AddByClassId(classes[i], node->name, at) : REGDB_E_CLASSNOTREG;
    // The last argument is the count just before this insertion. Adding two classes at position 1
    // of a chain of 3 gives (-1, 1, 3) and then (-1, 2, 4).
    if (SUCCEEDED(hr)) v->context->MoveEnvelopes(-1, position, before + added);
    if (FAILED(hr)) {
      const UINT id = hr == REGDB_E_CLASSNOTREG ? IDS_FX_NOT_REGISTERED : IDS_FX_INSERT_FAILED;
      QzErrorHandler_DetailsAddString(hr, QzFormat(FxText(id, L"%s could not be added."), name.c_str()).c_str());
      if (*firstError == S_OK) *firstError = hr;
      continue;
    }
    LoadState(v, position, states ? &states[i] : nullptr);
    // Advances only after a success, so the inserted plug-ins keep their given order and a failed
    // one leaves no gap.
    ++position;
    ++added;
  }
  if (held) {
    CommitGraph(v);
    v->context->ResumeAudio();
  }
  return added;
}

// The result tells three outcomes apart: S_OK when all classes went in, S_FALSE when some did, and
// the first error when none did. With three classes of which one is not registered, the summary is
// formatted with 2 and the result is S_FALSE.
HRESULT InsertAsOneStep(FxViewRecord* v, const CLSID* classes, const FxViewDropState* states, int count, int position) {
  if (!v->graph || !v->context || count <= 0) return E_INVALIDARG;
  FxView_CommitPending(v);
  const int before = v->graph->Count();
  // Insert makes the same correction on its own copy. It is needed here as well because this
  // position later selects the first plug-in inserted.
  if (position < 0 || position > before) position = before;
  BeginEdit(v, kFxUndoChainEdit, v->current, kFxStepAdd, NameOfClass(classes[0]));
  HRESULT error = S_OK;
  const int added = Insert(v, classes, states, count, position, &error);
  // If nothing went in, the step is cancelled, so a failed drop leaves no empty entry in the undo
  // history.
  EndEdit(v, added == 0);
  if (error != S_OK) {
    QzErrorHandler_DetailsAddString(error, QzFormat(added ? FxText(IDS_FX_SOME_ADDED, L"%d plug-ins were added.")
                                                          : FxText(IDS_FX_NONE_ADDED, L"No plug-in was added."),
                                                    added).c_str());
    QzErrorHandler_MsgBox(v->frame, MB_ICONWARNING, 0, error, nullptr, 0);
  }
  if (added) AfterStructuralEdit(v, position);
  return added ? (error == S_OK ? S_OK : S_FALSE) : error;
}

// The package's plug-ins with their states, read from the store; S_FALSE
// when plug-ins of it are not installed here (they are left out and named
// in the error details), a failure when the package cannot be read.
HRESULT ReadPackage(const FxPackageInfo& info, std::vector<PackageMember>* members) {
  // Plug-ins that were left out are recognised by the details list growing during the read.
  // Counting from its present length keeps entries from earlier work out of the verdict.
  const int details = QzErrorHandler_DetailsCount();
  const HRESULT hr = FxPackage_ReadMembers(info, members);
  if (FAILED(hr)) return hr;
  return QzErrorHandler_DetailsCount() > details ? S_FALSE : S_OK;
}

// Replaces the chain by the members as one undo step; the number inserted.
int ReplaceChain(FxViewRecord* v, const std::vector<PackageMember>& members, const wchar_t* name) {
  FxView_CommitPending(v);
  BeginEdit(v, kFxUndoChainEdit, v->current, kFxStepPackage, name);
  v->context->HoldAudio();
  // Goes from the end so that the remaining indexes stay valid and i + 1 is the count before each
  // removal: a chain of 3 gives (2, -1, 3), (1, -1, 2) and (0, -1, 1).
  for (int i = v->graph->Count() - 1; i >= 0; --i) {
    IQzAudioFilter* node = NodeAt(v, i);
    if (!node) continue;
    v->graph->RemoveFilter(node);
    node->Release();
    v->context->MoveEnvelopes(i, -1, i + 1);
  }
  std::vector<CLSID> classes;
  // Runs parallel to classes, entry by entry. The byte pointers refer to the members' own buffers,
  // so members has to stay unchanged until Insert returns.
  std::vector<FxViewDropState> states;
  for (const PackageMember& m : members) {
    classes.push_back(m.classId);
    states.push_back(FxViewDropState{m.state.empty() ? nullptr : m.state.data(), static_cast<uint32_t>(m.state.size())});
  }
  HRESULT error = S_OK;
  const int added = classes.empty() ? 0 : Insert(v, classes.data(), states.data(), static_cast<int>(classes.size()), 0, &error);
  if (error != S_OK) QzErrorHandler_DetailsTake();  // a plug-in that would not go in: the chain holds the others
  // Insert commits only if it got as far as adding something. This commit covers a package that
  // contributed nothing, where the removals alone must still take effect.
  CommitGraph(v);
  v->context->ResumeAudio();
  // The step is kept even if no plug-in went in, since emptying the chain is itself a change that
  // undo must be able to take back.
  EndEdit(v, FALSE);
  return added;
}

void ShowMenu(FxViewRecord* v, int index) {
  IQzAudioFilter* node = NodeAt(v, index);
  if (!node) return;
  // Read before the menu opens, so that no reference to the plug-in is held while the menu is up.
  // The same value decides the check mark and what the Bypass command does.
  const bool bypassed = node->GetBypass() != FALSE;
  node->Release();
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING | (bypassed ? MF_CHECKED : 0), kCmdFxBypass, FxText(18104, L"Bypass"));
  AppendMenuW(menu, MF_STRING | (index < 1 ? MF_GRAYED : 0), kCmdFxMoveLeft, FxText(18105, L"Move Left"));
  AppendMenuW(menu, MF_STRING | (index >= v->entries - 1 ? MF_GRAYED : 0), kCmdFxMoveRight,
              FxText(18106, L"Move Right"));
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, kCmdFxRemove, FxText(18107, L"Remove"));
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  for (int i = 0; i < v->entries; ++i) {
    // The command id carries the index, and the default case below subtracts kCmdFxSelectFirst to
    // get it back.
    AppendMenuW(menu, MF_STRING, kCmdFxSelectFirst + i, NameAt(v, i).c_str());
    if (i == index) CheckMenuRadioItem(menu, kCmdFxSelectFirst + i, kCmdFxSelectFirst + i, kCmdFxSelectFirst + i, MF_BYCOMMAND);
  }
  // The position of the message being handled, in screen coordinates. The GET_X_LPARAM and
  // GET_Y_LPARAM macros keep the sign, which matters on a monitor to the left of or above the
  // primary one.
  const DWORD at = GetMessagePos();
  const UINT chosen =
      QzMenu_Choose(g_menuChooser.Installed(), menu, v->client, POINT{GET_X_LPARAM(at), GET_Y_LPARAM(at)}, TPM_RIGHTBUTTON);
  DestroyMenu(menu);
  switch (chosen) {
    case 0: break;
    case kCmdFxBypass: ToggleBypass(v, index, !bypassed); break;
    case kCmdFxMoveLeft: Move(v, index, index - 1); break;
    case kCmdFxMoveRight: Move(v, index, index + 1); break;
    case kCmdFxRemove: Remove(v, index); break;
    default:
      // The id must lie in the selection block and also name an entry the strip shows.
      if (chosen >= kCmdFxSelectFirst && chosen < kCmdFxSelectFirst + kMenuSelectLimit &&
          static_cast<int>(chosen - kCmdFxSelectFirst) < v->entries) {
        FxView_CommitPending(v);
        FxView_SelectPlugIn(v, static_cast<int>(chosen - kCmdFxSelectFirst));
        FxView_RememberIndex(v->kind, v->current);
      }
      break;
  }
}

}  // namespace

// Rebuilds the strip from the graph and sets v->entries, the limit FxView_SelectPlugIn checks
// against. A chain longer than kFxStripMaxEntries is cut off, so v->entries can be less than the
// graph's count. v->current is not corrected here.
void FxView_FillStrip(FxViewRecord* v) {
  FxStripEntries entries{};
  entries.size = sizeof entries;
  const int count = v->graph ? v->graph->Count() : 0;
  for (int i = 0; i < count && i < kFxStripMaxEntries; ++i) {
    FxStripEntry& e = entries.entries[entries.count++];
    FxChain_PlugInDisplayName(v->graph, i, e.name, 32);
    e.index = i;
    IQzAudioFilter* node = NodeAt(v, i);
    e.bypassed = node && node->GetBypass() ? 1 : 0;
    if (node) node->Release();
  }
  entries.flags = (entries.count > 1 ? 1u : 0u) | 6u;
  v->entries = entries.count;
  SendMessageW(v->strip, kFxStripSetEntries, 0, reinterpret_cast<LPARAM>(&entries));
  SendMessageW(v->strip, kFxStripSelect, static_cast<WPARAM>(v->current), 0);
}

// An index outside the strip's entries selects nothing (-1). Pending changes have to be committed
// before the call, because the snapshot is replaced here. v->current is set first, since the
// snapshot and the pages are taken from it.
void FxView_SelectPlugIn(FxViewRecord* v, int index) {
  v->current = index >= 0 && index < v->entries ? index : -1;
  SendMessageW(v->strip, kFxStripSelect, static_cast<WPARAM>(v->current), 0);
  FxView_SnapshotAt(v, v->current);
  FxView_LoadPages(v);
  FxView_FillPresets(v, nullptr);
  FxView_UpdateButtons(v);
  // The window grows to show the plug-in's pages; with Shift it takes their size exactly.
  FxView_Layout(v);
  FxView_FitToPages(v, (GetKeyState(VK_SHIFT) & 0x8000) != 0);
}

// The closing half of the snapshot pair: differences from the baseline taken by FxView_SnapshotAt
// go into the undo history. A null record or a closing window is skipped, so callers need not test
// for either.
void FxView_CommitPending(FxViewRecord* v) {
  if (v && !v->closing) FxChainSnapshot_Commit(&v->snapshot, v->context, v->graph);
}

void FxView_SnapshotAt(FxViewRecord* v, int index) {
  if (v && !v->closing) FxChainSnapshot_Take(&v->snapshot, v->graph, index);
}

// The chain window's side of the chooser: the graph's chain exchange, with
// the window's undo step opened at the chooser's first change (named after
// it) so that the step records the chain as it was.
class UndoingOwner final : public IChooserChainOwner {
 public:
  UndoingOwner(FxViewRecord* view, IChooserChainOwner* inner) : view_(view), inner_(inner) {}
  HRESULT GetChain(ChainDesc** out) override { return inner_->GetChain(out); }
  HRESULT SetChain(const ChainDesc* desc) override {
    // Runs once per chooser session. Later calls go straight through, so all of the chooser's
    // changes fall into one undo step.
    if (!opened_) {
      opened_ = true;
      // Must come before the inner SetChain: it compares the new description with the graph, which
      // still holds the old chain at this point.
      const std::pair<FxStepKind, std::wstring> step = FirstChange(desc);
      BeginEdit(view_, kFxUndoChainEdit, view_->current, step.first, step.second);
      view_->context->HoldAudio();
      held_ = true;
    }
    return inner_->SetChain(desc);
  }
  int PlugInCount() override { return inner_->PlugInCount(); }
  HRESULT GetPersist(IPersistStream** out) override { return inner_->GetPersist(out); }
  CQzAudioGraph* Graph() override { return inner_->Graph(); }
  bool Opened() const { return opened_; }
  // Ends the hold taken at the first change and may be called again without effect. opened_ stays
  // set, because FxView_RunChooser still needs to know that there is a step to close.
  void Resume() {
    if (held_) view_->context->ResumeAudio();
    held_ = false;
  }

 private:
  // What the first change does: the first class added, else the first removed, else a move.
  std::pair<FxStepKind, std::wstring> FirstChange(const ChainDesc* desc) {
    std::vector<CLSID> before;
    for (int i = 0; i < view_->graph->Count(); ++i) {
      IQzAudioFilter* plugin = NodeAt(view_, i);
      CLSID id{};
      if (plugin) {
        plugin->GetClassId(&id);
        plugin->Release();
      }
      // A plug-in that could not be fetched is entered as a zero class id, so that positions in
      // before still match the graph's indexes.
      before.push_back(id);
    }
    std::vector<CLSID> after;
    for (int i = 0; i < desc->count; ++i) after.push_back(QzList_Item<ChainDescEntry>(desc->entries, i)->classId);
    // Takes its second list by value and strikes out each match, so duplicates are counted: from
    // {A} to {A, A}, the second A finds no partner and is reported as added.
    auto missingFrom = [](const std::vector<CLSID>& from, std::vector<CLSID> in, CLSID* found) {
      for (const CLSID& id : from) {
        auto at = std::find_if(in.begin(), in.end(), [&](const CLSID& x) { return IsEqualCLSID(x, id) != FALSE; });
        if (at == in.end()) {
          *found = id;
          return true;
        }
        in.erase(at);
      }
      return false;
    };
    CLSID id{};
    if (missingFrom(after, before, &id)) return {kFxStepAdd, NameOfClass(id)};
    if (missingFrom(before, after, &id)) return {kFxStepRemove, NameOfClass(id)};
    // Both lists now hold the same classes, so only their order can differ. From A, B, C to B, A,
    // C the first difference is at 0 and the step is named after B.
    for (size_t i = 0; i < before.size() && i < after.size(); ++i)
      if (!IsEqualCLSID(before[i], after[i])) return {kFxStepMove, NameOfClass(after[i])};
    // Same classes in the same order: the change lies elsewhere, and the step takes the first
    // plug-in's name, or none for an empty chain.
    return {kFxStepChange, after.empty() ? std::wstring() : NameOfClass(after.front())};
  }
  FxViewRecord* view_;
  // Not owned: FxView_RunChooser frees it after the chooser has closed.
  IChooserChainOwner* inner_;
  bool opened_ = false;
  bool held_ = false;
};

BOOL FxView_RunChooser(FxViewRecord* v, int32_t* chosen) {
  if (!v->graph || !v->context) return FALSE;
  FxView_CommitPending(v);
  wchar_t title[400];
  swprintf(title, 400, FxText(IDS_FX_CHOOSER_TITLE, L"Plug-In Chooser - %ls"), v->name);
  IChooserChainOwner* graphOwner = ChooserOwner_ForGraph(v->graph, v->context);
  if (!graphOwner) return FALSE;
  UndoingOwner owner(v, graphOwner);
  ChainDesc* desc = nullptr;
  ChooserChain* chain = nullptr;
  HRESULT hr = graphOwner->GetChain(&desc);
  if (SUCCEEDED(hr)) hr = PlugInChooser_ChainFromDesc(desc, &chain, TRUE);
  ChainDesc_Free(desc, TRUE);
  int32_t selected = v->current >= 0 ? v->current : 0;
  // Paired with the FALSE call further down. There is no return between the two, and one added
  // there would leave the refresh deferred.
  FxView_DeferRefresh(TRUE);
  if (SUCCEEDED(hr)) hr = PlugInChooser_Open(v->frame, title, kViewAudio, chain, &owner, 1, &selected, v->context, TRUE);
  PlugInChooser_FreeChain(chain, TRUE);
  owner.Resume();
  const bool accepted = hr == S_OK;
  // A send the chooser left without effects goes: the chooser's step is
  // rolled back first, so that the removal keeps the send as it was.
  const bool sendEmptied = accepted && IsFxSend(v) && v->graph->Count() == 0;
  // If the chooser changed nothing, no step was opened and there is nothing to close. Marked
  // envelopes are purged only on acceptance, and before EndEdit so that it happens inside the
  // step.
  if (owner.Opened()) {
    if (accepted) v->context->PurgeMarkedEnvelopes();
    CommitGraph(v);
    EndEdit(v, accepted && !sendEmptied ? FALSE : TRUE);
  }
  ChooserOwner_Free(graphOwner);
  // E_ABORT is passed over without a message.
  if (FAILED(hr) && hr != E_ABORT) QzErrorHandler_MsgBox(v->frame, MB_ICONWARNING, 0, hr, nullptr, 0);
  if (accepted) PlugInTree_UpdateAutomatable(v->graph);
  if (chosen) *chosen = selected;
  FxView_DeferRefresh(FALSE);
  if (sendEmptied) {
    RemoveFxSend(v);
    return TRUE;
  }
  // A cancelled chooser also needs the refresh if it had made changes, because cancelling the step
  // puts the earlier chain back.
  if (accepted || owner.Opened()) {
    FxView_FillStrip(v);
    v->current = -1;
    const int entries = v->entries;
    FxView_SelectPlugIn(v, entries > 0 ? std::min(selected, entries - 1) : -1);
    FxView_UpdateButtons(v);
    FxView_Layout(v);
    if (accepted) v->context->MarkProjectChanged();
  }
  return accepted ? TRUE : FALSE;
}

// Brings the window back in line with its owner. If the context finds no owner or no graph, the
// window is left as it stands.
void FxView_Revalidate(FxViewRecord* v) {
  if (!v || !v->context || v->closing) return;
  v->context->Relocate();
  if (!v->context->GetOwner()) return;
  CQzAudioGraph* graph = v->context->GetGraph();
  if (!graph) return;
  // GetGraph hands out a counted reference. For an unchanged chain it is surplus and is dropped;
  // otherwise the window keeps it in place of the old one.
  if (graph == v->graph) {
    graph->Release();
    return;
  }
  // Undo or redo gave the owner another chain: show that one.
  if (v->graph) v->graph->Release();
  v->graph = graph;
  // The old snapshot describes the replaced chain and is emptied before anything could commit it
  // against the new one.
  v->snapshot = FxChainSnapshot{};
  const int keep = v->current;
  FxView_FillStrip(v);
  v->current = -1;
  // Keeps the selection where it can: with index 3 selected and a new chain of 2, it becomes 1.
  FxView_SelectPlugIn(v, keep < v->entries ? keep : v->entries - 1);
  FxView_UpdateButtons(v);
  InvalidateRect(v->client, nullptr, TRUE);
}

LRESULT FxView_OnClientCommand(FxViewRecord* v, WORD id, WORD code) {
  FxView_Revalidate(v);
  switch (id) {
    case kFxIdStrip: {
      // For the strip and the page tabs the code word carries the index instead of a notification
      // code.
      const int index = static_cast<int>(code);
      // Selecting the same plug-in again would release and recreate its page for nothing.
      if (v->current >= 0 && index == v->current) return 0;
      FxView_CommitPending(v);
      FxView_SelectPlugIn(v, index);
      FxView_RememberIndex(v->kind, v->current);
      return 0;
    }
    case kFxIdChooser:
      if (code == BN_CLICKED) FxView_RunChooser(v, nullptr);
      return 0;
    case kFxIdRemove:
      if (code == BN_CLICKED && v->current >= 0) Remove(v, v->current);
      return 0;
    case kFxIdPageTabs: {
      const int index = static_cast<int>(code);
      // A click on the tab already chosen still counts when no page is showing, so a page that
      // failed to open can be tried again.
      if (index != v->pageIndex || !v->page) {
        FxView_SelectPage(v, index);
        FxView_Layout(v);
      }
      return 0;
    }
    case kFxIdPresets:
      if (code == CBN_SELCHANGE) FxView_ApplyPreset(v);
      if (code == CBN_DROPDOWN) FxView_WidenPresetList(v);
      if (code == CBN_KILLFOCUS) FxView_RenameVstProgram(v);
      return 0;
    case kFxIdOpenVstProgram:
    case kFxIdSaveVstProgram:
    case kFxIdOpenVstBank:
    case kFxIdSaveVstBank:
      if (code == BN_CLICKED) FxView_VstFileCommand(v, id);
      return 0;
    case kFxIdSavePreset:
      if (code == BN_CLICKED) FxView_SavePreset(v);
      return 0;
    case kFxIdDeletePreset:
      if (code == BN_CLICKED) FxView_DeletePreset(v);
      return 0;
    case kFxIdHelp:
      if (code == BN_CLICKED) FxView_ShowHelp(v);
      return 0;
    case kFxIdAutomation:
      if (code == BN_CLICKED) FxView_ConfigureAutomation(v);
      return 0;
    case kFxIdAutomationBypass:
      if (code == BN_CLICKED) FxView_ToggleAutomationBypass(v);
      return 0;
    case kFxIdSendMute:
    case kFxIdSendSolo:
      if (code == BN_CLICKED) FxView_ToggleSendSwitch(v, id);
      return 0;
    default:
      return 0;
  }
}

LRESULT FxView_OnStripNotify(FxViewRecord* v, const NMHDR* header) {
  // Comes before the use of any FxStripNotify field: only a notification from the strip is known
  // to have that larger structure behind its header.
  if (!header || header->idFrom != kFxIdStrip) return 0;
  const auto* n = reinterpret_cast<const FxStripNotify*>(header);
  FxView_Revalidate(v);
  switch (header->code) {
    case kFxStripRightClick: ShowMenu(v, n->index); return 1;
    case kFxStripDragged: Move(v, n->index, n->value); return 1;
    // The check mark means enabled, so a nonzero value turns bypass off.
    case kFxStripChecked: ToggleBypass(v, n->index, n->value ? FALSE : TRUE); return 1;
    default: return 0;
  }
}

HRESULT FxView_DropPlugIns(const CLSID* classes, int count, int position) {
  FxViewRecord* v = FxView_Record();
  if (!v || v->kind == kFxTargetNone) return E_UNEXPECTED;
  if (!classes || count <= 0) return E_INVALIDARG;
  return InsertAsOneStep(v, classes, nullptr, count, position);
}

// states runs parallel to classes and may be null, in which case the plug-ins go in with their
// initial settings.
HRESULT FxView_DropPlugInStates(const CLSID* classes, const FxViewDropState* states, int count, int position) {
  FxViewRecord* v = FxView_Record();
  if (!v || v->kind == kFxTargetNone) return E_UNEXPECTED;
  if (!classes || count <= 0) return E_INVALIDARG;
  return InsertAsOneStep(v, classes, states, count, position);
}

HRESULT FxView_ApplyPackage(const GUID& packageId, const wchar_t* name) {
  FxViewRecord* v = FxView_Record();
  if (!v || !v->graph || !v->context) return E_UNEXPECTED;
  if (v->kind != kFxTargetTrack && v->kind != kFxTargetBus && v->kind != kFxTargetFxSend) return E_INVALIDARG;
  FxPackageInfo info{};
  if (!FxPackage_FindById(packageId, &info)) {
    // For an unknown package the caller's id and name fill in, so that the question below can
    // still name it.
    info.id = packageId;
    lstrcpynW(info.name, name ? name : L"", kPlugInNameChars);
  }
  std::vector<PackageMember> members;
  const HRESULT read = ReadPackage(info, &members);
  // Both outcomes other than S_OK ask the user: a failed read and a package of which some plug-ins
  // are not installed. The chain is replaced only if the answer is to load what can be loaded.
  if (read != S_OK) {
    const int answer = FxPackageBox_AskAboutFailedLoad(v->frame, FAILED(read) ? read : QZ_E_FXNOTCREATED, info.name);
    if (answer == kPackageRemove) FxPackageBox_Remove(info.id, info.name);
    if (answer != kPackageLoadWhatCan) return S_FALSE;
    if (FAILED(read)) {
      FxPackageBox_ShowNoneLoaded(v->frame);  // a damaged package holds nothing to load
      return S_FALSE;
    }
  }
  const int added = ReplaceChain(v, members, info.name);
  if (added == 0 && IsFxSend(v)) {
    // An assignable FX send is there for its effects: the package left it none.
    if (RemoveFxSend(v))
      QzErrorHandler_ShowText(v->frame, nullptr,
                              FxText(IDS_FX_SEND_PACKAGE_EMPTY, L"None of the plug-ins of the package could be loaded. "
                                                                L"The assignable FX was removed."),
                              MB_OK | MB_ICONWARNING);
    // Skips the refresh below, because a removed send has already left the window without a
    // context.
    return S_OK;
  }
  if (added == 0) FxPackageBox_ShowNoneLoaded(v->frame);
  AfterStructuralEdit(v, 0);
  return S_OK;
}

void FxView_CommitChainUndo() { FxView_CommitPending(FxView_Record()); }

// To be called after FxView_CommitChainUndo when both are used: this one overwrites the baseline
// the commit works from.
void FxView_SnapshotChainForUndo() {
  if (FxViewRecord* v = FxView_Record()) FxView_SnapshotAt(v, v->current);
}

void FxView_NoteChainChanged() {
  FxViewRecord* v = FxView_Record();
  if (!v || !v->context) return;
  v->context->NoteChainChanged();
  // Switches to a replaced graph before the strip is filled, so that the entries come from the
  // chain now in use.
  FxView_Revalidate(v);
  FxView_FillStrip(v);
  InvalidateRect(v->client, nullptr, TRUE);
}

IQzMenuChooser* FxView_InstallMenuChooser(IQzMenuChooser* chooser) { return g_menuChooser.Install(chooser); }
