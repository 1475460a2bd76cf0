/*
 * Turns the compositing mode of a video track into menu commands, menu texts and undoable changes.
 * One row table ties the built-in modes to their commands and names; plug-in modes are numbered in
 * menus by their index in the overlay list but identified by GUID. The header menu is built for
 * the current mode, its returned command is decoded to a mode and GUID, and the setter applies
 * both. The setter asks first where motion keyframes would be lost, changes the mode and converts
 * the motion inside one undo step, then refreshes the compositing hierarchy and the view. The
 * preferences hold whether to ask.
 */
#include "timeline/headers/trackcompositingmode.h"
#include "timeline/headers/headerbuttonhold.h"

#include <utility>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/base/qzlist.h"
#include "kernel/dib/qzoverlay.h"
#include "kernel/text/qzlang.h"
#include "model/core/compositing.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/services/fxwindows.h"
#include "model/services/trackmotion.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/headers/tracklist.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "ui/dialogtemplatebuilder.h"

namespace {

constexpr int kTrackCompositingModeMenuTextChars = 260;
// Not a mode: a row with this value becomes a menu separator and is left out when mode indexes are
// counted.
constexpr int32_t kSeparatorRow = -2;
constexpr int kIdConfirmText = 1001;

// The rows of the mode menu in order; the model's built-in mode list has the
// same rows without the separator, so a row's place among the modes is its
// index there.
struct ModeRow {
  int32_t mode;
  UINT nameId;
  UINT command;
};
constexpr ModeRow kModeRows[] = {
    {QZCOMPMODE_3D_SOURCE_ALPHA, 2000, kCmdComposite3dSourceAlpha},
    {kSeparatorRow, 0, 0},
    {QZCOMPMODE_CUSTOM, 2001, kCmdCompositeCustom},
    {QZCOMPMODE_ADD, 2002, kCmdCompositeAdd},
    {QZCOMPMODE_SUBTRACT, 2003, kCmdCompositeSubtract},
    {QZCOMPMODE_MULTIPLY, 2004, kCmdCompositeMultiply},
    {QZCOMPMODE_SOURCE_ALPHA, 2005, kCmdCompositeSourceAlpha},
};

// Program strings of the confirmation.
enum : UINT {
  IDS_CONFIRM_TITLE = 46950,
  IDS_CONFIRM_INTO_3D = 46951,
  IDS_CONFIRM_OUT_OF_3D = 46952,
  IDS_CONFIRM_DONT_ASK = 46953,
};

// The built-in mode's place in the model's mode list, -1 for none.
int BuiltinIndex(int32_t mode) {
  // Only real modes advance the count: 3-D source alpha is 0, the separator takes no number,
  // custom is 1 and add is 2. Inserting or reordering rows therefore shifts the index handed to
  // the model.
  int index = 0;
  for (const ModeRow& row : kModeRows) {
    if (row.mode == kSeparatorRow) continue;
    if (row.mode == mode) return index;
    ++index;
  }
  return -1;
}

// A missing string becomes an empty one, so the result can go straight into window text, menu and
// copy calls.
const wchar_t* Text(UINT id) {
  const wchar_t* text = QzGetString(nullptr, id);
  return text ? text : L"";
}

// Lives on the stack of CompositingMode_Confirm while the modal dialog runs. The message is
// borrowed, and the dialog writes the state of the box back before it ends.
struct ConfirmState {
  const wchar_t* message;
  bool dontAsk;
};

// The state arrives in lparam of WM_INITDIALOG and is kept in DWLP_USER. Messages sent earlier,
// such as WM_SETFONT, find a null pointer there, so the state must be tested before use outside
// that case.
INT_PTR CALLBACK ConfirmProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* state = reinterpret_cast<ConfirmState*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, DWLP_USER, lparam);
      state = reinterpret_cast<ConfirmState*>(lparam);
      SetWindowTextW(dialog, Text(IDS_CONFIRM_TITLE));
      SetDlgItemTextW(dialog, kIdConfirmText, state->message);
      SetDlgItemTextW(dialog, kIdConfirmDontAsk, Text(IDS_CONFIRM_DONT_ASK));
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wparam) == IDYES || LOWORD(wparam) == IDNO || LOWORD(wparam) == IDCANCEL) {
        if (state) state->dontAsk = IsDlgButtonChecked(dialog, kIdConfirmDontAsk) == BST_CHECKED;
        // Escape and the caption's close box arrive as IDCANCEL and end the dialog as No, so the
        // caller has to know only two answers.
        EndDialog(dialog, LOWORD(wparam) == IDYES ? IDYES : IDNO);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

// Yes, No and the "do not show again" box under the message.
const DLGTEMPLATE* ConfirmTemplate() {
  // Built on the first call and kept for the life of the program, so the returned template stays
  // valid while a dialog is made from it. Title, message and box text are empty here and filled in
  // by WM_INITDIALOG.
  static const DialogTemplateBuilder builder = [] {
    DialogTemplateBuilder b(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, 250, 86, L"");
    b.Add(L"Static", L"", kIdConfirmText, WS_VISIBLE | SS_LEFT, 7, 7, 236, 36);
    b.Add(L"Button", L"", kIdConfirmDontAsk, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 7, 48, 236, 10);
    b.Add(L"Button", L"&Yes", IDYES, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 139, 66, 50, 14);
    b.Add(L"Button", L"&No", IDNO, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 193, 66, 50, 14);
    return b;
  }();
  return builder.Template();
}

// One hit is enough, in the track's own block or in that of its children's composite; a block
// without motion data is passed over.
bool BlockHasMotion(const QZTRACK* track, int mask) {
  for (const QZCOMPOSITINGBLOCK& block : track->video.blocks)
    if (block.motion && TrackMotion_HasMotion(block.motion, mask)) return true;
  return false;
}

}  // namespace

int32_t Compositing_CommandToMode(UINT command, GUID* compositor) {
  if (compositor) *compositor = GUID{};
  // A plug-in command is the first command plus the list index, so first + 3 asks for overlay 3.
  // An index the list cannot answer gives no mode instead of a plug-in mode with a zero id.
  if (command >= kCmdCompositorFirst && command <= kCmdCompositorLast) {
    QzOverlayInfo info{};
    if (!QzOverlay_GetInfo(static_cast<int>(command - kCmdCompositorFirst), &info)) return QZCOMPMODE_NONE;
    if (compositor) *compositor = info.id;
    return QZCOMPMODE_PLUGIN;
  }
  // The separator row has command 0; without the test, command 0 would match it and return the
  // separator's marker as a mode.
  for (const ModeRow& row : kModeRows)
    if (row.command != 0 && row.command == command) return row.mode;
  return QZCOMPMODE_NONE;
}

UINT Compositing_ModeToCommand(int32_t mode, const GUID& compositor) {
  // The reverse of the decoding above. A GUID that is not in the list, or an index beyond the last
  // plug-in command, gives 0.
  if (mode == QZCOMPMODE_PLUGIN) {
    const int index = QzOverlay_FindById(compositor);
    return index >= 0 && kCmdCompositorFirst + static_cast<UINT>(index) <= kCmdCompositorLast
               ? kCmdCompositorFirst + static_cast<UINT>(index)
               : 0;
  }
  for (const ModeRow& row : kModeRows)
    if (row.mode == mode && row.command) return row.command;
  return 0;
}

// The caller owns the menu and must destroy it.
HMENU CompositingMode_CreateMenu(int32_t mode, const GUID& compositor) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return nullptr;
  for (const ModeRow& row : kModeRows) {
    if (row.mode == kSeparatorRow) {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    AppendMenuW(menu, MF_STRING, row.command, Text(row.nameId));
  }
  // The custom mode picks its compositor in the video effects' chooser.
  if (!CompositorChooser_IsAvailable()) EnableMenuItem(menu, kCmdCompositeCustom, MF_BYCOMMAND | MF_GRAYED);
  const int plugins = QzOverlay_GetCount();
  // The second condition stops at the end of the reserved command range, so that a long plug-in
  // list cannot run into the numbers of other commands.
  for (int i = 0; i < plugins && kCmdCompositorFirst + static_cast<UINT>(i) <= kCmdCompositorLast; ++i) {
    QzOverlayInfo info{};
    // A skipped entry still uses up its number: if overlay 1 fails, overlay 2 keeps first + 2 and
    // decodes to the right plug-in.
    if (!QzOverlay_GetInfo(i, &info)) continue;
    AppendMenuW(menu, MF_STRING, kCmdCompositorFirst + static_cast<UINT>(i), info.name);
  }
  if (const UINT mark = Compositing_ModeToCommand(mode, compositor))
    CheckMenuRadioItem(menu, kCmdCompositeAdd, kCmdCompositeCustom, mark, MF_BYCOMMAND);
  return menu;
}

BOOL CompositingMode_GetName(wchar_t* text, int size, int32_t mode, const GUID& compositor) {
  if (!text || size <= 0) return FALSE;
  // Emptied first, so the failing returns below leave a terminated text. Longer names are cut to
  // size - 1 characters.
  text[0] = 0;
  if (mode == QZCOMPMODE_PLUGIN) {
    QzOverlayInfo info{};
    if (!QzOverlay_GetInfo(QzOverlay_FindById(compositor), &info)) return FALSE;
    lstrcpynW(text, info.name, size);
    return TRUE;
  }
  for (const ModeRow& row : kModeRows) {
    if (row.mode != mode || !row.nameId) continue;
    lstrcpynW(text, Text(row.nameId), size);
    return TRUE;
  }
  return FALSE;
}

// Answers TRUE without a dialog when the track is not video, when the question is switched off for
// this direction, or when there are no keyframes to lose.
BOOL CompositingMode_Confirm(HWND owner, const QZTRACK* track, BOOL into3d) {
  if (!track || track->type != QZTRACK_VIDEO) return TRUE;
  // A reference, so clearing it below writes the preference itself. The two directions are
  // switched off separately.
  int32_t& ask = into3d ? g_appPrefs.askMotionInto3d : g_appPrefs.askMotionOutOf3d;
  // Into 3-D the shadow and glow keyframes go; out of it the 3-D motion keyframes.
  const bool loses = into3d ? BlockHasMotion(track, QZMOTION_SHADOW | QZMOTION_GLOW)
                            : BlockHasMotion(track, QZMOTION_MOTION);
  if (!ask || !loses) return TRUE;
  ConfirmState state{Text(into3d ? IDS_CONFIRM_INTO_3D : IDS_CONFIRM_OUT_OF_3D), false};
  const INT_PTR answer = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), ConfirmTemplate(), owner, ConfirmProc,
                                                 reinterpret_cast<LPARAM>(&state));
  // A dialog that could not be created returns something other than IDYES and so counts as a
  // refusal; nothing is dropped without a Yes.
  if (answer != IDYES) return FALSE;
  // The box takes effect only together with Yes. After a No the question stays on, since silence
  // later means consent.
  if (state.dontAsk) ask = 0;
  return TRUE;
}

HRESULT Track_SetCompositingMode(TrackViewContext* ctx, QZTRACK* track, BOOL parent, int32_t mode,
                                 const GUID& compositor, HWND owner, BOOL selectedToo) {
  if (!track || !track->project) return E_POINTER;
  if (track->type != QZTRACK_VIDEO) return S_FALSE;
  const int target = parent ? QZCOMPOSITE_PARENT : QZCOMPOSITE_OWN;
  if (parent && !(track->video.switches & QZVIDEOTRACK_F_PARENT)) return S_FALSE;
  // The custom mode's compositor is chosen first, inside the step that sets
  // the mode: the track's record is taken before the chooser changes its
  // compositing block, so one undo takes the compositor and the mode back. A
  // cancel changes nothing.
  struct OuterStep {
    QZPROJECT* project = nullptr;
    // Runs on every return path, so a cancelled chooser or a refused confirmation still closes the
    // step. For modes other than custom the pointer stays null and there is nothing to close.
    ~OuterStep() {
      if (project) UndoEnd(project, FALSE);
    }
  } outer;
  bool compositorChosen = false;
  if (mode == QZCOMPMODE_CUSTOM) {
    UndoBegin(track->project, QZUNDO_OP_COMPOSITING_MODE, QzGetString(nullptr, IDS_UNDO_COMPOSITING_MODE));
    outer.project = track->project;
    UndoRecordTrack(track->project, track, kUndoKindVideoTrackData, 0);
    if (!CompositorChooser_Run(track, owner, parent)) return S_FALSE;
    // Marked here because the track may already be in custom mode; the function then returns
    // before the mode is set, yet the compositor has changed.
    UndoMarkModified(track->project);
    compositorChosen = true;
  }
  int index = -1;
  if (mode == QZCOMPMODE_PLUGIN) {
    const int plugin = QzOverlay_FindById(compositor);
    if (plugin < 0) return S_FALSE;
    // Plug-ins follow the built-in modes in the model's numbering: with six built-in modes,
    // plug-in 2 has index 8.
    index = QZCOMPMODE_BUILTIN_COUNT + plugin;
  } else {
    index = BuiltinIndex(mode);
  }
  if (index < 0) return S_FALSE;
  const QZCOMPOSITINGBLOCK& block = track->video.blocks[target];
  // Two plug-in modes are the same only if their GUIDs agree too; the mode value alone does not
  // tell one compositor from another.
  if (block.mode == mode && (mode != QZCOMPMODE_PLUGIN || IsEqualGUID(block.compositor, compositor)))
    return compositorChosen ? S_OK : S_FALSE;  // a new compositor in the same mode
  const bool was3d = block.mode == QZCOMPMODE_3D_SOURCE_ALPHA;
  const bool will3d = mode == QZCOMPMODE_3D_SOURCE_ALPHA;
  // Asked only when the change crosses the 3-D border, so add to multiply passes silently.
  if (was3d != will3d && !CompositingMode_Confirm(owner, track, will3d ? TRUE : FALSE)) return S_FALSE;
  // The tracks the change reaches, with whether each was in 3-D before.
  QZPROJECT* project = track->project;
  // Filled before the mode is set, because afterwards the blocks hold the new mode and no longer
  // tell which tracks came from the other side.
  std::vector<std::pair<QZTRACK*, bool>> reached;
  // The change spreads only from a track that is itself selected; otherwise it stays on the given
  // track, whatever else is selected.
  const bool all = selectedToo && (track->flags & QZTRACK_F_SELECTED) && project->tracks;
  for (int i = 0; all && i < project->tracks->count; ++i) {
    QZTRACK* t = *QzList_Item<QZTRACK*>(project->tracks, i);
    if (t->type == QZTRACK_VIDEO && (t->flags & QZTRACK_F_SELECTED))
      reached.push_back({t, t->video.blocks[target].mode == QZCOMPMODE_3D_SOURCE_ALPHA});
  }
  if (!all) reached.push_back({track, was3d});
  // The mode and the conversion of the motion between 2-D and 3-D are one step.
  UndoBegin(project, QZUNDO_OP_COMPOSITING_MODE, QzGetString(nullptr, IDS_UNDO_COMPOSITING_MODE));
  const HRESULT hr = Track_SetCompositingModeByIndex(track, target, index, selectedToo);
  // Motion is converted only on tracks that crossed the 3-D border and really took the mode.
  // Converting a track that was already on the wanted side would be a change without cause.
  if (hr == S_OK)
    for (const auto& [t, before] : reached)
      if (before != will3d && t->video.blocks[target].mode == mode)
        TrackMotion_SetMode3D(t, parent, will3d ? TRUE : FALSE);
  // Closed before the result is tested, so a failed change does not leave the step open.
  UndoEnd(project, FALSE);
  if (hr != S_OK) return hr;
  Project_UpdateCompositingHierarchy(track->project);
  // The model change is complete without a view; a null context only skips the relayout and
  // repaint.
  if (ctx) {
    if (TrackListState* state = TrackList_GetState(ctx)) state->flags |= kListRelayout;
    ctx->interaction |= kInteractHitStale;
    if (ctx->window) TrackView_InvalidateAll(ctx, 0);
  }
  return S_OK;
}

// Answers 1 when no menu could be shown, 0 when it was shown, even if dismissed or without effect,
// and the negative code when the change failed.
LRESULT TrackHeader_ShowCompositingMenu(TrackViewContext* ctx, QZTRACK* track, BOOL parent) {
  if (!ctx || !ctx->window || !track || track->type != QZTRACK_VIDEO) return 1;
  HeaderLayout* header = TrackList_HeaderAt(ctx, Project_FindTrackIndex(ctx->project, track));
  if (!header) return 1;
  const RECT button = parent ? header->parentCompositing : header->compositing;
  const QZCOMPOSITINGBLOCK& block = track->video.blocks[parent ? QZCOMPOSITE_PARENT : QZCOMPOSITE_OWN];
  HMENU menu = CompositingMode_CreateMenu(block.mode, block.compositor);
  if (!menu) return 1;
  POINT at = {button.left + 5, button.bottom + 1};
  ClientToScreen(ctx->window, &at);
  const UINT chosen = [&] {
    // The hold exists only inside the lambda and ends when the menu closes, before the mode change
    // and its dialogs run.
    const HeaderButtonHold hold(ctx, track, parent ? kPartParentCompositing : kPartCompositingMode);
    // TPM_RETURNCMD makes the call return the chosen command instead of posting it to the window;
    // 0 means the menu was dismissed.
    return static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTBUTTON, at.x, at.y, 0, ctx->window, nullptr));
  }();
  DestroyMenu(menu);
  if (!chosen) return 0;
  GUID compositor{};
  const int32_t mode = Compositing_CommandToMode(chosen, &compositor);
  // The last parameter keeps its default, so this menu changes only the track whose header was
  // used, even within a selection.
  const HRESULT hr = Track_SetCompositingMode(ctx, track, parent, mode, compositor, ctx->window);
  return FAILED(hr) ? hr : 0;
}
