// Renders asked for by text (the command line's and publishing's): the time
// text read in the time format, the format text's format and
// template, the request built when the job comes up from the project
// current then, with the summary items given; a SAVEAS job runs after the
// renders queued before it. Each file holds the mixdown of its range. A
// render is in progress from its queueing to its end, and a stop of the job
// manager with one left (the program's end) ends its count.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "controlsurface/controlsurface.h"
#include "kernel/audio/qzaudiosamples.h"
#include "kernel/fileio/qzsummary.h"
#include "kernel/vocabulary/results.h"
#include "model/services/audioengine.h"
#include "shell/app/appservices.h"
#include "shell/files/render/renderjob.h"
#include "shell/jobs/jobmanager.h"
#include "shell/tests/frametransportfixture.h"

namespace {

using framefixture::FrameTransportFixture;

constexpr int kSeconds = 2;  // the time format code of seconds

TEST(RenderTimeRange, TheStartAndTheLengthAreReadInTheTimeFormat) {
  const struct {
    const wchar_t* text;
    HRESULT result;
    int64_t start, length;
  } cases[] = {
      {L"", S_OK, 0, -1},
      {L"10;5", S_OK, 100000000, 50000000},
      {L"10", S_OK, 100000000, -1},
      {L";5", S_OK, 0, 50000000},
      {L"1.5;0.25", S_OK, 15000000, 2500000},
      {L"10x;5", E_INVALIDARG, 0, -1},
      {L"10;5;2", E_INVALIDARG, 100000000, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
    int64_t start = 7, length = 7;
    EXPECT_EQ(Render_ParseTimeRange(&start, c.text, &length, kSeconds), c.result);
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(length, c.length);
  }
}

std::vector<std::wstring> g_saved;
std::vector<bool> g_renderWasThere;
std::wstring g_renderPath;
HRESULT RecordSave(const wchar_t* path) {
  g_saved.push_back(path);
  g_renderWasThere.push_back(GetFileAttributesW(g_renderPath.c_str()) != INVALID_FILE_ATTRIBUTES);
  return S_OK;
}
struct RecordingSaveAs final : IRenderJobSaveAs {
  HRESULT SaveAs(const wchar_t* path) override { return RecordSave(path); }
} g_recordingSaveAs;

class RenderFileJobTest : public FrameTransportFixture {
 protected:
  void SetUp() override {
    FrameTransportFixture::SetUp();
    files.Install();
    ASSERT_TRUE(JobManager_IsStarted() || JobManager_Start());
    JobManager_SetFrameWindow(frame);
    project->audioProps->formatTag = WAVE_FORMAT_PCM;
    project->audioProps->bitDepth = 16;
    g_saved.clear();
    g_renderWasThere.clear();
    RenderJob_InstallSaveAs(&g_recordingSaveAs);
  }
  void TearDown() override {
    RenderJob_InstallSaveAs(nullptr);
    JobManager_WaitIdle(FALSE);
    if (HWND progress = RenderJob_ProgressWindow()) DestroyWindow(progress);
    JobManager_SetFrameWindow(nullptr);
    JobManager_Stop();
    files.Restore();
    FrameTransportFixture::TearDown();
  }
  bool PumpUntilIdle(DWORD ms = 60000) {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < ms) {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
      if (!JobManager_IsBusy()) return true;
      Sleep(5);
    }
    return false;
  }
  std::vector<uint8_t> Mixdown(int64_t first, int64_t frames) {
    const AudioEngine_RenderCallbacks* engine = AudioEngine_GetRenderCallbacks();
    std::vector<float> mix(size_t(frames) * 2, 0.0f);
    for (int64_t at = 0; at < frames; at += 4096) {
      const int32_t n = int32_t(std::min<int64_t>(4096, frames - at));
      EXPECT_EQ(S_OK, engine->render(nullptr, project, -1, first + at, &mix[size_t(at) * 2], n, 2));
    }
    if (engine->finished) engine->finished(project);
    std::vector<uint8_t> out(size_t(frames) * 4);
    EXPECT_EQ(S_OK, QzAudio_Copy(out.data(), QZSAMPLE_PCM16, mix.data(), QZSAMPLE_FLOAT32, uint32_t(frames), 2, 1.0f));
    return out;
  }
  static std::vector<uint8_t> WaveData(const std::wstring& path) {
    std::vector<uint8_t> bytes;
    if (FILE* f = _wfopen(path.c_str(), L"rb")) {
      uint8_t buffer[65536];
      size_t n = 0;
      while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
      fclose(f);
    }
    for (size_t at = 12; at + 8 <= bytes.size();) {
      uint32_t size = 0;
      std::memcpy(&size, bytes.data() + at + 4, 4);
      if (!std::memcmp(bytes.data() + at, "data", 4))
        return std::vector<uint8_t>(bytes.begin() + long(at + 8), bytes.begin() + long(std::min(bytes.size(), at + 8 + size)));
      at += 8 + size + (size & 1);
    }
    return {};
  }
  framefixture::FileIOManagerScope files;
};

TEST_F(RenderFileJobTest, TheSpecificationAndTheTimeTextChooseFormatTemplateAndRange) {
  ASSERT_NE(nullptr, ToneTrack(2 * int64_t(kRate)));
  const std::wstring path = TempPath(L"queued.wav");
  auto* summary = new std::vector<RenderSummaryItem>{{QzSummaryCode("INAM"), L"Queued"}};
  // Given as publishing gives it: ".wav" with blanks, a template named in other letters.
  ASSERT_EQ(S_OK, Render_QueueFileJob(path.c_str(), L"  .wav;default TEMPLATE", L"0.25;0.5", kSeconds, summary));
  ASSERT_TRUE(PumpUntilIdle());
  const std::vector<uint8_t> expected = Mixdown(kRate / 4, kRate / 2);
  const std::vector<uint8_t> data = WaveData(path);
  ASSERT_EQ(expected.size(), data.size()) << "half a second from a quarter second";
  EXPECT_TRUE(expected == data);
  EXPECT_STREQ(L"Queued", QzSummary_GetItem(project->summary, QzSummaryCode("INAM"))) << "the summary went in first";
  for (const std::wstring& box : boxes) ADD_FAILURE() << std::string(box.begin(), box.end());
}

TEST_F(RenderFileJobTest, ASaveAsJobRunsAfterTheRenderQueuedBeforeIt) {
  ASSERT_NE(nullptr, ToneTrack(int64_t(kRate)));
  g_renderPath = TempPath(L"first.wav");
  const std::wstring saved = TempPath(L"after.tav");
  ASSERT_EQ(S_OK, Render_QueueFileJob(g_renderPath.c_str(), L"wav", nullptr, kSeconds, nullptr));
  ASSERT_EQ(S_OK, CommandLine_QueueSaveAsJob(saved.c_str()));
  ASSERT_TRUE(PumpUntilIdle());
  ASSERT_EQ(1u, g_saved.size());
  EXPECT_EQ(saved, g_saved[0]);
  EXPECT_TRUE(g_renderWasThere[0]) << "the render came first";
  EXPECT_EQ(Mixdown(0, kRate), WaveData(g_renderPath)) << "no time text: the whole project";
}

struct HeardSurfaceModal final : IControlSurfaceModal {
  void ModalDialog(int open, int) override { heard.push_back(open); }
  std::vector<int> heard;
};

TEST_F(RenderFileJobTest, ARenderIsInProgressFromItsQueueingToItsEndAndAStopEndsIt) {
  ASSERT_NE(nullptr, ToneTrack(int64_t(kRate)));
  // A render of an earlier test whose end was told after its frame had gone
  // leaves the surfaces' state behind: a start and an end bring it in step
  // before the surfaces are listened to.
  App_RenderStarted();
  App_RenderFinished(nullptr);
  MSG pending;
  while (PeekMessageW(&pending, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&pending);
  HeardSurfaceModal modal;
  IControlSurfaceModal* kept = ControlSurface_InstallModal(&modal);
  const std::wstring path = TempPath(L"counted.wav"), saved = TempPath(L"counted.tav");
  ASSERT_EQ(S_OK, Render_QueueFileJob(path.c_str(), L"wav", nullptr, kSeconds, nullptr));
  EXPECT_EQ(App_GetRenderCount(), 1) << "counted from its queueing";
  ASSERT_EQ(S_OK, CommandLine_QueueSaveAsJob(saved.c_str()));
  EXPECT_EQ(App_GetRenderCount(), 1) << "a save is no render";
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(App_GetRenderCount(), 0);
  EXPECT_EQ(modal.heard, (std::vector<int>{1, 0})) << "the surfaces were held while it ran";
  EXPECT_EQ(Mixdown(0, kRate), WaveData(path));

  // The program's end: the job manager stops with a render not yet done.
  ASSERT_EQ(S_OK, Render_QueueFileJob(TempPath(L"left.wav").c_str(), L"wav", nullptr, kSeconds, nullptr));
  EXPECT_EQ(App_GetRenderCount(), 1);
  JobManager_SetFrameWindow(nullptr);
  JobManager_Stop();
  EXPECT_EQ(App_GetRenderCount(), 0) << "the stop ends its count";
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);  // the notices posted to the frame
  // The start and the end crossed on their way to the GUI thread: the
  // surfaces, never held for this one, hear nothing and are not left held.
  EXPECT_EQ(modal.heard, (std::vector<int>{1, 0}));
  ControlSurface_InstallModal(kept);
}

TEST_F(RenderFileJobTest, PublishingRendersWholeSecondsAndBadRequestsFail) {
  ASSERT_NE(nullptr, ToneTrack(2 * int64_t(kRate)));
  const std::wstring path = TempPath(L"published.wav");
  ASSERT_EQ(S_OK, Publish_QueuePreviewRender(path.c_str(), L"wav", L"Project Settings", 1, 1, nullptr));
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(Mixdown(kRate, kRate), WaveData(path)) << "one second from second one";
  EXPECT_EQ(E_INVALIDARG, Render_QueueFileJob(path.c_str(), L"wav", L"soon", kSeconds, nullptr))
      << "a time text that does not read queues nothing";
  const std::wstring none = TempPath(L"none.wav");
  boxes.clear();
  ASSERT_EQ(S_OK, Render_QueueFileJob(none.c_str(), L"wav;No Such Template", nullptr, kSeconds, nullptr));
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(none.c_str()));
  EXPECT_FALSE(boxes.empty()) << "the job's failure is reported";
}

}  // namespace
