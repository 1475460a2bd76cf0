// The progress window of one render job: dialog 166 over the frame with the
// file, the bars of the job and of all jobs, the time elapsed and left,
// Cancel and Help; at the end it can stay in its completed state with Open
// (one file) and Open Folder. Each render has its own object (its state, its
// window and its estimate), made when the job manager starts the job and
// owned by its window, so that one render never sees another's state. One
// window is shown at a time: a new render's closes the one before.
#pragma once

#include <windows.h>

#include <cstdint>

#include "render/rendercost.h"
#include "render/renderestimate.h"
#include "ui/dialogskinhook.h"

struct Job;

class RenderJobWindow {
 public:
  // The file the job renders now (its first pending pass's), for the title.
  typedef const wchar_t* (*SubjectOf)(Job* job);
  // Opens the window of the job over the job manager's frame, and sets
  // `*slot` to it until the window goes (the job's data holds the slot).
  // A job that will show the completed state (`showsCompleted`) shows its
  // "close when done" box from the start, Open Folder greyed, and Open greyed
  // for one pass (`passes`; none for several or not yet known). Null when
  // there is no frame or the window cannot be made.
  static RenderJobWindow* Open(Job* job, SubjectOf subjectOf, RenderJobWindow** slot, bool showsCompleted = false,
                               uint32_t passes = 0);
  // The window shown now (the latest render's), or null.
  static RenderJobWindow* Shown();

  HWND Window() const { return window_; }
  bool IsCompleted() const { return completed_; }
  // What the job's frames cost along its range, once its request is built
  // (kept from the first call that gives one): the time left weighs the
  // frames not yet rendered by it while this job is the only one running.
  void UseCosts(const RenderCostProfile* costs);
  // The job manager's timer: the bars, the times and the title.
  void Update();
  // The render is done: the completed state for the file at `path`.
  void ShowCompleted(const wchar_t* path, uint32_t passes);
  // The job is over: the window forgets it and closes unless it is completed.
  void JobEnded();

 private:
  RenderJobWindow(Job* job, SubjectOf subjectOf, RenderJobWindow** slot, bool showsCompleted, uint32_t passes)
      : job_(job), subjectOf_(subjectOf), slot_(slot), showsCompleted_(showsCompleted), passes_(passes) {}
  ~RenderJobWindow();
  static INT_PTR CALLBACK Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void Init();

  HWND window_ = nullptr;
  CQzDialogSkinHook skin_;  // the skin's look of the window and its bars
  Job* job_;  // null once the job is over
  SubjectOf subjectOf_;
  RenderJobWindow** slot_;
  bool* adopted_ = nullptr;  // while Open makes the window: set when the window takes the object
  bool showsCompleted_;  // the render ends in the completed state unless the box says close
  uint32_t passes_;
  bool completed_ = false;
  HWND previousModeless_ = nullptr;  // the program's modeless dialog before this window took the keys
  wchar_t outputPath_[MAX_PATH] = L"";
  RenderEstimate estimate_;  // the progress seen and when
  RenderCostProfile costs_;  // empty until the job gives one
  DWORD lastUpdate_ = 0;
  bool updatedOnce_ = false;
};
