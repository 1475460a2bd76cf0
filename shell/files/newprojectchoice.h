// The choice a new project can be made from without the Project Properties
// sheet (unattended runs and tests answer File.New with it): the frame size
// and rate, the audio format, the tempo and the title and artist, filled
// from the defaults for new projects; "saveAsDefaults" makes the choice
// those defaults. File.New itself asks through the sheet
// (shell/files/newprojectsheet.h).
#pragma once

#include <windows.h>

#include <cstdint>

struct QZPROJECT;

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

// Answers File.New in place of a user (unattended runs and tests): IDOK
// with the choice as it leaves it, or IDCANCEL.
struct INewProjectAnswers {
  virtual INT_PTR AnswerNewProject(NewProjectChoice* choice) = 0;

 protected:
  ~INewProjectAnswers() = default;
};
// Installs the answers (null takes them back: the sheet shows); returns the
// ones they replace.
INewProjectAnswers* NewProjectDialog_InstallAnswers(INewProjectAnswers* answers);
// The installed answers, or null.
INewProjectAnswers* NewProjectDialog_InstalledAnswers();
