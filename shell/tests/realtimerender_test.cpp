// Tools > Render in Real Time through the frame: the project plays through
// the live output on the clocked silent output, and the wave file it leaves
// holds exactly what the engine mixes for that range (the mixdown of the
// same blocks), in the project's sample format; the menu item follows the
// render's state. With TAVRO_RENDER_PEER_DIR set, each file is copied there
// with its expected samples for the peer check (tests/realtimerenderpeer_check.sh).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "audio/hostmixerlive.h"
#include "audio/hostmixerrealtime.h"
#include "kernel/audio/qzaudiosamples.h"
#include "kernel/mixer/qzrealtimerender.h"
#include "kernel/vocabulary/commandids.h"
#include "shell/app/programstate.h"
#include "shell/jobs/donebar.h"
#include "shell/jobs/job.h"
#include "shell/jobs/jobmanager.h"
#include "shell/transport/realtimerender.h"
#include "shell/transport/realtimerenderdialog.h"
#include "shell/transport/realtimerenderjob.h"
#include "shell/tests/barskin.h"
#include "shell/tests/frametransportfixture.h"

namespace {

using framefixture::FrameTransportFixture;

struct WaveFile {
  WAVEFORMATEX format{};
  std::vector<uint8_t> data;
};

// The format and data chunks of a RIFF/WAVE file; false when it has none.
bool ReadWave(const std::wstring& path, WaveFile* wave) {
  FILE* f = _wfopen(path.c_str(), L"rb");
  if (!f) return false;
  std::vector<uint8_t> bytes;
  uint8_t buffer[65536];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  fclose(f);
  if (bytes.size() < 12 || memcmp(bytes.data(), "RIFF", 4) || memcmp(bytes.data() + 8, "WAVE", 4)) return false;
  bool haveFormat = false, haveData = false;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    uint32_t size = 0;
    memcpy(&size, bytes.data() + at + 4, 4);
    const uint8_t* body = bytes.data() + at + 8;
    if (at + 8 + size > bytes.size()) return false;
    if (!memcmp(bytes.data() + at, "fmt ", 4)) {
      memcpy(&wave->format, body, std::min<size_t>(size, sizeof(PCMWAVEFORMAT)));
      haveFormat = true;
    } else if (!memcmp(bytes.data() + at, "data", 4)) {
      wave->data.assign(body, body + size);
      haveData = true;
    }
    at += 8 + size + (size & 1);
  }
  return haveFormat && haveData;
}

class RealTimeRenderTest : public FrameTransportFixture {
 protected:
  void SetUp() override {
    FrameTransportFixture::SetUp();
    g_appPrefs.playPastEndOfProject = 0;  // the render's playback ends with the project
    g_appPrefs.audioQuickFadeOn = 0;
  }
  // The Tools popup of the frame's menu, opened as the user opens it.
  HMENU OpenTools() {
    HMENU bar = GetMenu(frame);
    for (int i = 0; i < GetMenuItemCount(bar); ++i) {
      HMENU popup = GetSubMenu(bar, i);
      if (GetMenuState(popup, CMD_TOOLS_RENDER_IN_REAL_TIME, MF_BYCOMMAND) != UINT(-1)) {
        SendMessageW(frame, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), MAKELPARAM(i, FALSE));
        return popup;
      }
    }
    return nullptr;
  }
  UINT ItemStateNow() {
    HMENU tools = OpenTools();
    return tools ? GetMenuState(tools, CMD_TOOLS_RENDER_IN_REAL_TIME, MF_BYCOMMAND) & (MF_GRAYED | MF_CHECKED) : UINT(-1);
  }
  // The item's state, the same whichever path behaviour shapes the menu
  // (each leaves other items in or out of it).
  UINT ItemState() {
    const int32_t kept = g_appPrefs.editing.legacyPathBehavior;
    g_appPrefs.editing.legacyPathBehavior = 1;
    const UINT legacy = ItemStateNow();
    g_appPrefs.editing.legacyPathBehavior = 0;
    const UINT current = ItemStateNow();
    g_appPrefs.editing.legacyPathBehavior = kept;
    EXPECT_EQ(legacy, current) << "the item with the legacy path behaviour and without";
    return legacy;
  }
  // What the engine mixes for the project's first `frames` frames, in the file's sample type.
  // The project's mix as a render to a file makes it: its reads wait for
  // the media (a live mix plays silence where a read on a loaded machine is
  // late, which the real-time render's own reads are not).
  std::vector<uint8_t> Mixdown(int64_t frames, const WAVEFORMATEX& format) {
    EngineMixdown_Reset();
    const AudioEngine_RenderCallbacks* mix = EngineMixdown_Callbacks();
    const QzSampleType type = QzAudio_GetSampleType(&format);
    std::vector<uint8_t> out(size_t(frames) * format.nBlockAlign);
    std::vector<float> block(size_t(2) * 4096);
    for (int64_t at = 0; at < frames; at += 4096) {
      const int32_t n = int32_t(std::min<int64_t>(4096, frames - at));
      EXPECT_EQ(S_OK, mix->render(nullptr, project, 0, at, block.data(), n, 2));
      EXPECT_EQ(S_OK, QzAudio_Copy(out.data() + size_t(at) * format.nBlockAlign, type, block.data(), QZSAMPLE_FLOAT32,
                                   uint32_t(n), 2, 1.0f));
    }
    if (mix->finished) mix->finished(project);
    EngineMixdown_Reset();
    return out;
  }
  // Hands the file and its expected samples to the peer check.
  static void HandToPeer(const std::string& name, const std::wstring& path, const char* codec, int64_t frames,
                         const std::vector<uint8_t>& expected) {
    wchar_t folder[MAX_PATH] = {};
    if (!GetEnvironmentVariableW(L"TAVRO_RENDER_PEER_DIR", folder, MAX_PATH)) return;
    const std::wstring base = std::wstring(folder) + L"\\" + std::wstring(name.begin(), name.end());
    CopyFileW(path.c_str(), (base + L".wav").c_str(), FALSE);
    if (FILE* raw = _wfopen((base + L".raw").c_str(), L"wb")) {
      fwrite(expected.data(), 1, expected.size(), raw);
      fclose(raw);
    }
    if (FILE* expect = _wfopen((base + L".expect").c_str(), L"wb")) {
      std::fprintf(expect, "%s %lld\n", codec, static_cast<long long>(frames));
      fclose(expect);
    }
  }
  // Runs the command as the menu sends it and waits for its playback to end.
  HRESULT RenderTo(const std::wstring& path) {
    chosenPath = path;
    const HRESULT hr = Send(CMD_TOOLS_RENDER_IN_REAL_TIME).result;
    return hr;
  }
};

TEST_F(RealTimeRenderTest, TheFileHoldsTheMixdownOfThePlayedProjectInItsSampleFormat) {
  struct Case {
    const char* name;
    uint16_t tag;
    uint32_t bits;
    const char* codec;  // what the peer must read
  };
  const Case cases[] = {
      {"pcm16", WAVE_FORMAT_PCM, 16, "pcm_s16le"},
      {"pcm24", WAVE_FORMAT_PCM, 24, "pcm_s24le"},
      {"float32", WAVE_FORMAT_IEEE_FLOAT, 32, "pcm_f32le"},
  };
  constexpr int64_t kFrames = kRate / 2;
  ASSERT_NE(nullptr, ToneTrack(kFrames));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    project->audioProps->formatTag = c.tag;
    project->audioProps->bitDepth = c.bits;
    EXPECT_EQ(0u, ItemState()) << "enabled and unchecked while nothing renders";
    // The name the user typed gets the wave extension.
    const std::wstring typed = TempPath((std::wstring(c.name, c.name + strlen(c.name)) + L".out").c_str());
    const std::wstring path = TempPath((std::wstring(c.name, c.name + strlen(c.name)) + L".wav").c_str());
    ASSERT_EQ(S_OK, RenderTo(typed));
    EXPECT_TRUE(HostMixer_IsRealTimeRendering());
    EXPECT_EQ(UINT(MF_GRAYED | MF_CHECKED), ItemState()) << "checked while it renders";
    HWND dialog = RealTimeRenderDialog_Get();
    ASSERT_NE(nullptr, dialog) << "the progress dialog is up";
    wchar_t title[MAX_PATH] = {};
    GetDlgItemTextW(dialog, kRenderDialogTitle, title, MAX_PATH);
    EXPECT_EQ(L"Rendering " + std::wstring(c.name, c.name + strlen(c.name)) + L".wav", std::wstring(title));
    ASSERT_TRUE(Pump([] { return Stopped() && !HostMixer_HasRealTimeRender(); }));
    // The first case closes by itself when done (the setting Render As
    // shares); the others stay in their completed state until Close.
    const bool closeWhenDone = &c == &cases[0];
    RenderDialog_SetCloseWhenDone(closeWhenDone);
    SendMessageW(dialog, WM_TIMER, 1, 0);
    if (closeWhenDone) {
      EXPECT_TRUE(Pump([&] { return !IsWindow(dialog); })) << "the dialog closes once the render ended";
    } else {
      ASSERT_TRUE(IsWindow(dialog));
      EXPECT_TRUE(RealTimeRenderDialog_IsCompleted(dialog));
      for (int id : {kRenderDialogOpen, kRenderDialogOpenFolder, kRenderDialogCloseWhenDone}) {
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, id))) << id;
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, id))) << id;
      }
      // The box reads the setting; clicking it switches the setting.
      EXPECT_EQ(BST_UNCHECKED, IsDlgButtonChecked(dialog, kRenderDialogCloseWhenDone));
      SendMessageW(GetDlgItem(dialog, kRenderDialogCloseWhenDone), BM_CLICK, 0, 0);
      EXPECT_TRUE(RenderDialog_CloseWhenDone());
      SendMessageW(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
      EXPECT_FALSE(IsWindow(dialog)) << "Close closes it";
      EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(path.c_str())) << "and keeps the file";
    }
    RenderDialog_SetCloseWhenDone(FALSE);
    EXPECT_FALSE(HostMixer_IsRealTimeRendering());
    EXPECT_EQ(0u, ItemState());
    int64_t frames = -1;
    EXPECT_EQ(S_OK, HostMixer_GetRealTimeRenderResult(&frames));
    EXPECT_EQ(kFrames, frames) << "the file keeps the project's length";

    WaveFile wave;
    ASSERT_TRUE(ReadWave(path, &wave));
    EXPECT_EQ(c.tag, wave.format.wFormatTag);
    EXPECT_EQ(2, wave.format.nChannels);
    EXPECT_EQ(kRate, wave.format.nSamplesPerSec);
    EXPECT_EQ(c.bits, wave.format.wBitsPerSample);
    const std::vector<uint8_t> expected = Mixdown(kFrames, wave.format);
    ASSERT_EQ(expected.size(), wave.data.size());
    size_t differing = 0, first = SIZE_MAX;
    for (size_t i = 0; i < expected.size(); ++i)
      if (expected[i] != wave.data[i] && differing++ == 0) first = i;
    EXPECT_EQ(0u, differing) << "first differing byte " << first << " (frame " << first / wave.format.nBlockAlign << ")";
    // The tone is there: not a file of silence.
    EXPECT_NE(std::vector<uint8_t>(expected.size(), 0), expected);
    HandToPeer(c.name, path, c.codec, kFrames, expected);
  }
  for (const std::wstring& box : boxes) ADD_FAILURE() << std::string(box.begin(), box.end());
}

TEST_F(RealTimeRenderTest, AStopByTheUserLeavesTheFileCompleteUpToTheStop) {
  constexpr int64_t kFrames = 8 * int64_t(kRate);
  ASSERT_NE(nullptr, ToneTrack(kFrames));
  const std::wstring path = TempPath(L"stopped.wav");
  ASSERT_EQ(S_OK, RenderTo(path));
  ASSERT_TRUE(PumpBlocks(40));
  // The dialog's done bar shows how much of the range has played.
  HWND dialog = RealTimeRenderDialog_Get();
  ASSERT_NE(nullptr, dialog);
  int64_t before = 0, after = 0, total = 0;
  ASSERT_EQ(S_OK, HostMixer_GetRealTimeRenderProgress(&before, &total));
  EXPECT_EQ(kFrames, total);
  SendMessageW(dialog, WM_TIMER, 1, 0);
  ASSERT_EQ(S_OK, HostMixer_GetRealTimeRenderProgress(&after, &total));
  const LRESULT shown = SendMessageW(GetDlgItem(dialog, kRenderDialogDoneBar), DONEBAR_GETPOS, 0, 0);
  EXPECT_GE(shown, RealTimeRender_Percent(before, total));
  EXPECT_LE(shown, RealTimeRender_Percent(after, total));
  ASSERT_EQ(S_OK, Send(CMD_TRANSPORT_STOP).result);
  ASSERT_TRUE(Pump([] { return Stopped() && !HostMixer_HasRealTimeRender(); }));
  int64_t frames = -1;
  EXPECT_EQ(S_OK, HostMixer_GetRealTimeRenderResult(&frames));
  // Everything played up to the stop, a whole number of the clock's blocks.
  EXPECT_GE(frames, 40 * int64_t(QZTRANSPORT_BLOCK));
  EXPECT_LT(frames, kFrames);
  EXPECT_EQ(0, frames % QZTRANSPORT_BLOCK);
  WaveFile wave;
  ASSERT_TRUE(ReadWave(path, &wave));
  ASSERT_EQ(size_t(frames) * wave.format.nBlockAlign, wave.data.size());
  EXPECT_TRUE(Mixdown(frames, wave.format) == wave.data);
}

TEST_F(RealTimeRenderTest, TheRenderIsRefusedWhileItCannotRunAndACancelledChoiceStartsNothing) {
  ASSERT_NE(nullptr, ToneTrack(kRate));
  struct Case {
    const char* name;
    std::function<void()> arrange, restore;
  };
  const Case cases[] = {
      {"a 5.1 master", [&] { project->audioProps->masterBusMode = 2; }, [&] { project->audioProps->masterBusMode = 1; }},
      {"playing",
       [&] {
         ASSERT_EQ(S_OK, TransportClient_Play(project, 0, -1, -1, -1, QZTF_TIME, FALSE, 1.0, nullptr));
         ASSERT_TRUE(Pump([] { return Playing(); }));
       },
       [&] {
         TransportClient_Stop(project, -1, QZTF_TIME);
         ASSERT_TRUE(Pump([] { return Stopped(); }));
       }},
      {"no host mixer", [&] { HostMixer_Shutdown(); }, [&] { ASSERT_EQ(S_OK, HostMixer_Create(engine, FALSE)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    EXPECT_EQ(UINT(MF_GRAYED), ItemState());
    const std::wstring path = TempPath(L"refused.wav");
    const int before = dialogs;
    EXPECT_EQ(1, RenderTo(path)) << "nothing is done";
    EXPECT_EQ(before, dialogs) << "no file is asked for";
    EXPECT_FALSE(HostMixer_HasRealTimeRender());
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(path.c_str()));
    c.restore();
  }
  // The user cancels the file dialog: nothing plays, no file is made.
  EXPECT_EQ(1, RenderTo(L""));
  EXPECT_FALSE(Playing());
  EXPECT_FALSE(HostMixer_HasRealTimeRender());
  // A file that cannot be made is the failure, shown in the error box.
  boxes.clear();
  EXPECT_TRUE(FAILED(RenderTo(tempFolder + L"no such folder\\x.wav")));
  EXPECT_FALSE(Playing());
  EXPECT_FALSE(HostMixer_IsRealTimeRendering());
  EXPECT_EQ(1u, boxes.size());
}

// Cancel stops the play and deletes the file; while the dialog is up it is
// the program's modeless dialog (its keys), and gives the keys back.
TEST_F(RealTimeRenderTest, CancelInTheDialogStopsPlaybackAndDeletesTheFile) {
  ASSERT_NE(nullptr, ToneTrack(8 * int64_t(kRate)));
  const std::wstring path = TempPath(L"cancelled.wav");
  ASSERT_EQ(S_OK, RenderTo(path));
  ASSERT_TRUE(PumpBlocks(20));
  HWND dialog = RealTimeRenderDialog_Get();
  ASSERT_NE(nullptr, dialog);
  EXPECT_EQ(App_GetModelessDialog(), dialog) << "its keys go through the dialog manager";
  SendMessageW(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
  EXPECT_FALSE(IsWindow(dialog));
  EXPECT_EQ(App_GetModelessDialog(), nullptr) << "the keys given back";
  EXPECT_FALSE(HostMixer_HasRealTimeRender());
  EXPECT_FALSE(HostMixer_IsRealTimeRendering());
  ASSERT_TRUE(Pump([] { return Stopped(); }));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(path.c_str())) << "a cancelled render leaves no file";
}

// With the job manager running the render is a job of it: the rendering of
// the named file, its share done rising as the project plays, until the
// file is complete; a cancel through the job manager ends the render and
// deletes the file.
TEST_F(RealTimeRenderTest, TheRenderIsAJobOfTheJobManagerThatACancelThroughItEnds) {
  ASSERT_EQ(1, JobManager_Start());
  JobManager_SetFrameWindow(frame);
  struct StopJobs {
    ~StopJobs() { JobManager_Stop(); }
  } stopJobs;
  constexpr int64_t kFrames = 2 * int64_t(kRate);
  ASSERT_NE(nullptr, ToneTrack(kFrames));
  const std::wstring path = TempPath(L"job.wav");
  ASSERT_EQ(S_OK, RenderTo(path));
  Job* job = RealTimeRenderJob_Current();
  ASSERT_NE(nullptr, job);
  wchar_t title[MAX_PATH] = {};
  job->titleFormatter(job, title, MAX_PATH);
  EXPECT_STREQ(L"Rendering job.wav", title);
  int percent = -1;
  ASSERT_TRUE(Pump([&] {
    Job* running = nullptr;
    JobManager_GetStatus(&running, &percent, nullptr, nullptr, nullptr, nullptr, nullptr);
    return running == job && percent > 0;
  })) << "the running job's share done: " << percent;
  ASSERT_TRUE(Pump([] { return Stopped() && !RealTimeRenderJob_Current() && !JobManager_IsBusy(); }));
  WaveFile wave;
  ASSERT_TRUE(ReadWave(path, &wave));
  EXPECT_EQ(size_t(kFrames) * wave.format.nBlockAlign, wave.data.size()) << "the job ended with the whole file";

  const std::wstring cancelled = TempPath(L"job cancelled.wav");
  ASSERT_NE(nullptr, ToneTrack(8 * int64_t(kRate)));
  ASSERT_EQ(S_OK, RenderTo(cancelled));
  job = RealTimeRenderJob_Current();
  ASSERT_NE(nullptr, job);
  ASSERT_TRUE(PumpBlocks(10));
  ASSERT_TRUE(JobManager_CancelJob(job));
  ASSERT_TRUE(Pump([] { return Stopped() && !RealTimeRenderJob_Current() && !HostMixer_HasRealTimeRender(); }));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(cancelled.c_str())) << "a cancelled render leaves no file";
  EXPECT_TRUE(Pump([] { return RealTimeRenderDialog_Get() == nullptr; })) << "the dialog goes with the render";
}

// A job queued before the render holds it back: the render's job waits its
// turn with nothing playing and no file made, and its playback starts once
// the job before it is done. One cancelled while it waits starts nothing; one
// whose turn finds the project unable to render in real time (a 5.1 master
// set meanwhile) shows the failure and makes no file.
TEST_F(RealTimeRenderTest, TheRenderWaitsForTheJobsQueuedBeforeIt) {
  ASSERT_EQ(1, JobManager_Start());
  JobManager_SetFrameWindow(frame);
  struct StopJobs {
    ~StopJobs() { JobManager_Stop(); }
  } stopJobs;
  constexpr int64_t kFrames = int64_t(kRate);
  ASSERT_NE(nullptr, ToneTrack(kFrames));
  // A job ahead that runs until it is let go.
  static HANDLE release = nullptr;
  release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(nullptr, release);
  struct CloseRelease {
    ~CloseRelease() {
      SetEvent(release);
      CloseHandle(release);
      release = nullptr;
    }
  } closeRelease;
  auto queueAhead = [this] {
    Job* ahead = Job_Alloc(sizeof(Job));
    ASSERT_NE(nullptr, ahead);
    ahead->procedure = [](Job* job, int phase) -> HRESULT {
      if (phase == JOB_PHASE_RUN) WaitForSingleObject(release, INFINITE);
      return job->result;
    };
    ASSERT_EQ(S_OK, JobManager_Queue(ahead));
    ASSERT_TRUE(Pump([] {
      Job* running = nullptr;
      JobManager_GetStatus(&running, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
      return running != nullptr;
    }));
  };
  struct Case {
    const char* name;
    std::function<void(Job*)> meanwhile;  // while the render's job waits
    bool renders;
    size_t boxes;  // error boxes shown
  };
  const Case cases[] = {
      {"its turn comes", [](Job*) {}, true, 0},
      {"cancelled while it waits", [](Job* job) { EXPECT_TRUE(JobManager_CancelJob(job)); }, false, 0},
      {"a 5.1 master by its turn", [&](Job*) { project->audioProps->masterBusMode = 2; }, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetEvent(release);
    ASSERT_NO_FATAL_FAILURE(queueAhead());
    const std::wstring path = TempPath((std::wstring(L"queued ") + std::wstring(c.name, c.name + strlen(c.name)) +
                                        L".wav").c_str());
    boxes.clear();
    ASSERT_EQ(S_OK, RenderTo(path));
    Job* job = RealTimeRenderJob_Current();
    ASSERT_NE(nullptr, job) << "the render is queued as a job";
    EXPECT_EQ(1, RenderTo(TempPath(L"second.wav"))) << "a second render is refused while one waits";
    ASSERT_TRUE(PumpBlocks(10));
    EXPECT_FALSE(Playing()) << "nothing plays while the job before it runs";
    EXPECT_FALSE(HostMixer_HasRealTimeRender());
    EXPECT_EQ(nullptr, RealTimeRenderDialog_Get());
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(path.c_str())) << "no file yet";
    c.meanwhile(job);
    SetEvent(release);
    if (c.renders) {
      ASSERT_TRUE(Pump([] { return Playing(); })) << "its playback starts at its turn";
    }
    ASSERT_TRUE(Pump([] { return Stopped() && !RealTimeRenderJob_Current() && !JobManager_IsBusy(); }));
    project->audioProps->masterBusMode = 1;
    EXPECT_EQ(c.boxes, boxes.size()) << "a render that cannot start says so";
    if (!c.renders) {
      EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(path.c_str())) << "no file is made";
      EXPECT_FALSE(HostMixer_HasRealTimeRender());
      continue;
    }
    WaveFile wave;
    ASSERT_TRUE(ReadWave(path, &wave));
    ASSERT_EQ(size_t(kFrames) * wave.format.nBlockAlign, wave.data.size()) << "the whole project";
    EXPECT_TRUE(Mixdown(kFrames, wave.format) == wave.data) << "the file is the mix from the project's start";
    if (HWND dialog = RealTimeRenderDialog_Get()) SendMessageW(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
  }
}

// A skin that skins dialog controls reaches the dialog's bar: the bar's
// fill, the percentage in the skin's text colour.
TEST_F(RealTimeRenderTest, UnderASkinTheDialogsBarShowsTheSkinsFillAndText) {
  BarSkin skin;
  ASSERT_NO_FATAL_FAILURE(skin.Load());
  ASSERT_NE(nullptr, ToneTrack(8 * int64_t(kRate)));
  const std::wstring path = TempPath(L"skinned.wav");
  ASSERT_EQ(S_OK, RenderTo(path));
  ASSERT_TRUE(PumpBlocks(20));
  HWND dialog = RealTimeRenderDialog_Get();
  ASSERT_NE(nullptr, dialog);
  HWND bar = GetDlgItem(dialog, kRenderDialogDoneBar);
  RECT client{};
  GetClientRect(bar, &client);
  ::Canvas canvas(client.right, client.bottom);
  SendMessageW(bar, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.Dc()), PRF_CLIENT);
  EXPECT_EQ(BarSkin::kBar, canvas.At(0, 0));
  EXPECT_EQ(BarSkin::kBar, canvas.At(client.right - 1, client.bottom - 1));
  EXPECT_GT(canvas.Count(BarSkin::kInk), 0) << "the percentage";
  const int done = static_cast<int>(SendMessageW(bar, DONEBAR_GETPOS, 0, 0));
  int chunks = 0;
  for (int x = 0; x < client.right; ++x) chunks += canvas.At(x, 1) == BarSkin::kChunk;
  EXPECT_EQ((client.right - 2) * done / 100, chunks) << done << " % done";
  SendMessageW(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
  EXPECT_FALSE(IsWindow(dialog));
  ASSERT_TRUE(Pump([] { return Stopped(); }));
}

TEST(RealTimeRenderProgress, PercentAndEstimateFollowTheirRules) {
  struct Percent {
    int64_t played, total;
    int percent;
  };
  const Percent percents[] = {{0, 0, 100}, {50, 100, 50}, {1, 3, 33}, {2, 3, 67}, {150, 100, 100}, {0, 100, 0}};
  for (const Percent& p : percents)
    EXPECT_EQ(p.percent, RealTimeRender_Percent(p.played, p.total)) << p.played << "/" << p.total;
  struct Estimate {
    int64_t elapsed;
    double fraction;
    int64_t total;
  };
  // Until 4 % are done the estimate is the elapsed time over 0.04.
  const Estimate estimates[] = {{1000, 0.0, 25000}, {1000, 0.02, 25000}, {1000, 0.04, 25000}, {1000, 0.5, 2000},
                                {1000, 1.0, 0}};
  for (const Estimate& e : estimates)
    EXPECT_EQ(e.total, RealTimeRender_EstimateTotal(e.elapsed, e.fraction)) << e.fraction;
}

}  // namespace
