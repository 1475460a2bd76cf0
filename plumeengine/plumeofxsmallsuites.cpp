/*
 * Answers a plug-in's calls for messages, memory, progress, the time line, threading and its
 * window's property set. Most calls take the plug-in object itself as their handle and work on its
 * state. Boxes, progress dialogs and cursor moves need its parameter window to be open. Progress
 * runs from a start through updates to an end, sharing one dialog pointer in the plug-in object,
 * and each open dialog is paired with one busy mark on the manager's frame. Times are kept in
 * program units and converted to frames through the effect's frame rate.
 */
#include "plumeengine/plumeofxsmallsuites.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "framework/appprefs.h"
#include "model/services/fxwindows.h"
#include "model/services/toolwindows.h"
#include "plumeengine/plumeheap.h"
#include "plumeengine/plumelog.h"
#include "plumeengine/plumeofxactionargs.h"
#include "plumeengine/plumeparameter.h"
#include "plumeengine/plumeplugin.h"
#include "plumeengine/plumepluginmanager.h"
#include "plumeengine/plumeresources.h"
#include "ui/progressmeterdialog.h"

namespace {

constexpr int kRefreshMask = 2;
constexpr unsigned kReportedCpus = 2;

// The cast is unchecked, so the handle must have been made from a CPlumePlugIn pointer. Callers
// test the result for null before using it.
CPlumePlugIn* PlugInOf(void* handle) { return static_cast<CPlumePlugIn*>(handle); }

// The main frame, which owns the plug-ins' boxes and progress dialogs.
HWND OwnerWindow(const CPlumePlugIn* p) {
  HWND frame = p->manager != nullptr ? static_cast<HWND>(p->manager->MainFrame()) : nullptr;
  return frame != nullptr ? frame : ToolWindows_GetMainFrame();
}

struct MessageKind {
  const char* type;
  const wchar_t* line;
};
const MessageKind kLogged[] = {
    {kOfxMessageFatal, L"OFX Effect %s Fatal: %s"},
    {kOfxMessageError, L"OFX Effect %s Error: %s"},
    {kOfxMessageMessage, L"OFX Effect %s Message: %s"},
    {kOfxMessageLog, L"OFX Effect %s Log: %s"},
};

OfxStatus Message(void* handle, const char* type, const char* id, const char* format, ...) {
  CPlumePlugIn* p = PlugInOf(handle);
  if (p == nullptr || type == nullptr) return kOfxStatErrBadHandle;
  // While a scan log is attached it takes the messages instead of the plug-in's usual log. Both
  // may be null, in which case nothing is logged.
  CPlumeLog* log = p->scan_log != nullptr ? p->scan_log : p->plugin_log;
  // A message of the plug-in's resource file replaces the format.
  char* from_file = nullptr;
  if (id != nullptr && p->resources != nullptr) {
    if (const wchar_t* text = p->resources->Find(kPlumeResourceMessage, id)) from_file = PlumeHeap_WideToAnsi(text);
  }
  char text[kPlumeMessageChars + 1] = {};
  va_list args;
  va_start(args, format);
  // A text from the resource file is used with the plug-in's own arguments, so its placeholders
  // must match them in order and type. Longer output is cut at kPlumeMessageChars and still ends
  // in a zero. The converted text can be freed only after this call has read it.
  vsnprintf(text, sizeof(text), from_file != nullptr ? from_file : (format != nullptr ? format : ""), args);
  va_end(args);
  PlumeHeap_FreeAnsi(&from_file);
  wchar_t* wide = PlumeHeap_AnsiToWide(text);
  const wchar_t* shown = wide != nullptr ? wide : L"";
  OfxStatus result = kOfxStatFailed;
  for (const MessageKind& kind : kLogged) {
    // A type found in no row leaves the result at kOfxStatFailed. A question has no row, so it is
    // not logged and is handled after the loop.
    if (strcmp(type, kind.type) != 0) continue;
    if (log != nullptr) log->Write(kPlumeLogCallTrace, kind.line, p->GetIdentifier(), shown);
    if (strcmp(type, kOfxMessageMessage) == 0 && p->user_interface_open) {
      MessageBoxW(OwnerWindow(p), shown, p->GetName() != nullptr ? p->GetName() : L"", MB_OK);
    }
    result = kOfxStatOK;
  }
  // With the parameter window closed nobody is asked and the plug-in gets kOfxStatFailed, which is
  // neither yes nor no. The same happens if the box cannot be shown.
  if (strcmp(type, kOfxMessageQuestion) == 0 && p->user_interface_open) {
    const int answer = MessageBoxW(OwnerWindow(p), shown, p->GetName() != nullptr ? p->GetName() : L"", MB_YESNO);
    result = answer == IDYES ? kOfxStatReplyYes : answer == IDNO ? kOfxStatReplyNo : kOfxStatFailed;
  }
  PlumeHeap_Free(wide);
  return result;
}

OfxStatus MemoryAlloc(void*, size_t bytes, void** data) {
  if (data == nullptr) return kOfxStatErrMemory;
  *data = nullptr;
  // A size with the top bit set, such as a small negative number converted to size_t, is refused
  // before it reaches the allocator.
  if (static_cast<ptrdiff_t>(bytes) < 0) return kOfxStatErrMemory;
  // GMEM_FIXED makes the returned handle the memory address itself, which is why MemoryFree can
  // pass the plug-in's pointer straight to GlobalFree. A request for 0 bytes gets a block of 1, so
  // success always comes with a usable pointer.
  HGLOBAL block = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, bytes > 0 ? bytes : 1);
  if (block == nullptr) return kOfxStatErrMemory;
  *data = block;
  return kOfxStatOK;
}

OfxStatus MemoryFree(void* data) {
  if (data == nullptr) return kOfxStatErrBadHandle;
  GlobalFree(data);
  return kOfxStatOK;
}

constexpr int kProgressRange = 100;
constexpr int kProgressLabelChars = 1023;

// Shows the progress dialog over the main frame while the parameter window is open.
OfxStatus StartProgress(void* handle, const char* label, const char* messageId) {
  CPlumePlugIn* p = PlugInOf(handle);
  if (p == nullptr) return kOfxStatErrBadHandle;
  if (!p->user_interface_open) return kOfxStatFailed;
  wchar_t text[kProgressLabelChars + 1] = {};
  // The conversion may fill all but the last element, which stays zero from the initialiser, so
  // the text is terminated even when the label does not fit.
  if (label != nullptr) MultiByteToWideChar(CP_ACP, 0, label, -1, text, kProgressLabelChars);
  // The own suite's message id names a progress text of the plug-in's resource file.
  if (messageId != nullptr && p->resources != nullptr) {
    if (const wchar_t* fromFile = p->resources->Find(kPlumeResourceProgress, messageId))
      lstrcpynW(text, fromFile, kProgressLabelChars + 1);
  }
  HWND owner = OwnerWindow(p);
  // The new busy mark is taken before the old dialog's is given back. On a restart the marks go
  // from 1 to 2 and back to 1, so the frame is not released in between. If creation then fails,
  // the new mark is returned as well.
  if (p->manager != nullptr) p->manager->BeginFrameBusy();
  // A second start replaces the first dialog, closed first: its close gives
  // back the windows it held, which the new one then holds in its turn.
  if (p->progress_dialog != nullptr) {
    ProgressMeterDialog_Close(p->progress_dialog);
    p->progress_dialog = nullptr;
    if (p->manager != nullptr) p->manager->EndFrameBusy();
  }
  ProgressMeterDialog* made = ProgressMeterDialog_Create(owner, text, kProgressRange);
  if (made == nullptr) {
    if (p->manager != nullptr) p->manager->EndFrameBusy();
    return kOfxStatFailed;
  }
  p->progress_dialog = made;
  return kOfxStatOK;
}

// The meter's position of a plug-in's progress, its nearer end when out of 0 to 1 (none for NaN).
int MeterPosition(double progress) {
  // Written as a negated comparison so that NaN, which fails every comparison, ends up at 0 and
  // never reaches the cast. In range the fraction is cut off: 0.456 gives 45, and 100 is reached
  // only from 1.0 on.
  if (!(progress > 0.0)) return 0;
  if (progress >= 1.0) return kProgressRange;
  return static_cast<int>(progress * kProgressRange);
}

OfxStatus ProgressStart(void* handle, const char* label) { return StartProgress(handle, label, nullptr); }

OfxStatus TavroProgressStart(void* handle, const char* label, const char* messageId) {
  return StartProgress(handle, label, messageId);
}

OfxStatus ProgressUpdate(void* handle, double progress) {
  CPlumePlugIn* p = PlugInOf(handle);
  if (p == nullptr) return kOfxStatErrBadHandle;
  // Without a dialog the answer is OK rather than an error, so a plug-in that reports progress
  // unconditionally carries on with its work.
  if (!p->user_interface_open || p->progress_dialog == nullptr) return kOfxStatOK;
  ProgressMeterDialog_PumpPendingMessages(p->progress_dialog);  // the dialog repaints and takes a Cancel
  if (p->progress_dialog == nullptr) return kOfxStatOK;  // ended from a message
  ProgressMeterDialog_SetPos(p->progress_dialog, MeterPosition(progress));
  // kOfxStatReplyNo tells the plug-in that the user cancelled. The dialog stays up until
  // ProgressEnd or another start closes it.
  return ProgressMeterDialog_Cancelled(p->progress_dialog) ? kOfxStatReplyNo : kOfxStatOK;
}

OfxStatus ProgressEnd(void* handle) {
  CPlumePlugIn* p = PlugInOf(handle);
  if (p == nullptr) return kOfxStatErrBadHandle;
  // Closed also when the parameter window closed meanwhile: a dialog left up
  // would hold the program's windows and its frame busy until the object goes.
  if (p->progress_dialog != nullptr) {
    ProgressMeterDialog_Close(p->progress_dialog);
    p->progress_dialog = nullptr;
    if (p->manager != nullptr) p->manager->EndFrameBusy();
  }
  return kOfxStatFailed;
}

// Converts the current time to seconds and then to frames: 2 seconds at 25 frames per second gives
// 50. The result is not rounded, so it can lie between two frames.
OfxStatus GetTime(void* handle, double* time) {
  CPlumePlugIn* p = PlugInOf(handle);
  if (p == nullptr || time == nullptr) return kOfxStatErrBadHandle;
  *time = static_cast<double>(p->current_time) / kPlumeTimeUnitsPerSecond * p->frame_rate;
  return kOfxStatOK;
}

// The effect windows' cursor to a frame of the effect, while its parameter window is open.
OfxStatus GotoTime(void* handle, double time) {
  CPlumePlugIn* p = PlugInOf(handle);
  if (p == nullptr) return kOfxStatErrBadHandle;
  // The rate is a divisor below, so zero, negative and NaN rates are refused here.
  if (!p->user_interface_open || !(p->frame_rate > 0.0)) return kOfxStatFailed;
  // The reverse of GetTime: frame 50 at 25 frames per second becomes 2 seconds in program units,
  // with any fraction of a unit cut off. Frames before the start go to 0; the end is not limited
  // here.
  const auto at = static_cast<int64_t>(time * kPlumeTimeUnitsPerSecond / p->frame_rate);
  VideoFxPanes_GotoTime(at > 0 ? at : 0);
  return kOfxStatOK;
}

OfxStatus GetTimeBounds(void* handle, double* first, double* last) {
  CPlumePlugIn* p = PlugInOf(handle);
  if (p == nullptr || first == nullptr || last == nullptr) return kOfxStatErrBadHandle;
  *first = 0.0;
  *last = static_cast<double>(p->duration) / kPlumeTimeUnitsPerSecond * p->frame_rate;
  return kOfxStatOK;
}

// The function runs once, on the calling thread, as index 0 of 1, whatever thread count was asked
// for. Its work is finished when this call returns.
OfxStatus MultiThread(OfxThreadFunctionV1 function, unsigned int, void* argument) {
  if (function != nullptr) function(0, 1, argument);
  return kOfxStatFailed;
}
OfxStatus MultiThreadNumCPUs(unsigned int* count) {
  if (count != nullptr) *count = kReportedCpus;
  return kOfxStatFailed;
}
OfxStatus MultiThreadIndex(unsigned int*) { return kOfxStatFailed; }
int MultiThreadIsSpawnedThread() { return 0; }
OfxStatus MutexCreate(OfxMutexHandle*, int) { return kOfxStatFailed; }
// One function fills the four table entries that take an existing mutex, since they share a
// signature.
OfxStatus MutexAny(const OfxMutexHandle) { return kOfxStatFailed; }

OfxStatus InteractGetPropertySet(void* interact, OfxPropertySetHandle* set) {
  if (set == nullptr) return kOfxStatErrBadHandle;
  *set = nullptr;
  CPlumePlugIn* p = PlugInOf(interact);
  if (p == nullptr) return kOfxStatErrBadHandle;
  // The set is made on the first request and kept in the plug-in object, so later calls hand out
  // the same handle. The output was cleared beforehand, so it is null if no set could be made.
  if (p->interact_set == nullptr) p->interact_set = new (std::nothrow) CPlumePropertySetHWndInteract(p);
  if (p->interact_set != nullptr) *set = p->interact_set->Handle();
  return kOfxStatOK;
}

OfxStatus InteractRequestRefresh(void*) {
  RefreshFlags_Or(kRefreshMask, kPlumeRefreshEffectViews);
  return kOfxStatOK;
}

const OfxMessageSuiteV1 kMessage = {Message};
const OfxMemorySuiteV1 kMemory = {MemoryAlloc, MemoryFree};
const OfxProgressSuiteV1 kProgress = {ProgressStart, ProgressUpdate, ProgressEnd};
// Update and end are shared with the standard progress suite because both work on the same dialog
// pointer. A start through either suite therefore replaces a dialog opened through the other.
const OfxTavroProgressSuiteV1 kTavroProgress = {TavroProgressStart, ProgressUpdate, ProgressEnd};
const OfxTimeLineSuiteV1 kTimeLine = {GetTime, GotoTime, GetTimeBounds};
const OfxMultiThreadSuiteV1 kMultiThread = {MultiThread, MultiThreadNumCPUs, MultiThreadIndex, MultiThreadIsSpawnedThread,
                                            MutexCreate, MutexAny, MutexAny, MutexAny, MutexAny};
const OfxHWndInteractSuiteV1 kHWndInteract = {InteractGetPropertySet, InteractRequestRefresh};

}  // namespace

const OfxMessageSuiteV1* PlumeOfx_MessageSuite() { return &kMessage; }
const OfxMemorySuiteV1* PlumeOfx_MemorySuite() { return &kMemory; }
const OfxProgressSuiteV1* PlumeOfx_ProgressSuite() { return &kProgress; }
const OfxTavroProgressSuiteV1* PlumeOfx_TavroProgressSuite() { return &kTavroProgress; }
const OfxTimeLineSuiteV1* PlumeOfx_TimeLineSuite() { return &kTimeLine; }
const OfxMultiThreadSuiteV1* PlumeOfx_MultiThreadSuite() { return &kMultiThread; }
const OfxHWndInteractSuiteV1* PlumeOfx_HWndInteractSuite() { return &kHWndInteract; }
