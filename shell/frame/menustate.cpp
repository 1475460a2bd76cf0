#include "shell/frame/menustate.h"

#include <algorithm>
#include <vector>

#include "audio/hostmixerlive.h"
#include "audio/hostmixerrealtime.h"
#include "audio/transportsync.h"
#include "controlsurface/manager/controlsurfaceentry.h"
#include "framework/appprefs.h"
#include "kernel/vocabulary/commandids.h"
#include "kernel/base/qzlist.h"
#include "media/medialist.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/core/projectaccessors.h"
#include "model/services/transport.h"
#include "persistence/undocommands.h"
#include "scripting/editor/scripteditor.h"
#include "shell/app/appservices.h"
#include "shell/app/framecontext.h"
#include "shell/dispatch/commandhandlers.h"
#include "shell/dispatch/commandtable.h"
#include "shell/frame/framekeys.h"
#include "shell/frame/frametoolbar.h"
#include "shell/prefs/preferencecommands.h"
#include "shell/app/programstate.h"
#include "interchange/open/recentfiles.h"
#include "shell/app/shellprefs.h"
#include "shell/layouts/windowlayouts.h"
#include "timeline/edit/maintimeline.h"
#include "timeline/edit/clipboard/rangeedits.h"
#include "timeline/edit/eventselection.h"
#include "timeline/headers/trackheight.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/view/layout/trackviewtypes.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/layout/trackviewselection.h"
#include "ui/keymap/keycontexts.h"
#include "ui/keymap/shortcuttext.h"

namespace {

constexpr int kMenuTextCapacity = 128;
constexpr UINT kViewStatusBarCommand = CMD_VIEW_STATUS_BAR;         // "View.StatusBar"
constexpr UINT kViewDockAutoMinimizeCommand = CMD_VIEW_DOCK_AUTO_MINIMIZE;  // the dock area's automatic minimising
constexpr UINT kEditSplitCommand = CMD_EDIT_SPLIT;  // Edit > Split

// Enabled only when the condition holds and the command can run now.
void Enable(HMENU menu, UINT id, bool condition) {
  const bool on = condition && CommandTable_State(id) == COMMAND_ENABLED;
  EnableMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
}

void Check(HMENU menu, UINT id, bool on) { CheckMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED)); }

// Every item of the popup and its submenus: enabled exactly when its command
// can run now; a submenu without any such item is grayed itself. Returns
// whether any item is enabled.
bool ApplyCommandStates(HMENU popup) {
  bool any = false;
  const int count = GetMenuItemCount(popup);
  for (int i = 0; i < count; ++i) {
    HMENU sub = GetSubMenu(popup, i);
    bool on = false;
    if (sub) {
      on = ApplyCommandStates(sub);
    } else {
      const UINT id = GetMenuItemID(popup, i);
      if (id == 0 || id == static_cast<UINT>(-1)) continue;
      on = CommandTable_State(id) == COMMAND_ENABLED;
    }
    EnableMenuItem(popup, i, MF_BYPOSITION | (on ? MF_ENABLED : MF_GRAYED));
    any = any || on;
  }
  return any;
}

// Checks from the preference switches, wherever they are in the popup.
void CheckPreferenceItems(HMENU popup) {
  const int count = GetMenuItemCount(popup);
  for (int i = 0; i < count; ++i) {
    HMENU sub = GetSubMenu(popup, i);
    if (sub) {
      CheckPreferenceItems(sub);
      continue;
    }
    BOOL checked = FALSE;
    if (PreferenceCommands_GetCheck(GetMenuItemID(popup, i), &checked)) {
      CheckMenuItem(popup, i, MF_BYPOSITION | (checked ? MF_CHECKED : MF_UNCHECKED));
    }
  }
}

void UpdateFileMenu(HMENU popup, QZPROJECT* project) {
  RecentFiles_RebuildMenu(nullptr, popup);
  const int tracks = project ? Project_GetTrackCount(project) : 0;
  const int64_t length = project ? Project_GetLength(project) : 0;
  const bool untitled = !project || Project_IsUntitled(project);
  const bool recording = TransportClient_IsRecording() != FALSE;
  // Render in Real Time: grayed in a surround project and while anything
  // plays, previews or records; checked while it renders (and not startable
  // again meanwhile).
  const bool rendering = HostMixer_IsRealTimeRendering() != FALSE;
  Enable(popup, CMD_TOOLS_RENDER_IN_REAL_TIME, !rendering && TransportClient_CanRenderInRealTime(project));
  Check(popup, CMD_TOOLS_RENDER_IN_REAL_TIME, rendering);
  if (g_appPrefs.editing.legacyPathBehavior) {
    Enable(popup, CMD_FILE_PROPERTIES, !recording);
    Enable(popup, CMD_FILE_RENDER_AS, tracks > 0);
    DeleteMenu(popup, CMD_FILE_MAKE_MOVIE, MF_BYCOMMAND);
    DeleteMenu(popup, CMD_FILE_UPLOAD, MF_BYCOMMAND);
    return;
  }
  const bool renderable = tracks > 0 && length != 0;
  Enable(popup, CMD_FILE_RENDER_AS, renderable);
  Enable(popup, CMD_FILE_MAKE_MOVIE, renderable);
  Enable(popup, CMD_FILE_UPLOAD, renderable);
  // Save and Save As stay open to an untitled project: it is where new work
  // lives until it has a name, and Save asks for one. Close has nothing to
  // close on an untitled project without changes.
  Enable(popup, CMD_FILE_CLOSE, !untitled || (project && Project_IsDirty(project)));
  for (UINT id : {CMD_FILE_IMPORT_MEDIA, CMD_FILE_IMPORT_CAMCORDER_DISC, CMD_FILE_CAPTURE_VIDEO,
                  CMD_FILE_EXTRACT_AUDIO_FROM_CD, CMD_FILE_PUBLISH, CMD_FILE_GET_MEDIA_FROM_WEB, CMD_FILE_GET_PHOTO}) {
    Enable(popup, id, !untitled);
  }
  Enable(popup, CMD_FILE_PROPERTIES, !untitled && !recording);
}

// An item of the project's history: Undo and Redo name the step they take
// back or again with their keys after it ("Undo Add Track" and Ctrl+Z); Undo
// All is grayed without steps to undo, Clear Edit History without any steps.
void SetUndoItem(HMENU popup, QZPROJECT* project, UINT id) {
  wchar_t text[kMenuTextCapacity];
  BOOL enabled = FALSE;
  if (!project || FAILED(Undo_GetMenuItem(project, id, text, kMenuTextCapacity, &enabled))) {
    Enable(popup, id, false);
    return;
  }
  if (id == CMD_EDIT_UNDO || id == CMD_EDIT_REDO) {
    const tQZLIST* lists[kMainMenuKeyListCount];
    KeyMap_MainMenuLists(lists);
    MenuText_SetShortcut(text, kMenuTextCapacity, id, lists, kMainMenuKeyListCount);
    MENUITEMINFOW info{sizeof(info)};
    info.fMask = MIIM_STRING;
    info.dwTypeData = text;
    SetMenuItemInfoW(popup, id, FALSE, &info);
  }
  Enable(popup, id, enabled != FALSE);
}

// The main timeline's strip while the Tracks pane has the keyboard focus, else null.
TrackViewContext* FocusedTimeline(FrameContext* context) {
  if (!context || !context->timeline || !context->timeline->ctx || !context->mainPane) return nullptr;
  const HWND focus = GetFocus();
  if (!focus || (focus != context->mainPane && !IsChild(context->mainPane, focus))) return nullptr;
  return context->timeline->ctx;
}

// Split can cut something: the edit cursor or the end of the time selection
// lies strictly inside an event it would split (a selected one, or one grouped
// with a selected one; any event while none is selected).
bool CanSplit(TrackViewContext* ctx) {
  if (!ctx || !ctx->project || !ctx->project->tracks) return false;
  int64_t start = 0, length = 0;
  TrackView_GetSelection(ctx, &start, &length);
  const int64_t times[] = {start, start + length};
  const std::vector<QZEVENT*> chosen = TrackView_CollectEditEvents(ctx, 0);
  auto splits = [&](const QZEVENT* e) {
    for (int64_t at : times)
      if (e->start < at && at < e->start + e->length) return true;
    return false;
  };
  if (!chosen.empty()) return std::any_of(chosen.begin(), chosen.end(), splits);
  for (int t = 0; t < ctx->project->tracks->count; ++t) {
    const QZTRACK* track = *QzList_Item<QZTRACK*>(ctx->project->tracks, t);
    for (int i = 0; track->events && i < track->events->count; ++i)
      if (splits(*QzList_Item<QZEVENT*>(track->events, i))) return true;
  }
  return false;
}

void UpdateEditMenu(FrameContext* context, HMENU popup, QZPROJECT* project) {
  Enable(popup, kEditSplitCommand, CanSplit(FocusedTimeline(context)));
  Enable(popup, CMD_EDIT_SELECT_ALL, (project && Project_GetTrackCount(project) > 0) ||
                                         ScriptEditor_TypingHasFrameCommand(CMD_EDIT_SELECT_ALL));  // Edit.Select.All
  if (ScriptEditor_TypingHasFrameCommand(CMD_EDIT_UNDO)) {
    // Typing in the script editor: Undo is its pane's.
    MENUITEMINFOW info{sizeof(info)};
    info.fMask = MIIM_STRING;
    wchar_t text[] = L"&Undo Typing\tCtrl+Z";
    info.dwTypeData = text;
    SetMenuItemInfoW(popup, CMD_EDIT_UNDO, FALSE, &info);
    Enable(popup, CMD_EDIT_UNDO, ScriptEditor_TypingCanUndo());
  } else {
    SetUndoItem(popup, project, CMD_EDIT_UNDO);
  }
  for (UINT id : {CMD_EDIT_REDO, CMD_EDIT_UNDO_ALL, CMD_EDIT_CLEAR_EDIT_HISTORY}) SetUndoItem(popup, project, id);
}

void UpdateViewMenu(HMENU popup, QZPROJECT* project) {
  // View.MinimizeAllTracks: checked while every track of the main timeline is minimised.
  const bool tracks = project && Project_GetTrackCount(project) > 0;
  Enable(popup, CMD_VIEW_MINIMIZE_ALL_TRACKS, tracks);
  const TrackViewContext* timeline = MainTimeline_Current ? MainTimeline_Current->ctx : nullptr;
  Check(popup, CMD_VIEW_MINIMIZE_ALL_TRACKS, tracks && timeline && TrackView_AreAllTracksMinimized(timeline));
  // The tool windows' items are checked while their window is open.
  for (int kind = kDockFirstToolKind; kind < kWindowSetKinds; ++kind) {
    const UINT command = WindowSet_KindCommand(kind);
    if (command) Check(popup, command, ViewCommand_IsToolWindowOpen(command) != FALSE);
  }
  // Peaks are rebuilt for the media in use: without any there is nothing to do.
  Enable(popup, CMD_VIEW_REBUILD_AUDIO_PEAKS, MediaList_NoneInUse() == FALSE);
  Enable(popup, CMD_VIEW_MEDIA_MARKER_LABELS, g_appPrefs.editing.showEventMediaMarkers != 0);
  Check(popup, CMD_VIEW_TOOLBAR, FrameToolbar_IsMainShown() != FALSE);
  Check(popup, kViewStatusBarCommand, ViewCommand_IsStatusBarShown() != FALSE);
  Check(popup, kViewDockAutoMinimizeCommand, g_shellPrefs.dockAutoMinimize != 0);
  // The view drivers' control views follow the Script Editor.
  ControlSurface_UpdateViewMenu(popup, CMD_VIEW_SCRIPT_EDIT);
}

// Tools > Video, wherever the items are in the popup: the event's windows
// (pan/crop, its effects, its media's effects) need exactly one selected
// event, a video one; the track's windows a video track with the focus.
void UpdateVideoToolItems(HMENU popup, QZPROJECT* project) {
  TrackViewContext* timeline = MainTimeline_Current ? MainTimeline_Current->ctx : nullptr;
  const QZEVENT* only =
      timeline && TrackView_GetSelectedEventCount(timeline) == 1 ? TrackView_SelectedEventAt(timeline, 0) : nullptr;
  const bool oneVideoEvent = only && only->type == QZTRACK_VIDEO;
  for (UINT id : {CMD_TOOLS_VIDEO_VIDEO_EVENT_PAN_CROP, CMD_TOOLS_VIDEO_VIDEO_EVENT_FX, CMD_TOOLS_VIDEO_MEDIA_FX})
    Enable(popup, id, oneVideoEvent);
  const QZTRACK* focus = timeline && project ? Project_GetTrackAt(project, TrackView_GetFocusTrack(timeline)) : nullptr;
  const bool videoFocus = focus && focus->type == QZTRACK_VIDEO;
  for (UINT id : {CMD_TOOLS_VIDEO_VIDEO_TRACK_FX, CMD_TOOLS_VIDEO_TRACK_MOTION}) Enable(popup, id, videoFocus);
}

// Tools > Multicamera: the mode's switch checked from the project; its
// display options only while the mode is on.
void UpdateMulticamItems(HMENU popup, QZPROJECT* project) {
  const bool multicam = project && Project_IsMulticamEditing(project);
  Check(popup, CMD_TOOLS_MULTICAMERA_ENABLE_MULTICAMERA_EDITING, multicam);
  for (UINT id : {CMD_OPTIONS_MULTICAM_SHOW_TAKE_NAMES, CMD_OPTIONS_MULTICAM_SHOW_TAKE_NUMBERS,
                  CMD_OPTIONS_MULTICAM_AUDIO_WITH_VIDEO, CMD_OPTIONS_EXTERNAL_MONITOR_FULL_FRAME})
    Enable(popup, id, multicam);
}

void UpdateToolsMenu(HMENU popup, QZPROJECT* project) {
  UpdateVideoToolItems(popup, project);
  UpdateMulticamItems(popup, project);
}

// The MIDI sync items, wherever they are in the popup: from the transport
// client's generators and its external sync state.
void UpdateSyncItems(HMENU popup) {
  TransportClient_UpdateSyncMenu(popup, CMD_SYNC_GENERATE_MTC, CMD_SYNC_GENERATE_MIDI, CMD_SYNC_LISTEN_TO_MTC);
  TransportClient_UpdateMetronomeMenu(popup, CMD_OPTIONS_MIDI_METRONOME);
}

void UpdateOptionsMenu(HMENU popup) {
  const bool snapping = g_appPrefs.editing.enableSnapping != 0;
  // Grayed while snapping is off, keeping their checks.
  for (UINT id : {CMD_OPTIONS_SNAP_TO_GRID, CMD_OPTIONS_SNAP_TO_MARKERS, CMD_OPTIONS_SNAP_TO_ALL_EVENTS}) {
    Enable(popup, id, snapping);
  }
  Check(popup, CMD_OPTIONS_BYPASS_ALL_AUDIO_FX, App_IsAudioFxBypassed() != FALSE);
  TrackViewContext* timeline = MainTimeline_Current ? MainTimeline_Current->ctx : nullptr;
  Check(popup, CMD_TRANSPORT_LOOP_PLAYBACK, timeline && TrackView_IsLoopOn(timeline));
  UpdateSyncItems(popup);
  ControlSurface_UpdateMenu(popup);
}

void UpdateHelpMenu(HMENU popup) {
  Check(popup, CMD_HELP_DEBUG_ALLOC_FAILURES, App_HasFlag(APPF_FORCE_ALLOC_FAILURES));
}

// The items first to last as radio items, the current one checked (none
// when current names no item of the popup).
void RadioCheck(HMENU popup, UINT first, UINT last, UINT current) {
  for (UINT id = first; id <= last; ++id) {
    MENUITEMINFOW info{sizeof(info)};
    info.fMask = MIIM_FTYPE | MIIM_STATE;
    if (!GetMenuItemInfoW(popup, id, FALSE, &info)) continue;
    info.fType |= MFT_RADIOCHECK;
    info.fState = (info.fState & ~MFS_CHECKED) | (id == current ? MFS_CHECKED : 0);
    SetMenuItemInfoW(popup, id, FALSE, &info);
  }
}

void UpdateGridMenu(HMENU popup) {
  RadioCheck(popup, CMD_GRID_FIRST, CMD_GRID_LAST, PreferenceCommands_CurrentGridCommand());
}

// Edit > Editing Tool: the main timeline's tool checked (none while a tool
// the menu does not list, the transient one, is held).
void UpdateEditingToolMenu(HMENU popup) {
  const TrackViewContext* timeline = MainTimeline_Current ? MainTimeline_Current->ctx : nullptr;
  const UINT current = timeline ? CMD_EDIT_TOOL_FIRST + static_cast<UINT>(TrackView_GetEditTool(timeline)) : 0;
  RadioCheck(popup, CMD_EDIT_TOOL_FIRST, CMD_EDIT_TOOL_LAST, current);
}

}  // namespace

void Frame_OnInitMenuPopup(FrameContext* context, HMENU popup) {
  const int popupClass = Menu_ClassifyPopup(popup);
  if (popupClass == MENUCLASS_NONE) return;
  QZPROJECT* project = App_CurrentProject;
  ApplyCommandStates(popup);
  CheckPreferenceItems(popup);
  switch (popupClass) {
    case MENUCLASS_FILE: UpdateFileMenu(popup, project); break;
    case MENUCLASS_EDIT: UpdateEditMenu(context, popup, project); break;
    case MENUCLASS_VIEW: UpdateViewMenu(popup, project); break;
    case MENUCLASS_TOOLS: UpdateToolsMenu(popup, project); break;
    case MENUCLASS_TOOLS_VIDEO: UpdateVideoToolItems(popup, project); break;
    case MENUCLASS_MULTICAMERA: UpdateMulticamItems(popup, project); break;
    case MENUCLASS_OPTIONS: UpdateOptionsMenu(popup); break;
    case MENUCLASS_TIMECODE: UpdateSyncItems(popup); break;
    case MENUCLASS_HELP: UpdateHelpMenu(popup); break;
    case MENUCLASS_GRID_SPACING: UpdateGridMenu(popup); break;
    case MENUCLASS_EDITING_TOOL: UpdateEditingToolMenu(popup); break;
    case MENUCLASS_AUDIO_ENVELOPES: Menu_UpdateAudioEnvelopeMenu(context, popup, project); break;
    case MENUCLASS_WINDOW_LAYOUTS:
      WindowLayouts_FillBuiltInMenu(context, popup);
      WindowLayouts_FillUserMenu(context, popup);
      break;
  }
}
