// A real main frame for the command and menu tests: a current project, the
// question box, error box and file dialogs answered by the test, and every
// dispatched command heard.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "framework/appprefs.h"
#include "interchange/activeproject.h"
#include "kernel/base/qzlist.h"
#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/ui/qzerrorbox.h"
#include "model/core/markers.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/services/undorecorder.h"
#include "persistence/markerstreamsmodelservice.h"
#include "persistence/undorecordermodelservice.h"
#include "shell/dispatch/commanddispatch.h"
#include "shell/files/projectfiles.h"
#include "shell/files/filedialog/filedialog.h"
#include "shell/frame/aboutdialog.h"
#include "shell/frame/keyboardcommand.h"
#include "shell/frame/frame.h"
#include "shell/layouts/layoutdialogs.h"
#include "shell/files/newprojectchoice.h"
#include "shell/files/render/prerendercleanup.h"
#include "shell/files/projectproperties/projectpropertiessheet.h"
#include "shell/layouts/organizelayouts.h"
#include "shell/app/programstate.h"
#include "shell/app/questionbox.h"
#include "shell/app/shellprefs.h"
#include "shell/layouts/windowlayouts.h"
#include "render/makemovie/makemovieanswers.h"
#include "disc/drivelib/discanswers.h"
#include "kernel/vocabulary/results.h"
#include "shell/files/openlisthostservice.h"
#include "timeline/edit/clipboard/pastedialogs.h"
#include "model/lifecycle/projectlifecycle.h"

namespace framefixture {

// A fresh file-I/O manager as the program's while the test runs; the one
// before comes back afterwards.
class FileIOManagerScope {
 public:
  void Install() {
    if (FAILED(QzFileIOMgr_GetInstance(&previous_))) previous_ = nullptr;
    ASSERT_EQ(QzFileIOMgr_Create(0, &manager_), S_OK);
    QzFileIOMgr_SetInstance(manager_);
  }
  void Restore() {
    QzFileIOMgr_SetInstance(previous_);
    if (previous_) previous_->Release();
    if (manager_) manager_->Release();
    previous_ = manager_ = nullptr;
  }

 private:
  IQzFileIOMgrForApp* manager_ = nullptr;
  IQzFileIOMgrForApp* previous_ = nullptr;
};

// Answers every dialog and question in place of a user and hears every
// command's outcome.
class FrameTest : public ::testing::Test,
                  public IQuestionBox,
                  public IFileDialogAnswers,
                  public INameSlotAnswers,
                  public INewProjectAnswers,
                  public IOrganizeLayoutsAnswers,
                  public ICommandObserver,
                  public IPasteDialogAnswers,
                  public IProjectPropertiesAnswers,
                  public IMakeMovieAnswers,
                  public IDiscAnswers,
                  public IAboutBoxAnswers,
                  public IKeyboardDialogAnswers,
                  public IQzErrorBox {
 protected:
  void SetUp() override {
    // As in the program, the frame's thread runs with OLE initialised.
    oleInitialized = SUCCEEDED(OleInitialize(nullptr));
    savedPrefs = new AppPrefs(g_appPrefs);
    savedShellPrefs = g_shellPrefs;
    savedFlags = g_appState.flags;
    savedInstance = g_appState.instance;
    g_appState.instance = GetModuleHandleW(nullptr);
    App_SetFlag(APPF_NO_WINDOW, false);
    ModelServices_SetUndoRecorder(UndoBuffer_ModelService());
    ModelServices_SetFolderSummary(FolderSummary_ModelService());  // the project's folders in undo steps
    QZPROJECT* project = Project_Create(TRUE, 0);
    ASSERT_NE(project, nullptr);
    App_MarkProjectClean(project);
    ASSERT_TRUE(SUCCEEDED(App_SetActiveProject(project)));
    previousQuestion = App_InstallQuestionBox(this);
    previousDialog = FileDialog_InstallAnswers(this);
    previousNameSlot = WindowLayouts_InstallNameSlotAnswers(this);
    previousNewProject = NewProjectDialog_InstallAnswers(this);
    previousOrganize = WindowLayouts_InstallOrganizeAnswers(this);
    previousObserver = CommandDispatch_InstallObserver(this);
    QzErrorHandler_InstallBox(this);
    PasteDialogs_InstallAnswers(this);
    previousProperties = ProjectProperties_InstallAnswers(this);
    previousMakeMovie = MakeMovie_InstallAnswers(this);
    previousDisc = Disc_InstallAnswers(this);
    previousAboutBox = AboutBox_InstallAnswers(this);
    previousKeyboardDialog = KeyboardDialog_InstallAnswers(this);
    previousOpenListHost = OpenList_InstallHost(OpenListHost_Service());
    static struct CancelCleanup final : IPrerenderCleanupAnswer {
      INT_PTR Answer() override { return IDCANCEL; }
    } cancelCleanup;
    PrerenderedVideo_InstallDeleteAnswer(&cancelCleanup);  // the clean-up dialog: cancelled
    frame = Frame_Create(g_appState.instance, nullptr);
    ASSERT_NE(frame, nullptr);
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    wchar_t unique[32];
    wsprintfW(unique, L"tavro shell \u00e9\u4e2d %u\\", GetCurrentProcessId());
    tempFolder = std::wstring(folder) + unique;
    CreateDirectoryW(tempFolder.c_str(), nullptr);
  }

  void TearDown() override {
    Frame_Teardown(g_appState.instance);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    QzErrorHandler_InstallBox(nullptr);
    PasteDialogs_InstallAnswers(nullptr);
    ProjectProperties_InstallAnswers(previousProperties);
    MakeMovie_InstallAnswers(previousMakeMovie);
    Disc_InstallAnswers(previousDisc);
    AboutBox_InstallAnswers(previousAboutBox);
    KeyboardDialog_InstallAnswers(previousKeyboardDialog);
    OpenList_InstallHost(previousOpenListHost);
    PrerenderedVideo_InstallDeleteAnswer(nullptr);
    CommandDispatch_InstallObserver(previousObserver);
    FileDialog_InstallAnswers(previousDialog);
    WindowLayouts_InstallNameSlotAnswers(previousNameSlot);
    NewProjectDialog_InstallAnswers(previousNewProject);
    WindowLayouts_InstallOrganizeAnswers(previousOrganize);
    App_InstallQuestionBox(previousQuestion);
    QZPROJECT* project = App_CurrentProject;
    App_SetActiveProject(nullptr);
    Project_Destroy(project, TRUE, FALSE);
    ModelServices_SetUndoRecorder(nullptr);
    ModelServices_SetFolderSummary(nullptr);
    for (const std::wstring& file : createdFiles) DeleteFileW(file.c_str());
    RemoveDirectoryW(tempFolder.c_str());
    g_appPrefs = *savedPrefs;
    delete savedPrefs;
    g_shellPrefs = savedShellPrefs;
    g_appState.flags = savedFlags;
    g_appState.instance = savedInstance;
    if (oleInitialized) OleUninitialize();
  }

  // A path in the test's folder, deleted at the end.
  std::wstring TempPath(const wchar_t* name) {
    std::wstring path = tempFolder + name;
    createdFiles.push_back(path);
    return path;
  }

  // The command as a menu sends it; the outcome heard for it.
  CommandOutcome Send(UINT id) {
    outcomes.clear();
    SendMessageW(frame, WM_COMMAND, MAKEWPARAM(id, 0), 0);
    EXPECT_EQ(outcomes.size(), 1u) << "command " << id;
    return outcomes.empty() ? CommandOutcome{id, COMMAND_UNKNOWN, E_UNEXPECTED} : outcomes.back();
  }

  static void AddMarker(QZPROJECT* project, int64_t at, const wchar_t* name) {
    _qzmarker* marker = nullptr;
    ASSERT_EQ(Marker_Create(&marker, at, 0, 0, name, L""), S_OK);
    ASSERT_EQ(QzList_InsertList(project->markers, project->markers->count, &marker, 1), S_OK);
  }

  HWND frame = nullptr;
  std::wstring tempFolder;
  std::vector<std::wstring> createdFiles;
  std::vector<CommandOutcome> outcomes;
  std::vector<std::wstring> boxes;    // texts of the error boxes shown
  std::vector<UINT> questions;        // string ids of the questions asked
  std::vector<std::wstring> questionSubjects;  // the text each question was about (empty for none)
  std::vector<UINT> questionStyles;   // the box's buttons and icon of each question
  std::vector<int> answers;           // the answers given in order; IDNO once used up
  std::wstring chosenPath;            // what the file dialogs choose; empty: cancel
  BOOL copyMediaAnswer = FALSE;       // the Save As dialog's type saves with copied media
  std::vector<std::wstring> picks;    // chosen by the next file dialogs in turn, before chosenPath
  int dialogs = 0;
  std::vector<int> namedSlots;        // slots the Save Layout As dialog was asked for
  std::wstring layoutPath;            // the path it gives the slot; empty: cancel
  int aboutBoxes = 0;                 // times the about box was asked for (closed at once)
  int keyboardDialogs = 0;            // times the keyboard dialog was asked for
  INT_PTR keyboardDialogAnswer = 2;   // what it answers: Cancel
  int propertiesSheets = 0;           // times the Project Properties sheet was asked for (cancelled)
  int makeMovieWizards = 0;           // times a Make Movie wizard or the data CD's options were asked for
  int burnDialogs = 0;                // times a burn dialog of the drive library was asked for (cancelled)
  int newProjectDialogs = 0;          // times the New Project dialog was shown
  int newProjectAnswer = IDOK;
  NewProjectChoice shownChoice{};     // what it showed
  void (*editChoice)(NewProjectChoice*) = nullptr;  // what the user changes before OK
  int organizeDialogs = 0;
  int pasteDialogs = 0;               // Paste Repeat and Insert Time dialogs asked for (cancelled)

  int Ask(HWND, UINT stringId, const wchar_t* subject, UINT style) override {
    questions.push_back(stringId);
    questionSubjects.push_back(subject ? subject : L"");
    questionStyles.push_back(style);
    if (answers.empty()) return IDNO;
    const int answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }
  HRESULT Choose(FileDialogKind, wchar_t* path, int capacity) override {
    ++dialogs;
    if (!picks.empty()) {
      lstrcpynW(path, picks.front().c_str(), capacity);
      picks.erase(picks.begin());
      return S_OK;
    }
    // The whole text, with the nulls between the names of a multiple choice.
    const size_t n = std::min(chosenPath.size(), static_cast<size_t>(capacity) - 2);
    std::copy(chosenPath.begin(), chosenPath.begin() + static_cast<long>(n), path);
    path[n] = 0;
    path[n + 1] = 0;
    return S_OK;
  }
  // The Save As dialog's copied-media type.
  BOOL CopyMedia(const wchar_t*) override { return copyMediaAnswer; }
  INT_PTR AnswerNameSlot(int slot) override {
    namedSlots.push_back(slot);
    if (layoutPath.empty()) return IDCANCEL;
    const int target = slot >= 0 ? slot : 0;
    WindowLayouts_SetSlotPath(target, layoutPath.c_str());
    WindowLayouts_SetSelected(target);
    return IDOK;
  }
  INT_PTR AnswerAboutBox(const AboutBoxDescription&) override {
    ++aboutBoxes;
    return IDOK;
  }
  INT_PTR AnswerKeyboardDialog(HWND) override {
    ++keyboardDialogs;
    return keyboardDialogAnswer;
  }
  int AnswerProjectProperties(QZPROJECT*) override {
    ++propertiesSheets;
    return 0;
  }
  // The Make Movie wizards and the data CD's options: cancelled.
  HRESULT AnswerWizard(UINT) override {
    ++makeMovieWizards;
    return S_OK;
  }
  HRESULT AnswerDataCdOptions() override {
    ++makeMovieWizards;
    return QZ_E_CANCELLED;
  }
  // The drive library's burn dialogs: cancelled.
  HRESULT AnswerBurnDialog(bool) override {
    ++burnDialogs;
    return QZ_E_CANCELLED;
  }
  INT_PTR AnswerNewProject(NewProjectChoice* choice) override {
    ++newProjectDialogs;
    shownChoice = *choice;
    if (editChoice) editChoice(choice);
    return newProjectAnswer;
  }
  INT_PTR AnswerOrganize() override {
    ++organizeDialogs;
    return IDCANCEL;
  }
  int AnswerPasteDialog(PasteDialogKind) override {
    ++pasteDialogs;
    return 1;
  }
  void Observe(const CommandOutcome& outcome) override { outcomes.push_back(outcome); }
  int Show(HWND, const wchar_t*, const wchar_t* text, UINT) override {
    boxes.push_back(text ? text : L"");
    return IDOK;
  }

 private:

  AppPrefs* savedPrefs = nullptr;
  bool oleInitialized = false;
  ShellPrefs savedShellPrefs;
  LONG savedFlags = 0;
  HINSTANCE savedInstance = nullptr;
  IQuestionBox* previousQuestion = nullptr;
  IAboutBoxAnswers* previousAboutBox = nullptr;
  IKeyboardDialogAnswers* previousKeyboardDialog = nullptr;
  IFileDialogAnswers* previousDialog = nullptr;
  INameSlotAnswers* previousNameSlot = nullptr;
  INewProjectAnswers* previousNewProject = nullptr;
  IProjectPropertiesAnswers* previousProperties = nullptr;
  IMakeMovieAnswers* previousMakeMovie = nullptr;
  IDiscAnswers* previousDisc = nullptr;
  IOpenListHost* previousOpenListHost = nullptr;
  IOrganizeLayoutsAnswers* previousOrganize = nullptr;
  ICommandObserver* previousObserver = nullptr;
};

}  // namespace framefixture
