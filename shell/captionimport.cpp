/*
 * Turns the captions of a file into command markers, placed from the timeline cursor on, as one
 * undo step. The menu handler asks for the file and takes the cursor time; Captions_ImportFile
 * reads the captions, locks the project, records the marker list and has Captions_AddCommandMarker
 * append one marker per usable caption. A failure on the way takes the whole step back, while a
 * success sorts the list and flags the project as changed.
 */
#include "shell/captionimport.h"

#include <string>
#include <vector>

#include "kernel/qzresult.h"
#include "media/captionfile.h"
#include "media/mediamarkers.h"
#include "model/core/commandmarker.h"
#include "model/core/markers.h"
#include "model/core/project.h"
#include "model/core/projectlock.h"
#include "model/core/projectaccessors.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "model/video/videocontext.h"
#include "shell/commandhandlers.h"
#include "shell/filedialog.h"
#include "shell/frame.h"
#include "shell/jobmanager.h"
#include "shell/programstate.h"
#include "timeline/edit/maintimeline.h"
#include "timeline/rulers/markerbar.h"
#include "timeline/rulers/markerbarcommands.h"
#include "timeline/view/trackviewcursor.h"

namespace {

constexpr wchar_t kImportStepText[] = L"Captions_ImportAsCommandMarkers";
constexpr size_t kCommandTextChars = 4000;
constexpr double kLowestFrameRate = 0.0001;

// The folder of the last imported caption file, for the next dialog.
wchar_t g_lastCaptionFolder[MAX_PATH];
// Static because call->extraText points here and the dispatcher reads it for the error box after
// the handler has returned.
wchar_t g_shownPath[MAX_PATH];

double ProjectFrameRate(QZPROJECT* project) {
  const double rate = Project_GetVideoFrameRate(project, Project_GetActiveVideoContext(project, FALSE));
  // A rate of 0, or one too small to divide by sensibly, gives way to the caption default.
  return rate > kLowestFrameRate ? rate : kCaptionDefaultFrameRate;
}

void RememberFolder(const wchar_t* path) {
  lstrcpynW(g_lastCaptionFolder, path, MAX_PATH);
  // "C:\subs\a.txt" leaves "C:\subs".
  if (wchar_t* slash = wcsrchr(g_lastCaptionFolder, L'\\')) *slash = 0;
}

// The marker bars and their snap points show the new list.
void ShowNewMarkers() {
  if (!MainTimeline_Current || !MainTimeline_Current->ctx) return;
  TrackViewContext* ctx = MainTimeline_Current->ctx;
  MarkerBar_RebuildSnapList(ctx);
  if (ctx->window) InvalidateRect(ctx->window, nullptr, FALSE);
}

}  // namespace

// S_FALSE means the caption was skipped, for a position before 0 or a type without a tag name. The
// import loop stops only on failures, so the captions after it are still added.
HRESULT Captions_AddCommandMarker(const CaptionRecord& caption, int64_t base, tQZLIST* list) {
  if (!list) return E_POINTER;
  const int64_t position = base + caption.start;
  if (position < 0) return S_FALSE;
  const std::wstring command = Caption_TagName(caption.type);
  if (command.empty()) return S_FALSE;
  std::vector<wchar_t> joined(kCommandTextChars);
  HRESULT hr = CommandMarker_JoinText(joined.data(), kCommandTextChars, command.c_str(), caption.text.c_str());
  if (FAILED(hr)) return hr;
  _qzmarker* marker = nullptr;
  hr = Marker_Create(&marker, position, 0, 0, caption.text.c_str(), joined.data());
  if (FAILED(hr)) return hr;
  hr = QzList_InsertList(list, list->count, &marker, 1);
  // Until the insert succeeds no list holds the marker, so it is freed here or it would leak.
  if (FAILED(hr)) Marker_Free(marker);
  return hr;
}

HRESULT Captions_ImportFile(QZPROJECT* project, const wchar_t* path, int64_t base, int* added) {
  if (added) *added = 0;
  if (!project || !path) return E_POINTER;
  tQZLIST* list = Project_GetCommandMarkerList(project);
  if (!list) return E_UNEXPECTED;
  // The whole file is read before the project changes, so that a damaged
  // file leaves it as it was.
  std::vector<CaptionRecord> captions;
  HRESULT hr = CaptionFile_Read(path, ProjectFrameRate(project), &captions);
  if (FAILED(hr)) return hr;
  if (captions.empty()) return S_FALSE;
  // The offset is taken off the base: with an offset of 1000, a base of 5000 and a caption start
  // of 200, the marker lands at 4200.
  const int64_t offset = Project_GetRulerOffset(project);
  // The wait comes before the lock; a job that needs the project could not finish while this
  // thread held it.
  if (JobManager_IsBusy()) JobManager_WaitIdle(FALSE);
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  hr = UndoBegin(project, kUndoOpImportCaptions, kImportStepText);
  if (FAILED(hr)) return hr;
  // Without the list recorded the import could not be undone: it does not start.
  hr = UndoRecordMarker(project, nullptr, kUndoKindCommandMarkers);
  if (FAILED(hr)) {
    UndoEnd(project, TRUE);
    return hr;
  }
  const int before = list->count;
  for (const CaptionRecord& caption : captions) {
    hr = Captions_AddCommandMarker(caption, base - offset, list);
    if (FAILED(hr)) break;
  }
  if (FAILED(hr)) {
    UndoEnd(project, TRUE);  // the markers added so far go again
    return hr;
  }
  // Counted from the list and not from the captions, so skipped captions do not count.
  const int count = list->count - before;
  // The markers were appended at the end, after ones that may lie later in time; the sort puts the
  // list back in time order.
  QzList_Sort(list, nullptr, Marker_CompareTime);
  if (count > 0) UndoMarkModified(project);
  hr = UndoEnd(project, FALSE);
  if (count > 0) Project_SetChanged(project, kChangeMarkerList);
  if (added) *added = count;
  return FAILED(hr) ? hr : (count > 0 ? S_OK : S_FALSE);
}

HRESULT FileCommand_ImportCaptions(CommandCall* call) {
  call->errorContext = CMDERR_OPEN_OR_IMPORT;
  QZPROJECT* project = App_CurrentProject;
  if (!project) return QZ_E_NOPROJECT;
  wchar_t path[MAX_PATH];
  const HRESULT chosen = FileDialog_Choose(call->frame ? call->frame->frame : Frame_GetWindow(),
                                           FILEDIALOG_IMPORT_CAPTIONS, g_lastCaptionFolder, path, MAX_PATH);
  // Cancelling the dialog returns 0, a success, so no error box follows.
  if (chosen == QZ_E_CANCELLED) return 0;
  if (chosen != S_OK) return chosen;
  lstrcpynW(g_shownPath, path, MAX_PATH);
  call->extraText = g_shownPath;
  HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  const int64_t base =
      MainTimeline_Current && MainTimeline_Current->ctx ? TrackView_GetCursorTime(MainTimeline_Current->ctx) : 0;
  int added = 0;
  const HRESULT hr = Captions_ImportFile(project, path, base, &added);
  SetCursor(previous);
  if (FAILED(hr)) return hr;
  // Reached only when the import did not fail, so a file that could not be read leaves the
  // remembered folder alone. A file without usable captions still counts and ends in S_OK.
  RememberFolder(path);
  if (added) ShowNewMarkers();
  return S_OK;
}
