// The recorded files dialog driven by mouse, key and button messages to its
// real controls: what it marks and names, and what applying that does to
// the project's takes, the undo history and the files on the drive.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "audio/recordedfilesdialog.h"
#include "audio/tests/recordedfilesscript.h"
#include "kernel/audio/qzaudiopeak.h"
#include "kernel/base/qzlist.h"
#include "kernel/ui/qzerrorbox.h"
#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/takeedit.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/services/undorecorder.h"

namespace {

using namespace recordedfiles;

constexpr int64_t kSecond = 10000000;

// Counts the undo steps and the events recorded into them.
struct StepCounter final : IModelUndoRecorder {
  HRESULT CreateBuffer(QZPROJECT*, const UndoSettings*) override { return S_FALSE; }
  HRESULT FreeBuffer(QZPROJECT*) override { return S_FALSE; }
  HRESULT Begin(QZPROJECT*, int, const wchar_t*) override {
    if (depth++ == 0) ++steps;
    return S_OK;
  }
  HRESULT End(QZPROJECT*, BOOL rollback) override {
    --depth;
    rolledBack += rollback ? 1 : 0;
    return S_OK;
  }
  HRESULT MarkModified(QZPROJECT*) override { return S_OK; }
  HRESULT RecordTrack(QZPROJECT*, QZTRACK*, int, int) override { return S_OK; }
  HRESULT RecordEvent(QZPROJECT*, QZEVENT* event, int, int) override {
    EXPECT_GT(depth, 0) << "an event recorded outside a step";
    events.push_back(event);
    return S_OK;
  }
  HRESULT RecordMedia(QZPROJECT*, int, QZMEDIA*) override { return S_OK; }
  HRESULT RecordRipplePart(QZPROJECT*, int) override { return S_OK; }
  HRESULT RecordMixerChannel(QZPROJECT*, MixerChannel*, int32_t) override { return S_OK; }
  HRESULT RecordMixerBus(QZPROJECT*, int32_t, int32_t, int) override { return S_OK; }
  HRESULT RecordProjectPart(QZPROJECT*, int, BOOL) override { return S_OK; }
  HRESULT RecordMarker(QZPROJECT*, const struct _qzmarker*, int) override { return S_OK; }
  HRESULT RecordEventGroups(QZPROJECT*) override { return S_OK; }
  HRESULT RecordTimeSelection(QZPROJECT*) override { return S_OK; }
  BOOL MuteSoloDiffers(QZPROJECT*) override { return FALSE; }
  HRESULT StampRender(const UndoBuffer*, CQzUndoLogicalTimeStamp*, CQzUndoMuteSoloState*) override { return S_OK; }
  HRESULT ReadLastStepObjects(UndoBuffer*, int32_t, UndoObjectEntry**, int32_t*) override { return E_FAIL; }
  BOOL MarkObjectFound(UndoObjectEntry*, int32_t, int32_t, int32_t) override { return FALSE; }
  BOOL HasUnmarkedObject(const UndoObjectEntry*, int32_t) override { return FALSE; }
  void FreeObjects(UndoObjectEntry*) override {}
  int depth = 0, steps = 0, rolledBack = 0;
  std::vector<QZEVENT*> events;
};

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void Touch(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  DWORD written = 0;
  WriteFile(file, "RIFF", 4, &written, nullptr);
  CloseHandle(file);
}

// Three recorded files in a folder of their own: "Voice - 1.wav" and
// "Voice - 2.wav" are two takes of one event, "Guitar - 1.wav" the only take
// of another; each has its peak file beside it.
class RecordedFilesDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    folder_ = std::wstring(temp) + L"tavro_recordedfiles";
    CreateDirectoryW(folder_.c_str(), nullptr);
    project_ = Project_Create(TRUE, 0);
    ASSERT_NE(nullptr, project_);
    QZTRACK* voice = nullptr;
    QZTRACK* guitar = nullptr;
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&voice, project_, QZTRACK_AUDIO, -1, L"Voice", FALSE)));
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&guitar, project_, QZTRACK_AUDIO, -1, L"Guitar", FALSE)));
    ASSERT_EQ(S_OK, Track_AddEvent(&voiceEvent_, project_, voice, 0, 2 * kSecond));
    ASSERT_EQ(S_OK, Track_AddEvent(&guitarEvent_, project_, guitar, 0, 2 * kSecond));
    for (const wchar_t* name : {L"Voice - 1.wav", L"Voice - 2.wav", L"Guitar - 1.wav"}) {
      RecordedFile file;
      file.path = folder_ + L"\\" + name;
      Touch(file.path);
      wchar_t peak[MAX_PATH];
      ASSERT_EQ(S_OK, QzAudioPeak_PeakFilePath(file.path.c_str(), peak, MAX_PATH));
      Touch(peak);
      ASSERT_EQ(S_OK, project_->mediaList.FindOrCreateByPath(file.path.c_str(), &file.media));
      file.media->AddStream(kMediaStreamAudio, 4 * kSecond);
      files_.push_back(file);
    }
    AddTake(voiceEvent_, files_[0].media);
    AddTake(voiceEvent_, files_[1].media);
    AddTake(guitarEvent_, files_[2].media);
    previousBox_ = QzErrorHandler_InstallBox(&boxes_);
    ModelServices_SetUndoRecorder(&steps_);
    g_script.clear();
    g_next = 0;
    g_dialog = nullptr;
  }
  void TearDown() override {
    ModelServices_SetUndoRecorder(nullptr);
    QzErrorHandler_InstallBox(previousBox_);
    if (project_) Project_Destroy(project_, TRUE, TRUE);
    for (const RecordedFile& file : files_) {
      wchar_t peak[MAX_PATH];
      QzAudioPeak_PeakFilePath(file.path.c_str(), peak, MAX_PATH);
      DeleteFileW(peak);
      DeleteFileW(file.path.c_str());
    }
    DeleteFileW((folder_ + L"\\Other.wav").c_str());
    RemoveDirectoryW(folder_.c_str());
  }
  void AddTake(QZEVENT* event, QZMEDIA* media) {
    QZTAKE pattern{};
    pattern.length = event->length;
    ASSERT_EQ(S_OK, Event_AddTake(project_, event, media, &pattern, TRUE, TRUE));
  }
  INT_PTR Run() {
    SetTimer(nullptr, 0, 10, Tick);
    return RecordedFilesDialog_Run(nullptr, folder_.c_str(), &files_);
  }
  std::wstring Peak(const RecordedFile& file) {
    wchar_t peak[MAX_PATH];
    QzAudioPeak_PeakFilePath(file.path.c_str(), peak, MAX_PATH);
    return peak;
  }
  int TracksEvents(int track) {
    QZTRACK* t = *QzList_Item<QZTRACK*>(project_->tracks, track);
    return t->events ? t->events->count : 0;
  }

  std::wstring folder_;
  QZPROJECT* project_ = nullptr;
  QZEVENT* voiceEvent_ = nullptr;
  QZEVENT* guitarEvent_ = nullptr;
  std::vector<RecordedFile> files_;
  Boxes boxes_;
  IQzErrorBox* previousBox_ = nullptr;
  StepCounter steps_;
};

// Delete with two files selected asks once and takes both off the list; Done
// closes. Applying it deletes both files with their peak files and their
// takes, in no undo step of its own (its undo would bring back takes of the
// deleted files): the voice event keeps its other take, the guitar event,
// left without one, is gone.
TEST_F(RecordedFilesDialogTest, DeletingSelectedFilesRemovesFilesAndTakesBeyondUndo) {
  std::vector<std::wstring> shown, left;
  g_script = {
      [&](HWND d) { shown = Items(d); },
      [](HWND d) { ClickItem(d, 1, false); },
      [](HWND d) { ClickItem(d, 2, true); },
      [](HWND d) { EXPECT_EQ(2u, ListView_GetSelectedCount(List(d))); },
      [](HWND d) { Press(d, kRecordedFilesDelete); },
      [&](HWND d) {
        left = Items(d);
        Press(d, IDOK);
      },
  };
  EXPECT_EQ(IDOK, Run());
  EXPECT_EQ((std::vector<std::wstring>{L"Voice - 1.wav", L"Voice - 2.wav", L"Guitar - 1.wav"}), shown);
  EXPECT_EQ(std::vector<std::wstring>{L"Voice - 1.wav"}, left);
  EXPECT_EQ(1u, boxes_.shown.size()) << "one confirmation for both";
  EXPECT_FALSE(files_[0].discard);
  EXPECT_TRUE(files_[1].discard);
  EXPECT_TRUE(files_[2].discard);
  EXPECT_TRUE(Exists(files_[1].path)) << "the dialog itself changes no file";

  ASSERT_EQ(S_OK, RecordedFiles_Apply(project_, folder_.c_str(), files_, nullptr));
  EXPECT_EQ(0, steps_.steps) << "no undo step brings back a take of a deleted file";
  EXPECT_EQ(0, steps_.depth);
  EXPECT_TRUE(steps_.events.empty());
  EXPECT_TRUE(Exists(files_[0].path));
  EXPECT_TRUE(Exists(Peak(files_[0])));
  for (int i : {1, 2}) {
    EXPECT_FALSE(Exists(files_[i].path)) << i;
    EXPECT_FALSE(Exists(Peak(files_[i]))) << i;
  }
  ASSERT_EQ(1, Event_GetTakeCount(voiceEvent_));
  EXPECT_EQ(files_[0].media, voiceEvent_->activeTake->media);
  EXPECT_EQ(0, TracksEvents(1)) << "the event without a take is deleted";
}

// Answering No, or closing with Escape, loses nothing.
TEST_F(RecordedFilesDialogTest, NoAnswerAndCancelLoseNothing) {
  boxes_.answer = IDNO;
  std::vector<std::wstring> left;
  g_script = {
      [](HWND d) { Press(d, kRecordedFilesDeleteAll); },
      [&](HWND d) {
        left = Items(d);
        SendMessageW(d, WM_COMMAND, IDCANCEL, 0);
      },
  };
  EXPECT_EQ(IDCANCEL, Run());
  EXPECT_EQ(1u, boxes_.shown.size());
  EXPECT_EQ(3u, left.size());
  for (const RecordedFile& file : files_) EXPECT_FALSE(file.discard);
  EXPECT_EQ(S_FALSE, RecordedFiles_Apply(project_, folder_.c_str(), files_, nullptr));
  EXPECT_EQ(0, steps_.steps);
  for (const RecordedFile& file : files_) EXPECT_TRUE(Exists(file.path));
  EXPECT_EQ(2, Event_GetTakeCount(voiceEvent_));
  EXPECT_EQ(1, TracksEvents(1));
}

// Delete All on Yes empties the list and closes the dialog with Cancel; applying it takes everything away.
TEST_F(RecordedFilesDialogTest, DeleteAllClosesTheDialogAndDiscardsEveryFile) {
  g_script = {[](HWND d) { Press(d, kRecordedFilesDeleteAll); }};
  EXPECT_EQ(IDCANCEL, Run());
  for (const RecordedFile& file : files_) EXPECT_TRUE(file.discard);
  ASSERT_EQ(S_OK, RecordedFiles_Apply(project_, folder_.c_str(), files_, nullptr));
  EXPECT_EQ(0, steps_.steps) << "no undo step of its own";
  for (const RecordedFile& file : files_) EXPECT_FALSE(Exists(file.path));
  EXPECT_EQ(0, TracksEvents(0));
  EXPECT_EQ(0, TracksEvents(1));
}

// Renaming through the label edit: the recorded extension is kept, a name of
// a file already in the folder or an invalid one is refused with a box and
// the label keeps its text; Escape leaves it alone.
TEST_F(RecordedFilesDialogTest, RenamingKeepsTheRecordedExtensionAndRefusesTakenOrInvalidNames) {
  Touch(folder_ + L"\\Other.wav");
  struct Case {
    const char* what;
    std::wstring typed;
    std::wstring expected;  // the item's text afterwards
    size_t boxes;
  };
  const std::vector<Case> cases = {
      {"no extension", L"Lead", L"Lead.wav", 0},
      {"another extension", L"Lead.mp3", L"Lead.mp3.wav", 0},
      {"the same extension in other case", L"Lead.WAV", L"Lead.WAV", 0},
      {"a file of that name exists", L"Other", L"Voice - 1.wav", 1},
      {"an invalid name", L"a?b", L"Voice - 1.wav", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    files_[0].name.clear();
    boxes_.shown.clear();
    g_next = 0;
    g_dialog = nullptr;
    std::wstring after;
    g_script = {
        [&](HWND d) { TypeName(d, c.typed); },
        [&](HWND d) {
          after = Items(d)[0];
          Press(d, IDOK);
        },
    };
    EXPECT_EQ(IDOK, Run());
    EXPECT_EQ(c.expected, after);
    EXPECT_EQ(c.expected, files_[0].name);
    EXPECT_EQ(c.boxes, boxes_.shown.size());
  }
}

// A rename the project cannot follow (the file under its new name does not
// open as media) is told in a box over the dialog's owner and undone: the file keeps its name and
// peak file, and the takes their media.
TEST_F(RecordedFilesDialogTest, ARenameThatCannotBeFollowedLeavesTheFileAndTakesAsTheyWere) {
  g_script = {
      [](HWND d) { TypeName(d, L"Lead"); },
      [](HWND d) { Press(d, IDOK); },
  };
  EXPECT_EQ(IDOK, Run());
  ASSERT_EQ(L"Lead.wav", files_[0].name);
  boxes_.shown.clear();
  boxes_.owners.clear();
  HWND frame = CreateWindowExW(0, L"Static", L"frame", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(nullptr, frame);
  EXPECT_TRUE(FAILED(RecordedFiles_Apply(project_, folder_.c_str(), files_, frame)));
  DestroyWindow(frame);
  EXPECT_EQ(1u, boxes_.shown.size());
  EXPECT_EQ(std::vector<HWND>{frame}, boxes_.owners) << "the box is owned by the window the dialog was shown over";
  EXPECT_TRUE(Exists(files_[0].path));
  EXPECT_TRUE(Exists(Peak(files_[0])));
  EXPECT_FALSE(Exists(folder_ + L"\\Lead.wav"));
  EXPECT_EQ(files_[0].media, Event_GetTake(voiceEvent_, 0)->media);
  EXPECT_EQ(0, steps_.steps) << "nothing was discarded";
}

TEST_F(RecordedFilesDialogTest, NothingRecordedShowsNoDialog) {
  std::vector<RecordedFile> none;
  EXPECT_EQ(0, RecordedFilesDialog_Run(nullptr, folder_.c_str(), &none));
}

}  // namespace
