/*
 * Keeps a project's history list and the trimmer's combo box in step while entries are added,
 * picked, reordered and removed. The list holds pointers to entries and each combo item carries
 * the same pointer as its item data, so a pick leads from item to entry, from the entry's path to
 * a media, and from there into the pane. Functions that reorder one side must reorder the other
 * and leave the pane's currentItem on the matching item. The view of the media being left has to
 * be stored before another item is selected, because selecting replaces what the pane shows.
 */
#include "preview/trimmer/trimmerhistory.h"

#include <cstdlib>
#include <cwchar>

#include "framework/appprefs.h"
#include "kernel/base/qzlist.h"
#include "kernel/text/qzlang.h"
#include "kernel/ui/qzcombodropwidth.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "model/core/projectaccessors.h"
#include "model/core/projectlock.h"
#include "preview/trimmer/trimmermarkers.h"
#include "preview/trimmer/trimmerpane.h"

namespace {

constexpr int kItemChars = 520;
constexpr int kDisplayNameOption = 4;

tQZLIST* List(QZPROJECT* project) { return Project_GetTrimmerHistory(project); }

// Text and entry pointer go in together. A negative result means that nothing was inserted, so no
// other item gets the pointer.
void Insert(HWND combo, int at, TrimmerHistoryEntry* entry) {
  wchar_t text[kItemChars];
  TrimmerHistory_ItemText(entry, text, kItemChars);
  const LRESULT i = SendMessageW(combo, CB_INSERTSTRING, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
  if (i >= 0) SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(entry));
}

// Null stands both for an item that does not exist and for item 0, whose data is zero.
TrimmerHistoryEntry* ItemEntry(HWND combo, int item) {
  const LRESULT data = SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(item), 0);
  return data == CB_ERR ? nullptr : reinterpret_cast<TrimmerHistoryEntry*>(data);
}

int ComboCount(HWND combo) { return combo ? static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0)) : 0; }

// Compares addresses, not paths, and takes no lock itself. A null entry or one that has left the
// list gives -1, which callers must test before using it as a position.
int IndexOf(tQZLIST* list, const TrimmerHistoryEntry* entry) {
  for (int i = 0; list && i < list->count; ++i)
    if (*QzList_Item<TrimmerHistoryEntry*>(list, i) == entry) return i;
  return -1;
}

}  // namespace

void TrimmerHistory_ItemText(const TrimmerHistoryEntry* entry, wchar_t* text, int capacity) {
  if (!text || capacity <= 0) return;
  text[0] = 0;
  if (!entry) return;
  // "Show trimmer history with filename first, then folder"
  if (!g_appPrefs.general.trimmerHistoryFileFirst) {
    lstrcpynW(text, entry->displayName, capacity);
    return;
  }
  // A display name of D:\takes\a.wav becomes "a.wav    [D:\takes\]". A name without drive and
  // folder gets no brackets.
  wchar_t drive[_MAX_DRIVE], folder[_MAX_DIR], name[_MAX_FNAME], ext[_MAX_EXT];
  _wsplitpath_s(entry->displayName, drive, folder, name, ext);
  if (!drive[0] && !folder[0]) swprintf(text, capacity, L"%ls%ls", name, ext);
  else swprintf(text, capacity, L"%ls%ls    [%ls%ls]", name, ext, drive, folder);
}

HRESULT TrimmerHistory_Add(QZPROJECT* project, QZMEDIA* media, const wchar_t* path, int* index) {
  if (index) *index = -1;
  tQZLIST* list = List(project);
  // While App_GuiThreadId is still zero the thread test does not apply.
  if (!list || !path || (App_GuiThreadId && GetCurrentThreadId() != App_GuiThreadId)) return E_FAIL;
  QzList_Lock(list);
  for (int i = 0; i < list->count; ++i) {
    // Paths are compared without regard to case, so two spellings of one path share an entry.
    if (lstrcmpiW((*QzList_Item<TrimmerHistoryEntry*>(list, i))->path, path) == 0) {
      if (index) *index = i;
      QzList_Unlock(list);
      // This is a success code too: SUCCEEDED cannot tell a new entry from one found, only the
      // value can.
      return 1;
    }
  }
  void* item = nullptr;
  HRESULT hr = QzList_AllocAndInsertItem(list, 0, sizeof(TrimmerHistoryEntry), &item);
  QzList_Unlock(list);
  if (FAILED(hr) || !item) return FAILED(hr) ? hr : E_OUTOFMEMORY;
  auto* entry = static_cast<TrimmerHistoryEntry*>(item);
  entry->view.streamMode = kTrimmerStreamsNone;
  lstrcpynW(entry->path, path, kTrimmerPathChars);
  if (media) media->GetName(entry->displayName, kTrimmerPathChars, kDisplayNameOption);
  // With no media to ask, or no name from it, the path itself is shown.
  if (!entry->displayName[0]) lstrcpynW(entry->displayName, path, kTrimmerPathChars);
  TrimmerPane* pane = Trimmer_GetPane();
  if (pane && pane->combo) {
    // List position 0 is combo item 1, as item 0 has no entry. What the pane shows moves down by
    // one with the others, so current item 3 becomes 4, while item 0 stays where it is.
    Insert(pane->combo, 1, entry);
    if (pane->currentItem >= 1) ++pane->currentItem;
  }
  if (index) *index = 0;
  return S_OK;
}

// The lock is released before the entry is returned, so the pointer is good only as long as the
// entry stays in the list.
TrimmerHistoryEntry* TrimmerHistory_Find(QZPROJECT* project, const wchar_t* path) {
  tQZLIST* list = List(project);
  if (!list || !path) return nullptr;
  TrimmerHistoryEntry* found = nullptr;
  QzList_Lock(list);
  for (int i = 0; i < list->count && !found; ++i) {
    TrimmerHistoryEntry* e = *QzList_Item<TrimmerHistoryEntry*>(list, i);
    if (lstrcmpiW(e->path, path) == 0) found = e;
  }
  QzList_Unlock(list);
  return found;
}

int TrimmerHistory_Count(QZPROJECT* project) {
  tQZLIST* list = List(project);
  return list ? list->count : 0;
}

// Takes a list position, not a combo item: position 0 is the entry of item 1.
TrimmerHistoryEntry* TrimmerHistory_At(QZPROJECT* project, int index) {
  tQZLIST* list = List(project);
  if (!list || index < 0 || index >= list->count) return nullptr;
  return *QzList_Item<TrimmerHistoryEntry*>(list, index);
}

int TrimmerHistory_InitCombo(HWND combo) {
  if (!combo) return -1;
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  SendMessageW(combo, CB_LIMITTEXT, kTrimmerPathChars, 0);
  const wchar_t* none = QzGetString(nullptr, kIdsTrimmerHistoryNone);
  // The built-in text stands in when the string table gives an empty one.
  const LRESULT i = SendMessageW(combo, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(none[0] ? none : L"(none)"));
  // The zero here is what makes ItemEntry return null for this item.
  SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(i), 0);
  return static_cast<int>(i);
}

// Changes only the combo: no media is loaded and currentItem is left alone, so a caller that
// changes the selection sets it itself.
void TrimmerHistory_FillCombo(QZPROJECT* project, HWND combo, int select) {
  if (!combo) return;
  TrimmerHistory_InitCombo(combo);
  if (tQZLIST* list = List(project)) {
    QzList_Lock(list);
    for (int i = 0; i < list->count; ++i) Insert(combo, i + 1, *QzList_Item<TrimmerHistoryEntry*>(list, i));
    QzList_Unlock(list);
  }
  // Tested after filling, when the count includes the entries. With three entries the items are 0
  // to 3, and a select of 4 falls back to 0.
  if (select < 0 || select >= ComboCount(combo)) select = 0;
  SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(select), 0);
}

// The index is a combo item. Below 1, or for an item without an entry, the pane's media is
// unloaded; otherwise the entry's path and stored view decide what is loaded.
void TrimmerHistory_SelectItem(TrimmerPane* pane, int index) {
  if (!pane) return;
  if (pane->combo) SendMessageW(pane->combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  TrimmerHistoryEntry* entry = index >= 1 && pane->combo ? ItemEntry(pane->combo, index) : nullptr;
  if (index < 1 || !entry) {
    Trimmer_UnloadMedia(pane, FALSE);
    pane->currentItem = index;
    return;
  }
  MediaList* global = MediaList_GetGlobal();
  QZMEDIA* media = nullptr;
  HRESULT hr = E_FAIL;
  if (global) {
    // The project is locked for modification only around the lookup, which may create a media; the
    // guard ends before the media is loaded into the pane.
    ProjectLockGuard lock(App_CurrentProject, QZLOCK_MODIFY);
    hr = global->FindOrCreateByPath(entry->path, &media);
  }
  if (SUCCEEDED(hr) && media)
    Trimmer_LoadMedia(pane, media, entry->view.audioStream, entry->view.firstChannel, entry->view.channelCount,
                      entry->view.videoStream, entry, FALSE);
  pane->currentItem = index;
  if (pane->combo) SendMessageW(pane->combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void TrimmerHistory_MoveToFront(int index, TrimmerPane* pane) {
  if (!pane || !pane->combo) return;
  TrimmerHistoryEntry* entry = ItemEntry(pane->combo, index);
  // Entry and index must agree: an item from 1 up needs an entry and a lower one must have none.
  // Anything else is ignored.
  if ((index >= 1) != (entry != nullptr)) return;
  if (index > 1) {
    // The entry pointer was read above, so deleting the item loses only its text. Picking item 4
    // puts it back as item 1, and the list then moves the same entry from position 3 to 0.
    SendMessageW(pane->combo, CB_DELETESTRING, static_cast<WPARAM>(index), 0);
    Insert(pane->combo, 1, entry);
    tQZLIST* list = List(App_CurrentProject);
    int at = IndexOf(list, entry);
    // Item 0 is selected unless the list move succeeds as well.
    index = 0;
    if (list && at >= 0) {
      QzList_Lock(list);
      index = SUCCEEDED(QzList_MoveRange(list, at, 0, 1)) ? 1 : 0;
      QzList_Unlock(list);
    }
  }
  TrimmerHistory_SelectItem(pane, index);
}

void TrimmerHistory_Step(TrimmerPane* pane, bool forward) {
  if (!pane || !pane->combo) return;
  const int count = ComboCount(pane->combo);
  if (count <= 1) return;
  int item = static_cast<int>(SendMessageW(pane->combo, CB_GETCURSEL, 0, 0));
  // Adding count before the second remainder keeps the result from going negative: with four
  // items, stepping back from 0 gives (-1 + 4) % 4 = 3, and forward from 3 gives 0. Item 0 is part
  // of the round.
  item = ((item + (forward ? 1 : -1)) % count + count) % count;
  Trimmer_RememberCurrentState(pane);
  TrimmerHistory_SelectItem(pane, item);
}

void TrimmerHistory_Remove(TrimmerPane* pane, bool currentOnly) {
  if (!pane) return;
  tQZLIST* list = List(App_CurrentProject);
  if (!list || list->count == 0) return;
  const int selected = pane->combo ? static_cast<int>(SendMessageW(pane->combo, CB_GETCURSEL, 0, 0)) : 0;
  // Changed markers are written while the media is still loaded, since both branches below replace
  // or unload it.
  if (selected >= 1 && g_appPrefs.general.trimmerSavesRegions && pane->area.markersChanged) TrimmerMarkers_Save(pane, TRUE);
  if (currentOnly) {
    if (selected < 1 || !pane->combo) return;
    TrimmerHistoryEntry* entry = ItemEntry(pane->combo, selected);
    // The list position is looked up before the selection moves and the combo item goes.
    const int at = IndexOf(list, entry);
    // The pane leaves the entry before it is deleted, so it does not go on showing a media whose
    // entry is gone.
    TrimmerHistory_SelectItem(pane, selected - 1);
    SendMessageW(pane->combo, CB_SETITEMDATA, static_cast<WPARAM>(selected), 0);
    SendMessageW(pane->combo, CB_DELETESTRING, static_cast<WPARAM>(selected), 0);
    if (at >= 0) {
      QzList_Lock(list);
      QzList_DeleteList(list, at, 1, 0);
      QzList_Unlock(list);
    }
    // Removing item 1 selects item 0 for a moment; if entries remain, the one that moved up into
    // item 1 is loaded instead.
    if (ComboCount(pane->combo) > 1 && SendMessageW(pane->combo, CB_GETCURSEL, 0, 0) == 0)
      TrimmerHistory_SelectItem(pane, 1);
  } else {
    if (selected >= 1) TrimmerHistory_SelectItem(pane, 0);
    TrimmerHistory_InitCombo(pane->combo);
    if (pane->combo) SendMessageW(pane->combo, CB_SETCURSEL, 0, 0);
    QzList_Lock(list);
    // Back to front, so each deletion leaves the positions still to come unchanged.
    for (int i = list->count - 1; i >= 0; --i) QzList_DeleteList(list, i, 1, 0);
    QzList_Unlock(list);
  }
  Trimmer_UpdateToolbar(pane);
}

namespace {
// The list's elements are pointers, so a and b point to pointers. Comparing the texts shown makes
// the order follow the filename-first preference; a non-null context reverses it.
int CompareText(void* context, const void* a, const void* b) {
  wchar_t ta[kItemChars], tb[kItemChars];
  TrimmerHistory_ItemText(*static_cast<TrimmerHistoryEntry* const*>(a), ta, kItemChars);
  TrimmerHistory_ItemText(*static_cast<TrimmerHistoryEntry* const*>(b), tb, kItemChars);
  const int c = lstrcmpiW(ta, tb);
  return context ? -c : c;
}
}  // namespace

void TrimmerHistory_Sort(TrimmerPane* pane, bool ascending) {
  if (!pane || !pane->combo) return;
  tQZLIST* list = List(App_CurrentProject);
  if (!list || list->count == 0) return;
  const int selected = static_cast<int>(SendMessageW(pane->combo, CB_GETCURSEL, 0, 0));
  TrimmerHistoryEntry* kept = selected >= 1 ? ItemEntry(pane->combo, selected) : nullptr;
  QzList_Lock(list);
  // The context is only a flag for descending order and is never dereferenced.
  const HRESULT hr = QzList_Sort(list, ascending ? nullptr : reinterpret_cast<void*>(1), CompareText);
  QzList_Unlock(list);
  int select = 0;
  if (SUCCEEDED(hr)) {
    // The selected entry is found again by address: at new position 2 it is item 3. With nothing
    // selected, kept is null, IndexOf gives -1 and item 0 is chosen.
    const int at = IndexOf(list, kept);
    select = at >= 0 ? at + 1 : 0;
  }
  TrimmerHistory_FillCombo(App_CurrentProject, pane->combo, select);
  pane->currentItem = select;
}

// Item texts are made when items are inserted, so a change in how they are formed shows only after
// a refill.
void TrimmerHistory_Refill(TrimmerPane* pane) {
  if (!pane || !pane->combo) return;
  TrimmerHistory_FillCombo(App_CurrentProject, pane->combo, pane->currentItem);
}

// Elements are pointers, so sorting or moving them leaves each entry at its address. The combo's
// item data depends on that.
HRESULT TrimmerHistory_CreateList(tQZLIST** list) {
  return QzList_CreateEx(list, sizeof(void*), 0, 16, QZLIST_F_ZEROED | QZLIST_F_LOCKED);
}

void TrimmerHistory_DestroyList(tQZLIST* list) {
  if (!list) return;
  QzList_Lock(list);
  for (int i = list->count - 1; i >= 0; --i) QzList_DeleteList(list, i, 1, 0);
  // The lock belongs to the list, so it is released before the list itself is destroyed.
  QzList_Unlock(list);
  QzList_Destroy(list);
}

void Project_ClearTrimmerHistory(QZPROJECT* project) {
  if (!List(project)) return;
  // The project lets go of the list before its entries are deleted, so it does not keep a pointer
  // to a destroyed list.
  TrimmerHistory_DestroyList(Project_SetTrimmerHistory(project, nullptr));
  TrimmerPane* pane = Trimmer_GetPane();
  if (pane && pane->combo) SendMessageW(pane->combo, CB_RESETCONTENT, 0, 0);
}

namespace {
// Media whose path is present already come back with 1 and change nothing, so the result is not
// looked at.
void AddMediaOf(QZMEDIA* media, void* context) {
  int index = -1;
  TrimmerHistory_Add(static_cast<QZPROJECT*>(context), media, media->path, &index);
}
}  // namespace

void TrimmerHistory_RebuildForProject(QZPROJECT* project) {
  if (!project) return;
  // The entries the project file kept stay, with their views; the project's
  // other media join them.
  if (!List(project)) {
    tQZLIST* list = nullptr;
    if (FAILED(TrimmerHistory_CreateList(&list))) return;
    Project_SetTrimmerHistory(project, list);
  }
  TrimmerPane* pane = Trimmer_GetPane();
  // Filled before the media are added, since TrimmerHistory_Add puts each new entry into the combo
  // itself. Filling also drops the items of the project shown before, and currentItem at 0 is not
  // shifted by the additions.
  if (pane && pane->combo) TrimmerHistory_FillCombo(project, pane->combo, 0);
  if (pane) pane->currentItem = 0;
  project->mediaList.ForEach(&AddMediaOf, project);
}

void TrimmerHistory_OnComboNotify(TrimmerPane* pane, UINT code) {
  if (!pane || !pane->combo) return;
  const int selected = static_cast<int>(SendMessageW(pane->combo, CB_GETCURSEL, 0, 0));
  switch (code) {
    case CBN_DROPDOWN:
      pane->comboDropped = 1;
      QzComboBox_FitDropDownWidth(pane->combo);  // a long path shows whole in the list
      break;
    case CBN_CLOSEUP:
      // A list closed without a pick may have left another item highlighted; the combo returns to
      // the one the pane shows.
      if (selected != pane->currentItem) SendMessageW(pane->combo, CB_SETCURSEL, pane->currentItem, 0);
      break;
    case CBN_SELENDOK:
      // A choice made with the list closed loads in place, without reordering, and the focus stays
      // on the combo so that the next key steps on from there.
      if (!pane->comboDropped) {
        Trimmer_RememberCurrentState(pane);
        TrimmerHistory_SelectItem(pane, selected);
        SetFocus(pane->combo);
        break;
      }
      // The view must be stored before MoveToFront loads the other media. Picking the current item
      // again stores nothing.
      if (pane->currentItem >= 1 && pane->currentItem != selected) Trimmer_RememberCurrentState(pane);
      TrimmerHistory_MoveToFront(selected, pane);
      if (pane->window) SetFocus(pane->window);
      pane->comboDropped = 0;
      break;
    case CBN_SELENDCANCEL:
      pane->comboDropped = 0;
      break;
    default:
      break;
  }
}
