#include "mediapool/explorer/explorerpane.h"

#include <shellapi.h>

#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "audio/transportpreview.h"
#include "framework/appprefs.h"
#include "kernel/text/qzlang.h"
#include "kernel/ui/qzexplorer.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/vocabulary/commandids.h"
#include "kernel/vocabulary/refreshflags.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "mediapool/explorer/explorerfiles.h"
#include "mediapool/preview/previewstart.h"
#include "model/core/project.h"
#include "model/edit/mediaadd.h"
#include "model/services/transport.h"
#include "preview/trimmer/trimmerpane.h"

const wchar_t kExplorerHostClassName[] = L"Tavro.ExplorerHost";

namespace {

constexpr int kFontUnits = 30;
constexpr int kDefaultFontSize = 8;
constexpr uint32_t kDefaultViews = QZEXV_FILTERED | QZEXV_TREE | QZEXV_SUMMARY;
constexpr DWORD kControlStyle = 0x52000051;
constexpr int kRecentBytes = 2048;
constexpr int kPaneInset = 2;

struct Pane {
  HWND window = nullptr;
  HWND control = nullptr;
  wchar_t folder[MAX_PATH] = {};
  bool dragging = false;
  QZPROJECT* project = nullptr;
  IExplorerHostActions* actions = nullptr;
  HQZMETRIC settings = nullptr;
  std::vector<std::wstring> recent;
  QZMEDIA* previewed = nullptr;  // held with a use while its preview plays
  PendingPreview pending;        // a preview waiting for the last one to stop
};

Pane* g_pane = nullptr;
bool g_autoRefresh = true, g_refreshNetwork = false;

struct ToolTip {
  UINT command;
  UINT text;
  const wchar_t* fallback;
};
constexpr ToolTip kToolTips[] = {
    {QZEXC_UP, 16959, L"Up One Level"},         {QZEXC_REFRESH, 16960, L"Refresh"},
    {QZEXC_NEWFOLDER, 16961, L"New Folder"},    {QZEXC_DELETE, 16962, L"Delete"},
    {QZEXC_FAVORITE, 16963, L"Add to Favorites"}, {QZEXC_START_PREVIEW, 16964, L"Start Preview"},
    {QZEXC_STOP_PREVIEW, 16965, L"Stop Preview"}, {QZEXC_AUTO_PREVIEW, 16966, L"Auto Preview"},
    {QZEXC_VIEWS, 16967, L"Views"},
};
struct OwnCommand {
  UINT command;
  UINT message;
  WPARAM wParam;
};
constexpr OwnCommand kOwnCommands[] = {
    {CMD_EXPLORER_VIEW_FIRST + 0, WM_COMMAND, QZEXC_TREE},    {CMD_EXPLORER_VIEW_FIRST + 1, WM_COMMAND, QZEXC_REGIONS},
    {CMD_EXPLORER_VIEW_FIRST + 2, WM_COMMAND, QZEXC_SUMMARY}, {CMD_EXPLORER_VIEW_FIRST + 3, WM_COMMAND, QZEXC_DETAILS},
    {CMD_EXPLORER_VIEW_LAST, WM_COMMAND, QZEXC_ALL_FILES},    {CMD_EXPLORER_DELETE, QZEXM_DELETE, 0},
    {CMD_EXPLORER_RENAME, QZEXM_RENAME, 0},                   {CMD_EXPLORER_RENAME + 1, QZEXM_REFRESH, 0},
    {CMD_EXPLORER_RENAME + 2, QZEXM_NEWFOLDER, 0},            {CMD_EXPLORER_FAVORITES_ADD, QZEXM_ADDFAVORITE, 0},
    {CMD_EXPLORER_ADD_TO_PROJECT + 3, QZEXM_PLAY, 0},
};
constexpr UINT kCmdRefresh = CMD_EXPLORER_RENAME + 1;
constexpr UINT kCmdNewFolder = CMD_EXPLORER_RENAME + 2;
constexpr UINT kCmdProperties = CMD_EXPLORER_RENAME + 3;
constexpr UINT kCmdAddToProject = CMD_EXPLORER_ADD_TO_PROJECT;
constexpr UINT kCmdExplore = CMD_EXPLORER_ADD_TO_PROJECT + 1;
constexpr UINT kCmdPlay = CMD_EXPLORER_ADD_TO_PROJECT + 3;
constexpr UINT kCmdOpenProject = CMD_EXPLORER_OPEN_PROJECT;
constexpr UINT kCmdOpenInTrimmer = CMD_MEDIAPOOL_OPEN_IN_TRIMMER;

std::wstring Text(UINT id, const wchar_t* fallback) {
  const wchar_t* t = QzGetString(nullptr, id);
  return t && *t ? t : fallback;
}

int FilterAdapter(const void* list, BOOL isFile, const wchar_t* path) {
  return Explorer_FileFilter(static_cast<const ExplorerExtensionList*>(list), isFile, path);
}

bool IsMedia(const QzExplorerEntry& e) {
  if (e.itemFlags & QZEXI_FOLDER) return false;
  const int type = Explorer_ClassifyFile(e.path);
  return type >= 2 && type <= 5;
}

void StopPreview(Pane* p) {
  PreviewStart_Cancel(p->window, &p->pending);
  TransportClient_StopPreviewOf(p);
  if (p->previewed) {
    if (MediaList* global = MediaList_GetGlobal()) global->Release(p->previewed, FALSE, nullptr, FALSE);
    p->previewed = nullptr;
  }
}

// Plays a file's audio through the engine's media preview (its video on the preview).
void Preview(Pane* p, const wchar_t* path) {
  StopPreview(p);
  MediaList* global = MediaList_GetGlobal();
  QZMEDIA* media = nullptr;
  if (!global || FAILED(global->FindOrCreate(path, nullptr, &media, 0, nullptr, 0)) || !media) return;
  global->AddUse(media, FALSE);
  p->previewed = media;
  PreviewStart_Play(p->window, p, media, 0, -1, &p->pending);
}

// Adds the media among the entries to the project.
void AddToProject(Pane* p, const QzExplorerList& items) {
  QZPROJECT* project = p->project ? p->project : App_CurrentProject;
  if (!project) return;
  for (const QzExplorerEntry& e : items) {
    if (!IsMedia(e)) continue;
    QZMEDIA* media = nullptr;
    Media_AddFileToList(e.path, project, &media);
  }
  InterlockedOr(&RefreshFlags[kMediaPoolRefreshMask], static_cast<LONG>(kMediaPoolRefreshBit));
}

void OpenItems(Pane* p, const QzExplorerList& items) {
  if (items.empty()) return;
  if (p->actions) {
    std::vector<const wchar_t*> paths;
    for (const QzExplorerEntry& e : items) paths.push_back(e.path);
    p->actions->OpenFiles(paths.data(), static_cast<int>(paths.size()));
  } else {
    AddToProject(p, items);
  }
}

// The media among the entries go to the trimmer, the first one shown; a playing preview stops first.
void OpenInTrimmer(Pane* p, const QzExplorerList& items) {
  std::vector<const wchar_t*> paths;
  for (const QzExplorerEntry& e : items)
    if (IsMedia(e)) paths.push_back(e.path);
  if (paths.empty()) return;
  StopPreview(p);
  if (TransportState_IsPreviewPlaying()) TransportClient_StopPreview(0);
  Trimmer_OpenMedia(paths.data(), static_cast<int>(paths.size()), TRUE, FALSE);
}

void Explore(Pane* p, const QzExplorerList& items) {
  const wchar_t* target = !items.empty() && (items[0].itemFlags & QZEXI_FOLDER) ? items[0].path : p->folder;
  const HINSTANCE done = ShellExecuteW(GetAncestor(p->window, GA_ROOT), L"explore", target, nullptr, nullptr, SW_SHOWDEFAULT);
  if (reinterpret_cast<INT_PTR>(done) <= 32) {
    const std::wstring text = Text(17385, L"An error occurred while exploring '%s'.");
    wchar_t message[MAX_PATH * 2] = {};
    swprintf(message, MAX_PATH * 2, text.c_str(), target);
    QzErrorHandler_ShowText(p->window, nullptr, message, MB_OK | MB_ICONEXCLAMATION);
  }
}

void Properties(Pane* p, const QzExplorerList& items) {
  if (items.size() != 1) return;
  QzExplorerTextRecord record{};
  lstrcpynW(record.text, items[0].path, MAX_PATH);
  Explorer_GetFileInfoText(&record);
  QzErrorHandler_ShowText(p->window, Text(16416, L"File Properties").c_str(),
                          (std::wstring(items[0].path) + L"\r\n\r\n" + record.text).c_str(), MB_OK | MB_ICONINFORMATION);
  Explorer_ReleaseInfoRecord(&record);
}

UINT ShowMenu(Pane* p, HMENU menu, POINT at) {
  if (at.x == 0 && at.y == 0) {
    at = POINT{4, 4};
    ClientToScreen(p->control, &at);
  }
  return static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x, at.y, 0,
                                          p->control, nullptr));
}

void ItemMenu(Pane* p, POINT at) {
  QzExplorerList items, folder;
  SendMessageW(p->control, QZEXM_GETSELECTION, 1, reinterpret_cast<LPARAM>(&items));
  if (!SendMessageW(p->control, QZEXM_GETFOLDER, 0, reinterpret_cast<LPARAM>(&folder))) return;
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  bool media = false, project = false;
  for (const QzExplorerEntry& e : items) {
    media = media || IsMedia(e);
    project = project || Explorer_ClassifyFile(e.path) == 6;
  }
  const UINT greyMedia = media ? 0 : MF_GRAYED;
  if (!items.empty()) {
    AppendMenuW(menu, MF_STRING | (items.size() == 1 && project ? 0 : MF_GRAYED), kCmdOpenProject, L"&Open Project");
    AppendMenuW(menu, MF_STRING | greyMedia, kCmdAddToProject, L"&Add to Project Media List");
    AppendMenuW(menu, MF_STRING | greyMedia, kCmdPlay, L"&Play");
    AppendMenuW(menu, MF_STRING | (media && Trimmer_GetPane() ? 0 : MF_GRAYED), kCmdOpenInTrimmer, L"Open in &Trimmer");
    AppendMenuW(menu, MF_STRING, kCmdExplore, L"E&xplore");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, CMD_EXPLORER_DELETE, L"&Delete");
    AppendMenuW(menu, MF_STRING | ((items[0].itemFlags & QZEXI_NORENAME) ? MF_GRAYED : 0), CMD_EXPLORER_RENAME,
                L"Re&name");
    AppendMenuW(menu, MF_STRING | (items.size() == 1 ? 0 : MF_GRAYED), kCmdProperties, L"P&roperties");
  } else {
    AppendMenuW(menu, MF_STRING, kCmdNewFolder, L"&New Folder");
    AppendMenuW(menu, MF_STRING, kCmdRefresh, L"&Refresh");
    AppendMenuW(menu, MF_STRING, kCmdExplore, L"E&xplore");
  }
  const UINT chosen = ShowMenu(p, menu, at);
  DestroyMenu(menu);
  if (!chosen || Explorer_ExecuteCommand(p->control, chosen)) return;
  switch (chosen) {
    case kCmdAddToProject: AddToProject(p, items); break;
    case kCmdOpenProject: OpenItems(p, items); break;
    case kCmdExplore: Explore(p, items); break;
    case kCmdProperties: Properties(p, items); break;
    case kCmdOpenInTrimmer:
      OpenInTrimmer(p, items);
      break;
    default: break;
  }
}

void ViewsMenu(Pane* p, POINT at) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  const wchar_t* names[] = {L"&Tree View", L"&Region View", L"&Summary View", L"&Details", L"&All Files"};
  for (UINT i = 0; i < 5; ++i) AppendMenuW(menu, MF_STRING, CMD_EXPLORER_VIEW_FIRST + i, names[i]);
  Explorer_CheckViewMenu(p->control, menu);
  const UINT chosen = ShowMenu(p, menu, at);
  DestroyMenu(menu);
  if (chosen) Explorer_ExecuteCommand(p->control, chosen);
}

LRESULT OnNotify(Pane* p, QzExplorerNotify* n) {
  switch (n->header.code) {
    case QZEXN_BEGINDRAG: {
      if (!n->files || n->files->empty()) return 1;
      p->dragging = true;
      StopPreview(p);
      std::vector<std::wstring> paths;
      for (const QzExplorerEntry& e : *n->files) paths.push_back(e.path);
      if (p->actions) p->actions->DragFiles(paths);
      p->dragging = false;
      return 0;
    }
    case QZEXN_PREVIEW:
      if (n->record) Preview(p, static_cast<const wchar_t*>(n->record));
      return 0;
    case QZEXN_STOPPREVIEW: {
      const bool playing = p->previewed != nullptr;
      StopPreview(p);
      return playing ? 1 : 0;
    }
    case QZEXN_ITEMMENU: ItemMenu(p, n->point); return 0;
    case QZEXN_VIEWSMENU: ViewsMenu(p, n->point); return 0;
    case QZEXN_OPEN:
      if (n->files) OpenItems(p, *n->files);
      return 1;
    case QZEXN_INFOTEXT:
      return Explorer_GetFileInfoText(static_cast<ExplorerTextRecord*>(n->record));
    case QZEXN_FREEINFO:
      Explorer_ReleaseInfoRecord(static_cast<ExplorerTextRecord*>(n->record));
      return 0;
    case QZEXN_FOLDER:
      if (n->record) lstrcpynW(p->folder, static_cast<const wchar_t*>(n->record), MAX_PATH);
      return 0;
    case QZEXN_DELETECHECK: {
      if (!n->files || (n->mode != 1 && n->mode != 2)) return 0;
      std::vector<std::wstring> paths;
      std::vector<bool> folders;
      for (const QzExplorerEntry& e : *n->files) {
        paths.push_back(e.path);
        folders.push_back((e.itemFlags & QZEXI_FOLDER) != 0);
      }
      return Explorer_ConfirmDelete(paths, folders, p->window);
    }
    case QZEXN_RENAME: {
      if (TransportClient_IsAnyActive() || !n->record) return 0;
      auto* request = static_cast<QzExplorerRename*>(n->record);
      RenameRequest r{};
      r.owner = p->window;
      lstrcpynW(r.oldPath, request->oldPath, MAX_PATH);
      lstrcpynW(r.newPath, request->newPath, MAX_PATH);
      const int done = Explorer_RenameFile(&r, FALSE, FALSE);
      request->status = r.status;
      lstrcpynW(request->newPath, r.newPath, MAX_PATH);
      if (done == kRenameDone)
        InterlockedOr(&RefreshFlags[kMediaPoolRefreshMask], static_cast<LONG>(kMediaPoolRefreshBit));
      return done;
    }
    default:
      return 0;
  }
}

QzExplorerState LoadState(Pane* p, int clientHeight) {
  QzExplorerState state{};
  DWORD size = kQzExplorerPersistedBytes;
  if (!p->settings || FAILED(QzGetMetricBinary(p->settings, kExplorerStateMetric, state.persisted, &size)) ||
      size != kQzExplorerPersistedBytes) {
    state = QzExplorerState{};
    state.v.viewFlags = kDefaultViews;
    state.v.treeWidth = kFontUnits * kDefaultFontSize;
    state.v.summaryHeight = clientHeight / 2;
  }
  if (p->settings) {
    wchar_t block[kRecentBytes / 2 + 1] = {};
    DWORD bytes = kRecentBytes;
    if (SUCCEEDED(QzGetMetricBinary(p->settings, kExplorerRecentMetric, block, &bytes)))
      for (const wchar_t* s = block; *s && s < block + kRecentBytes / 2; s += wcslen(s) + 1) p->recent.push_back(s);
  }
  state.extensionList = Explorer_BuildExtensionList();
  state.filter = &FilterAdapter;
  state.recentFolders = &p->recent;
  return state;
}

void SaveState(Pane* p) {
  if (!p || !p->control || !p->settings) return;
  QzExplorerState state{};
  SendMessageW(p->control, QZEXM_GETSTATE, 0, reinterpret_cast<LPARAM>(&state));
  QzSetMetricBinary(p->settings, kExplorerStateMetric, state.persisted, kQzExplorerPersistedBytes);
  std::vector<uint8_t> block(kRecentBytes, 0);
  size_t at = 0;
  for (const std::wstring& s : p->recent) {
    const size_t bytes = (s.size() + 1) * sizeof(wchar_t);
    if (at + bytes > kRecentBytes) break;
    std::memcpy(block.data() + at, s.c_str(), bytes);
    at += bytes;
  }
  QzSetMetricBinary(p->settings, kExplorerRecentMetric, block.data(), static_cast<DWORD>(at));
}

LRESULT CALLBACK HostProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  Pane* p = reinterpret_cast<Pane*>(GetWindowLongPtrW(w, GWLP_USERDATA));
  switch (message) {
    case WM_CREATE: {
      p = static_cast<Pane*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
      p->window = w;
      SetWindowLongPtrW(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(p));
      RECT client{};
      GetClientRect(w, &client);
      QzExplorerState state = LoadState(p, client.bottom);
      QzExplorer_RegisterClass(GetModuleHandleW(nullptr));
      p->control = CreateWindowExW(0, kQzExplorerClassName, L"", kControlStyle, 0, 0, client.right, client.bottom, w,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(kQzExplorerControlId)),
                                   GetModuleHandleW(nullptr), &state);
      return p->control ? 0 : -1;
    }
    case WM_SIZE: {
      if (!p || !p->control) return 0;
      const int width = LOWORD(lParam), height = HIWORD(lParam);
      MoveWindow(p->control, 0, kPaneInset, width, height < 2 * kPaneInset ? 0 : height - 2 * kPaneInset, TRUE);
      return 0;
    }
    case WM_TIMER:
      if (p && wParam == kPreviewRetryTimer) PreviewStart_OnTimer(w, p, &p->pending);
      return 0;
    case WM_SETFOCUS:
      if (p && p->control) SetFocus(p->control);
      return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      FillRect(dc, &ps.rcPaint, GetSysColorBrush(COLOR_BTNFACE));
      EndPaint(w, &ps);
      return 0;
    }
    case WM_COMMAND:
      if (p && LOWORD(wParam) == IDCANCEL && p->control) SendMessageW(p->control, WM_CANCELMODE, 0, 0);
      return 0;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      if (p && header->idFrom == kQzExplorerControlId) return OnNotify(p, reinterpret_cast<QzExplorerNotify*>(lParam));
      return 0;
    }
    case WM_DESTROY:
      if (p) {
        StopPreview(p);
        SaveState(p);
        if (g_pane == p) g_pane = nullptr;
        SetWindowLongPtrW(w, GWLP_USERDATA, 0);
        delete p;
      }
      return 0;
    default:
      return DefWindowProcW(w, message, wParam, lParam);
  }
}

}  // namespace

bool ExplorerPane_RegisterClasses(HINSTANCE instance) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  if (!GetClassInfoExW(instance, kExplorerHostClassName, &wc)) {
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = HostProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kExplorerHostClassName;
    if (!RegisterClassExW(&wc)) return false;
  }
  return QzExplorer_RegisterClass(instance) != 0;
}

HWND ExplorerPane_Create(HWND parent, QZPROJECT* project, IExplorerHostActions* actions, HQZMETRIC settings) {
  if (g_pane) return g_pane->window;
  if (!ExplorerPane_RegisterClasses(GetModuleHandleW(nullptr))) return nullptr;
  auto* p = new Pane;
  p->project = project;
  p->actions = actions;
  p->settings = settings;
  Explorer_SetProject(project);
  RECT r{};
  if (parent) GetClientRect(parent, &r);
  const DWORD style = (parent ? WS_CHILD : WS_OVERLAPPEDWINDOW) | WS_VISIBLE | WS_CLIPCHILDREN;
  g_pane = p;
  HWND w = CreateWindowExW(0, kExplorerHostClassName, Text(IDS_EXPLORER_TITLE, L"Explorer").c_str(), style, 0, 0,
                           parent ? r.right : 640, parent ? r.bottom : 400, parent, nullptr, GetModuleHandleW(nullptr), p);
  if (!w) {
    g_pane = nullptr;
    delete p;
  }
  return w;
}

HWND ExplorerPane_Window() { return g_pane ? g_pane->window : nullptr; }
HWND ExplorerPane_Control() { return g_pane ? g_pane->control : nullptr; }

void ExplorerPane_SetProject(QZPROJECT* project) {
  if (g_pane) g_pane->project = project;
  Explorer_SetProject(project);
}

void Explorer_SetAutoRefresh(bool on, bool networkToo) {
  g_autoRefresh = on;
  g_refreshNetwork = networkToo;
}

void Explorer_NotifyFileWritten(const wchar_t* path, BOOL force) {
  if (!g_pane || !g_pane->control) return;
  if (GetWindowThreadProcessId(g_pane->window, nullptr) != GetCurrentThreadId()) return;
  const bool network = path && path[0] == L'\\' && path[1] == L'\\' && path[2] != 0;
  if (force || (g_autoRefresh && (g_refreshNetwork || !path || !network)))
    SendMessageW(g_pane->control, QZEXM_REFRESH, 0, reinterpret_cast<LPARAM>(path ? path : L""));
}

BOOL Explorer_IsEnabled() {
  if (!g_pane || !g_pane->control) return TRUE;
  return IsWindowEnabled(g_pane->control) ? TRUE : FALSE;
}

void Explorer_SaveState() { SaveState(g_pane); }

void Explorer_CheckViewMenu(HWND control, HMENU menu) {
  QzExplorerState state{};
  SendMessageW(control, QZEXM_GETSTATE, 0, reinterpret_cast<LPARAM>(&state));
  const uint32_t f = state.v.viewFlags;
  const bool checks[] = {(f & QZEXV_TREE) != 0, (f & QZEXV_REGIONS) != 0, (f & QZEXV_SUMMARY) != 0,
                         (f & QZEXV_DETAILS) != 0, (f & QZEXV_FILTERED) == 0};
  for (UINT i = 0; i < 5; ++i)
    CheckMenuItem(menu, CMD_EXPLORER_VIEW_FIRST + i, MF_BYCOMMAND | (checks[i] ? MF_CHECKED : MF_UNCHECKED));
}

int Explorer_ExecuteCommand(HWND control, UINT command) {
  for (const OwnCommand& c : kOwnCommands) {
    if (c.command != command) continue;
    SendMessageW(control, c.message, c.wParam, c.message == QZEXM_REFRESH ? reinterpret_cast<LPARAM>(L"") : 0);
    return 1;
  }
  return 0;
}

const wchar_t* Explorer_GetToolTipText(UINT command) {
  static std::wstring text;
  text.clear();
  for (const ToolTip& t : kToolTips)
    if (t.command == command) text = Text(t.text, t.fallback);
  return text.c_str();
}
