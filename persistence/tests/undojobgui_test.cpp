// The GUI side of Undo and Redo: holds met by a step (a running recording, a
// running mixer or preview, pending mixer changes) are resolved and the step
// is done to the same stored form, a hold that stays gives a failure that
// keeps the project and its history, and the job's end tells the windows and
// the frame what came back.
#include <gtest/gtest.h>
#include <functional>

#include <string>
#include <tuple>
#include <vector>

#include "kernel/text/qzerrortext.h"
#include "media/mediaopen.h"
#include "media/mediarecord.h"
#include "media/medialist.h"
#include "media/tests/wavfile.h"
#include "audio/hostmixerengine.h"
#include "kernel/mixer/qzmixer.h"
#include "kernel/ui/qzerrorbox.h"
#include "model/mixer/channellist.h"
#include "model/mixersync/enginesync.h"
#include "model/core/projectaccessors.h"
#include "model/mixer/audioproperties.h"
#include "model/edit/buses.h"
#include "model/services/hostmixer.h"
#include "model/services/jobs.h"
#include "model/services/transport.h"
#include "model/services/undorecordkinds.h"
#include "model/tests/servicefakes.h"
#include "persistence/tests/undo_fixture.h"
#include "persistence/undocommands.h"
#include "persistence/undojobgui.h"
#include "persistence/undoresults.h"
#include "shell/jobs/jobmanager.h"
#include "shell/jobs/jobsmodelservice.h"
#include "model/lifecycle/tracklifecycle.h"

namespace {

// AddTrackStep looks at this value to decide whether UndoBegin gets a text: steps with this
// operation bring their own, the others pass null.
constexpr int kUndoJobGuiFreeTextOp = 1111;
// The operation whose steps the tests expect to be held for as long as the transport records. It
// is begun without a text.
constexpr int kRecordingOp = 24;
const wchar_t kFrameClass[] = L"Tavro.Test.UndoHoldFrame";

// The windows the job tells, with what they were told.
struct FakeWindows final : IUndoJobWindows {
  // Borrowed from the fixture, which sets it before it installs these windows. StopTransport uses
  // it without a null check.
  FakeTransport* transport = nullptr;
  // When false, StopTransport leaves the transport's flags alone, so a running recording outlasts
  // every attempt to stop it.
  bool stopWorks = true;
  int stops = 0, begins = 0, ends = 0, syncs = 0, invalidates = 0;
  // outputsHeld is a balance, up on a hold and down on a release, so 0 after a job means the two
  // were paired. The other counters here only grow over a test, and expectations must count from
  // its start.
  int outputHolds = 0, outputReleases = 0, outputsHeld = 0, markerRebuilds = 0, timeFormatsShown = 0, chainRefreshes = 0, monitorReapplies = 0;
  // Pairs of the remembered focus track and the index of the last track left.
  std::vector<std::pair<int32_t, int32_t>> clamps;
  // A fixed index that the tests can recognise when it comes back as the first half of a clamp.
  int32_t FocusTrackIndex() override { return 3; }
  void BeginTimelineUpdate() override { ++begins; }
  void EndTimelineUpdate() override { ++ends; }
  void SyncSelectedEvents() override { ++syncs; }
  void ClampFocusTrack(int32_t remembered, int32_t newLast) override { clamps.push_back({remembered, newLast}); }
  void InvalidateTimeline() override { ++invalidates; }
  // Counts the attempt even if it fails, then answers from the transport's state and not from
  // stopWorks. A refusal is S_FALSE, which is a success code, so SUCCEEDED cannot tell it from a
  // real stop.
  HRESULT StopTransport() override {
    ++stops;
    if (stopWorks) transport->recording = transport->previewing = false;
    return transport->IsAnyActive() ? S_FALSE : S_OK;
  }
  void HoldPreviewOutputs() override { ++outputHolds, ++outputsHeld; }
  void ReleasePreviewOutputs() override { ++outputReleases, --outputsHeld; }
  void ShowProjectInPreview(QZPROJECT*) override {}
  void RebuildMarkerBars() override { ++markerRebuilds; }
  void ShowTimeFormat(QZPROJECT*) override { ++timeFormatsShown; }
  void RefreshChainWindow() override { ++chainRefreshes; }
  void ReapplyMonitorModes(QZPROJECT*) override { ++monitorReapplies; }
  // A tool window's pending edit, made its step when the job asks.
  std::function<void()> pendingEdit;
  // The edit is dropped once it has run, so a later job in the same test does not make the step a
  // second time.
  void CommitPendingEdits() override {
    if (pendingEdit) pendingEdit();
    pendingEdit = nullptr;
  }
  // The windows that edit one event let go of it, once per job queued.
  int releases = 0;
  void ReleaseTargets() override { ++releases; }
};

// Media-added notices the frame received, by media id.
std::vector<LPARAM> g_mediaNotices;

// Stands in for the main frame. Media notices are kept for the test, then the job manager gets its
// turn and supplies the result if it takes the message; the rest gets default handling. The
// notices lie in a global because a window procedure has no fixture object at hand.
LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_QZ_MEDIAADDED) {
    g_mediaNotices.push_back(lParam);
    return 0;
  }
  LRESULT result = 0;
  if (JobManager_HandleFrameMessage(window, message, wParam, lParam, &result)) return result;
  return DefWindowProcW(window, message, wParam, lParam);
}

// Puts a real frame window and fake job windows in place of the process-wide ones, and puts the
// old ones back afterwards. The derived suites only decide whether a command runs as a job or
// inside the call. Tests install the fake transport and host mixer themselves, as those services
// are merely saved here.
class UndoHoldFixture : public UndoTest {
 protected:
  // The base goes first because the project it makes becomes the current one below. The frame must
  // exist before the job manager starts, since the manager is handed that window and FrameProc
  // passes its messages back to it.
  void SetUp() override {
    UndoTest::SetUp();
    WNDCLASSW wc{};
    wc.lpfnWndProc = FrameProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kFrameClass;
    RegisterClassW(&wc);
    frame = CreateWindowW(kFrameClass, L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(frame, nullptr);
    savedJobs = ModelServices_GetJobs();
    if (ThroughTheJobManager()) {
      ASSERT_EQ(JobManager_Start(), 1);
      JobManager_SetFrameWindow(frame);
      ModelServices_SetJobs(JobManager_ModelService());
    } else {
      // With no job service the command does its work before it returns, which the HereAndNow runs
      // rely on.
      ModelServices_SetJobs(nullptr);
    }
    savedMixer = ModelServices_GetHostMixer();
    savedTransport = ModelServices_GetTransport();
    savedWindows = UndoJobWindows_Get();
    // This only sets the fake's flag. Until a test passes the fake to ModelServices_SetTransport,
    // the program's transport service is still the saved one.
    transport.recording = true;  // the hold cases start with a recording running
    windows.transport = &transport;
    UndoJobWindows_Install(&windows);
    savedFrame = Media_SetMainFrame(frame);
    // The test's own thread created the frame and pumps its messages, so it is the one named as
    // the GUI thread.
    savedGui = Media_SetGuiThread(GetCurrentThreadId());
    savedCurrent = App_CurrentProject;
    App_CurrentProject = project;
  }
  void TearDown() override {
    // A hold case that stops at a failed assertion can leave its pending bit set; it is cleared
    // before the mixer is taken down.
    if (project) project->mixerStateWord = 0;
    // Only tests that called StartMixerEngine have an engine. The channel lists are released while
    // the host mixer still exists, then the mixer is shut down, and the fixture's own engine
    // reference goes last.
    if (engine) {
      Project_ReleaseChannelLists(project, 0, TRUE);
      HostMixer_Shutdown();
      engine->Release();
    }
    App_CurrentProject = savedCurrent;
    Media_SetGuiThread(savedGui);
    Media_SetMainFrame(savedFrame);
    UndoJobWindows_Install(savedWindows);
    ModelServices_SetTransport(savedTransport);
    ModelServices_SetHostMixer(savedMixer);
    // The manager is stopped while the frame still exists, and forgets the window before it is
    // destroyed.
    if (ThroughTheJobManager()) {
      JobManager_Stop();
      JobManager_SetFrameWindow(nullptr);
    }
    ModelServices_SetJobs(savedJobs);
    // Windows refuses to unregister a class that still has a window, so the frame goes first. The
    // next test registers the same class name again.
    if (frame) DestroyWindow(frame);
    UnregisterClassW(kFrameClass, GetModuleHandleW(nullptr));
    g_mediaNotices.clear();
    UndoTest::TearDown();
    // The engine was released above; the pointer serves here only as a mark that the audio
    // services were installed, and is not followed.
    if (engine) ProgramServices_UninstallAudioServices();
  }
  // A mixer engine for the project's buses, as an opened project has; the
  // hold cases install their own host mixer over it.
  void StartMixerEngine() {
    ProgramServices_InstallAudioServices();
    if (!project->audioProps) ASSERT_EQ(Project_CreateAudioProperties(project), S_OK);
    ASSERT_EQ(QzMixerEngine::Create(&engine, 4, 3), S_OK);
    ASSERT_EQ(HostMixer_Create(engine, FALSE), S_OK);
    ASSERT_EQ(Project_SyncAudioEngine(project, kSyncFullReset), S_OK);
  }
  // SetUp and TearDown both ask this, so the answer must stay the same for the whole test.
  virtual bool ThroughTheJobManager() const = 0;

 public:
  // Waits for the job, yet returns what the command itself answered. Through the job manager that
  // can be S_OK although the step later failed, so tests must also look at the step counts and the
  // project.
  HRESULT Run(UINT command) {
    const HRESULT hr = Undo_OnCommand(project, command, 1);
    if (ThroughTheJobManager()) JobManager_WaitIdle(FALSE);
    return hr;
  }
  HRESULT Undo() { return Run(kCmdEditUndo); }
  HRESULT Redo() { return Run(kCmdEditRedo); }
  // The media-added notices the frame received since the last call.
  std::vector<LPARAM> MediaNotices() {
    MSG msg;
    while (PeekMessageW(&msg, frame, WM_QZ_MEDIAADDED, WM_QZ_MEDIAADDED, PM_REMOVE)) DispatchMessageW(&msg);
    std::vector<LPARAM> ids;
    ids.swap(g_mediaNotices);
    return ids;
  }
  // One step of the operation that adds a track.
  void AddTrackStep(int op) {
    QZTRACK* track = nullptr;
    ASSERT_EQ(UndoBegin(project, op, op == kUndoJobGuiFreeTextOp ? L"add track" : nullptr), S_OK);
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_AUDIO, -1, nullptr, FALSE)));
    // The track is recorded after it was added, as the record needs the new track's pointer.
    // CommentMediaStep records its media before the change instead, because there the old comment
    // has to be kept.
    ASSERT_EQ(UndoRecordTrack(project, track, kUndoKindTrackAdded, 0), S_OK);
    UndoMarkModified(project);
    ASSERT_EQ(UndoEnd(project, FALSE), S_OK);
  }
  // A media record of the project, outside the history.
  QZMEDIA* AddMedia() {
    const std::wstring path = folder_.Path() + L"\\hold.wav";
    EXPECT_TRUE(test_wav::WriteBytes(path, test_wav::PcmBytes(8000, 1, 800, 40)));
    QZMEDIA* media = nullptr;
    EXPECT_EQ(project->mediaList.FindOrCreateByPath(path.c_str(), &media), S_OK);
    if (media) EXPECT_EQ(project->mediaList.AddRef(media), S_OK);
    UndoBuffer_ClearHistory(project);
    return media;
  }
  // One step that comments the media and adds a track.
  void CommentMediaStep(QZMEDIA* media, const wchar_t* comment) {
    QZTRACK* track = nullptr;
    ASSERT_EQ(UndoBegin(project, kUndoJobGuiFreeTextOp, L"media comment"), S_OK);
    ASSERT_EQ(UndoRecordMedia(project, kUndoKindMedia, media), S_OK);
    ASSERT_EQ(media->SetComment(comment), S_OK);
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_AUDIO, -1, nullptr, FALSE)));
    ASSERT_EQ(UndoRecordTrack(project, track, kUndoKindTrackAdded, 0), S_OK);
    UndoMarkModified(project);
    ASSERT_EQ(UndoEnd(project, FALSE), S_OK);
  }
  // The stored form with the buses' count and the media's comment.
  std::string Form(QZMEDIA* media) {
    std::string bytes = Stored();
    const int32_t buses = project->audioProps ? project->audioProps->busCount : -1;
    bytes.append(reinterpret_cast<const char*>(&buses), sizeof(buses));
    if (media && media->comment) bytes.append(reinterpret_cast<const char*>(media->comment), wcslen(media->comment) * 2);
    return bytes;
  }

  using UndoTest::project;
  QzMixerEngine* engine = nullptr;
  HWND frame = nullptr;
  // The fakes are public, like Run and the step helpers, because the arm functions in kHoldCases
  // are plain functions that reach them through a fixture pointer.
  FakeHostMixer mixer;
  FakeTransport transport;
  FakeWindows windows;
  IModelJobs* savedJobs = nullptr;
  IModelHostMixer* savedMixer = nullptr;
  IModelTransport* savedTransport = nullptr;
  IUndoJobWindows* savedWindows = nullptr;
  HWND savedFrame = nullptr;
  DWORD savedGui = 0;
  QZPROJECT* savedCurrent = nullptr;
};

// The parameter is true for a run through the job manager and false for one inside the call.
class UndoHoldTest : public UndoHoldFixture, public ::testing::WithParamInterface<bool> {
 protected:
  bool ThroughTheJobManager() const override { return GetParam(); }
};

TEST_P(UndoHoldTest, AMediaStepWhileTheMixerRunsTakesTheGraphDownIsUndoneAndTellsTheFrame) {
  transport.recording = false;
  ModelServices_SetHostMixer(&mixer);
  QZMEDIA* media = AddMedia();
  ASSERT_NE(media, nullptr);
  // Throws away what AddMedia caused, so that the list checked after the Undo holds that job's
  // notices alone.
  MediaNotices();
  CommentMediaStep(media, L"take two");

  ASSERT_TRUE(SUCCEEDED(Undo()));
  EXPECT_EQ(Undo_GetStepCount(project, kCmdEditUndo), 0) << "the held step was undone";
  EXPECT_EQ(Undo_GetStepCount(project, kCmdEditRedo), 1);
  EXPECT_TRUE(!media->comment || !media->comment[0]) << "the comment went back";
  EXPECT_EQ(mixer.liveCalls, (std::vector<BOOL>{FALSE, TRUE})) << "the graph goes down for the job and comes back";
  EXPECT_EQ(MediaNotices(), (std::vector<LPARAM>{0})) << "the frame hears of every media at once";
  EXPECT_EQ(windows.begins, 1);
  EXPECT_EQ(windows.ends, 1);
  EXPECT_EQ(errorBoxes, 0);
}

// A channel's part undone and redone: the plug-in chain window reads its
// chain again each time; a track's step leaves it, and has the tracks'
// input monitoring follow what came back.
TEST_P(UndoHoldTest, AChannelStepRefreshesThePlugInChainWindowATrackStepTheMonitoring) {
  ASSERT_NO_FATAL_FAILURE(StartMixerEngine());
  UndoBuffer_ClearHistory(project);
  MixerChannel* master = Project_GetMasterBus(project);
  ASSERT_NE(master, nullptr);
  ASSERT_EQ(UndoBegin(project, kUndoJobGuiFreeTextOp, L"master level"), S_OK);
  // Recorded before SetLevel, so the record holds the level that Undo has to bring back.
  ASSERT_EQ(UndoRecordMixerChannel(project, master, kUndoChannelLevelPan), S_OK);
  master->SetLevel(0.25, 0);
  UndoMarkModified(project);
  ASSERT_EQ(UndoEnd(project, FALSE), S_OK);
  ASSERT_TRUE(SUCCEEDED(Undo()));
  // The counters run on through the test: the channel's undo makes 1 and its redo 2, then the
  // track's undo must leave 2 standing while monitorReapplies goes from 0 to 1.
  EXPECT_EQ(windows.chainRefreshes, 1);
  ASSERT_TRUE(SUCCEEDED(Redo()));
  EXPECT_EQ(windows.chainRefreshes, 2);
  EXPECT_EQ(windows.monitorReapplies, 0);
  AddTrackStep(kUndoJobGuiFreeTextOp);
  ASSERT_TRUE(SUCCEEDED(Undo()));
  EXPECT_EQ(windows.chainRefreshes, 2);
  EXPECT_EQ(windows.monitorReapplies, 1);
  EXPECT_EQ(errorBoxes, 0);
}

// An edit a tool window holds when Undo is asked is made its step first,
// and that step is the one undone.
TEST_P(UndoHoldTest, UndoTakesBackTheEditAToolWindowHeldPending) {
  UndoBuffer_ClearHistory(project);
  AddTrackStep(kUndoJobGuiFreeTextOp);
  ASSERT_EQ(Project_GetTrackCount(project), 1);
  // Runs inside the Undo call. Tracks go from 1 to 2 as the edit becomes a step, then back to 1 as
  // that step is undone, which leaves one step to undo and one to redo.
  windows.pendingEdit = [this] { AddTrackStep(kUndoJobGuiFreeTextOp); };
  ASSERT_TRUE(SUCCEEDED(Undo()));
  EXPECT_EQ(Project_GetTrackCount(project), 1) << "the pending edit was undone, the step before it kept";
  EXPECT_EQ(Undo_GetStepCount(project, kCmdEditUndo), 1);
  EXPECT_EQ(Undo_GetStepCount(project, kCmdEditRedo), 1);
  EXPECT_EQ(windows.releases, 1) << "the event windows let go before the job";
  EXPECT_EQ(errorBoxes, 0);
}

// With nothing to undo and nothing pending no job runs, and no window lets go
// of its event (nothing would take it up again).
TEST_P(UndoHoldTest, AnUndoWithNothingToUndoLeavesTheWindowsTheirTargets) {
  UndoBuffer_ClearHistory(project);
  // S_FALSE is expected in both modes: the command finds the history empty and says so itself,
  // before a job is involved.
  EXPECT_EQ(Undo(), S_FALSE);
  EXPECT_EQ(Redo(), S_FALSE);
  EXPECT_EQ(windows.releases, 0);
}

TEST_P(UndoHoldTest, ARecordingStepWhileRecordingStopsTheTransportFirst) {
  // The fake still records, as SetUp left it, so the step made next is held when it is undone.
  ModelServices_SetTransport(&transport);
  AddTrackStep(kRecordingOp);
  ASSERT_EQ(Project_GetTrackCount(project), 1);

  ASSERT_TRUE(SUCCEEDED(Undo()));
  EXPECT_EQ(windows.stops, 1);
  EXPECT_EQ(Project_GetTrackCount(project), 0) << "the recorded track went";
  EXPECT_EQ(Undo_GetStepCount(project, kCmdEditRedo), 1);
  // The 3 is FocusTrackIndex's answer, and -1 is the last index when no track is left (0 - 1).
  EXPECT_EQ(windows.clamps, (std::vector<std::pair<int32_t, int32_t>>{{3, -1}}))
      << "the track count changed: the remembered focus is clamped to the tracks left";
  EXPECT_GE(windows.syncs, 1);
  EXPECT_GE(windows.invalidates, 1);
  EXPECT_EQ(errorBoxes, 0);
}

TEST_P(UndoHoldTest, ATransportThatDoesNotStopKeepsTheProjectAndTheStepForLater) {
  ModelServices_SetTransport(&transport);
  windows.stopWorks = false;
  AddTrackStep(kUndoJobGuiFreeTextOp);
  // Taken between the two steps, so it is the form that undoing only the recording step must give.
  const std::string beforeRecording = Form(nullptr);
  AddTrackStep(kRecordingOp);
  const std::string recorded = Form(nullptr);

  // Through the job manager the command only reports that the job was taken; run directly, the
  // call itself brings back the hold's failure.
  EXPECT_EQ(Undo(), ThroughTheJobManager() ? S_OK : QZ_E_UNDOSTILLHELD);
  // The stop is tried once in each round, and the job gives up when the rounds are used up instead
  // of waiting without end.
  EXPECT_EQ(windows.stops, kUndoMaxHoldRounds);
  EXPECT_EQ(Form(nullptr), recorded) << "the project is as it was";
  EXPECT_EQ(Undo_GetStepCount(project, kCmdEditUndo), 2) << "nothing undone, nothing lost";
  EXPECT_EQ(Undo_GetStepCount(project, kCmdEditRedo), 0);
  // The number of updates is left open here; what matters is that a failed job closes each one it
  // began.
  EXPECT_EQ(windows.begins, windows.ends);
  EXPECT_EQ(errorBoxes, ThroughTheJobManager() ? 1 : 0) << "the job's end tells the user; here the caller does";
  EXPECT_EQ(QzErrorHandler_GetLastError(), S_OK) << "nothing left pending for the next job";

  windows.stopWorks = true;
  ASSERT_TRUE(SUCCEEDED(Undo())) << "once the transport stops, the step undoes";
  EXPECT_EQ(Form(nullptr), beforeRecording);
  EXPECT_EQ(Undo_GetStepCount(project, kCmdEditRedo), 1);
  EXPECT_EQ(errorBoxes, ThroughTheJobManager() ? 1 : 0) << "no second box";
}

INSTANTIATE_TEST_SUITE_P(JobOrHere, UndoHoldTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "ThroughTheJobManager" : "HereAndNow";
                         });

// Every kind of hold, met by both the undo and the redo of one step.
struct HoldCase {
  // Becomes part of the test's name, so it may hold only letters, digits and underscores and must
  // differ from the other cases.
  const char* name;
  void (*arm)(UndoHoldFixture*);    // sets the hold up again before each run
  int edit;                         // which step: kEditRecording, kEditMedia or kEditBus
  int stopsPerRun;                  // transport stops each run makes
  // In order, FALSE for the graph going down and TRUE for its return. An empty list means the
  // graph must not be touched.
  std::vector<BOOL> livePerRun;     // the mixer graph's changes each run makes
  int outputHoldsPerRun = 0;        // the preview's outputs held (and released) while tracks come and go
};

constexpr int kEditRecording = 0, kEditMedia = 1, kEditBus = 2, kEditTrack = 3;
// The arm functions put this in the project's mixerStateWord, and the test expects the word to be
// 0 after the run.
constexpr uint32_t kPendingBusChanges = 0x1;

// The tuple holds the mode first and the case second, the order in which Combine is given them
// below.
class UndoHoldKindTest : public UndoHoldFixture, public ::testing::WithParamInterface<std::tuple<bool, HoldCase>> {
 protected:
  bool ThroughTheJobManager() const override { return std::get<0>(GetParam()); }
};

const HoldCase kHoldCases[] = {
    {"RecordingWhileRecording",
     [](UndoHoldFixture* t) {
       // StopTransport cleared the flag during the undo. Unless it is set again the redo would
       // meet no hold, and the stops would stay at 1 where 2 are expected.
       t->transport.recording = true;
       ModelServices_SetTransport(&t->transport);
     },
     kEditRecording, 1, {}, 1},
    {"TracksComeAndGo", [](UndoHoldFixture*) {}, kEditTrack, 0, {}, 1},
    {"MediaWhileTheMixerRuns",
     [](UndoHoldFixture* t) {
       t->transport.recording = false;
       t->mixer.running = true;
       ModelServices_SetTransport(&t->transport);
       ModelServices_SetHostMixer(&t->mixer);
     },
     kEditMedia, 0, {FALSE, TRUE}},
    {"MediaWhileAPreviewPlays",
     [](UndoHoldFixture* t) {
       t->transport.recording = false;
       t->transport.previewing = true;
       t->mixer.running = true;
       ModelServices_SetTransport(&t->transport);
       ModelServices_SetHostMixer(&t->mixer);
     },
     // The preview stops; the mixer itself still runs, so its graph goes down too.
     kEditMedia, 1, {FALSE, TRUE}},
    {"PendingMixerChanges",
     [](UndoHoldFixture* t) {
       t->mixer.running = false;
       ModelServices_SetHostMixer(&t->mixer);
       t->project->mixerStateWord = kPendingBusChanges;
     },
     kEditBus, 0, {}},
    {"PendingMixerChangesWhileTheMixerRuns",
     [](UndoHoldFixture* t) {
       t->mixer.running = true;
       ModelServices_SetHostMixer(&t->mixer);
       t->project->mixerStateWord = kPendingBusChanges;
     },
     kEditBus, 0, {FALSE, TRUE}},
};

TEST_P(UndoHoldKindTest, TheHoldIsResolvedAndUndoAndRedoRestoreTheProjectByteForByte) {
  const HoldCase& c = std::get<1>(GetParam());
  // Recording is off while the step is made; the case's arm function brings the hold in just
  // before each run.
  transport.recording = false;
  QZMEDIA* media = nullptr;
  if (c.edit == kEditMedia) {
    media = AddMedia();
    ASSERT_NE(media, nullptr);
  }
  // Must come before arm, which sets the fake host mixer over the one created here.
  if (c.edit == kEditBus) ASSERT_NO_FATAL_FAILURE(StartMixerEngine());
  UndoBuffer_ClearHistory(project);
  const std::string before = Form(media);
  switch (c.edit) {
    case kEditRecording: AddTrackStep(kRecordingOp); break;
    case kEditMedia: CommentMediaStep(media, L"take two"); break;
    // No UndoBegin is needed: Project_AddBus makes its own step, as the count checked below
    // confirms.
    case kEditBus: ASSERT_EQ(Project_AddBus(project, kMixerBus, nullptr, TRUE), S_OK); break;
    case kEditTrack: AddTrackStep(kUndoJobGuiFreeTextOp); break;
  }
  ASSERT_EQ(Undo_GetStepCount(project, kCmdEditUndo), 1);
  const std::string after = Form(media);
  // If the step left the form unchanged, the comparisons after undo and redo would pass without
  // proving anything.
  ASSERT_NE(before, after);

  // The fake mixer's list grows over both runs, so the expected one grows with it: {FALSE, TRUE}
  // after the undo becomes {FALSE, TRUE, FALSE, TRUE} after the redo.
  std::vector<BOOL> live;
  const struct {
    const char* name;
    HRESULT (UndoHoldFixture::*run)();
    const std::string* expected;
  } runs[] = {{"undo", &UndoHoldFixture::Undo, &before}, {"redo", &UndoHoldFixture::Redo, &after}};
  // 1 during the undo and 2 during the redo. Per-run numbers are multiplied by it because the
  // fakes' counters are not reset in between.
  int round = 0;
  for (const auto& r : runs) {
    SCOPED_TRACE(r.name);
    ++round;
    c.arm(this);
    ASSERT_EQ((this->*r.run)(), S_OK);
    EXPECT_EQ(Form(media), *r.expected);
    EXPECT_EQ(Undo_GetStepCount(project, kCmdEditUndo), round == 1 ? 0 : 1);
    EXPECT_EQ(Undo_GetStepCount(project, kCmdEditRedo), round == 1 ? 1 : 0);
    EXPECT_EQ(windows.stops, c.stopsPerRun * round);
    live.insert(live.end(), c.livePerRun.begin(), c.livePerRun.end());
    EXPECT_EQ(mixer.liveCalls, live);
    EXPECT_EQ(project->mixerStateWord, 0u) << "pending changes are applied, none is left";
    EXPECT_EQ(windows.begins, round);
    EXPECT_EQ(windows.ends, round);
    EXPECT_EQ(windows.outputHolds, c.outputHoldsPerRun * round);
    EXPECT_EQ(windows.outputsHeld, 0) << "held outputs are released at the job's end";
  }
  EXPECT_EQ(errorBoxes, 0);
  EXPECT_EQ(QzErrorHandler_GetLastError(), S_OK);
}

// Two modes times six cases give twelve tests. The mode is added to the case's name because gtest
// needs each name in a suite to be unique.
INSTANTIATE_TEST_SUITE_P(JobOrHere, UndoHoldKindTest, ::testing::Combine(::testing::Bool(), ::testing::ValuesIn(kHoldCases)),
                         [](const ::testing::TestParamInfo<std::tuple<bool, HoldCase>>& info) {
                           return std::string(std::get<1>(info.param).name) +
                                  (std::get<0>(info.param) ? "_ThroughTheJobManager" : "_HereAndNow");
                         });

}  // namespace
