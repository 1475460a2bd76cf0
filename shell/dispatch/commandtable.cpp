/*
 * Maps command ids to the functions that carry them out, and answers from one constant array
 * whether a command exists, what it is called and whether it can run now. Each row covers one id
 * or an inclusive range, and lookups walk the rows from the top and stop at the first match.
 * Finding by id is the base step: the help-string and state queries both go through it, while
 * finding by name makes its own pass over the same rows. Nothing here calls a handler; a caller
 * takes the row and calls it. The array is never modified, so the queries need no set-up call
 * between them and keep no state of their own.
 */
#include "shell/dispatch/commandtable.h"

#include "kernel/vocabulary/commandnames.h"
#include "shell/dispatch/commandhandlers.h"

namespace {

// A command carried out here, one whose subsystem is not built yet, and one
// the main timeline carries out (available while the timeline window exists).
#define RUN(id, handler) {id, id, CommandVocabulary_Name(id), &handler, nullptr}
// One row for a run of consecutive ids that share a handler. The handler can tell them apart by
// the id in its CommandCall, so it has to work out the offset from the first id itself. Only the
// first id's name is stored: with the ten save-layout slots 0 to 9, a lookup by name can reach
// slot 0 through this row, but slots 1 to 9 are reachable by id alone.
#define RUN_RANGE(first, last, handler) {first, last, CommandVocabulary_Name(first), &handler, nullptr}
// The predicate takes no arguments, so it cannot know which id is being asked about; commands that
// need different conditions need different predicates. It is stored as a pointer and called on
// each state query, not when the table is built, so the answer follows windows and selections as
// they change.
#define RUN_WHEN(id, handler, available) {id, id, CommandVocabulary_Name(id), &handler, &available}
// The null handler is what marks the row as not built. The row still has a use: the id is found,
// keeps its help string and its name can be looked up, while the state query gives
// COMMAND_NOT_BUILT instead of COMMAND_UNKNOWN. Code that takes a row from the table must
// therefore test the handler before calling it.
#define NOT_BUILT(id) {id, id, CommandVocabulary_Name(id), nullptr, nullptr}
// The whole range shares the null handler. To build one id in the middle, split the range around
// it: a new row placed below an unsplit range would never be reached, because the search stops at
// the first row that holds the id.
#define NOT_BUILT_RANGE(first, last) {first, last, CommandVocabulary_Name(first), nullptr, nullptr}
// The forwarding function does double duty as a marker: CommandTable_State compares the row's
// handler with its address to decide whether to ask TimelineCommand_IsBuilt about the id. A row
// that names another handler, such as the transport rows with TransportCommand_Run, skips that
// question even though it uses the same window predicate.
#define TIMELINE(id) {id, id, CommandVocabulary_Name(id), &TimelineCommand_Forward, &TimelineCommand_HasTimeline}
// Ids in one such range may differ in state, since TimelineCommand_IsBuilt is asked about the
// exact id and not about the row. A range can thus span ids that the timeline does not carry out
// yet, and those report COMMAND_NOT_BUILT while their neighbours are enabled.
#define TIMELINE_RANGE(first, last) \
  {first, last, CommandVocabulary_Name(first), &TimelineCommand_Forward, &TimelineCommand_HasTimeline}
// All these rows share one handler, so the id in the call is what tells it which setting is meant.
// Going through RUN leaves the predicate null, which makes these commands enabled at any time,
// with or without a timeline window.
#define FLIP(id) RUN(id, PreferenceCommand_Flip)

// In menu-group order. A row's name is the dotted name of its first id in the
// vocabulary (kernel/vocabulary/commandlist.h), null where it has none.
const CommandRow kRows[] = {
    // Transport and cursor: the timeline's transport table.
    NOT_BUILT(CMD_CURSOR_TO_LEFT_BY_FRAME),
    NOT_BUILT(CMD_CURSOR_TO_LEFT_BY_FRAME_EXTEND),
    NOT_BUILT(CMD_CURSOR_TO_RIGHT_BY_FRAME),
    NOT_BUILT(CMD_CURSOR_TO_RIGHT_BY_FRAME_EXTEND),
    RUN_WHEN(CMD_TRANSPORT_PLAY, TransportCommand_Run, TimelineCommand_HasTimeline),
    RUN_WHEN(CMD_TRANSPORT_STOP, TransportCommand_Run, TimelineCommand_HasTimeline),
    RUN_WHEN(CMD_TRANSPORT_PAUSE, TransportCommand_Run, TimelineCommand_HasTimeline),
    RUN_WHEN(CMD_TRANSPORT_REWIND, TransportCommand_Run, TimelineCommand_HasTimeline),
    RUN_WHEN(CMD_TRANSPORT_STEP_BACK, TransportCommand_Run, TimelineCommand_HasTimeline),
    RUN_WHEN(CMD_TRANSPORT_STEP_FORWARD, TransportCommand_Run, TimelineCommand_HasTimeline),
    RUN_WHEN(CMD_TRANSPORT_FAST_FORWARD, TransportCommand_Run, TimelineCommand_HasTimeline),
    RUN_WHEN(CMD_TRANSPORT_PLAY_FROM_START, TransportCommand_Run, TimelineCommand_HasTimeline),
    RUN_WHEN(CMD_TRANSPORT_RECORD, TransportCommand_Run, TimelineCommand_HasTimeline),
    RUN_WHEN(CMD_TRANSPORT_LOOP_PLAYBACK, TransportCommand_Run, TimelineCommand_HasTimeline),
    RUN_WHEN(CMD_TRANSPORT_PLAY_IN_REVERSE, TransportCommand_Run, TimelineCommand_HasTimeline),
    RUN_WHEN(CMD_TRANSPORT_PLAY_TOGGLE, TransportCommand_Run, TimelineCommand_HasTimeline),

    // File.
    RUN(CMD_CANCEL_JOB, FileCommand_Cancel),
    RUN(CMD_FILE_NEW, FileCommand_New),
    RUN(CMD_FILE_OPEN, FileCommand_Open),
    RUN(CMD_FILE_CLOSE, FileCommand_Close),
    RUN_WHEN(CMD_FILE_NEW_QUICK, FileCommand_NewQuick, FileCommand_IsLegacyPathBehavior),
    RUN(CMD_FILE_SAVE, FileCommand_Save),
    RUN(CMD_FILE_SAVE_AS, FileCommand_SaveAs),
    RUN(CMD_FILE_RENDER_AS, FileCommand_RenderAs),
    RUN_WHEN(CMD_FILE_PROPERTIES, FileCommand_Properties, FileCommand_CanShowProperties),
    RUN_WHEN(CMD_FILE_PROJECT_AUDIO_PROPERTIES, FileCommand_Properties, FileCommand_CanShowProperties),
    RUN(CMD_FILE_EXIT, FileCommand_Exit),
    RUN_RANGE(CMD_FILE_RECENT_FIRST, CMD_FILE_RECENT_LAST, FileCommand_OpenRecent),  // recent files 1-10
    NOT_BUILT(CMD_FILE_PUBLISH),
    NOT_BUILT(CMD_FILE_PUBLISH_SETUP),
    NOT_BUILT(CMD_FILE_CAPTURE_VIDEO),
    RUN(CMD_FILE_EXTRACT_AUDIO_FROM_CD, ToolsCommand_Disc),  // at any time, also while a job runs
    RUN(CMD_FILE_MAKE_MOVIE, FileCommand_MakeMovie),  // make movie
    RUN(CMD_FILE_CREATE_CD, FileCommand_CreateCd),  // create a CD
    RUN(CMD_FILE_PUBLISH_WEB_PAGE, FileCommand_PublishWebPage),  // publish as a web page
    RUN(CMD_FILE_SEND_BY_EMAIL, FileCommand_SendByEmail),  // send by e-mail
    NOT_BUILT(CMD_FILE_GET_PHOTO),
    RUN(CMD_FILE_IMPORT_MEDIA, FileCommand_ImportMedia),
    RUN(CMD_FILE_IMPORT_AAF, FileCommand_ImportAaf),
    RUN(CMD_FILE_IMPORT_BWF, FileCommand_ImportBwf),
    NOT_BUILT(CMD_FILE_IMPORT_CAMCORDER_DISC),  // import from a camcorder disc
    RUN(CMD_FILE_IMPORT_CLOSED_CAPTIONING, FileCommand_ImportCaptions),
    RUN(CMD_FILE_EXPORT_CLOSED_CAPTIONING, FileCommand_ExportCaptions),
    NOT_BUILT(CMD_FILE_GET_MEDIA_FROM_WEB),
    NOT_BUILT(CMD_INSERT_AUDIO_TRANSITION),  // insert audio transition
    RUN(CMD_FILE_CHECK_ASSOCIATIONS, FileAssocCommand_CheckAndAsk),  // check the project file associations

    // Edit.
    RUN(CMD_EDIT_UNDO, EditCommand_Undo),
    RUN(CMD_EDIT_REDO, EditCommand_Undo),
    RUN(CMD_EDIT_UNDO_ALL, EditCommand_Undo),
    RUN(CMD_EDIT_CLEAR_EDIT_HISTORY, EditCommand_Undo),
    RUN_WHEN(CMD_EDIT_CUT, EditCommand_Clipboard, EditCommand_HasFocusWindow),
    RUN_WHEN(CMD_EDIT_COPY, EditCommand_Clipboard, EditCommand_HasFocusWindow),
    RUN_WHEN(CMD_EDIT_PASTE, EditCommand_Clipboard, EditCommand_HasFocusWindow),
    RUN_WHEN(CMD_EDIT_DELETE, EditCommand_Clipboard, EditCommand_HasFocusWindow),
    TIMELINE(CMD_EDIT_TRIM),
    RUN_WHEN(CMD_EDIT_SELECT_ALL, EditCommand_SelectAll, TimelineCommand_HasTimeline),
    TIMELINE(CMD_EDIT_PASTE_REPEAT),
    TIMELINE(CMD_EDIT_PASTE_EVENT_ATTRIBUTES),
    TIMELINE(CMD_EDIT_PASTE_INSERT),
    TIMELINE(CMD_EDIT_LOCK_EVENTS),  // lock selected events
    TIMELINE(CMD_EDIT_TOOL_NORMAL),
    TIMELINE(CMD_EDIT_TOOL_ENVELOPE),
    TIMELINE(CMD_EDIT_TOOL_SELECTION),
    TIMELINE(CMD_EDIT_TOOL_ZOOM),
    TIMELINE(CMD_EDIT_TOOL_NEXT),
    TIMELINE(CMD_EDIT_TOOL_PREV),
    RUN_WHEN(CMD_EDIT_RIPPLE_ALL, EditCommand_PostEditRipple, EditCommand_HasPendingRipple),
    RUN_WHEN(CMD_EDIT_RIPPLE_ALL_AFFECTED, EditCommand_PostEditRipple, EditCommand_HasPendingRipple),
    RUN_WHEN(CMD_EDIT_RIPPLE_AFFECTED_TRACKS, EditCommand_PostEditRipple, EditCommand_HasPendingRipple),
    TIMELINE(CMD_EDIT_DELETE_SELECTED_TRACKS),  // delete selected tracks
    TIMELINE(CMD_TOOLS_AUDIO_OPEN_IN_AUDIO_EDITOR),
    TIMELINE(CMD_EDIT_OPEN_IN_IMAGE_EDITOR),  // open in image editor
    TIMELINE(CMD_TRACK_VIEW_EVENT_EDIT_SOURCE_PROJECT),
    TIMELINE(CMD_EVENT_RED_EYE_REDUCTION),  // red-eye reduction

    // Event, take, group, stream, channel, switch, fade, envelope, marker,
    // generated-media and ruler-format commands of the timeline.
    TIMELINE(CMD_EDIT_GROUP_COPY_ALL),
    TIMELINE(CMD_INSERT_TIME),
    TIMELINE(CMD_OPTIONS_SET_TIME_AT_CURSOR),
    TIMELINE(CMD_EDIT_EVENT_NORMALIZE),
    TIMELINE(CMD_EDIT_EVENT_SWITCH_UNNAMED),
    TIMELINE(CMD_EDIT_GROUP_SELECT_ALL),
    TIMELINE(CMD_EDIT_GROUP_CREATE_NEW),
    TIMELINE(CMD_EDIT_GROUP_REMOVE_FROM),
    TIMELINE(CMD_EDIT_GROUP_CLEAR),
    TIMELINE(CMD_EDIT_TAKE_DELETE_ACTIVE),
    TIMELINE(CMD_EDIT_EVENT_LOOP),
    TIMELINE(CMD_EDIT_EVENT_INVERT_PHASE),
    TIMELINE_RANGE(CMD_EDIT_SELECT_EVENT_START, CMD_EDIT_EVENT_LOCK_POSITION),
    TIMELINE(CMD_TOOLS_AUDIO_APPLY_EVENT_FX),
    TIMELINE(CMD_TOOLS_AUDIO_OPEN_COPY_IN_AUDIO_EDITOR),
    TIMELINE(CMD_EDIT_EVENT_MUTE),
    TIMELINE(CMD_EDIT_EVENT_LOCK),
    TIMELINE(CMD_EDIT_SPLIT),  // split
    TIMELINE_RANGE(CMD_EDIT_TAKE_RENAME_ACTIVE, CMD_EDIT_TAKE_PREVIOUS_TAKE),
    TIMELINE_RANGE(CMD_INSERT_EMPTY_EVENT, CMD_INSERT_GENERATED_MEDIA),
    TIMELINE_RANGE(CMD_EDIT_EVENT_MAINTAIN_ASPECT_RATIO, CMD_EDIT_EVENT_DISABLE_RESAMPLE),
    TIMELINE(CMD_EDIT_EVENT_REDUCE_INTERLACE_FLICKER),
    TIMELINE_RANGE(CMD_TOOLS_VIDEO_VIDEO_EVENT_FX, CMD_INSERT_ENVELOPE_EVENT_VELOCITY),
    TIMELINE(CMD_TOOLS_VIDEO_MEDIA_FX),
    TIMELINE_RANGE(CMD_TRACK_VIEW_EVENT_PITCH_CENT_UP, CMD_TRACK_VIEW_EVENT_PITCH_RESET),
    TIMELINE(CMD_INSERT_AUDIO_CD_TRACK_REGION),
    TIMELINE(CMD_INSERT_AUDIO_CD_TRACK_INDEX),
    TIMELINE(CMD_INSERT_COMMAND),
    TIMELINE(CMD_INSERT_KEYFRAME_MARKER),
    TIMELINE_RANGE(CMD_EVENT_CHANNELS_DISABLE_LEFT, CMD_EVENT_CHANNELS_DEFAULT),
    TIMELINE(CMD_EDIT_GROUP_DELETE_ALL),
    TIMELINE(CMD_EDIT_GROUP_CUT_ALL),
    TIMELINE(CMD_INSERT_GENERATED_MUSIC),
    TIMELINE(CMD_EVENT_STABILIZE),
    TIMELINE(CMD_EVENT_AUDIO_FX),
    TIMELINE_RANGE(CMD_EVENT_CHANNEL_FIRST, CMD_EVENT_CHANNEL_LAST),  // channel items
    TIMELINE_RANGE(CMD_EVENT_STREAM_FIRST, CMD_EVENT_STREAM_LAST),  // stream items
    TIMELINE_RANGE(CMD_OPTIONS_RULER_FORMAT_SAMPLES, CMD_RULER_FORMAT_FIRST + 12),  // ruler formats
    TIMELINE_RANGE(CMD_OPTIONS_RULER_FORMAT_FEET_AND_FRAMES_16MM, CMD_OPTIONS_RULER_FORMAT_SMPTE_FILM_SYNC_IVTC),
    TIMELINE(CMD_EVENT_EDIT_GENERATED_MEDIA),  // also a toolbar button of its own
    TIMELINE(CMD_EVENT_REGENERATE_MUSIC),
    TIMELINE(CMD_EVENT_REPLACE_WITH_MUSIC),
    TIMELINE_RANGE(CMD_VIEW_ENVELOPE_TRACK_VOLUME, CMD_VIEW_ENVELOPE_PROJECT_KEYFRAMES),  // envelope visibility ("View.Envelope.*")
    TIMELINE_RANGE(CMD_INSERT_ENVELOPE_FX_SEND_FIRST, CMD_INSERT_ENVELOPE_BUS_LAST),  // focus-track envelopes
    NOT_BUILT_RANGE(CMD_SCRIPT_FIRST, CMD_SCRIPT_LAST), // the scripting host's command objects

    // Insert.
    TIMELINE(CMD_INSERT_AUDIO_TRACK),
    TIMELINE(CMD_INSERT_VIDEO_TRACK),
    TIMELINE(CMD_INSERT_MARKER),
    TIMELINE(CMD_INSERT_REGION),
    RUN(CMD_INSERT_AUDIO_BUS, MixerPane_FrameCommand),
    NOT_BUILT(CMD_INSERT_AUDIO_INPUT_BUS),  // insert audio input bus
    RUN(CMD_TOOLS_AUDIO_INSERT_FX, FxCommand_InsertAssignableFx),  // a new assignable FX through the chooser
    TIMELINE(CMD_INSERT_ENVELOPE_TRACK_VOLUME),
    TIMELINE(CMD_INSERT_ENVELOPE_TRACK_PAN),
    TIMELINE(CMD_INSERT_ENVELOPE_TRACK_MUTE),  // mute envelope
    TIMELINE(CMD_INSERT_ENVELOPE_TRACK_COMPOSITE_LEVEL),
    TIMELINE(CMD_INSERT_ENVELOPE_TRACK_FADE_TO_COLOR),
    TIMELINE_RANGE(CMD_INSERT_ENVELOPE_MOTION_BLUR_AMOUNT, CMD_INSERT_ENVELOPE_VIDEO_MUTE),
    TIMELINE(CMD_INSERT_ENVELOPE_CHOOSE_AUTOMATION),  // choose automation parameters

    // View.
    TIMELINE(CMD_VIEW_MINIMIZE_ALL_TRACKS),
    TIMELINE(CMD_VIEW_REBUILD_AUDIO_PEAKS),
    RUN(CMD_VIEW_FOCUS_TO_TRACK_VIEW, ViewCommand_FocusToTrackView),
    RUN(CMD_VIEW_EXPLORER, ViewCommand_ToolWindow),
    RUN(CMD_VIEW_TRIMMER, TrimmerDock_Toggle),
    RUN(CMD_VIEW_MIXER, MixerPane_Toggle),
    RUN(CMD_VIEW_VIDEO_PREVIEW, VideoPreviewPane_Toggle),
    RUN(CMD_VIEW_PROJECT_MEDIA, ViewCommand_ToolWindow),
    RUN(CMD_VIEW_EDIT_DETAILS, EditDetailsPane_Toggle),
    RUN(CMD_VIEW_TRANSITIONS, EffectBrowserDocks_Toggle),
    RUN(CMD_VIEW_VIDEO_FX, EffectBrowserDocks_Toggle),
    RUN(CMD_VIEW_MEDIA_GENERATORS, EffectBrowserDocks_Toggle),
    RUN(CMD_VIEW_PLUG_IN_MANAGER, PlugInManagerPane_Toggle),
    RUN(CMD_VIEW_VIDEO_SCOPES, VideoScopesPane_Toggle),
    RUN(CMD_VIEW_SURROUND_PANNER, PannerPane_Toggle),
    RUN(CMD_VIEW_AUDIO_PLUG_IN_WINDOW, ViewCommand_ToolWindow),  // audio plug-in window
    NOT_BUILT(CMD_VIEW_VAULTRY_DESK),
    NOT_BUILT(CMD_VIEW_ORVIK_EXPLORER),
    NOT_BUILT(CMD_VIEW_DEVICE_EXPLORER),
    RUN(CMD_VIEW_SCRIPT_EDIT, ScriptEditorPane_Toggle),
    RUN(CMD_SCRIPT_RUN_FILE, ScriptEditorPane_RunScript),  // the script editor's script, while it has the focus
    RUN(CMD_VIEW_MIX_CONSOLE, ViewCommand_MixConsole),
    RUN_RANGE(CMD_VIEW_TOOLBAR, CMD_VIEW_TOOLBAR_LAST, ViewCommand_Toolbar),
    RUN(CMD_VIEW_STATUS_BAR, ViewCommand_StatusBar),
    RUN(CMD_VIEW_MINIMIZE_ALL, ViewCommand_MinimizeAll),
    RUN(CMD_VIEW_TOGGLE_MINIMIZE_ALL, ViewCommand_MinimizeAll),
    TIMELINE(CMD_VIEW_TOGGLE_LABELS),
    TIMELINE(CMD_VIEW_MINIMIZE_LABELS),
    RUN(CMD_VIEW_MINIMIZE_DOCK, ViewCommand_MinimizeDock),
    RUN(CMD_VIEW_TOGGLE_DOCK, ViewCommand_MinimizeDock),
    RUN(CMD_VIEW_NEXT, ViewCommand_NextWindow),
    RUN(CMD_VIEW_PREV, ViewCommand_NextWindow),
    RUN(CMD_VIEW_MIXER_PREVIEW_FADER, MixerPane_FrameCommand),
    FLIP(CMD_VIEW_AUDIO_BUS_TRACKS),
    FLIP(CMD_VIEW_VIDEO_BUS_TRACK),
    RUN(CMD_VIEW_DOCK_AUTO_MINIMIZE, ViewCommand_DockAutoMinimize),  // dock area auto-minimise
    FLIP(CMD_VIEW_SHOW_VIDEO_EVENT_EDGE_FRAMES_DURING_EDITS),
    FLIP(CMD_VIEW_EVENT_MEDIA_MARKERS),
    FLIP(CMD_VIEW_MEDIA_MARKER_LABELS),  // show media marker labels
    FLIP(CMD_VIEW_SHOW_ENVELOPES),
    FLIP(CMD_VIEW_SHOW_ACTIVE_TAKE_INFORMATION),
    FLIP(CMD_VIEW_SHOW_WAVEFORMS_IN_EVENTS),
    FLIP(CMD_VIEW_SHOW_EVENT_BUTTONS),
    FLIP(CMD_VIEW_SHOW_FADE_LENGTHS),
    NOT_BUILT(CMD_VIDEO_PREVIEW_TRIMMER_EXTERNAL),
    NOT_BUILT(CMD_VIDEO_PREVIEW_EXTERNAL_MONITOR_TOGGLE),
    NOT_BUILT_RANGE(CMD_VIDEO_PREVIEW_QUALITY_MODE_FIRST, CMD_VIDEO_PREVIEW_QUALITY_MODE_LAST),  // preview quality
    NOT_BUILT(CMD_VIDEO_PREVIEW_752),
    RUN(CMD_VIEW_WINDOW_LAYOUTS_ORGANIZE, LayoutCommand_Organize),  // organise layouts
    RUN(CMD_VIEW_WINDOW_LAYOUTS_SAVE_CURRENT, LayoutCommand_SaveCurrent),  // save layout
    RUN(CMD_VIEW_WINDOW_LAYOUTS_SAVE_AS, LayoutCommand_SaveAs),  // save layout as
    RUN(CMD_VIEW_WINDOW_LAYOUTS_LOAD_DEFAULT, LayoutCommand_LoadDefault),
    RUN(CMD_VIEW_WINDOW_LAYOUTS_RELOAD_SELECTED, LayoutCommand_ReloadSelected),  // reload selected layout
    RUN_RANGE(CMD_VIEW_WINDOW_LAYOUTS_SAVE_USER_LAYOUT_0, CMD_VIEW_WINDOW_LAYOUTS_SAVE_USER_LAYOUT_9, LayoutCommand_SaveSlot),
    RUN_RANGE(CMD_VIEW_WINDOW_LAYOUTS_LOAD_USER_LAYOUT_0, CMD_VIEW_WINDOW_LAYOUTS_LOAD_USER_LAYOUT_9, LayoutCommand_LoadSlot),
    RUN_RANGE(CMD_VIEW_WINDOW_LAYOUTS_LOAD_AUDIO_MIXING, CMD_VIEW_WINDOW_LAYOUTS_LOAD_COLOR_CORRECTION, LayoutCommand_BuiltIn),
    NOT_BUILT_RANGE(CMD_VIEW_WINDOW_LAYOUTS_BUILT_IN_FIRST + 2, CMD_VIEW_WINDOW_LAYOUTS_BUILT_IN_LAST),  // further built-in layouts
    NOT_BUILT(CMD_VIEW_CASCADE),  // cascade
    NOT_BUILT_RANGE(CMD_VIEW_TILE_HORIZONTALLY, CMD_VIEW_TILE_VERTICALLY),  // tile
    NOT_BUILT(CMD_VIEW_ARRANGE_ICONS),  // arrange icons
    RUN_WHEN(CMD_VIEW_CLOSE_ALL_DOCUMENTS, ViewCommand_CloseDocuments, ViewCommand_HasDocumentWindow),  // close all documents
    {CMD_DOCK_FLOAT_TOGGLE, CMD_DOCK_TOOLBAR_STYLE, CommandVocabulary_Name(CMD_DOCK_FLOAT_TOGGLE), &ViewCommand_DocumentWindow,
     &ViewCommand_HasDocumentWindow},  // document window commands

    // Tools.
    NOT_BUILT(CMD_TOOLS_CLEAN_MEDIA_POOL),
    RUN(CMD_TOOLS_CONVERT_CAPTION_FILE, ToolsCommand_ConvertCaptionFile),
    NOT_BUILT(CMD_TOOLS_REBUILD_NESTED_OFFLINE_AUDIO),  // rebuild nested offline audio
    RUN(CMD_TOOLS_AUDIO_REMOVE_FX, FxCommand_RemoveAssignableFx),  // remove assignable FX sends
    RUN(CMD_TOOLS_AUDIO_EDIT_TRACK_FX, FxCommand_AudioTrackFx),  // the selected audio track's chain window
    RUN(CMD_TOOLS_VIDEO_VIDEO_TRACK_FX, FxCommand_VideoTrackFx),  // the selected video track's FX window
    RUN(CMD_TOOLS_VIDEO_TRACK_MOTION, FxCommand_TrackMotion),  // the selected video track's Track Motion window
    RUN(CMD_TOOLS_VIDEO_VIDEO_OUTPUT_FX, FxCommand_VideoOutputFx),  // the video output FX window
    RUN_WHEN(CMD_TOOLS_RENDER_TO_NEW, ToolsCommand_RenderToNewTrack, ToolsCommand_CanRenderRange),
    RUN_WHEN(CMD_TOOLS_PREVIEW_IN_PLAYER, ToolsCommand_PreviewInPlayer, ToolsCommand_CanRenderRange),
    RUN(CMD_TOOLS_DELETE_PRERENDERED_VIDEO, ToolsCommand_DeleteStalePrerendered),
    RUN_WHEN(CMD_TOOLS_PRERENDER_VIDEO, ToolsCommand_PrerenderVideo, ToolsCommand_CanRenderRange),
    NOT_BUILT(CMD_TOOLS_PRINT_TO_TAPE),
    NOT_BUILT(CMD_TOOLS_PRINT_TO_HDV_TAPE),
    NOT_BUILT(CMD_TOOLS_BUILD_RAM_PREVIEW),
    NOT_BUILT(CMD_TOOLS_BURN_617),
    NOT_BUILT(CMD_TOOLS_BURN_VIDEO_CD),
    RUN_WHEN(CMD_TOOLS_BURN_DISC_AT_ONCE_AUDIO_CD, ToolsCommand_Disc, DiscCommand_NoJobRunning),
    RUN_WHEN(CMD_TOOLS_BURN_MULTIMEDIA_CD, ToolsCommand_Disc, DiscCommand_NoJobRunning),
    RUN_WHEN(CMD_TOOLS_BURN_TRACK_AT_ONCE_AUDIO_CD, ToolsCommand_Disc, DiscCommand_NoJobRunning),
    RUN_WHEN(CMD_TOOLS_LAY_OUT_AUDIO_CD, ToolsCommand_Disc, DiscCommand_NoJobRunning),
    RUN_WHEN(CMD_TOOLS_CD_TRACKS_FROM_MARKERS, ToolsCommand_Disc, DiscCommand_NoJobRunning),
    NOT_BUILT(CMD_TOOLS_BURN_625),
    RUN_WHEN(CMD_TOOLS_BURN_629, ToolsCommand_Disc, DiscCommand_NoJobRunning),
    NOT_BUILT(CMD_TOOLS_BURN_BLU_RAY_DISC),
    NOT_BUILT(CMD_TOOLS_BURN_DVD),
    NOT_BUILT(CMD_TOOLS_EXPORT_TO_ORVIK_DISC),
    NOT_BUILT(CMD_TOOLS_EXPORT_TO_KINTO),  // export to Kinto
    RUN(CMD_TOOLS_RUN_SCRIPT, FileCommand_RunScript),
    NOT_BUILT(CMD_TOOLS_RESCAN_SCRIPT_MENU),  // rescan the script menu folder
    RUN(CMD_TOOLS_MULTICAMERA_ENABLE_MULTICAMERA_EDITING, PreferenceCommand_Multicam),
    RUN_WHEN(CMD_TOOLS_MULTICAMERA_CREATE_TRACK, MulticamCommand_Create, MulticamCommand_CanCreate),
    RUN_WHEN(CMD_TOOLS_MULTICAMERA_EXPAND_TRACK, MulticamCommand_Expand, MulticamCommand_CanExpand),
    RUN_WHEN(CMD_TOOLS_LAY_OUT_TRACKS_BY_MEDIA, MulticamCommand_LayOut, MulticamCommand_CanLayOut),
    RUN_WHEN(CMD_TOOLS_LAY_OUT_TRACKS_BY_MEDIA_2, MulticamCommand_LayOut, MulticamCommand_CanLayOut),
    RUN(CMD_TOOLS_RENDER_IN_REAL_TIME, ToolsCommand_RenderInRealTime),  // render in real time
    RUN_RANGE(CMD_EXTERNAL_CONTROL_FIRST, CMD_EXTERNAL_CONTROL_LAST, ExternalControlCommand_Run),  // external control

    // Options.
    FLIP(CMD_OPTIONS_AUTO_CROSSFADE),
    FLIP(CMD_OPTIONS_LOCK_ENVELOPES_TO_EVENTS),
    FLIP(CMD_OPTIONS_IGNORE_EVENT_GROUPING),
    FLIP(CMD_OPTIONS_SLIP_ALL_TAKES),
    FLIP(CMD_OPTIONS_QUICKFADE_AUDIO_EDITS),
    FLIP(CMD_OPTIONS_DO_AUTO_RIPPLE),
    FLIP(CMD_OPTIONS_QUANTIZE_TO_FRAMES),
    FLIP(CMD_OPTIONS_ENABLE_SNAPPING),
    FLIP(CMD_OPTIONS_SNAP_TO_GRID),
    FLIP(CMD_OPTIONS_SNAP_TO_MARKERS),
    FLIP(CMD_OPTIONS_SNAP_TO_ALL_EVENTS),
    RUN(CMD_OPTIONS_SNAP_TO_MILLISECONDS, PreferenceCommand_SetGrid),
    RUN(CMD_OPTIONS_SNAP_TO_SECONDS, PreferenceCommand_SetGrid),
    RUN(CMD_OPTIONS_SNAP_TO_MINUTES, PreferenceCommand_SetGrid),
    RUN_RANGE(CMD_OPTIONS_SNAP_TO_UNNAMED_1, CMD_OPTIONS_SNAP_TO_UNNAMED_3, PreferenceCommand_SetGrid),
    RUN(CMD_OPTIONS_SNAP_TO_RULER_MARKS, PreferenceCommand_SetGrid),
    RUN(CMD_OPTIONS_SNAP_TO_FRAMES, PreferenceCommand_SetGrid),
    RUN(CMD_OPTIONS_SNAP_TO_MEASURES, PreferenceCommand_SetGrid),
    RUN(CMD_OPTIONS_SNAP_TO_QUARTER_NOTES, PreferenceCommand_SetGrid),
    RUN(CMD_OPTIONS_SNAP_TO_QUARTER_NOTE_TRIPLETS, PreferenceCommand_SetGrid),
    RUN(CMD_OPTIONS_SNAP_TO_8TH_NOTES, PreferenceCommand_SetGrid),
    RUN(CMD_OPTIONS_SNAP_TO_8TH_NOTE_TRIPLETS, PreferenceCommand_SetGrid),
    RUN(CMD_OPTIONS_SNAP_TO_16TH_NOTES, PreferenceCommand_SetGrid),
    RUN(CMD_OPTIONS_SNAP_TO_16TH_NOTE_TRIPLETS, PreferenceCommand_SetGrid),
    RUN(CMD_OPTIONS_SNAP_TO_32ND_NOTES, PreferenceCommand_SetGrid),
    RUN(CMD_OPTIONS_SNAP_TO_32ND_NOTE_TRIPLETS, PreferenceCommand_SetGrid),
    NOT_BUILT(CMD_OPTIONS_MUTE_ALL_AUDIO),
    NOT_BUILT(CMD_OPTIONS_MUTE_ALL_VIDEO),
    RUN(CMD_OPTIONS_BYPASS_ALL_AUDIO_FX, PreferenceCommand_BypassAudioFx),
    RUN(CMD_OPTIONS_METRONOME, PreferenceCommand_Metronome),
    RUN(CMD_SYNC_LISTEN_TO_MTC, SyncCommand_ListenToMtc),
    RUN(CMD_SYNC_GENERATE_MTC, SyncCommand_GenerateMtc),
    RUN(CMD_SYNC_GENERATE_MIDI, SyncCommand_GenerateMidiClock),
    RUN(CMD_OPTIONS_MIDI_DEVICES, MidiCommand_EditDevices),
    RUN(CMD_OPTIONS_MIDI_METRONOME, SyncCommand_MidiMetronome),
    RUN(CMD_MIXER_DOWNMIX, MixerPane_FrameCommand),
    RUN(CMD_MIXER_DIM, MixerPane_FrameCommand),
    FLIP(CMD_OPTIONS_MULTICAM_SHOW_TAKE_NAMES),  // multicamera: show take names
    FLIP(CMD_OPTIONS_MULTICAM_SHOW_TAKE_NUMBERS),  // multicamera: show take numbers
    FLIP(CMD_OPTIONS_MULTICAM_AUDIO_WITH_VIDEO),  // edit multicamera audio with video
    FLIP(CMD_OPTIONS_EXTERNAL_MONITOR_FULL_FRAME),  // show the full frame on the external monitor
    RUN(CMD_OPTIONS_PREFERENCES, PreferenceCommand_ShowPreferences),
    RUN_WHEN(CMD_OPTIONS_CUSTOMIZE_KEYBOARD, OptionsCommand_CustomizeKeyboard, OptionsCommand_CanCustomizeKeyboard),
    RUN_WHEN(CMD_OPTIONS_CUSTOMIZE_TOOLBAR, OptionsCommand_CustomizeToolbar, FrameToolbar_IsMainShown),

    // Help.
    NOT_BUILT(CMD_HELP_CONTENTS),
    NOT_BUILT(CMD_HELP_KEYBOARD),
    RUN(CMD_HELP_WHATS_THIS, HelpCommand_WhatsThis),
    RUN(CMD_HELP_ABOUT, HelpCommand_About),
    NOT_BUILT(CMD_HELP_GETTING_STARTED),
    NOT_BUILT_RANGE(CMD_HELP_TUTORIAL, CMD_HELP_INTERACTIVE_TUTORIALS),  // tutorials
    NOT_BUILT(CMD_HELP_HOME_PAGE),  // home page
    NOT_BUILT(CMD_HELP_LATEST_UPDATES),  // latest updates
    NOT_BUILT(CMD_HELP_PRODUCT_NEWS),
    NOT_BUILT(CMD_HELP_KNOWLEDGE_BASE),
    NOT_BUILT(CMD_HELP_PRODUCT_SUPPORT),
    NOT_BUILT(CMD_HELP_FEEDBACK),
    NOT_BUILT(CMD_HELP_ULVO_FERRANT_INC_HOME_PAGE),
    RUN(CMD_HELP_DEBUG_ALLOC_FAILURES, PreferenceCommand_DebugAllocFailures),
    RUN(CMD_HELP_VALIDATE_DISC_AT_ONCE_MARKERS, PreferenceCommand_ValidateDiscAtOnceMarkers),

    // Ids that the menus carry without an effect of their own yet.
    NOT_BUILT(CMD_VIEW_TOOL_WINDOW_23),
    NOT_BUILT(CMD_FILE_UPLOAD),  // upload
    NOT_BUILT(CMD_FILE_CREATE_SLIDE_SHOW),
    NOT_BUILT(CMD_HELP_WELCOME_SCREEN),  // welcome screen
};

// Taken from the array itself, so adding or removing a row needs no change here. It counts rows,
// not commands: a range of ten ids adds one. The cast turns the unsigned sizeof result into the
// int that CommandTable_Rows hands out.
constexpr int kRowCount = static_cast<int>(sizeof(kRows) / sizeof(kRows[0]));

}  // namespace

// Gives direct read access to the table for callers that want to walk it. The array has no end
// marker, so the count is the only way to know where to stop. The rows belong to this table and
// last as long as the program; the caller must not free them.
const CommandRow* CommandTable_Rows(int* count) {
  // A caller that wants just the first row's address may pass null for the count.
  if (count) *count = kRowCount;
  // The array decays to a pointer to its first row; valid indexes run from 0 to the count less
  // one.
  return kRows;
}

// A plain linear search, so it does not depend on the rows being sorted and new rows can go in the
// menu group where they belong. The id stays a full UINT and is not cut to 16 bits: a value above
// 65535 exceeds any lastId and finds nothing, rather than wrapping round to some other command.
const CommandRow* CommandTable_Find(UINT id) {
  // The loop variable has to be a reference. With a copy, the address returned below would point
  // to a local that is gone once the function returns.
  for (const CommandRow& row : kRows) {
    // Both ends are inclusive, so a single command, whose two ids are equal, matches exactly one
    // value. For a row running from 100 to 109, id 109 matches and 110 moves on to the next row.
    // If two rows held the same id, the upper one would win and the lower one would be hidden for
    // that id.
    if (id >= row.firstId && id <= row.lastId) return &row;
  }
  // Callers must test for this before reading the row, as CommandTable_State does.
  return nullptr;
}

// Turns a dotted name into an id that can be dispatched. The result says only that the name is in
// the table; the command may still be not built or unavailable, which CommandTable_State tells.
UINT CommandTable_FindByName(const wchar_t* name) {
  // The null test comes first so that the first character is read only from a real string. An
  // empty name is turned away here, so it cannot match a row whose name happens to be empty.
  if (!name || !name[0]) return 0;
  // Names are tried in table order, so if two rows carried the same name, the upper row's id would
  // be returned.
  for (const CommandRow& row : kRows) {
    // Rows without a name are skipped before the comparison. lstrcmpiW returns 0 for equal strings
    // and compares them whole, so a leading part of a name does not match. For a range the result
    // is its first id, the one the name belongs to.
    if (row.name && lstrcmpiW(row.name, name) == 0) return row.firstId;
  }
  // Zero stands for "no such command", which works as long as no row starts at id 0.
  return 0;
}

// The table serves only as a membership test here. The id passed in is returned, not the row's
// first id, so each command inside a range keeps its own help string: for a row of 100 to 109,
// asking about 104 gives 104. Commands that are not built get their id back too, so a grayed menu
// item can still show help. Whether a string with that id exists is not checked.
UINT CommandTable_HelpStringId(UINT id) { return CommandTable_Find(id) ? id : 0; }

// Checks run from the lasting reasons to the passing one: unknown, then not built, then
// unavailable. The first that applies decides, so a command that is both unbuilt and without its
// window reports COMMAND_NOT_BUILT. The answer holds for the moment of the call, so ask again when
// it is needed rather than keeping it.
CommandState CommandTable_State(UINT id) {
  // One lookup serves all the checks below; for an id inside a range this is the shared row, so
  // anything that differs between its ids has to be asked with the id itself.
  const CommandRow* row = CommandTable_Find(id);
  // Must come before the other checks, which all read through the row pointer.
  if (!row) return COMMAND_UNKNOWN;
  // Placed ahead of the predicate, so a row without a handler can never come out as unavailable or
  // enabled, whatever its last field holds.
  if (!row->handler) return COMMAND_NOT_BUILT;
  // The address test on the left guards the call on the right, so TimelineCommand_IsBuilt is asked
  // only about ids that are forwarded to the timeline. This separates "the table forwards it" from
  // "the timeline carries it out". Coming before the predicate, it gives the same answer whether
  // or not a timeline window exists.
  if (row->handler == &TimelineCommand_Forward && !TimelineCommand_IsBuilt(id)) return COMMAND_NOT_BUILT;
  // A null predicate means the command has no precondition, so it is tested before the call. For a
  // forwarded command this is where a missing timeline window shows: the id passed the check
  // above, the predicate returns FALSE, and the result is COMMAND_UNAVAILABLE.
  if (row->available && !row->available()) return COMMAND_UNAVAILABLE;
  // Enabled means that nothing known here stands in the way. The handler may still return a
  // failure, or 1 when there was nothing to do, so its result has to be handled all the same.
  return COMMAND_ENABLED;
}
