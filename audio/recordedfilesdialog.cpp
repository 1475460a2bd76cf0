/*
 * Shows the files of a finished recording in a modal dialog and then carries out what the user
 * chose there. The dialog works on a vector of entries: a rename changes an entry's name and a
 * delete sets its discard mark, while disk and project stay untouched. After the dialog closes,
 * the apply step renames the kept files first, then takes the discarded ones out of the project
 * and deletes them. The offer object at the end ties both steps together for the recording code,
 * which must keep the media records alive until then.
 */
#include "audio/recordedfilesdialog.h"

#include <commctrl.h>

#include <cwchar>
#include <cwctype>
#include <new>

#include "audio/engine/engine.h"
#include "audio/engine/recording/recordfile.h"
#include "audio/transportengine.h"
#include "audio/transportsync.h"
#include "kernel/audio/qzaudiopeak.h"
#include "kernel/base/qzlist.h"
#include "kernel/text/qzlang.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/vocabulary/refreshflags.h"
#include "media/mediaopen.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/folderpaths.h"
#include "framework/appprefs.h"
#include "model/core/projectlock.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/takeedit.h"
#include "model/lifecycle/eventfree.h"
#include "model/services/audioengine.h"
#include "model/services/controlsurfacefeed.h"
#include "ui/dialogskinhook.h"
#include "ui/dialoghelp.h"
#include "ui/dialogtemplatebuilder.h"

namespace {

constexpr int kNameCapacity = 256;
constexpr int kFileIconSize = 16;
constexpr int kFolderNameRoom = 254;  // a name plus the folder stays a path
// DS_CONTEXTHELP puts the question mark in the caption; its click arrives as SC_CONTEXTHELP, which
// DialogProc answers itself.
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_CONTEXTHELP;
constexpr DWORD kRecordedFilesHelpTopic = 90029;

// The fallback also covers a string that is found but empty, so captions and questions are not
// left blank.
std::wstring Text(UINT id, const wchar_t* fallback) {
  const wchar_t* s = QzGetString(nullptr, id);
  return s && *s ? s : fallback;
}

std::wstring FilePart(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// The dot belongs to the result: "a.b.wav" gives ".wav", and a name without a dot gives an empty
// string.
std::wstring Extension(const std::wstring& name) {
  const size_t dot = name.find_last_of(L'.');
  return dot == std::wstring::npos ? std::wstring() : name.substr(dot);
}

// Adds the backslash only when the folder lacks one; a null or empty folder leaves the bare name,
// which Windows takes relative to the current directory.
std::wstring InFolder(const wchar_t* folder, const std::wstring& name) {
  std::wstring path = folder ? folder : L"";
  if (!path.empty() && path.back() != L'\\') path += L'\\';
  return path + name;
}

// Checks the name alone and does not touch the disk. Control characters, path separators and
// wildcards are refused, so a typed name cannot lead into another folder.
bool ValidFileName(const std::wstring& name) {
  if (name.empty() || name.size() >= kNameCapacity) return false;
  for (wchar_t c : name)
    if (c < 32 || std::wcschr(L"\\/:*?\"<>|", c)) return false;
  // Windows drops trailing spaces and dots, so the file would end up with another name than the
  // one stored.
  if (name.back() == L' ' || name.back() == L'.') return false;
  static const wchar_t* const kDevices[] = {L"CON", L"PRN", L"AUX", L"NUL", L"COM1", L"COM2", L"COM3", L"COM4",
                                            L"LPT1", L"LPT2", L"LPT3"};
  // Device names are reserved with an extension too: "con.wav" has the stem "con" and is refused,
  // while "concert.wav" passes.
  const std::wstring stem = name.substr(0, name.find(L'.'));
  for (const wchar_t* device : kDevices)
    if (_wcsicmp(stem.c_str(), device) == 0) return false;
  return true;
}


// Lives on the stack of RecordedFilesDialog_Run while the modal dialog is up. The vector is the
// caller's and is changed in place, so marks and names outlast the dialog however it is closed.
struct DialogState {
  const wchar_t* folder;
  std::vector<RecordedFile>* files;
  HIMAGELIST images = nullptr;
  CQzDialogSkinHook skin;  // the skin's look of the dialog and its controls
};

// The list's one image: the recorded file's icon of the program's resources.
void AddFileIcon(HIMAGELIST images) {
  HICON own = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_RECORDEDFILE), IMAGE_ICON,
                                            kFileIconSize, kFileIconSize, LR_DEFAULTCOLOR));
  // The stock icon is shared by the system and must not be destroyed, which is why the cleanup
  // below looks at the loaded one alone.
  ImageList_AddIcon(images, own ? own : LoadIconW(nullptr, IDI_APPLICATION));
  if (own) DestroyIcon(own);  // the list keeps its own copy
}

void FillList(HWND dialog, DialogState* state) {
  HWND list = GetDlgItem(dialog, kRecordedFilesList);
  ListView_DeleteAllItems(list);
  ListView_SetImageList(list, state->images, LVSIL_SMALL);
  for (size_t i = 0; i < state->files->size(); ++i) {
    RecordedFile& file = (*state->files)[i];
    if (file.discard) continue;
    LVITEMW item = {};
    item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
    item.iItem = ListView_GetItemCount(list);
    item.pszText = const_cast<wchar_t*>(file.name.c_str());
    // The row carries its index in the vector, because row numbers shift when rows are deleted
    // while the vector keeps its size and order.
    item.lParam = LPARAM(i);
    const int at = int(SendMessageW(list, LVM_INSERTITEMW, 0, LPARAM(&item)));
    // The first row starts out selected and focused, so Delete and Rename have something to act on
    // at once.
    if (at == 0) {
      ListView_SetItemState(list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
  }
  RECT client;
  GetClientRect(list, &client);
  // The one column takes the list's full width, so long names have room.
  ListView_SetColumnWidth(list, 0, client.right - client.left);
}

// Maps a row to its entry through the index stored by FillList. Null for a negative row, a row the
// list does not know or an index outside the vector.
RecordedFile* FileOf(HWND list, DialogState* state, int index) {
  LVITEMW item = {};
  item.mask = LVIF_PARAM;
  item.iItem = index;
  if (index < 0 || !SendMessageW(list, LVM_GETITEMW, 0, LPARAM(&item))) return nullptr;
  const size_t at = size_t(item.lParam);
  return at < state->files->size() ? &(*state->files)[at] : nullptr;
}

// Asks once for the whole batch, then marks the entries and removes their rows. The files
// themselves go later, in RecordedFiles_Apply.
void DeleteFiles(HWND dialog, DialogState* state, bool all) {
  HWND list = GetDlgItem(dialog, kRecordedFilesList);
  if (!list) return;
  const int count = all ? ListView_GetItemCount(list) : int(ListView_GetSelectedCount(list));
  if (count <= 0) return;
  const std::wstring question =
      Text(IDS_RECORDEDFILES_CONFIRM, L"Are you sure you want to delete the selected files from the drive?");
  const std::wstring title = Text(IDS_RECORDEDFILES_TITLE, L"Recorded Files");
  if (QzErrorHandler_ShowText(dialog, title.c_str(), question.c_str(), MB_YESNO | MB_ICONWARNING) != IDYES) return;
  for (int i = 0; i < count; ++i) {
    // Each deletion moves the later rows up, so the search starts anew every time. With rows 1 and
    // 3 selected, row 1 goes first and the other is then found at 2; deleting all takes row 0
    // again and again.
    const int index = all ? 0 : ListView_GetNextItem(list, -1, LVNI_SELECTED);
    if (index < 0) break;
    if (RecordedFile* file = FileOf(list, state, index)) file->discard = true;
    ListView_DeleteItem(list, index);
  }
  if (ListView_GetItemCount(list) > 0) return;
  const int button = all ? kRecordedFilesDeleteAll : kRecordedFilesDelete;
  // The pressed button may still be drawn as the default one, so it gets its plain look back.
  SendDlgItemMessageW(dialog, button, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  if (all) {
    // Nothing is left to decide, so the dialog closes. The marks still count, because IDCANCEL is
    // a positive result to the caller.
    EndDialog(dialog, IDCANCEL);
    return;
  }
  EnableWindow(GetDlgItem(dialog, kRecordedFilesDelete), FALSE);
  EnableWindow(GetDlgItem(dialog, kRecordedFilesDeleteAll), FALSE);
  EnableWindow(GetDlgItem(dialog, kRecordedFilesRename), FALSE);
  // The buttons just disabled can no longer take the keyboard, so Enter, the default look and the
  // focus all move to Done.
  SendMessageW(dialog, DM_SETDEFID, IDOK, 0);
  SendDlgItemMessageW(dialog, IDOK, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  SetFocus(GetDlgItem(dialog, IDOK));
}

void StartRename(HWND dialog, DialogState* state) {
  HWND list = GetDlgItem(dialog, kRecordedFilesList);
  const int selected = int(ListView_GetSelectedCount(list));
  if (selected < 1) return;
  // With several rows selected the focused one is renamed, since a label edit handles a single
  // row.
  const int index = ListView_GetNextItem(list, -1, selected == 1 ? LVNI_SELECTED : LVNI_FOCUSED);
  if (index < 0) return;
  // The list must have the focus before LVM_EDITLABEL, or it does not open the edit.
  SetFocus(list);
  HWND edit = reinterpret_cast<HWND>(SendMessageW(list, LVM_EDITLABELW, index, 0));
  const size_t folder = state->folder ? std::wcslen(state->folder) : 0;
  // Keeps folder and name together within path length: a folder of 40 characters leaves 254 - 40 =
  // 214 for the name. A folder too long for any name still leaves 1, because a limit of 0 would
  // mean the edit control's own maximum.
  const int limit = folder ? int(kFolderNameRoom - folder) : kNameCapacity - 1;
  if (edit) SendMessageW(edit, EM_LIMITTEXT, limit > 0 ? limit : 1, 0);
}

// The end of a label edit: TRUE accepts the typed name.
BOOL EndRename(HWND dialog, DialogState* state, NMLVDISPINFOW* info) {
  if (!info->item.pszText) return FALSE;  // the edit was cancelled
  HWND list = info->hdr.hwndFrom;
  RecordedFile* file = FileOf(list, state, info->item.iItem);
  if (!file) return TRUE;
  std::wstring stored;
  const HRESULT hr = RecordedFiles_CheckName(state->folder, file->name, info->item.pszText, &stored);
  if (FAILED(hr)) {
    QzErrorHandler_MsgBox(dialog, MB_OK | MB_ICONWARNING, IDS_RECORDEDFILES_RENAMEFAILED, hr, info->item.pszText,
                          0);
    // FALSE makes the list keep the old text, and the entry keeps its old name as well.
    return FALSE;
  }
  file->name = stored;
  ListView_SetItemText(list, info->item.iItem, 0, const_cast<wchar_t*>(stored.c_str()));
  return FALSE;  // the text is set here, with the recorded extension
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* state = reinterpret_cast<DialogState*>(GetWindowLongPtrW(dialog, DWLP_USER));
  // DWLP_USER is still empty at WM_INITDIALOG, so the state comes from the creation parameter
  // there. Messages sent even earlier find null and pass by the skin.
  DialogState* skinned = message == WM_INITDIALOG ? reinterpret_cast<DialogState*>(lparam) : state;
  INT_PTR answer = 0;
  // The skin sees each message first, and one it handles does not reach the switch below.
  if (skinned && skinned->skin.Route(dialog, message, wparam, lparam, &answer)) return answer;
  switch (message) {
    case WM_INITDIALOG: {
      state = reinterpret_cast<DialogState*>(lparam);
      SetWindowLongPtrW(dialog, DWLP_USER, lparam);
      SetWindowTextW(dialog, Text(IDS_RECORDEDFILES_TITLE, L"Recorded Files").c_str());
      state->images = ImageList_Create(kFileIconSize, kFileIconSize, ILC_MASK | ILC_COLOR32, 1, 1);
      if (state->images) AddFileIcon(state->images);
      CheckDlgButton(dialog, kRecordedFilesShowAfter,
                     g_appPrefs.general.showPostRecordDialog ? BST_CHECKED : BST_UNCHECKED);
      SetDlgItemTextW(dialog, kRecordedFilesFolder, state->folder ? state->folder : L"");
      FillList(dialog, state);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case kRecordedFilesDelete:
        case kRecordedFilesDeleteAll:
          DeleteFiles(dialog, state, LOWORD(wparam) == kRecordedFilesDeleteAll);
          return TRUE;
        case kRecordedFilesRename:
          StartRename(dialog, state);
          return TRUE;
        case kRecordedFilesShowAfter:
          // Written to the preferences at the click, so it holds even when the dialog is then
          // closed without Done.
          g_appPrefs.general.showPostRecordDialog =
              IsDlgButtonChecked(dialog, kRecordedFilesShowAfter) == BST_CHECKED ? 1 : 0;
          return TRUE;
        case IDOK:
        case IDCANCEL:
          EndDialog(dialog, LOWORD(wparam));
          return TRUE;
      }
      return FALSE;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lparam);
      if (state && header->idFrom == kRecordedFilesList && header->code == LVN_ENDLABELEDITW) {
        // A dialog procedure's return value says just that the message was handled; the list reads
        // the answer to its notification from DWLP_MSGRESULT.
        SetWindowLongPtrW(dialog, DWLP_MSGRESULT, EndRename(dialog, state, reinterpret_cast<NMLVDISPINFOW*>(lparam)));
        return TRUE;
      }
      return FALSE;
    }
    case WM_HELP:
      DialogHelp_AskOwner(dialog, reinterpret_cast<const HELPINFO*>(lparam), kRecordedFilesHelpTopic);
      return TRUE;
    case WM_SYSCOMMAND:
      // The system uses the low four bits of the command itself, so they are masked off before the
      // comparison.
      if ((wparam & 0xFFF0) != SC_CONTEXTHELP) return FALSE;
      DialogHelp_AskOwner(dialog, nullptr, kRecordedFilesHelpTopic);
      SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 0);
      return TRUE;
    case WM_DESTROY:
      if (state) {
        // The list view destroys an image list it still holds unless told to share it. Detaching
        // it first leaves a single owner, and the next line frees it once.
        ListView_SetImageList(GetDlgItem(dialog, kRecordedFilesList), nullptr, LVSIL_SMALL);
        if (state->images) ImageList_Destroy(state->images);
        state->images = nullptr;
      }
      // Messages can still arrive after WM_DESTROY; with the pointer cleared they no longer reach
      // the state on the caller's stack.
      SetWindowLongPtrW(dialog, DWLP_USER, 0);
      return FALSE;
  }
  return FALSE;
}

// The takes of `media` leave every event; an event left without a take goes.
HRESULT DiscardTakes(QZPROJECT* project, QZMEDIA* media) {
  HRESULT hr = S_OK;
  for (int t = 0; project->tracks && t < project->tracks->count && SUCCEEDED(hr); ++t) {
    QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, t);
    // Events and takes are walked from the end, because deleting one moves those behind it forward
    // and an upward walk would skip some.
    for (int e = track->events ? track->events->count - 1 : -1; e >= 0 && SUCCEEDED(hr); --e) {
      QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, e);
      bool recorded = false;
      for (int k = Event_GetTakeCount(event) - 1; k >= 0 && SUCCEEDED(hr); --k) {
        QZTAKE* take = Event_GetTake(event, k);
        if (!take || take->media != media) continue;
        recorded = true;
        hr = Event_DeleteTake(project, event, take);
      }
      // Events that never used this media are left alone, even if they have no take or no active
      // one.
      if (!recorded || FAILED(hr)) continue;
      if (Event_GetTakeCount(event) == 0) {
        hr = Track_DeleteEvent(project, event, 0);
      } else if (!event->activeTake) {
        // The removal left takes but none active, so one is made active again.
        hr = Event_SetActiveTake(project, event, 0);
      }
    }
  }
  return hr;
}

// Nothing holds the media's file open any more: the engine's readers and the record's own go.
void LetGoOfFile(QZMEDIA* media) {
  // Call this before the file is moved or deleted, since an open reader can make Windows refuse
  // either. It does not drop the media record, which stays usable for Media_Reopen.
  if (!media) return;
  for (int i = 0; i < media->streamCount; ++i) AudioEngine_FlushStream(media->GetStream(i));
  Media_ReleaseReaders(media, TRUE);
}

// Every use the project's media list still has of the record goes; the
// last one destroys it (it is not touched after that).
void ReleaseFromProject(QZPROJECT* project, QZMEDIA* media) {
  // The count is read once up front, since the record may no longer exist after the last release
  // and could not be asked again.
  const int uses = project->mediaList.GetRefCount(media);
  for (int i = 0; i < uses; ++i)
    if (FAILED(project->mediaList.ReleaseEntry(media))) break;
}

// The file and its peak file move to the name the dialog gave it, and every
// take of the project reads it there: a media record of the new path takes
// the place of the old one in each take (the ranges stay), and the old
// record leaves the project. S_FALSE when the name did not change. A move
// that fails leaves the file, its record and the takes as they were.
HRESULT RenameRecorded(QZPROJECT* project, const RecordedFile& file) {
  const std::wstring current = FilePart(file.path);
  if (!file.media || file.name.empty() || file.name == current) return S_FALSE;
  // Swaps just the last part of the path: "rec\a.wav" with the new name "b.wav" becomes
  // "rec\b.wav".
  const std::wstring target = file.path.substr(0, file.path.size() - current.size()) + file.name;
  QZMEDIA* old = file.media;
  LetGoOfFile(old);
  if (!MoveFileW(file.path.c_str(), target.c_str())) {
    const HRESULT hr = HRESULT_FROM_WIN32(GetLastError());
    // The file is still under its old name, so its record gets back the readers it gave up above.
    Media_Reopen(old, TRUE);
    return hr;
  }
  wchar_t oldPeaks[MAX_PATH] = {}, newPeaks[MAX_PATH] = {};
  // A peak file that cannot be moved does not fail the rename; its result is ignored on purpose of
  // keeping the recording's own move decisive.
  if (SUCCEEDED(QzAudioPeak_PeakFilePath(file.path.c_str(), oldPeaks, MAX_PATH)) &&
      SUCCEEDED(QzAudioPeak_PeakFilePath(target.c_str(), newPeaks, MAX_PATH)))
    MoveFileExW(oldPeaks, newPeaks, MOVEFILE_REPLACE_EXISTING);
  QZMEDIA* renamed = nullptr;
  int added = 0;
  // The new record is made before any take changes, so a failure here can be answered by moving
  // the files back.
  HRESULT hr = project->mediaList.FindOrCreate(target.c_str(), nullptr, &renamed, 0, &added, 0);
  if (FAILED(hr) || !renamed) {
    // The takes keep the old record: the file goes back where they read it.
    MoveFileW(target.c_str(), file.path.c_str());
    // The buffer is empty when no new peak path could be made, and then there is nothing to move
    // back.
    if (newPeaks[0]) MoveFileExW(newPeaks, oldPeaks, MOVEFILE_REPLACE_EXISTING);
    Media_Reopen(old, TRUE);
    return FAILED(hr) ? hr : E_FAIL;
  }
  // Held to the end of the function, so the takes, the old record's release and the change notice
  // form one step for others who take the project lock.
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  for (int t = 0; project->tracks && t < project->tracks->count; ++t) {
    QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, t);
    bool changed = false;
    for (int e = 0; track->events && e < track->events->count; ++e) {
      QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, e);
      for (int k = 0; k < Event_GetTakeCount(event); ++k) {
        QZTAKE* take = Event_GetTake(event, k);
        if (!take || take->media != old) continue;
        // The reference follows the pointer: the new record gains one for this take and the old
        // one loses the one the take held.
        project->mediaList.AddRef(renamed, 1);
        project->mediaList.Release(old);
        take->media = renamed;
        changed = true;
        // A take that is not active just changes its record, without a notice for the event.
        if (take == event->activeTake) Event_NotifyTakeChange(event);
      }
    }
    // Once per track, however many of its takes were moved.
    if (changed) Track_MarkEventsChanged(track);
  }
  // What the recording itself held of the old record goes with it.
  ReleaseFromProject(project, old);
  Project_SetChanged(project, QZCHANGE_EVENT_PLAYBACK);
  return S_OK;
}

}  // namespace

// Turns a typed name into the one to store, or refuses it. The output is written on success alone,
// so a caller's old value survives a refusal.
HRESULT RecordedFiles_CheckName(const wchar_t* folder, const std::wstring& current, const std::wstring& typed,
                                std::wstring* stored) {
  if (!stored) return E_POINTER;
  if (!ValidFileName(typed)) return QZ_E_RECORDEDNAMEINVALID;
  std::wstring name = typed;
  const std::wstring recorded = Extension(current);
  // The recorded extension is kept whatever is typed: for "take.wav", typing "song" gives
  // "song.wav" and "song.mp3" gives "song.mp3.wav", while "song.WAV" stays as typed.
  if (_wcsicmp(Extension(typed).c_str(), recorded.c_str()) != 0) name += recorded;
  // Checked again because the added extension can push a name that passed before to the limit.
  if (name.size() >= kNameCapacity) return QZ_E_RECORDEDNAMEINVALID;
  // A name that differs from the current one in case alone skips the disk check, which would find
  // the file itself and refuse the change.
  if (_wcsicmp(name.c_str(), current.c_str()) != 0 &&
      GetFileAttributesW(InFolder(folder, name).c_str()) != INVALID_FILE_ATTRIBUTES)
    return QZ_E_RECORDEDNAMEEXISTS;
  *stored = name;
  return S_OK;
}

// Returns 0 without files, -1 when the template cannot be built, and otherwise what the modal
// dialog returns: IDOK or IDCANCEL once the user closes it.
INT_PTR RecordedFilesDialog_Run(HWND owner, const wchar_t* folder, std::vector<RecordedFile>* files) {
  if (!files || files->empty()) return 0;
  // What the engine reported and the recording ended on is told first; a
  // take's file that could not be written is told by the take's end, which
  // names the file.
  const HRESULT latched = AudioEngine_GetPendingError();
  if (FAILED(latched) && latched != kRecordWriteFailed)
    QzErrorHandler_MsgBox(owner, MB_OK | MB_ICONWARNING, 0, latched, nullptr, 0);
  // Names already set by the caller are kept; the others start as the file part of the path.
  for (RecordedFile& file : *files)
    if (file.name.empty()) file.name = FilePart(file.path);
  // The list view class has to be registered before the dialog is made, or creating the dialog
  // fails.
  INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&controls);
  DialogTemplateBuilder builder(kDialogStyle, 220, 170, Text(IDS_RECORDEDFILES_TITLE, L"Recorded Files").c_str());
  builder.Add(L"Edit", L"", kRecordedFilesFolder, ES_READONLY | ES_AUTOHSCROLL | WS_BORDER | WS_VISIBLE, 7, 7, 206,
              12);
  builder.Add(WC_LISTVIEWW, L"", kRecordedFilesList,
              LVS_LIST | LVS_NOCOLUMNHEADER | LVS_EDITLABELS | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP |
                  WS_VISIBLE,
              7, 24, 150, 120);
  builder.Add(L"Button", L"&Delete", kRecordedFilesDelete, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 163, 24, 50, 14);
  builder.Add(L"Button", L"&Rename", kRecordedFilesRename, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 163, 42, 50, 14);
  builder.Add(L"Button", L"Delete &All", kRecordedFilesDeleteAll, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 163, 60,
              50, 14);
  builder.Add(L"Button", L"Done", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 163, 130, 50, 14);
  builder.Add(L"Button", L"&Show after each recording session", kRecordedFilesShowAfter,
              BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 7, 150, 206, 12);
  if (builder.Failed() || !builder.Template()) return -1;
  DialogState state = {folder, files};
  return DialogBoxIndirectParamW(GetModuleHandleW(nullptr), builder.Template(), owner, DialogProc, LPARAM(&state));
}

// Renames come first and do not depend on each other: a file that fails is reported and the next
// one is tried. Without discarded files the result is S_FALSE when no name changed, S_OK when at
// least one did, or the last failure.
HRESULT RecordedFiles_Apply(QZPROJECT* project, const wchar_t* folder, const std::vector<RecordedFile>& files,
                            HWND owner) {
  if (!project) return E_POINTER;
  (void)folder;  // each file is renamed in its own folder, the recorded-files folder it was made in
  HRESULT renamed = S_FALSE;
  for (const RecordedFile& file : files) {
    if (file.discard) continue;
    const HRESULT hr = RenameRecorded(project, file);
    if (FAILED(hr)) {
      QzErrorHandler_MsgBox(owner, MB_OK | MB_ICONEXCLAMATION, IDS_RECORDEDFILES_RENAMEFAILED, hr,
                            file.path.c_str(), 0);
      renamed = hr;
    } else if (hr == S_OK && renamed == S_FALSE) {
      renamed = S_OK;
    }
  }
  bool work = false;
  for (const RecordedFile& file : files) work = work || file.discard;
  if (!work) return renamed;
  // The discarded takes end with the recording, as if it had never made
  // them: no undo step of their own, whose undo would bring back takes of
  // files that are gone from the drive. Undo after this undoes the recording.
  HRESULT hr = S_OK;
  std::vector<const RecordedFile*> toDelete;
  {
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    for (const RecordedFile& file : files) {
      // An entry without a media record has no takes to look for, and its file is left on the
      // drive.
      if (!file.discard || !file.media) continue;
      hr = DiscardTakes(project, file.media);
      if (FAILED(hr)) break;
      toDelete.push_back(&file);
    }
    // One notice for the whole batch, given while the lock is still held.
    if (!toDelete.empty()) Project_SetChanged(project, QZCHANGE_EVENT_PLAYBACK);
  }
  if (FAILED(hr)) return hr;
  // The files go once their takes are out of the project, with what the
  // recording held of their records.
  for (const RecordedFile* file : toDelete) {
    // The readers close first, because the release below may destroy the record; after that just
    // the entry's path is used.
    LetGoOfFile(file->media);
    {
      ProjectLockGuard lock(project, QZLOCK_MODIFY);
      ReleaseFromProject(project, file->media);
    }
    wchar_t peakPath[MAX_PATH] = {};
    if (SUCCEEDED(QzAudioPeak_PeakFilePath(file->path.c_str(), peakPath, MAX_PATH))) DeleteFileW(peakPath);
    // A file that is already gone counts as deleted. Any other failure is reported and the loop
    // goes on to the next file.
    if (!DeleteFileW(file->path.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) {
      hr = HRESULT_FROM_WIN32(GetLastError());
      QzErrorHandler_MsgBox(owner, MB_OK | MB_ICONEXCLAMATION, 0, hr, file->path.c_str(), 0);
    }
  }
  return hr;
}

namespace {

class DialogOffer final : public IRecordedFilesOffer {
 public:
  void Offer(QZPROJECT* project, const std::vector<RecordedSessionFile>& session) override {
    // An empty session is turned away here, as is one when the user has switched the dialog off.
    if (!project || !g_appPrefs.general.showPostRecordDialog || session.empty()) return;
    // A transport that follows outside gear is not held up by a dialog.
    if (TransportClient_IsExternalSyncListening()) return;
    wchar_t folder[MAX_PATH] = {};
    Project_GetFolderPath(folder, MAX_PATH, project, TRUE, QZFOLDER_RECORD);
    std::vector<RecordedFile> files;
    try {
      for (const RecordedSessionFile& f : session) {
        RecordedFile file;
        file.media = f.media;
        file.path = f.path;
        files.push_back(std::move(file));
      }
    } catch (const std::bad_alloc&) {
      return;  // the files stay as they were recorded
    }
    // Over the main frame while it shows.
    HWND frame = TransportClient_GetFrameWindow();
    // A hidden frame is not used as owner, and the dialog then opens without one.
    HWND owner = frame && IsWindowVisible(frame) ? frame : nullptr;
    // The devices hear that a modal dialog holds the program meanwhile.
    ControlSurface_NotifyModalDialog(1);
    const int result = RecordedFilesDialog_Run(owner, folder, &files);
    // Must follow the call above on every path, so nothing may return between the two.
    ControlSurface_NotifyModalDialog(0);
    // IDCANCEL is 2, so closing the dialog by its caption still applies the marks and names. Just
    // 0 and -1, where no dialog ran, leave the files as recorded.
    if (result <= 0) return;
    RecordedFiles_Apply(project, folder, files, owner);  // it tells of each file it could not change
  }
};
DialogOffer g_dialogOffer;

}  // namespace

// The object is static and holds no data, so the pointer stays valid for the whole run and must
// not be deleted.
IRecordedFilesOffer* RecordedFiles_Offer() { return &g_dialogOffer; }
