// The factory key bindings of the binding contexts, in table order; every
// row is a factory default and each table ends with key 0xFFFF.
#include "ui/keydefaults.h"

// common (16 rows).
const KeyBinding g_CommonDefaults[] = {
    {'Y', 0, FHK_DEFAULT | FHK_CTRL, 32160},  // Edit.Redo
    {'Z', 0, FHK_DEFAULT | FHK_CTRL | FHK_SHIFT, 32160},  // Edit.Redo
    {'Z', 0, FHK_DEFAULT | FHK_CTRL, 32159},  // Edit.Undo
    {'X', 0, FHK_DEFAULT | FHK_CTRL, 32162},  // Edit.Cut
    {'C', 0, FHK_DEFAULT | FHK_CTRL, 32163},  // Edit.Copy
    {'V', 0, FHK_DEFAULT | FHK_CTRL, 32164},  // Edit.Paste
    {'A', 0, FHK_DEFAULT | FHK_CTRL, 32167},  // Edit.Select.All
    {VK_DELETE, 0, FHK_DEFAULT, 32166},  // Edit.Delete
    {VK_SPACE, 0, FHK_DEFAULT, 31017},  // Transport.PlayToggle
    {VK_SPACE, 0, FHK_DEFAULT | FHK_SHIFT, 31008},  // Transport.PlayFromStart
    {VK_ESCAPE, 0, FHK_DEFAULT | FHK_USES_SHIFT | FHK_USES_CTRL, 31002},  // Transport.Stop
    {VK_RETURN, 0, FHK_DEFAULT | FHK_USES_SHIFT | FHK_USES_CTRL, 31003},  // Transport.Pause
    {VK_PRIOR, 0, FHK_DEFAULT, 31004},  // Transport.Rewind
    {VK_NEXT, 0, FHK_DEFAULT, 31007},  // Transport.Fastforward
    {VK_HOME, 0, FHK_DEFAULT | FHK_CTRL, 31005},  // Transport.StepBack
    {VK_END, 0, FHK_DEFAULT | FHK_CTRL, 31006},  // Transport.StepForward
    {kKeyTableEnd, 0, 0, 0},
};

// Global (76 rows).
const KeyBinding g_GlobalDefaults[] = {
    {'N', 0, FHK_DEFAULT | FHK_CTRL | FHK_SHIFT, 32155},  // File.New.Quick
    {'N', 0, FHK_DEFAULT | FHK_CTRL, 32129},  // File.New
    {'O', 0, FHK_DEFAULT | FHK_CTRL, 32130},  // File.Open
    {VK_F4, 0, FHK_DEFAULT | FHK_CTRL, 32131},  // File.Close
    {'S', 0, FHK_DEFAULT | FHK_CTRL, 32132},  // File.Save
    {VK_RETURN, 0, FHK_DEFAULT | FHK_ALT, 32141},  // File.Properties
    {VK_F4, 0, FHK_DEFAULT | FHK_ALT, 32142},  // File.Exit
    {'0', 0, FHK_DEFAULT | FHK_ALT, 32218},  // View.FocusToTrackView
    {'1', 0, FHK_DEFAULT | FHK_ALT, 32219},  // View.Explorer
    {'2', 0, FHK_DEFAULT | FHK_ALT, 32220},  // View.Trimmer
    {'3', 0, FHK_DEFAULT | FHK_ALT, 32221},  // View.Mixer
    {'4', 0, FHK_DEFAULT | FHK_ALT, 32222},  // View.Video Preview
    {'5', 0, FHK_DEFAULT | FHK_ALT, 32223},  // View.ProjectMedia
    {'6', 0, FHK_DEFAULT | FHK_ALT, 32224},  // View.EditDetails
    {'7', 0, FHK_DEFAULT | FHK_ALT, 32225},  // View.Transitions
    {'8', 0, FHK_DEFAULT | FHK_ALT, 32226},  // View.VideoFX
    {'9', 0, FHK_DEFAULT | FHK_ALT, 32227},  // View.MediaGenerators
    {'1', 0, FHK_DEFAULT | FHK_CTRL | FHK_ALT, 32228},  // View.Plug-InManager
    {'2', 0, FHK_DEFAULT | FHK_CTRL | FHK_ALT, 32229},  // View.VideoScopes
    {'3', 0, FHK_DEFAULT | FHK_CTRL | FHK_ALT, 32230},  // View.SurroundPanner
    {'4', 0, FHK_DEFAULT | FHK_CTRL | FHK_ALT, 32234},  // View.VaultryDesk
    {'5', 0, FHK_DEFAULT | FHK_CTRL | FHK_ALT, 32236},  // View.ORVIKExplorer
    {'6', 0, FHK_DEFAULT | FHK_CTRL | FHK_ALT, 32238},  // View.MixConsole
    {'7', 0, FHK_DEFAULT | FHK_CTRL | FHK_ALT, 32566},  // View.DeviceExplorer
    {'0', 0, FHK_DEFAULT | FHK_CTRL | FHK_ALT, 32237},  // View.ScriptEdit
    {VK_F11, 0, FHK_DEFAULT, 32274},  // View.MinimizeDock
    {VK_F11, 0, FHK_DEFAULT | FHK_SHIFT, 32273},  // View.MinimizeLabels
    {VK_F11, 0, FHK_DEFAULT | FHK_CTRL, 32270},  // View.MinimizeAll
    {VK_OEM_3, 0, FHK_DEFAULT | FHK_ALT, 32277},  // View.ToggleDock
    {VK_OEM_3, 0, FHK_DEFAULT | FHK_SHIFT | FHK_ALT, 32272},  // View.ToggleLabels
    {VK_OEM_3, 0, FHK_DEFAULT | FHK_CTRL | FHK_ALT, 32271},  // View.ToggleMinimizeAll
    {VK_TAB, 0, FHK_DEFAULT | FHK_CTRL, 32275},  // View.Next
    {VK_TAB, 0, FHK_DEFAULT | FHK_CTRL | FHK_SHIFT, 32276},  // View.Prev
    {'K', 0, FHK_DEFAULT | FHK_CTRL | FHK_SHIFT, 33039},  // View.EventMediaMarkers
    {'E', 0, FHK_DEFAULT | FHK_CTRL | FHK_SHIFT, 33087},  // View.ShowEnvelopes
    {'I', 0, FHK_DEFAULT | FHK_CTRL | FHK_SHIFT, 33089},  // View.ShowActiveTakeInformation
    {'W', 0, FHK_DEFAULT | FHK_CTRL | FHK_SHIFT, 33090},  // View.ShowWaveformsInEvents
    {'C', 0, FHK_DEFAULT | FHK_CTRL | FHK_SHIFT, 33091},  // View.ShowEventButtons
    {'T', 0, FHK_DEFAULT | FHK_CTRL | FHK_SHIFT, 33092},  // View.ShowFadeLengths
    {'O', 0, FHK_DEFAULT | FHK_CTRL | FHK_SHIFT, 33038},  // View.ShowVideoEventEdgeFramesDuringEdits
    {'D', '1', FHK_DEFAULT | FHK_ALT, 32261},  // View.WindowLayouts.Load.UserLayout1
    {'D', '2', FHK_DEFAULT | FHK_ALT, 32262},  // View.WindowLayouts.Load.UserLayout2
    {'D', '3', FHK_DEFAULT | FHK_ALT, 32263},  // View.WindowLayouts.Load.UserLayout3
    {'D', '4', FHK_DEFAULT | FHK_ALT, 32264},  // View.WindowLayouts.Load.UserLayout4
    {'D', '5', FHK_DEFAULT | FHK_ALT, 32265},  // View.WindowLayouts.Load.UserLayout5
    {'D', '6', FHK_DEFAULT | FHK_ALT, 32266},  // View.WindowLayouts.Load.UserLayout6
    {'D', '7', FHK_DEFAULT | FHK_ALT, 32267},  // View.WindowLayouts.Load.UserLayout7
    {'D', '8', FHK_DEFAULT | FHK_ALT, 32268},  // View.WindowLayouts.Load.UserLayout8
    {'D', '9', FHK_DEFAULT | FHK_ALT, 32269},  // View.WindowLayouts.Load.UserLayout9
    {'D', '0', FHK_DEFAULT | FHK_ALT, 32260},  // View.WindowLayouts.Load.UserLayout0
    {'D', '1', FHK_DEFAULT | FHK_CTRL | FHK_ALT, 32251},  // View.WindowLayouts.Save.UserLayout1
    {'D', '2', FHK_DEFAULT | FHK_CTRL | FHK_ALT, 32252},  // View.WindowLayouts.Save.UserLayout2
    {'D', '3', FHK_DEFAULT | FHK_CTRL | FHK_ALT, 32253},  // View.WindowLayouts.Save.UserLayout3
    {'D', '4', FHK_DEFAULT | FHK_CTRL | FHK_ALT, 32254},  // View.WindowLayouts.Save.UserLayout4
    {'D', '5', FHK_DEFAULT | FHK_CTRL | FHK_ALT, 32255},  // View.WindowLayouts.Save.UserLayout5
    {'D', '6', FHK_DEFAULT | FHK_CTRL | FHK_ALT, 32256},  // View.WindowLayouts.Save.UserLayout6
    {'D', '7', FHK_DEFAULT | FHK_CTRL | FHK_ALT, 32257},  // View.WindowLayouts.Save.UserLayout7
    {'D', '8', FHK_DEFAULT | FHK_CTRL | FHK_ALT, 32258},  // View.WindowLayouts.Save.UserLayout8
    {'D', '9', FHK_DEFAULT | FHK_CTRL | FHK_ALT, 32259},  // View.WindowLayouts.Save.UserLayout9
    {'D', '0', FHK_DEFAULT | FHK_CTRL | FHK_ALT, 32250},  // View.WindowLayouts.Save.UserLayout0
    {'D', 'D', FHK_DEFAULT | FHK_ALT, 33146},  // View.WindowLayouts.Load.Default
    {'D', 'A', FHK_DEFAULT | FHK_ALT, 44770},  // View.WindowLayouts.Load.AudioMixing
    {'D', 'C', FHK_DEFAULT | FHK_ALT, 44771},  // View.WindowLayouts.Load.ColorCorrection
    {VK_F7, 0, FHK_DEFAULT, 32681},  // Sync.GenerateMTC
    {VK_F7, 0, FHK_DEFAULT | FHK_SHIFT, 32683},  // Sync.GenerateMIDI
    {VK_F7, 0, FHK_DEFAULT | FHK_CTRL, 32680},  // Sync.ListenToMTC
    {VK_F6, 0, FHK_DEFAULT, 32275},  // View.Next
    {VK_F6, 0, FHK_DEFAULT | FHK_SHIFT, 32276},  // View.Prev
    {VK_SPACE, 0, FHK_DEFAULT | FHK_CTRL, 31017},  // Transport.PlayToggle
    {VK_F12, 0, FHK_DEFAULT, 31017},  // Transport.PlayToggle
    {VK_F12, 0, FHK_DEFAULT | FHK_SHIFT, 31008},  // Transport.PlayFromStart
    {VK_F12, 0, FHK_DEFAULT | FHK_CTRL, 31003},  // Transport.Pause
    {VK_F12, 0, FHK_DEFAULT | FHK_CTRL | FHK_SHIFT, 32707},  // Mixer.Dim
    {'4', 0, FHK_DEFAULT | FHK_SHIFT | FHK_ALT, 32792},  // VideoPreview.ExternalMonitorToggle
    {VK_F1, 0, FHK_DEFAULT | FHK_SHIFT, 32651},  // Help.WhatsThis
    {VK_F1, 0, FHK_DEFAULT, 32650},  // Help.Contents
    {kKeyTableEnd, 0, 0, 0},
};

// TrackView (157 rows).
const KeyBinding g_TrackViewDefaults[] = {
    {VK_TAB, 0, FHK_DEFAULT | FHK_USES_SHIFT, 30003},  // TrackView.FocusToNext
    {'0', 0, FHK_DEFAULT | FHK_USES_SHIFT, 30144},  // CursorTo.Marker0
    {'1', 0, FHK_DEFAULT | FHK_USES_SHIFT, 30145},  // CursorTo.Marker1
    {'2', 0, FHK_DEFAULT | FHK_USES_SHIFT, 30146},  // CursorTo.Marker2
    {'3', 0, FHK_DEFAULT | FHK_USES_SHIFT, 30147},  // CursorTo.Marker3
    {'4', 0, FHK_DEFAULT | FHK_USES_SHIFT, 30148},  // CursorTo.Marker4
    {'5', 0, FHK_DEFAULT | FHK_USES_SHIFT, 30149},  // CursorTo.Marker5
    {'6', 0, FHK_DEFAULT | FHK_USES_SHIFT, 30150},  // CursorTo.Marker6
    {'7', 0, FHK_DEFAULT | FHK_USES_SHIFT, 30151},  // CursorTo.Marker7
    {'8', 0, FHK_DEFAULT | FHK_USES_SHIFT, 30152},  // CursorTo.Marker8
    {'9', 0, FHK_DEFAULT | FHK_USES_SHIFT, 30153},  // CursorTo.Marker9
    {'J', 0, FHK_DEFAULT, 31020},  // Transport.ScrubLeft
    {'K', 0, FHK_DEFAULT, 31021},  // Transport.ScrubPause
    {'L', 0, FHK_DEFAULT, 31022},  // Transport.ScrubRight
    {'L', 0, FHK_DEFAULT | FHK_CTRL, 32550},  // Options.DoAutoRipple
    {'L', 0, FHK_DEFAULT | FHK_SHIFT, 32495},  // TrackView.Select.Loop
    {'L', 0, FHK_DEFAULT | FHK_CTRL | FHK_SHIFT, 31015},  // Transport.LoopPlayback
    {'X', 0, FHK_DEFAULT | FHK_CTRL | FHK_SHIFT, 32174},  // Options.AutoCrossfade
    {VK_NUMPAD0, 0, FHK_DEFAULT, 31019},  // Transport.CursorPreview
    {VK_LEFT, 0, FHK_DEFAULT | FHK_CTRL | FHK_USES_SHIFT, 30120},  // CursorTo.LeftByMarker
    {VK_RIGHT, 0, FHK_DEFAULT | FHK_CTRL | FHK_USES_SHIFT, 30122},  // CursorTo.RightByMarker
    {VK_LEFT, 0, FHK_DEFAULT | FHK_CTRL | FHK_ALT | FHK_USES_SHIFT, 30124},  // CursorTo.LeftByEdit
    {VK_RIGHT, 0, FHK_DEFAULT | FHK_CTRL | FHK_ALT | FHK_USES_SHIFT, 30126},  // CursorTo.RightByEdit
    {VK_UP, 0, FHK_DEFAULT | FHK_CTRL | FHK_SHIFT, 30161},  // TrackView.Zoom.MoreTrackHeight
    {VK_DOWN, 0, FHK_DEFAULT | FHK_CTRL | FHK_SHIFT, 30159},  // TrackView.Zoom.LessTrackHeight
    {VK_UP, 0, FHK_DEFAULT | FHK_CTRL | FHK_SHIFT | FHK_ALT, 30162},  // TrackView.Zoom.MoreTrackHeightBy1
    {VK_DOWN, 0, FHK_DEFAULT | FHK_CTRL | FHK_SHIFT | FHK_ALT, 30160},  // TrackView.Zoom.LessTrackHeightBy1
    {VK_UP, 0, FHK_DEFAULT | FHK_SHIFT | FHK_ALT, 30184},  // TrackView.Track.CursorUp
    {VK_DOWN, 0, FHK_DEFAULT | FHK_SHIFT | FHK_ALT, 30186},  // TrackView.Track.CursorDown
    {VK_DOWN, 0, FHK_DEFAULT | FHK_ALT, 31060},  // TrackView.Track.EditToPlayCursor
    {'I', 0, FHK_DEFAULT, 30001},  // TrackView.Select.MarkIn
    {'O', 0, FHK_DEFAULT, 30002},  // TrackView.Select.MarkOut
    {VK_OEM_4, 0, FHK_DEFAULT, 32337},  // Edit.Select.EventStart
    {VK_NUMPAD7, 0, FHK_DEFAULT, 32337},  // Edit.Select.EventStart
    {VK_OEM_6, 0, FHK_DEFAULT, 32338},  // Edit.Select.EventEnd
    {VK_NUMPAD9, 0, FHK_DEFAULT, 32338},  // Edit.Select.EventEnd
    {'F', 0, FHK_DEFAULT, 32192},  // Edit.Ripple.AffectedTracks
    {'F', 0, FHK_DEFAULT | FHK_CTRL, 32191},  // Edit.Ripple.AllAffected
    {'F', 0, FHK_DEFAULT | FHK_CTRL | FHK_SHIFT, 32190},  // Edit.Ripple.All
    {'V', 0, FHK_DEFAULT, 40100},  // View.Envelope.TrackVolume
    {'V', 0, FHK_DEFAULT | FHK_SHIFT, 40200},  // Insert.Envelope.TrackVolume
    {'P', 0, FHK_DEFAULT, 40101},  // View.Envelope.TrackPan
    {'P', 0, FHK_DEFAULT | FHK_SHIFT, 40201},  // Insert.Envelope.TrackPan
    {'B', 0, FHK_DEFAULT | FHK_USES_REPEAT, 33007},  // View.AudioBusTracks
    {'B', 0, FHK_DEFAULT | FHK_SHIFT, 32616},  // Tools.BuildRAMPreview
    {'B', 0, FHK_DEFAULT | FHK_CTRL, 32172},  // Edit.PasteRepeat
    {'B', 0, FHK_DEFAULT | FHK_CTRL | FHK_SHIFT | FHK_USES_REPEAT, 33040},  // View.VideoBusTrack
    {'V', 0, FHK_DEFAULT | FHK_CTRL | FHK_SHIFT, 32195},  // Edit.PasteInsert
    {VK_F2, 0, FHK_DEFAULT, 32360},  // Edit.Take.RenameActive
    {'S', 0, FHK_DEFAULT | FHK_USES_REPEAT, 32357},  // Edit.Split
    {'T', 0, FHK_DEFAULT, 32363},  // Edit.Take.NextTake
    {'T', 0, FHK_DEFAULT | FHK_SHIFT, 32364},  // Edit.Take.PreviousTake
    {'T', 0, FHK_DEFAULT | FHK_CTRL, 32165},  // Edit.Trim
    {'R', 0, FHK_DEFAULT, 32491},  // Insert.Region
    {'R', 0, FHK_DEFAULT | FHK_CTRL | FHK_USES_ALT, 31010},  // Transport.Record
    {'R', 0, FHK_DEFAULT | FHK_CTRL | FHK_SHIFT | FHK_ALT, 32005},  // Transport.SetPathAndRecord
    {'M', 0, FHK_DEFAULT | FHK_USES_REPEAT, 32465},  // Insert.Marker
    {'M', 0, FHK_DEFAULT | FHK_SHIFT, 32614},  // Tools.PrerenderVideo
    {'M', 0, FHK_DEFAULT | FHK_CTRL, 32600},  // Tools.RenderToNew
    {'M', 0, FHK_DEFAULT | FHK_CTRL | FHK_SHIFT, 32601},  // Tools.PreviewInPlayer
    {'N', 0, FHK_DEFAULT | FHK_USES_REPEAT, 32626},  // Insert.AudioCDTrackRegion
    {'N', 0, FHK_DEFAULT | FHK_SHIFT | FHK_USES_REPEAT, 32628},  // Insert.AudioCDTrackIndex
    {'E', 0, FHK_DEFAULT, 32393},  // TrackView.Track.ShowNextFxEnvelope
    {'E', 0, FHK_DEFAULT | FHK_SHIFT, 32394},  // TrackView.Track.ShowPrevFxEnvelope
    {'E', 0, FHK_DEFAULT | FHK_CTRL, 32326},  // Tools.Audio.OpenInAudioEditor
    {'W', 0, FHK_DEFAULT | FHK_USES_SHIFT, 30112},  // CursorTo.Home
    {'Z', 0, FHK_DEFAULT, 32373},  // TrackView.Track.ToggleMute
    {'Z', 0, FHK_DEFAULT | FHK_SHIFT, 33082},  // TrackView.Track.ToggleMuteExclusive
    {'X', 0, FHK_DEFAULT, 32374},  // TrackView.Track.ToggleSolo
    {'X', 0, FHK_DEFAULT | FHK_SHIFT, 33083},  // TrackView.Track.ToggleSoloExclusive
    {'C', 0, FHK_DEFAULT | FHK_USES_REPEAT, 32720},  // Insert.Command
    {'Q', 0, FHK_DEFAULT, 31015},  // Transport.LoopPlayback
    {'Q', 0, FHK_DEFAULT | FHK_SHIFT, 32495},  // TrackView.Select.Loop
    {'Q', 0, FHK_DEFAULT | FHK_CTRL, 32169},  // Insert.AudioTrack
    {'Q', 0, FHK_DEFAULT | FHK_CTRL | FHK_SHIFT, 32170},  // Insert.VideoTrack
    {'G', 0, FHK_DEFAULT, 32322},  // Edit.Group.CreateNew
    {'G', 0, FHK_DEFAULT | FHK_SHIFT, 32321},  // Edit.Group.SelectAll
    {'G', 0, FHK_DEFAULT | FHK_CTRL, 32977},  // Edit.Selection.Start
    {'G', 0, FHK_DEFAULT | FHK_CTRL | FHK_SHIFT, 32978},  // Edit.Selection.End
    {'U', 0, FHK_DEFAULT, 32323},  // Edit.Group.RemoveFrom
    {'U', 0, FHK_DEFAULT | FHK_CTRL, 32324},  // Edit.Group.Clear
    {'U', 0, FHK_DEFAULT | FHK_CTRL | FHK_SHIFT, 32177},  // Options.IgnoreEventGrouping
    {'A', 0, FHK_DEFAULT, 32744},  // Edit.Trimmer.CutFromCursor
    {'A', 0, FHK_DEFAULT | FHK_SHIFT, 32745},  // Edit.Trimmer.CutToCursor
    {'D', 0, FHK_DEFAULT, 32197},  // Edit.Tool.Next
    {'D', 0, FHK_DEFAULT | FHK_SHIFT, 32198},  // Edit.Tool.Prev
    {'D', 0, FHK_DEFAULT | FHK_CTRL, 32178},  // Edit.Tool.Normal
    {VK_OEM_3, 0, FHK_DEFAULT, 30154},  // TrackView.Zoom.MinTrackHeight
    {VK_OEM_3, 0, FHK_DEFAULT | FHK_CTRL, 30156},  // TrackView.Zoom.DefaultTrackHeight
    {VK_F5, 0, FHK_DEFAULT, 32144},  // TrackView.Refresh
    {VK_F5, 0, FHK_DEFAULT | FHK_SHIFT, 32217},  // View.RebuildAudioPeaks
    {VK_F8, 0, FHK_DEFAULT | FHK_USES_REPEAT, 32309},  // Options.EnableSnapping
    {VK_F8, 0, FHK_DEFAULT | FHK_SHIFT | FHK_USES_REPEAT, 32311},  // Options.SnapToMarkers
    {VK_F8, 0, FHK_DEFAULT | FHK_CTRL | FHK_USES_REPEAT, 32310},  // Options.SnapToGrid
    {VK_F8, 0, FHK_DEFAULT | FHK_CTRL | FHK_SHIFT | FHK_USES_REPEAT, 32312},  // Options.SnapToAllEvents
    {VK_F8, 0, FHK_DEFAULT | FHK_ALT | FHK_USES_REPEAT, 32305},  // Options.QuantizeToFrames
    {VK_NUMPAD1, 0, FHK_DEFAULT | FHK_USES_SHIFT | FHK_USES_CTRL | FHK_USES_ALT, 30165},  // TrackView.Nudge.LeftByFrames
    {VK_NUMPAD3, 0, FHK_DEFAULT | FHK_USES_SHIFT | FHK_USES_CTRL | FHK_USES_ALT, 30171},  // TrackView.Nudge.RightByFrames
    {VK_NUMPAD4, 0, FHK_DEFAULT | FHK_USES_SHIFT | FHK_USES_CTRL | FHK_USES_ALT, 30164},  // TrackView.Nudge.LeftByPixels
    {VK_NUMPAD6, 0, FHK_DEFAULT | FHK_USES_SHIFT | FHK_USES_CTRL | FHK_USES_ALT, 30170},  // TrackView.Nudge.RightByPixels
    {VK_NUMPAD5, 0, FHK_DEFAULT | FHK_USES_SHIFT | FHK_USES_CTRL, 30163},  // TrackView.ExitEventTrimMode
    {VK_NUMPAD2, 0, FHK_DEFAULT | FHK_USES_SHIFT | FHK_USES_CTRL, 30172},  // TrackView.Nudge.Down
    {VK_NUMPAD8, 0, FHK_DEFAULT | FHK_USES_SHIFT | FHK_USES_CTRL, 30173},  // TrackView.Nudge.Up
    {VK_DIVIDE, 0, FHK_DEFAULT | FHK_CTRL, 32793},  // Edit.ConvertTranstionToCut
    {VK_DIVIDE, 0, FHK_DEFAULT, 32794},  // Insert.Transition1
    {VK_MULTIPLY, 0, FHK_DEFAULT, 32795},  // Insert.Transition2
    {VK_SUBTRACT, 0, FHK_DEFAULT, 32796},  // Insert.Transition3
    {VK_OEM_COMMA, 0, FHK_DEFAULT | FHK_USES_SHIFT, 30138},  // CursorTo.LeftByCDIndex
    {VK_OEM_PERIOD, 0, FHK_DEFAULT | FHK_USES_SHIFT, 30140},  // CursorTo.RightByCDIndex
    {VK_OEM_COMMA, 0, FHK_DEFAULT | FHK_CTRL | FHK_USES_SHIFT, 30128},  // CursorTo.LeftByCDTrack
    {VK_OEM_PERIOD, 0, FHK_DEFAULT | FHK_CTRL | FHK_USES_SHIFT, 30130},  // CursorTo.RightByCDTrack
    {VK_F3, 0, FHK_DEFAULT | FHK_USES_REPEAT | FHK_USES_SHIFT | FHK_USES_CTRL | FHK_USES_ALT, 31031},  // TrackView.Shuttle.JogReverse
    {VK_F9, 0, FHK_DEFAULT | FHK_USES_REPEAT | FHK_USES_SHIFT | FHK_USES_CTRL | FHK_USES_ALT, 31032},  // TrackView.Shuttle.JogForward
    {VK_F16, 0, FHK_DEFAULT | FHK_USES_SHIFT | FHK_USES_CTRL | FHK_USES_ALT, 31030},  // TrackView.Shuttle.Stop
    {VK_F17, 0, FHK_DEFAULT | FHK_CTRL, 31040},  // TrackView.Shuttle.StepReverse0
    {VK_F18, 0, FHK_DEFAULT | FHK_CTRL, 31041},  // TrackView.Shuttle.StepReverse1
    {VK_F19, 0, FHK_DEFAULT | FHK_CTRL, 31042},  // TrackView.Shuttle.StepReverse2
    {VK_F20, 0, FHK_DEFAULT | FHK_CTRL, 31043},  // TrackView.Shuttle.StepReverse3
    {VK_F21, 0, FHK_DEFAULT | FHK_CTRL, 31044},  // TrackView.Shuttle.StepReverse4
    {VK_F22, 0, FHK_DEFAULT | FHK_CTRL, 31045},  // TrackView.Shuttle.StepReverse5
    {VK_F23, 0, FHK_DEFAULT | FHK_CTRL, 31046},  // TrackView.Shuttle.StepReverse6
    {VK_F17, 0, FHK_DEFAULT, 31050},  // TrackView.Shuttle.StepForward0
    {VK_F18, 0, FHK_DEFAULT, 31051},  // TrackView.Shuttle.StepForward1
    {VK_F19, 0, FHK_DEFAULT, 31052},  // TrackView.Shuttle.StepForward2
    {VK_F20, 0, FHK_DEFAULT, 31053},  // TrackView.Shuttle.StepForward3
    {VK_F21, 0, FHK_DEFAULT, 31054},  // TrackView.Shuttle.StepForward4
    {VK_F22, 0, FHK_DEFAULT, 31055},  // TrackView.Shuttle.StepForward5
    {VK_F23, 0, FHK_DEFAULT, 31056},  // TrackView.Shuttle.StepForward6
    {VK_MEDIA_NEXT_TRACK, 0, FHK_DEFAULT | FHK_USES_SHIFT, 30186},  // TrackView.Track.CursorDown
    {VK_MEDIA_NEXT_TRACK, 0, FHK_DEFAULT | FHK_CTRL | FHK_USES_SHIFT, 30190},  // TrackView.Track.CursorEnd
    {VK_MEDIA_PREV_TRACK, 0, FHK_DEFAULT | FHK_USES_SHIFT, 30184},  // TrackView.Track.CursorUp
    {VK_MEDIA_PREV_TRACK, 0, FHK_DEFAULT | FHK_CTRL | FHK_USES_SHIFT, 30188},  // TrackView.Track.CursorHome
    {VK_MEDIA_STOP, 0, FHK_DEFAULT, 31002},  // Transport.Stop
    {VK_MEDIA_PLAY_PAUSE, 0, FHK_DEFAULT, 31003},  // Transport.Pause
    {VK_MEDIA_PLAY_PAUSE, 0, FHK_DEFAULT | FHK_SHIFT, 31018},  // Transport.TogglePlayFromStart
    {VK_VOLUME_MUTE, 0, FHK_DEFAULT, 32373},  // TrackView.Track.ToggleMute
    {VK_VOLUME_MUTE, 0, FHK_DEFAULT | FHK_SHIFT, 33082},  // TrackView.Track.ToggleMuteExclusive
    {VK_VOLUME_MUTE, 0, FHK_DEFAULT | FHK_CTRL, 32374},  // TrackView.Track.ToggleSolo
    {VK_VOLUME_MUTE, 0, FHK_DEFAULT | FHK_CTRL | FHK_SHIFT, 33083},  // TrackView.Track.ToggleSoloExclusive
    {VK_VOLUME_DOWN, 0, FHK_DEFAULT | FHK_CTRL, 30210},  // TrackView.Track.VolumeDown
    {VK_VOLUME_DOWN, 0, FHK_DEFAULT | FHK_SHIFT, 30212},  // TrackView.Track.PanLeft
    {VK_VOLUME_UP, 0, FHK_DEFAULT | FHK_CTRL, 30211},  // TrackView.Track.VolumeUp
    {VK_VOLUME_UP, 0, FHK_DEFAULT | FHK_SHIFT, 30213},  // TrackView.Track.PanRight
    {VK_OEM_PLUS, 0, FHK_DEFAULT, 32559},  // TrackView.Event.PitchSemiUp
    {VK_OEM_MINUS, 0, FHK_DEFAULT, 32560},  // TrackView.Event.PitchSemiDown
    {VK_OEM_PLUS, 0, FHK_DEFAULT | FHK_CTRL, 32557},  // TrackView.Event.PitchCentUp
    {VK_OEM_MINUS, 0, FHK_DEFAULT | FHK_CTRL, 32558},  // TrackView.Event.PitchCentDown
    {VK_OEM_PLUS, 0, FHK_DEFAULT | FHK_SHIFT, 32563},  // TrackView.Event.PitchOctaveUp
    {VK_OEM_MINUS, 0, FHK_DEFAULT | FHK_SHIFT, 32564},  // TrackView.Event.PitchOctaveDown
    {VK_OEM_PLUS, 0, FHK_DEFAULT | FHK_CTRL | FHK_SHIFT, 32565},  // TrackView.Event.PitchReset
    {VK_OEM_MINUS, 0, FHK_DEFAULT | FHK_CTRL | FHK_SHIFT, 32565},  // TrackView.Event.PitchReset
    {'D', 0, FHK_DEFAULT | FHK_CTRL | FHK_SHIFT, 33187},  // Tools.Multicamera.EnableMulticameraEditing
    {'K', 0, FHK_DEFAULT | FHK_CTRL, 32905},  // Edit.SetMarkerTime
    {VK_LEFT, 0, FHK_DEFAULT, 30100},  // CursorTo.LeftByPixel
    {VK_RIGHT, 0, FHK_DEFAULT, 30104},  // CursorTo.RightByPixel
    {VK_LEFT, 0, FHK_DEFAULT | FHK_ALT, 30102},  // CursorTo.LeftByFrame
    {VK_RIGHT, 0, FHK_DEFAULT | FHK_ALT, 30106},  // CursorTo.RightByFrame
    {kKeyTableEnd, 0, 0, 0},
};

// TrackList (34 rows).
const KeyBinding g_TrackListDefaults[] = {
    {VK_UP, 0, FHK_DEFAULT | FHK_USES_SHIFT, 30184},  // TrackView.Track.CursorUp
    {VK_DOWN, 0, FHK_DEFAULT | FHK_USES_SHIFT, 30186},  // TrackView.Track.CursorDown
    {VK_NEXT, 0, FHK_DEFAULT | FHK_USES_SHIFT, 30194},  // TrackView.Track.CursorPageDown
    {VK_PRIOR, 0, FHK_DEFAULT | FHK_USES_SHIFT, 30192},  // TrackView.Track.CursorPageUp
    {VK_NEXT, 0, FHK_DEFAULT | FHK_CTRL | FHK_USES_SHIFT, 30190},  // TrackView.Track.CursorEnd
    {VK_PRIOR, 0, FHK_DEFAULT | FHK_CTRL | FHK_USES_SHIFT, 30188},  // TrackView.Track.CursorHome
    {VK_HOME, 0, FHK_DEFAULT | FHK_USES_SHIFT, 30188},  // TrackView.Track.CursorHome
    {VK_END, 0, FHK_DEFAULT | FHK_USES_SHIFT, 30190},  // TrackView.Track.CursorEnd
    {VK_UP, 0, FHK_DEFAULT | FHK_CTRL | FHK_SHIFT, 30161},  // TrackView.Zoom.MoreTrackHeight
    {VK_DOWN, 0, FHK_DEFAULT | FHK_CTRL | FHK_SHIFT, 30159},  // TrackView.Zoom.LessTrackHeight
    {VK_LEFT, 0, FHK_DEFAULT | FHK_CTRL, 30210},  // TrackView.Track.VolumeDown
    {VK_LEFT, 0, FHK_DEFAULT | FHK_CTRL | FHK_SHIFT, 30212},  // TrackView.Track.PanLeft
    {VK_RIGHT, 0, FHK_DEFAULT | FHK_CTRL, 30211},  // TrackView.Track.VolumeUp
    {VK_RIGHT, 0, FHK_DEFAULT | FHK_CTRL | FHK_SHIFT, 30213},  // TrackView.Track.PanRight
    {'0', 0, FHK_DEFAULT | FHK_USES_SHIFT, 30174},  // TrackView.Track.CursorTo0
    {'1', 0, FHK_DEFAULT | FHK_USES_SHIFT, 30175},  // TrackView.Track.CursorTo1
    {'2', 0, FHK_DEFAULT | FHK_USES_SHIFT, 30176},  // TrackView.Track.CursorTo2
    {'3', 0, FHK_DEFAULT | FHK_USES_SHIFT, 30177},  // TrackView.Track.CursorTo3
    {'4', 0, FHK_DEFAULT | FHK_USES_SHIFT, 30178},  // TrackView.Track.CursorTo4
    {'5', 0, FHK_DEFAULT | FHK_USES_SHIFT, 30179},  // TrackView.Track.CursorTo5
    {'6', 0, FHK_DEFAULT | FHK_USES_SHIFT, 30180},  // TrackView.Track.CursorTo6
    {'7', 0, FHK_DEFAULT | FHK_USES_SHIFT, 30181},  // TrackView.Track.CursorTo7
    {'8', 0, FHK_DEFAULT | FHK_USES_SHIFT, 30182},  // TrackView.Track.CursorTo8
    {'9', 0, FHK_DEFAULT | FHK_USES_SHIFT, 30183},  // TrackView.Track.CursorTo9
    {VK_NUMPAD1, 0, FHK_DEFAULT | FHK_USES_SHIFT | FHK_USES_CTRL | FHK_USES_ALT, 30201},  // TrackView.Track.PanNum1
    {VK_NUMPAD2, 0, FHK_DEFAULT | FHK_USES_SHIFT | FHK_USES_CTRL | FHK_USES_ALT, 30202},  // TrackView.Track.PanNum2
    {VK_NUMPAD3, 0, FHK_DEFAULT | FHK_USES_SHIFT | FHK_USES_CTRL | FHK_USES_ALT, 30203},  // TrackView.Track.PanNum3
    {VK_NUMPAD4, 0, FHK_DEFAULT | FHK_USES_SHIFT | FHK_USES_CTRL | FHK_USES_ALT, 30204},  // TrackView.Track.PanNum4
    {VK_NUMPAD5, 0, FHK_DEFAULT | FHK_USES_SHIFT | FHK_USES_CTRL | FHK_USES_ALT, 30205},  // TrackView.Track.PanNum5
    {VK_NUMPAD6, 0, FHK_DEFAULT | FHK_USES_SHIFT | FHK_USES_CTRL | FHK_USES_ALT, 30206},  // TrackView.Track.PanNum6
    {VK_NUMPAD7, 0, FHK_DEFAULT | FHK_USES_SHIFT | FHK_USES_CTRL | FHK_USES_ALT, 30207},  // TrackView.Track.PanNum7
    {VK_NUMPAD8, 0, FHK_DEFAULT | FHK_USES_SHIFT | FHK_USES_CTRL | FHK_USES_ALT, 30208},  // TrackView.Track.PanNum8
    {VK_NUMPAD9, 0, FHK_DEFAULT | FHK_USES_SHIFT | FHK_USES_CTRL | FHK_USES_ALT, 30209},  // TrackView.Track.PanNum9
    {VK_F2, 0, FHK_DEFAULT, 32379},  // TrackView.Track.Rename
    {kKeyTableEnd, 0, 0, 0},
};

// Trimmer (81 rows).
const KeyBinding g_TrimmerDefaults[] = {
    {VK_TAB, 0, FHK_DEFAULT, 32731},  // Trimmer.SelectNextTrack
    {VK_TAB, 0, FHK_DEFAULT | FHK_SHIFT, 32732},  // Trimmer.SelectPrevTrack
    {'0', 0, FHK_DEFAULT | FHK_USES_SHIFT, 30144},  // CursorTo.Marker0
    {'1', 0, FHK_DEFAULT | FHK_USES_SHIFT, 30145},  // CursorTo.Marker1
    {'2', 0, FHK_DEFAULT | FHK_USES_SHIFT, 30146},  // CursorTo.Marker2
    {'3', 0, FHK_DEFAULT | FHK_USES_SHIFT, 30147},  // CursorTo.Marker3
    {'4', 0, FHK_DEFAULT | FHK_USES_SHIFT, 30148},  // CursorTo.Marker4
    {'5', 0, FHK_DEFAULT | FHK_USES_SHIFT, 30149},  // CursorTo.Marker5
    {'6', 0, FHK_DEFAULT | FHK_USES_SHIFT, 30150},  // CursorTo.Marker6
    {'7', 0, FHK_DEFAULT | FHK_USES_SHIFT, 30151},  // CursorTo.Marker7
    {'8', 0, FHK_DEFAULT | FHK_USES_SHIFT, 30152},  // CursorTo.Marker8
    {'9', 0, FHK_DEFAULT | FHK_USES_SHIFT, 30153},  // CursorTo.Marker9
    {VK_LEFT, 0, FHK_DEFAULT | FHK_CTRL | FHK_USES_SHIFT, 30120},  // CursorTo.LeftByMarker
    {VK_RIGHT, 0, FHK_DEFAULT | FHK_CTRL | FHK_USES_SHIFT, 30122},  // CursorTo.RightByMarker
    {VK_UP, 0, FHK_DEFAULT | FHK_CTRL | FHK_SHIFT, 30161},  // Zoom.MoreTrackHeight
    {VK_DOWN, 0, FHK_DEFAULT | FHK_CTRL | FHK_SHIFT, 30159},  // Zoom.LessTrackHeight
    {'J', 0, FHK_DEFAULT, 31020},  // Transport.ScrubLeft
    {'K', 0, FHK_DEFAULT, 31021},  // Transport.ScrubPause
    {'L', 0, FHK_DEFAULT, 31022},  // Transport.ScrubRight
    {'L', 0, FHK_DEFAULT | FHK_CTRL, 32550},  // Options.DoAutoRipple
    {'L', 0, FHK_DEFAULT | FHK_SHIFT, 32495},  // Edit.Select.Loop
    {'L', 0, FHK_DEFAULT | FHK_CTRL | FHK_SHIFT, 31015},  // Transport.LoopPlayback
    {'Q', 0, FHK_DEFAULT, 31015},  // Transport.LoopPlayback
    {'Q', 0, FHK_DEFAULT | FHK_SHIFT, 32495},  // Edit.Select.Loop
    {'I', 0, FHK_DEFAULT, 30001},  // Edit.Select.MarkIn
    {'O', 0, FHK_DEFAULT, 30002},  // Edit.Select.MarkOut
    {VK_OEM_4, 0, FHK_DEFAULT, 30001},  // Edit.Select.MarkIn
    {VK_OEM_6, 0, FHK_DEFAULT, 30002},  // Edit.Select.MarkOut
    {'E', 0, FHK_DEFAULT | FHK_USES_SHIFT, 30114},  // CursorTo.End
    {'W', 0, FHK_DEFAULT | FHK_USES_SHIFT, 30112},  // CursorTo.Home
    {'E', 0, FHK_DEFAULT | FHK_CTRL, 33049},  // Trimmer.OpenInAudioEditor
    {'M', 0, FHK_DEFAULT | FHK_USES_REPEAT, 33051},  // Trimmer.InsertMarker
    {'R', 0, FHK_DEFAULT, 33052},  // Trimmer.InsertRegion
    {'G', 0, FHK_DEFAULT | FHK_CTRL, 33407},  // Edit.Selection.Start
    {'G', 0, FHK_DEFAULT | FHK_SHIFT, 33409},  // Edit.Selection.Length
    {'G', 0, FHK_DEFAULT | FHK_CTRL | FHK_SHIFT, 33408},  // Edit.Selection.End
    {'F', 0, FHK_DEFAULT, 32192},  // Edit.Ripple.AffectedTracks
    {'F', 0, FHK_DEFAULT | FHK_CTRL, 32191},  // Edit.Ripple.AllAffected
    {'F', 0, FHK_DEFAULT | FHK_CTRL | FHK_SHIFT, 32190},  // Edit.Ripple.All
    {'T', 0, FHK_DEFAULT, 32740},  // Trimmer.SyncSelectionFromCursor
    {'T', 0, FHK_DEFAULT | FHK_SHIFT, 32741},  // Trimmer.SyncSelectionUpToCursor
    {'A', 0, FHK_DEFAULT, 32744},  // Trimmer.AddMediaFromCursor
    {'A', 0, FHK_DEFAULT | FHK_SHIFT, 32745},  // Trimmer.AddMediaUpToCursor
    {'S', 0, FHK_DEFAULT, 33053},  // Trimmer.SaveMarkers
    {'S', 0, FHK_DEFAULT | FHK_SHIFT, 32739},  // Trimmer.AutoSaveMarkers
    {'H', 0, FHK_DEFAULT, 33058},  // Trimmer.History.SortAscending
    {'H', 0, FHK_DEFAULT | FHK_SHIFT, 33059},  // Trimmer.History.SortDecending
    {'H', 0, FHK_DEFAULT | FHK_CTRL, 33057},  // Trimmer.History.Delete
    {'H', 0, FHK_DEFAULT | FHK_CTRL | FHK_SHIFT, 33056},  // Trimmer.History.PurgeUnused
    {VK_F5, 0, FHK_DEFAULT, 32144},  // Trimmer.Refresh
    {VK_F5, 0, FHK_DEFAULT | FHK_SHIFT, 32217},  // View.RebuildAudioPeaks
    {VK_F8, 0, FHK_DEFAULT | FHK_USES_REPEAT, 32309},  // Options.EnableSnapping
    {VK_F8, 0, FHK_DEFAULT | FHK_SHIFT | FHK_USES_REPEAT, 32311},  // Options.SnapToMarkers
    {VK_F8, 0, FHK_DEFAULT | FHK_CTRL | FHK_USES_REPEAT, 32310},  // Options.SnapToGrid
    {VK_F8, 0, FHK_DEFAULT | FHK_CTRL | FHK_SHIFT | FHK_USES_REPEAT, 32312},  // Options.SnapToAllEvents
    {VK_F8, 0, FHK_DEFAULT | FHK_ALT | FHK_USES_REPEAT, 32305},  // Options.QuantizeToFrames
    {VK_F3, 0, FHK_DEFAULT | FHK_USES_REPEAT | FHK_USES_SHIFT | FHK_USES_CTRL | FHK_USES_ALT, 31031},  // Shuttle.JogReverse
    {VK_F9, 0, FHK_DEFAULT | FHK_USES_REPEAT | FHK_USES_SHIFT | FHK_USES_CTRL | FHK_USES_ALT, 31032},  // Shuttle.JogForward
    {VK_F16, 0, FHK_DEFAULT | FHK_USES_SHIFT | FHK_USES_CTRL | FHK_USES_ALT, 31030},  // Shuttle.Stop
    {VK_F17, 0, FHK_DEFAULT | FHK_CTRL, 31040},  // Shuttle.StepReverse0
    {VK_F18, 0, FHK_DEFAULT | FHK_CTRL, 31041},  // Shuttle.StepReverse1
    {VK_F19, 0, FHK_DEFAULT | FHK_CTRL, 31042},  // Shuttle.StepReverse2
    {VK_F20, 0, FHK_DEFAULT | FHK_CTRL, 31043},  // Shuttle.StepReverse3
    {VK_F21, 0, FHK_DEFAULT | FHK_CTRL, 31044},  // Shuttle.StepReverse4
    {VK_F22, 0, FHK_DEFAULT | FHK_CTRL, 31045},  // Shuttle.StepReverse5
    {VK_F23, 0, FHK_DEFAULT | FHK_CTRL, 31046},  // Shuttle.StepReverse6
    {VK_F17, 0, FHK_DEFAULT, 31050},  // Shuttle.StepForward0
    {VK_F18, 0, FHK_DEFAULT, 31051},  // Shuttle.StepForward1
    {VK_F19, 0, FHK_DEFAULT, 31052},  // Shuttle.StepForward2
    {VK_F20, 0, FHK_DEFAULT, 31053},  // Shuttle.StepForward3
    {VK_F21, 0, FHK_DEFAULT, 31054},  // Shuttle.StepForward4
    {VK_F22, 0, FHK_DEFAULT, 31055},  // Shuttle.StepForward5
    {VK_F23, 0, FHK_DEFAULT, 31056},  // Shuttle.StepForward6
    {VK_MEDIA_STOP, 0, FHK_DEFAULT, 31002},  // Transport.Stop
    {VK_MEDIA_PLAY_PAUSE, 0, FHK_DEFAULT, 31003},  // Transport.Pause
    {VK_MEDIA_PLAY_PAUSE, 0, FHK_DEFAULT | FHK_SHIFT, 31018},  // Transport.TogglePlayFromStart
    {'P', 0, FHK_DEFAULT | FHK_CTRL, 33221},  // Trimmer.ToggleVideoPreview
    {VK_LEFT, 0, FHK_DEFAULT, 30100},  // CursorTo.LeftByPixel
    {VK_RIGHT, 0, FHK_DEFAULT, 30104},  // CursorTo.RightByPixel
    {VK_LEFT, 0, FHK_DEFAULT | FHK_ALT, 30102},  // CursorTo.LeftByFrame
    {VK_RIGHT, 0, FHK_DEFAULT | FHK_ALT, 30106},  // CursorTo.RightByFrame
    {kKeyTableEnd, 0, 0, 0},
};

// Mixer (4 rows).
const KeyBinding g_MixerDefaults[] = {
    {'Z', 0, FHK_DEFAULT, 32373},  // ToggleMute
    {'Z', 0, FHK_DEFAULT | FHK_SHIFT, 33082},  // ToggleMuteExclusive
    {'X', 0, FHK_DEFAULT, 32374},  // ToggleSolo
    {'X', 0, FHK_DEFAULT | FHK_SHIFT, 33083},  // ToggleSoloExclusive
    {kKeyTableEnd, 0, 0, 0},
};

// EditDetails (1 rows).
const KeyBinding g_EditDetailsDefaults[] = {
    {'T', 0, FHK_DEFAULT | FHK_SHIFT, 32362},  // Details.ChooseTake
    {kKeyTableEnd, 0, 0, 0},
};

// TrackMotion (17 rows).
const KeyBinding g_TrackMotionDefaults[] = {
    {'1', 0, FHK_DEFAULT, 44614},  // 3DLayout1
    {'2', 0, FHK_DEFAULT, 44615},  // 3DLayout2
    {'3', 0, FHK_DEFAULT, 44616},  // 3DLayout3
    {'4', 0, FHK_DEFAULT, 44617},  // 3DLayout4
    {'5', 0, FHK_DEFAULT, 44618},  // 3DLayout5
    {'6', 0, FHK_DEFAULT, 44619},  // 3DLayout6
    {VK_F8, 0, FHK_DEFAULT, 31925},  // Toggle.EnableSnap
    {VK_F8, 0, FHK_DEFAULT | FHK_SHIFT, 31914},  // Toggle.EnableRotation
    {'O', 0, FHK_DEFAULT, 31901},  // Toggle.ObjectSpace
    {'X', 0, FHK_DEFAULT, 31902},  // Toggle.Constrain.X
    {'Y', 0, FHK_DEFAULT, 31903},  // Toggle.Constrain.Y
    {'Z', 0, FHK_DEFAULT, 31904},  // Toggle.Constrain.Z
    {'C', 0, FHK_DEFAULT, 31908},  // Toggle.Constrain.Center
    {'A', 0, FHK_DEFAULT, 31909},  // Toggle.Constrain.Aspect
    {'X', 0, FHK_DEFAULT | FHK_SHIFT, 31910},  // Toggle.Constrain.ScaleX
    {'Y', 0, FHK_DEFAULT | FHK_SHIFT, 31911},  // Toggle.Constrain.ScaleY
    {'Z', 0, FHK_DEFAULT | FHK_SHIFT, 31912},  // Toggle.Constrain.ScaleZ
    {kKeyTableEnd, 0, 0, 0},
};

// ScriptEditor (11 rows).
const KeyBinding g_ScriptEditorDefaults[] = {
    {'N', 0, FHK_DEFAULT | FHK_CTRL, 32129},  // File.New
    {'O', 0, FHK_DEFAULT | FHK_CTRL, 32130},  // File.Open
    {'S', 0, FHK_DEFAULT | FHK_CTRL, 32132},  // File.Save
    {'R', 0, FHK_DEFAULT | FHK_CTRL, 32632},  // Tools.RunScript
    {'R', 0, FHK_DEFAULT | FHK_CTRL | FHK_SHIFT, 32631},  // Tools.CompileScript
    {'F', 0, FHK_DEFAULT | FHK_CTRL, 32630},  // Edit.FindInScript
    {VK_F3, 0, FHK_DEFAULT, 32606},  // Edit.FindNext
    {VK_F3, 0, FHK_DEFAULT | FHK_CTRL, 32607},  // Edit.FindNextLikeThis
    {VK_F3, 0, FHK_DEFAULT | FHK_SHIFT, 32608},  // Edit.FindPrev
    {VK_F3, 0, FHK_DEFAULT | FHK_CTRL | FHK_SHIFT, 32609},  // Edit.FindPrevLikeThis
    {'A', 0, FHK_DEFAULT | FHK_CTRL, 32167},  // Edit.Select.All
    {kKeyTableEnd, 0, 0, 0},
};
