#include "shell/files/captions/captionimport.h"

#include <cstdlib>
#include <cwchar>
#include <new>
#include <memory>
#include <string>
#include <vector>

#include "kernel/vocabulary/results.h"
#include "captions/cc608/cc608codec.h"
#include "captions/files/captionformats.h"
#include "captions/files/captionrows.h"
#include "media/mediamarkers.h"
#include "model/core/commandmarker.h"
#include "model/core/markers.h"
#include "model/core/project.h"
#include "model/core/projectlock.h"
#include "model/core/projectaccessors.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "model/video/videocontext.h"
#include "shell/dispatch/commandhandlers.h"
#include "shell/files/filedialog/filedialog.h"
#include "shell/app/framecontext.h"
#include "shell/jobs/jobmanager.h"
#include "shell/app/programstate.h"
#include "timeline/edit/maintimeline.h"
#include "timeline/rulers/markerbar.h"
#include "timeline/rulers/markerbarcommands.h"
#include "timeline/view/layout/trackviewcursor.h"

namespace {

constexpr wchar_t kImportStepText[] = L"Captions_ImportAsCommandMarkers";
constexpr size_t kCommandTextChars = 4000;
constexpr double kLowestFrameRate = 0.0001;
constexpr size_t kCaptionImportMaxRecords = 1000000;

// The folder of the last imported caption file, for the next dialog.
wchar_t g_lastCaptionFolder[MAX_PATH];
wchar_t g_shownPath[MAX_PATH];

double ProjectFrameRate(QZPROJECT* project) {
  const double rate = Project_GetVideoFrameRate(project, Project_GetActiveVideoContext(project, FALSE));
  return rate > kLowestFrameRate ? rate : kCc608DefaultFrameRate;
}

void RememberFolder(const wchar_t* path) {
  lstrcpynW(g_lastCaptionFolder, path, MAX_PATH);
  if (wchar_t* slash = wcsrchr(g_lastCaptionFolder, L'\\')) *slash = 0;
}

// The marker bars and their snap points show the new list.
void ShowNewMarkers() {
  if (!MainTimeline_Current || !MainTimeline_Current->ctx) return;
  TrackViewContext* ctx = MainTimeline_Current->ctx;
  MarkerBar_RebuildSnapList(ctx);
  if (ctx->window) InvalidateRect(ctx->window, nullptr, FALSE);
}

// The records a reader hands over, kept until the whole file is read.
struct ImportedCaptions {
  std::vector<CCLib::CaptionData*> records;
  ~ImportedCaptions() {
    for (CCLib::CaptionData* record : records) free(record);
  }
};

// CEA-608 records become command markers; CEA-708 records have none.
HRESULT CollectRecord(CCLib::CaptionData* record, void* user) {
  auto* imported = static_cast<ImportedCaptions*>(user);
  if (!record) return S_OK;
  if (record->standard != CCLib::kCaptionStandard608) {
    free(record);
    return S_OK;
  }
  if (imported->records.size() >= kCaptionImportMaxRecords) {
    free(record);
    return CCLib::kCaptionFileTooLarge;
  }
  try {
    imported->records.push_back(record);
  } catch (const std::bad_alloc&) {
    free(record);
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

}  // namespace

HRESULT Captions_AddCommandMarker(const CCLib::CaptionData& record, int64_t base, tQZLIST* list) {
  if (!list) return E_POINTER;
  CCLib::CaptionText markup;
  if (FAILED(CC608_DataToMarkup(&record, &markup, true)) || !markup.text) return S_FALSE;
  const std::wstring parameter(markup.text, static_cast<size_t>(markup.length));
  free(const_cast<wchar_t*>(markup.text));
  const int64_t position = base + markup.time;
  if (position < 0) return S_FALSE;
  const std::wstring command = Caption_TagName(static_cast<int>(record.channel & 0xFF));
  if (command.empty()) return S_FALSE;
  std::vector<wchar_t> joined(kCommandTextChars);
  HRESULT hr = CommandMarker_JoinText(joined.data(), kCommandTextChars, command.c_str(), parameter.c_str());
  if (FAILED(hr)) return hr;
  _qzmarker* marker = nullptr;
  hr = Marker_Create(&marker, position, 0, 0, CCLib::CaptionRecord_PlainRows(record).c_str(), joined.data());
  if (FAILED(hr)) return hr;
  hr = QzList_InsertList(list, list->count, &marker, 1);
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
  ImportedCaptions imported;
  CCLib::CaptionReader reader;
  reader.channel = 0;
  reader.frameRate = ProjectFrameRate(project);
  reader.callback = CollectRecord;
  reader.user = &imported;
  // Time codes count from the ruler offset; plain text, which has none,
  // starts at the cursor itself.
  const int64_t offset = Project_GetRulerOffset(project);
  reader.startTime = offset > 0 ? offset : 0;
  HRESULT hr = CCLib::CaptionFile_Import(path, reader);
  if (FAILED(hr)) return hr;
  if (imported.records.empty()) return S_FALSE;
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
  for (const CCLib::CaptionData* record : imported.records) {
    hr = Captions_AddCommandMarker(*record, base - offset, list);
    if (FAILED(hr)) break;
  }
  if (FAILED(hr)) {
    UndoEnd(project, TRUE);  // the markers added so far go again
    return hr;
  }
  const int count = list->count - before;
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
  RememberFolder(path);
  if (added) ShowNewMarkers();
  return S_OK;
}
