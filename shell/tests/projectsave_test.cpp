// Saving the current project as a user does: the backup of the file a save
// replaces, and Save As with copies of the media beside the new project.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <random>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controlsurface/controlsurface.h"
#include "kernel/vocabulary/commandids.h"
#include "media/medialist.h"
#include "media/tests/wavfile.h"
#include "model/core/event.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/edit/takeedit.h"
#include "kernel/aafstore/aafstore.h"
#include "kernel/fileio/qzriff64.h"
#include "kernel/text/qzerrortext.h"
#include "kernel/vocabulary/results.h"
#include "persistence/projectbackup.h"
#include "persistence/projectchunks.h"
#include "persistence/projectsave.h"
#include "shell/app/appservices.h"
#include "shell/app/programstate.h"
#include "shell/app/shellstrings.h"
#include "shell/files/mediaimport.h"
#include "shell/files/mediacopyoptions.h"
#include "shell/files/filedialog/savedialogpage.h"
#include "shell/jobs/helptopic.h"
#include "shell/jobs/jobmanager.h"
#include "shell/tests/framefixture.h"

namespace {

// What the next media copy options dialog is answered with, by the user's
// messages: a click on one of the two choices, the text typed in the time
// box, up-arrow presses there, then a click on OK or Cancel. What the dialog
// showed as it opened is kept.
struct CopyOptionsPlan {
  int choice = kMediaCopySourceButton;
  const wchar_t* typed = nullptr;  // null: the box is left as it is
  int upPresses = 0;
  int button = IDOK;
  bool pressF1 = false;  // F1 in the dialog first
  // Seen.
  bool opened = false;
  std::wstring shownText;
  bool boxEnabledAtOpen = false;
  bool trimmedAtOpen = false;
  bool boxEnabledAfterChoice = false;
  std::wstring textBeforeOk;
  int helpTopic = 0;
  bool f1Pressed = false;
};
CopyOptionsPlan g_copyOptions;

void CALLBACK AnswerCopyOptions(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND dialog = FindWindowW(L"#32770", L"Copy Media Options");
  if (!dialog) return;
  KillTimer(nullptr, timer);
  CopyOptionsPlan& plan = g_copyOptions;
  plan.opened = true;
  HWND box = GetDlgItem(dialog, kMediaCopyHandlesEdit);
  wchar_t text[64] = L"";
  GetWindowTextW(box, text, 64);
  plan.shownText = text;
  plan.boxEnabledAtOpen = IsWindowEnabled(box) != FALSE;
  plan.trimmedAtOpen = IsDlgButtonChecked(dialog, kMediaCopyTrimmedButton) == BST_CHECKED;
  if (plan.pressF1 && !plan.f1Pressed) {
    // The key goes through the dialog's own loop; the rest comes at the next tick.
    // F1 as the keyboard gives it, to the focused control.
    SetForegroundWindow(dialog);
    SetFocus(GetDlgItem(dialog, kMediaCopySourceButton));
    INPUT keys[2] = {};
    keys[0].type = keys[1].type = INPUT_KEYBOARD;
    keys[0].ki.wVk = keys[1].ki.wVk = VK_F1;
    keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, keys, sizeof(INPUT));
    plan.f1Pressed = true;
    SetTimer(nullptr, 0, 30, &AnswerCopyOptions);
    return;
  }
  if (plan.pressF1) plan.helpTopic = QzHelp_LastRequest().topic;
  SendMessageW(GetDlgItem(dialog, plan.choice), BM_CLICK, 0, 0);
  plan.boxEnabledAfterChoice = IsWindowEnabled(box) != FALSE;
  if (plan.typed) SendMessageW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(plan.typed));
  for (int i = 0; i < plan.upPresses; ++i) {
    SendMessageW(box, WM_KEYDOWN, VK_UP, 0);
    SendMessageW(box, WM_KEYUP, VK_UP, 0);
  }
  GetWindowTextW(box, text, 64);
  plan.textBeforeOk = text;
  SendMessageW(GetDlgItem(dialog, plan.button), BM_CLICK, 0, 0);
}

// The next options dialog is answered as planned.
void PlanCopyOptions(const CopyOptionsPlan& plan) {
  g_copyOptions = plan;
  ASSERT_NE(SetTimer(nullptr, 0, 30, &AnswerCopyOptions), 0u);
}

// The sample frames of a 16-bit wave file's data chunk.
std::vector<int16_t> WaveSamples(const std::vector<uint8_t>& bytes) {
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const uint32_t size = bytes[at + 4] | bytes[at + 5] << 8 | bytes[at + 6] << 16 | uint32_t(bytes[at + 7]) << 24;
    if (std::equal(bytes.begin() + at, bytes.begin() + at + 4, "data")) {
      std::vector<int16_t> samples(std::min<size_t>(size, bytes.size() - at - 8) / 2);
      std::memcpy(samples.data(), bytes.data() + at + 8, samples.size() * 2);
      return samples;
    }
    at += 8 + size + (size & 1);
  }
  return {};
}

// The control surfaces' modal notices while it lives. An earlier test's
// render end told after its frame had gone leaves the surfaces' state behind:
// a start and an end bring it in step before they are listened to.
class SurfaceModalNotices final : public IControlSurfaceModal {
 public:
  SurfaceModalNotices() : savedGuiThread_(g_appState.guiThreadId) {
    g_appState.guiThreadId = GetCurrentThreadId();  // the test's thread is the program's GUI thread
    App_RenderStarted();
    App_RenderFinished(nullptr);
    Pump();
    kept_ = ControlSurface_InstallModal(this);
  }
  ~SurfaceModalNotices() {
    ControlSurface_InstallModal(kept_);
    g_appState.guiThreadId = savedGuiThread_;
  }
  SurfaceModalNotices(const SurfaceModalNotices&) = delete;
  SurfaceModalNotices& operator=(const SurfaceModalNotices&) = delete;
  void ModalDialog(int open, int) override { heard_.push_back(open); }
  // What they heard, once the notices posted to the frame have come.
  std::vector<int> Heard() {
    Pump();
    return heard_;
  }

 private:
  static void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  DWORD savedGuiThread_;
  IControlSurfaceModal* kept_ = nullptr;
  std::vector<int> heard_;
};

class ProjectSaveTest : public framefixture::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    io.Install();
  }
  void TearDown() override {
    // The files the test made must be free to delete: the program-wide list lets go of them.
    App_NewProject(FALSE);
    MediaList_GetGlobal()->ReleaseAllReaders();
    MediaList_GetGlobal()->Clear();
    io.Restore();
    // The remembered copy options go back to their defaults.
    g_appPrefs.render.trimmedMediaCopies = AppRenderPrefs{}.trimmedMediaCopies;
    g_appPrefs.render.mediaCopyHandles = AppRenderPrefs{}.mediaCopyHandles;
    for (const std::wstring& folder : folders) {
      WIN32_FIND_DATAW found;
      HANDLE walk = FindFirstFileW((folder + L"*").c_str(), &found);
      if (walk != INVALID_HANDLE_VALUE) {
        do DeleteFileW((folder + found.cFileName).c_str());
        while (FindNextFileW(walk, &found));
        FindClose(walk);
      }
    }
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) RemoveDirectoryW(it->c_str());
    FrameTest::TearDown();
  }
  std::wstring Folder(const wchar_t* name) {
    std::wstring folder = tempFolder + name + L"\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    folders.push_back(folder);
    return folder;
  }
  static void Write(const std::wstring& path, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(test_wav::WriteBytes(path, bytes));
  }
  static std::vector<uint8_t> Read(const std::wstring& path) {
    std::vector<uint8_t> bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return bytes;
    bytes.resize(GetFileSize(file, nullptr));
    DWORD read = 0;
    if (!bytes.empty()) ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    CloseHandle(file);
    return bytes;
  }
  // An audio event playing the file, added to the current project.
  QZEVENT* AddEventOf(const std::wstring& path, int64_t start) {
    QZPROJECT* project = App_CurrentProject;
    EXPECT_EQ(MediaImport_AddToProject(path.c_str()), S_OK);
    QZMEDIA* media = nullptr;
    EXPECT_EQ(project->mediaList.FindByPath(path.c_str(), &media), S_OK);
    if (!media) return nullptr;
    if (!track) EXPECT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_AUDIO, -1, nullptr, TRUE)));
    QZEVENT* event = nullptr;
    EXPECT_EQ(Track_AddEvent(&event, project, track, start, kSecond / 2), S_OK);
    QZTAKE pattern{};
    pattern.offset = kSecond / 4;
    pattern.length = kSecond / 2;
    EXPECT_EQ(Event_AddTake(project, event, media, &pattern, TRUE, TRUE), S_OK);
    return event;
  }
  // The media paths of the project's takes, in track and event order.
  static std::vector<std::wstring> TakePaths(QZPROJECT* project) {
    std::vector<std::wstring> paths;
    for (int i = 0; project->tracks && i < project->tracks->count; ++i) {
      QZTRACK* t = *QzList_Item<QZTRACK*>(project->tracks, i);
      for (int j = 0; t->events && j < t->events->count; ++j) {
        QZEVENT* e = *QzList_Item<QZEVENT*>(t->events, j);
        if (e->activeTake && e->activeTake->media) {
          paths.push_back(e->activeTake->media->path);
          EXPECT_EQ(e->activeTake->offset, kSecond / 4) << "the take keeps its place in the media";
          EXPECT_FALSE(e->activeTake->media->flags & QZMEDIA_F_OFFLINE) << paths.back().c_str();
        }
      }
    }
    return paths;
  }
  static constexpr int64_t kSecond = 10000000;
  framefixture::FileIOManagerScope io;
  std::vector<std::wstring> folders;
  QZTRACK* track = nullptr;
};

// Each save keeps the file it replaced as "<project>.bak"; with the
// preference off the backup stays as it was.
TEST_F(ProjectSaveTest, SavingOverAProjectKeepsThePreviousFileAsItsBackup) {
  const std::wstring folder = Folder(L"backups");
  const std::wstring path = folder + L"song.tav";
  wchar_t backup[MAX_PATH + 8], pending[MAX_PATH + 8];
  ASSERT_EQ(ProjectBackup_Names(path.c_str(), backup, pending), S_OK);
  g_appPrefs.startup.createProjectBackups = 1;
  ASSERT_EQ(App_SaveProjectAs(path.c_str()), S_OK);
  EXPECT_EQ(GetFileAttributesW(backup), INVALID_FILE_ATTRIBUTES) << "nothing was replaced yet";
  const std::vector<uint8_t> first = Read(path);
  AddMarker(App_CurrentProject, 0, L"one");
  EXPECT_EQ(Send(CMD_FILE_SAVE).result, S_OK);
  EXPECT_EQ(Read(backup), first);
  const std::vector<uint8_t> second = Read(path);
  EXPECT_NE(second, first);
  AddMarker(App_CurrentProject, kSecond, L"two");
  EXPECT_EQ(Send(CMD_FILE_SAVE).result, S_OK);
  EXPECT_EQ(Read(backup), second);
  EXPECT_EQ(GetFileAttributesW(pending), INVALID_FILE_ATTRIBUTES);
  g_appPrefs.startup.createProjectBackups = 0;
  AddMarker(App_CurrentProject, 2 * kSecond, L"three");
  EXPECT_EQ(Send(CMD_FILE_SAVE).result, S_OK);
  EXPECT_EQ(Read(backup), second) << "without backups the old one stays";
}

// Save As with copied media: the files go beside the new project (a name
// taken there gives the copy a numbered one and leaves the file there
// alone), the project plays the copies, one undo brings the originals back,
// and the saved project opens with the copies.
TEST_F(ProjectSaveTest, SaveAsWithCopiedMediaMovesTheProjectOntoTheCopies) {
  const std::wstring source = Folder(L"sources");
  const std::wstring target = Folder(L"saved");
  const std::wstring tone = source + L"tone.wav", beat = source + L"beat \u00e9.wav";
  Write(tone, test_wav::PcmBytes(8000, 1, 8000, 3));
  Write(beat, test_wav::PcmBytes(8000, 1, 8000, 5));
  const std::vector<uint8_t> squatter = test_wav::PcmBytes(8000, 1, 4000, 7);
  Write(target + L"beat \u00e9.wav", squatter);
  // Side files beside the sources: an audio proxy, a caption file, the peak file.
  Write(tone + L".qzap0", {'p', 'r', 'o', 'x', 'y'});
  Write(beat + L".scc", {'s', 'c', 'c'});
  Write(source + L"tone.qzk", {'p', 'e', 'a', 'k'});
  ASSERT_NE(AddEventOf(tone, 0), nullptr);
  ASSERT_NE(AddEventOf(beat, kSecond), nullptr);
  ASSERT_NE(AddEventOf(tone, 2 * kSecond), nullptr);

  chosenPath = target + L"song.tav";
  copyMediaAnswer = TRUE;
  boxes.clear();
  SurfaceModalNotices surfaces;
  ASSERT_NO_FATAL_FAILURE(PlanCopyOptions({}));
  EXPECT_EQ(Send(CMD_FILE_SAVE_AS).result, S_OK);
  EXPECT_TRUE(g_copyOptions.opened) << "the options are asked first";
  EXPECT_EQ(surfaces.Heard(), std::vector<int>{}) << "whole copies are no render";
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(std::count(questions.begin(), questions.end(), static_cast<UINT>(IDS_COPY_MEDIA_RENAMED)), 1)
      << "the numbered copy is told once";
  EXPECT_TRUE(QzErrorHandler_DetailsTake().empty()) << "no line is left for a later box";
  const std::wstring toneCopy = target + L"tone.wav", beatCopy = target + L"beat \u00e9 - 1.wav";
  EXPECT_EQ(Read(toneCopy), Read(tone));
  EXPECT_EQ(Read(beatCopy), Read(beat));
  EXPECT_EQ(Read(target + L"beat \u00e9.wav"), squatter) << "a file already there is never overwritten";
  EXPECT_EQ(Read(toneCopy + L".qzap0"), Read(tone + L".qzap0")) << "the proxy goes with its copy";
  EXPECT_EQ(Read(beatCopy + L".scc"), Read(beat + L".scc")) << "under the copy's numbered name";
  EXPECT_EQ(Read(target + L"tone.qzk"), Read(source + L"tone.qzk"));
  EXPECT_EQ(GetFileAttributesW((target + L"beat \u00e9.wav.scc").c_str()), INVALID_FILE_ATTRIBUTES);
  const std::vector<std::wstring> copies = {toneCopy, beatCopy, toneCopy};
  EXPECT_EQ(TakePaths(App_CurrentProject), copies);
  QZMEDIA* old = nullptr;
  EXPECT_NE(App_CurrentProject->mediaList.FindByPath(tone.c_str(), &old), S_OK) << "the originals left the project";

  // The saved file names the copies.
  QZPROJECT* reopened = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(chosenPath.c_str(), &reopened, FALSE)));
  EXPECT_EQ(TakePaths(reopened), copies);
  Project_Destroy(reopened, TRUE, FALSE);

  // The switch was one step.
  EXPECT_EQ(Send(CMD_EDIT_UNDO).result, S_OK);
  const std::vector<std::wstring> originals = {tone, beat, tone};
  EXPECT_EQ(TakePaths(App_CurrentProject), originals);

  // Saved again with copied media into the same folder: nothing is copied twice.
  EXPECT_EQ(Send(CMD_EDIT_REDO).result, S_OK);
  EXPECT_EQ(TakePaths(App_CurrentProject), copies);
  ASSERT_NO_FATAL_FAILURE(PlanCopyOptions({}));
  EXPECT_EQ(Send(CMD_FILE_SAVE_AS).result, S_OK);
  EXPECT_EQ(GetFileAttributesW((target + L"tone - 1.wav").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(TakePaths(App_CurrentProject), copies);
}

// The media copy options as the user sets them: the dialog opens on the
// remembered choice (the time box only for trimmed copies), the spinner's
// arrow steps a tenth, a typed time is held within 0 to 30 seconds, OK
// remembers the choice and Cancel leaves it and saves nothing.
TEST_F(ProjectSaveTest, TheMediaCopyOptionsAreAskedAndRemembered) {
  struct Case {
    const char* what;
    BOOL trimmedBefore;
    int64_t handlesBefore;
    CopyOptionsPlan plan;
    const wchar_t* shown;
    HRESULT result;
    BOOL trimmedAfter;
    int64_t handlesAfter;
  };
  const Case cases[] = {
      {"the defaults, source media, F1", 0, 2 * kSecond, {kMediaCopySourceButton, nullptr, 0, IDOK, true}, L"2.0", S_OK,
       0, 2 * kSecond},
      {"trimmed, two steps up", 0, 2 * kSecond, {kMediaCopyTrimmedButton, nullptr, 2}, L"2.0", S_OK, 1,
       22 * kSecond / 10},
      {"a typed time past the top", 1, kSecond / 2, {kMediaCopyTrimmedButton, L"45"}, L"0.5", S_OK, 1, 30 * kSecond},
      {"a typed time below nothing", 1, kSecond, {kMediaCopyTrimmedButton, L"-3"}, L"1.0", S_OK, 1, 0},
      {"a step up at the top", 1, 30 * kSecond, {kMediaCopyTrimmedButton, nullptr, 1}, L"30.0", S_OK, 1,
       30 * kSecond},
      {"cancelled", 1, kSecond, {kMediaCopySourceButton, L"7", 0, IDCANCEL}, L"1.0", QZ_E_CANCELLED, 1, kSecond},
  };
  const std::wstring target = Folder(L"options");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_appPrefs.render.trimmedMediaCopies = c.trimmedBefore;
    g_appPrefs.render.mediaCopyHandles = c.handlesBefore;
    const std::wstring saved = target + L"options.tav";
    DeleteFileW(saved.c_str());
    chosenPath = saved;
    copyMediaAnswer = TRUE;
    ASSERT_NO_FATAL_FAILURE(PlanCopyOptions(c.plan));
    EXPECT_EQ(Send(CMD_FILE_SAVE_AS).result, c.result);
    ASSERT_TRUE(g_copyOptions.opened);
    EXPECT_EQ(g_copyOptions.shownText, c.shown);
    EXPECT_EQ(g_copyOptions.trimmedAtOpen, c.trimmedBefore != FALSE);
    EXPECT_EQ(g_copyOptions.boxEnabledAtOpen, c.trimmedBefore != FALSE) << "the time box is for trimmed copies";
    EXPECT_EQ(g_copyOptions.boxEnabledAfterChoice, c.plan.choice == kMediaCopyTrimmedButton);
    EXPECT_EQ(g_appPrefs.render.trimmedMediaCopies, c.trimmedAfter);
    EXPECT_EQ(g_appPrefs.render.mediaCopyHandles, c.handlesAfter);
    EXPECT_EQ(GetFileAttributesW(saved.c_str()) != INVALID_FILE_ATTRIBUTES, c.result == S_OK);
    if (c.plan.pressF1) EXPECT_EQ(g_copyOptions.helpTopic, kMediaCopyOptionsHelpTopic) << "F1 names the dialog's topic";
  }
}

// The typed extra time, mutated at random from texts a user types (a seed
// table; a failure names its seed): whatever the text, the time is within 0
// to 30 seconds on a tenth, and a text that still reads as a plain number
// gives that number's tenths.
TEST_F(ProjectSaveTest, ATypedExtraTimeIsAlwaysHeldInRange) {
  const std::vector<std::wstring> typed = {L"1.5", L"30.0", L"0", L"2", L"12.34", L"0.05"};
  const wchar_t alphabet[] = L"0123456789.-+eE x,";
  const uint32_t seeds[] = {1, 7, 42, 2027, 65521, 90001};
  for (const uint32_t seed : seeds) {
    std::mt19937 random(seed);
    for (int round = 0; round < 500; ++round) {
      std::wstring text = typed[random() % typed.size()];
      for (int edits = 1 + random() % 4; edits > 0; --edits) {
        const size_t at = text.empty() ? 0 : random() % (text.size() + 1);
        const wchar_t c = alphabet[random() % (std::size(alphabet) - 1)];
        switch (random() % 3) {
          case 0: text.insert(text.begin() + at, c); break;
          case 1: if (at < text.size()) text.erase(at, 1); break;
          default: if (at < text.size()) text[at] = c; break;
        }
      }
      const int64_t handles = MediaCopyOptions_ParseHandles(text.c_str());
      ASSERT_GE(handles, 0) << "seed " << seed << " round " << round;
      ASSERT_LE(handles, 30 * kSecond) << "seed " << seed << " round " << round;
      ASSERT_EQ(handles % kMediaCopyUnitsPerTenth, 0) << "seed " << seed << " round " << round;
      bool plain = !text.empty();
      for (wchar_t c : text) plain &= (c >= L'0' && c <= L'9') || c == L'.';
      if (plain && std::count(text.begin(), text.end(), L'.') <= 1 && text != L".") {
        const double tenths = std::min(std::round(std::wcstod(text.c_str(), nullptr) * 10.0), 300.0);
        ASSERT_EQ(handles, static_cast<int64_t>(tenths) * kMediaCopyUnitsPerTenth) << "seed " << seed << " round " << round;
      }
    }
  }
}

// Save As with trimmed copies: each part of the file the events use, with
// the extra head and tail, becomes a wave file of its own beside the new
// project holding exactly those samples; the events play the same samples
// from the copies, the file trimmed leaves the project, one undo brings it
// back, and the saved project opens on the copies.
TEST_F(ProjectSaveTest, SaveAsWithTrimmedCopiesWritesTheUsedPartsAndMovesTheEventsOntoThem) {
  constexpr uint32_t kRate = 8000;
  const std::wstring source = Folder(L"trimsources");
  const std::wstring target = Folder(L"trimsaved");
  const std::wstring tone = source + L"long tone.wav";
  const std::vector<uint8_t> toneBytes = test_wav::PcmBytes(kRate, 1, 10 * kRate, 3);
  Write(tone, toneBytes);
  const std::vector<int16_t> toneSamples = WaveSamples(toneBytes);
  ASSERT_EQ(toneSamples.size(), 10u * kRate);
  // Two events on the file: 1 s from 3 s in, and half a second from 8.25 s in.
  QZEVENT* first = AddEventOf(tone, 0);
  QZEVENT* second = AddEventOf(tone, 2 * kSecond);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  first->length = kSecond;
  first->activeTake->length = kSecond;
  first->activeTake->offset = 3 * kSecond;
  second->activeTake->offset = 8 * kSecond + kSecond / 4;
  const std::wstring squatter = target + L"long tone - Trimmed 2.wav";
  Write(squatter, {'k', 'e', 'e', 'p'});

  chosenPath = target + L"trimmed.tav";
  copyMediaAnswer = TRUE;
  boxes.clear();
  SurfaceModalNotices surfaces;
  ASSERT_NO_FATAL_FAILURE(PlanCopyOptions({kMediaCopyTrimmedButton, L"1.5"}));
  EXPECT_EQ(Send(CMD_FILE_SAVE_AS).result, S_OK);
  EXPECT_TRUE(boxes.empty());
  // The trimmed copies were a render in progress up to the save's end.
  EXPECT_EQ(surfaces.Heard(), (std::vector<int>{1, 0})) << "the surfaces were held while the copies were made";
  EXPECT_EQ(App_GetRenderCount(), 0);
  EXPECT_EQ(std::count(questions.begin(), questions.end(), static_cast<UINT>(IDS_COPY_MEDIA_RENAMED)), 1)
      << "the numbered part is told";
  // The parts: from 1.5 s (the used range's own rounding may take a frame
  // more) to 5.5 s, and from 6.75 s to the file's end (the tail held to it).
  const std::wstring partOne = target + L"long tone - Trimmed 1.wav";
  const std::wstring partTwo = target + L"long tone - Trimmed 2 - 1.wav";
  EXPECT_EQ(Read(squatter), (std::vector<uint8_t>{'k', 'e', 'e', 'p'})) << "a file there is never overwritten";
  struct Part {
    QZEVENT* event;
    std::wstring path;
    int64_t oldOffset;
    int64_t headFrom;  // the part starts here or up to a frame before
    int64_t tailTo;    // and ends here or up to a frame after
  };
  const Part parts[] = {{first, partOne, 3 * kSecond, 3 * kSecond / 2, 11 * kSecond / 2},
                        {second, partTwo, 8 * kSecond + kSecond / 4, 27 * kSecond / 4, 10 * kSecond}};
  for (const Part& part : parts) {
    SCOPED_TRACE(part.event == first ? "the first part" : "the second part");
    ASSERT_NE(part.event->activeTake, nullptr);
    EXPECT_STREQ(part.event->activeTake->media->path, part.path.c_str());
    // The part begins where the take moved back by: the event plays the same samples.
    const int64_t begins = part.oldOffset - part.event->activeTake->offset;
    const int64_t firstFrame = begins * kRate / kSecond;
    EXPECT_EQ(firstFrame * kSecond, begins * kRate) << "on a frame";
    EXPECT_LE(begins, part.headFrom);
    EXPECT_GE(begins, part.headFrom - kSecond / kRate);
    const std::vector<int16_t> copy = WaveSamples(Read(part.path));
    const int64_t lastFrame = firstFrame + static_cast<int64_t>(copy.size());
    EXPECT_GE(lastFrame * kSecond, part.tailTo * kRate);
    EXPECT_LE(lastFrame * kSecond, part.tailTo * kRate + kSecond);
    ASSERT_LE(lastFrame, static_cast<int64_t>(toneSamples.size()));
    EXPECT_TRUE(std::equal(copy.begin(), copy.end(), toneSamples.begin() + firstFrame)) << "the same samples";
  }
  // No take plays the file trimmed any more (its old takes went), and it is not copied whole as well.
  for (QZEVENT* event : {first, second}) EXPECT_EQ(event->takes, nullptr) << "one take each";
  EXPECT_EQ(GetFileAttributesW((target + L"long tone.wav").c_str()), INVALID_FILE_ATTRIBUTES);
  QZMEDIA* old = nullptr;
  QZPROJECT* reopened = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(chosenPath.c_str(), &reopened, FALSE)));
  std::vector<std::wstring> paths;
  for (int i = 0; reopened->tracks && i < reopened->tracks->count; ++i) {
    QZTRACK* t = *QzList_Item<QZTRACK*>(reopened->tracks, i);
    for (int j = 0; t->events && j < t->events->count; ++j) {
      QZEVENT* e = *QzList_Item<QZEVENT*>(t->events, j);
      paths.push_back(e->activeTake && e->activeTake->media ? e->activeTake->media->path : L"");
    }
  }
  Project_Destroy(reopened, TRUE, FALSE);
  EXPECT_EQ(paths, (std::vector<std::wstring>{partOne, partTwo}));

  // The copies and the switch were one step.
  EXPECT_EQ(Send(CMD_EDIT_UNDO).result, S_OK);
  ASSERT_NE(first->activeTake, nullptr);
  EXPECT_STREQ(first->activeTake->media->path, tone.c_str());
  EXPECT_EQ(first->activeTake->offset, 3 * kSecond);
  EXPECT_EQ(App_CurrentProject->mediaList.FindByPath(tone.c_str(), &old), S_OK);
}

// A trimmed part that cannot be written (its name would pass the longest
// path, in a deep folder) fails the save: the save's box tells it, no
// project file is written and the project still plays its media where
// they were; the remembered choice stays for the next try.
TEST_F(ProjectSaveTest, ATrimmedCopyThatFailsSavesNothingAndLeavesTheProject) {
  const std::wstring source = Folder(L"trimbroken");
  std::wstring deep = Folder(L"trimdeep");
  while (deep.size() < MAX_PATH - 40) deep = Folder((deep.substr(tempFolder.size()) + L"deeper").c_str());
  const std::wstring tone = source + L"a tone with a name long enough to pass the longest path.wav";
  Write(tone, test_wav::PcmBytes(8000, 1, 8000 * 4, 3));
  QZEVENT* event = AddEventOf(tone, 0);
  ASSERT_NE(event, nullptr);
  chosenPath = deep + L"p.tav";
  ASSERT_LT(chosenPath.size(), size_t(MAX_PATH));
  copyMediaAnswer = TRUE;
  boxes.clear();
  SurfaceModalNotices surfaces;
  ASSERT_NO_FATAL_FAILURE(PlanCopyOptions({kMediaCopyTrimmedButton}));
  const auto result = Send(CMD_FILE_SAVE_AS);
  EXPECT_EQ(result.result, HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE));
  EXPECT_EQ(surfaces.Heard(), (std::vector<int>{1, 0})) << "a failed copy ends its render too";
  EXPECT_EQ(App_GetRenderCount(), 0);
  ASSERT_EQ(boxes.size(), 1u) << "one box";
  EXPECT_NE(boxes[0].find(L"trimmed copies of the media files could not be made"), std::wstring::npos);
  EXPECT_EQ(GetFileAttributesW(chosenPath.c_str()), INVALID_FILE_ATTRIBUTES) << "nothing saved";
  ASSERT_NE(event->activeTake, nullptr);
  EXPECT_STREQ(event->activeTake->media->path, tone.c_str());
  EXPECT_TRUE(Project_IsUntitled(App_CurrentProject)) << "the project keeps no new path";
  EXPECT_EQ(g_appPrefs.render.trimmedMediaCopies, 1);
}

// Save As over a project an older version wrote asks first: No leaves the
// file as it was, Yes saves over it; a project of this version is saved over
// without asking.
TEST_F(ProjectSaveTest, SaveAsOverAnOlderVersionsProjectAsksFirst) {
  const std::wstring folder = Folder(L"older");
  const std::wstring path = folder + L"old.tav";
  // An older version's project file: a 64-bit RIFF of its form.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  ASSERT_EQ(riff64_WriteFileID(file, kProjectFileFormOlderA, 0, 0), S_OK);
  ASSERT_EQ(riff64_CompleteChunk(file, 0), S_OK);
  CloseHandle(file);
  const std::vector<uint8_t> older = Read(path);
  questions.clear();
  answers = {IDNO};
  EXPECT_EQ(App_SaveProjectAs(path.c_str()), QZ_E_CANCELLED);
  EXPECT_EQ(questions, std::vector<UINT>{16061});
  EXPECT_EQ(Read(path), older) << "No leaves it";
  answers = {IDYES};
  EXPECT_EQ(App_SaveProjectAs(path.c_str()), S_OK);
  EXPECT_NE(Read(path), older);
  questions.clear();
  EXPECT_EQ(App_SaveProjectAs(path.c_str()), S_OK);
  EXPECT_TRUE(questions.empty()) << "a project of this version is not asked about";
}


// Save As with the EDL type writes the timeline as a table and leaves the
// project's own file alone; a project path that would pass 255 characters
// with its extension is refused and nothing is written.
TEST_F(ProjectSaveTest, SaveAsAnEdlTableExportsAndALongProjectPathIsRefused) {
  const std::wstring folder = Folder(L"edl");
  const std::wstring tone = folder + L"tone.wav";
  Write(tone, test_wav::PcmBytes(8000, 1, 8000, 3));
  ASSERT_NE(AddEventOf(tone, 0), nullptr);
  ASSERT_NE(AddEventOf(tone, 2 * kSecond), nullptr);
  const std::wstring before = App_CurrentProject->path;
  chosenPath = folder + L"timeline.txt";
  boxes.clear();
  EXPECT_EQ(Send(CMD_FILE_SAVE_AS).result, S_OK);
  JobManager_WaitIdle(FALSE);
  const std::vector<uint8_t> table = Read(chosenPath);
  const std::string text(table.begin(), table.end());
  EXPECT_EQ(text.rfind("\"ID\";\"Track\";", 0), 0u) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << "the header and a row per event";
  EXPECT_NE(text.find("AUDIO"), std::string::npos);
  EXPECT_EQ(App_CurrentProject->path, before) << "an export does not rename the project";

  std::wstring longPath = folder;
  while (longPath.size() < 252) longPath += L'x';
  chosenPath = longPath;
  EXPECT_EQ(Send(CMD_FILE_SAVE_AS).result, SAVEAS_E_PATHTOOLONG);
  EXPECT_EQ(GetFileAttributesW((longPath + L".tav").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesW(longPath.c_str()), INVALID_FILE_ATTRIBUTES);
}

// Save As with the AAF type exports the timeline as an AAF file beside an
// export log; the project keeps its own file.
TEST_F(ProjectSaveTest, SaveAsAnAafFileExportsTheTimeline) {
  const std::wstring folder = Folder(L"aaf");
  const std::wstring tone = folder + L"tone.wav";
  Write(tone, test_wav::PcmBytes(8000, 1, 8000, 3));
  ASSERT_NE(AddEventOf(tone, kSecond), nullptr);
  const std::wstring before = App_CurrentProject->path;
  chosenPath = folder + L"timeline.aaf";
  boxes.clear();
  EXPECT_EQ(Send(CMD_FILE_SAVE_AS).result, S_OK);
  JobManager_WaitIdle(FALSE);
  EXPECT_TRUE(AafStore_IsAAFFile(chosenPath.c_str()));
  EXPECT_NE(GetFileAttributesW((chosenPath + L".export.log").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(App_CurrentProject->path, before) << "an export does not rename the project";
  EXPECT_TRUE(boxes.empty());
}

TEST(SaveDialogPage, EachFilterGivesItsSaveType) {
  EXPECT_EQ(SaveDialog_TypeOfFilter(kSaveFilterProject), SAVEAS_PROJECT);
  EXPECT_EQ(SaveDialog_TypeOfFilter(kSaveFilterEdl), SAVEAS_EDL);
  EXPECT_EQ(SaveDialog_TypeOfFilter(kSaveFilterAaf), SAVEAS_AAF);
  EXPECT_EQ(SaveDialog_TypeOfFilter(kSaveFilterAafLegacy), SAVEAS_AAF_LEGACY);
  EXPECT_EQ(SaveDialog_GetFilterExtension(L"Edit Protocol Compliant AAF File (*.aaf)"), L".aaf");
}

TEST(SaveDialogPage, TheTypeEntrysExtensionComesFromItsPatterns) {
  struct Case {
    const wchar_t* entry;
    const wchar_t* extension;
  } cases[] = {{L"Projects (*.tav)", L".tav"},     {L"EDL Text File (*.txt)", L".txt"}, {L"All files (*.*)", L""},
               {L"No patterns", L""},              {L"Two (*.wav;*.w64)", L".wav"},     {L"Open (no dot)", L""}};
  for (const Case& c : cases) EXPECT_EQ(SaveDialog_GetFilterExtension(c.entry), c.extension);
  EXPECT_EQ(SaveDialog_ReplaceExtension(L"song.tav", L".txt"), L"song.txt");
  EXPECT_EQ(SaveDialog_ReplaceExtension(L"song", L".txt"), L"song.txt");
  EXPECT_EQ(SaveDialog_ReplaceExtension(L"my.folder\\song", L".txt"), L"my.folder\\song.txt");
}

}  // namespace
