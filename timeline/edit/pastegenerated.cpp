/*
 * Decides whether pasted events that play generated media get media of their own, and makes those
 * copies. EventClipboard_AskGeneratedMedia scans the clipboard list, asks only when a take in it
 * plays generated media, and keeps the answer in g_pasteGeneratedSettings as the next default.
 * Event_CloneGeneratedMedia works on one event in the project: it swaps the media of each
 * generated take for a listed, undo-recorded copy.
 */
#include "timeline/edit/pastegenerated.h"

#include <string>

#include "kernel/qzlang.h"
#include "kernel/qzlist.h"
#include "kernel/qzresult.h"
#include "media/mediacopy.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "timeline/edit/pastedialogs.h"
#include "timeline/view/eventclipboard.h"
#include "ui/dialogtemplatebuilder.h"

// Supplies the preselected answer and takes the new one after OK; a cancel or a failed dialog
// leaves it alone.
PasteGeneratedSettings g_pasteGeneratedSettings;

namespace {

constexpr int kDialogFailed = -1;
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;

std::wstring Text(UINT id, const wchar_t* fallback) {
  const wchar_t* s = QzGetString(nullptr, id);
  return s && *s ? s : fallback;
}

// DWLP_USER holds a plain pointer to the answer, which is written on OK only.
INT_PTR CALLBACK QuestionProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* answer = reinterpret_cast<int32_t*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, DWLP_USER, lparam);
      answer = reinterpret_cast<int32_t*>(lparam);
      SetWindowTextW(dialog, Text(kIdsGeneratedMediaTitle, L"Paste Generated Media").c_str());
      CheckRadioButton(dialog, kGeneratedMediaNewInstances, kGeneratedMediaShare,
                       *answer ? kGeneratedMediaNewInstances : kGeneratedMediaShare);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDOK:
          *answer = IsDlgButtonChecked(dialog, kGeneratedMediaNewInstances) == BST_CHECKED ? 1 : 0;
          EndDialog(dialog, 0);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, 1);
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

}  // namespace

// Stops at the first generated take. A null list gives false, as do items of another kind, events
// without a body and takes without media.
bool EventClipboard_PlaysGeneratedMedia(const tQZLIST* list) {
  for (int i = 0; list && i < list->count; ++i) {
    // The list stores pointers, so the slot's address is dereferenced once to reach the item.
    const auto* item = *QzList_Item<const ClipEventItem*>(list, i);
    if (item->head.kind != kClipItemEvent || !item->body) continue;
    for (const ClipTake& take : item->body->takes)
      if (take.media && (take.media->flags & QZMEDIA_F_GENERATED)) return true;
  }
  return false;
}

int GeneratedMediaDialog_Show(HWND owner, int32_t* answer) {
  if (!answer) return kDialogFailed;
  if (PasteDialogs_Hook()) return PasteDialogs_Hook()(PasteDialogs_HookContext(), kGeneratedMediaDialogKind);
  DialogTemplateBuilder b(kDialogStyle, 230, 92, L"");
  b.Add(L"Static",
        Text(kIdsGeneratedMediaText,
             L"The events you are pasting play generated media. Should each pasted event get a generator of its own?")
            .c_str(),
        0xFFFF, WS_VISIBLE | SS_LEFT, 7, 7, 216, 26);
  b.Add(L"Button", Text(kIdsGeneratedMediaNewInstances, L"&Create new generator instances").c_str(),
        kGeneratedMediaNewInstances, WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 7, 38, 216, 12);
  b.Add(L"Button", Text(kIdsGeneratedMediaShare, L"&Share the generated media with the copied events").c_str(),
        kGeneratedMediaShare, WS_VISIBLE | BS_AUTORADIOBUTTON, 7, 53, 216, 12);
  b.Add(L"Button", Text(kIdsDialogOk, L"OK").c_str(), IDOK, WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON,
        119, 71, 50, 14);
  b.Add(L"Button", Text(kIdsDialogCancel, L"Cancel").c_str(), IDCANCEL, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 173,
        71, 50, 14);
  if (b.Failed() || !b.Template()) return kDialogFailed;
  // The dialog works on this local, so a cancel leaves *answer as it was.
  int32_t chosen = *answer ? 1 : 0;
  const INT_PTR result = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), b.Template(), owner, QuestionProc,
                                                 reinterpret_cast<LPARAM>(&chosen));
  if (result == -1) return kDialogFailed;
  if (result != 0) return 1;
  *answer = chosen;
  return 0;
}

// S_OK means the question was answered, S_FALSE that there was nothing to ask. In every result but
// S_OK *clone stays 0, so only a confirmed answer can ask for copies.
HRESULT EventClipboard_AskGeneratedMedia(HWND owner, const tQZLIST* list, int32_t* clone) {
  if (!clone) return E_POINTER;
  *clone = 0;
  if (!EventClipboard_PlaysGeneratedMedia(list)) return S_FALSE;
  int32_t answer = g_pasteGeneratedSettings.createNewGeneratorInstance ? 1 : 0;
  const int result = GeneratedMediaDialog_Show(owner, &answer);
  // A negative result is a dialog that could not be shown, a positive one a cancel; they return
  // different codes so that a caller can tell them apart.
  if (result < 0) return E_FAIL;
  if (result > 0) return QZ_E_CANCELLED;
  g_pasteGeneratedSettings.createNewGeneratorInstance = answer;
  *clone = answer;
  return S_OK;
}

// Copies per take, not per media: two takes that play the same generated media end up with two
// copies. On a failure it stops and returns the error; takes already handled keep their copies.
HRESULT Event_CloneGeneratedMedia(TrackViewContext* ctx, QZEVENT* event) {
  if (!ctx || !ctx->project || !event) return E_POINTER;
  QZPROJECT* project = ctx->project;
  MediaList& list = project->mediaList;
  for (int i = 0; i < Event_GetTakeCount(event); ++i) {
    QZTAKE* take = Event_GetTake(event, i);
    // Takes with other media, such as files, go on sharing their entry.
    if (!take || !take->media || !(take->media->flags & QZMEDIA_F_GENERATED)) continue;
    QZMEDIA* copy = nullptr;
    HRESULT hr = Media_Copy(&copy, take->media, TRUE);
    if (FAILED(hr)) return hr;
    // The take's use is the entry's only one: undoing the step, which gives
    // back the added record before the event lists, takes the entry out.
    hr = list.Add(copy);
    // Each step runs only if the one before succeeded, so a copy that was not added is neither
    // recorded nor counted.
    if (SUCCEEDED(hr)) hr = UndoRecordMedia(project, kUndoKindMediaAdded, copy);
    if (SUCCEEDED(hr)) hr = list.AddRef(copy, 1);
    if (FAILED(hr)) return hr;
    // The old media gives up this take's use only after the copy is listed, recorded and counted.
    // An error above therefore leaves the take on its old media with that use still counted.
    list.Release(take->media);
    take->media = copy;
    copy->flags |= QZMEDIA_F_CHANGED | QZMEDIA_F_REFRESH;
  }
  return S_OK;
}
