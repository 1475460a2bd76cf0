// Stabilizing a shaky clip that ffmpeg made (a detailed photograph seen
// through a window moved by a seeded jitter of up to 20 pixels, its offsets
// kept beside it): the media pool's command with its dialog, the analysis
// as a job on a worker with its progress window, then the stabilized
// sub-clip read through the sub-clip reader. The measured motion of the
// clip matches ffmpeg's offsets; the stabilized frames keep at most a
// quarter of the jitter. Cancelling leaves nothing behind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "framework/memorystream.h"
#include "kernel/base/qzmemorytoken.h"
#include "kernel/stabilizer/qzstabilizer.h"
#include "media/medialist.h"
#include "media/mediapersist.h"
#include "media/mediarecord.h"
#include "media/mediastreamopen.h"
#include "media/stabilizedata.h"
#include "mediapool/stabilize/stabilizecommand.h"
#include "mediapool/stabilize/stabilizedframerenderer.h"
#include "mediapool/stabilize/stabilizedialog.h"
#include "mediapool/stabilize/stabilizejob.h"
#include "mediapool/tests/poolfixture.h"
#include "mediapool/tests/windowshot.h"
#include "model/core/event.h"
#include "model/core/projectlock.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/analysishold.h"
#include "model/edit/takeedit.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/services/jobs.h"
#include "persistence/undocommands.h"
#include "ui/tests/dialogdriver.h"

namespace {

std::wstring FixturePath(const wchar_t* name) {
  wchar_t folder[MAX_PATH] = {};
  if (!GetEnvironmentVariableW(L"TAVRO_POOL_FIXTURES", folder, MAX_PATH)) return L"";
  return std::wstring(folder) + L"\\" + name;
}

std::string Narrow(const std::wstring& w) {
  char text[MAX_PATH * 2] = {};
  WideCharToMultiByte(CP_ACP, 0, w.c_str(), -1, text, sizeof(text), nullptr, nullptr);
  return text;
}

std::vector<std::pair<int, int>> Jitter() {
  std::vector<std::pair<int, int>> out;
  std::ifstream in(Narrow(FixturePath(L"shaky.jitter")));
  int x = 0, y = 0;
  while (in >> x >> y) out.emplace_back(x, y);
  return out;
}

// A job manager whose worker is a thread: the GUI thread pumps its messages
// while the work runs (the progress window ticks and takes clicks), then the
// completion runs on the GUI thread.
struct PumpingJobs final : IModelJobs {
  void DoIdleWork() override {}
  void WaitIdle() override {
    while (!jobs.empty()) {
      const Job job = jobs.front();
      jobs.erase(jobs.begin());
      HRESULT result = E_FAIL;
      volatile bool finished = false;
      std::thread worker([&] {
        result = job.work(job.context);
        finished = true;
      });
      while (!finished) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
          TranslateMessage(&msg);
          DispatchMessageW(&msg);
        }
        if (onTick) onTick();
        Sleep(2);
      }
      worker.join();
      job.done(job.context, result);
    }
  }
  BOOL IsCancelled() override { return InterlockedCompareExchange(&cancelled, 0, 0); }
  HRESULT QueueModal(ModelJobWork work, ModelJobDone done, void* context) override {
    if (FAILED(refused) && queued >= refuseAfter) {
      if (onRefuse) onRefuse();
      return refused;
    }
    jobs.push_back({work, done, context});
    ++queued;
    return S_OK;
  }
  struct Job {
    ModelJobWork work;
    ModelJobDone done;
    void* context;
  };
  std::vector<Job> jobs;
  int queued = 0;
  volatile LONG cancelled = 0;  // the job manager's cancel (Escape while it waits)
  HRESULT refused = S_OK;       // a failure: the manager takes no job (it is stopping)
  int refuseAfter = 0;          // ... once it has taken this many
  std::function<void()> onTick;
  std::function<void()> onRefuse;  // the user's doing while the refused analysis was being queued
};

// The frames of a video stream as the reader delivers them (24 or 32 bits).
struct Frames {
  std::vector<std::vector<uint8_t>> pictures;
  int width = 0, height = 0, stride = 0, code = kQzStabPixelBGRA32;
  QzStabFrameDesc Desc(size_t i) {
    QzStabFrameDesc d{};
    d.width16 = width << 16;
    d.height16 = height << 16;
    d.stride = stride;
    d.pixelCode = code;
    d.pixels = pictures[i].data();
    return d;
  }
};

Frames ReadAll(MediaStream* stream) {
  Frames out;
  IQzReadVideoStream* reader = nullptr;
  EXPECT_EQ(MediaStream_GetVideoStream(stream, &reader), S_OK);
  if (!reader) return out;
  int64_t frames = 0;
  reader->GetFrameCount(&frames);
  QzFrameRequest request{};
  request.bitCount = 32;
  request.scale = 1.0;
  for (int64_t f = 0; f < frames; ++f) {
    int32_t size = 0;
    EXPECT_EQ(reader->GetFrameBufferSize(f, &request, &size), S_OK);
    std::vector<uint8_t> picture(static_cast<size_t>(size));
    _qzmemorytoken token{};
    QzMemoryToken_Init(&token, picture.data(), static_cast<uint32_t>(size));
    QzFrameRecord record{};
    int32_t written = 0;
    EXPECT_EQ(reader->ReadFrame(f, &request, token, &record, &written), S_OK) << "frame " << f;
    out.width = record.header.biWidth;
    out.height = std::abs(record.header.biHeight);
    out.stride = static_cast<int>(record.stride ? record.stride : QzFrameStride(record.header.biBitCount, out.width));
    out.code = record.header.biBitCount == 24 ? kQzStabPixelBGR24 : kQzStabPixelBGRA32;
    out.pictures.push_back(std::move(picture));
  }
  reader->Release();
  return out;
}

double Rms(const std::vector<double>& v) {
  double s = 0;
  for (double x : v) s += x * x;
  return v.empty() ? 0 : std::sqrt(s / v.size());
}

class StabilizePoolTest : public PoolTest {
 protected:
  void SetUp() override {
    PoolTest::SetUp();
    shaky = FixturePath(L"shaky.avi");
    if (shaky.empty() || GetFileAttributesW(shaky.c_str()) == INVALID_FILE_ATTRIBUTES)
      GTEST_SKIP() << "the media pool fixtures are made by ctest (mediapool_fixtures)";
    StabilizedFrames_Install();
    ModelServices_SetJobs(&jobs);
    clip = Import(shaky);
    ASSERT_NE(clip, nullptr);
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_VIDEO, -1, nullptr, TRUE)));
    ASSERT_EQ(Track_AddEvent(&event, project, track, 0, 10000000), S_OK);
    QZTAKE pattern{};
    pattern.length = 10000000;
    ASSERT_EQ(Event_AddTake(project, event, clip, &pattern, TRUE, TRUE), S_OK);
  }
  void TearDown() override {
    ModelServices_SetJobs(nullptr);
    StabilizedFrames_Uninstall();
    PoolTest::TearDown();
  }
  int UndoSteps() { return Undo_GetStepCount(project, kCmdEditUndo); }
  // Runs the command with the dialog answered by the steps.
  HRESULT Stabilize(std::vector<DialogDriver::Step> steps) {
    DialogDriver driver(std::move(steps));
    return MediaPool_StabilizeMedia(project, nullptr, {clip}, false);
  }

  std::wstring shaky;
  QZMEDIA* clip = nullptr;
  QZTRACK* track = nullptr;
  QZEVENT* event = nullptr;
  PumpingJobs jobs;
};

TEST_F(StabilizePoolTest, TheStabilizedSubclipKeepsAtMostAQuarterOfTheJitter) {
  const std::vector<std::pair<int, int>> jitter = Jitter();
  ASSERT_GE(jitter.size(), 30u);
  bool progressSeen = false;
  const int steps = UndoSteps();
  // Pan/tilt only, at the profile's smoothing.
  jobs.onTick = [&] {
    HWND progress = StabilizeJob_ProgressWindow();
    if (progress && !progressSeen) {
      SaveWindowShot(progress, L"stabilize-progress");
      EXPECT_TRUE(UnseenControls(progress, {kStabilizeProgressBar, kStabilizeProgressText, IDCANCEL}).empty());
    }
    progressSeen = progressSeen || progress != nullptr;
  };
  ASSERT_EQ(Stabilize({[](HWND d) {
                         SaveWindowShot(d, L"stabilize-dialog");
                         EXPECT_TRUE(UnseenControls(d, {kStabilizeProfileList, kStabilizeMotionList,
                                                        kStabilizePanTiltBar, IDOK, IDCANCEL})
                                         .empty());
                         SendDlgItemMessageW(d, kStabilizeMotionList, CB_SETCURSEL, 0, 0);
                         SendMessageW(d, WM_COMMAND, MAKEWPARAM(kStabilizeMotionList, CBN_SELCHANGE),
                                      reinterpret_cast<LPARAM>(GetDlgItem(d, kStabilizeMotionList)));
                       },
                       [](HWND d) { DialogDriver::Click(d, IDOK); }}),
            S_OK);
  EXPECT_EQ(jobs.queued, 1);
  EXPECT_TRUE(progressSeen);
  EXPECT_EQ(UndoSteps(), steps + 1);
  QZMEDIA* stabilized = event->activeTake->media;
  ASSERT_NE(stabilized, clip);
  EXPECT_TRUE(stabilized->flags & QZMEDIA_F_SUBCLIP);
  EXPECT_TRUE(stabilized->HasStabilization());

  // The clip's own motion, measured as the analysis measures it, is ffmpeg's:
  // the view moved by the jitter's difference, the picture the other way.
  Frames source = ReadAll(clip->FindStream(kMediaStreamVideo));
  Frames steady = ReadAll(stabilized->FindStream(kMediaStreamVideo));
  ASSERT_EQ(source.pictures.size(), jitter.size());
  ASSERT_EQ(steady.pictures.size(), jitter.size());
  std::vector<double> before, after;
  for (size_t i = 1; i < jitter.size(); ++i) {
    double dx = 0, dy = 0;
    QzStabFrameDesc a = source.Desc(i - 1), b = source.Desc(i);
    ASSERT_EQ(QzStabilizer_MeasureShift(&a, &b, 3, &dx, &dy), S_OK);
    const double kx = -(jitter[i].first - jitter[i - 1].first), ky = -(jitter[i].second - jitter[i - 1].second);
    EXPECT_NEAR(dx, kx, 0.75) << "frame " << i;
    EXPECT_NEAR(std::fabs(dy), std::fabs(ky), 0.75) << "frame " << i;  // rows may come bottom first
    before.push_back(std::hypot(dx, dy));
    QzStabFrameDesc s = steady.Desc(i - 1), t = steady.Desc(i);
    ASSERT_EQ(QzStabilizer_MeasureShift(&s, &t, 3, &dx, &dy), S_OK);
    after.push_back(std::hypot(dx, dy));
  }
  EXPECT_LE(Rms(after), Rms(before) / 4) << "input jitter " << Rms(before) << " px, left " << Rms(after) << " px";
  std::printf("frame-to-frame motion: %.2f px before, %.2f px after\n", Rms(before), Rms(after));

  // The data travel with the sub-clip: written and read back, same profile and bytes.
  auto* data = static_cast<StabilizeMediaData_ProDAD*>(stabilized->GetStabilizationData());
  ASSERT_NE(data, nullptr);
  const uint32_t size = data->GetBlob()->Size();
  IQzMemoryBufferStream* stream = nullptr;
  ASSERT_EQ(QzMemoryBufferStream_Create(&stream), S_OK);
  ASSERT_EQ(Media_Persist(stabilized, stream, nullptr, FALSE), S_OK);
  LARGE_INTEGER zero{};
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  QZMEDIA* reloaded = nullptr;
  ASSERT_TRUE(SUCCEEDED(Media_LoadFromStream(stream, nullptr, &reloaded, TRUE, TRUE, 0)));
  stream->Release();
  ASSERT_NE(reloaded, nullptr);
  EXPECT_TRUE(reloaded->HasStabilization());
  auto* loaded = static_cast<StabilizeMediaData_ProDAD*>(reloaded->GetStabilizationData());
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetBlob()->Size(), size);
  EXPECT_EQ(loaded->GetProfile(), data->GetProfile());
  Media_Destroy(reloaded);

  // Undo takes the event back to the clip.
  ASSERT_TRUE(SUCCEEDED(Undo_RunSteps(project, kCmdEditUndo, 1, nullptr)));
  EXPECT_EQ(event->activeTake->media, clip);
}

TEST_F(StabilizePoolTest, CancellingTheAnalysisLeavesNothingBehind) {
  const int steps = UndoSteps();
  const int media = project->mediaList.GetCount();
  const std::string before = TreeText(Root());
  bool pressed = false;
  jobs.onTick = [&] {
    HWND progress = StabilizeJob_ProgressWindow();
    if (progress && !pressed) {
      pressed = true;
      PostMessageW(GetDlgItem(progress, IDCANCEL), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
      PostMessageW(GetDlgItem(progress, IDCANCEL), WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
    }
  };
  EXPECT_EQ(Stabilize({[](HWND d) { DialogDriver::Click(d, IDOK); }}), QZ_E_CANCELLED);
  EXPECT_TRUE(pressed);
  EXPECT_EQ(event->activeTake->media, clip);
  EXPECT_EQ(project->mediaList.GetCount(), media);
  EXPECT_EQ(TreeText(Root()), before);
  EXPECT_EQ(UndoSteps(), steps);
}

// The analysis runs without the project's lock: while its progress window
// is up another thread (the preview's, autosave's) reads the project at once;
// the applied sub-clip then plays in the event.
TEST_F(StabilizePoolTest, AnotherThreadReadsTheProjectWhileTheAnalysisRuns) {
  HRESULT readDuringAnalysis = E_PENDING;
  bool modifyHeld = false;
  jobs.onTick = [&] {
    if (!StabilizeJob_ProgressWindow() || readDuringAnalysis != E_PENDING) return;
    modifyHeld = Project_IsLocked(project, QZLOCK_MODIFY);
    std::thread reader([&] {
      readDuringAnalysis = Project_Lock(project, QZLOCK_READ);
      Project_Unlock(project, QZLOCK_READ);
    });
    reader.join();
  };
  ASSERT_EQ(Stabilize({[](HWND d) { DialogDriver::Click(d, IDOK); }}), S_OK);
  EXPECT_EQ(readDuringAnalysis, S_OK);
  EXPECT_FALSE(modifyHeld);
  ASSERT_NE(event->activeTake->media, clip);
  EXPECT_TRUE(event->activeTake->media->HasStabilization());
}

// Escape while the job manager waits cancels its running job: the analysis
// stops at the next frame (it does not run on to its end, which would take
// the cancel only then), and nothing is made.
TEST_F(StabilizePoolTest, TheJobManagersCancelStopsTheAnalysisBetweenFrames) {
  const int steps = UndoSteps();
  const int media = project->mediaList.GetCount();
  jobs.onTick = [&] {
    if (StabilizeJob_ProgressWindow()) InterlockedExchange(&jobs.cancelled, 1);
  };
  EXPECT_EQ(Stabilize({[](HWND d) { DialogDriver::Click(d, IDOK); }}), QZ_E_CANCELLED);
  EXPECT_TRUE(jobs.cancelled);
  EXPECT_EQ(event->activeTake->media, clip);
  EXPECT_EQ(project->mediaList.GetCount(), media);
  EXPECT_EQ(UndoSteps(), steps);
}

// A job manager that takes no analysis (it is stopping): nothing was
// analysed, so nothing is stabilized, the failure is the command's and the
// box names the clip.
TEST_F(StabilizePoolTest, AnAnalysisTheJobManagerRefusesStabilizesNothing) {
  const int steps = UndoSteps();
  const int media = project->mediaList.GetCount();
  jobs.refused = E_ABORT;
  EXPECT_EQ(Stabilize({[](HWND d) { DialogDriver::Click(d, IDOK); }}), E_ABORT);
  EXPECT_EQ(jobs.queued, 0);
  EXPECT_EQ(event->activeTake->media, clip) << "the event plays a sub-clip nothing analysed";
  EXPECT_FALSE(clip->HasStabilization());
  EXPECT_EQ(project->mediaList.GetCount(), media);
  EXPECT_EQ(UndoSteps(), steps);
  ASSERT_EQ(asked.size(), 1u) << "one box names what could not be stabilized";
  EXPECT_NE(asked[0].find(L"shaky"), std::wstring::npos) << std::string(asked[0].begin(), asked[0].end());
}

// Two clips, the second's analysis refused: the first is stabilized, the
// box names the second, and the second's sub-clip (made for an analysis that
// never ran) leaves Project Media and its bin again.
TEST_F(StabilizePoolTest, AFailedClipAmongSeveralLeavesNoSubclipBehind) {
  QZMEDIA* other = Import(FixturePath(L"interlaced.avi"));
  ASSERT_NE(other, nullptr);
  const int steps = UndoSteps();
  const int media = project->mediaList.GetCount();
  jobs.refused = E_ABORT;
  jobs.refuseAfter = 1;
  DialogDriver driver({[](HWND d) { DialogDriver::Click(d, IDOK); }});
  EXPECT_EQ(MediaPool_StabilizeMedia(project, nullptr, {clip, other}, false), S_OK);
  ASSERT_NE(event->activeTake->media, clip);
  EXPECT_TRUE(event->activeTake->media->HasStabilization());
  EXPECT_EQ(project->mediaList.GetCount(), media + 1) << "one sub-clip: the stabilized clip's";
  project->mediaList.ForEach(
      [](QZMEDIA* m, void*) {
        EXPECT_FALSE((m->flags & QZMEDIA_F_SUBCLIP) && !m->HasStabilization()) << "an empty sub-clip stayed";
      },
      nullptr);
  EXPECT_EQ(UndoSteps(), steps + 1) << "the sub-clip's removal is in the command's one undo step";
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].find(L"interlaced"), std::wstring::npos) << std::string(asked[0].begin(), asked[0].end());
  EXPECT_EQ(asked[0].find(L"shaky"), std::wstring::npos) << std::string(asked[0].begin(), asked[0].end());
}

// The same, but while the second clip's analysis was under way the user put
// its new sub-clip on the timeline: that sub-clip stays in the project with
// the event that plays it; only a sub-clip nothing took leaves again.
TEST_F(StabilizePoolTest, AFailedClipsSubclipAnEventTookMeanwhileStays) {
  QZMEDIA* other = Import(FixturePath(L"interlaced.avi"));
  ASSERT_NE(other, nullptr);
  const int media = project->mediaList.GetCount();
  QZMEDIA* taken = nullptr;
  QZEVENT* dropped = nullptr;
  jobs.refused = E_ABORT;
  jobs.refuseAfter = 1;
  jobs.onRefuse = [&] {
    project->mediaList.ForEach(
        [](QZMEDIA* m, void* found) {
          if ((m->flags & QZMEDIA_F_SUBCLIP) && Media_IsHeldForAnalysis(m)) *static_cast<QZMEDIA**>(found) = m;
        },
        &taken);
    ASSERT_NE(taken, nullptr) << "the second clip's sub-clip is held while its analysis is queued";
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    ASSERT_EQ(Track_AddEvent(&dropped, project, track, 20000000, 10000000), S_OK);
    QZTAKE pattern{};
    pattern.length = 10000000;
    ASSERT_EQ(Event_AddTake(project, dropped, taken, &pattern, TRUE, TRUE), S_OK);
  };
  DialogDriver driver({[](HWND d) { DialogDriver::Click(d, IDOK); }});
  EXPECT_EQ(MediaPool_StabilizeMedia(project, nullptr, {clip, other}, false), S_OK);
  ASSERT_NE(taken, nullptr);
  ASSERT_NE(dropped, nullptr);
  EXPECT_TRUE(event->activeTake->media->HasStabilization());
  EXPECT_EQ(project->mediaList.GetCount(), media + 2) << "both sub-clips: the stabilized one and the one the event took";
  EXPECT_GT(project->mediaList.GetRefCount(taken), 0) << "the event's use of the sub-clip";
  ASSERT_NE(dropped->activeTake, nullptr);
  EXPECT_EQ(dropped->activeTake->media, taken);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].find(L"interlaced"), std::wstring::npos) << std::string(asked[0].begin(), asked[0].end());
}

TEST_F(StabilizePoolTest, CtrlHeldOrCancelledDialogChangesNothing) {
  const int steps = UndoSteps();
  EXPECT_EQ(MediaPool_StabilizeMedia(project, nullptr, {clip}, true), S_FALSE);
  EXPECT_EQ(Stabilize({[](HWND d) { DialogDriver::Click(d, IDCANCEL); }}), S_FALSE);
  EXPECT_EQ(jobs.queued, 0);
  EXPECT_EQ(UndoSteps(), steps);
  EXPECT_EQ(event->activeTake->media, clip);
}

}  // namespace
