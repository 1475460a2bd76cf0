/*
 * Connects the subsystems by handing each consumer a service pointer, hook or callback, and later
 * puts null in its place. ProgramServices_Install runs six groups in the order framework, shell,
 * media, audio, timeline, video; ProgramServices_Uninstall runs their counterparts in the opposite
 * order, and one flag keeps the pair balanced. A few adapters sit between the groups: a class that
 * turns ruler scrubbing and shuttle rates into transport calls, a function table for showing
 * playback in the main timeline's strip, and small callbacks for renaming and engine errors. The
 * adapters have static storage, while the alpha draw manager is allocated and deleted here.
 */
#include "shell/programservices.h"

#include <new>

#include "effectsui/audioeventfxmodelservice.h"
#include "effectsui/fxwindowsmodelservice.h"
#include "framework/skinservice.h"
#include "framework/windowclassservice.h"
#include "motion/eventmotionmodelservice.h"
#include "motion/trackmotionmodelservice.h"
#include "plumeengine/videoeffectsmodelservice.h"
#include "render/nestedprojectsource.h"
#include "render/prerenderedmodelservice.h"
#include "skins/wskynlook.h"
#include "skins/wskynservice.h"
#include "dv/filecodecservice.h"
#include "model/media/projectproxies.h"
#include "ui/alphadrawmanager.h"
#include "ui/toolkitclasses.h"
#include "video/videoenginemodelservice.h"

#include "mediapool/mediabinsmodelservice.h"
#include "persistence/markerstreamsmodelservice.h"
#include "persistence/undorecordermodelservice.h"
#include "preview/trimmermodelservice.h"
#include "preview/trimmeroutput.h"
#include "preview/videocachemodelservice.h"
#include "shell/jobsmodelservice.h"
#include "shell/maintransport.h"
#include "shell/mediajobsservice.h"
#include "shell/proxynotice.h"
#include "shell/toolwindowsmodelservice.h"
#include "shell/waitcursormodelservice.h"
#include "timeline/busrowsmodelservice.h"
#include "timeline/keyframehostmodelservice.h"
#include "timeline/miditrackportsmodelservice.h"
#include "timeline/recordarmmodelservice.h"
#include "timeline/timelineviewmodelservice.h"
#include "timeline/view/thumbnailcache.h"
#include "timeline/edit/eventops.h"
#include "shell/modalloop.h"
#include "shell/undojobwindows.h"
#include "timeline/rulers/playrate.h"

#include "audio/audioenginemodelservice.h"
#include "audio/engine/enginehost.h"
#include "audio/engine/enginemixdown.h"
#include "audio/mixdownrouting.h"
#include "audio/hostmixermodelservice.h"
#include "audio/mixerwindowmodelservice.h"
#include "audio/recordinputsmodelservice.h"
#include "audio/transportmodelservice.h"
#include "audio/trackfxautomation.h"
#include "audio/engine/peakstreamreader.h"
#include "audio/engine/streamrelease.h"
#include "media/mediapeaks.h"
#include "media/mediastreamopen.h"
#include "audio/transportmeters.h"
#include "audio/transportview.h"
#include "audio/transportoperations.h"
#include "timeline/edit/mainmeters.h"
#include "timeline/edit/maintimeline.h"
#include "timeline/view/trackviewplayback.h"
#include "timeline/rulers/shuttle.h"
#include "timeline/rulers/timerulermouse.h"
#include "audio/transportoperations.h"
#include "controlsurface/controlsurfacemodelservice.h"
#include "midi/mididevicesmodelservice.h"
#include "midi/midithrumodelservice.h"

namespace {
// Only ProgramServices_Install sets this and only ProgramServices_Uninstall clears it. The group
// functions neither read nor change it, so calling one of them directly bypasses the guard.
bool g_installed = false;
// Owned here: made by the framework install, deleted by its uninstall, and null in between or when
// the allocation failed.
CQzAlphaDrawManager* g_alphaDrawManager = nullptr;

// The timeline's renames edit in the shell's in-place box.
constexpr int kRenameEditId = 1001;
// Adapts the shell's editor to the signature TrackView_SetInPlaceEditor takes, filling in the two
// arguments the track view does not supply: the id 1001 and the zero after the rectangle.
int TimelineInPlaceEdit(HWND parent, const RECT* rect, wchar_t* text, int maxChars) {
  return InPlaceEdit_RunInset(parent, kRenameEditId, rect, 0, text, maxChars);
}
}  // namespace

// Framework: windows and skins.
void ProgramServices_InstallFrameworkServices() {
  QzWindowClassService_Install(Toolkit_WindowClassService());
  QzSkinService_Install(WSkyn_SkinService());
  QzSkinLook_Install(WSkyn_SkinLook());
  // The check keeps a manager that already exists, so a repeated call does not leak one. A failed
  // allocation leaves null, which is then installed as it is, and nothing is reported to the
  // caller.
  if (!g_alphaDrawManager) g_alphaDrawManager = new (std::nothrow) CQzAlphaDrawManager();
  AlphaDrawManager_Install(g_alphaDrawManager);
}

void ProgramServices_UninstallFrameworkServices() {
  // The pointer is withdrawn before the delete, so the draw code is not left holding a freed
  // object. Clearing the global afterwards lets a later install make a new manager.
  AlphaDrawManager_Install(nullptr);
  delete g_alphaDrawManager;
  g_alphaDrawManager = nullptr;
  QzSkinLook_Install(nullptr);
  QzSkinService_Install(nullptr);
  QzWindowClassService_Install(nullptr);
}

// Shell: the frame's window table and the wait cursor.
void ProgramServices_InstallShellServices() {
  ModelServices_SetToolWindows(ToolWindows_ModelService());
  ModelServices_SetWaitCursor(WaitCursor_ModelService());
}

void ProgramServices_UninstallShellServices() {
  ModelServices_SetWaitCursor(nullptr);
  ModelServices_SetToolWindows(nullptr);
}

// The timeline ruler's scrub and the shuttle keys' rate go to the transport client.
namespace {
// One object serves both interfaces because it keeps no state: each method passes straight to the
// transport client and returns that call's result. The scrub and rate setters each receive it as
// the base they take.
class TimelineTransportKeys final : public ITimelineScrub, public ITimelineRate {
 public:
  // The interface carries no time format, so the start time is passed as QZTF_TIME; a caller
  // working in another unit has to convert first.
  HRESULT BeginScrub(QZPROJECT* project, void* source, int64_t time) override {
    return TransportClient_Scrub(project, source, time, QZTF_TIME);
  }
  // The transport scrubs at a speed in a direction; the pointer's step sets both.
  HRESULT ScrubBy(QZPROJECT* project, int64_t samples, double rate) override {
    // Only the sign of samples is used, as the direction flag: -480 gives 1, while 480 and 0 give
    // 0. The speed is rate alone, so -480 and -10 at rate 2.0 make the same call.
    return TransportClient_SetScrubSpeed(project, samples < 0 ? 1u : 0u, rate);
  }
  HRESULT EndScrub(QZPROJECT* project, int64_t position) override { return TransportClient_EndScrub(project, position); }
  HRESULT SetRate(double rate) override { return TransportClient_SetRate(rate); }
};
// Static storage keeps the address valid for as long as the ruler and the shuttle hold it.
TimelineTransportKeys g_timelineTransportKeys;

// The transport shows playback in the main timeline's strip: its play line
// moves with the play position and the strip follows it.
void* MainPlayView() { return MainTimeline_Current ? MainTimeline_Current->ctx : nullptr; }
// The view travels as an untyped pointer, so the cast here and in the two callbacks below is right
// only if MainPlayView hands out a TrackViewContext. Changing what it returns means changing all
// three.
void PlayStarted(void* view, int64_t position) {
  TrackView_OnPlaybackStarted(static_cast<TrackViewContext*>(view), position);
}
void PlayMoved(void* view, int64_t position) {
  TrackView_SetPlayPosition(static_cast<TrackViewContext*>(view), position);
}
void PlayStopped(void* view) { TrackView_OnPlaybackStopped(static_cast<TrackViewContext*>(view)); }
// The entries are matched to fields by position. PlayStarted and PlayMoved have the same
// signature, so swapping them would still compile and would send starts to the move handler.
const TransportView g_mainPlayView = {&MainPlayView, &PlayStarted, &PlayMoved, &PlayStopped};

// An engine error stops whatever the transport plays or monitors.
void StopAllOnEngineError() { TransportClient_StopAll(FALSE, TRUE, TRUE); }
}  // namespace

// Transport, audio engine, host mixer, MIDI and control surfaces.
void ProgramServices_InstallAudioServices() {
  ModelServices_SetTransport(TransportClient_ModelService());
  ModelServices_SetAudioEngine(AudioEngine_ModelService());
  // Gives the engine the mixdown's callbacks. The uninstall clears them first and resets the
  // mixdown only after that.
  AudioEngine_SetRenderCallbacks(EngineMixdown_Callbacks());
  ModelServices_SetRecordInputs(RecordInputs_ModelService());
  ModelServices_SetHostMixer(HostMixer_ModelService());
  ModelServices_SetMixerWindow(MixerWindow_ModelService());
  ModelServices_SetMidiThru(MIDIThru_ModelService());
  ModelServices_SetMidiDevices(MIDIDeviceManager_ModelService());
  ModelServices_SetControlSurfaceFeed(ControlSurface_ModelService());
  TrackFx_SetAutomationHook(TrackFxAutomation_Hook());
  MediaPeaks_SetReaderFactory(&PeakStreamReader_CreateForMedia);
  MediaStream_SetReleaseHook(&AudioEngine_ReleaseMediaStream);
  AudioEngineHost_SetStopAll(&StopAllOnEngineError);
  // The ruler and the shuttle share this one object; neither slot owns it, so clearing them frees
  // nothing.
  TimeRuler_SetScrubService(&g_timelineTransportKeys);
  Shuttle_SetRateService(&g_timelineTransportKeys);
  TransportClient_SetMeterUpdate(&MainTimeline_UpdateMeters);
  // The table can be installed before any timeline exists: MainPlayView reads MainTimeline_Current
  // at each call and gives null while there is none.
  TransportClient_SetView(&g_mainPlayView);
  // Comes last, when the audio services and hooks above are all in their slots; the uninstall
  // begins by reversing this step.
  MainTransport_Install(TRUE);
}

void ProgramServices_UninstallAudioServices() {
  // The main transport is taken out while the services it was installed on top of are still set;
  // the view and meter callbacks follow, and the transport's own service goes last.
  MainTransport_Install(FALSE);
  TransportClient_SetView(nullptr);
  TransportClient_SetMeterUpdate(nullptr);
  AudioEngineHost_SetStopAll(nullptr);
  MediaStream_SetReleaseHook(nullptr);
  MediaPeaks_SetReaderFactory(nullptr);
  TrackFx_SetAutomationHook(nullptr);
  Shuttle_SetRateService(nullptr);
  TimeRuler_SetScrubService(nullptr);
  ModelServices_SetControlSurfaceFeed(nullptr);
  ModelServices_SetMidiDevices(nullptr);
  ModelServices_SetMidiThru(nullptr);
  ModelServices_SetMixerWindow(nullptr);
  ModelServices_SetHostMixer(nullptr);
  ModelServices_SetRecordInputs(nullptr);
  AudioEngine_SetRenderCallbacks(nullptr);
  // Runs after the callbacks are cleared, so the engine no longer holds them when the mixdown's
  // state is reset, and before the engine's service itself is withdrawn.
  EngineMixdown_Reset();
  ModelServices_SetAudioEngine(nullptr);
  ModelServices_SetTransport(nullptr);
}

// Timeline view, undo, jobs, preview and media pool.
void ProgramServices_InstallTimelineServices() {
  ModelServices_SetUndoRecorder(UndoBuffer_ModelService());
  ModelServices_SetMarkerStreams(MarkerStreams_ModelService());
  ModelServices_SetFolderSummary(FolderSummary_ModelService());
  ModelServices_SetTimelineView(TimelineView_ModelService());
  ModelServices_SetTimelineBusRows(TimelineBusRows_ModelService());
  ModelServices_SetKeyframeHost(KeyframeHost_ModelService());
  ModelServices_SetRecordArm(RecordArm_ModelService());
  ModelServices_SetMidiTrackPorts(MidiTrackPorts_ModelService());
  ModelServices_SetJobs(JobManager_ModelService());
  // The job manager is installed twice, as a model service and as a media service, so the
  // uninstall has two slots to clear.
  MediaServices_SetJobs(JobManager_MediaService());
  ModelServices_SetVideoCache(VideoCache_ModelService());
  ModelServices_SetTrimmer(Trimmer_ModelService());
  PreviewVideo_SetOutputs(PreviewVideo_Outputs());
  ModelServices_SetMediaBins(MediaBins_ModelService());
  UndoJobWindows_Set(UndoJob_Windows());
  TrackView_SetInPlaceEditor(TimelineInPlaceEdit);
  // This is the same transport call that the shuttle reaches through TimelineTransportKeys, so
  // both controls set one rate.
  PlayRate_SetTransportSetter(TransportClient_SetRate);
}

void ProgramServices_UninstallTimelineServices() {
  TrackView_SetInPlaceEditor(nullptr);
  UndoJobWindows_Set(nullptr);
  // Has no matching install step. In a full uninstall the video group is already gone by now, but
  // the jobs, video cache and timeline view services are still set.
  VideoThumbs_Shutdown();
  PlayRate_SetTransportSetter(nullptr);
  ModelServices_SetMediaBins(nullptr);
  ModelServices_SetTrimmer(nullptr);
  // Also without an install step: it runs after the trimmer's service is withdrawn but while the
  // preview still has its outputs, which the next line removes.
  TrimmerOutput_PopSource(TRUE);
  PreviewVideo_SetOutputs(nullptr);
  ModelServices_SetVideoCache(nullptr);
  MediaServices_SetJobs(nullptr);
  ModelServices_SetJobs(nullptr);
  ModelServices_SetMidiTrackPorts(nullptr);
  ModelServices_SetRecordArm(nullptr);
  ModelServices_SetKeyframeHost(nullptr);
  ModelServices_SetTimelineBusRows(nullptr);
  ModelServices_SetTimelineView(nullptr);
  ModelServices_SetFolderSummary(nullptr);
  ModelServices_SetMarkerStreams(nullptr);
  ModelServices_SetUndoRecorder(nullptr);
}

// Media file readers.
void ProgramServices_InstallMediaServices() {
  QzFio_SetDVCodecService(DV_FileCodecService());
  NestedProject_SetHost(NestedProject_RenderHost());
  AudioProxy_SetProjectHost(ProjectProxies_Host());
  // Here the function itself is the hook, so its address is passed; the three lines above call a
  // function and install what it returns.
  AudioProxy_SetQueuedNotice(&ProxyNotice_OverFrame);
}

void ProgramServices_UninstallMediaServices() {
  // This group is undone in exact reverse, after the audio and timeline groups have gone.
  AudioProxy_SetQueuedNotice(nullptr);
  AudioProxy_SetProjectHost(nullptr);
  NestedProject_SetHost(nullptr);
  QzFio_SetDVCodecService(nullptr);
}

// Video engine, video effects, motion and rendering.
void ProgramServices_InstallVideoServices() {
  ModelServices_SetVideoEngine(VideoEngine_ModelService());
  ModelServices_SetVideoEffects(VideoEffects_ModelService());
  ModelServices_SetEventMotion(EventMotion_ModelService());
  ModelServices_SetTrackMotion(TrackMotion_ModelService());
  ModelServices_SetPrerenderedFiles(PrerenderedFiles_ModelService());
  ModelServices_SetFxWindows(FxWindows_ModelService());
  ModelServices_SetAudioEventFx(AudioEventFx_ModelService());
}

void ProgramServices_UninstallVideoServices() {
  // Exact mirror of the install. A service added there needs its null here, or its slot keeps the
  // pointer after shutdown.
  ModelServices_SetAudioEventFx(nullptr);
  ModelServices_SetFxWindows(nullptr);
  ModelServices_SetPrerenderedFiles(nullptr);
  ModelServices_SetTrackMotion(nullptr);
  ModelServices_SetEventMotion(nullptr);
  ModelServices_SetVideoEffects(nullptr);
  ModelServices_SetVideoEngine(nullptr);
}

void ProgramServices_Install() {
  if (g_installed) return;
  // Set before the groups run, so a call that comes back in during installation returns at once
  // instead of installing twice.
  g_installed = true;
  ProgramServices_InstallFrameworkServices();
  ProgramServices_InstallShellServices();
  ProgramServices_InstallMediaServices();
  ProgramServices_InstallAudioServices();
  ProgramServices_InstallTimelineServices();
  ProgramServices_InstallVideoServices();
}

void ProgramServices_Uninstall() {
  if (!g_installed) return;
  // Cleared first for the same reason, and it also lets a later ProgramServices_Install wire
  // everything again.
  g_installed = false;
  // Later groups leave first, so the framework's windows and skins remain until every other group
  // has been withdrawn.
  ProgramServices_UninstallVideoServices();
  ProgramServices_UninstallTimelineServices();
  ProgramServices_UninstallAudioServices();
  ProgramServices_UninstallMediaServices();
  ProgramServices_UninstallShellServices();
  ProgramServices_UninstallFrameworkServices();
}
