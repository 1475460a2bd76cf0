#include "scripting/rootsnapshot.h"

#include <cwchar>
#include <iterator>

#include "model/services/timelineview.h"
#include "preview/previewobject/previewsnapshot.h"
#include "preview/previewobject/videopreview.h"
#include "preview/previewwindow/previewcalls.h"
#include "preview/previewwindow/previewsnapshots.h"
#include "scripting/bstr.h"
#include "scripting/paths.h"
#include "scripting/rootview.h"
#include "scripting/scriptprogram.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/layout/trackviewtypes.h"

// Named, not anonymous: the library compiles its files in batches.
namespace root_snapshot {

enum : DISPID {
  kSaveSnapshot = kRootSnapshotFirstId,
  kLastId = kSaveSnapshot,
};

constexpr ScriptMember kMembers[] = {
    {L"SaveSnapshot", kSaveSnapshot},
};

constexpr int64_t kAtCursor = -1;
// How long the call waits for the preview's answer: a frame of a heavy
// project at full size, with the quality switch the snapshot may ask first.
constexpr DWORD kAnswerWaitMs = 60000;

// What the wait saw.
struct Answer {
  bool seen = false;
  LONG status = kSnapshotNoAnswer;
};

// The request taken back: a frame shown later must not take it.
void Withdraw() { Snapshot_TakeRequest(); }

// Pumps the thread's messages until the preview reports the snapshot (the
// report itself goes on to the preview window, which frees its path block).
// Keys are not handed on while the project waits on the script; Esc cancels.
Answer WaitForAnswer() {
  Answer answer;
  const ULONGLONG until = GetTickCount64() + kAnswerWaitMs;
  while (!answer.seen) {
    const ULONGLONG now = GetTickCount64();
    if (now >= until) return answer;
    MSG message;
    if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(until - now), QS_ALLINPUT);
      continue;
    }
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));
      answer = Answer{true, kSnapshotQuitting};
      break;
    }
    if (message.message == WM_VIDEOPREVIEW_SNAPSHOT_DONE) {
      answer = Answer{true, message.wParam == 1 ? kSnapshotDone : kSnapshotFailed};
    } else if (message.message == WM_CANCELMODE ||
               (message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE)) {
      answer = Answer{true, kSnapshotCancelled};
    }
    if (message.message >= WM_KEYFIRST && message.message <= WM_KEYLAST) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return answer;
}

HRESULT SaveSnapshot(const ScriptArgs& args, VARIANT* result) {
  BSTR path = nullptr;
  if (args.Has(0) && !args.IsNothing(0)) {
    const HRESULT read = args.Text(0, &path);
    if (FAILED(read)) return read;
  }
  const BstrBuffer buffer(path);
  const UINT length = path ? SysStringLen(path) : 0;
  SysFreeString(path);
  if (length >= MAX_PATH) return E_INVALIDARG;
  LONG format = 0;
  int64_t time = kAtCursor;
  HRESULT hr = S_OK;
  if (args.Has(1)) hr = args.Long(1, &format);
  if (SUCCEEDED(hr) && args.Has(2)) hr = args.Int64(2, &time);
  if (FAILED(hr)) return hr;
  LONG status = kSnapshotNoAnswer;
  hr = ScriptSnapshot_Save(length ? buffer.Text() : L"", format, time, &status);
  return FAILED(hr) ? hr : ScriptResult_Long(result, status);
}

}  // namespace root_snapshot

HRESULT ScriptSnapshot_Save(const wchar_t* path, LONG format, int64_t time, LONG* status) {
  using namespace root_snapshot;
  if (!status) return E_FAIL;
  *status = kSnapshotNoAnswer;
  auto* timeline = static_cast<TrackViewContext*>(TrackView_Current);
  if (!timeline) return E_UNEXPECTED;
  if (time < 0 && time != kAtCursor) return E_INVALIDARG;
  if (path && std::wcslen(path) >= MAX_PATH) return E_INVALIDARG;
  ScriptRootView_StopTimeline();
  // The script's changes so far reach the views and the preview's engine
  // first (what the program does at a run's end), so that the frame shown
  // is the project as the script left it.
  ScriptProgram().AfterRun();
  if (QZPROJECT* project = ScriptPath_CurrentProject()) VideoPreview_FollowProjectFormat(project);
  if (time == kAtCursor) time = TrackView_GetCursorTime(timeline);
  TrackView_MoveCursor(timeline, time, kSelectNoHistory);
  if (!VideoPreview_GetOutputObject(0)) {
    *status = kSnapshotFailed;
    return S_OK;
  }

  const int32_t keptPng = g_snapshotPrefs.savePng;
  SnapshotRequest& request = g_snapshotRequest;
  request.box[0] = request.box[1] = POINT{0, 0};
  request.centre = 0;
  request.cameraThumbnail = 0;
  request.fromTrimmer = 0;
  if (path && path[0]) {
    wcsncpy(request.path, path, MAX_PATH - 1);
    request.path[MAX_PATH - 1] = 0;
    if (format == kSnapshotFormatPng) g_snapshotPrefs.savePng = 1;
    if (format == kSnapshotFormatJpeg) g_snapshotPrefs.savePng = 0;
    request.saveToFile = 1;
  } else {
    request.copyToClipboard = 1;
  }
  VideoPreview_SetSnapshotAddsToMedia(0);
  VideoPreview_TakeSnapshot();
  // The preview first switched to a quality that shows the whole frame: the
  // frame is shown now, as no refresh reaches the views while a script runs.
  if (PreviewSnapshot_RestoreQualityPending()) VideoPreview_ShowFrameAt(-1, 0, 0, 1);
  const Answer answer = WaitForAnswer();
  if (answer.status != kSnapshotDone) Withdraw();
  g_snapshotPrefs.savePng = keptPng;
  *status = answer.status;
  return S_OK;
}

const ScriptMember* ScriptRootSnapshot_Members(int* count) {
  using namespace root_snapshot;
  *count = static_cast<int>(std::size(kMembers));
  return kMembers;
}

bool ScriptRootSnapshot_Owns(DISPID id) {
  using namespace root_snapshot;
  return id >= kRootSnapshotFirstId && id <= kLastId;
}

HRESULT ScriptRootSnapshot_Call(DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result) {
  using namespace root_snapshot;
  if (flags == DISPATCH_PROPERTYPUT || id != kSaveSnapshot) return DISP_E_MEMBERNOTFOUND;
  return SaveSnapshot(args, result);
}
