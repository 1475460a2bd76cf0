// Tools > Render to New Track through the frame's command message: the
// Render As dialog's new-track run comes up with a new wave file proposed and
// only formats that hold sound; on Render (clicked with the mouse) the time
// selection's mix is rendered to that file, an audio track playing it
// starts at the selection, the file holds the engine's mixdown of the range
// sample for sample (read by ffmpeg and sox too, on the host, through the
// render peer check), and one Undo takes the track away again. Preview in
// Player renders the selection to a fresh numbered preview file and opens it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/audio/qzaudiosamples.h"
#include "kernel/vocabulary/commandids.h"
#include "kernel/vocabulary/results.h"
#include "model/core/event.h"
#include "model/core/folderpaths.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "media/mediarecord.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/services/audioengine.h"
#include "shell/app/shellstrings.h"
#include "shell/files/render/previewformatdialog.h"
#include "shell/files/render/previewinplayer.h"
#include "shell/files/render/renderasdialog.h"
#include "shell/files/render/renderjob.h"
#include "kernel/text/qzlang.h"
#include "model/core/track.h"
#include "shell/jobs/jobmanager.h"
#include "render/rendertemplates.h"
#include "shell/tests/frametransportfixture.h"
#include "shell/tests/recordinglauncher.h"
#include "model/services/timelineview.h"
#include "timeline/modelservices/timelineviewmodelservice.h"
#include "timeline/timequantize.h"
#include "ui/tests/dialogdriver.h"

namespace {

using framefixture::FrameTransportFixture;

// What the test's user does in the new-track dialog once it is up.
struct NewTrackScript {
  std::wstring typedPath;  // typed into the path box; empty keeps the proposed one
  int button = IDOK;       // then clicked
  bool seen = false;
  std::wstring title, proposedPath;
  std::vector<std::wstring> formats;
  bool optionsShown = true;
};
NewTrackScript* g_newTrack = nullptr;

void ClickButton(HWND button) {
  RECT r{};
  GetClientRect(button, &r);
  const LPARAM at = MAKELPARAM(r.right / 2, r.bottom / 2);
  SendMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(button, WM_LBUTTONUP, 0, at);
}

BOOL CALLBACK FindNewTrackDialog(HWND window, LPARAM found) {
  if (IsWindowVisible(window) && GetDlgItem(window, IDC_RENDER_AS_FORMAT) && GetDlgItem(window, IDC_RENDER_AS_TEMPLATE)) {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}

std::wstring TextOf(HWND window) {
  wchar_t text[MAX_PATH] = L"";
  GetWindowTextW(window, text, MAX_PATH);
  return text;
}

void CALLBACK ActInNewTrackDialog(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND dialog = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), &FindNewTrackDialog, reinterpret_cast<LPARAM>(&dialog));
  if (!dialog || !g_newTrack) return;
  KillTimer(nullptr, timer);
  NewTrackScript& script = *g_newTrack;
  script.seen = true;
  script.title = TextOf(dialog);
  script.proposedPath = TextOf(GetDlgItem(dialog, IDC_RENDER_AS_PATH));
  HWND formats = GetDlgItem(dialog, IDC_RENDER_AS_FORMAT);
  for (LRESULT i = 0; i < SendMessageW(formats, CB_GETCOUNT, 0, 0); ++i) {
    wchar_t item[256] = L"";
    SendMessageW(formats, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(item));
    script.formats.push_back(item);
  }
  script.optionsShown = IsWindowVisible(GetDlgItem(dialog, IDC_RENDER_AS_LOOP_ONLY)) ||
                        IsWindowVisible(GetDlgItem(dialog, IDC_RENDER_AS_MARKERS));
  if (!script.typedPath.empty()) {
    HWND edit = GetDlgItem(dialog, IDC_RENDER_AS_PATH);
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    SendMessageW(edit, WM_KEYDOWN, VK_DELETE, 1);
    SendMessageW(edit, WM_KEYUP, VK_DELETE, 0xC0000001);
    for (wchar_t c : script.typedPath) SendMessageW(edit, WM_CHAR, c, 1);
  }
  ClickButton(GetDlgItem(dialog, script.button));
}

// Runs the command with the script acting in its dialog.
constexpr UINT kScriptTimerMs = 50;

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
    // The format dialog starts afresh in the next test.
    PreviewFormatDlg_ForgetChoices();
    RenderTemplateMRU_SaveAndFree(false);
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
  // The Edit menu's Undo item as the frame sets it when the menu opens.
  std::wstring EditMenuUndoText() {
    HMENU bar = GetMenu(frame);
    for (int i = 0; bar && i < GetMenuItemCount(bar); ++i) {
      HMENU popup = GetSubMenu(bar, i);
      if (!popup || GetMenuState(popup, CMD_EDIT_UNDO, MF_BYCOMMAND) == static_cast<UINT>(-1)) continue;
      SendMessageW(frame, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), MAKELPARAM(i, FALSE));
      wchar_t text[128] = {};
      GetMenuStringW(popup, CMD_EDIT_UNDO, text, 128, MF_BYCOMMAND);
      std::wstring item = text;
      // The key's name follows the step's, after the menu's right-aligning separator.
      if (const size_t keys = item.find_first_of(L"\t\b"); keys != std::wstring::npos) item.resize(keys);
      return item;
    }
    return L"no Edit menu";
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
  NewTrackScript script;
  g_newTrack = &script;
  const UINT_PTR timer = SetTimer(nullptr, 0, kScriptTimerMs, &ActInNewTrackDialog);
  const CommandOutcome outcome = Send(CMD_TOOLS_RENDER_TO_NEW);
  KillTimer(nullptr, timer);
  g_newTrack = nullptr;
  ASSERT_TRUE(script.seen) << "no dialog";
  EXPECT_EQ(L"Render to New Track", script.title);
  EXPECT_FALSE(script.optionsShown) << "the range is rendered: no loop or marker options";
  ASSERT_FALSE(script.formats.empty());
  for (const std::wstring& format : script.formats)
    EXPECT_EQ(std::wstring::npos, format.find(L"EDL")) << "a format without sound offered";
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
  EXPECT_EQ(script.proposedPath, path) << "the proposed file";
  const std::wstring name = path.substr(path.find_last_of(L'\\') + 1);
  EXPECT_EQ(0u, name.find(L"New Track ")) << std::string(name.begin(), name.end());
  EXPECT_EQ(name.size() - 4, name.rfind(L".wav"));
  EXPECT_STREQ(name.substr(0, name.size() - 4).c_str(), Track_GetName(track)) << "the track is named after its file";
  const std::vector<uint8_t> data = WaveData(ReadAll(path));
  ASSERT_EQ(expected.size(), data.size());
  EXPECT_TRUE(expected == data) << "sample for sample the mixdown of the range";
  HandToPeer(path, frames, expected);
  // The Edit menu names the step as opening files does, not as another edit.
  EXPECT_EQ(L"Undo Add Files", EditMenuUndoText());
  // One undo step: the track goes, the file stays for a redo.
  EXPECT_EQ(S_OK, Send(CMD_EDIT_UNDO).result);
  EXPECT_EQ(tracksBefore, Project_GetTrackCount(project));
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(path.c_str()));
  for (const std::wstring& box : boxes) ADD_FAILURE() << std::string(box.begin(), box.end());
}

// Cancel in the dialog, or a file the project plays typed as the target: no
// track made and nothing rendered.
struct RefusedCase {
  const char* name;
  int button;
  bool typeOwnMedia;
  HRESULT result;
};
const RefusedCase kRefusedCases[] = {
    {"Cancelled", IDCANCEL, false, S_FALSE},
    {"TheProjectsOwnMedia", IDOK, true, QZ_E_RENDERTARGETISMEDIA},
};

TEST_F(RenderToNewTrackTest, ARefusedRenderAddsNoTrack) {
  ASSERT_NE(nullptr, ToneTrack(2 * int64_t(kRate)));
  const int tracksBefore = Project_GetTrackCount(project);
  Timeline_SetTimeSelection(0, kSecond / 2);
  for (const RefusedCase& c : kRefusedCases) {
    SCOPED_TRACE(c.name);
    NewTrackScript script;
    script.button = c.button;
    if (c.typeOwnMedia) script.typedPath = L"C:\\render\\tone.wav";
    g_newTrack = &script;
    const UINT_PTR timer = SetTimer(nullptr, 0, kScriptTimerMs, &ActInNewTrackDialog);
    const CommandOutcome outcome = Send(CMD_TOOLS_RENDER_TO_NEW);
    KillTimer(nullptr, timer);
    g_newTrack = nullptr;
    EXPECT_TRUE(script.seen);
    EXPECT_EQ(c.result, outcome.result);
    EXPECT_EQ(tracksBefore, Project_GetTrackCount(project)) << "no track made";
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(script.proposedPath.c_str())) << "nothing rendered";
    const bool warned = std::any_of(boxes.begin(), boxes.end(), [](const std::wstring& text) {
      return text.find(L"is a media file of the project") != std::wstring::npos;
    });
    EXPECT_EQ(c.typeOwnMedia, warned) << "the dialog asks before a render over the project's media";
    boxes.clear();  // the question answered OK and the refused target's error box
  }
}

TEST_F(RenderToNewTrackTest, TheCommandIsGreyWithNothingToRender) {
  EXPECT_EQ(0, Project_GetTrackCount(project));
  const CommandOutcome outcome = Send(CMD_TOOLS_RENDER_TO_NEW);
  EXPECT_NE(S_OK, outcome.result);
  EXPECT_EQ(0, Project_GetTrackCount(project)) << "no track made";
}

// Preview in Player: old preview files (and ".class" files) of the folder go,
// the selection is rendered to the first free number and that file is opened.
TEST_F(RenderToNewTrackTest, PreviewInPlayerRendersTheSelectionToAFreshPreviewFileAndOpensIt) {
  ASSERT_NE(nullptr, ToneTrack(2 * int64_t(kRate)));
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  const std::wstring prefix = QzGetString(nullptr, IDS_PREVIEW_FILE_PREFIX);
  ASSERT_FALSE(prefix.empty());
  const std::wstring old = std::wstring(folder) + prefix + L"0000.avi";
  const std::wstring stray = std::wstring(folder) + L"left over.class";
  for (const std::wstring& path : {old, stray}) {
    FILE* f = _wfopen(path.c_str(), L"wb");
    ASSERT_NE(nullptr, f);
    fputs("old", f);
    fclose(f);
    made.push_back(path);
  }
  SetFileAttributesW(old.c_str(), FILE_ATTRIBUTE_READONLY);
  RecordingLauncher launcher;
  Timeline_SetTimeSelection(kSecond / 2, kSecond / 4);
  const std::vector<uint8_t> expected = Mixdown(kRate / 4, kRate / 2);
  // The format dialog comes up with the wave format and the project's settings: OK.
  std::wstring format, templ;
  DialogDriver driver({[&](HWND d) {
                         format = DialogDriver::TextOf(d, IDC_PREVIEW_FORMAT_CLASS);
                         templ = DialogDriver::TextOf(d, IDC_PREVIEW_FORMAT_TEMPLATE);
                       },
                       [](HWND d) { DialogDriver::Click(d, IDOK); }});
  const CommandOutcome outcome = Send(CMD_TOOLS_PREVIEW_IN_PLAYER);
  EXPECT_TRUE(driver.finished());
  EXPECT_EQ(0u, format.find(L"Wave")) << std::string(format.begin(), format.end());
  EXPECT_EQ(L"Project Settings", templ);
  EXPECT_EQ(S_OK, outcome.result);
  ASSERT_EQ(1u, launcher.opened.size()) << "the file is opened once";
  made.push_back(launcher.opened[0]);
  EXPECT_EQ(std::wstring(folder) + prefix + L"0000.wav", launcher.opened[0]) << "number 0 again: the old file went";
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(old.c_str())) << "the read-only preview file went too";
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(stray.c_str()));
  const std::vector<uint8_t> data = WaveData(ReadAll(launcher.opened[0]));
  ASSERT_EQ(expected.size(), data.size());
  EXPECT_TRUE(expected == data) << "the selection's mixdown";
  EXPECT_EQ(1, Project_GetTrackCount(project)) << "the project is not changed";
  for (const std::wstring& box : boxes) ADD_FAILURE() << std::string(box.begin(), box.end());
}

// A prerender folder that takes no new file (the host's /proc, which not even
// its owner can write in): nothing is rendered or opened, and the box names the folder.
TEST_F(RenderToNewTrackTest, PreviewInPlayerIntoAFolderThatTakesNoFileSaysWhich) {
  ASSERT_NE(nullptr, ToneTrack(2 * int64_t(kRate)));
  constexpr wchar_t kNoFilesFolder[] = L"Z:\\proc";
  ASSERT_EQ(S_OK, Project_SetFolderPath(kNoFilesFolder, project, QZFOLDER_PRERENDER));
  RecordingLauncher launcher;
  Timeline_SetTimeSelection(0, kSecond / 4);
  DialogDriver driver({[](HWND d) { DialogDriver::Click(d, IDOK); }});
  const CommandOutcome outcome = Send(CMD_TOOLS_PREVIEW_IN_PLAYER);
  EXPECT_TRUE(driver.finished());
  EXPECT_EQ(QZ_E_SAVEFAILED, outcome.result);
  EXPECT_TRUE(launcher.opened.empty()) << "nothing is opened";
  const bool named = std::any_of(boxes.begin(), boxes.end(), [&](const std::wstring& text) {
    return text.find(std::wstring(L"The folder ") + kNoFilesFolder + L" is read-only.") != std::wstring::npos;
  });
  EXPECT_TRUE(named) << "the box names the folder";
  boxes.clear();
}

TEST(PreviewFileNames, TheFirstNumberNoFileOfAnyTypeHoldsIsTaken) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring folder = std::wstring(temp) + L"preview names";
  CreateDirectoryW(folder.c_str(), nullptr);
  const wchar_t* taken[] = {L"p 0000.mp3", L"p 0001.wav", L"p 0003.avi"};
  for (const wchar_t* name : taken) {
    FILE* f = _wfopen((folder + L"\\" + name).c_str(), L"wb");
    ASSERT_NE(nullptr, f);
    fclose(f);
  }
  wchar_t path[MAX_PATH];
  unsigned counter = 0;
  EXPECT_EQ(S_OK, Render_MakeNumberedFileName(path, folder.c_str(), L"p ", L".wav", &counter));
  EXPECT_EQ(folder + L"\\p 0002.wav", path);
  EXPECT_EQ(3u, counter);
  EXPECT_EQ(S_OK, Render_MakeNumberedFileName(path, folder.c_str(), L"p ", L"wav", &counter));
  EXPECT_EQ(folder + L"\\p 0004.wav", path) << "from the counter on, past the taken 3";
  counter = 9999;
  FILE* f = _wfopen((folder + L"\\p 9999.x").c_str(), L"wb");
  ASSERT_NE(nullptr, f);
  fclose(f);
  EXPECT_EQ(QZ_E_RENDERNAMEEXISTS, Render_MakeNumberedFileName(path, folder.c_str(), L"p ", L"wav", &counter));
  EXPECT_STREQ(L"", path);
  EXPECT_EQ(4, PreviewFiles_Delete(L"P ", folder.c_str())) << "any case";
  RemoveDirectoryW(folder.c_str());
}

}  // namespace
