/*
 * Connects the main timeline to the rest of the program: its callbacks turn media keys into
 * commands, fill in tooltips, and pass cursor, loop, focus and palette events on.
 * MainTimelineHost_Install hands them over as one static table, or withdraws them by passing null.
 * The callbacks work from the TrackViewContext they receive and push changes out to the transport,
 * preview, effects window and refresh flags. Media keys and tooltips consult the same three key
 * maps.
 */
#include "shell/transport/maintimelinehost.h"

#include <commctrl.h>

#include <cwchar>

#include "audio/transportclient.h"
#include "audio/transportoperations.h"
#include "effectsui/videofx/videofxwindow.h"
#include "kernel/vocabulary/commandids.h"
#include "kernel/vocabulary/refreshflags.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/event.h"
#include "preview/previewwindow/previewcalls.h"
#include "shell/app/palette.h"
#include "shell/app/refresh.h"
#include "shell/transport/maintransport.h"
#include "shell/transport/motionfollow.h"
#include "shell/transport/timedisplay.h"
#include "timeline/edit/envelopetoolmouse.h"
#include "timeline/edit/timelinerouting.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/view/paint/thumbnailpaint.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/trackviewwindow.h"
#include "ui/toolbars/commandbuttons.h"
#include "ui/keymap/keybinding.h"
#include "ui/keymap/keycontexts.h"
#include "ui/keymap/shortcuttext.h"

namespace {

constexpr uint32_t kProjectCursorChanged = 0x4000000;
constexpr UINT kAppCommandKeyBase = 165;  // the key maps keep media keys as keys 165 + the command
// Equals the size of szText in NMTTDISPINFOW, terminator included; a larger value would let the
// tooltip copy run past that array.
constexpr int kTooltipChars = 80;
constexpr int kPreviewStatusPart = 2;
constexpr int32_t kPreviewTimelineOutput = 0;  // VideoPreview_Invalidate: the status bar with the frame number

// The order is the lookup priority: a track view binding wins over a common one, and that over a
// global one. The array is static, so the returned pointer outlives the call; callers pass its
// length, 3, themselves.
const tQZLIST* const* KeyLists() {
  static const tQZLIST* lists[3];
  lists[0] = KeyMap_BuiltInList(QZKEYCTX_TRACKVIEW);
  lists[1] = KeyMap_BuiltInList(QZKEYCTX_COMMON);
  lists[2] = KeyMap_BuiltInList(QZKEYCTX_GLOBAL);
  return lists;
}

// Gives null when the timeline window is itself the root, so a command is never sent back to the
// window it came from.
HWND FrameOf(const TrackViewContext* ctx) {
  HWND root = ctx && ctx->window ? GetAncestor(ctx->window, GA_ROOT) : nullptr;
  return root && root != ctx->window ? root : nullptr;
}

bool NothingPlays() {
  return (TransportClient_GetState() & (kTransportPlaying | kTransportRecording | kTransportPreviewPlaying)) == 0;
}

// The message carries the address of a local parameter. That works because SendMessageW returns
// only after the window has handled it; a posted message would arrive with a dangling pointer.
void VideoFxFollow(int64_t cursor) {
  if (HWND window = VideoFxView_Window()) SendMessageW(window, kMsgVideoFxCursorMoved, 0, reinterpret_cast<LPARAM>(&cursor));
}

}  // namespace

// Returns 0 for a key with no usual command, which the caller takes as not handled.
UINT MainTimelineHost_AppCommandToCommand(UINT appCommand) {
  switch (appCommand) {
    case APPCOMMAND_MEDIA_PLAY_PAUSE: return CMD_TRANSPORT_PLAY_TOGGLE;
    case APPCOMMAND_MEDIA_PLAY: return CMD_TRANSPORT_PLAY;
    case APPCOMMAND_MEDIA_PAUSE: return CMD_TRANSPORT_PAUSE;
    case APPCOMMAND_MEDIA_STOP: return CMD_TRANSPORT_STOP;
    case APPCOMMAND_MEDIA_RECORD: return CMD_TRANSPORT_RECORD;
    case APPCOMMAND_MEDIA_FAST_FORWARD: return CMD_TRANSPORT_FAST_FORWARD;
    case APPCOMMAND_MEDIA_REWIND: return CMD_TRANSPORT_REWIND;
    case APPCOMMAND_MEDIA_PREVIOUSTRACK: return CMD_TRANSPORT_STEP_BACK;
    case APPCOMMAND_MEDIA_NEXTTRACK: return CMD_TRANSPORT_STEP_FORWARD;
    case APPCOMMAND_UNDO: return CMD_EDIT_UNDO;
    case APPCOMMAND_REDO: return CMD_EDIT_REDO;
    case APPCOMMAND_COPY: return CMD_EDIT_COPY;
    case APPCOMMAND_CUT: return CMD_EDIT_CUT;
    case APPCOMMAND_PASTE: return CMD_EDIT_PASTE;
    default: return 0;
  }
}

// Returns 1 once a command has been sent, and 0 when there is no frame or no command for the key.
LRESULT MainTimelineHost_OnAppCommand(TrackViewContext* ctx, WPARAM, LPARAM lparam) {
  HWND frame = FrameOf(ctx);
  if (!frame) return 0;
  const UINT appCommand = GET_APPCOMMAND_LPARAM(lparam);
  UINT command = 0;
  // A media key the user bound in the key maps runs its command; the others their usual one.
  const tQZLIST* const* lists = KeyLists();
  // Stops at the first map with a binding. APPCOMMAND_MEDIA_PLAY_PAUSE is 14, so it is looked up
  // as key 165 + 14 = 179.
  for (int i = 0; i < 3 && !command; ++i) {
    if (const KeyBinding* b = KeyMap_FindBinding(lists[i], kAppCommandKeyBase + appCommand, 0, 0)) command = b->command;
  }
  if (!command) command = MainTimelineHost_AppCommandToCommand(appCommand);
  if (!command) return 0;
  SendMessageW(frame, WM_COMMAND, command, 0);
  return 1;
}

LRESULT MainTimelineHost_OnNotify(TrackViewContext*, WPARAM, LPARAM lparam) {
  auto* info = reinterpret_cast<NMTTDISPINFOW*>(lparam);
  // With TTF_IDISHWND set, idFrom holds a window handle instead of a command id, so such tooltips
  // are left alone.
  if (!info || info->hdr.code != TTN_GETDISPINFOW || (info->uFlags & TTF_IDISHWND)) return 0;
  const UINT command = static_cast<UINT>(info->hdr.idFrom);
  const wchar_t* text = Command_GetTooltipText(static_cast<int>(command));
  if (!text || !text[0]) return 0;
  wchar_t buffer[kTooltipChars];
  wcsncpy(buffer, text, kTooltipChars - 1);
  // wcsncpy writes no terminator when the source fills the count: a text of 79 or more characters
  // takes indexes 0 to 78, and this ends it at 79.
  buffer[kTooltipChars - 1] = 0;
  Text_AppendShortcut(buffer, kTooltipChars, command, KeyLists(), 3);
  // The text has to end up in the structure's own array, since the local buffer is gone by the
  // time the tooltip reads lpszText.
  wcsncpy(info->szText, buffer, kTooltipChars - 1);
  info->szText[kTooltipChars - 1] = 0;
  info->lpszText = info->szText;
  return 1;
}

LRESULT MainTimelineHost_OnPalette(TrackViewContext* ctx, UINT message, WPARAM wparam, LPARAM) {
  return ctx && ctx->window ? App_OnPaletteMessage(ctx->window, message, wparam) : 0;
}

void MainTimelineHost_OnFocusPane(TrackViewContext* ctx, int pane, int phase) {
  if (!ctx) return;
  // Moving among the panes, and the strip gaining or losing the keyboard,
  // change which commands apply: the menus and toolbars look again.
  if (phase == 2 || phase == 3 || phase == 0) RefreshFlags_Or(REFRESH_WORD_UI, REFRESH_UI_COMMAND_STATE);
  if (phase == 1 && pane == kPaneBusRows) TrackView_InvalidatePaneRect(ctx, kPaneBusRows);
}

// Everything that shows the cursor is updated first, playing or not; only then does the transport
// state decide between locating and repainting.
void MainTimelineHost_OnCursorChanged(TrackViewContext* ctx, uint32_t) {
  if (!ctx) return;
  const int64_t cursor = ctx->cursor;
  TrackView_InvalidatePaneRect(ctx, kPaneBottomToolbar);
  TimeDisplay_Refresh(FALSE);
  VideoPreview_Invalidate(kPreviewStatusPart, 0);
  VideoFxFollow(cursor);
  MotionWindows_FollowCursor(cursor);
  if (ctx->project) Project_SetChanged(ctx->project, kProjectCursorChanged);
  if (NothingPlays()) {
    // The transport stands where the cursor is, and the preview shows its
    // frame: queued, never waited for, as the cursor may move while the
    // project is locked for an edit that the preview's worker must wait for.
    TransportClient_Locate(cursor, QZTF_TIME);
    VideoPreview_ShowFrameAt(cursor, kPreviewTimelineOutput, 0, 0);
  } else {
    TrackView_RepaintDuringPlayback(ctx);
  }
  if (TrackView_GetEditTool(ctx) == kToolEnvelope) TrackView_SyncPointSelection(ctx);
}

void MainTimelineHost_OnLoopChanged(TrackViewContext* ctx, int force) {
  if (!ctx || !ctx->project || !(ctx->state & kStatePlaying) || (ctx->state & kStateDragSelecting)) return;
  int64_t selectionStart = 0, selectionLength = 0;
  TrackView_GetSelection(ctx, &selectionStart, &selectionLength);
  if (!force && selectionLength > 0) return;
  // A loop switched on with zero length counts as off. Start 100 and length 50 pass 100, 50 and
  // TRUE below; length 0 passes -1, -1 and FALSE.
  const bool loopOn = TrackView_IsLoopOn(ctx) && ctx->loopLength > 0;
  const int64_t end = MainTransport_PlayEnd(ctx);
  // Playing on, the transport takes the new loop: inside it, it wraps at its new end.
  TransportClient_Relocate(ctx->project, -1, end, loopOn ? ctx->loopStart : -1, loopOn ? ctx->loopLength : -1,
                           QZTF_TIME, loopOn ? TRUE : FALSE, nullptr);
}

void MainTimelineHost_GetDisplayState(TrackViewContext* ctx, int64_t time, uint32_t* word) {
  if (!ctx || !word) return;
  *word = 0;
  if (ctx->timeFormat.timeFormat == kTimeFormatCdPosition) *word |= kPositionTextCdLayout;
  // The end itself is not past the end: with a length of 10, time 10 leaves the flag clear and 11
  // sets it.
  if (ctx->project && time > Project_GetLength(ctx->project)) *word |= kPositionTextPastEnd;
}

const TrackViewHost* MainTimelineHost_Slots() {
  // Built on the first call and kept for the program's life, so the installed pointer stays valid.
  // Slots not assigned here remain null through the empty initialiser.
  static const TrackViewHost slots = [] {
    TrackViewHost h{};
    h.OnAppCommand = MainTimelineHost_OnAppCommand;
    h.OnNotify = MainTimelineHost_OnNotify;
    h.OnPalette = MainTimelineHost_OnPalette;
    h.OnFocusPane = MainTimelineHost_OnFocusPane;
    h.OnCursorSet = MainTimelineHost_OnCursorChanged;
    h.OnLoopChanged = MainTimelineHost_OnLoopChanged;
    h.GetDisplayState = MainTimelineHost_GetDisplayState;
    return h;
  }();
  return &slots;
}

void MainTimelineHost_Install(BOOL on) { MainTimeline_InstallHost(on ? MainTimelineHost_Slots() : nullptr); }
