#include "shell/commands/discprogramservice.h"
#include "shell/files/importfollowupservice.h"
#include "shell/files/openlisthostservice.h"
#include "mediapool/explorer/sourceproject.h"
#include "shell/startup/programservices.h"

#include <new>

#include "captions/files/captionformats.h"
#include "disc/cdtrackproperties.h"
#include "disc/mpeg/dvdmultiplexer.h"
#include "effectsui/audioeventfxmodelservice.h"
#include "effectsui/chainwindow/fxview.h"
#include "effectsui/fxwindowsmodelservice.h"
#include "effectsui/plugintree/pluginexpfs.h"
#include "effectsui/plugintree/pluginlistsservice.h"
#include "effectsui/videofx/keyframecurves.h"
#include "effectsui/videofx/videofxwindow.h"
#include "framework/preferencesdialog.h"
#include "prefs/pages/prefspage.h"
#include "prefs/pages/vstfolderspage.h"
#include "shell/frame/frame.h"
#include "framework/skinservice.h"
#include "framework/windowclassservice.h"
#include "motion/eventmotionmodelservice.h"
#include "motion/eventlayerpancrop.h"
#include "motion/tracklayermotion.h"
#include "motion/pancrop/pancropmodelservice.h"
#include "motion/trackmotionmodelservice.h"
#include "plumeengine/videoeffectsmodelservice.h"
#include "render/rendervideocontext.h"
#include "render/nestedprojectsource.h"
#include "render/prerenderedmodelservice.h"
#include "render/makemovie/discstreamformats.h"
#include "render/makemovie/makemoviehost.h"
#include "disc/wizarddiscstreams.h"
#include "disc/datadisclibrary.h"
#include "render/makemovie/disclibrary.h"
#include "render/cmdtemplates/commandpropertiesdlg.h"
#include "shell/jobs/helptopic.h"
#include "timeline/rulers/markerbardialogs.h"
#include "skins/wskyndialogskin.h"
#include "skins/wskynlook.h"
#include "skins/wskynservice.h"
#include "dv/filecodecservice.h"
#include "mpeg2/filecodecservice.h"
#include "model/media/mediafxchain.h"
#include "model/storage/mediafxchainstream.h"
#include "model/media/projectproxies.h"
#include "ui/images/alphadrawmanager.h"
#include "ui/toolkitclasses.h"
#include "video/enginecrashnotes.h"
#include "video/compositing/framescenebuilder.h"
#include "video/frames/videoenginemodelservice.h"
#include "video/edits/transitionsmodelservice.h"
#include "video/edits/transitionoutputhold.h"

#include "mediapool/mediabinsmodelservice.h"
#include "mediapool/explorer/explorerpane.h"
#include "mediapool/mediapoolservices.h"
#include "persistence/markerstreamsmodelservice.h"
#include "prefs/prefapply.h"
#include "prefs/prefsheet.h"
#include "prefs/sheetloop.h"
#include "shell/frame/prefscommithost.h"
#include "shell/frame/prefssheetloop.h"
#include "persistence/undorecordermodelservice.h"
#include "preview/previewwindow/previewcalls.h"
#include "preview/previewwindow/previewdrop.h"
#include "preview/trimmermodelservice.h"
#include "preview/trimmer/trimmerhistorystore.h"
#include "preview/previewwindow/trimmeroutput.h"
#include "preview/previewobject/previewhost.h"
#include "preview/videocachemodelservice.h"
#include "shell/jobs/jobsmodelservice.h"
#include "shell/transport/maintimelinehost.h"
#include "shell/transport/maintransport.h"
#include "shell/transport/motionfollow.h"
#include "shell/jobs/mediajobsservice.h"
#include "shell/app/appservices.h"
#include "shell/app/crashreport.h"
#include "shell/app/menuimages.h"
#include "shell/app/palette.h"
#include "shell/app/refresh.h"
#include "shell/app/shelllauncher.h"
#include "shell/files/proxynotice.h"
#include "shell/files/changedmediarefresh.h"
#include "shell/startup/scriptprogramservice.h"
#include "shell/frame/scriptdockwindows.h"
#include "shell/jobs/scriptjob.h"
#include "scripting/editor/scripteditor.h"
#include "scripting/objects/objectfactories.h"
#include "scripting/scriptoutput.h"
#include "scripting/scriptprogram.h"
#include "timeline/headers/recordarmview.h"
#include "timeline/headers/recordfolderdialog.h"
#include "timeline/recordarm.h"
#include "timeline/modelservices/busrowsmodelservice.h"
#include "timeline/modelservices/keyframehostmodelservice.h"
#include "timeline/modelservices/miditrackportsmodelservice.h"
#include "timeline/modelservices/recordarmmodelservice.h"
#include "timeline/modelservices/timelineviewmodelservice.h"
#include "shell/frame/toolwindowsmodelservice.h"
#include "shell/frame/makemoviehost.h"
#include "shell/files/externaleditors.h"
#include "shell/files/sourceprojectopener.h"
#include "shell/files/filedrop.h"
#include "shell/files/render/takerender.h"
#include "shell/files/trackdefaults.h"
#include "interchange/trackinserts.h"
#include "shell/frame/mediapoolpane.h"
#include "shell/frame/trimmerdock.h"
#include "shell/frame/videopreviewpane.h"
#include "preview/previewwindow/previewprogram.h"
#include "preview/previewwindow/previewrenderdisplay.h"
#include "preview/previewwindow/previewwindow.h"
#include "preview/previewwindow/previewtakegrid.h"
#include "video/compositing/takegrid.h"
#include "shell/app/questionsmodelservice.h"
#include "kernel/audio/qzsidefiles.h"
#include "kernel/ui/qzdibtextgdi.h"
#include "shell/app/waitcursormodelservice.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/paint/thumbnailcache.h"
#include "timeline/view/paint/thumbnailrenderer.h"
#include "video/sources/eventthumbframe.h"
#include "timeline/edit/eventops.h"
#include "timeline/edit/openers/eventopeners.h"
#include "shell/frame/modalloop.h"
#include "shell/jobs/undojobwindows.h"
#include "shell/startup/errortexts.h"
#include "timeline/headers/playrate.h"

#include "audio/audioenginemodelservice.h"
#include "audio/engine/graph/enginehost.h"
#include "audio/engine/enginemixdown.h"
#include "audio/engineerrorstop.h"
#include "audio/mixdownrouting.h"
#include "audio/hostmixermodelservice.h"
#include "audio/buscontext.h"
#include "audio/mixer/busrowmenuservice.h"
#include "audio/mixer/mixerwindow.h"
#include "audio/mixer/surroundpanner.h"
#include "audio/mixer/surroundpannerservice.h"
#include "audio/mixerwindowmodelservice.h"
#include "audio/mixerwindownotify.h"
#include "audio/surroundpanner.h"
#include "audio/recordedfilesdialog.h"
#include "shell/frame/mixerpane.h"
#include "shell/frame/modelessdialogloops.h"
#include "audio/recordinputsmodelservice.h"
#include "audio/transportmodelservice.h"
#include "audio/trackfxautomation.h"
#include "audio/engine/peakstreamreader.h"
#include "audio/engine/streamrelease.h"
#include "media/mediajobs.h"
#include "media/mediapeaks.h"
#include "media/mediastreamopen.h"
#include "audio/transportmeters.h"
#include "audio/transportview.h"
#include "audio/transportoperations.h"
#include "timeline/edit/mainmeters.h"
#include "timeline/edit/maintimeline.h"
#include "timeline/view/trackviewplayback.h"
#include "timeline/view/layout/trackviewservices.h"
#include "timeline/rulers/shuttle.h"
#include "timeline/rulers/timerulermouse.h"
#include "controlsurface/controlsurface.h"
#include "controlsurface/controlsurfacemodelservice.h"
#include "controlsurface/manager/controlsurfaceentry.h"
#include "controlsurface/functions/surfacestatustext.h"
#include "shell/jobs/statusbar.h"
#include "midi/devices/devicesmodelservice.h"
#include "midi/midiinput.h"
#include "midi/midithrumodelservice.h"
#include "kernel/midi/qzmidiloopback.h"
#include "audio/transportview.h"
#include "effectsui/mixerchooser.h"
#include "effectsui/plugintree/pluginexplorer.h"
#include "motion/common/motionwindowhost.h"
#include "preview/trimmer/trimmercommands.h"
#include "shell/docking/docksnap.h"
#include "shell/frame/motiondocks.h"
#include "shell/frame/pluginmanagerpane.h"
#include "shell/frame/videofxdock.h"
#include "shell/transport/timedisplay.h"
#include "shell/transport/timedisplaysnap.h"
#include "timeline/headers/tracklisttimedisplay.h"

namespace {
bool g_installed = false;
CQzAlphaDrawManager* g_alphaDrawManager = nullptr;

// The timeline's renames edit in the shell's in-place box.
constexpr int kRenameEditId = 1001;
class TimelineInPlaceEdit final : public ITimelineInPlaceEditor {
 public:
  int Edit(HWND parent, const RECT* rect, wchar_t* text, int maxChars) override {
    return InPlaceEdit_RunInset(parent, kRenameEditId, rect, 0, text, maxChars);
  }
};
TimelineInPlaceEdit g_timelineInPlaceEdit;

// A transition edit holds the Video Preview's outputs while it changes an edge.
class PreviewTransitionHold final : public ITransitionOutputHold {
 public:
  void Hold() override { VideoPreview_HoldOutputs(); }
  void Release() override { VideoPreview_ReleaseOutputs(); }
};
PreviewTransitionHold g_previewTransitionHold;
}  // namespace

// Framework: windows and skins.
void ProgramServices_InstallFrameworkServices() {
  QzWindowClassService_Install(Toolkit_WindowClassService());
  QzSkinService_Install(WSkyn_SkinService());
  QzSkinLook_Install(WSkyn_SkinLook());
  QzDialogSkinService_Install(WSkyn_DialogSkinService());
  if (!g_alphaDrawManager) g_alphaDrawManager = new (std::nothrow) CQzAlphaDrawManager();
  AlphaDrawManager_Install(g_alphaDrawManager);
}

void ProgramServices_UninstallFrameworkServices() {
  AlphaDrawManager_Install(nullptr);
  delete g_alphaDrawManager;
  g_alphaDrawManager = nullptr;
  QzDialogSkinService_Install(nullptr);
  QzSkinLook_Install(nullptr);
  QzSkinService_Install(nullptr);
  QzWindowClassService_Install(nullptr);
}

// Shell: the frame's window table, the wait cursor and the question and error boxes.
namespace {

// A control-surface driver's status text in the frame's status bar.
struct StatusBarSurfaceText final : ISurfaceStatusText {
  void Show(const wchar_t* text) override { StatusBar_SetText(text); }
};
// The command properties dialog's help, through the program's help.
class CommandPropertiesProgramHelp : public ICommandPropertiesHelp {
 public:
  void ShowHelp(HWND dialog, int topic) override { QzHelp_ContextHelp(1, dialog, topic, kHelpContextTopic, 0); }
};
CommandPropertiesProgramHelp g_commandPropertiesHelp;

StatusBarSurfaceText g_surfaceStatusText;

}  // namespace

void ProgramServices_InstallShellServices() {
  SurfaceStatusText_Install(&g_surfaceStatusText);
  QzSideFiles_InstallCaptionSuffixes(CCLib::CaptionFormats_SideFileSuffixService());
  ModelServices_SetToolWindows(ToolWindows_ModelService());
  ModelServices_SetWaitCursor(WaitCursor_ModelService());
  ModelServices_SetQuestions(Questions_ModelService());
  ShellLauncher_Install(ShellLauncher_System());
  MakeMovie_InstallHost(MakeMovieHost_Service());
  MakeMovie_InstallDiscFormats(Disc_WizardStreamFormats());
  DiscLibrary_Install(Disc_DataDiscLibrary());
  CommandMarker_InstallDialog(CommandProperties_MarkerBarDialogService());
  CommandPropertiesDlg_InstallHelp(&g_commandPropertiesHelp);
  CommandPropertiesDlg_InstallLoop(CommandPropertiesLoop_Service());
  CdTrackProperties_InstallLoop(CdTrackPropertiesLoop_Service());
  CdTrackProperties_InstallEditor(&CdTrackProperties_Edit);
  PreferencesDialog_Install(PrefsSheet_Dialog());
  PrefsPage_InstallHost(PrefsPageHost_Service());
  VstPage_InstallHost(VstFoldersPage_Host());
  Preferences_InstallCommitHost(PrefsCommitHost_Service());
  PrefsSheetLoop_Install(PrefsSheetLoop_Service());
  OpenList_InstallHost(OpenListHost_Service());
  ModelServices_SetImportFollowUp(ImportFollowUp_Service());
  Disc_InstallProgram(DiscProgram_Service());
  ScriptProgram_Install(ScriptProgram_Service());
  ScriptDockHost_Install(ScriptDockWindows_Host());
  ScriptOutput_Install(ScriptEditor_Output());
  ScriptObjects_InstallFactories();
  ScriptJob_InstallRunner(ScriptFileRunner_Service());
}

void ProgramServices_UninstallShellServices() {
  QzSideFiles_InstallCaptionSuffixes(nullptr);
  ScriptJob_InstallRunner(nullptr);
  ScriptObjects_UninstallFactories();
  ScriptOutput_Install(nullptr);
  ScriptDockHost_Install(nullptr);
  ScriptProgram_Install(nullptr);
  PreferencesDialog_TakeBack(PrefsSheet_Dialog());
  PrefsPage_InstallHost(nullptr);
  VstPage_InstallHost(nullptr);
  Preferences_InstallCommitHost(nullptr);
  PrefsSheetLoop_Install(nullptr);
  Disc_InstallProgram(nullptr);
  OpenList_InstallHost(nullptr);
  ModelServices_SetImportFollowUp(nullptr);
  CommandMarker_InstallDialog(nullptr);
  CdTrackProperties_InstallEditor(nullptr);
  CdTrackProperties_InstallLoop(nullptr);
  CommandPropertiesDlg_InstallLoop(nullptr);
  CommandTemplates_SaveAndFree();
  DiscLibrary_Install(nullptr);
  MakeMovie_InstallDiscFormats(nullptr);
  MakeMovie_InstallHost(nullptr);
  ShellLauncher_Install(nullptr);
  SurfaceStatusText_Install(nullptr);
  ModelServices_SetQuestions(nullptr);
  ModelServices_SetWaitCursor(nullptr);
  ModelServices_SetToolWindows(nullptr);
}

// The timeline ruler's scrub and the shuttle keys' rate go to the transport client.
namespace {
class TimelineTransportKeys final : public ITimelineScrub, public ITimelineRate {
 public:
  HRESULT BeginScrub(QZPROJECT* project, void* source, int64_t time) override {
    return TransportClient_Scrub(project, source, time, QZTF_TIME);
  }
  // The transport scrubs at a speed in a direction; the pointer's step sets both.
  HRESULT ScrubBy(QZPROJECT* project, int64_t samples, double rate) override {
    return TransportClient_SetScrubSpeed(project, samples < 0 ? 1u : 0u, rate);
  }
  HRESULT EndScrub(QZPROJECT* project, int64_t position) override { return TransportClient_EndScrub(project, position); }
  HRESULT SetRate(double rate) override { return TransportClient_SetRate(rate); }
};
TimelineTransportKeys g_timelineTransportKeys;

// The transport shows playback in the main timeline's strip: its play line
// moves with the play position and the strip follows it.
class MainPlayView final : public ITransportView {
 public:
  void* MainView() override { return MainTimeline_Current ? MainTimeline_Current->ctx : nullptr; }
  void Started(void* view, int64_t position) override {
    TrackView_OnPlaybackStarted(static_cast<TrackViewContext*>(view), position);
  }
  void Moved(void* view, int64_t position) override {
    TrackView_SetPlayPosition(static_cast<TrackViewContext*>(view), position);
  }
  void Stopped(void* view) override { TrackView_OnPlaybackStopped(static_cast<TrackViewContext*>(view)); }
  // The mixer's strips and the surround panner, and the keyframe windows
  // when they follow the cursor, take the played position.
  void FollowAutomation(void*, int64_t position) override {
    MixerPane_FollowAutomation();
    KeyframeWindows_FollowPlayPosition(position);
  }
  void TakesGrew(void* view) override { TrackView_RepaintEvents(static_cast<TrackViewContext*>(view)); }
  // Only a strip with an armed track has inputs to route again.
  void DisarmAll(void* view) override {
    auto* ctx = static_cast<TrackViewContext*>(view);
    if (RecordArm_AnyArmed(ctx->project)) TrackView_DisarmAll(ctx);
  }
};
MainPlayView g_mainPlayView;

// The transport's meters are the main timeline's.
class MainMeters final : public ITransportMeters {
 public:
  void Update(int64_t time, BOOL clear) override {
    MainTimeline_UpdateMeters(time, clear);
    MixerPane_UpdateMeters(time, clear != FALSE);
  }
};
MainMeters g_mainMeters;

// Peak files read through the audio engine's disk reader.
class EnginePeakReaders final : public IMediaPeakReaderFactory {
 public:
  CQzAudioPeakStreamReader* Create(MediaStream* stream) override { return PeakStreamReader_CreateForMedia(stream); }
};
EnginePeakReaders g_enginePeakReaders;

// The Explorer reads a folder a recording wrote into again while it shows it.
class RecordedFolderExplorer final : public IRecordedFolderNotice {
 public:
  void FolderWritten(const wchar_t* folder) override { Explorer_NotifyFileWritten(folder, FALSE); }
};
RecordedFolderExplorer g_recordedFolderExplorer;

// A peak file or audio proxy a media job wrote shows in the Explorer's folder.
class MediaFilesExplorer final : public IMediaWrittenFiles {
 public:
  void FileWritten(const wchar_t* path) override { Explorer_NotifyFileWritten(path, FALSE); }
};
MediaFilesExplorer g_mediaFilesExplorer;
}  // namespace

// Transport, audio engine, host mixer, MIDI and control surfaces.
void ProgramServices_InstallAudioServices() {
  ModelServices_SetTransport(TransportClient_ModelService());
  ModelServices_SetAudioEngine(AudioEngine_ModelService());
  AudioEngine_InstallRenderCallbacks(EngineMixdown_Callbacks());
  ModelServices_SetRecordInputs(RecordInputs_ModelService());
  ModelServices_SetHostMixer(HostMixer_ModelService());
  ModelServices_SetMixerWindow(MixerWindow_ModelService());
  // The mixer window's and the surround panner's sinks answer for the open
  // window (nothing while it is closed).
  MixerWindow_InstallStripMaker(MixerWindow_StripMaker());
  MixerWindow_InstallChannels(MixerWindow_ChannelSink());
  MixerWindow_InstallMeters(MixerWindow_MeterSink());
  SurroundPanner_InstallWindow(SurroundPanner_ModelSide());
  TimelinePanner_Install(SurroundPanner_TimelineService());
  TimelineBusMenus_Install(MixerMenus_TimelineService());
  ModelServices_SetMidiThru(MIDIThru_ModelService());
  QzMidiInput_InstallEngineListener(MidiInput_EngineListener());  // takes input while it is started
  PlugInTree_InstallLists(PlugInLists_Service());
  ModelServices_SetMidiDevices(MIDIDeviceManager_ModelService());
  ModelServices_SetControlSurfaceFeed(ControlSurface_ModelService());
  ControlSurface_InstallManager(ControlSurface_ManagerService());
  ControlSurface_InstallModal(ControlSurface_ModalService());
  TrackFx_InstallAutomation(TrackFxAutomation_Service());
  MediaPeaks_InstallReaderFactory(&g_enginePeakReaders);
  MediaStream_InstallRelease(AudioEngine_StreamRelease());
  AudioEngineHost_InstallStop(TransportClient_EngineErrorStop());
  TimeRuler_InstallScrub(&g_timelineTransportKeys);
  Shuttle_InstallRate(&g_timelineTransportKeys);
  TransportClient_InstallMeters(&g_mainMeters);
  TransportClient_InstallView(&g_mainPlayView);
  MainTransport_Install(TRUE);
  MainTimelineHost_Install(TRUE);
  Recorder_InstallRecordedFilesOffer(RecordedFiles_Offer());
  Recorder_InstallRecordedFolderNotice(&g_recordedFolderExplorer);
}

void ProgramServices_UninstallAudioServices() {
  Recorder_InstallRecordedFolderNotice(nullptr);
  Recorder_InstallRecordedFilesOffer(nullptr);
  MainTimelineHost_Install(FALSE);
  MainTransport_Install(FALSE);
  TransportClient_InstallView(nullptr);
  TransportClient_InstallMeters(nullptr);
  AudioEngineHost_InstallStop(nullptr);
  MediaStream_InstallRelease(nullptr);
  MediaPeaks_InstallReaderFactory(nullptr);
  TrackFx_InstallAutomation(nullptr);
  Shuttle_InstallRate(nullptr);
  TimeRuler_InstallScrub(nullptr);
  ControlSurface_InstallModal(nullptr);
  ControlSurface_TakeBackManager(ControlSurface_ManagerService());
  ModelServices_SetControlSurfaceFeed(nullptr);
  ModelServices_SetMidiDevices(nullptr);
  ModelServices_SetMidiThru(nullptr);
  QzMidiInput_InstallEngineListener(nullptr);
  TimelineBusMenus_Install(nullptr);
  TimelinePanner_Install(nullptr);
  SurroundPanner_InstallWindow(nullptr);
  MixerWindow_InstallMeters(nullptr);
  MixerWindow_InstallChannels(nullptr);
  MixerWindow_InstallStripMaker(nullptr);
  ModelServices_SetMixerWindow(nullptr);
  ModelServices_SetHostMixer(nullptr);
  ModelServices_SetRecordInputs(nullptr);
  AudioEngine_InstallRenderCallbacks(nullptr);
  EngineMixdown_Reset();
  ModelServices_SetAudioEngine(nullptr);
  ModelServices_SetTransport(nullptr);
}

// Every strip window's popups show the frame's menu images, and an exception
// escaping a strip's message handler ends in the crash report.
namespace {
LONG ReportStripException(EXCEPTION_POINTERS* pointers) { return App_ReportThreadException(pointers, "GUI"); }
const TrackViewWindowServices kStripWindowServices = {Frame_HandleMenuImageMessage, ReportStripException,
                                                       App_OnPaletteMessage};
}  // namespace

// Timeline view, undo, jobs, preview and media pool.
void ProgramServices_InstallTimelineServices() {
  TrackView_InstallWindowServices(&kStripWindowServices);
  ModelServices_SetUndoRecorder(UndoBuffer_ModelService());
  ModelServices_SetMarkerStreams(MarkerStreams_ModelService());
  ModelServices_SetFolderSummary(FolderSummary_ModelService());
  ModelServices_SetTimelineView(TimelineView_ModelService());
  ModelServices_SetTimelineBusRows(TimelineBusRows_ModelService());
  // The text the engine measures and draws (keyframe rows as high as the UI
  // font's text rows, take labels in frames): the UI fonts over GDI.
  QzDibText_Install(QzDibText_Gdi());
  BusContext_InstallRowViews(BusRowViews_ModelService());
  ModelServices_SetKeyframeHost(KeyframeHost_ModelService());
  ModelServices_SetKeyframeHostMaker(KeyframeHostMaker_ModelService());
  ModelServices_SetRecordArm(RecordArm_ModelService());
  ModelServices_SetMidiTrackPorts(MidiTrackPorts_ModelService());
  ModelServices_SetJobs(JobManager_ModelService());
  MediaServices_SetJobs(JobManager_MediaService());
  MediaServices_SetWrittenFiles(&g_mediaFilesExplorer);
  ModelServices_SetVideoCache(VideoCache_ModelService());
  ModelServices_SetTrimmer(Trimmer_ModelService());
  MediaServices_SetShownMarkers(Trimmer_ShownMarkersService());
  ModelServices_SetTrimmerHistoryStore(Trimmer_HistoryStoreService());
  // The window's outputs while it has them, the trimmer output otherwise.
  PreviewVideo_InstallOutputs(VideoPreview_MediaOutputs());
  PreviewHost_Install(VideoPreview_OutputsHost());
  PreviewDrop_InstallFallback(FileDrop_PreviewFallback());
  VideoPreview_InstallTimeline(VideoPreviewPane_TimelineAnswers());
  TakeGrid_InstallNotify(&PreviewTakeGrid_Notify);
  TransitionOutputHold_Install(&g_previewTransitionHold);
  PreviewProgram_Install(VideoPreviewPane_ProgramDialogs());
  ModelServices_SetMediaBins(MediaBins_ModelService());
  UndoJobWindows_Install(UndoJob_Windows());
  TrackView_InstallInPlaceEditor(&g_timelineInPlaceEdit);
  TrackView_InstallTrimmerOpener(TrimmerDock_TrimmerOpener());
  TrackView_InstallMediaWindow(MediaPoolPane_MediaWindow());
  TrackView_InstallExternalEditors(ExternalEditors_ForTimeline());
  TrackView_InstallProjectOpener(SourceProjectOpener_ForTimeline());
  PlayRate_InstallRate(&g_timelineTransportKeys);
  TakeRender_InstallCommands(true);  // the event menu's take render commands
  TrackDefaults_Install(true);       // the track menu's dialog of new tracks' defaults
  TrackInserts_Install(true);        // the track menu's event inserts
}

void ProgramServices_UninstallTimelineServices() {
  TrackDefaults_Install(false);
  TrackInserts_Install(false);
  TakeRender_InstallCommands(false);
  TrackView_InstallWindowServices(nullptr);
  QzDibText_Install(nullptr);
  TrackView_InstallInPlaceEditor(nullptr);
  TrackView_InstallTrimmerOpener(nullptr);
  TrackView_InstallMediaWindow(nullptr);
  TrackView_InstallExternalEditors(nullptr);
  TrackView_InstallProjectOpener(nullptr);
  UndoJobWindows_Install(nullptr);
  VideoThumbs_Shutdown();
  PlayRate_InstallRate(nullptr);
  ModelServices_SetMediaBins(nullptr);
  ModelServices_SetTrimmer(nullptr);
  ModelServices_SetTrimmerHistoryStore(nullptr);
  TrimmerOutput_PopSource(TRUE);
  PreviewProgram_TakeBack(VideoPreviewPane_ProgramDialogs());
  VideoPreview_InstallTimeline(nullptr);
  TakeGrid_InstallNotify(nullptr);
  TransitionOutputHold_Install(nullptr);
  PreviewHost_Install(nullptr);
  PreviewVideo_InstallOutputs(nullptr);
  PreviewDrop_InstallFallback(nullptr);
  ModelServices_SetVideoCache(nullptr);
  MediaServices_SetJobs(nullptr);
  MediaServices_SetWrittenFiles(nullptr);
  MediaServices_SetShownMarkers(nullptr);
  ModelServices_SetJobs(nullptr);
  ModelServices_SetMidiTrackPorts(nullptr);
  ModelServices_SetRecordArm(nullptr);
  ModelServices_SetKeyframeHost(nullptr);
  ModelServices_SetKeyframeHostMaker(nullptr);
  BusContext_InstallRowViews(nullptr);
  ModelServices_SetTimelineBusRows(nullptr);
  ModelServices_SetTimelineView(nullptr);
  ModelServices_SetFolderSummary(nullptr);
  ModelServices_SetMarkerStreams(nullptr);
  ModelServices_SetUndoRecorder(nullptr);
}

// A queued audio proxy is told in the box over the main frame.
namespace {
class FrameProxyNotice final : public IAudioProxyNotice {
 public:
  void ProxyQueued() override { ProxyNotice_OverFrame(); }
};
FrameProxyNotice g_proxyNotice;
}  // namespace

// Media file readers.
void ProgramServices_InstallMediaServices() {
  MediaFxChain_InstallDestroyer(TRUE);  // before any record holds a chain
  QzFio_InstallDVCodec(DV_FileCodecService());
  QzFio_InstallMpeg2Codec(Mpeg2_FileCodecService());
  QzFio_InstallDvdMux(DiscMpeg_DvdMuxService());
  MediaPoolServices_Install();
  MediaPool_InstallProjectOpener(SourceProjectOpener_ForMediaPool());
  MediaPool_InstallFilesOpener(MediaPoolPane_FilesOpener());
  TrackView_InstallEventWindows(MediaPool_EventWindows());
  Media_InstallPropertiesPrompt(MediaPool_NewMediaPropertiesPrompt());
  NestedProject_SetHost(NestedProject_RenderHost());
  AudioProxy_SetProjectHost(ProjectProxies_Host());
  AudioProxy_InstallNotice(&g_proxyNotice);
  MediaFxChain_InstallPersist(TRUE);
  ChangedMedia_InstallRefresh();
}

void ProgramServices_UninstallMediaServices() {
  ChangedMedia_UninstallRefresh();
  MediaFxChain_InstallPersist(FALSE);
  AudioProxy_InstallNotice(nullptr);
  AudioProxy_SetProjectHost(nullptr);
  NestedProject_SetHost(nullptr);
  Media_InstallPropertiesPrompt(nullptr);
  TrackView_InstallEventWindows(nullptr);
  MediaPool_InstallProjectOpener(nullptr);
  MediaPool_InstallFilesOpener(nullptr);
  MediaPoolServices_Uninstall();
  QzFio_InstallDvdMux(nullptr);
  QzFio_InstallMpeg2Codec(nullptr);
  QzFio_InstallDVCodec(nullptr);
  MediaFxChain_InstallDestroyer(FALSE);
}

// The render engine's lines go into the crash report.
namespace {
struct CrashReportNotes final : IVideoCrashNotes {
  void Add(const wchar_t* text) override { Crashnote_AddText(L"%s", text); }
};
CrashReportNotes g_videoCrashNotes;

// The Video Preview takes the format a render gives the project's video context.
struct PreviewFormatFollower final : IRenderPreviewFollower {
  void FollowProjectFormat(QZPROJECT* project) override { VideoPreview_FollowProjectFormat(project); }
  void ShowRenderedFrame(int64_t frame, const BITMAPINFOHEADER& header, const void* pixels, bool last) override {
    VideoPreview_ShowRenderFrame(frame, header, pixels, last);
  }
  void EndRenderedFrames() override { VideoPreview_EndRenderDisplay(); }
};
PreviewFormatFollower g_previewFormatFollower;

// The video FX window's share of the idle refresh.
void VideoFxRefresh(void*, const RefreshMasks& masks) {
  VideoFxView_OnRefresh(masks.project, masks.projectExtra, masks.ui, masks.trackHeader);  // the words in their order
  FxView_OnProjectChange(masks.project, masks.projectExtra, masks.ui, masks.trackHeader);
}
}  // namespace

// Video engine, video effects, motion and rendering.
void ProgramServices_InstallVideoServices() {
  VideoEngine_InstallCrashNotes(&g_videoCrashNotes);
  VideoThumbs_InstallRenderer(&EventThumb_DrawFrame);  // the timeline's thumbnails through the engine
  FrameSceneBuilder_Install(true);
  ModelServices_SetVideoEngine(VideoEngine_ModelService());
  ModelServices_SetVideoEffects(VideoEffects_ModelService());
  ModelServices_SetEventMotion(EventMotion_ModelService());
  ModelServices_SetVideoTransitions(VideoTransitions_ModelService());
  ModelServices_SetMotionData(PanCrop_MotionDataService());
  EventLayer_InstallPanCrop(EventLayer_PanCropService());
  MotionLayer_InstallTrackMotion(TrackLayerMotion_Service());
  ModelServices_SetTrackMotion(TrackMotion_ModelService());
  ModelServices_SetPrerenderedFiles(PrerenderedFiles_ModelService());
  Render_InstallPreviewFollower(&g_previewFormatFollower);
  ModelServices_SetFxWindows(FxWindows_ModelService());
  ModelServices_SetAudioEventFx(AudioEventFx_ModelService());
  VideoPlugInHost_InstallTableFilter(VideoDxList_TableFilter());
  FxPackageBox_InstallRemover(PlugInExplorer_PackageRemover());
  Refresh_Register(REFRESH_ORDER_TOOL_WINDOWS, &VideoFxRefresh, nullptr);
  KeyframeCurves_InstallProgram();  // without them the keyframe rows keep their plain fill
}

void ProgramServices_UninstallVideoServices() {
  KeyframeCurves_UninstallProgram();
  Refresh_Unregister(&VideoFxRefresh, nullptr);
  FxPackageBox_InstallRemover(nullptr);
  VideoPlugInHost_InstallTableFilter(nullptr);
  ModelServices_SetAudioEventFx(nullptr);
  ModelServices_SetFxWindows(nullptr);
  Render_InstallPreviewFollower(nullptr);
  ModelServices_SetPrerenderedFiles(nullptr);
  ModelServices_SetTrackMotion(nullptr);
  MotionLayer_InstallTrackMotion(nullptr);
  EventLayer_InstallPanCrop(nullptr);
  ModelServices_SetMotionData(nullptr);
  ModelServices_SetEventMotion(nullptr);
  ModelServices_SetVideoTransitions(nullptr);
  ModelServices_SetVideoEffects(nullptr);
  ModelServices_SetVideoEngine(nullptr);
  FrameSceneBuilder_Install(false);
  VideoThumbs_InstallRenderer(nullptr);
  VideoEngine_InstallCrashNotes(nullptr);
}

// The dock panes' hosts: each answers for its pane's tool window while the
// pane's start-up row has made it (and quietly before and after).
void ProgramServices_InstallPaneHosts() {
  MixerWindow_InstallHost(MixerPane_Host());
  MixerWindow_InstallChooser(MixerChooser_Get());
  Trimmer_InstallShell(TrimmerDock_Shell());
  TrackMotionWindow_InstallHost(MotionDocks_TrackMotionHost());
  EventPanCrop_InstallHost(MotionDocks_PanCropHost());
  VideoFxView_InstallHost(VideoFxDock_Host());
  PlugInExplorer_InstallModalFrame(PlugInManagerPane_ModalFrame());
  TransportClient_InstallTimeDisplay(TimeDisplay_TransportSink());
  TrackList_InstallTimeDisplay(TimeDisplay_TrackListSink());
  DockSnap_Install(TimeDisplaySnap_Service());
}

void ProgramServices_UninstallPaneHosts() {
  DockSnap_Install(nullptr);
  TrackList_InstallTimeDisplay(nullptr);
  TransportClient_InstallTimeDisplay(nullptr);
  PlugInExplorer_InstallModalFrame(nullptr);
  VideoFxView_InstallHost(nullptr);
  EventPanCrop_InstallHost(nullptr);
  TrackMotionWindow_InstallHost(nullptr);
  Trimmer_InstallShell(nullptr);
  MixerWindow_InstallChooser(nullptr);
  MixerWindow_InstallHost(nullptr);
}

namespace {
// Arming a track asks for the record folder in the program's own dialog.
struct DialogRecordFolderPrompt final : IRecordFolderPrompt {
  HRESULT Prompt(QZPROJECT* project) override { return RecordFolderDialog_Prompt(project); }
};
DialogRecordFolderPrompt g_recordFolderPrompt;
}  // namespace

void ProgramServices_Install() {
  if (g_installed) return;
  g_installed = true;
  ProgramServices_InstallFrameworkServices();
  ProgramServices_InstallShellServices();
  ProgramServices_InstallMediaServices();
  ProgramServices_InstallAudioServices();
  ProgramServices_InstallTimelineServices();
  ProgramServices_InstallVideoServices();
  ProgramServices_InstallPaneHosts();
  RecordArm_InstallFolderPrompt(&g_recordFolderPrompt);
  ProgramErrorTexts_Install();
}

void ProgramServices_Uninstall() {
  if (!g_installed) return;
  g_installed = false;
  ProgramErrorTexts_Uninstall();
  RecordArm_InstallFolderPrompt(nullptr);
  ProgramServices_UninstallPaneHosts();
  ProgramServices_UninstallVideoServices();
  ProgramServices_UninstallTimelineServices();
  ProgramServices_UninstallAudioServices();
  ProgramServices_UninstallMediaServices();
  ProgramServices_UninstallShellServices();
  ProgramServices_UninstallFrameworkServices();
}
