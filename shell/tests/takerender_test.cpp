// Take render through the timeline's event command and the non-real-time
// effects dialog driven by the mouse: the selected event's take is rendered
// through the chosen plug-in into a new wave file that becomes its active
// take in one undo step. The project's mixdown afterwards is the mixdown
// before through the plug-in, sample for sample (sox and ffmpeg check the
// file too, on the host, through the render peer check); Undo gives the old
// take back. Names of new takes skip what the folder holds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/audio/qzaudiofx.h"
#include "kernel/audio/qzaudiosamples.h"
#include "kernel/base/qzrefcounted.h"
#include "kernel/vocabulary/commandids.h"
#include "kernel/vocabulary/results.h"
#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/take.h"
#include "model/services/audioengine.h"
#include "shell/app/framecontext.h"
#include "shell/files/render/nonrealtimefxdialog.h"
#include "shell/files/render/takemarkers.h"
#include "shell/files/render/takerender.h"
#include "shell/jobs/jobmanager.h"
#include "shell/tests/frametransportfixture.h"
#include "timeline/edit/maintimeline.h"
#include "timeline/view/layout/trackviewselection.h"
#include "ui/tests/dialogdriver.h"

namespace {

using framefixture::FrameTransportFixture;
using D = DialogDriver;

// {2F6C4E10-8A3B-4D57-9E21-6B0C1A7D3E54}
const CLSID kHalfGain = {0x2f6c4e10, 0x8a3b, 0x4d57, {0x9e, 0x21, 0x6b, 0x0c, 0x1a, 0x7d, 0x3e, 0x54}};

// The processing callback works in place: it ignores the separate input pointer and scales the
// interleaved samples in data. Halving a float is exact at these levels, so the test can predict
// the plug-in's output and compare it bit for bit.
void HalfGain(const float*, float* data, uint32_t frames, uint32_t channels, uint32_t) {
  for (uint32_t i = 0; i < frames * channels; ++i) data[i] *= 0.5f;
}

// Prepares what a take render needs around the transport fixture: the job manager with a frame
// window, 16-bit PCM project audio, a folder for new files, the registered plug-in and the render
// commands. The tests then send commands to the frame and pump messages until the render is over.
class TakeRenderTest : public FrameTransportFixture {
 protected:
  void SetUp() override {
    FrameTransportFixture::SetUp();
    files.Install();
    // The manager may already be running, in which case it is not started a second time.
    ASSERT_TRUE(JobManager_IsStarted() || JobManager_Start());
    JobManager_SetFrameWindow(frame);
    // The project format has to match the PCM16 that Mixdown produces, since the tests compare the
    // wave file's data with it byte by byte.
    project->audioProps->formatTag = WAVE_FORMAT_PCM;
    project->audioProps->bitDepth = 16;
    lstrcpynW(g_appPrefs.recordPath, tempFolder.c_str(), 260);
    // The dialog driver finds the plug-in by this display name in the list, so the two strings
    // must stay equal.
    ASSERT_EQ(S_OK, QzPlugIn_RegisterClass(kHalfGain, L"Half Gain", 0, FALSE, &HalfGain));
    TakeRender_InstallCommands(true);
  }
  // The commands go first, so no new render can be asked for during the teardown. The job manager
  // is idle before it loses its frame window and stops, and the rendered files are deleted before
  // the base fixture tears down.
  void TearDown() override {
    TakeRender_InstallCommands(false);
    QzPlugIn_UnregisterClass(kHalfGain);
    JobManager_WaitIdle(FALSE);
    JobManager_SetFrameWindow(nullptr);
    JobManager_Stop();
    files.Restore();
    for (const std::wstring& path : made) DeleteFileW(path.c_str());
    FrameTransportFixture::TearDown();
  }
  // The render goes on after the command has returned, and this thread owns the frame window, so
  // messages must be dispatched while waiting. Returns false when the time is up. The unsigned
  // tick difference stays right when GetTickCount wraps.
  bool PumpUntilIdle(DWORD ms = 60000) {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < ms) {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
      // Both counts must be clear: an idle job manager alone does not say that every take render
      // has finished.
      if (!JobManager_IsBusy() && !TakeRender_RunningCount()) return true;
      Sleep(5);
    }
    return false;
  }
  // Renders the project from its start through the engine's callbacks, as stereo float, and
  // converts the whole to PCM16 at unity gain. The result holds four bytes a frame, the same
  // layout as the data of a 16-bit stereo wave file.
  std::vector<uint8_t> Mixdown(int64_t frames) {
    const AudioEngine_RenderCallbacks* engine = AudioEngine_GetRenderCallbacks();
    std::vector<float> mix(size_t(frames) * 2, 0.0f);
    for (int64_t at = 0; at < frames; at += 4096) {
      // The last block is cut to what is left: 10000 frames are asked for as 4096, 4096 and 1808.
      const int32_t n = int32_t(std::min<int64_t>(4096, frames - at));
      EXPECT_EQ(S_OK, engine->render(nullptr, project, -1, at, &mix[size_t(at) * 2], n, 2));
    }
    // The finished callback is optional, and it comes once after the last block, not after each
    // one.
    if (engine->finished) engine->finished(project);
    std::vector<uint8_t> out(size_t(frames) * 4);
    EXPECT_EQ(S_OK, QzAudio_Copy(out.data(), QZSAMPLE_PCM16, mix.data(), QZSAMPLE_FLOAT32, uint32_t(frames), 2, 1.0f));
    return out;
  }
  // A file that can't be opened reads as empty, so the caller's size check reports it.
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
  // Walks the RIFF chunks and returns the contents of the first "data" chunk, or nothing when
  // there is none. Other chunks may stand before it, so a fixed offset of 44 would not do.
  static std::vector<uint8_t> WaveData(const std::vector<uint8_t>& bytes) {
    // The first chunk follows the 12 bytes of "RIFF", the size and "WAVE". A chunk header needs 8
    // bytes, so a shorter rest ends the walk.
    for (size_t at = 12; at + 8 <= bytes.size();) {
      uint32_t size = 0;
      std::memcpy(&size, bytes.data() + at + 4, 4);
      if (!std::memcmp(bytes.data() + at, "data", 4))
        return std::vector<uint8_t>(bytes.begin() + long(at + 8), bytes.begin() + long(std::min(bytes.size(), at + 8 + size)));
      // Chunks are padded to an even length that their size field leaves out: a size of 5 moves on
      // by 8 + 5 + 1 = 14 bytes.
      at += 8 + size + (size & 1);
    }
    return {};
  }
  // With TAVRO_RENDER_PEER_DIR set the take and the mixdown it must equal go
  // there for the host's check (shell/tests/realtimerenderpeer_check.sh), sox among them.
  static void HandToPeer(const std::wstring& path, int64_t frames, const std::vector<uint8_t>& expected) {
    wchar_t folder[MAX_PATH] = {};
    if (!GetEnvironmentVariableW(L"TAVRO_RENDER_PEER_DIR", folder, MAX_PATH)) return;
    const std::wstring base = std::wstring(folder) + L"\\take render";
    // FALSE lets the copy replace the one of an earlier run.
    CopyFileW(path.c_str(), (base + L".wav").c_str(), FALSE);
    if (FILE* raw = _wfopen((base + L".raw").c_str(), L"wb")) {
      fwrite(expected.data(), 1, expected.size(), raw);
      fclose(raw);
    }
    if (FILE* expect = _wfopen((base + L".expect").c_str(), L"wb")) {
      // One line for the check: the sample format, the number of frames and the tool to use.
      std::fprintf(expect, "pcm_s16le %lld sox\n", static_cast<long long>(frames));
      fclose(expect);
    }
  }
  framefixture::FileIOManagerScope files;
  // Paths of rendered takes, for TearDown to delete. A test adds its path before it checks the
  // contents, so a failed check leaves no file behind.
  std::vector<std::wstring> made;
};

TEST_F(TakeRenderTest, TheSelectedEventsTakeIsRenderedThroughThePluginIntoANewActiveTake) {
  constexpr int64_t kFrames = kRate;
  QZTRACK* track = ToneTrack(kFrames);
  ASSERT_NE(nullptr, track);
  QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, 0);
  QZTAKE* before = event->activeTake;
  // Taken before the command, because the render changes which take the project plays.
  const std::vector<uint8_t> original = Mixdown(kFrames);
  // The mix through the plug-in, as the new take must play it.
  std::vector<int16_t> halved(original.size() / 2);
  // The expected samples start from the mix already rounded to 16 bits, not from the engine's
  // floats. A sample of 1001 becomes 500.5 / 32768, between two steps, and QzAudio_Copy decides
  // how it is rounded.
  std::memcpy(halved.data(), original.data(), original.size());
  std::vector<float> asFloat(halved.size());
  for (size_t i = 0; i < halved.size(); ++i) asFloat[i] = float(halved[i]) / 32768.0f * 0.5f;
  std::vector<uint8_t> expected(original.size());
  ASSERT_EQ(S_OK, QzAudio_Copy(expected.data(), QZSAMPLE_PCM16, asFloat.data(), QZSAMPLE_FLOAT32, uint32_t(kFrames), 2,
                               1.0f));
  // The command works on the selected events, so without this there would be no take to render.
  ASSERT_EQ(S_OK, Send(CMD_EDIT_SELECT_ALL).result);
  ASSERT_GT(TrackView_GetSelectedEventCount(Frame_GetContext()->timeline->ctx), 0);
  int chain = 0;
  // The driver must exist before the command is sent, because the dialog opens and closes inside
  // Send. Its steps add the plug-in, read the chain's length once the click has been handled, and
  // press the default button.
  D driver({[](HWND d) {
              HWND list = GetDlgItem(d, IDC_NONREALTIME_PLUGINS);
              const int n = int(SendMessageW(list, LB_GETCOUNT, 0, 0));
              for (int i = 0; i < n; ++i) {
                wchar_t name[128] = {};
                SendMessageW(list, LB_GETTEXT, WPARAM(i), LPARAM(name));
                if (!wcscmp(name, L"Half Gain")) SendMessageW(list, LB_SETCURSEL, WPARAM(i), 0);
              }
              D::Click(d, IDC_NONREALTIME_ADD);
            },
            [&](HWND d) { chain = int(SendDlgItemMessageW(d, IDC_NONREALTIME_CHAIN, LB_GETCOUNT, 0, 0)); },
            [](HWND d) { D::Click(d, IDC_NONREALTIME_DEFAULT); }});
  const CommandOutcome outcome = Send(CMD_TOOLS_AUDIO_APPLY_EVENT_FX);
  EXPECT_TRUE(driver.finished());
  EXPECT_EQ(1, chain) << "the plug-in went into the chain";
  EXPECT_TRUE(SUCCEEDED(outcome.result)) << std::hex << outcome.result;
  // The new take appears only when the render has ended, so the take count means nothing before
  // this.
  ASSERT_TRUE(PumpUntilIdle());
  ASSERT_EQ(2, Event_GetTakeCount(event)) << "a new take";
  QZTAKE* take = event->activeTake;
  ASSERT_NE(before, take);
  ASSERT_NE(nullptr, take->media);
  const std::wstring path = take->media->path;
  made.push_back(path);
  const std::wstring name = path.substr(path.find_last_of(L'\\') + 1);
  EXPECT_EQ(L"tone Take 2.wav", name) << std::string(name.begin(), name.end());
  const std::vector<uint8_t> data = WaveData(ReadAll(path));
  // A missing file or one without a data chunk gives an empty vector and stops the test here.
  ASSERT_EQ(expected.size(), data.size());
  // Compared inside EXPECT_TRUE so that a mismatch does not print the whole buffers.
  EXPECT_TRUE(expected == data) << "the take through the plug-in";
  EXPECT_TRUE(Mixdown(kFrames) == expected) << "the project now plays the new take";
  HandToPeer(path, kFrames, expected);
  // A single undo must take back both the added take and the change of the active one.
  EXPECT_EQ(S_OK, Send(CMD_EDIT_UNDO).result);
  EXPECT_EQ(1, Event_GetTakeCount(event)) << "undo takes the new take away";
  EXPECT_TRUE(Mixdown(kFrames) == original);
  // Any message box that came up during the test is a failure, reported with its text.
  for (const std::wstring& box : boxes) ADD_FAILURE() << std::string(box.begin(), box.end());
}

TEST_F(TakeRenderTest, CancellingTheEffectsDialogRendersNothing) {
  QZTRACK* track = ToneTrack(kRate);
  ASSERT_NE(nullptr, track);
  QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, 0);
  ASSERT_EQ(S_OK, Send(CMD_EDIT_SELECT_ALL).result);
  D driver({[](HWND d) { D::Click(d, IDCANCEL); }});
  // Cancelling is not an error: the command still answers with a success code.
  EXPECT_TRUE(SUCCEEDED(Send(CMD_TOOLS_AUDIO_APPLY_EVENT_FX).result));
  EXPECT_TRUE(driver.finished());
  // Waiting here makes sure that no render was started behind the cancelled dialog before the
  // takes are counted.
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(1, Event_GetTakeCount(event));
}

// A saved project where the folder preferences keep no folder for new
// takes or recordings (as a fresh start's do): the new take is written
// beside the project file, with no box.
TEST_F(TakeRenderTest, WithNoFolderSetTheNewTakeGoesBesideTheProjectFile) {
  const AppPrefs kept = g_appPrefs;
  g_appPrefs.useProjectFolderPrefs = 1;
  // SetUp put the temporary folder here, so it has to be emptied again for this case.
  g_appPrefs.recordPath[0] = 0;
  g_appPrefs.folders.newTakesPath[0] = 0;
  const std::wstring projectPath = tempFolder + L"saved.tav";
  // Only the path and the untitled flag make the project count as saved; no project file is
  // written.
  lstrcpynW(project->path, projectPath.c_str(), 260);
  Project_SetUntitled(project, 0);
  QZTRACK* track = ToneTrack(kRate);
  ASSERT_NE(nullptr, track);
  QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, 0);
  ASSERT_EQ(S_OK, Send(CMD_EDIT_SELECT_ALL).result);
  // No plug-in is added: the default button with the chain as it stands still gives a new take.
  D driver({[](HWND d) { D::Click(d, IDC_NONREALTIME_DEFAULT); }});
  const CommandOutcome outcome = Send(CMD_TOOLS_AUDIO_APPLY_EVENT_FX);
  EXPECT_TRUE(driver.finished());
  EXPECT_TRUE(SUCCEEDED(outcome.result)) << std::hex << outcome.result;
  ASSERT_TRUE(PumpUntilIdle());
  // Put back before the next assertion, which would leave the test at once if it failed.
  g_appPrefs = kept;
  ASSERT_EQ(2, Event_GetTakeCount(event)) << "no new take";
  const std::wstring path = event->activeTake->media->path;
  made.push_back(path);
  EXPECT_EQ(tempFolder + L"tone Take 2.wav", path) << std::string(path.begin(), path.end());
  for (const std::wstring& box : boxes) ADD_FAILURE() << std::string(box.begin(), box.end());
  // Undone, the take lets its file go, which the fixture then deletes.
  EXPECT_EQ(S_OK, Send(CMD_EDIT_UNDO).result);
  EXPECT_EQ(1, Event_GetTakeCount(event));
}

TEST(TakeNames, TheFirstFreeNumberFromTwoAndShortNamesForLongFolders) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring folder = std::wstring(temp) + L"take names\\";
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring taken = folder + L"voice Take 2.wav";
  FILE* f = _wfopen(taken.c_str(), L"wb");
  ASSERT_NE(nullptr, f);
  // An empty file is enough, since only its existence makes the number taken.
  fclose(f);
  wchar_t name[MAX_PATH];
  EXPECT_EQ(S_OK, TakeRender_MakeTakeName(nullptr, L"C:\\media\\voice.wav", folder.c_str(), name));
  EXPECT_EQ(folder + L"voice Take 3.wav", name) << "2 is on disk";
  // A source name that would make the path too long: the folder and the suffix alone.
  const std::wstring longSource = L"C:\\" + std::wstring(240, L'x') + L".wav";
  // The 240 letters, the 11 characters of "take names\" and the 11 of " Take 2.wav" already make
  // 262, more than MAX_PATH, before the temporary folder's own path is counted.
  EXPECT_EQ(S_OK, TakeRender_MakeTakeName(nullptr, longSource.c_str(), folder.c_str(), name));
  // Number 2 is free here, because the file on disk has "voice" before the suffix.
  EXPECT_EQ(folder + L" Take 2.wav", name);
  // A folder that does not exist is answered with the same code as one that can't be written to.
  EXPECT_EQ(QZ_E_FOLDERREADONLY,
            TakeRender_MakeTakeName(nullptr, L"voice.wav", (folder + L"no such folder\\").c_str(), name));
  // The file goes first, because RemoveDirectoryW only removes an empty folder.
  DeleteFileW(taken.c_str());
  RemoveDirectoryW(folder.c_str());
}

// The markers a new take keeps: those of its media inside the event's span
// (here 1 s from 2 s in), moved to the span's start; a region must end in it.
TEST(TakeMarkers, OnlyTheSpansMarkersAndRegionsFromItsStart) {
  // Times are in units of 100 ns. The span runs from 2 s to 3 s with both ends included: the
  // region from 2.5 s to 2.75 s stays, the one from 2.5 s to 3.5 s goes.
  constexpr int64_t kSecond = 10000000, kOffset = 2 * kSecond, kLength = kSecond;
  const struct {
    const char* name;
    MediaMarkerEntry entry;
    bool kept;
    int64_t position;
  } cases[] = {
      {"before the span", {kOffset - 1, 0, 0, false, L"a"}, false, 0},
      {"at its start", {kOffset, 0, 0, false, L"b"}, true, 0},
      {"inside", {kOffset + kSecond / 4, 0, 0, false, L"c"}, true, kSecond / 4},
      {"at its end", {kOffset + kLength, 0, 0, false, L"d"}, true, kLength},
      {"after it", {kOffset + kLength + 1, 0, 0, false, L"e"}, false, 0},
      {"a region inside", {kOffset + kSecond / 2, kSecond / 4, 0, true, L"f"}, true, kSecond / 2},
      {"a region past the end", {kOffset + kSecond / 2, kSecond, 0, true, L"g"}, false, 0},
      {"a caption", {kOffset + kSecond / 2, 0, 0, false, L"h", L"caption text"}, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MediaMarkerList list;
    list.push_back(c.entry);
    const std::vector<QzStoredMarker> kept = TakeMarkers_InSpan(list, kOffset, kLength);
    // Asserted before kept[0] is read below, which would not exist in an empty result.
    ASSERT_EQ(kept.size(), c.kept ? 1u : 0u);
    if (!c.kept) continue;
    EXPECT_EQ(kept[0].position, c.position);
    EXPECT_EQ(kept[0].region, c.entry.region);
    // A plain marker must come out with length 0.
    EXPECT_EQ(kept[0].length, c.entry.region ? c.entry.length : 0);
    EXPECT_EQ(kept[0].name, c.entry.name);
  }
}

// A reader that answers every question with one result: what reading the
// markers of a media behind it meets.
class AnsweringReader final : public IUnknown, protected QzRefCounted {
 public:
  explicit AnsweringReader(HRESULT answer) : answer_(answer) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    // IUnknown is the one interface it really has. Every other request gets the case's answer,
    // with the out pointer already cleared.
    if (iid != IID_IUnknown) return answer_;
    *out = static_cast<IUnknown*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return Add(); }
  ULONG STDMETHODCALLTYPE Release() override { return Drop(); }

 private:
  HRESULT answer_;
};

// A media without markers to read gives a take no markers; a read that fails
// is answered as it failed, not as "no markers".
TEST(TakeMarkers, AMarkerReadThatFailsIsNotTakenForNoMarkers) {
  // Three answers mean there are no markers and become S_FALSE: E_NOINTERFACE, E_NOTIMPL and
  // QZ_E_NOTFOUND. The other failures must come through unchanged. Without a reader the
  // readerAnswer field is not used.
  const struct {
    const char* name;
    bool hasReader;
    HRESULT readerAnswer;
    HRESULT expected;
  } cases[] = {
      {"no reader", false, S_OK, S_FALSE},
      {"a reader that is no file", true, E_NOINTERFACE, S_FALSE},
      {"a reader without metadata", true, E_NOTIMPL, S_FALSE},
      {"a file without a marker stream", true, QZ_E_NOTFOUND, S_FALSE},
      {"memory running out", true, E_OUTOFMEMORY, E_OUTOFMEMORY},
      {"a read fault", true, STG_E_READFAULT, STG_E_READFAULT},
      {"an unexpected failure", true, E_FAIL, E_FAIL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QZMEDIA* media = Media_Create(L"C:\\media\\take.wav");
    ASSERT_NE(media, nullptr);
    if (c.hasReader) media->reader = new AnsweringReader(c.readerAnswer);
    // A pointer that is not null and never followed, so the check below shows that the call itself
    // clears it in each case.
    IQzReadMeta* supplier = reinterpret_cast<IQzReadMeta*>(1);
    EXPECT_EQ(TakeMarkers_CreateSupplier(media, 0, 10000000, &supplier), c.expected);
    EXPECT_EQ(supplier, nullptr);
    Media_Destroy(media);
  }
}

}  // namespace
