/*
 * Turns a caption file into command markers on the current project's timeline. The menu command
 * picks the file and takes the timeline cursor as base, then the import reads every caption into
 * memory, locks the project and opens an undo step. Each caption passes through one chain: hex
 * words to a CEA-608 record, record to markup, markup joined with the command name, and the result
 * stored as a marker at the list's end. The list is sorted once after the last marker, and the
 * marker bar is refreshed only if something was added.
 */
#include "shell/files/captionimport.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "kernel/vocabulary/results.h"
#include "media/captionfile.h"
#include "captions/cc608/cc608codec.h"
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
#include "shell/files/filedialog.h"
#include "shell/app/framecontext.h"
#include "shell/jobs/jobmanager.h"
#include "shell/app/programstate.h"
#include "timeline/edit/maintimeline.h"
#include "timeline/rulers/markerbar.h"
#include "timeline/rulers/markerbarcommands.h"
#include "timeline/view/trackviewcursor.h"

namespace {

constexpr wchar_t kImportStepText[] = L"Captions_ImportAsCommandMarkers";
constexpr size_t kCommandTextChars = 4000;
// A rate at or below this, such as 0, counts as no rate and gives way to the caption default.
constexpr double kLowestFrameRate = 0.0001;
constexpr wchar_t kCaptionRowBreak[] = L"[br]";
constexpr size_t kHexWordDigits = 4;

// The folder of the last imported caption file, for the next dialog.
wchar_t g_lastCaptionFolder[MAX_PATH];
// Static because call->extraText keeps pointing here after the command handler and its local path
// are gone.
wchar_t g_shownPath[MAX_PATH];

double ProjectFrameRate(QZPROJECT* project) {
  const double rate = Project_GetVideoFrameRate(project, Project_GetActiveVideoContext(project, FALSE));
  return rate > kLowestFrameRate ? rate : kCaptionDefaultFrameRate;
}

// Cuts the name off at the last backslash: "C:\subs\a.scc" leaves "C:\subs".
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

int HexValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

// The caption's byte pairs (hexadecimal words separated by spaces) as a
// caption data record of its channel; null when there are none or a word is
// not four hexadecimal digits.
std::unique_ptr<CCLib::CaptionData, decltype(&free)> CaptionDataOf(const CaptionRecord& caption) {
  // The record comes from calloc, so the pointer carries free as its deleter; delete would not
  // match.
  std::unique_ptr<CCLib::CaptionData, decltype(&free)> none(nullptr, &free);
  std::vector<uint8_t> bytes;
  const std::wstring& words = caption.data;
  for (size_t i = 0; i < words.size();) {
    if (words[i] == L' ') {
      ++i;
      continue;
    }
    // A tail shorter than four characters rejects the whole caption and keeps the digit loop
    // inside the string.
    if (i + kHexWordDigits > words.size()) return none;
    int digits[kHexWordDigits];
    for (size_t d = 0; d < kHexWordDigits; ++d) {
      digits[d] = HexValue(words[i + d]);
      if (digits[d] < 0) return none;
    }
    // Each word gives two bytes, high byte first: "9420" becomes 9*16+4 = 148 and 2*16+0 = 32.
    bytes.push_back(static_cast<uint8_t>(digits[0] * 16 + digits[1]));
    bytes.push_back(static_cast<uint8_t>(digits[2] * 16 + digits[3]));
    i += kHexWordDigits;
  }
  if (bytes.empty() || bytes.size() > kCc608MaxDataBytes) return none;
  // The bytes follow the header in one block, so the size covers both; calloc leaves the fields
  // not set below at zero.
  const size_t size = CCLib::kCaptionDataHeaderSize + bytes.size();
  auto* record = static_cast<CCLib::CaptionData*>(calloc(1, size));
  if (!record) return none;
  record->kind = CCLib::kCaptionDataKind;
  record->size = static_cast<uint32_t>(size);
  record->standard = CCLib::kCaptionStandard608;
  record->channel = static_cast<uint32_t>(caption.type) & 0xFF;
  record->start = caption.start;
  record->display = caption.start;
  memcpy(record->data, bytes.data(), bytes.size());
  return std::unique_ptr<CCLib::CaptionData, decltype(&free)>(record, &free);
}

}  // namespace

std::wstring Captions_CommandParameter(const CaptionRecord& caption) {
  if (auto record = CaptionDataOf(caption)) {
    CCLib::CaptionText markup;
    // The markup text is a malloc block owned here: it is copied by its length, then freed. If
    // decoding fails, control falls through to the plain rows.
    if (SUCCEEDED(CC608_DataToMarkup(record.get(), &markup, true)) && markup.text) {
      std::wstring text(markup.text, static_cast<size_t>(markup.length));
      free(const_cast<wchar_t*>(markup.text));
      return text;
    }
  }
  // Without its byte pairs the caption's rows are joined by the markup's break.
  std::wstring text;
  // "HELLO\nWORLD" becomes "HELLO[br]WORLD".
  for (wchar_t c : caption.text) {
    if (c == L'\n') {
      text += kCaptionRowBreak;
    } else {
      text += c;
    }
  }
  return text;
}

HRESULT Captions_AddCommandMarker(const CaptionRecord& caption, int64_t base, tQZLIST* list) {
  if (!list) return E_POINTER;
  const int64_t position = base + caption.start;
  // S_FALSE is not a failure, so the import loop passes over this caption and goes on: base -100
  // with start 40 gives -60 and is skipped.
  if (position < 0) return S_FALSE;
  const std::wstring command = Caption_TagName(caption.type);
  if (command.empty()) return S_FALSE;
  std::vector<wchar_t> joined(kCommandTextChars);
  const std::wstring parameter = Captions_CommandParameter(caption);
  HRESULT hr = CommandMarker_JoinText(joined.data(), kCommandTextChars, command.c_str(), parameter.c_str());
  if (FAILED(hr)) return hr;
  _qzmarker* marker = nullptr;
  hr = Marker_Create(&marker, position, 0, 0, caption.text.c_str(), joined.data());
  if (FAILED(hr)) return hr;
  // Appended without regard to time, so the caller must sort afterwards. Until the insert succeeds
  // the marker belongs to this function, which frees it on failure.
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
  std::vector<CaptionRecord> captions;
  HRESULT hr = CaptionFile_Read(path, ProjectFrameRate(project), &captions);
  if (FAILED(hr)) return hr;
  if (captions.empty()) return S_FALSE;
  const int64_t offset = Project_GetRulerOffset(project);
  // The wait comes before the lock is taken, so the project is not held locked while a job
  // finishes.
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
    // Caption times are on the ruler, so its offset is taken off: cursor 20, offset 100 and start
    // 130 place the marker at 50.
    hr = Captions_AddCommandMarker(caption, base - offset, list);
    if (FAILED(hr)) break;
  }
  if (FAILED(hr)) {
    UndoEnd(project, TRUE);  // the markers added so far go again
    return hr;
  }
  // Counted from the list, as skipped captions add nothing: 10 captions with 2 skipped give 8.
  const int count = list->count - before;
  QzList_Sort(list, nullptr, Marker_CompareTime);
  if (count > 0) UndoMarkModified(project);
  hr = UndoEnd(project, FALSE);
  if (count > 0) Project_SetChanged(project, kChangeMarkerList);
  if (added) *added = count;
  // When every caption was skipped the result is S_FALSE, as for a file without captions, and no
  // change is announced.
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
  // Set before the import runs, so that a failure can name the file.
  lstrcpynW(g_shownPath, path, MAX_PATH);
  call->extraText = g_shownPath;
  HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  // Without a main timeline the captions are placed from time 0.
  const int64_t base =
      MainTimeline_Current && MainTimeline_Current->ctx ? TrackView_GetCursorTime(MainTimeline_Current->ctx) : 0;
  int added = 0;
  const HRESULT hr = Captions_ImportFile(project, path, base, &added);
  SetCursor(previous);
  if (FAILED(hr)) return hr;
  // Reached only when the import did not fail, so a file that could not be read leaves the
  // remembered folder alone.
  RememberFolder(path);
  if (added) ShowNewMarkers();
  return S_OK;
}
