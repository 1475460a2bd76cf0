// File.New through the New Project dialog, the dialog driven by its controls,
// and File.Open of a media file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "audio/fxtempo.h"
#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/vocabulary/results.h"
#include "kernel/fileio/qzsummary.h"
#include "media/medialist.h"
#include "media/tests/wavfile.h"
#include "model/mixer/audioproperties.h"
#include "model/video/videocontext.h"
#include "model/core/projectlock.h"
#include "preview/previewobject/videopreview.h"
#include "preview/previewwindow/previewwindow.h"
#include "kernel/vocabulary/commandids.h"
#include "shell/jobs/job.h"
#include "shell/jobs/jobmanager.h"
#include "shell/files/projectfilejobs.h"
#include "shell/files/projectloadjob.h"
#include "shell/tests/framefixture.h"

namespace {

using framefixture::FrameTest;

void ChooseHdAt96k(NewProjectChoice* c) {
  c->width = 1920;
  c->height = 1080;
  c->frameRate = 25.0;
  c->sampleRate = 96000;
  c->bitDepth = 24;
  c->tempo = 90.0;
  lstrcpynW(c->title, L"Nocturne \u00e9\u4e2d", 260);
}

void AlsoKeepAsDefaults(NewProjectChoice* c) {
  ChooseHdAt96k(c);
  c->saveAsDefaults = TRUE;
}

struct ProjectSettings {
  int32_t width, height, sampleRate;
  uint32_t bitDepth;
  double tempo;
  std::wstring title;
};

ProjectSettings SettingsOf(QZPROJECT* project) {
  ProjectSettings s{};
  QZVIDEOCONTEXT* context = Project_GetVideoContext(project, 0);
  if (context) {
    s.width = context->settings.width;
    s.height = context->settings.height;
  }
  QZAUDIOPROPS audio{};
  if (SUCCEEDED(Project_GetAudioProperties(project, &audio))) {
    s.sampleRate = audio.sampleRate;
    s.bitDepth = audio.bitDepth;
  }
  s.tempo = project->time.tempo;
  const wchar_t* title = QzSummary_GetItem(project->summary, QzSummaryCode("INAM"));
  s.title = title ? title : L"";
  return s;
}

TEST_F(FrameTest, FileNewMakesTheProjectTheNewProjectDialogDescribes) {
  struct Case {
    void (*edit)(NewProjectChoice*);
    int answer;
    bool replaced;
    bool defaultsKept;  // the defaults for later projects are the choice
  };
  const Case cases[] = {
      {&ChooseHdAt96k, IDCANCEL, false, false},
      {&ChooseHdAt96k, IDOK, true, false},
      {&AlsoKeepAsDefaults, IDOK, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    const AppPrefs before = g_appPrefs;
    QZPROJECT* previous = App_CurrentProject;
    editChoice = c.edit;
    newProjectAnswer = c.answer;
    const int shown = newProjectDialogs;
    const HRESULT result = Send(CMD_FILE_NEW).result;
    EXPECT_EQ(newProjectDialogs, shown + 1);
    EXPECT_EQ(shownChoice.sampleRate, before.defaultSampleRate) << "the dialog starts from the defaults";
    EXPECT_EQ(shownChoice.width, before.video.width);
    EXPECT_EQ(App_CurrentProject != previous, c.replaced);
    if (!c.replaced) {
      EXPECT_EQ(result, QZ_E_CANCELLED);
      continue;
    }
    EXPECT_EQ(result, S_OK);
    const ProjectSettings made = SettingsOf(App_CurrentProject);
    EXPECT_EQ(made.width, 1920);
    EXPECT_EQ(made.height, 1080);
    EXPECT_EQ(made.sampleRate, 96000);
    EXPECT_EQ(made.bitDepth, 24u);
    EXPECT_DOUBLE_EQ(made.tempo, 90.0);
    EXPECT_EQ(made.title, L"Nocturne \u00e9\u4e2d");
    EXPECT_FALSE(Project_IsDirty(App_CurrentProject));
    EXPECT_EQ(g_appPrefs.defaultSampleRate == 96000, c.defaultsKept);
    EXPECT_EQ(g_appPrefs.video.width == 1920, c.defaultsKept);
    EXPECT_EQ(std::wstring(g_appPrefs.summaryName) == L"Nocturne \u00e9\u4e2d", c.defaultsKept);
    g_appPrefs = before;
  }
  // Closing makes the default project without the dialog.
  const int shown = newProjectDialogs;
  EXPECT_EQ(Send(CMD_FILE_CLOSE).result, S_OK);
  EXPECT_EQ(newProjectDialogs, shown);
}

// A job that works until it is cancelled, saying when it has started.
struct WorkingJob {
  Job header;
  HANDLE started;
};

HRESULT WorkUntilCancelled(Job* job, int phase) {
  if (phase != JOB_PHASE_RUN) return job->result;
  SetEvent(reinterpret_cast<WorkingJob*>(job)->started);
  while (!(job->flags & JOB_F_CANCELLED) && !JobManager_IsCancelled()) Sleep(1);
  return QZ_E_CANCELLED;
}

// File.New while the user's job runs asks whether to cancel it before
// anything else: No keeps the job and the project (no New Project dialog),
// Yes cancels the job and makes the new project.
TEST_F(FrameTest, FileNewAsksToCancelARunningJob) {
  ASSERT_EQ(JobManager_Start(), 1);
  JobManager_SetFrameWindow(frame);
  HANDLE started = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  auto* job = reinterpret_cast<WorkingJob*>(Job_Alloc(sizeof(WorkingJob)));
  ASSERT_NE(job, nullptr);
  job->header.procedure = &WorkUntilCancelled;
  job->started = started;
  ASSERT_EQ(JobManager_Queue(&job->header), S_OK);
  ASSERT_EQ(WaitForSingleObject(started, 10000), WAIT_OBJECT_0);
  QZPROJECT* before = App_CurrentProject;
  const int shown = newProjectDialogs;
  newProjectAnswer = IDOK;

  answers = {IDNO};
  questions.clear();
  EXPECT_EQ(Send(CMD_FILE_NEW).result, QZ_E_CANCELLED);
  EXPECT_EQ(questions, (std::vector<UINT>{16877}));
  EXPECT_EQ(App_CurrentProject, before);
  EXPECT_EQ(newProjectDialogs, shown) << "nothing goes on after No";
  EXPECT_TRUE(JobManager_IsBusy()) << "the job runs on";
  EXPECT_TRUE(boxes.empty());

  answers = {IDYES};
  questions.clear();
  EXPECT_EQ(Send(CMD_FILE_NEW).result, S_OK);
  EXPECT_EQ(questions, (std::vector<UINT>{16877}));
  EXPECT_FALSE(JobManager_IsBusy());
  EXPECT_NE(App_CurrentProject, before);
  EXPECT_EQ(newProjectDialogs, shown + 1);
  // Without a job nothing is asked.
  questions.clear();
  EXPECT_EQ(Send(CMD_FILE_NEW).result, S_OK);
  EXPECT_TRUE(questions.empty());
  CloseHandle(started);
  JobManager_SetFrameWindow(nullptr);
  JobManager_Stop();
}

// The plug-ins' tempo host follows the current project: a new project takes
// the place of the one it replaces before that one is freed.
TEST_F(FrameTest, TheTempoHostFollowsTheNewProject) {
  ASSERT_EQ(FxHost_Startup(App_CurrentProject), S_OK);
  ASSERT_NE(FxTempo_GetMap(), nullptr);
  EXPECT_EQ(FxTempo_GetMap()->project, App_CurrentProject);
  newProjectAnswer = IDOK;
  ASSERT_EQ(Send(CMD_FILE_NEW).result, S_OK);
  EXPECT_EQ(FxTempo_GetMap()->project, App_CurrentProject);
  FxHost_Shutdown();
}

// The Video Preview's render workers read the project their outputs were
// made for: a new project takes the place of the old one in the preview, its
// outputs made again, before the old one is freed (not at the next refresh,
// while a worker may still render a frame of it).
TEST_F(FrameTest, TheVideoPreviewLeavesTheProjectItShowsBeforeANewOneReplacesIt) {
  VideoPreviewWindow* preview = VideoPreview_Create(frame, App_CurrentProject);
  ASSERT_NE(preview, nullptr);
  const int32_t outputs = VideoPreview_CountLiveObjects();
  ASSERT_GT(outputs, 0);
  QZPROJECT* old = App_CurrentProject;
  newProjectAnswer = IDOK;
  ASSERT_EQ(Send(CMD_FILE_NEW).result, S_OK);
  ASSERT_NE(App_CurrentProject, old);
  EXPECT_EQ(preview->ownerRecords[0].project, App_CurrentProject);
  EXPECT_EQ(preview->ownerRecords[1].project, App_CurrentProject);
  EXPECT_EQ(VideoPreview_CountLiveObjects(), outputs);
  VideoPreview_Destroy();
  EXPECT_EQ(VideoPreview_Get(), nullptr);
}

// A media file chosen in File.Open: an untitled project (without the legacy
// path behaviour) starts a new project through the dialog and opens nothing;
// a saved project, or the legacy behaviour, takes the file as media.
TEST_F(FrameTest, FileOpenOfAMediaFileAddsItOrStartsANewProject) {
  IQzFileIOMgrForApp* previous = nullptr;
  if (FAILED(QzFileIOMgr_GetInstance(&previous))) previous = nullptr;
  IQzFileIOMgrForApp* manager = nullptr;
  ASSERT_EQ(QzFileIOMgr_Create(0, &manager), S_OK);
  QzFileIOMgr_SetInstance(manager);
  const std::wstring wav = TempPath(L"take one \u00e9.wav");
  ASSERT_TRUE(test_wav::WriteBytes(wav, test_wav::PcmBytes(8000, 1, 8000, 0)));  // a second of silence
  const std::wstring saved = TempPath(L"session.tav");
  struct Case {
    bool titled;
    bool legacy;
    bool added;
  };
  const Case cases[] = {{false, false, false}, {true, false, true}, {false, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    ASSERT_EQ(App_NewProject(FALSE), S_OK);
    if (c.titled) ASSERT_EQ(App_SaveProjectAs(saved.c_str()), S_OK);
    g_appPrefs.editing.legacyPathBehavior = c.legacy ? 1 : 0;
    QZPROJECT* before = App_CurrentProject;
    const int shown = newProjectDialogs;
    editChoice = nullptr;
    newProjectAnswer = IDOK;
    chosenPath = wav;
    const CommandOutcome outcome = Send(CMD_FILE_OPEN);
    if (c.added) {
      EXPECT_EQ(outcome.result, S_OK);
      EXPECT_EQ(App_CurrentProject, before);
      QZMEDIA* media = nullptr;
      EXPECT_EQ(App_CurrentProject->mediaList.FindByPath(wav.c_str(), &media), S_OK);
      EXPECT_EQ(newProjectDialogs, shown);
    } else {
      EXPECT_EQ(outcome.result, 1);
      EXPECT_NE(App_CurrentProject, before) << "a new project";
      EXPECT_EQ(App_CurrentProject->mediaList.GetCount(), 0);
      EXPECT_EQ(newProjectDialogs, shown + 1);
    }
    EXPECT_TRUE(boxes.empty());
    App_CurrentProject->mediaList.ReleaseAll();
  }
  MediaList_GetGlobal()->ReleaseAllReaders();
  MediaList_GetGlobal()->Clear();
  QzFileIOMgr_SetInstance(previous);
  if (previous) previous->Release();
  manager->Release();
}

// With the job manager running, Save As and Open read and write the file on
// its worker; the project comes back whole and the GUI thread owns it.
TEST_F(FrameTest, OpenAndSaveAsRunAsJobsOnTheWorker) {
  ASSERT_EQ(JobManager_Start(), 1);
  JobManager_SetFrameWindow(frame);
  const std::wstring path = TempPath(L"worked on \u00e9.tav");
  AddMarker(App_CurrentProject, 0, L"Intro");
  AddMarker(App_CurrentProject, 50000000, L"Outro");
  const LONG before = ProjectFileJobs_WorkerRuns();
  const LONG loadsBefore = ProjectLoadJob_WorkerReads();
  chosenPath = path;
  EXPECT_EQ(Send(CMD_FILE_SAVE_AS).result, S_OK);
  EXPECT_EQ(ProjectFileJobs_WorkerRuns(), before + 1);
  EXPECT_FALSE(Project_IsDirty(App_CurrentProject));
  EXPECT_EQ(Send(CMD_FILE_CLOSE).result, S_OK);
  ASSERT_EQ(App_CurrentProject->markers->count, 0);
  chosenPath = path;
  // The open queues the project's load: the project is current once the job has run.
  EXPECT_EQ(Send(CMD_FILE_OPEN).result, S_OK);
  const DWORD loading = GetTickCount();
  while (JobManager_IsBusy() && GetTickCount() - loading < 10000) {
    IdleLoop_RunStep();
    Sleep(5);
  }
  // The save ran as a file job, the open as a load job, each read or written on the worker.
  EXPECT_EQ(ProjectFileJobs_WorkerRuns(), before + 1);
  EXPECT_EQ(ProjectLoadJob_WorkerReads(), loadsBefore + 1);
  EXPECT_EQ(App_CurrentProject->markers->count, 2);
  EXPECT_STREQ(App_CurrentProject->path, path.c_str());
  EXPECT_EQ(Project_GetOwnerThread(App_CurrentProject), GetCurrentThreadId());
  // A file that does not read leaves the project as it was.
  QZPROJECT* kept = App_CurrentProject;
  const std::wstring broken = TempPath(L"broken.tav");
  HANDLE file = CreateFileW(broken.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(file, "RIFF\x10\0\0\0", 8, &written, nullptr);
  CloseHandle(file);
  chosenPath = broken;
  EXPECT_TRUE(FAILED(Send(CMD_FILE_OPEN).result));
  EXPECT_EQ(App_CurrentProject, kept);
  // Nothing is left held or queued: the worker goes idle by itself once it has
  // handed the failed job over (it does its own bookkeeping after the hand-over).
  const DWORD start = GetTickCount();
  while (JobManager_IsBusy() && GetTickCount() - start < 10000) {
    IdleLoop_RunStep();
    Sleep(5);
  }
  EXPECT_FALSE(JobManager_IsBusy());
  JobManager_SetFrameWindow(nullptr);
  JobManager_Stop();
}

}  // namespace
