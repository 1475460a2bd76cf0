// The handlers the command table names, by menu group. Each takes the
// dispatch's call record (shell/dispatch/commandtable.h).
#pragma once

#include "kernel/vocabulary/commandids.h"
#include "shell/dispatch/commandtable.h"

// File (shell/commands/filecommands.cpp).
HRESULT FileCommand_Cancel(CommandCall* call);
HRESULT FileCommand_New(CommandCall* call);
HRESULT FileCommand_Open(CommandCall* call);
HRESULT FileCommand_Close(CommandCall* call);
HRESULT FileCommand_NewQuick(CommandCall* call);
BOOL FileCommand_IsLegacyPathBehavior();  // File.New.Quick exists only with it
HRESULT FileCommand_Save(CommandCall* call);
HRESULT FileCommand_SaveAs(CommandCall* call);
HRESULT FileCommand_Properties(CommandCall* call);
// Tools: the time selection (else the whole project) rendered into a new
// audio track, or prerendered as video; deleting the stale prerendered files.
BOOL ToolsCommand_CanRenderRange();
HRESULT ToolsCommand_RenderToNewTrack(CommandCall* call);
HRESULT ToolsCommand_PrerenderVideo(CommandCall* call);
HRESULT ToolsCommand_PreviewInPlayer(CommandCall* call);
HRESULT ToolsCommand_DeleteStalePrerendered(CommandCall* call);
BOOL FileCommand_CanShowProperties();  // as the File menu: a saved project (any with the legacy paths), not while recording  // the Project Properties sheet (the audio page for its second id)
HRESULT FileCommand_Exit(CommandCall* call);
HRESULT FileCommand_RenderAs(CommandCall* call);  // the Render As dialog and the render job
HRESULT FileCommand_OpenRecent(CommandCall* call);  // CMD_FILE_RECENT_FIRST-CMD_FILE_RECENT_LAST
HRESULT FileCommand_ImportMedia(CommandCall* call);  // shell/files/mediaimport.cpp
HRESULT FileCommand_ImportCaptions(CommandCall* call);  // shell/files/captions/captionimport.cpp
HRESULT FileCommand_ExportCaptions(CommandCall* call);  // shell/files/captions/captionexportcommand.cpp
HRESULT ToolsCommand_ConvertCaptionFile(CommandCall* call);  // shell/files/captions/captionexportcommand.cpp
HRESULT FileCommand_RunScript(CommandCall* call);       // Tools > Run Script (shell/files/scripts/scriptcommand.cpp)
HRESULT FileCommand_ImportBwf(CommandCall* call);       // shell/files/bwfimportcommand.cpp
HRESULT FileCommand_ImportAaf(CommandCall* call);       // shell/files/aafimportcommand.cpp
// The Make Movie wizard and its single-target wizards, and the data CD
// (shell/commands/makemoviecommands.cpp).
HRESULT FileCommand_MakeMovie(CommandCall* call);
HRESULT FileCommand_CreateCd(CommandCall* call);
HRESULT FileCommand_PublishWebPage(CommandCall* call);
HRESULT FileCommand_SendByEmail(CommandCall* call);
HRESULT ToolsCommand_Disc(CommandCall* call);
// The disc commands that burn or change the layout wait while a job runs.
BOOL DiscCommand_NoJobRunning();

// Edit (shell/commands/editcommands.cpp).
HRESULT EditCommand_Undo(CommandCall* call);
HRESULT EditCommand_Clipboard(CommandCall* call);
// Edit > Select All: the script editor's code pane while the user types in
// the editor, else the main timeline's.
HRESULT EditCommand_SelectAll(CommandCall* call);
BOOL EditCommand_HasFocusWindow();
// Edit > Post-Edit Ripple: the edit recorded last moves what follows it, in
// the command's mode, as its own undo step; available while one is recorded.
HRESULT EditCommand_PostEditRipple(CommandCall* call);
BOOL EditCommand_HasPendingRipple();

// MIDI sync (shell/commands/synccommands.cpp).
HRESULT SyncCommand_ListenToMtc(CommandCall* call);
HRESULT SyncCommand_GenerateMtc(CommandCall* call);
HRESULT SyncCommand_GenerateMidiClock(CommandCall* call);
HRESULT SyncCommand_MidiMetronome(CommandCall* call);

// MIDI devices (shell/commands/mididevicecommands.cpp).
HRESULT MidiCommand_EditDevices(CommandCall* call);

// The Transport commands on the main timeline (shell/transport/transportcommands.cpp)
// and the render in real time.
HRESULT TransportCommand_Run(CommandCall* call);
HRESULT ToolsCommand_RenderInRealTime(CommandCall* call);

// Preference switches and the grid (shell/prefs/preferencecommands.cpp).
HRESULT PreferenceCommand_Flip(CommandCall* call);
HRESULT PreferenceCommand_SetGrid(CommandCall* call);
HRESULT PreferenceCommand_BypassAudioFx(CommandCall* call);
// Options > Metronome: the audio metronome's clicks on or off (kept in the
// preferences; the kernel mixer and the control surfaces are told).
HRESULT PreferenceCommand_Metronome(CommandCall* call);
// Options > Preferences: the sheet on its first page; the stored block is
// written at once when a page committed anything.
HRESULT PreferenceCommand_ShowPreferences(CommandCall* call);
// The Preferences dialog over `owner` at the page key (framework/preferencesdialog.h); what it
// changed is saved at once. S_OK, 1 when it was not shown, or the failure.
HRESULT PreferenceCommand_ShowPage(HWND owner, int pageKey);
HRESULT PreferenceCommand_Multicam(CommandCall* call);
HRESULT PreferenceCommand_DebugAllocFailures(CommandCall* call);
// Help's check of the CD track entries: with Shift they are moved onto their
// sectors first; those still off one are listed in the error box.
HRESULT PreferenceCommand_ValidateDiscAtOnceMarkers(CommandCall* call);

// Commands the main timeline carries out (shell/commands/timelinecommands.cpp).
HRESULT TimelineCommand_Forward(CommandCall* call);
BOOL TimelineCommand_HasTimeline();
// Whether the timeline carries out the id yet (else the command is not built).
BOOL TimelineCommand_IsBuilt(UINT id);

// The what's-this help mode (shell/frame/contexthelp.cpp).
HRESULT HelpCommand_WhatsThis(CommandCall* call);
// Help > About (shell/frame/aboutbox.cpp).
HRESULT HelpCommand_About(CommandCall* call);

// Tool windows and window layouts (shell/layouts/layoutcommands.cpp).
HRESULT ViewCommand_ToolWindow(CommandCall* call);
// The mixing console: the mixing-console driver's view when one is loaded, else its tool window.
HRESULT ViewCommand_MixConsole(CommandCall* call);
// The external-control commands: the devices' switch and the control views.
HRESULT ExternalControlCommand_Run(CommandCall* call);
BOOL ViewCommand_IsToolWindowOpen(UINT command);
HRESULT LayoutCommand_LoadSlot(CommandCall* call);
HRESULT LayoutCommand_SaveSlot(CommandCall* call);
HRESULT LayoutCommand_BuiltIn(CommandCall* call);
HRESULT LayoutCommand_SaveCurrent(CommandCall* call);
HRESULT LayoutCommand_ReloadSelected(CommandCall* call);
HRESULT LayoutCommand_LoadDefault(CommandCall* call);
HRESULT LayoutCommand_SaveAs(CommandCall* call);
HRESULT LayoutCommand_Organize(CommandCall* call);
// View.Next and View.Prev: the focus to the next (previous) open tool window, past either end the timeline.
constexpr UINT kViewNextWindowCommand = CMD_VIEW_NEXT;
constexpr UINT kViewPreviousWindowCommand = CMD_VIEW_PREV;
HRESULT ViewCommand_NextWindow(CommandCall* call);
// Tools.Audio.EditTrackFX, Tools.Video.VideoTrackFX: the chain window of the first selected
// track of the kind; Tools.Video.VideoOutputFX: the video FX window on the project's output chain.
HRESULT FxCommand_AudioTrackFx(CommandCall* call);
HRESULT FxCommand_VideoTrackFx(CommandCall* call);
HRESULT FxCommand_TrackMotion(CommandCall* call);
HRESULT FxCommand_VideoOutputFx(CommandCall* call);
HRESULT FxCommand_InsertAssignableFx(CommandCall* call);
HRESULT FxCommand_RemoveAssignableFx(CommandCall* call);
// "View.MinimizeDock" and "View.ToggleDock": the main dock area minimised or back.
HRESULT ViewCommand_MinimizeDock(CommandCall* call);
// CMD_DOCK_FLOAT_TOGGLE-CMD_DOCK_TOOLBAR_STYLE from the menu bar: the system command to the active document window.
HRESULT ViewCommand_DocumentWindow(CommandCall* call);
// CMD_VIEW_CLOSE_ALL_DOCUMENTS: WM_CLOSE to the active document window while there is one.
HRESULT ViewCommand_CloseDocuments(CommandCall* call);
BOOL ViewCommand_HasDocumentWindow();

// The frame's own layout (shell/commands/viewcommands.cpp): "View.StatusBar" shows or
// hides the status bar; "View.MinimizeAll" and "View.ToggleMinimizeAll"
// minimise the dock area and the track list together, or bring both back when
// both were minimised; CMD_VIEW_DOCK_AUTO_MINIMIZE switches the dock area's automatic minimising
// (turning it off brings a minimised dock area back).
HRESULT ViewCommand_StatusBar(CommandCall* call);
// The main timeline's event area takes the keyboard focus.
HRESULT ViewCommand_FocusToTrackView(CommandCall* call);
BOOL ViewCommand_IsStatusBarShown();
HRESULT ViewCommand_MinimizeAll(CommandCall* call);
HRESULT ViewCommand_DockAutoMinimize(CommandCall* call);

// The toolbar band (shell/frame/frametoolbar.cpp): "View.Toolbar"
// (CMD_VIEW_TOOLBAR to CMD_VIEW_TOOLBAR_LAST) and "Options.CustomizeToolbar"
// (CMD_OPTIONS_CUSTOMIZE_TOOLBAR), available while the main toolbar is shown.
HRESULT ViewCommand_Toolbar(CommandCall* call);
HRESULT OptionsCommand_CustomizeToolbar(CommandCall* call);
// The keyboard dialog; on OK the chosen key map is kept (shell/frame/keyboardcommand.cpp).
// Available while the frame is not busy and its key maps are loaded.
HRESULT OptionsCommand_CustomizeKeyboard(CommandCall* call);
BOOL OptionsCommand_CanCustomizeKeyboard();
BOOL FrameToolbar_IsMainShown();

// View.EditDetails (shell/frame/editdetailspane.cpp): opens or closes the tool
// window, then fills it.
HRESULT EditDetailsPane_Toggle(CommandCall* call);
HRESULT VideoPreviewPane_Toggle(CommandCall* call);
// View.Mixer, View.SurroundPanner and the frame's mixer commands (shell/frame/mixerpane.cpp).
HRESULT MixerPane_Toggle(CommandCall* call);
HRESULT PannerPane_Toggle(CommandCall* call);
HRESULT MixerPane_FrameCommand(CommandCall* call);
HRESULT VideoScopesPane_Toggle(CommandCall* call);
// View.Transitions, View.VideoFX and View.MediaGenerators (shell/frame/effectbrowserdocks.cpp).
HRESULT EffectBrowserDocks_Toggle(CommandCall* call);
HRESULT PlugInManagerPane_Toggle(CommandCall* call);
HRESULT ScriptEditorPane_Toggle(CommandCall* call);  // shell/frame/scripteditorpane.cpp
HRESULT ScriptEditorPane_RunScript(CommandCall* call);  // shell/frame/scripteditorpane.cpp
HRESULT TrimmerDock_Toggle(CommandCall* call);

// Command CMD_FILE_CHECK_ASSOCIATIONS (shell/files/fileassociation.cpp): checks the program's file types
// and asks; the check box's state becomes the preference.
HRESULT FileAssocCommand_CheckAndAsk(CommandCall* call);

// Multicamera tracks (shell/commands/multicam.cpp). Command
// CMD_TOOLS_MULTICAMERA_EXPAND_TRACK: asks whether to keep the unused takes as
// muted events (Yes, No, Cancel) and expands the first selected track; Ctrl
// held keeps it. Command CMD_TOOLS_MULTICAMERA_CREATE_TRACK: creates a
// multicamera track from the current project's selected tracks; Ctrl held
// keeps the source tracks.
HRESULT MulticamCommand_Expand(CommandCall* call);
HRESULT MulticamCommand_Create(CommandCall* call);
// Commands CMD_TOOLS_LAY_OUT_TRACKS_BY_MEDIA and _2: the media selected in
// Project Media laid out on tracks by time code or by date and time.
HRESULT MulticamCommand_LayOut(CommandCall* call);
// When the items can run: two selected tracks or more; one selected track
// with an event of several takes; more than one medium selected in Project Media.
BOOL MulticamCommand_CanCreate();
BOOL MulticamCommand_CanExpand();
BOOL MulticamCommand_CanLayOut();
