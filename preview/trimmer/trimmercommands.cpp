/*
 * Routes commands, keys and context menu choices to the trimmer's parts. Trimmer_OnCommand offers
 * an id to the playback, snapshot, cursor key and shuttle handlers, then to the groups in this
 * code, and stops at the first that claims it. TrimmerCommands_OnKey translates a key with the
 * trimmer's bindings and ends in that same function, as does the menu shown by
 * TrimmerCommands_ShowContextMenu. The track view enters through the callbacks of kHost. The
 * switches live in g_trimmerSettings and g_appPrefs; commands flip them there and the menu reads
 * its check marks back from them.
 */
#include "preview/trimmer/trimmercommands.h"

#include <algorithm>
#include <cstdio>

#include "kernel/base/qzservice.h"
#include "framework/appprefs.h"
#include "kernel/vocabulary/commandids.h"
#include "media/mediarecord.h"
#include "model/core/track.h"
#include "preview/previewwindow/previewcalls.h"
#include "preview/previewwindow/previewcommands.h"
#include "preview/trimmer/trimmeradd.h"
#include "preview/trimmer/trimmercursorkeys.h"
#include "preview/trimmer/trimmerhistory.h"
#include "preview/trimmer/trimmermarkers.h"
#include "preview/trimmer/trimmerpane.h"
#include "preview/trimmer/trimmerplayback.h"
#include "preview/trimmer/trimmershuttle.h"
#include "preview/trimmer/trimmersnapshot.h"
#include "preview/trimmer/trimmerstrip.h"
#include "timeline/edit/eventkeys.h"
#include "timeline/rulers/cursordrag.h"
#include "timeline/rulers/markerbarcommands.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/view/paint/thumbnailpaint.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/layout/trackviewrange.h"
#include "timeline/view/trackviewtimeboxes.h"
#include "timeline/view/trackviewwindow.h"
#include "timeline/view/layout/trimmerview.h"
#include "ui/keymap/keycontexts.h"
#include "ui/keymap/keytranslate.h"
#include "ui/keymap/shortcuttext.h"
#include "ui/toolbars/toolbarshortcuts.h"

namespace {

constexpr int kTrimmerCommandsAudioType = 2;
constexpr int kTrimmerCommandsVideoType = 3;
constexpr UINT kStreamFirst = CMD_EVENT_STREAM_FIRST;
constexpr UINT kStreamLast = CMD_EVENT_STREAM_LAST;
constexpr UINT kChannelFirst = CMD_EVENT_CHANNEL_FIRST;
// Pair ids lie above the single channel ids inside one range up to kChannelLast; OnStreamChoice
// tells them apart by comparing with this one.
constexpr UINT kPairFirst = CMD_EVENT_CHANNEL_PAIR_FIRST_ITEM;
constexpr UINT kChannelLast = CMD_EVENT_CHANNEL_LAST;
constexpr int kMaxStreamItems = 100;
constexpr UINT kStepNotify = 2, kStepNotifyRepeat = 42, kStepEnd = 3;

// May have nothing installed, so each use tests the pointer it gets.
QzService<ITrimmerShell> g_shell;

// Loads the same media again with another choice of streams and channels. All the values are
// replaced, so callers read the present ones with CurrentChoice and change only what was picked.
void Reload(TrimmerPane* pane, int32_t audio, uint16_t first, uint16_t count, int32_t video) {
  Trimmer_LoadMedia(pane, pane->area.media, audio, first, count, video, nullptr, TRUE);
}

// The choice is kept for the trimmer as a whole, which is why the pane goes unused.
void CurrentChoice(TrimmerPane* pane, int32_t* audio, uint16_t* first, uint16_t* count, int32_t* video) {
  Trimmer_GetStreamSelection(audio, first, count, video);
  (void)pane;
}

void SetHeights(TrimmerPane* pane, int mode) {
  // Relative heights mean something only between a video and an audio row, so with any other row
  // count the command does nothing.
  if (pane->area.rowCount != 2) return;
  TrimmerStrip_SetRowHeights(mode, pane);
}

// Gives the trimmer a selection as long as the main timeline's, from the trimmer's own cursor.
// With the cursor at 100 and a length of 40 it covers 100 to 140, or 60 to 100 when laid up to the
// cursor.
void SyncSelection(TrimmerPane* pane, bool fromCursor) {
  TrackViewContext* main = MainTimeline_Current ? MainTimeline_Current->ctx : nullptr;
  if (!main || pane->area.rowCount == 0) return;
  // A selection made backwards has a negative length; only its size matters here.
  const int64_t l = main->selectionLength < 0 ? -main->selectionLength : main->selectionLength;
  // A negative length lays the selection before the cursor, which itself stays put.
  TrackView_SetCursorAndSelection(pane->ctx, pane->ctx->cursor, fromCursor ? l : -l, 0);
}

LRESULT HostHelp(TrackViewContext*, UINT, WPARAM, LPARAM) { return 0; }

// The host's convention is the reverse of Trimmer_OnCommand's: here 1 means handled, there 0 does,
// hence the comparison at the end.
LRESULT HostCommand(TrackViewContext* ctx, WPARAM wparam, LPARAM) {
  TrimmerPane* pane = Trimmer_PaneOf(ctx);
  if (!pane) return 0;
  const UINT id = LOWORD(wparam);
  if (id == CMD_TRIMMER_INSERT_MARKER) {
    // Goes straight to the marker bar of the context that sent the command. Without media nothing
    // is inserted, yet the command still counts as handled.
    if (pane->area.media) MarkerBar_OnCommand(ctx, ctx->panes[kPaneMarkerBar], CMD_INSERT_MARKER, nullptr, nullptr);
    return 1;
  }
  return Trimmer_OnCommand(pane, id, HIWORD(wparam), ctx->hitCode == 0 ? kTrimmerRowNone : -1) == 0 ? 1 : 0;
}

LRESULT HostEdit(TrackViewContext* ctx, UINT message, WPARAM wparam, LPARAM) {
  TrimmerPane* pane = Trimmer_PaneOf(ctx);
  if (!pane) return 0;
  if (message == WM_COPY) {
    int64_t s = 0, l = 0;
    TrackView_GetSelection(ctx, &s, &l);
    // An empty selection copies nothing but still consumes the message.
    if (l > 0) Trimmer_CopySelection(pane, s, l);
    return 1;
  }
  if (message == kMsgSelectAll) {
    // A wparam of 0 selects everything; other values pass false.
    Trimmer_SelectAll(ctx, wparam == 0);
    return 1;
  }
  return 0;
}

void HostCursorSet(TrackViewContext* ctx, uint32_t) {
  TrimmerPane* pane = Trimmer_PaneOf(ctx);
  if (!pane) return;
  // Animated thumbnails show the frame at the cursor.
  TrackView_RepaintDuringPlayback(ctx);
  // While the trimmer plays, the cursor frame is not asked for.
  if (!pane->playing) TrimmerPlayback_ShowCursorFrame(pane);
}

void HostMarkersEdited(TrackViewContext* ctx) {
  if (TrimmerPane* pane = Trimmer_PaneOf(ctx)) Trimmer_OnMarkersChanged(pane, 1);
}

// The entries are matched to the TrackViewHost members by position, so a member added or moved
// there must be mirrored here. Null stands for a hook the trimmer does not use.
const TrackViewHost kHost = {HostHelp, HostCommand, nullptr, nullptr, HostEdit, nullptr, nullptr, nullptr, nullptr,
                             nullptr,  HostCursorSet, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr,  HostMarkersEdited};

void Append(HMENU menu, UINT id, const wchar_t* text, bool enabled = true, bool checked = false) {
  AppendMenuW(menu, MF_STRING | (enabled ? 0 : MF_GRAYED) | (checked ? MF_CHECKED : 0), id, text);
}

// Three choices of which one holds (the stream mode, the rows' heights):
// radio-checked, and the item a step away names the keys that step to it.
struct StepChoices {
  // The three commands must have consecutive ids in the order of `texts`, because items and radio
  // marks are computed as first + i.
  UINT first;              // the command of choice 0
  const wchar_t* texts[3];
  UINT stepUp;             // the command that steps to the next choice
  UINT stepDown;           // the command that steps to the one before
  bool wraps;              // the steps go round (else they stop at the ends)
};
const StepChoices kStreamModeChoices = {CMD_TRIMMER_SELECT_VIDEO_AND_AUDIO,
                                        {L"Select Video and Audio", L"Select Video Only", L"Select Audio Only"},
                                        CMD_TRIMMER_SELECT_NEXT_TRACK, CMD_TRIMMER_SELECT_PREV_TRACK, true};
const StepChoices kRowHeightChoices = {CMD_TRIMMER_VIDEO_HEIGHT_LARGER,
                                       {L"Video Height Larger", L"Equal Height", L"Audio Height Larger"},
                                       CMD_TRACK_VIEW_ZOOM_LESS_TRACK_HEIGHT, CMD_TRACK_VIEW_ZOOM_MORE_TRACK_HEIGHT,
                                       false};
constexpr int kStepChoiceCount = 3;
constexpr int kChoiceTextChars = 160;

// Adds the three items and writes step keys only on the neighbours of the current one. Going round
// from choice 2, the next is 0 and the one before is 1. Without wrapping, choice 0 has -1 before
// it, which matches no item.
void AppendStepChoices(HMENU menu, const StepChoices& choices, int current) {
  const tQZLIST* const* lists = Trimmer_ShortcutKeyLists();
  for (int i = 0; i < kStepChoiceCount; ++i) {
    wchar_t text[kChoiceTextChars];
    // The shortcut is written into the text, so it needs a writable copy of the constant string.
    lstrcpynW(text, choices.texts[i], kChoiceTextChars);
    const int up = choices.wraps ? (current + 1) % kStepChoiceCount : current + 1;
    const int down = choices.wraps ? (current + kStepChoiceCount - 1) % kStepChoiceCount : current - 1;
    const UINT keys = i == current ? 0 : i == up ? choices.stepUp : i == down ? choices.stepDown : 0;
    if (keys && lists) MenuText_SetShortcut(text, kChoiceTextChars, keys, lists, kTrimmerShortcutListCount);
    AppendMenuW(menu, MF_STRING, choices.first + static_cast<UINT>(i), text);
  }
  // A value outside 0 to 2 leaves all three items unmarked.
  if (current >= 0 && current < kStepChoiceCount)
    CheckMenuRadioItem(menu, choices.first, choices.first + kStepChoiceCount - 1,
                       choices.first + static_cast<UINT>(current), MF_BYCOMMAND);
}

// Open in Audio Editor, named for the kind of editor set; grey for a
// project file, which no audio editor opens.
enum : UINT { kIdsAudioEditorKind1 = 16518, kIdsAudioEditorKind2 = 16519, kIdsAudioEditor = 16520 };
void AppendAudioEditorItem(HMENU menu, QZMEDIA* media) {
  ITrimmerShell* shell = g_shell.Installed();
  // Without a shell the kind is -1, which selects the general name.
  const int kind = shell ? shell->AudioEditorKind() : -1;
  const UINT text = kind == 1 ? kIdsAudioEditorKind1 : kind == 2 ? kIdsAudioEditorKind2 : kIdsAudioEditor;
  const bool project = shell && media && shell->IsProjectFile(media->path);
  Append(menu, CMD_TRIMMER_OPEN_IN_AUDIO_EDITOR, PreviewText(text, L"Open in Audio Editor"), !project);
}

}  // namespace

void Trimmer_InstallShell(ITrimmerShell* shell) { g_shell.Install(shell); }
ITrimmerShell* Trimmer_Shell() { return g_shell.Installed(); }

const TrackViewHost* TrimmerCommands_HostTable() { return &kHost; }

namespace {

// Edits from the trimmer: into the timeline, to the editors, markers, sub-clips and the selection.
bool OnEditCommand(TrimmerPane* pane, UINT id) {
  TrackViewContext* ctx = pane->ctx;
  switch (id) {
    case CMD_EDIT_TRIMMER_OVERWRITE:
      // Flips the switch that Trimmer_AddToTimeline and Trimmer_DropOnTimeline read when they
      // place events.
      g_trimmerSettings.overwrite = !g_trimmerSettings.overwrite;
      TrackView_Invalidate(ctx, kBandToolbar | kBandPane9);
      return true;
    case CMD_TRIMMER_SELECT_PARENT_MEDIA:
      Trimmer_SelectParentMedia(pane);
      return true;
    case CMD_TRIMMER_AUTO_SAVE_MARKERS:
      g_appPrefs.general.trimmerSavesRegions = !g_appPrefs.general.trimmerSavesRegions;
      return true;
    case CMD_TRIMMER_SYNC_SELECTION_FROM_CURSOR:
    case CMD_TRIMMER_SYNC_SELECTION_UP_TO_CURSOR:
      SyncSelection(pane, id == CMD_TRIMMER_SYNC_SELECTION_FROM_CURSOR);
      return true;
    case CMD_EDIT_TRIMMER_CUT_FROM_CURSOR:
    case CMD_EDIT_TRIMMER_CUT_TO_CURSOR:
    case CMD_EDIT_TRIMMER_FIT_TO_FILL:
      // The result is dropped on purpose of routing: a refused add still belongs to this group, so
      // no other handler is offered the command.
      Trimmer_AddToTimeline(pane, id);
      return true;
    case CMD_TRIMMER_EDIT_COPY_IN_AUDIO_EDITOR: {
      int64_t s = 0, l = 0;
      TrackView_GetSelection(ctx, &s, &l);
      // No length test is needed here, as Trimmer_CopySelection refuses an empty range itself.
      Trimmer_CopySelection(pane, s, l);
      return true;
    }
    case CMD_TRIMMER_OPEN_IN_AUDIO_EDITOR:
    case CMD_EDIT_OPEN_IN_IMAGE_EDITOR:
      Trimmer_OpenInExternalEditor(pane, id);
      return true;
    case CMD_TRIMMER_INSERT_MARKER:
    case CMD_TRIMMER_INSERT_REGION:
      // Markers belong to the media, so without any the command is consumed and does nothing.
      if (pane->area.media)
        MarkerBar_OnCommand(ctx, ctx->panes[kPaneMarkerBar],
                            id == CMD_TRIMMER_INSERT_MARKER ? CMD_INSERT_MARKER : CMD_INSERT_REGION, nullptr, nullptr);
      return true;
    case CMD_TRIMMER_SAVE_MARKERS:
      TrimmerMarkers_Save(pane, FALSE);
      return true;
    case CMD_TRIMMER_CREATE_SUBCLIP:
      Trimmer_CreateSubclipFromLoop(pane, nullptr);
      return true;
    case CMD_TRIMMER_MEDIA_PROPERTIES:
      if (ITrimmerShell* shell = g_shell.Installed(); shell && pane->area.media)
        shell->ShowMediaProperties(pane->strip ? pane->strip : pane->window, pane->area.media);
      return true;
    case CMD_MARKER_CREATE_SUBCLIP:  // the marker bar's region menus
      Trimmer_CreateSubclipsFromRegions(pane, nullptr);
      return true;
    case CMD_TRIMMER_SELECT_ALL_MEDIA:
      Trimmer_SelectAll(ctx, true);
      return true;
    // The three ids must follow each other in the order start, end, length, since the box to edit
    // is found by the offset from the first id.
    case CMD_TRIMMER_SELECTION_START:
    case CMD_TRIMMER_SELECTION_END:
    case CMD_TRIMMER_SELECTION_LENGTH:
      // The in-place editor over the time-box pane's box.
      TrackView_EditTimeBox(ctx, ctx->paneBoxes, static_cast<int>(id - CMD_TRIMMER_SELECTION_START) + kTimeBoxStart);
      return true;
    default:
      return false;
  }
}

// The history of the media shown: stepping, removing and sorting.
bool OnHistoryCommand(TrimmerPane* pane, UINT id) {
  switch (id) {
    case CMD_TRIMMER_HISTORY_NEXT:
    case CMD_TRIMMER_HISTORY_PREV:
      TrimmerHistory_Step(pane, id == CMD_TRIMMER_HISTORY_NEXT);
      return true;
    case CMD_TRIMMER_HISTORY_PURGE_UNUSED:
    case CMD_TRIMMER_HISTORY_DELETE:
      TrimmerHistory_Remove(pane, id == CMD_TRIMMER_HISTORY_DELETE);
      return true;
    case CMD_TRIMMER_HISTORY_SORT_ASCENDING:
    case CMD_TRIMMER_HISTORY_SORT_DESCENDING:
      TrimmerHistory_Sort(pane, id == CMD_TRIMMER_HISTORY_SORT_ASCENDING);
      return true;
    case CMD_TRIMMER_HISTORY_SORT:
      // GetKeyState is negative while a key is down, so a plain click sorts ascending and Ctrl
      // sorts descending.
      TrimmerHistory_Sort(pane, GetKeyState(VK_CONTROL) >= 0);
      return true;
    default:
      return false;
  }
}

// What the trimmer shows: streams, heights, the video preview and monitor, zoom and the cursor keys.
bool OnViewCommand(TrimmerPane* pane, UINT id, UINT code) {
  TrackViewContext* ctx = pane->ctx;
  switch (id) {
    case CMD_TRIMMER_SELECT_NEXT_TRACK:
    case CMD_TRIMMER_SELECT_PREV_TRACK:
      // Shift turns the direction round: next without Shift and previous with Shift both step
      // forward, the other two combinations step back.
      TrimmerStrip_CycleStreamMode(pane, (id == CMD_TRIMMER_SELECT_NEXT_TRACK) == (GetKeyState(VK_SHIFT) >= 0));
      return true;
    case CMD_TRIMMER_SELECT_VIDEO_AND_AUDIO:
    case CMD_TRIMMER_SELECT_VIDEO_ONLY:
    case CMD_TRIMMER_SELECT_AUDIO_ONLY:
      // The offset from the first id is stored as the stream mode, so the ids must keep the order
      // both, video only, audio only.
      pane->area.streamMode = static_cast<int32_t>(id - CMD_TRIMMER_SELECT_VIDEO_AND_AUDIO);
      TrimmerStrip_ApplyStreamMode(pane);
      return true;
    case CMD_TRIMMER_VIDEO_HEIGHT_LARGER:
    case CMD_TRIMMER_EQUAL_HEIGHT:
    case CMD_TRIMMER_AUDIO_HEIGHT_LARGER:
      // Likewise an offset: 0 makes the video row larger, 1 makes the rows equal, 2 makes the
      // audio row larger.
      SetHeights(pane, static_cast<int>(id - CMD_TRIMMER_VIDEO_HEIGHT_LARGER));
      return true;
    case CMD_TRACK_VIEW_ZOOM_MORE_TRACK_HEIGHT:
      // More height steps towards the larger video row, less height towards the larger audio row.
      // From equal heights (1) this passes 0. The value is not clamped here, so a step from 0
      // passes -1 on to TrimmerStrip_SetRowHeights.
      SetHeights(pane, g_trimmerSettings.relativeHeights - 1);
      return true;
    case CMD_TRACK_VIEW_ZOOM_LESS_TRACK_HEIGHT:
      SetHeights(pane, g_trimmerSettings.relativeHeights + 1);
      return true;
    case CMD_TRIMMER_TOGGLE_VIDEO_PREVIEW:
      g_trimmerSettings.videoPreviewOn = !g_trimmerSettings.videoPreviewOn;
      // The preview and the trimmer's own monitor share one source: it is dropped only when both
      // are off, so turning one off leaves the other showing the frame.
      if (g_trimmerSettings.videoPreviewOn || g_appPrefs.trimmer.showVideoMonitor) TrimmerPlayback_ShowCursorFrame(pane);
      else TrimmerPlayback_PopSource(pane);
      return true;
    case CMD_TRIMMER_SHOW_VIDEO_MONITOR:
      g_appPrefs.trimmer.showVideoMonitor = !g_appPrefs.trimmer.showVideoMonitor;
      if (g_trimmerSettings.videoPreviewOn || g_appPrefs.trimmer.showVideoMonitor) TrimmerPlayback_ShowCursorFrame(pane);
      else TrimmerPlayback_PopSource(pane);
      // The strip is brought up to date first, then the layout and the toolbar, since the
      // monitor's switch affects all of them.
      TrimmerStrip_ApplyStreamMode(pane);
      Trimmer_Relayout();
      Trimmer_UpdateToolbar(pane);
      return true;
    case CMD_TRIMMER_SHOW_VIDEO_FRAMES:
      g_trimmerSettings.showVideoFrames = !g_trimmerSettings.showVideoFrames;
      TrimmerStrip_ApplyStreamMode(pane);
      Trimmer_Relayout();
      Trimmer_UpdateToolbar(pane);
      return true;
    case CMD_VIEW_REBUILD_AUDIO_PEAKS:
      // The refresh's length with the peak files gone, then the peaks made again from the audio.
      Trimmer_SetLengthFromMedia(pane, TRUE);
      if (QZMEDIA* media = pane->area.media) {
        // The old peaks have to be reset before EnsureAudioPeaks is asked for new ones.
        media->ResetAudioPeaks(0, TRUE);
        media->EnsureAudioPeaks();
      }
      TrackView_Invalidate(ctx, kBandsEverything);
      return true;
    case CMD_TRACK_VIEW_REFRESH:
      Trimmer_SetLengthFromMedia(pane, TRUE);
      TrackView_Invalidate(ctx, kBandsEverything);
      return true;
    case CMD_TRIMMER_ZOOM_SELECTION:
      TrackView_ZoomToSelection(ctx);
      return true;
    case CMD_TRACK_VIEW_SELECT_LOOP:
      // Puts the cursor at the start of the loop region and selects the whole of it.
      TrackView_SetCursorAndSelection(ctx, ctx->loopStart, ctx->loopLength, 0);
      return true;
    case CMD_VIDEO_PREVIEW_TRIMMER_EXTERNAL:
      // The trimmer's video on the external monitor: the preview window's choice, which stays off without a device.
      VideoPreview_SetExternalMonitor(VideoPreview_IsTimelineOnExternal(), VideoPreview_IsTrimmerOnExternal() ? 0 : 1);
      // Read back instead of flipped, because the preview window may have turned the request down;
      // the switch and the toolbar then show what really holds.
      g_trimmerSettings.externalMonitor = VideoPreview_IsTrimmerOnExternal();
      Trimmer_UpdateToolbar(pane);
      return true;
    case CMD_TRIMMER_USE_ALL_STREAMS:
      // Takes effect at the next add: it widens the stream mask and lets AddsByMediaDrop choose
      // the other way of placing.
      g_trimmerSettings.useAllStreams = !g_trimmerSettings.useAllStreams;
      return true;
    case CMD_TRANSPORT_REWIND:
    case CMD_TRANSPORT_FAST_FORWARD:
      // Only a press or its repeat steps the cursor, 50 back or forward. Under any other
      // notification code the command is still claimed but moves nothing.
      if (code == kStepNotify || code == kStepNotifyRepeat)
        TrackView_StepCursor(ctx, id == CMD_TRANSPORT_REWIND ? -50 : 50, 0, 1);
      return true;
    default:
      return false;
  }
}

// The stream and channel menus: the row's stream, or the channels of the audio.
bool OnStreamChoice(TrimmerPane* pane, UINT id, int hitRow) {
  if (id >= kStreamFirst && id <= kStreamLast) {
    // A stream command needs to know its row, as the same ids serve audio and video. Without a
    // valid row it is consumed and nothing is loaded.
    if (hitRow < 0 || hitRow >= pane->area.rowCount || !pane->area.rows[hitRow].track) return true;
    int32_t audio = 0, video = 0;
    uint16_t first = 0, count = 0;
    CurrentChoice(pane, &audio, &first, &count, &video);
    const int n = static_cast<int>(id - kStreamFirst);
    // Only the stream of the clicked row's type changes; the other stream and the channel choice
    // are passed back as they were read.
    if (pane->area.rows[hitRow].track->type == kTrimmerCommandsVideoType) video = n;
    else audio = n;
    Reload(pane, audio, first, count, video);
    return true;
  }
  if (id >= kChannelFirst && id <= kChannelLast) {
    int32_t audio = 0, video = 0;
    uint16_t first = 0, count = 0;
    CurrentChoice(pane, &audio, &first, &count, &video);
    // Single channel ids count from 1 and channels from 0: kChannelFirst + 3 loads one channel
    // starting at 2. Pair ids count from 0: kPairFirst + 2 loads two channels starting at 2, shown
    // in the menu as 3/4.
    if (id < kPairFirst) Reload(pane, audio, static_cast<uint16_t>(id - kChannelFirst - 1), 1, video);
    else Reload(pane, audio, static_cast<uint16_t>(id - kPairFirst), 2, video);
    return true;
  }
  return false;
}

}  // namespace

// Returns 0 when the command was handled and the id itself when it was not, which is also the
// answer for a null pane. The order of the handlers matters, because an id claimed by an earlier
// one never reaches the later ones.
LRESULT Trimmer_OnCommand(TrimmerPane* pane, UINT id, UINT code, int hitRow) {
  if (!pane) return id;
  if (TrimmerPlayback_OnCommand(pane, id)) return 0;
  // Snapshots are told whether Shift is down at this moment, and not by the key binding.
  if (TrimmerSnapshot_Command(pane, id, GetKeyState(VK_SHIFT) < 0)) return 0;
  // A stepping button's end (the frame steps, rewind and fast forward) moves nothing more.
  if (code == kStepEnd && id >= CMD_CURSOR_BY_PIXEL_OR_FRAME_FIRST && id <= CMD_CURSOR_BY_PIXEL_OR_FRAME_LAST) return 0;
  // Commands arriving here pass no modifier; TrimmerCommands_OnKey calls both handlers itself
  // beforehand with the modifiers of its binding.
  if (TrimmerCursorKeys_OnCommand(pane, id, false) || TrimmerShuttle_OnCommand(pane, id, false)) return 0;
  const bool handled = OnEditCommand(pane, id) || OnHistoryCommand(pane, id) || OnViewCommand(pane, id, code) ||
                       OnStreamChoice(pane, id, hitRow);
  // Runs after any command of the four groups, even one that changes no switch. Commands claimed
  // by the handlers above return before it.
  if (handled) Trimmer_KeepSwitches();
  return handled ? 0 : id;
}

namespace {

// The command a key of the event area stands for in the "Trimmer" binding
// context (the key map's own command for a key notification); 0 for none.
// The first key of a chord leaves the key map waiting for the second.
// The Shift and Ctrl states the binding passes on come back in *shift and *ctrl.
UINT KeyCommand(TrimmerPane* pane, UINT code, WPARAM wparam, LPARAM lparam, bool* waiting, bool* shift, bool* ctrl) {
  *waiting = false;
  // This notification already carries a command in the low word of wparam, with the modifiers as
  // flag bits, so no translation is done.
  if (code == kNotifyKeyCommand) {
    *shift = (wparam & kKeyIdShift) != 0;
    *ctrl = (wparam & kKeyIdCtrl) != 0;
    return LOWORD(wparam);
  }
  const tQZLIST* bindings = KeyMap_BuiltInList(QZKEYCTX_TRIMMER);
  if (!bindings) return 0;
  // Holds the first key of a chord if one was pressed before. The translation reads it and writes
  // back the state after this key.
  DWORD prefix = KeyMap_GetPendingChord();
  UINT command = 0;
  int s = 0, c = 0;
  KeyMap_TranslateKey(bindings, static_cast<UINT>(wparam), lparam, &prefix, &command, &s, &c, nullptr, nullptr);
  *shift = s != 0;
  *ctrl = c != 0;
  // A prefix left after translating means this key only began a chord. It is handed to the key map
  // together with these bindings, and the caller is told to wait.
  if (prefix) {
    KeyMap_SetActiveContext(prefix, bindings, pane->ctx->window, nullptr);
    *waiting = true;
    return 0;
  }
  // A result equal to the key code itself is taken as no binding.
  return command == static_cast<UINT>(wparam) ? 0 : command;
}

// Keys of the trimmer that are the main frame's commands: the ripple modes,
// the preferences, the snapping and quantising options and the scripts'.
bool IsFrameCommand(UINT command) {
  switch (command) {
    case CMD_EDIT_RIPPLE_ALL:
    case CMD_EDIT_RIPPLE_ALL_AFFECTED:
    case CMD_EDIT_RIPPLE_AFFECTED_TRACKS:
    case CMD_OPTIONS_PREFERENCES:
    case CMD_OPTIONS_DO_AUTO_RIPPLE:
    case CMD_OPTIONS_QUANTIZE_TO_FRAMES:
    case CMD_OPTIONS_ENABLE_SNAPPING:
    case CMD_OPTIONS_SNAP_TO_GRID:
    case CMD_OPTIONS_SNAP_TO_MARKERS:
    case CMD_OPTIONS_SNAP_TO_ALL_EVENTS:
      return true;
    default:
      return command >= CMD_SCRIPT_FIRST && command <= CMD_SCRIPT_LAST;
  }
}

}  // namespace

// Returns 1 when the key was used and 0 when it was not. Special cases go first: marker digits,
// mark in and out, and the frame's commands are settled before the cursor, shuttle and general
// handlers see the command.
LRESULT TrimmerCommands_OnKey(TrimmerPane* pane, UINT code, WPARAM wparam, LPARAM lparam) {
  if (!pane) return 0;
  bool waiting = false, shift = false, ctrl = false;
  const UINT command = KeyCommand(pane, code, wparam, lparam, &waiting, &shift, &ctrl);
  // The first key of a chord counts as used, so that nothing else acts on it.
  if (waiting) return 1;
  if (command == 0) return 0;
  TrackViewContext* ctx = pane->ctx;
  if (command >= CMD_CURSOR_TO_MARKER_FIRST && command <= CMD_CURSOR_TO_MARKER_LAST) {
    // The marker bar's go-to-marker, with its two-digit chords.
    TrackViewPane* bar = ctx->panes[kPaneMarkerBar];
    // The marker bar expects a digit key. A key notification hands on its own wparam; otherwise
    // the digit is rebuilt from the command, so the command three above CMD_CURSOR_TO_MARKER_0
    // gives '3' whichever key was bound to it.
    const WPARAM key = code == kNotifyKeyCommand ? wparam : static_cast<WPARAM>('0' + command - CMD_CURSOR_TO_MARKER_0);
    // Not each pane has a notify handler; without one the key counts as unused.
    return bar->handlers->OnNotify ? bar->handlers->OnNotify(ctx, bar, code, key, lparam) : 0;
  }
  if (command == CMD_TRACK_VIEW_SELECT_MARK_IN) {
    TrackView_SelectMarkIn(ctx);
    return 1;
  }
  if (command == CMD_TRACK_VIEW_SELECT_MARK_OUT) {
    // The out point ends the loop region; while nothing plays the region is
    // selected from its end backwards, the cursor at the out point.
    TrackView_SelectMarkOut(ctx);
    // With a loop region of 40 from 100 the cursor goes to 140 and the selection length is -40.
    // During playback the cursor is left alone.
    if (!pane->playing && ctx->loopLength > 0)
      TrackView_SetCursorAndSelection(ctx, ctx->loopStart + ctx->loopLength, -ctx->loopLength, 0);
    return 1;
  }
  if (IsFrameCommand(command)) {
    // GA_ROOTOWNER follows parents and owners up to the top, so the frame is found from a floating
    // window too. The command is posted, so it runs after this key has been dealt with.
    if (HWND frame = pane->window ? GetAncestor(pane->window, GA_ROOTOWNER) : nullptr)
      PostMessageW(frame, WM_COMMAND, MAKEWPARAM(command, 0), 0);
    return 1;
  }
  // The cursor and shuttle commands with the modifiers their bindings pass on.
  if (TrimmerCursorKeys_OnCommand(pane, command, shift) || TrimmerShuttle_OnCommand(pane, command, ctrl)) return 1;
  // A key has no row under it and no notification code, so commands that depend on either do not
  // act from here.
  return Trimmer_OnCommand(pane, command, 0, kTrimmerRowNone) == 0 ? 1 : 0;
}

// Builds the menu from the present state without changing any of it; the caller owns the result
// and must destroy it. A null pane gives an empty menu. `hitRow` decides whether the stream and
// channel submenus appear.
HMENU TrimmerCommands_BuildMenu(TrimmerPane* pane, int hitRow) {
  HMENU menu = CreatePopupMenu();
  if (!menu || !pane) return menu;
  const bool media = pane->area.media != nullptr;
  TrimmerAddStates states{};
  Trimmer_GetAddStates(pane, &states);
  Append(menu, CMD_EDIT_TRIMMER_CUT_FROM_CURSOR, L"Add to Timeline from Cursor", states.fromCursor);
  Append(menu, CMD_EDIT_TRIMMER_CUT_TO_CURSOR, L"Add to Timeline up to Cursor", states.upToCursor);
  Append(menu, CMD_EDIT_TRIMMER_FIT_TO_FILL, L"Fit to Fill", states.fitToFill);
  Append(menu, CMD_EDIT_TRIMMER_OVERWRITE, L"Overwrite", media, g_trimmerSettings.overwrite != 0);
  int64_t s = 0, l = 0;
  TrackView_GetSelection(pane->ctx, &s, &l);
  Append(menu, CMD_TRIMMER_USE_ALL_STREAMS, L"Use All Streams and Channels", true, g_trimmerSettings.useAllStreams != 0);
  Append(menu, CMD_TRIMMER_EDIT_COPY_IN_AUDIO_EDITOR, L"Copy", media && l > 0);
  // The main timeline's selection length laid from the cursor, or up to it.
  const TrackViewContext* main = MainTimeline_Current ? MainTimeline_Current->ctx : nullptr;
  // Tested against zero and not for a positive value, because a backward selection serves as well.
  const bool mainSelection = media && main && main->selectionLength != 0;
  Append(menu, CMD_TRIMMER_SYNC_SELECTION_FROM_CURSOR, L"S&ync Selection from Cursor", mainSelection);
  Append(menu, CMD_TRIMMER_SYNC_SELECTION_UP_TO_CURSOR, L"Sync Selection &up to Cursor", mainSelection);
  Append(menu, CMD_TRIMMER_ZOOM_SELECTION, L"&Zoom to Selection", media && l > 0);
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  // Stays 0 when the click hit no row with a track, which leaves out the submenus for streams and
  // channels.
  const int type = hitRow >= 0 && hitRow < pane->area.rowCount && pane->area.rows[hitRow].track
                       ? pane->area.rows[hitRow].track->type
                       : 0;
  if (media && type) {
    HMENU streams = CreatePopupMenu();
    // Capped so that media with very many streams cannot make an endless submenu.
    const int count = std::min(pane->area.media->CountStreamsOfType(type), kMaxStreamItems);
    for (int n = 0; n < count; ++n) {
      wchar_t text[32];
      // Only the numbers 1 to 9 get an access key, as a single digit has to be enough to pick the
      // item.
      swprintf(text, 32, n < 9 ? L"Stream &%d" : L"Stream %d", n + 1);
      Append(streams, kStreamFirst + n, text, true, pane->area.rows[hitRow].streamIndex == n);
    }
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(streams), L"Streams");
    if (type == kTrimmerCommandsAudioType) {
      const MediaStream* stream = pane->area.media->GetStreamOfType(kTrimmerCommandsAudioType, pane->area.rows[hitRow].streamIndex);
      const int channels = stream ? stream->channels : 0;
      // Stereo offers its separate channels only when the preference splits it into mono. With
      // more than two channels they are offered either way.
      const bool singles = g_appPrefs.editing.splitStereoIntoMono ? channels > 1 : channels > 2;
      HMENU chans = CreatePopupMenu();
      const TrimmerRow& row = pane->area.rows[hitRow];
      // Counts from 1 to match the ids OnStreamChoice decodes; channel k - 1 is the one loaded.
      for (int k = 1; k <= channels; ++k) {
        const bool checked = row.firstChannel == k - 1 && row.channelCount == 1;
        wchar_t text[32];
        swprintf(text, 32, k <= 9 ? L"Channel &%d" : L"Channel %d", k);
        // The choice in force is listed even when the others are not, so the menu still shows what
        // is loaded.
        if (singles || checked) Append(chans, kChannelFirst + k, text, true, checked);
      }
      AppendMenuW(chans, MF_SEPARATOR, 0, nullptr);
      // The pairs overlap: six channels give five of them, from 1/2 and 2/3 up to 5/6.
      for (int k = 0; k + 2 <= channels; ++k) {
        const bool checked = row.firstChannel == k && row.channelCount == 2;
        wchar_t text[32];
        swprintf(text, 32, L"Channels %d/%d", k + 1, k + 2);
        if (singles || checked) Append(chans, kPairFirst + k, text, true, checked);
      }
      // A submenu attached this way is destroyed together with its parent, so `chans` needs no
      // clean-up of its own.
      AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(chans), L"Channels");
      AppendAudioEditorItem(menu, pane->area.media);
    }
    ITrimmerShell* shell = g_shell.Installed();
    if (type == kTrimmerCommandsVideoType && shell && shell->HasImageEditor())
      Append(menu, CMD_EDIT_OPEN_IN_IMAGE_EDITOR, L"Open in &Image Editor");
  }
  // With a single row there is neither a stream mode nor a height to choose.
  if (pane->area.rowCount > 1) {
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendStepChoices(menu, kStreamModeChoices, pane->area.streamMode);
    // The rows' relative heights, while the video row shows its frames.
    if (g_appPrefs.trimmer.showVideoMonitor && g_trimmerSettings.showVideoFrames) {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
      AppendStepChoices(menu, kRowHeightChoices, g_trimmerSettings.relativeHeights);
    }
  }
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  Append(menu, CMD_TRIMMER_INSERT_MARKER, L"Insert Marker", media);
  Append(menu, CMD_TRIMMER_INSERT_REGION, L"Insert Region", media);
  // Needs both unsaved changes and media whose markers can be saved.
  Append(menu, CMD_TRIMMER_SAVE_MARKERS, L"Save Markers", pane->area.markersChanged && Trimmer_CanSaveMarkers(pane));
  Append(menu, CMD_TRIMMER_CREATE_SUBCLIP, L"Create Subclip", Trimmer_CanCreateSubclip(pane));
  Append(menu, CMD_TRIMMER_AUTO_SAVE_MARKERS, L"&Auto-Save Markers", true, g_appPrefs.general.trimmerSavesRegions != 0);
  // Only a subclip has a parent to go to, so for other media the item is left out instead of
  // greyed.
  if (media && (pane->area.media->flags & QZMEDIA_F_SUBCLIP))
    Append(menu, CMD_TRIMMER_SELECT_PARENT_MEDIA, L"Select &Parent Media");
  Append(menu, CMD_TRIMMER_MEDIA_PROPERTIES, L"Media P&roperties...", media);
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  Append(menu, CMD_TRIMMER_SHOW_VIDEO_MONITOR, L"Show Video Monitor", true, g_appPrefs.trimmer.showVideoMonitor != 0);
  if (g_appPrefs.trimmer.showVideoMonitor) {
    const bool video = media && pane->area.media->CountStreamsOfType(kTrimmerCommandsVideoType) > 0;
    // Without a video stream the item is grey and unchecked, whatever the switch says.
    Append(menu, CMD_TRIMMER_SHOW_VIDEO_FRAMES, L"Show Video Frames", video, video && g_trimmerSettings.showVideoFrames);
  }
  // The external monitor is offered while the trimmer's own monitor shows its video.
  const bool monitor = Trimmer_IsPreviewActive() != FALSE;
  Append(menu, CMD_VIDEO_PREVIEW_TRIMMER_EXTERNAL, L"Trimmer on E&xternal Monitor", monitor,
         monitor && g_trimmerSettings.externalMonitor != 0);
  // The trimmer's frames in the preview window while its own monitor is hidden.
  Append(menu, CMD_TRIMMER_TOGGLE_VIDEO_PREVIEW, L"Enable Video Preview", !g_appPrefs.trimmer.showVideoMonitor,
         g_trimmerSettings.videoPreviewOn != 0);
  const bool snapshots = TrimmerSnapshot_Available(pane);
  Append(menu, kPreviewCmdSnapshotClipboard, L"Copy Snapshot to Clipboard", snapshots);
  Append(menu, kPreviewCmdSnapshotFile, L"Save Snapshot to File...", snapshots);
  // Each item names its keys: the trimmer's bindings, then the timeline's, the global and the common ones.
  if (const tQZLIST* const* lists = Trimmer_ShortcutKeyLists())
    Menu_AddShortcutTexts(menu, lists, kTrimmerShortcutListCount, TRUE);
  return menu;
}

// Shows the menu and runs the choice for the row that was clicked. The pane needs a window,
// because the popup must have an owner.
void TrimmerCommands_ShowContextMenu(TrimmerPane* pane, POINT screen, int hitRow) {
  if (!pane || !pane->ctx->window) return;
  HMENU menu = TrimmerCommands_BuildMenu(pane, hitRow);
  if (!menu) return;
  // TPM_RETURNCMD hands back the chosen id instead of sending WM_COMMAND, which has no room for
  // `hitRow`; TPM_NONOTIFY keeps menu notifications from the track view.
  const UINT id = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, screen.x,
                                                   screen.y, 0, pane->ctx->window, nullptr));
  // Destroyed before the command runs, since the command may open a dialog or load other media
  // while the menu is no longer needed.
  DestroyMenu(menu);
  // 0 means the menu was closed without a choice.
  if (id) Trimmer_OnCommand(pane, id, 0, hitRow);
}
