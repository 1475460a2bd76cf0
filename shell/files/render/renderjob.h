// A render as a job of the job manager: the request is built and its streams
// made on the GUI thread when the job is queued, each pass's writer runs on
// the worker (the GUI thread has its turn between passes), and the progress
// window (dialog 166) over the frame shows the file, the bars of the job and
// of all jobs, the time elapsed and left, Cancel and Help; at the end it
// stays in its completed state with Open (one file) and Open Folder unless
// "close this dialog when done" is checked. A cancelled or failed render
// leaves the target as it was; a failure shows the error box with the path.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "render/rendercore.h"

struct QZPROJECT;

// Queues the render of the target (whose class and template the job takes
// over). With `wait`, pumps messages until the job has ended and returns its
// result; otherwise S_OK once queued. QZ_S_NOTRUN when there is nothing to
// render. Without a running job manager the render runs at once.
HRESULT RenderJob_Start(QZPROJECT* project, RenderTarget* target, BOOL wait);
// The same with a call on the GUI thread once the render has ended (its
// result and the request, whose passes name the files written; before the
// request is freed).
typedef void (*RenderJobFinished)(void* context, HRESULT result, const RenderRequest* request);
HRESULT RenderJob_StartEx(QZPROJECT* project, RenderTarget* target, BOOL wait, RenderJobFinished finished,
                          void* context);
// The progress window of the running render, or null.
HWND RenderJob_ProgressWindow();

// A summary item given to the project before a render asked for by text.
struct RenderSummaryItem {
  DWORD key;  // "INAM", "IART", ...
  std::wstring text;
};
// "start;length" in the time format (QzTextToNanoTime's codes, as the
// command line's TIMESELECT reads them): start 0 and length -1 when a part
// is empty or the text is; E_INVALIDARG for a part that does not parse.
HRESULT Render_ParseTimeRange(int64_t* start, const wchar_t* text, int64_t* length, int timeFormat);
// Queues a render asked for by text (the command line, publishing): the
// format text "format;template" (an extension or a format's name;
// no template, "Project Settings" or "Default Template": the project's
// settings), the time text in the time format. The request is built on the
// GUI thread when the job comes up, from the current project then (the
// summary items go into it first). E_INVALIDARG for a bad time text; a
// format or template that does not exist fails the job (QZ_E_NOTFOUND).
// Takes the summary (may be null).
HRESULT Render_QueueFileJob(const wchar_t* path, const wchar_t* formatSpec, const wchar_t* timeText, int timeFormat,
                            std::vector<RenderSummaryItem>* summary);
// The command line's SAVEAS as a job behind the renders queued before it.
HRESULT CommandLine_QueueSaveAsJob(const wchar_t* path);
// Publishing's preview render: the format and template, whole seconds.
HRESULT Publish_QueuePreviewRender(const wchar_t* path, const wchar_t* format, const wchar_t* templateName,
                                   int startSeconds, int lengthSeconds, std::vector<RenderSummaryItem>* summary);
// What saves the project for a SAVEAS job in place of App_SaveProjectAs while
// it is installed (tests); null takes it back.
struct IRenderJobSaveAs {
  virtual HRESULT SaveAs(const wchar_t* path) = 0;

 protected:
  ~IRenderJobSaveAs() = default;
};
void RenderJob_InstallSaveAs(IRenderJobSaveAs* saveAs);
HRESULT RenderJob_SaveProjectAs(const wchar_t* path);
