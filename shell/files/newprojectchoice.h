// The New Project dialog of File.New: the frame size and rate, the audio
// format, the tempo and the title and artist a new project starts with,
// filled from the defaults for new projects; "Start all new projects with
// these settings" makes the choice those defaults.
#pragma once

#include <windows.h>

#include <cstdint>

struct QZPROJECT;

constexpr UINT kNewProjectDialog = 46200;
enum : int {
  kNewProjectWidthEdit = 46201,
  kNewProjectHeightEdit = 46202,
  kNewProjectFrameRateEdit = 46203,
  kNewProjectSampleRateCombo = 46204,
  kNewProjectBitDepthCombo = 46205,
  kNewProjectTempoEdit = 46206,
  kNewProjectTitleEdit = 46207,
  kNewProjectArtistEdit = 46208,
  kNewProjectSaveDefaultsCheck = 46209,
};
// Message strings.
constexpr UINT kNewProjectStringBadValue = 46200;  // "%s is not a valid value for this setting."

struct NewProjectChoice {
  int32_t width;
  int32_t height;
  double frameRate;
  int32_t sampleRate;
  int32_t bitDepth;
  double tempo;
  wchar_t title[260];
  wchar_t artist[260];
  BOOL saveAsDefaults;
};

// Limits of the choice.
constexpr int32_t kNewProjectMinFrameSide = 16;
constexpr int32_t kNewProjectMaxFrameSide = 8192;
constexpr double kNewProjectMinFrameRate = 1.0;
constexpr double kNewProjectMaxFrameRate = 300.0;
constexpr double kNewProjectMinTempo = 20.0;
constexpr double kNewProjectMaxTempo = 400.0;

// The defaults for new projects.
void NewProjectChoice_FromDefaults(NewProjectChoice* choice);
// Whether every value is one a project can take.
bool NewProjectChoice_IsValid(const NewProjectChoice& choice);
// A project made with the choice as its settings (the defaults are changed
// only when the choice says so); null on failure.
QZPROJECT* NewProjectChoice_CreateProject(const NewProjectChoice& choice);

// Modal: IDOK with the choice filled, IDCANCEL. Unattended runs and tests
// answer through the hook instead.
INT_PTR NewProjectDialog_Run(HWND owner, NewProjectChoice* choice);
// The same dialog modeless, for driving it by messages; its result (0 while
// open) is NewProjectDialog_Result. The choice must outlive the dialog.
HWND NewProjectDialog_Create(HWND owner, NewProjectChoice* choice);
INT_PTR NewProjectDialog_Result(HWND dialog);

// Answers the dialog in place of a user (unattended runs and tests): IDOK
// with the choice as it leaves it, or IDCANCEL.
struct INewProjectAnswers {
  virtual INT_PTR AnswerNewProject(NewProjectChoice* choice) = 0;

 protected:
  ~INewProjectAnswers() = default;
};
// Installs the answers (null takes them back: the dialog shows); returns the
// ones they replace.
INewProjectAnswers* NewProjectDialog_InstallAnswers(INewProjectAnswers* answers);
// The installed answers, or null.
INewProjectAnswers* NewProjectDialog_InstalledAnswers();
