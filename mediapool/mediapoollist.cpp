// The right pane of the media pool: the items of the selected bin in the
// list view (thumbnails or names) and in the details grid, their order, the
// selection, and the in-place editing of the grid's cells.
#include <commctrl.h>

#include <algorithm>
#include <chrono>

#include "media/medialist.h"
#include "media/mediarecord.h"
#include "mediapool/binnode.h"
#include "mediapool/explorer/explorerfiles.h"
#include "mediapool/mediapoolmediafx.h"
#include "mediapool/mediapoolmulticam.h"
#include "mediapool/mediapoolopen.h"
#include "mediapool/mediapooltree.h"
#include "mediapool/mediapoolgridview.h"
#include "mediapool/mediapoolwindow.h"
#include "mediapool/explorer/sourceproject.h"
#include "mediapool/stereopair.h"
#include "mediapool/thumbnailmetrics.h"
#include "mediapool/poolitemlook.h"
#include "mediapool/stabilize/stabilizecommand.h"
#include "kernel/text/qzkeyname.h"
#include "kernel/text/qzlang.h"
#include "kernel/vocabulary/commandids.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "timeline/edit/clipboard/clipboardmedia.h"
#include "model/core/projectaccessors.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "preview/trimmer/trimmerpane.h"
#include "ui/skinlook.h"

namespace {

constexpr int kUndoOpComment = 1107, kUndoOpTapeName = 1108, kUndoOpRename = 1109;
constexpr int kListItemWidth = kThumbWidth + 24;
constexpr int kListItemHeight = kThumbHeight + 34;

void CollectAll(QZMEDIA* media, void* context) {
  static_cast<std::vector<QZMEDIA*>*>(context)->push_back(media);
}

HWND Shown(const MediaPoolWindow* pool) { return pool->viewMode == kPoolViewDetails ? pool->grid : pool->list; }

int CompareItems(const MediaPoolWindow* pool, const MediaPoolItem* a, const MediaPoolItem* b) {
  int r = MediaPoolItem_Compare(a, b, pool->sortColumn);
  if (pool->sortDirection == 0) r = -r;
  if (r == 0 && pool->sortColumn2 != kMediaColumnNone) {
    r = MediaPoolItem_Compare(a, b, pool->sortColumn2);
    if (pool->sortDirection2 == 0) r = -r;
  }
  return r;
}

// A click on the focused label edits only a generated media's name (online);
// a file's is edited by Rename and F2 only.
bool TakesName(const MediaPoolWindow* pool, int index) {
  return index >= 0 && index < static_cast<int>(pool->shown.size()) && pool->shown[index]->media->IsPseudo() &&
         !pool->shown[index]->offline;
}

// What Rename and F2 edit: an online media's name, a file's included.
bool RenameAskedOf(const MediaPoolWindow* pool, int index) {
  return pool->renameAsked && index >= 0 && index < static_cast<int>(pool->shown.size()) &&
         !pool->shown[index]->offline;
}

// A file's label editor holds its name with the extension left out of the selection.
void SelectNameWithoutExtension(MediaPoolWindow* pool, int index) {
  HWND edit = ListView_GetEditControl(pool->list);
  const QZMEDIA* media = pool->shown[index]->media;
  if (!edit || media->IsPseudo()) return;
  const wchar_t* name = MediaPoolItem_GetColumnText(pool->shown[index], kColName);
  const wchar_t* dot = name ? wcsrchr(name, L'.') : nullptr;
  if (!dot || dot == name) return;
  PostMessageW(edit, EM_SETSEL, 0, static_cast<LPARAM>(dot - name));
}

// The thumbnail list edits labels only while its focused item takes a name. A
// click on the focused item asks the list view for an edit a double-click
// time later, and the list view selects that item alone before it asks
// whether the item takes a name: a file clicked and then joined by Shift+End
// would be left alone selected half a second after the keys.
void FollowFocusForLabelEdits(MediaPoolWindow* pool) {
  if (!pool->list) return;
  const int focused = ListView_GetNextItem(pool->list, -1, LVNI_FOCUSED);
  const LONG_PTR style = GetWindowLongPtrW(pool->list, GWL_STYLE);
  const LONG_PTR wanted = TakesName(pool, focused) ? style | LVS_EDITLABELS : style & ~LVS_EDITLABELS;
  if (wanted != style) SetWindowLongPtrW(pool->list, GWL_STYLE, wanted);
}

void SetCount(MediaPoolWindow* pool) {
  const int count = static_cast<int>(pool->shown.size());
  for (HWND view : {pool->list, pool->grid})
    if (view) ListView_SetItemCountEx(view, count, LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
  MediaPool_FitListColumn(pool);
  for (HWND view : {pool->list, pool->grid})
    if (view) InvalidateRect(view, nullptr, TRUE);
  FollowFocusForLabelEdits(pool);
}

void ShowSortMark(MediaPoolWindow* pool) {
  HWND header = pool->grid ? ListView_GetHeader(pool->grid) : nullptr;
  if (!header) return;
  for (int c = 0; c < kMediaColumnCount; ++c) {
    HDITEMW item{};
    item.mask = HDI_FORMAT;
    Header_GetItem(header, c, &item);
    const int was = item.fmt;
    item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
    if (c == pool->sortColumn) item.fmt |= pool->sortDirection ? HDF_SORTUP : HDF_SORTDOWN;
    if (item.fmt != was) Header_SetItem(header, c, &item);  // each change repaints the header
  }
}

// The cached picture of the item, or a new one when one may be made in this
// pass (one a pass: the timer lets the next be made); null without, and
// `pending` set when the picture is still to be made.
const ThumbnailEntry* PictureOf(MediaPoolWindow* pool, QZMEDIA* media, bool* pending) {
  *pending = false;
  if (ThumbnailCache_Contains(&pool->thumbs, media)) return ThumbnailCache_Get(&pool->thumbs, media);
  if (!ThumbnailCache_CanMake(media)) return nullptr;
  if (!pool->thumbsDue) {
    SetTimer(pool->window, kThumbsDueTimer, kThumbsDueMs, nullptr);
    *pending = true;
    return nullptr;
  }
  // A media that gives no picture (asked again in a later pass) leaves the
  // pass's one new picture to the next item.
  const ThumbnailEntry* made = ThumbnailCache_Get(&pool->thumbs, media);
  if (made) pool->thumbsDue = false;
  return made;
}

// The item's thumbnail (or its peaks or file icon) in its icon rectangle,
// framed: three highlight pixels when selected, one grey otherwise.
void DrawThumbnail(MediaPoolWindow* pool, HDC dc, int index) {
  MediaPoolItem* item = pool->shown[index];
  RECT icon{};
  icon.left = LVIR_ICON;
  if (!SendMessageW(pool->list, LVM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&icon))) return;
  RECT box = MediaPool_ThumbnailBox(icon);
  const int x = box.left, y = box.top;
  bool pending = false;
  if (const ThumbnailEntry* entry = PictureOf(pool, item->media, &pending)) {
    ThumbnailCache_Draw(dc, *entry, x, y);
  } else if (pending) {
    // The picture comes in a later pass: the empty box until then.
    FillRect(dc, &box, Skin_GetBrush(QZSKINCOLOR_SHADOW));
  } else if (item->audioStream >= 0) {
    // Peaks still being built: the list is painted again a little later.
    if (!MediaPool_DrawAudioPicture(dc, box, item->media, item->audioStream))
      SetTimer(pool->window, kPeaksWaitTimer, kPeaksWaitMs, nullptr);
  } else {
    FillRect(dc, &box, Skin_GetBrush(QZSKINCOLOR_SHADOW));
    MediaPool_DrawFileIcon(pool, dc, box, item->media);
  }
  const bool selected = ListView_GetItemState(pool->list, index, LVIS_SELECTED) != 0;
  HBRUSH frame = CreateSolidBrush(selected ? Skin_GetColor(QZSKINCOLOR_HIGHLIGHT) : RGB(128, 128, 128));
  RECT edge = box;
  if (selected) InflateRect(&edge, 3, 3);
  for (int i = 0; i < (selected ? 3 : 1); ++i) {
    FrameRect(dc, &edge, frame);
    InflateRect(&edge, -1, -1);
  }
  DeleteObject(frame);
}

LRESULT CustomDrawList(MediaPoolWindow* pool, NMLVCUSTOMDRAW* draw) {
  switch (draw->nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
      ThumbnailCache_BeginPaint(&pool->thumbs);
      return pool->viewMode == kPoolViewThumbnails ? CDRF_NOTIFYITEMDRAW : CDRF_DODEFAULT;
    case CDDS_ITEMPREPAINT: {
      // With the skin engine running the item is painted here whole: its
      // label in the item's state, then the thumbnail and its frame, then
      // the label's focus frame over both.
      const int index = static_cast<int>(draw->nmcd.dwItemSpec);
      if (index < 0 || index >= static_cast<int>(pool->shown.size())) return CDRF_DODEFAULT;
      if (!PoolItem_PaintLabel(pool->list, draw->nmcd.hdc, index)) return CDRF_NOTIFYPOSTPAINT;
      DrawThumbnail(pool, draw->nmcd.hdc, index);
      PoolItem_PaintOverlay(pool->list, draw->nmcd.hdc, index);
      return CDRF_SKIPDEFAULT;
    }
    case CDDS_ITEMPOSTPAINT: {
      const int index = static_cast<int>(draw->nmcd.dwItemSpec);
      if (index < 0 || index >= static_cast<int>(pool->shown.size())) return CDRF_DODEFAULT;
      DrawThumbnail(pool, draw->nmcd.hdc, index);
      return CDRF_DODEFAULT;
    }
  }
  return CDRF_DODEFAULT;
}

LRESULT CustomDrawGrid(MediaPoolWindow* pool, NMLVCUSTOMDRAW* draw) {
  switch (draw->nmcd.dwDrawStage) {
    case CDDS_PREPAINT: {
      // Rows are asked about only while an offline media is shown.
      const bool anyOffline = std::any_of(pool->shown.begin(), pool->shown.end(),
                                          [](const MediaPoolItem* item) { return item->offline; });
      return anyOffline ? CDRF_NOTIFYITEMDRAW : CDRF_DODEFAULT;
    }
    case CDDS_ITEMPREPAINT: {
      const int index = static_cast<int>(draw->nmcd.dwItemSpec);
      if (index >= 0 && index < static_cast<int>(pool->shown.size()) && pool->shown[index]->offline)
        draw->clrText = RGB(128, 128, 128);  // offline media are drawn grey
      return CDRF_DODEFAULT;
    }
  }
  return CDRF_DODEFAULT;
}

void GetDisplayInfo(MediaPoolWindow* pool, NMLVDISPINFOW* info, bool grid) {
  LVITEMW& item = info->item;
  if (item.iItem < 0 || item.iItem >= static_cast<int>(pool->shown.size())) return;
  const MediaPoolItem* shown = pool->shown[item.iItem];
  if (item.mask & LVIF_TEXT) {
    const int column = grid ? item.iSubItem : kColName;
    const wchar_t* text = MediaPoolItem_GetColumnText(shown, column);
    lstrcpynW(item.pszText, text ? text : L"", item.cchTextMax);
  }
  if (item.mask & LVIF_IMAGE) {
    // The thumbnail view's one blank box (the picture is drawn over it); the
    // list and the grid's name cells show the file-type icon.
    if (!grid && pool->viewMode == kPoolViewThumbnails) item.iImage = 0;
    else item.iImage = !grid || item.iSubItem == kColName ? MediaPool_SmallFileIcon(pool, shown->media) : I_IMAGENONE;
  }
}

// One undo step around the change of one media's text.
bool EditMedia(MediaPoolWindow* pool, MediaPoolItem* item, int column, const std::wstring& text) {
  QZMEDIA* media = item->media;
  QZPROJECT* project = pool->project;
  if (!media || !project) return false;
  const int op = column == kColComment ? kUndoOpComment : column == kColTapeName ? kUndoOpTapeName : kUndoOpRename;
  if (column == kColName && (text.empty() || item->offline)) return false;
  if (column == kColName && !media->IsPseudo()) {
    // A file's name: the file is renamed on disk with its side files, and the
    // project's uses of it follow.
    RenameRequest request{};
    request.owner = pool->window;
    lstrcpynW(request.oldPath, media->path, MAX_PATH);
    std::wstring renamed = media->path;
    const size_t slash = renamed.find_last_of(L'\\');
    renamed = (slash == std::wstring::npos ? std::wstring() : renamed.substr(0, slash + 1)) + text;
    lstrcpynW(request.newPath, renamed.c_str(), MAX_PATH);
    Explorer_SetProject(project);
    if (Explorer_RenameFile(&request, TRUE, TRUE) != kRenameDone) return false;
    // The project now plays a record of the new path, and the old record may
    // be freed: the items are rebuilt at once, before a paint, a preview or a
    // thumbnail reads the old one through them, and the renamed file's item
    // takes the selection.
    QZMEDIA* now = nullptr;
    project->mediaList.FindByPath(request.newPath, &now);
    MediaPool_RefreshList(pool);
    if (now) MediaPool_SelectMediaIds(pool, std::vector<uint32_t>{static_cast<uint32_t>(now->id)});
    RefreshFlags_Or(kMediaPoolRefreshMask, kMediaPoolRefreshBit);
    return true;
  }
  UndoBegin(project, op, media->path);
  UndoRecordMedia(project, kUndoKindMedia, media);
  HRESULT hr = E_FAIL;
  if (column == kColComment) hr = media->SetComment(text.c_str());
  else if (column == kColTapeName) hr = media->SetTapeName(text.c_str());
  else hr = media->SetName(text.c_str(), FALSE);
  if (SUCCEEDED(hr)) {
    UndoMarkModified(project);
    Project_SetMediaChangedFlag(project, TRUE);
  }
  UndoEnd(project, FALSE);
  if (FAILED(hr)) return false;
  MediaPoolItem_Fill(item, media, project);
  RefreshFlags_Or(kMediaPoolRefreshMask, kMediaPoolRefreshBit);
  return true;
}

LRESULT CALLBACK CellEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
  auto* pool = reinterpret_cast<MediaPoolWindow*>(data);
  if (message == WM_GETDLGCODE) return DLGC_WANTALLKEYS;
  if (message == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
    MediaPool_EndCellEdit(pool, wParam == VK_RETURN);
    return 0;
  }
  if (message == WM_NCDESTROY) RemoveWindowSubclass(edit, &CellEditProc, 1);
  return DefSubclassProc(edit, message, wParam, lParam);
}

void OnKey(MediaPoolWindow* pool, WORD key) {
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;
  if (key == 'C' && ctrl) {
    MediaPool_CopyFocusedMedia(pool);
    return;
  }
  if (key == VK_DELETE) {
    MediaBinNode* node = MediaPool_SelectedNode(pool);
    MediaPool_RunCommand(pool, node && node->kind == kBinNodeBin ? kPoolCmdRemoveFromBin : kPoolCmdRemoveSelected);
  } else if (key == VK_F2 && pool->viewMode == kPoolViewDetails) {
    const int row = ListView_GetNextItem(pool->grid, -1, LVNI_FOCUSED);
    if (row >= 0) MediaPool_BeginCellEdit(pool, row, kColName);
  } else if (key == VK_F2) {
    MediaPool_RenameFocused(pool);
  } else if (key == 'A' && ctrl) {
    ListView_SetItemState(Shown(pool), -1, LVIS_SELECTED, LVIS_SELECTED);
  } else if (key == VK_RETURN) {
    MediaPool_OpenSelectedMedia(pool);
  }
}

}  // namespace

HRESULT MediaPool_CopyFocusedMedia(MediaPoolWindow* pool) {
  MediaPoolItem* item = MediaPool_GetFocusedItem(pool);
  if (!item || item->offline) return S_FALSE;
  QZTAKE video{}, audio{};
  auto describe = [&](int streamIndex, QZTAKE* take) -> const QZTAKE* {
    if (streamIndex < 0) return nullptr;
    const MediaStream& stream = item->media->streams[streamIndex];
    take->media = item->media;
    take->streamIndex = stream.index;
    take->length = stream.length;
    take->channelCount = static_cast<uint16_t>(stream.channels);
    return take;
  };
  const QZTAKE* v = describe(item->videoStream, &video);
  const QZTAKE* a = describe(item->audioStream, &audio);
  if (!v && !a) return S_FALSE;
  return EventClipboard_CopyMedia(pool->clipboardView, v, a);
}

void MediaPool_RefreshList(MediaPoolWindow* pool) {
  if (!pool) return;
  MediaPool_EndCellEdit(pool, false);
  // The selection by the items' ids: an item's record may have left the
  // project and been freed since the items were made.
  std::vector<uint32_t> keep;
  if (HWND view = Shown(pool))
    for (int i = ListView_GetNextItem(view, -1, LVNI_SELECTED); i >= 0 && i < static_cast<int>(pool->shown.size());
         i = ListView_GetNextItem(view, i, LVNI_SELECTED))
      keep.push_back(pool->shown[i]->mediaId);
  std::vector<QZMEDIA*> all;
  if (pool->project) pool->project->mediaList.ForEach(&CollectAll, &all);
  // Items of media that left the project go.
  std::vector<uint32_t> live;
  for (QZMEDIA* m : all) live.push_back(static_cast<uint32_t>(m->id));
  std::sort(live.begin(), live.end());
  for (auto it = pool->items.begin(); it != pool->items.end();) {
    const bool gone = !std::binary_search(live.begin(), live.end(), it->first) ||
                      std::find(all.begin(), all.end(), it->second->media) == all.end();
    if (gone) {
      delete it->second;
      it = pool->items.erase(it);
    } else {
      ++it;
    }
  }
  ThumbnailCache_DropStale(&pool->thumbs, live);
  bool showAll = false;
  std::vector<uint32_t> ids;
  BinNode_CollectMediaIds(pool->selectedNode, &showAll, &ids);
  pool->shown.clear();
  auto itemOf = [&](QZMEDIA* media) -> MediaPoolItem* {
    const uint32_t id = static_cast<uint32_t>(media->id);
    auto found = pool->items.find(id);
    if (found != pool->items.end()) {
      if (media->flags & (QZMEDIA_F_REFRESH | QZMEDIA_F_CHANGED)) MediaPoolItem_Fill(found->second, media, pool->project);
      return found->second;
    }
    auto* item = new (std::nothrow) MediaPoolItem;
    if (!item) return nullptr;
    MediaPoolItem_Fill(item, media, pool->project);
    pool->items.emplace(id, item);
    return item;
  };
  if (showAll) {
    for (QZMEDIA* m : all)
      if (MediaPoolItem* item = itemOf(m)) pool->shown.push_back(item);
  } else {
    std::vector<uint32_t> seen;
    for (uint32_t id : ids) {
      if (std::find(seen.begin(), seen.end(), id) != seen.end()) continue;
      seen.push_back(id);
      QZMEDIA* media = nullptr;
      if (pool->project && SUCCEEDED(pool->project->mediaList.FindById(static_cast<int32_t>(id), &media)) && media)
        if (MediaPoolItem* item = itemOf(media)) pool->shown.push_back(item);
    }
  }
  MediaPool_Sort(pool);
  MediaPool_SelectMediaIds(pool, keep);
}

void MediaPool_Sort(MediaPoolWindow* pool) {
  std::stable_sort(pool->shown.begin(), pool->shown.end(),
                   [&](const MediaPoolItem* a, const MediaPoolItem* b) { return CompareItems(pool, a, b) > 0; });
  ShowSortMark(pool);
  SetCount(pool);
}

void MediaPool_SetSortColumn(MediaPoolWindow* pool, int column, int direction) {
  if (!pool || column < 0 || column >= kMediaColumnCount) return;
  pool->sortColumn = column;
  pool->sortDirection = direction ? 1 : 0;
  if (column == kColName || column == kColPath) {
    pool->sortColumn2 = kMediaColumnNone;
  } else {
    pool->sortColumn2 = kColName;
    pool->sortDirection2 = pool->sortDirection;
  }
}

std::vector<QZMEDIA*> MediaPool_GetSelectedMedia(const MediaPoolWindow* pool) {
  std::vector<QZMEDIA*> media;
  HWND view = pool ? Shown(pool) : nullptr;
  if (!view) return media;
  for (int i = ListView_GetNextItem(view, -1, LVNI_SELECTED); i >= 0; i = ListView_GetNextItem(view, i, LVNI_SELECTED))
    if (i < static_cast<int>(pool->shown.size())) media.push_back(pool->shown[i]->media);
  return media;
}

void MediaPool_SelectMediaIds(MediaPoolWindow* pool, const std::vector<uint32_t>& ids) {
  HWND view = Shown(pool);
  if (!view) return;
  ListView_SetItemState(view, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
  bool first = true;
  for (int i = 0; i < static_cast<int>(pool->shown.size()); ++i) {
    if (std::find(ids.begin(), ids.end(), pool->shown[i]->mediaId) == ids.end()) continue;
    const UINT state = first ? LVIS_SELECTED | LVIS_FOCUSED : LVIS_SELECTED;
    ListView_SetItemState(view, i, state, state);
    if (first) ListView_EnsureVisible(view, i, FALSE);
    first = false;
  }
}

HRESULT MediaPool_SelectMedia(MediaPoolWindow* pool, const std::vector<QZMEDIA*>& media, bool extend) {
  if (!pool || !pool->window) return E_POINTER;
  auto shownIndex = [&](const QZMEDIA* m) {
    for (int i = 0; i < static_cast<int>(pool->shown.size()); ++i)
      if (pool->shown[i]->media == m) return i;
    return -1;
  };
  bool allShown = true;
  for (const QZMEDIA* m : media) allShown = allShown && shownIndex(m) >= 0;
  if (!allShown) MediaPoolTree_SelectAllMedia(pool);
  HWND view = Shown(pool);
  if (!view) return S_FALSE;
  if (!extend) ListView_SetItemState(view, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
  bool first = true;
  for (const QZMEDIA* m : media) {
    const int i = shownIndex(m);
    if (i < 0) continue;
    const UINT state = first ? LVIS_SELECTED | LVIS_FOCUSED : LVIS_SELECTED;
    if (first) ListView_SetItemState(view, -1, 0, LVIS_FOCUSED);
    ListView_SetItemState(view, i, state, state);
    if (first) ListView_EnsureVisible(view, i, FALSE);
    first = false;
  }
  return first ? S_FALSE : S_OK;
}

MediaPoolItem* MediaPool_GetFocusedItem(const MediaPoolWindow* pool) {
  HWND view = pool ? Shown(pool) : nullptr;
  if (!view) return nullptr;
  const int i = ListView_GetNextItem(view, -1, LVNI_FOCUSED);
  return i >= 0 && i < static_cast<int>(pool->shown.size()) ? pool->shown[i] : nullptr;
}

bool MediaPool_RenameFocused(MediaPoolWindow* pool) {
  HWND view = pool ? Shown(pool) : nullptr;
  const int row = view ? ListView_GetNextItem(view, -1, LVNI_FOCUSED) : -1;
  if (row < 0) return false;
  if (pool->viewMode == kPoolViewDetails) return MediaPool_BeginCellEdit(pool, row, kColName);
  SetFocus(view);
  // The label takes edits for this one; afterwards clicks edit as before.
  const LONG_PTR style = GetWindowLongPtrW(view, GWL_STYLE);
  SetWindowLongPtrW(view, GWL_STYLE, style | LVS_EDITLABELS);
  pool->renameAsked = true;
  const bool editing = ListView_EditLabel(view, row) != nullptr;
  pool->renameAsked = false;
  FollowFocusForLabelEdits(pool);
  return editing;
}

bool MediaPool_BeginCellEdit(MediaPoolWindow* pool, int row, int column) {
  int limit = 0;
  if (!pool || row < 0 || row >= static_cast<int>(pool->shown.size()) || !MediaPoolItem_ColumnEditable(column, &limit))
    return false;
  MediaPool_EndCellEdit(pool, true);
  RECT cell{};
  if (!ListView_GetSubItemRect(pool->grid, row, column, LVIR_LABEL, &cell)) return false;
  if (column == 0) cell.right = cell.left + ListView_GetColumnWidth(pool->grid, 0);
  MapWindowPoints(pool->grid, pool->window, reinterpret_cast<POINT*>(&cell), 2);
  pool->cellEdit = CreateWindowExW(0, L"EDIT", MediaPoolItem_GetColumnText(pool->shown[row], column),
                                   WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, cell.left, cell.top,
                                   cell.right - cell.left, cell.bottom - cell.top, pool->window, nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
  if (!pool->cellEdit) return false;
  SetWindowPos(pool->cellEdit, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SendMessageW(pool->cellEdit, WM_SETFONT, SendMessageW(pool->grid, WM_GETFONT, 0, 0), FALSE);
  SendMessageW(pool->cellEdit, EM_LIMITTEXT, static_cast<WPARAM>(limit), 0);
  SendMessageW(pool->cellEdit, EM_SETSEL, 0, -1);
  SetWindowSubclass(pool->cellEdit, &CellEditProc, 1, reinterpret_cast<DWORD_PTR>(pool));
  pool->editRow = row;
  pool->editColumn = column;
  SetFocus(pool->cellEdit);
  return true;
}

void MediaPool_EndCellEdit(MediaPoolWindow* pool, bool commit) {
  if (!pool || !pool->cellEdit) return;
  HWND edit = pool->cellEdit;
  pool->cellEdit = nullptr;  // a focus change while it goes does not end it twice
  const int row = pool->editRow, column = pool->editColumn;
  pool->editRow = pool->editColumn = -1;
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(edit)) + 1, L'\0');
  GetWindowTextW(edit, text.data(), static_cast<int>(text.size()));
  text.resize(wcslen(text.c_str()));
  DestroyWindow(edit);
  if (commit && row >= 0 && row < static_cast<int>(pool->shown.size())) {
    MediaPoolItem* item = pool->shown[row];
    if (text != MediaPoolItem_GetColumnText(item, column)) EditMedia(pool, item, column, text);
  }
  InvalidateRect(pool->grid, nullptr, FALSE);
  SetFocus(pool->grid);
}

LRESULT MediaPoolList_OnNotify(MediaPoolWindow* pool, NMHDR* header) {
  const bool grid = header->hwndFrom == pool->grid;
  switch (header->code) {
    case LVN_GETDISPINFOW: GetDisplayInfo(pool, reinterpret_cast<NMLVDISPINFOW*>(header), grid); return 0;
    case NM_CUSTOMDRAW:
      if (grid) return CustomDrawGrid(pool, reinterpret_cast<NMLVCUSTOMDRAW*>(header));
      return CustomDrawList(pool, reinterpret_cast<NMLVCUSTOMDRAW*>(header));
    case LVN_COLUMNCLICK: {
      const int column = reinterpret_cast<NMLISTVIEW*>(header)->iSubItem;
      if (column == pool->sortColumn) {
        pool->sortDirection = !pool->sortDirection;
        pool->sortDirection2 = !pool->sortDirection2;
      } else {
        MediaPool_SetSortColumn(pool, column, 1);
      }
      std::vector<uint32_t> keep;
      for (QZMEDIA* m : MediaPool_GetSelectedMedia(pool)) keep.push_back(static_cast<uint32_t>(m->id));
      MediaPool_Sort(pool);
      MediaPool_SelectMediaIds(pool, keep);
      return 0;
    }
    case NM_DBLCLK: {
      // The grid's cells that take a typed text are edited; elsewhere on an
      // item the selected media open.
      auto* activate = reinterpret_cast<NMITEMACTIVATE*>(header);
      LVHITTESTINFO hit{};
      hit.pt = activate->ptAction;
      const int item = grid ? ListView_SubItemHitTest(pool->grid, &hit) : ListView_HitTest(pool->list, &hit);
      if (item < 0 || hit.iItem < 0) return 0;
      if (grid && MediaPool_BeginCellEdit(pool, hit.iItem, hit.iSubItem)) return 0;
      MediaPool_OpenSelectedMedia(pool);
      return 0;
    }
    case LVN_ITEMCHANGED: {
      const auto* change = reinterpret_cast<NMLISTVIEW*>(header);
      const UINT states = LVIS_SELECTED | LVIS_FOCUSED;
      if ((change->uChanged & LVIF_STATE) && ((change->uNewState ^ change->uOldState) & states)) {
        if (pool->autoPreview) MediaPool_PreviewSelection(pool);
        MediaPool_UpdatePreviewButtons(pool);
        if (!grid) FollowFocusForLabelEdits(pool);
      }
      if (pool->status) InvalidateRect(pool->status, nullptr, TRUE);
      return 0;
    }
    case NM_CLICK:
      if (pool->status) InvalidateRect(pool->status, nullptr, TRUE);
      return 0;
    case NM_RCLICK: {
      POINT at{};
      GetCursorPos(&at);
      MediaPool_ShowMediaMenu(pool, at);
      return 0;
    }
    case LVN_KEYDOWN: OnKey(pool, reinterpret_cast<NMLVKEYDOWN*>(header)->wVKey); return 0;
    case LVN_BEGINDRAG:
    case LVN_BEGINRDRAG: MediaPoolDrag_BeginMediaDrag(pool); return 0;
    case LVN_BEGINLABELEDITW: {
      const int index = reinterpret_cast<NMLVDISPINFOW*>(header)->item.iItem;
      if (!TakesName(pool, index) && !RenameAskedOf(pool, index)) return TRUE;
      SelectNameWithoutExtension(pool, index);
      return FALSE;
    }
    case LVN_ENDLABELEDITW: {
      auto* info = reinterpret_cast<NMLVDISPINFOW*>(header);
      if (!info->item.pszText || info->item.iItem < 0 || info->item.iItem >= static_cast<int>(pool->shown.size()))
        return FALSE;
      return EditMedia(pool, pool->shown[info->item.iItem], kColName, info->item.pszText) ? TRUE : FALSE;
    }
  }
  return 0;
}

namespace {

constexpr UINT IDS_REMOVE_FROM_BIN = 1799, IDS_REMOVE_FROM_PROJECT = 17236, IDS_ROTATE_LEFT = 33214,
               IDS_ROTATE_RIGHT = 33215, IDS_LAYOUT_BY_TIMECODE = 17609, IDS_LAYOUT_BY_DATETIME = 17610;

bool HasRotatableVideo(const QZMEDIA* media) {
  if (!media || (media->flags & QZMEDIA_F_OFFLINE)) return false;
  for (int i = 0; i < media->streamCount; ++i)
    if (media->streams[i].type == kMediaStreamVideo) return true;
  return false;
}

}  // namespace

HMENU MediaPool_BuildMediaMenu(const MediaPoolWindow* pool) {
  if (!pool) return nullptr;
  HMENU menu = CreatePopupMenu();
  if (!menu) return nullptr;
  const std::vector<QZMEDIA*> selected = MediaPool_GetSelectedMedia(pool);
  const MediaBinNode* node = MediaPool_SelectedNode(pool);
  const UINT anySelected = selected.empty() ? MF_GRAYED : MF_ENABLED;
  const bool inBin = node && node->kind == kBinNodeBin;
  // The item the Delete key gives (OnKey) carries the key's name.
  const std::wstring remove = std::wstring(QzGetString(nullptr, inBin ? IDS_REMOVE_FROM_BIN : IDS_REMOVE_FROM_PROJECT)) +
                              L"\t" + QzKeyName(VK_DELETE);
  AppendMenuW(menu, MF_STRING | anySelected, inBin ? kPoolCmdRemoveFromBin : kPoolCmdRemoveSelected, remove.c_str());
  // Generated media have no file of their own to delete.
  const bool anyFile = std::any_of(selected.begin(), selected.end(),
                                   [](const QZMEDIA* m) { return m && !(m->flags & QZMEDIA_F_GENERATED); });
  AppendMenuW(menu, MF_STRING | (anyFile ? MF_ENABLED : MF_GRAYED), kPoolCmdRemoveAndDeleteFiles,
              L"Remove and &Delete Files...");
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  const UINT rotate =
      std::any_of(selected.begin(), selected.end(), HasRotatableVideo) ? MF_ENABLED : MF_GRAYED;
  AppendMenuW(menu, MF_STRING | rotate, kPoolCmdRotateCounterClockwise, QzGetString(nullptr, IDS_ROTATE_LEFT));
  AppendMenuW(menu, MF_STRING | rotate, kPoolCmdRotateClockwise, QzGetString(nullptr, IDS_ROTATE_RIGHT));
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  // A layout lines media up against each other: it takes two at least.
  const UINT layout = selected.size() > 1 ? MF_ENABLED : MF_GRAYED;
  AppendMenuW(menu, MF_STRING | layout, kMulticamLayoutByTimecode, QzGetString(nullptr, IDS_LAYOUT_BY_TIMECODE));
  AppendMenuW(menu, MF_STRING | layout, kMulticamLayoutByDateTime, QzGetString(nullptr, IDS_LAYOUT_BY_DATETIME));
  const UINT pair = S3D_CanPairAsSubclip(pool->project, selected, nullptr) ? MF_ENABLED : MF_GRAYED;
  AppendMenuW(menu, MF_STRING | pair, CMD_MEDIAPOOL_STEREO_PAIR, L"Pair as Stereoscopic &3D Subclip");
  // The focused media's own commands: stabilize (moving video), red-eye (stills only), properties.
  const MediaPoolItem* focused = MediaPool_GetFocusedItem(pool);
  QZMEDIA* media = focused ? focused->media : nullptr;
  const bool online = media && !(media->flags & QZMEDIA_F_OFFLINE);
  const MediaStream* lastVideo = nullptr;
  for (int i = 0; online && i < media->streamCount; ++i)
    if (media->streams[i].type == kMediaStreamVideo) lastVideo = &media->streams[i];
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING | (online && Media_CanStabilize(media) ? MF_ENABLED : MF_GRAYED), CMD_MEDIAPOOL_STABILIZE,
              L"Stabili&ze...");
  if (online && lastVideo && lastVideo->frameRate == 0)
    AppendMenuW(menu, MF_STRING, CMD_EVENT_RED_EYE_REDUCTION, L"Red-&Eye Reduction...");
  AppendMenuW(menu, MF_STRING | (MediaPool_MediaFxTarget(pool) ? MF_ENABLED : MF_GRAYED), CMD_MEDIAPOOL_MEDIA_FX,
              L"Media &FX...");
  AppendMenuW(menu, MF_STRING | (media ? MF_ENABLED : MF_GRAYED), CMD_MEDIAPOOL_PROPERTIES, L"P&roperties...");
  // Opening in the trimmer and replacing the file.
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  const bool anyOnline = std::any_of(selected.begin(), selected.end(),
                                     [](const QZMEDIA* m) { return m && !(m->flags & QZMEDIA_F_OFFLINE); });
  const UINT trimmer = anyOnline && Trimmer_GetPane() ? MF_ENABLED : MF_GRAYED;
  AppendMenuW(menu, MF_STRING | trimmer, CMD_MEDIAPOOL_OPEN_IN_TRIMMER, L"Open in Tri&mmer");
  AppendMenuW(menu, MF_STRING | trimmer, CMD_MEDIAPOOL_OPEN_PARENT_IN_TRIMMER, L"Open P&arent Media in Trimmer");
  AppendMenuW(menu, MF_STRING | (selected.empty() || !pool->clipboardView ? MF_GRAYED : MF_ENABLED),
              CMD_MEDIAPOOL_SELECT_TIMELINE_EVENTS, L"&Select Timeline Events");
  // The focused media goes on the CD with the rest of the selection: it needs audio.
  const bool cdAudio = online && !selected.empty() && media->CountStreamsOfType(kMediaStreamAudio) > 0;
  AppendMenuW(menu, MF_STRING | (cdAudio ? MF_ENABLED : MF_GRAYED), CMD_MEDIAPOOL_ADD_AS_CD_TRACK, L"Add as &CD Track");
  const bool busy = media && (media->flags & QZMEDIA_F_OFFLINE) && (media->flags & QZMEDIA_F_BUSY);
  // A file's name is edited too (the file is renamed on disk); in the list views only while it is online.
  const bool renames = media && !busy && (pool->viewMode == kPoolViewDetails || online);
  AppendMenuW(menu, MF_STRING | (renames ? MF_ENABLED : MF_GRAYED), kPoolCmdRename, L"Re&name");
  AppendMenuW(menu, MF_STRING | (media && !busy ? MF_ENABLED : MF_GRAYED), CMD_MEDIAPOOL_REPLACE, L"Re&place...");
  bool linked = false;
  const std::wstring source = MediaPool_EditSourceMenuText(online ? media : nullptr, &linked);
  AppendMenuW(menu, MF_STRING | (linked ? MF_ENABLED : MF_GRAYED), kPoolCmdEditSourceProject, source.c_str());
  AppendMenuW(menu, MF_STRING | (media && media->path[0] ? MF_ENABLED : MF_GRAYED), kPoolCmdExploreFolder,
              L"E&xplore Folder");
  // The grid's menu ends with its view: the columns, grid lines, auto-size.
  if (pool->viewMode == kPoolViewDetails && pool->grid)
    if (HMENU view = MediaPoolGrid_BuildViewMenu(pool)) {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
      AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(view), L"&View");
    }
  return menu;
}

UINT MediaPool_ShowMediaMenu(MediaPoolWindow* pool, POINT screen) {
  HMENU menu = MediaPool_BuildMediaMenu(pool);
  if (!menu) return 0;
  const UINT command = static_cast<UINT>(
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, screen.x, screen.y, 0, pool->window, nullptr));
  DestroyMenu(menu);
  if (command) MediaPool_RunCommand(pool, command);
  if (pool->status) InvalidateRect(pool->status, nullptr, TRUE);
  return command;
}
