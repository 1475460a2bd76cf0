// The media pool with many media: imports small real WAV and PNG files
// through the import road (one undo step each, the pool's current bin),
// shows them in the Project Media window and times the import, the first
// paint with its thumbnails, the thumbnails of every still, and repaints of
// the thumbnail view and the details grid, and beside them (the peer) a
// plain report list view showing the same texts.
//   mediapool.exe [count] [--show seconds thumbnails|details]
// With --show the window stays up (with a few bins) for a screenshot.
#include <windows.h>
#include <commctrl.h>
#include <ole2.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "bench/benchmediafiles.h"
#include "bench/benchutil.h"
#include "framework/appprefs.h"
#include "media/mediajobs.h"
#include "kernel/fileio/qzfileiomgr.h"
#include "media/medialist.h"
#include "mediapool/binnode.h"
#include "mediapool/mediabins.h"
#include "mediapool/mediapoolitem.h"
#include "mediapool/mediapoolwindow.h"
#include "mediapool/tests/testmedia.h"
#include "model/core/project.h"
#include "model/edit/mediaadd.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/undobuffer.h"
#include "shell/startup/programservices.h"

namespace {

void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void Refresh(MediaPoolWindow* pool, QZPROJECT* project) {
  const uint32_t ui = static_cast<uint32_t>(InterlockedExchange(&RefreshFlags[kMediaPoolRefreshMask], 0));
  const uint32_t word = project->changeWordPtr ? static_cast<uint32_t>(InterlockedExchange(project->changeWordPtr, 0)) : 0;
  MediaPool_ApplyRefresh(pool, word, 0, ui);
}

struct Repaint {
  double wallMs, threadMs;
};

Repaint RepaintMs(HWND view, int rounds) {
  const double start = bench::WallSeconds(), startThread = bench::ThreadSeconds();
  for (int i = 0; i < rounds; ++i) {
    InvalidateRect(view, nullptr, TRUE);
    UpdateWindow(view);
  }
  return {(bench::WallSeconds() - start) * 1000.0 / rounds, (bench::ThreadSeconds() - startThread) * 1000.0 / rounds};
}

// The peer of the details grid: a plain owner-data report list view of the
// same size, font, columns and widths, whose parent answers each cell from a
// table of ready texts (the pool's own cell texts), with nothing drawn by us.
// It is the floor a repaint of the grid through the list view can reach.
struct PlainGrid {
  std::vector<std::vector<std::wstring>> cells;
};

LRESULT CALLBACK PlainGridParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFY) {
    auto* info = reinterpret_cast<NMLVDISPINFOW*>(lParam);
    auto* grid = reinterpret_cast<PlainGrid*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (grid && info->hdr.code == LVN_GETDISPINFOW && (info->item.mask & LVIF_TEXT) && info->item.iItem >= 0 &&
        info->item.iItem < static_cast<int>(grid->cells.size())) {
      const auto& row = grid->cells[static_cast<size_t>(info->item.iItem)];
      const int column = info->item.iSubItem;
      lstrcpynW(info->item.pszText, column >= 0 && column < static_cast<int>(row.size()) ? row[column].c_str() : L"",
                info->item.cchTextMax);
    }
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

Repaint PlainGridRepaint(MediaPoolWindow* pool, int rounds) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = &PlainGridParentProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"Tavro.PoolBenchPlainGrid";
  RegisterClassW(&wc);
  PlainGrid cells;
  for (const MediaPoolItem* item : pool->shown) {
    std::vector<std::wstring> row;
    for (int c = 0; c < kMediaColumnCount; ++c) {
      const wchar_t* text = MediaPoolItem_GetColumnText(item, c);
      row.emplace_back(text ? text : L"");
    }
    cells.cells.push_back(std::move(row));
  }
  RECT at{};
  GetWindowRect(pool->grid, &at);
  HWND parent = CreateWindowExW(0, wc.lpszClassName, L"plain grid", WS_POPUP | WS_VISIBLE, at.left, at.top,
                                at.right - at.left, at.bottom - at.top, nullptr, nullptr, wc.hInstance, nullptr);
  SetWindowLongPtrW(parent, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&cells));
  // The grid's own window styles (clipping its header included).
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(pool->grid, GWL_STYLE)) &
                      (LVS_SHOWSELALWAYS | LVS_SHAREIMAGELISTS | WS_CLIPCHILDREN | WS_CLIPSIBLINGS);
  HWND list = CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, nullptr, WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA | style,
                              0, 0, at.right - at.left, at.bottom - at.top, parent, nullptr, wc.hInstance, nullptr);
  SendMessageW(list, WM_SETFONT, SendMessageW(pool->grid, WM_GETFONT, 0, 0), FALSE);
  ListView_SetExtendedListViewStyle(list, ListView_GetExtendedListViewStyle(pool->grid));
  for (int c = 0; c < kMediaColumnCount; ++c) {
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.pszText = const_cast<wchar_t*>(MediaPoolItem_ColumnHeader(c));
    column.cx = ListView_GetColumnWidth(pool->grid, c);
    column.iSubItem = c;
    ListView_InsertColumn(list, c, &column);
  }
  ListView_SetItemCountEx(list, static_cast<int>(cells.cells.size()), 0);
  UpdateWindow(list);
  const Repaint r = RepaintMs(list, rounds);
  DestroyWindow(parent);
  UnregisterClassW(wc.lpszClassName, wc.hInstance);
  return r;
}

// Paints the thumbnail view and the passes after it until every shown item
// has its picture: the view makes one a pass, and what its timer would let
// the next pass make is let at once.
void PaintWithPictures(MediaPoolWindow* pool) {
  UpdateWindow(pool->list);
  for (int64_t before = -1; before != pool->thumbs.made;) {
    before = pool->thumbs.made;
    SendMessageW(pool->window, WM_TIMER, kThumbsDueTimer, 0);
    UpdateWindow(pool->list);
  }
}

// The figures of one run.
struct PoolTimes {
  int failed = 0;
  double imported = 0, listed = 0, firstPaint = 0, allThumbs = 0;
  int64_t visibleThumbs = 0, madeThumbs = 0;
  Repaint thumbRepaint{}, gridRepaint{}, plainRepaint{};
};

// The import of every file, its listing and first paint, every still once
// on screen (paging down through the whole view), then the repaints.
PoolTimes TimePool(MediaPoolWindow* pool, QZPROJECT* project, const std::vector<std::wstring>& paths) {
  PoolTimes t;
  const double start = bench::WallSeconds();
  for (const std::wstring& p : paths) {
    QZMEDIA* media = nullptr;
    if (FAILED(Media_AddFileToList(p.c_str(), project, &media)) || !media) ++t.failed;
  }
  t.imported = bench::WallSeconds() - start;
  Refresh(pool, project);
  t.listed = bench::WallSeconds() - start;
  PaintWithPictures(pool);
  t.firstPaint = bench::WallSeconds() - start;
  t.visibleThumbs = pool->thumbs.made;

  const double scrollStart = bench::WallSeconds();
  const int shown = static_cast<int>(pool->shown.size());
  const int step = std::max(1, static_cast<int>(t.visibleThumbs));  // about half a page of items
  for (int i = 0; i < shown; i += step) {
    ListView_EnsureVisible(pool->list, i, FALSE);
    PaintWithPictures(pool);
  }
  ListView_EnsureVisible(pool->list, shown - 1, FALSE);
  PaintWithPictures(pool);
  t.allThumbs = bench::WallSeconds() - scrollStart;
  t.madeThumbs = pool->thumbs.made;

  t.thumbRepaint = RepaintMs(pool->list, 50);
  MediaPool_SetViewMode(pool, kPoolViewDetails);
  UpdateWindow(pool->grid);
  t.gridRepaint = RepaintMs(pool->grid, 50);
  t.plainRepaint = PlainGridRepaint(pool, 50);
  return t;
}

void PrintTimes(const PoolTimes& t, const MediaPoolWindow* pool, int count, double made) {
  printf("media pool: %d files (%d WAV, %d PNG) made in %.2f s\n", count, (count + 1) / 2, count / 2, made);
  printf("  import through the import road: %.3f s (%d failed)\n", t.imported, t.failed);
  printf("  listed in the window: %.3f s after the import began\n", t.listed);
  printf("  first paint with its %lld thumbnails (time to the last visible thumbnail): %.3f s\n",
         static_cast<long long>(t.visibleThumbs), t.firstPaint);
  printf("  every still's thumbnail, paging through %d items: %.3f s (%lld thumbnails made)\n", count, t.allThumbs,
         static_cast<long long>(t.madeThumbs));
  printf("  repaint at %d items (wall / this thread's processor time): thumbnail view %.2f / %.2f ms, details grid "
         "%.2f / %.2f ms\n",
         static_cast<int>(pool->shown.size()), t.thumbRepaint.wallMs, t.thumbRepaint.threadMs, t.gridRepaint.wallMs,
         t.gridRepaint.threadMs);
  printf("  peer: a plain owner-data report list view of the same size, columns and texts: %.2f / %.2f ms\n",
         t.plainRepaint.wallMs, t.plainRepaint.threadMs);
  fflush(stdout);
}

// The window kept up for a screenshot, with a few bins, in the asked view.
void ShowForScreenshot(MediaPoolWindow* pool, QZPROJECT* project, int showSeconds, int showMode) {
  // No job manager runs here: the audio files' peaks are built as they are first shown.
  MediaServices_SetJobs(nullptr);
  MediaBinEntry* interviews = nullptr;
  MediaBins_CreateBin(project, project->mediaBins, L"Interviews", &interviews);
  MediaBinEntry* broll = nullptr;
  MediaBins_CreateBin(project, project->mediaBins, L"B-Roll", &broll);
  MediaBinEntry* day2 = nullptr;
  MediaBins_CreateBin(project, broll, L"Day 2", &day2);
  MediaBinEntry* stills = nullptr;
  MediaBins_CreateBin(project, project->mediaBins, L"Stills", &stills);
  if (broll) broll->expanded = 1;
  MediaPool_RebuildBinTree(pool);
  MediaPool_SetViewMode(pool, showMode);
  MediaPool_SetSortColumn(pool, showMode == kPoolViewDetails ? kColType : kColName, 1);
  MediaPool_Sort(pool);

  ListView_SetItemState(showMode == kPoolViewDetails ? pool->grid : pool->list, 1, LVIS_SELECTED | LVIS_FOCUSED,
                        LVIS_SELECTED | LVIS_FOCUSED);
  InvalidateRect(pool->window, nullptr, TRUE);
  const DWORD until = GetTickCount() + static_cast<DWORD>(showSeconds) * 1000;
  bool scrolled = false;
  while (GetTickCount() < until) {
    Pump();
    Sleep(20);
    // The thumbnails past the stills, where the audio files show their peaks.
    if (!scrolled && showMode == kPoolViewThumbnails &&
        GetTickCount() + static_cast<DWORD>(showSeconds) * 1000 > until + 1000) {
      ListView_EnsureVisible(pool->list, static_cast<int>(pool->shown.size()) - 1, FALSE);
      scrolled = true;
    }
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  int count = 2000;
  int showSeconds = 0;
  int showMode = kPoolViewThumbnails;
  for (int i = 1; i < argc; ++i) {
    if (!wcscmp(argv[i], L"--show") && i + 2 < argc) {
      showSeconds = _wtoi(argv[i + 1]);
      showMode = !wcscmp(argv[i + 2], L"details") ? kPoolViewDetails : kPoolViewThumbnails;
      i += 2;
    } else {
      count = _wtoi(argv[i]);
    }
  }
  OleInitialize(nullptr);
  ProgramServices_InstallTimelineServices();
  IQzFileIOMgrForApp* manager = nullptr;
  QzFileIOMgr_Create(0, &manager);
  QzFileIOMgr_SetInstance(manager);
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring folder = std::wstring(temp) + L"tavro-pool-bench-" + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(folder.c_str(), nullptr);
  UndoFiles_SetFolder(folder.c_str());
  QZPROJECT* project = Project_Create(TRUE, 0);

  const double makeStart = bench::WallSeconds();
  const std::vector<std::wstring> paths = bench::MakeWavAndPngFiles(folder, count);
  const double made = bench::WallSeconds() - makeStart;

  MediaPoolWindow* pool = MediaPool_Create(nullptr, project, nullptr);
  if (!pool) {
    fprintf(stderr, "no pool window\n");
    return 1;
  }
  SetWindowPos(pool->window, nullptr, 0, 0, 1200, 760, SWP_NOZORDER);
  ShowWindow(pool->window, SW_SHOW);
  MediaPool_SetViewMode(pool, kPoolViewThumbnails);
  Pump();
  PrintTimes(TimePool(pool, project, paths), pool, count, made);
  if (showSeconds > 0) ShowForScreenshot(pool, project, showSeconds, showMode);
  DestroyWindow(pool->window);
  Project_Destroy(project, TRUE, TRUE);
  MediaList_GetGlobal()->Clear();
  UndoFiles_SetFolder(nullptr);
  ProgramServices_UninstallTimelineServices();
  QzFileIOMgr_SetInstance(nullptr);
  manager->Shutdown();
  manager->Release();
  bench::RemoveFolder(folder);
  return 0;
}
