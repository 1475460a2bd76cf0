// The GUI side of Undo and Redo: holds met by a step (a running recording, a
// running mixer) are resolved and the step is done, a hold that stays gives
// a failure that keeps the history, and the job's end tells the windows and
// the frame what came back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/qzerrorhandler.h"
#include "media/mediaopen.h"
#include "media/mediarecord.h"
#include "media/medialist.h"
#include "media/tests/wavfile.h"
#include "model/core/projectaccessors.h"
#include "model/services/hostmixer.h"
#include "model/services/jobs.h"
#include "model/services/transport.h"
#include "model/services/undorecordkinds.h"
#include "persistence/tests/undo_fixture.h"
#include "persistence/undocommands.h"
#include "persistence/undojobgui.h"
#include "persistence/undoresults.h"
#include "shell/jobmanager.h"
#include "shell/jobsmodelservice.h"

namespace {

constexpr int kFreeTextOp = 1111;
constexpr int kRecordingOp = 24;
const wchar_t kFrameClass[] = L"Tavro.Test.UndoHoldFrame";

// A host mixer that runs until its graph is taken down.
struct FakeHostMixer final : IModelHostMixer {
  bool running = true;
  std::vector<BOOL> liveCalls;
  HRESULT QueryInterface(REFIID, void** out) override {
    if (out) *out = nullptr;
    return E_NOINTERFACE;
  }
  BOOL IsMixerRunning() override { return running; }
  HRESULT SetGraphLive(BOOL live, int32_t, int32_t) override {
    liveCalls.push_back(live);
    return S_OK;
  }
  HRESULT SetDriver(int32_t, const wchar_t*, int) override { return E_NOTIMPL; }
  int32_t CountSoftSynthsOfClass(const CLSID&) override { return 0; }
  HRESULT SetPreviewLevel(double) override { return S_FALSE; }
  QzMixer* GetMixer() override { return nullptr; }
  int32_t CountMIDIOutPorts(BOOL) override { return 0; }
  int32_t CountMIDIInPorts(BOOL) override { return 0; }
  IQzMidiPort* GetMIDIOutPort(int32_t) override { return nullptr; }
  IQzMidiPort* GetMIDIInPort(int32_t) override { return nullptr; }
  BOOL IsHeld() override { return FALSE; }
  HRESULT ReapplyInputsBegin() override { return S_OK; }
  HRESULT ReapplyInputsEnd() override { return S_OK; }
  HRESULT ResetPlayingState() override { return S_OK; }
  HRESULT BeginMixdownRouting(QZPROJECT*, const WAVEFORMATEX*, int64_t, int64_t, int32_t, BOOL) override {
    return E_NOTIMPL;
  }
  HRESULT EndMixdownRouting(QZPROJECT*, int32_t, BOOL) override { return E_NOTIMPL; }
};

// A transport that records until it is stopped (or never, when stubborn).
struct FakeTransport final : IModelTransport {
  bool recording = true;
  int64_t GetPosition(int) override { return 0; }
  BOOL IsPlaying() override { return recording; }
  BOOL IsPlayingAny() override { return recording; }
  BOOL IsRecording() override { return recording; }
  BOOL IsAnyActive() override { return recording; }
  BOOL IsFollowingExternalSync() override { return FALSE; }
  BOOL IsPreviewPlaying() override { return FALSE; }
  void StopPreview() override {}
  HRESULT Suspend() override { return S_FALSE; }
  HRESULT ResumeHeld() override { return S_FALSE; }
};

// The windows the job tells, with what they were told.
struct FakeWindows final : IUndoJobWindows {
  FakeTransport* transport = nullptr;
  bool stopWorks = true;
  int stops = 0, begins = 0, ends = 0, syncs = 0, invalidates = 0;
  std::vector<std::pair<int32_t, int32_t>> clamps;
  int32_t FocusTrackIndex() override { return 3; }
  void BeginTimelineUpdate() override { ++begins; }
  void EndTimelineUpdate() override { ++ends; }
  void SyncSelectedEvents() override { ++syncs; }
  void ClampFocusTrack(int32_t remembered, int32_t newLast) override { clamps.push_back({remembered, newLast}); }
  void InvalidateTimeline() override { ++invalidates; }
  HRESULT StopTransport() override {
    ++stops;
    if (stopWorks) transport->recording = false;
    return transport->recording ? S_FALSE : S_OK;
  }
};

int CountBox(void* context, HWND, const wchar_t*, const wchar_t*, UINT) {
  ++*static_cast<int*>(context);
  return IDOK;
}

// Media-added notices the frame received, by media id.
std::vector<LPARAM> g_mediaNotices;

LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_QZ_MEDIAADDED) {
    g_mediaNotices.push_back(lParam);
    return 0;
  }
  LRESULT result = 0;
  if (JobManager_HandleFrameMessage(window, message, wParam, lParam, &result)) return result;
  return DefWindowProcW(window, message, wParam, lParam);
}

class UndoHoldTest : public UndoTest, public ::testing::WithParamInterface<bool> {
 protected:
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
      ModelServices_SetJobs(nullptr);
    }
    savedMixer = ModelServices_GetHostMixer();
    savedTransport = ModelServices_GetTransport();
    savedWindows = UndoJobWindows_Get();
    windows.transport = &transport;
    UndoJobWindows_Set(&windows);
    savedFrame = Media_SetMainFrame(frame);
    savedGui = Media_SetGuiThread(GetCurrentThreadId());
    savedCurrent = App_CurrentProject;
    App_CurrentProject = project;
    QzErrorHandler_SetBoxHook(&CountBox, &boxes);
  }
  void TearDown() override {
    QzErrorHandler_SetBoxHook(nullptr, nullptr);
    App_CurrentProject = savedCurrent;
    Media_SetGuiThread(savedGui);
    Media_SetMainFrame(savedFrame);
    UndoJobWindows_Set(savedWindows);
    ModelServices_SetTransport(savedTransport);
    ModelServices_SetHostMixer(savedMixer);
    if (ThroughTheJobManager()) {
      JobManager_Stop();
      JobManager_SetFrameWindow(nullptr);
    }
    ModelServices_SetJobs(savedJobs);
    DestroyWindow(frame);
    UnregisterClassW(kFrameClass, GetModuleHandleW(nullptr));
    UndoTest::TearDown();
  }
  bool ThroughTheJobManager() const { return GetParam(); }

  HRESULT Undo() {
    const HRESULT hr = Undo_OnCommand(project, kCmdEditUndo, 1);
    if (ThroughTheJobManager()) JobManager_WaitIdle(FALSE);
    return hr;
  }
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
    ASSERT_EQ(UndoBegin(project, op, op == kFreeTextOp ? L"add track" : nullptr), S_OK);
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_AUDIO, -1, nullptr, FALSE)));
    ASSERT_EQ(UndoRecordTrack(project, track, kUndoKindTrackAdded, 0), S_OK);
    UndoMarkModified(project);
    ASSERT_EQ(UndoEnd(project, FALSE), S_OK);
  }

  HWND frame = nullptr;
  int boxes = 0;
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

TEST_P(UndoHoldTest, AMediaStepWhileTheMixerRunsTakesTheGraphDownIsUndoneAndTellsTheFrame) {
  transport.recording = false;
  ModelServices_SetHostMixer(&mixer);
  const std::wstring path = folder_.Path() + L"\\hold.wav";
  ASSERT_TRUE(test_wav::WriteBytes(path, test_wav::PcmBytes(8000, 1, 800, 40)));
  QZMEDIA* media = nullptr;
  ASSERT_EQ(project->mediaList.FindOrCreateByPath(path.c_str(), &media), S_OK);
  ASSERT_EQ(project->mediaList.AddRef(media), S_OK);
  UndoBuffer_ClearHistory(project);
  MediaNotices();
  ASSERT_EQ(UndoBegin(project, kFreeTextOp, L"media comment"), S_OK);
  ASSERT_EQ(UndoRecordMedia(project, kUndoKindMedia, media), S_OK);
  ASSERT_EQ(media->SetComment(L"take two"), S_OK);
  UndoMarkModified(project);
  ASSERT_EQ(UndoEnd(project, FALSE), S_OK);

  ASSERT_TRUE(SUCCEEDED(Undo()));
  EXPECT_EQ(Undo_GetStepCount(project, kCmdEditUndo), 0) << "the held step was undone";
  EXPECT_EQ(Undo_GetStepCount(project, kCmdEditRedo), 1);
  EXPECT_TRUE(!media->comment || !media->comment[0]) << "the comment went back";
  EXPECT_EQ(mixer.liveCalls, (std::vector<BOOL>{FALSE, TRUE})) << "the graph goes down for the job and comes back";
  EXPECT_EQ(MediaNotices(), (std::vector<LPARAM>{0})) << "the frame hears of every media at once";
  EXPECT_EQ(windows.begins, 1);
  EXPECT_EQ(windows.ends, 1);
}

TEST_P(UndoHoldTest, ARecordingStepWhileRecordingStopsTheTransportFirst) {
  ModelServices_SetTransport(&transport);
  AddTrackStep(kRecordingOp);
  ASSERT_EQ(Project_GetTrackCount(project), 1);

  ASSERT_TRUE(SUCCEEDED(Undo()));
  EXPECT_EQ(windows.stops, 1);
  EXPECT_EQ(Project_GetTrackCount(project), 0) << "the recorded track went";
  EXPECT_EQ(Undo_GetStepCount(project, kCmdEditRedo), 1);
  EXPECT_EQ(windows.clamps, (std::vector<std::pair<int32_t, int32_t>>{{3, -1}}))
      << "the track count changed: the remembered focus is clamped to the tracks left";
  EXPECT_GE(windows.syncs, 1);
  EXPECT_GE(windows.invalidates, 1);
}

TEST_P(UndoHoldTest, ATransportThatDoesNotStopKeepsTheStepAndTheHistory) {
  ModelServices_SetTransport(&transport);
  windows.stopWorks = false;
  AddTrackStep(kFreeTextOp);
  AddTrackStep(kRecordingOp);

  EXPECT_EQ(Undo(), ThroughTheJobManager() ? S_OK : QZ_E_UNDOSTILLHELD);
  EXPECT_EQ(windows.stops, kUndoMaxHoldRounds);
  EXPECT_EQ(Project_GetTrackCount(project), 2);
  EXPECT_EQ(Undo_GetStepCount(project, kCmdEditUndo), 2) << "nothing undone, nothing lost";
  EXPECT_EQ(windows.begins, windows.ends);
  EXPECT_EQ(boxes, ThroughTheJobManager() ? 1 : 0) << "the job's end tells the user; here the caller does";
}

INSTANTIATE_TEST_SUITE_P(JobOrHere, UndoHoldTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "ThroughTheJobManager" : "HereAndNow";
                         });

}  // namespace
