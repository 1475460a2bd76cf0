// Tools > Render to New Track through the frame's command message: the time
// selection's mix is rendered to a new wave file, an audio track playing it
// starts at the selection, the file holds the engine's mixdown of the range
// sample for sample (read by ffmpeg and sox too, on the host, through the
// render peer check), and one Undo takes the track away again.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/audio/qzaudiosamples.h"
#include "kernel/vocabulary/commandids.h"
#include "kernel/vocabulary/results.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "media/mediarecord.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/services/audioengine.h"
#include "shell/files/renderjob.h"
#include "shell/jobs/jobmanager.h"
#include "shell/tests/frametransportfixture.h"
#include "model/services/timelineview.h"
#include "timeline/modelservices/timelineviewmodelservice.h"
#include "timeline/timequantize.h"

namespace {

using framefixture::FrameTransportFixture;

class RenderToNewTrackTest : public FrameTransportFixture {
 protected:
  void SetUp() override {
    FrameTransportFixture::SetUp();
    files.Install();
    ASSERT_TRUE(JobManager_IsStarted() || JobManager_Start());
    JobManager_SetFrameWindow(frame);
    project->audioProps->formatTag = WAVE_FORMAT_PCM;
    project->audioProps->bitDepth = 16;
    // The time selection as the program's timeline keeps it.
    ModelServices_SetTimelineView(TimelineView_ModelService());
  }
  void TearDown() override {
    Timeline_SetTimeSelection(0, 0);
    ModelServices_SetTimelineView(nullptr);
    JobManager_WaitIdle(FALSE);
    if (HWND progress = RenderJob_ProgressWindow()) DestroyWindow(progress);
    JobManager_SetFrameWindow(nullptr);
    JobManager_Stop();
    files.Restore();
    for (const std::wstring& path : made) DeleteFileW(path.c_str());
    FrameTransportFixture::TearDown();
  }
  framefixture::FileIOManagerScope files;
  std::vector<std::wstring> made;

  static std::vector<uint8_t> ReadAll(const std::wstring& path) {
    std::vector<uint8_t> bytes;
    FILE* f = _wfopen(path.c_str(), L"rb");
    if (!f) return bytes;
    uint8_t buffer[65536];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    fclose(f);
    return bytes;
  }
  static std::vector<uint8_t> WaveData(const std::vector<uint8_t>& bytes) {
    for (size_t at = 12; at + 8 <= bytes.size();) {
      uint32_t size = 0;
      memcpy(&size, bytes.data() + at + 4, 4);
      if (!memcmp(bytes.data() + at, "data", 4))
        return std::vector<uint8_t>(bytes.begin() + long(at + 8), bytes.begin() + long(std::min(bytes.size(), at + 8 + size)));
      at += 8 + size + (size & 1);
    }
    return {};
  }
  std::vector<uint8_t> Mixdown(int64_t frames, int64_t first) {
    const AudioEngine_RenderCallbacks* engine = AudioEngine_GetRenderCallbacks();
    EXPECT_TRUE(engine && engine->render);
    if (!engine || !engine->render) return {};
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
  // With TAVRO_RENDER_PEER_DIR set the file and the mixdown go there for the
  // host's check (shell/tests/realtimerenderpeer_check.sh), sox among them.
  static void HandToPeer(const std::wstring& path, int64_t frames, const std::vector<uint8_t>& expected) {
    wchar_t folder[MAX_PATH] = {};
    if (!GetEnvironmentVariableW(L"TAVRO_RENDER_PEER_DIR", folder, MAX_PATH)) return;
    const std::wstring base = std::wstring(folder) + L"\\render to new track";
    CopyFileW(path.c_str(), (base + L".wav").c_str(), FALSE);
    if (FILE* raw = _wfopen((base + L".raw").c_str(), L"wb")) {
      fwrite(expected.data(), 1, expected.size(), raw);
      fclose(raw);
    }
    if (FILE* expect = _wfopen((base + L".expect").c_str(), L"wb")) {
      std::fprintf(expect, "pcm_s16le %lld sox\n", static_cast<long long>(frames));
      fclose(expect);
    }
  }
};

TEST_F(RenderToNewTrackTest, TheSelectionsMixBecomesANewTrackAndUndoTakesItAway) {
  constexpr int64_t kFrames = 2 * int64_t(kRate);
  ASSERT_NE(nullptr, ToneTrack(kFrames));
  const int tracksBefore = Project_GetTrackCount(project);
  // Half a second from a quarter second in.
  const int64_t start = kSecond / 4, length = kSecond / 2;
  const int64_t first = kRate / 4, frames = kRate / 2;
  const std::vector<uint8_t> expected = Mixdown(frames, first);
  ASSERT_NE(std::vector<uint8_t>(expected.size(), 0), expected) << "the tone sounds in the range";
  Timeline_SetTimeSelection(start, length);
  const CommandOutcome outcome = Send(CMD_TOOLS_RENDER_TO_NEW);
  EXPECT_EQ(S_OK, outcome.result);
  ASSERT_EQ(tracksBefore + 1, Project_GetTrackCount(project)) << "a new track";
  QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, tracksBefore);
  ASSERT_NE(nullptr, track);
  EXPECT_EQ(QZTRACK_AUDIO, track->type);
  ASSERT_EQ(1, track->events->count);
  QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, 0);
  ASSERT_NE(nullptr, event);
  EXPECT_EQ(start, event->start);
  EXPECT_EQ(length, event->length);
  QZTAKE* take = event->activeTake;
  ASSERT_NE(nullptr, take);
  ASSERT_NE(nullptr, take->media);
  const std::wstring path = take->media->path;
  made.push_back(path);
  EXPECT_NE(std::wstring::npos, path.find(L".wav"));
  const std::vector<uint8_t> data = WaveData(ReadAll(path));
  ASSERT_EQ(expected.size(), data.size());
  EXPECT_TRUE(expected == data) << "sample for sample the mixdown of the range";
  HandToPeer(path, frames, expected);
  // One undo step: the track goes, the file stays for a redo.
  EXPECT_EQ(S_OK, Send(CMD_EDIT_UNDO).result);
  EXPECT_EQ(tracksBefore, Project_GetTrackCount(project));
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(path.c_str()));
  for (const std::wstring& box : boxes) ADD_FAILURE() << std::string(box.begin(), box.end());
}

TEST_F(RenderToNewTrackTest, TheCommandIsGreyWithNothingToRender) {
  EXPECT_EQ(0, Project_GetTrackCount(project));
  const CommandOutcome outcome = Send(CMD_TOOLS_RENDER_TO_NEW);
  EXPECT_NE(S_OK, outcome.result);
  EXPECT_EQ(0, Project_GetTrackCount(project)) << "no track made";
}

}  // namespace
