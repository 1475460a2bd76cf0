/*
 * Maps command ids and key-map names to the handler that runs them, and works out whether a
 * command can run at this moment. Everything rests on one constant array of rows, each covering an
 * inclusive id range; the lookups scan it from the top and the first match wins. The state of a
 * command is not stored: it is worked out on each request from the row's handler, its availability
 * function and, for timeline commands, the timeline's own answer for the id. The dispatch asks for
 * the row and the state, and calls the handler only when the state is enabled.
 */
#include "shell/commandtable.h"

#include "shell/commandhandlers.h"

namespace {

// A command carried out here, one whose subsystem is not built yet, and one
// the main timeline carries out (available while the timeline window exists).
#define RUN(id, name, handler) {id, id, name, &handler, nullptr}
// One handler serves the whole inclusive range, and the row does not say which item was chosen.
// The handler has to read that from call->id, which the dispatch fills with the id that arrived,
// not with firstId. For the recent files, 32145 is the first item and 32154 the tenth, so the
// offset from 32145 gives the item's place in the list.
#define RUN_RANGE(first, last, name, handler) {first, last, name, &handler, nullptr}
// The availability function takes no arguments, so it answers for the program's present condition
// and not for one id; rows that share it become available together. It is called anew for each
// state request. The transport rows use the timeline's window test but their own handler, so the
// per-id question that CommandTable_State puts to forwarded commands does not apply to them.
#define RUN_WHEN(id, name, handler, available) {id, id, name, &handler, &available}
// The null handler is the mark that makes CommandTable_State answer COMMAND_NOT_BUILT. Keeping
// such a row, instead of leaving the id out, lets the dispatch tell the user that the command is
// not built; an id without a row is merely unknown. To build the command, replace the row by one
// with a handler.
#define NOT_BUILT(id, name) {id, id, name, nullptr, nullptr}
// The mark holds for the whole range. When one id inside it gets a handler, the range has to be
// split around that id, because a row placed further down would never be reached by the lookup.
#define NOT_BUILT_RANGE(first, last, name) {first, last, name, nullptr, nullptr}
// These rows share one handler, which passes the id on to the timeline window as WM_COMMAND.
// CommandTable_State recognises them by that handler's address, so a row that forwards through
// another function would skip the question whether the timeline carries out its id.
#define TIMELINE(id, name) {id, id, name, &TimelineCommand_Forward, &TimelineCommand_HasTimeline}
// A range may mix ids that the timeline carries out with ids that it does not yet, since the
// question is asked for the single id and not for the row. Within 40100 to 40195, one id can thus
// be enabled while its neighbour counts as not built, without splitting the row.
#define TIMELINE_RANGE(first, last, name) {first, last, name, &TimelineCommand_Forward, &TimelineCommand_HasTimeline}
// A switch row is an ordinary RUN row without an availability function, so it is enabled even
// while no timeline window exists. The switches share one handler, which has call->id to tell them
// apart; a new switch therefore needs support in that handler as well as a row here.
#define FLIP(id, name) RUN(id, name, PreferenceCommand_Flip)

// In menu-group order. Names are given where the key map knows the command.
const CommandRow kRows[] = {
    // Transport and cursor: the timeline's transport table.
    NOT_BUILT(30102, L"CursorTo.LeftByFrame"),
    NOT_BUILT(30103, nullptr),
    NOT_BUILT(30106, L"CursorTo.RightByFrame"),
    NOT_BUILT(30107, nullptr),
    RUN_WHEN(31001, L"Transport.Play", TransportCommand_Run, TimelineCommand_HasTimeline),
    RUN_WHEN(31002, L"Transport.Stop", TransportCommand_Run, TimelineCommand_HasTimeline),
    RUN_WHEN(31003, L"Transport.Pause", TransportCommand_Run, TimelineCommand_HasTimeline),
    RUN_WHEN(31004, L"Transport.Rewind", TransportCommand_Run, TimelineCommand_HasTimeline),
    RUN_WHEN(31005, L"Transport.StepBack", TransportCommand_Run, TimelineCommand_HasTimeline),
    RUN_WHEN(31006, L"Transport.StepForward", TransportCommand_Run, TimelineCommand_HasTimeline),
    RUN_WHEN(31007, L"Transport.Fastforward", TransportCommand_Run, TimelineCommand_HasTimeline),
    RUN_WHEN(31008, L"Transport.PlayFromStart", TransportCommand_Run, TimelineCommand_HasTimeline),
    RUN_WHEN(31010, L"Transport.Record", TransportCommand_Run, TimelineCommand_HasTimeline),
    RUN_WHEN(31015, L"Transport.LoopPlayback", TransportCommand_Run, TimelineCommand_HasTimeline),
    RUN_WHEN(31016, L"Transport.PlayInReverse", TransportCommand_Run, TimelineCommand_HasTimeline),
    RUN_WHEN(31017, L"Transport.PlayToggle", TransportCommand_Run, TimelineCommand_HasTimeline),

    // File.
    RUN(2, nullptr, FileCommand_Cancel),
    RUN(32129, L"File.New", FileCommand_New),
    RUN(32130, L"File.Open", FileCommand_Open),
    RUN(32131, L"File.Close", FileCommand_Close),
    RUN_WHEN(32155, L"File.New.Quick", FileCommand_NewQuick, FileCommand_IsLegacyPathBehavior),
    RUN(32132, L"File.Save", FileCommand_Save),
    RUN(32133, L"File.SaveAs", FileCommand_SaveAs),
    NOT_BUILT(32134, L"File.RenderAs"),
    NOT_BUILT(32141, L"File.Properties"),
    NOT_BUILT(32158, nullptr),
    RUN(32142, L"File.Exit", FileCommand_Exit),
    RUN_RANGE(32145, 32154, nullptr, FileCommand_OpenRecent),  // recent files 1-10
    NOT_BUILT(32156, L"File.Publish"),
    NOT_BUILT(32157, L"File.PublishSetup"),
    NOT_BUILT(32186, L"File.CaptureVideo"),
    NOT_BUILT(32619, L"File.ExtractAudioFromCD"),
    NOT_BUILT(32861, nullptr),  // make movie
    NOT_BUILT(32874, nullptr),  // create a CD
    NOT_BUILT(32875, nullptr),  // publish as a web page
    NOT_BUILT(32876, nullptr),  // send by e-mail
    NOT_BUILT(32862, L"File.GetPhoto"),
    RUN(32863, L"File.ImportMedia", FileCommand_ImportMedia),
    NOT_BUILT(32864, L"File.ImportAAF"),
    NOT_BUILT(32865, L"File.ImportBWF"),
    NOT_BUILT(32868, nullptr),  // import from a camcorder disc
    RUN(32947, L"File.ImportClosedCaptioning", FileCommand_ImportCaptions),
    NOT_BUILT(40047, L"File.GetMediaFromWeb"),
    NOT_BUILT(44740, nullptr),  // insert audio transition
    RUN(33240, nullptr, FileAssocCommand_CheckAndAsk),  // check the project file associations

    // Edit.
    RUN(32159, L"Edit.Undo", EditCommand_Undo),
    RUN(32160, L"Edit.Redo", EditCommand_Undo),
    RUN(32193, L"Edit.UndoAll", EditCommand_Undo),
    RUN(32194, L"Edit.ClearEditHistory", EditCommand_Undo),
    RUN_WHEN(32162, L"Edit.Cut", EditCommand_Clipboard, EditCommand_HasFocusWindow),
    RUN_WHEN(32163, L"Edit.Copy", EditCommand_Clipboard, EditCommand_HasFocusWindow),
    RUN_WHEN(32164, L"Edit.Paste", EditCommand_Clipboard, EditCommand_HasFocusWindow),
    RUN_WHEN(32166, L"Edit.Delete", EditCommand_Clipboard, EditCommand_HasFocusWindow),
    TIMELINE(32165, L"Edit.Trim"),
    TIMELINE(32167, L"Edit.Select.All"),
    TIMELINE(32172, L"Edit.PasteRepeat"),
    TIMELINE(32187, L"Edit.PasteEventAttributes"),
    TIMELINE(32195, L"Edit.PasteInsert"),
    TIMELINE(32173, nullptr),  // lock selected events
    TIMELINE(32178, L"Edit.Tool.Normal"),
    TIMELINE(32179, L"Edit.Tool.Envelope"),
    TIMELINE(32180, L"Edit.Tool.Selection"),
    TIMELINE(32181, L"Edit.Tool.Zoom"),
    TIMELINE(32197, L"Edit.Tool.Next"),
    TIMELINE(32198, L"Edit.Tool.Prev"),
    NOT_BUILT(32190, L"Edit.Ripple.All"),
    NOT_BUILT(32191, L"Edit.Ripple.AllAffected"),
    NOT_BUILT(32192, L"Edit.Ripple.AffectedTracks"),
    TIMELINE(32182, nullptr),  // delete selected tracks
    TIMELINE(32326, L"Tools.Audio.OpenInAudioEditor"),
    TIMELINE(32066, nullptr),  // open in image editor
    TIMELINE(33088, L"TrackView.Event.EditSourceProject"),
    TIMELINE(44653, nullptr),  // red-eye reduction

    // Event, take, group, stream, channel, switch, fade, envelope, marker,
    // generated-media and ruler-format commands of the timeline.
    TIMELINE(16462, L"Edit.Group.CopyAll"),
    TIMELINE(32184, L"Insert.Time"),
    TIMELINE(32300, L"Options.SetTimeAtCursor"),
    TIMELINE(32319, L"Edit.Event.Normalize"),
    TIMELINE(32320, L"Edit.Group.SelectAll"),
    TIMELINE(32321, L"Edit.Group.CreateNew"),
    TIMELINE(32322, L"Edit.Group.RemoveFrom"),
    TIMELINE(32323, L"Edit.Group.Clear"),
    TIMELINE(32324, nullptr),
    TIMELINE(32327, nullptr),
    TIMELINE(32328, nullptr),
    TIMELINE(32331, nullptr),
    TIMELINE_RANGE(32337, 32339, nullptr),
    TIMELINE(32341, nullptr),
    TIMELINE(32342, nullptr),
    TIMELINE(32346, nullptr),
    TIMELINE(32349, nullptr),
    TIMELINE(32357, nullptr),  // split
    TIMELINE_RANGE(32360, 32364, nullptr),
    TIMELINE_RANGE(32368, 32370, nullptr),
    TIMELINE_RANGE(32500, 32503, nullptr),
    TIMELINE(32506, nullptr),
    TIMELINE_RANGE(32535, 32539, nullptr),
    TIMELINE(32545, nullptr),
    TIMELINE_RANGE(32557, 32565, nullptr),
    TIMELINE(32626, nullptr),
    TIMELINE(32628, nullptr),
    TIMELINE(32720, nullptr),
    TIMELINE(32721, nullptr),
    TIMELINE_RANGE(32906, 32912, nullptr),
    TIMELINE(33078, nullptr),
    TIMELINE(33079, nullptr),
    TIMELINE(33093, nullptr),
    TIMELINE(33282, nullptr),
    TIMELINE(33421, nullptr),
    TIMELINE_RANGE(42300, 42499, nullptr),  // channel items
    TIMELINE_RANGE(43900, 43999, nullptr),  // stream items
    TIMELINE_RANGE(44501, 44513, nullptr),  // ruler formats
    TIMELINE_RANGE(44516, 44519, nullptr),
    TIMELINE(44707, nullptr),
    TIMELINE(44735, nullptr),
    TIMELINE_RANGE(40100, 40195, nullptr),  // envelope visibility ("View.Envelope.*")
    TIMELINE_RANGE(40203, 40261, nullptr),  // focus-track envelopes
    NOT_BUILT_RANGE(40300, 40500, nullptr), // the scripting host's command objects

    // Insert.
    TIMELINE(32169, L"Insert.AudioTrack"),
    TIMELINE(32170, L"Insert.VideoTrack"),
    TIMELINE(32465, L"Insert.Marker"),
    TIMELINE(32491, L"Insert.Region"),
    NOT_BUILT(32698, L"Insert.AudioBus"),
    NOT_BUILT(158, nullptr),  // insert audio input bus
    NOT_BUILT(32279, L"Tools.Audio.InsertFX"),
    TIMELINE(40200, L"Insert.Envelope.TrackVolume"),
    TIMELINE(40201, L"Insert.Envelope.TrackPan"),
    TIMELINE(40202, nullptr),  // mute envelope
    TIMELINE(40262, L"Insert.Envelope.TrackCompositeLevel"),
    TIMELINE(40263, L"Insert.Envelope.TrackFadeToColor"),
    TIMELINE_RANGE(40264, 40266, nullptr),
    TIMELINE(33009, nullptr),  // choose automation parameters

    // View.
    TIMELINE(32216, L"View.MinimizeAllTracks"),
    TIMELINE(32217, L"View.RebuildAudioPeaks"),
    RUN(32218, L"View.FocusToTrackView", ViewCommand_FocusToTrackView),
    RUN(32219, L"View.Explorer", ViewCommand_ToolWindow),
    RUN(32220, L"View.Trimmer", ViewCommand_ToolWindow),
    RUN(32221, L"View.Mixer", ViewCommand_ToolWindow),
    RUN(32222, L"View.Video Preview", ViewCommand_ToolWindow),
    RUN(32223, L"View.ProjectMedia", ViewCommand_ToolWindow),
    RUN(32224, L"View.EditDetails", EditDetailsPane_Toggle),
    RUN(32225, L"View.Transitions", ViewCommand_ToolWindow),
    RUN(32226, L"View.VideoFX", ViewCommand_ToolWindow),
    RUN(32227, L"View.MediaGenerators", ViewCommand_ToolWindow),
    RUN(32228, L"View.Plug-InManager", ViewCommand_ToolWindow),
    RUN(32229, L"View.VideoScopes", ViewCommand_ToolWindow),
    RUN(32230, L"View.SurroundPanner", ViewCommand_ToolWindow),
    RUN(32231, nullptr, ViewCommand_ToolWindow),  // audio plug-in window
    NOT_BUILT(32234, L"View.VaultryManager"),
    NOT_BUILT(32236, L"View.ORVIKExplorer"),
    NOT_BUILT(32566, L"View.DeviceExplorer"),
    RUN(32237, L"View.ScriptEdit", ViewCommand_ToolWindow),
    RUN(32238, L"View.MixConsole", ViewCommand_ToolWindow),
    RUN_RANGE(32239, 32249, L"View.Toolbar", ViewCommand_Toolbar),
    RUN(32954, L"View.StatusBar", ViewCommand_StatusBar),
    RUN(32270, L"View.MinimizeAll", ViewCommand_MinimizeAll),
    RUN(32271, L"View.ToggleMinimizeAll", ViewCommand_MinimizeAll),
    TIMELINE(32272, L"View.ToggleLabels"),
    TIMELINE(32273, L"View.MinimizeLabels"),
    RUN(32274, L"View.MinimizeDock", ViewCommand_MinimizeDock),
    RUN(32277, L"View.ToggleDock", ViewCommand_MinimizeDock),
    RUN(32275, L"View.Next", ViewCommand_NextWindow),
    RUN(32276, L"View.Prev", ViewCommand_NextWindow),
    NOT_BUILT(32702, L"View.MixerPreviewFader"),
    FLIP(33007, L"View.AudioBusTracks"),
    FLIP(33040, L"View.VideoBusTrack"),
    RUN(33037, nullptr, ViewCommand_DockAutoMinimize),  // dock area auto-minimise
    FLIP(33038, L"View.ShowVideoEventEdgeFramesDuringEdits"),
    FLIP(33039, L"View.EventMediaMarkers"),
    FLIP(33044, nullptr),  // show media marker labels
    FLIP(33087, L"View.ShowEnvelopes"),
    FLIP(33089, L"View.ShowActiveTakeInformation"),
    FLIP(33090, L"View.ShowWaveformsInEvents"),
    FLIP(33091, L"View.ShowEventButtons"),
    FLIP(33092, L"View.ShowFadeLengths"),
    NOT_BUILT(32790, nullptr),
    NOT_BUILT(32792, L"VideoPreview.ExternalMonitorToggle"),
    NOT_BUILT_RANGE(44720, 44723, nullptr),  // preview quality
    NOT_BUILT(44752, nullptr),
    RUN(33143, nullptr, LayoutCommand_Organize),  // organise layouts
    RUN(33144, nullptr, LayoutCommand_SaveCurrent),  // save layout
    RUN(33145, nullptr, LayoutCommand_SaveAs),  // save layout as
    RUN(33146, L"View.WindowLayouts.Load.Default", LayoutCommand_LoadDefault),
    RUN(33147, nullptr, LayoutCommand_ReloadSelected),  // reload selected layout
    RUN_RANGE(32250, 32259, L"View.WindowLayouts.Save.UserLayout0", LayoutCommand_SaveSlot),
    RUN_RANGE(32260, 32269, L"View.WindowLayouts.Load.UserLayout0", LayoutCommand_LoadSlot),
    RUN_RANGE(44770, 44771, L"View.WindowLayouts.Load.AudioMixing", LayoutCommand_BuiltIn),
    NOT_BUILT_RANGE(44772, 44779, nullptr),  // further built-in layouts
    NOT_BUILT(33024, nullptr),  // cascade
    NOT_BUILT_RANGE(33025, 33026, nullptr),  // tile
    NOT_BUILT(33027, nullptr),  // arrange icons
    {33023, 33023, nullptr, &ViewCommand_CloseDocuments, &ViewCommand_HasDocumentWindow},  // close all documents
    {32201, 32203, nullptr, &ViewCommand_DocumentWindow, &ViewCommand_HasDocumentWindow},  // document window commands

    // Tools.
    NOT_BUILT(32185, L"Tools.CleanMediaPool"),
    NOT_BUILT(32297, nullptr),  // rebuild nested offline audio
    NOT_BUILT(32278, L"Tools.Audio.RemoveFX"),
    NOT_BUILT(33080, L"Tools.Audio.EditTrackFX"),
    NOT_BUILT(32610, L"Tools.Video.VideoTrackFX"),
    NOT_BUILT(32612, L"Tools.Video.TrackMotion"),
    NOT_BUILT(32611, L"Tools.Video.VideoOutputFX"),
    NOT_BUILT(32600, L"Tools.RenderToNew"),
    NOT_BUILT(32601, L"Tools.PreviewInPlayer"),
    NOT_BUILT(32603, L"Tools.DeletePrerenderedVideo"),
    NOT_BUILT(32614, L"Tools.PrerenderVideo"),
    NOT_BUILT(32615, L"Tools.PrintToTape"),
    NOT_BUILT(32677, L"Tools.PrintToHDVTape"),
    NOT_BUILT(32616, L"Tools.BuildRAMPreview"),
    NOT_BUILT(32617, nullptr),
    NOT_BUILT(32618, L"Tools.Burn.VideoCD"),
    NOT_BUILT(32620, L"Tools.Burn.Disc-at-OnceAudioCD"),
    NOT_BUILT(32621, L"Tools.Burn.MultimediaCD"),
    NOT_BUILT(32622, L"Tools.Burn.Track-at-OnceAudioCD"),
    NOT_BUILT(32623, L"Tools.LayOutAudioCD"),
    NOT_BUILT_RANGE(32624, 32625, nullptr),
    NOT_BUILT(32629, nullptr),
    NOT_BUILT(33213, L"Tools.Burn.BluRayDisc"),
    NOT_BUILT(33271, L"Tools.Burn.DVD"),
    NOT_BUILT(32639, L"Tools.ExportToORVIKDisc"),
    NOT_BUILT(33122, nullptr),  // export to Kinto
    NOT_BUILT(33119, L"Tools.RunScript"),
    NOT_BUILT(33121, nullptr),  // rescan the script menu folder
    RUN(33187, L"Tools.Multicamera.EnableMulticameraEditing", PreferenceCommand_Multicam),
    RUN(33200, nullptr, MulticamCommand_Create),  // create multicamera track
    RUN(33406, nullptr, MulticamCommand_Expand),  // expand multicamera track
    NOT_BUILT_RANGE(33205, 33206, nullptr),  // lay out tracks by media
    RUN(33420, nullptr, ToolsCommand_RenderInRealTime),  // render in real time
    NOT_BUILT_RANGE(44540, 44556, nullptr),  // external control

    // Options.
    FLIP(32174, L"Options.AutoCrossfade"),
    FLIP(32176, L"Options.LockEnvelopesToEvents"),
    FLIP(32177, L"Options.IgnoreEventGrouping"),
    FLIP(32199, L"Options.SlipAllTakes"),
    FLIP(32315, L"Options.QuickfadeAudioEdits"),
    FLIP(32550, L"Options.DoAutoRipple"),
    FLIP(32305, L"Options.QuantizeToFrames"),
    FLIP(32309, L"Options.EnableSnapping"),
    FLIP(32310, L"Options.SnapToGrid"),
    FLIP(32311, L"Options.SnapToMarkers"),
    FLIP(32312, L"Options.SnapToAllEvents"),
    RUN(32280, L"Options.SnapToMilliseconds", PreferenceCommand_SetGrid),
    RUN(32281, L"Options.SnapToSeconds", PreferenceCommand_SetGrid),
    RUN(32282, L"Options.SnapToMinutes", PreferenceCommand_SetGrid),
    RUN_RANGE(32283, 32285, nullptr, PreferenceCommand_SetGrid),
    RUN(32286, L"Options.SnapToRulerMarks", PreferenceCommand_SetGrid),
    RUN(32287, L"Options.SnapToFrames", PreferenceCommand_SetGrid),
    RUN(32288, L"Options.SnapToMeasures", PreferenceCommand_SetGrid),
    RUN(32289, L"Options.SnapToQuarterNotes", PreferenceCommand_SetGrid),
    RUN(32290, L"Options.SnapToQuarterNoteTriplets", PreferenceCommand_SetGrid),
    RUN(32291, L"Options.SnapTo8thNotes", PreferenceCommand_SetGrid),
    RUN(32292, L"Options.SnapTo8thNoteTriplets", PreferenceCommand_SetGrid),
    RUN(32293, L"Options.SnapTo16thNotes", PreferenceCommand_SetGrid),
    RUN(32294, L"Options.SnapTo16thNoteTriplets", PreferenceCommand_SetGrid),
    RUN(32295, L"Options.SnapTo32ndNotes", PreferenceCommand_SetGrid),
    RUN(32296, L"Options.SnapTo32ndNoteTriplets", PreferenceCommand_SetGrid),
    NOT_BUILT(32302, L"Options.MuteAllAudio"),
    NOT_BUILT(32303, L"Options.MuteAllVideo"),
    RUN(32314, L"Options.BypassAllAudioFX", PreferenceCommand_BypassAudioFx),
    NOT_BUILT(32783, L"Options.Metronome"),
    RUN(32680, L"Sync.ListenToMTC", SyncCommand_ListenToMtc),
    RUN(32681, L"Sync.GenerateMTC", SyncCommand_GenerateMtc),
    RUN(32683, L"Sync.GenerateMIDI", SyncCommand_GenerateMidiClock),
    NOT_BUILT(32706, L"Mixer.Downmix"),
    NOT_BUILT(32707, L"Mixer.Dim"),
    FLIP(33209, nullptr),  // multicamera: show take names
    FLIP(33210, nullptr),  // multicamera: show take numbers
    FLIP(33211, nullptr),  // edit multicamera audio with video
    FLIP(33243, nullptr),  // show the full frame on the external monitor
    NOT_BUILT(32313, L"Options.Preferences"),
    NOT_BUILT(33116, nullptr),  // customise keyboard
    RUN_WHEN(33117, L"Options.CustomizeToolbar", OptionsCommand_CustomizeToolbar, FrameToolbar_IsMainShown),

    // Help.
    NOT_BUILT(32650, L"Help.Contents"),
    NOT_BUILT(32661, L"Help.Keyboard"),
    RUN(32651, L"Help.WhatsThis", HelpCommand_WhatsThis),
    NOT_BUILT(32659, nullptr),  // about
    NOT_BUILT(32667, L"Help.GettingStarted"),
    NOT_BUILT_RANGE(33227, 33228, nullptr),  // tutorials
    NOT_BUILT(32556, nullptr),  // home page
    NOT_BUILT(32663, nullptr),  // latest updates
    NOT_BUILT(32653, L"Help.ProductNews"),
    NOT_BUILT(32654, L"Help.KnowledgeBase"),
    NOT_BUILT(32655, L"Help.ProductSupport"),
    NOT_BUILT(32657, L"Help.Feedback"),
    NOT_BUILT(32658, L"Help.UlvoFerrantIncHomePage"),
    RUN(32673, nullptr, PreferenceCommand_DebugAllocFailures),
    NOT_BUILT(32674, nullptr),  // validate disc-at-once markers

    // Ids that the menus carry without an effect of their own yet.
    NOT_BUILT(32568, nullptr),
    NOT_BUILT(33241, nullptr),  // upload
    NOT_BUILT(33272, nullptr),
    NOT_BUILT(33276, nullptr),  // welcome screen
};

// Taken from the array at compile time, so adding or removing rows needs no second edit.
constexpr int kRowCount = static_cast<int>(sizeof(kRows) / sizeof(kRows[0]));

}  // namespace

// Gives the whole table for callers that walk it. The pointer leads into a constant array that
// lives as long as the program, so it is neither freed nor changed by the caller. A count is
// needed to walk it, as the array has no end marker; null is accepted from a caller that does not
// want it.
const CommandRow* CommandTable_Rows(int* count) {
  if (count) *count = kRowCount;
  return kRows;
}

// Returns the row that covers the id, or null. The scan is linear and stops at the first match, so
// ranges should not overlap: a later row for an id that is already covered has no effect. The row
// may stand for several ids, so callers keep the id they asked with instead of reading it back
// from firstId.
const CommandRow* CommandTable_Find(UINT id) {
  for (const CommandRow& row : kRows) {
    // Both ends belong to the range, and a single command has firstId equal to lastId. Example:
    // 32150 passes 32145 <= 32150 <= 32154 and finds the recent files row, while 32155 falls
    // outside it and finds File.New.Quick.
    if (id >= row.firstId && id <= row.lastId) return &row;
  }
  // Gaps between the rows end here too: 40196 lies after the envelope range that ends at 40195 and
  // before the row for 40200.
  return nullptr;
}

// Turns a key-map name into an id, with 0 for a null, empty or unknown name. No row covers 0, so
// it cannot be mistaken for a command. A match says nothing about whether the command can run:
// "File.RenderAs" gives 32134 although its row has no handler, so the caller still needs
// CommandTable_State.
UINT CommandTable_FindByName(const wchar_t* name) {
  if (!name || !name[0]) return 0;
  for (const CommandRow& row : kRows) {
    // Rows without a name are passed over and can be reached by id only. The comparison ignores
    // case, so "edit.undo" finds 32159. For a range the name stands for its first id:
    // "View.WindowLayouts.Load.UserLayout0" gives 32260, and the ids 32261 to 32269 have no name
    // that this function could find.
    if (row.name && lstrcmpiW(row.name, name) == 0) return row.firstId;
  }
  return 0;
}

// The help string has the same number as the command itself, so the lookup only confirms that the
// id is known. Inside a range the id asked for is returned and not the first one: 32150 stays
// 32150. Commands that are not built pass as well, while an id without a row gives 0.
UINT CommandTable_HelpStringId(UINT id) { return CommandTable_Find(id) ? id : 0; }

// Decides in a fixed order: unknown, not built, unavailable, enabled. The earlier answers are the
// lasting ones, and the later ones can change from one call to the next as windows open and close.
// The result is therefore good for the moment only and should not be kept. The dispatch relies on
// two promises: any answer but unknown means that a row exists, and enabled means that its handler
// is not null.
CommandState CommandTable_State(UINT id) {
  const CommandRow* row = CommandTable_Find(id);
  if (!row) return COMMAND_UNKNOWN;
  if (!row->handler) return COMMAND_NOT_BUILT;
  // Asked before availability so that a command the timeline does not carry out is reported as not
  // built even while there is no timeline window. In the other order it would come out as
  // unavailable, and the dispatch would return quietly instead of telling the user.
  if (row->handler == &TimelineCommand_Forward && !TimelineCommand_IsBuilt(id)) return COMMAND_NOT_BUILT;
  // A null function means that no condition applies. For a timeline command that is built, this is
  // where a missing timeline window turns it into unavailable; once the window exists, the same id
  // comes out as enabled.
  if (row->available && !row->available()) return COMMAND_UNAVAILABLE;
  return COMMAND_ENABLED;
}
