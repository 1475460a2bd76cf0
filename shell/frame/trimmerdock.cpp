#include "shell/frame/trimmerdock.h"

#include <commctrl.h>

#include <vector>

#include "framework/appprefs.h"
#include "preview/trimmer/trimmercommands.h"
#include "preview/trimmer/trimmerdrop.h"
#include "preview/trimmer/trimmerhistory.h"
#include "preview/trimmer/trimmerpane.h"
#include "preview/trimmer/trimmerrefresh.h"
#include "shell/app/framecontext.h"
#include "shell/app/refresh.h"
#include "shell/app/shellprefs.h"
#include "shell/dispatch/commandhandlers.h"
#include "shell/docking/dockframeops.h"
#include "shell/docking/dockmanager.h"
#include "shell/docking/toolwindowheader.h"
#include "shell/files/externaleditors.h"
#include "shell/files/filedrop.h"
#include "interchange/open/openfiletype.h"
#include "interchange/open/openlist.h"
#include "kernel/vocabulary/opentypes.h"
#include "shell/frame/popupmenu.h"
#include "shell/frame/trimmeropen.h"
#include "timeline/edit/eventcommandtables.h"
#include "timeline/edit/openers/eventopeners.h"

namespace {

constexpr UINT_PTR kSubclassId = 0x54524D44;  // keeps the pane filling its tool window
bool g_trimmerDockStarted = false;
QZPROJECT* g_project = nullptr;  // the project whose history the combo shows
PANEDROPHANDLER g_previousDrop = nullptr;

class Editors final : public ITrimmerShell {
 public:
  BOOL OpenAudioEditor(const wchar_t* path, int64_t start, int64_t length, uint32_t channels) override {
    if (IsProjectFile(path)) return FALSE;  // a project is no audio file
    return AudioEditor_OpenRegion(path, start, length, channels, FALSE);
  }
  BOOL OpenImageEditor(const wchar_t* path) override { return ImageEditor_Open(path); }
  BOOL HasImageEditor() override { return g_shellPrefs.imageEditor[0] != 0 ? TRUE : FALSE; }
  int AudioEditorKind() override { return g_appPrefs.startup.soundEditor[0] ? g_appPrefs.startup.audioEditorKind : -1; }
  BOOL IsProjectFile(const wchar_t* path) override {
    return path && path[0] && GetFileOpenType(path) == OPENTYPE_PROJECT ? TRUE : FALSE;
  }
  void SortFiles(const wchar_t* const* paths, int count, std::vector<std::wstring>* media,
                 std::wstring* other) override {
    TrimmerOpen_Sort(paths, count, media, other);
  }
  HRESULT OpenOther(const wchar_t* path) override { return TrimmerOpen_Other(path); }
  HRESULT ShowMediaProperties(HWND owner, QZMEDIA* media) override {
    return TrimmerOpen_MediaProperties(owner, media);
  }
};
Editors g_editors;

LRESULT CALLBACK ToolWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  TrimmerPane* pane = Trimmer_GetPane();
  const bool ours = pane && pane->host == window;
  switch (message) {
    case WM_SIZE:
      if (ours && pane->window) {
        const RECT r = ToolWindow_ContentRect(window);
        MoveWindow(pane->window, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
      }
      break;
    case WM_DESTROY:
      if (ours) Trimmer_DestroyPane();
      break;
    case WM_NCDESTROY:
      RemoveWindowSubclass(window, &ToolWindowProc, kSubclassId);
      break;
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

void TrimmerDockOnRefresh(void*, const RefreshMasks& masks) {
  TrimmerDock_Attach();
  TrimmerPane* pane = Trimmer_GetPane();
  if (!pane) return;
  Trimmer_Refresh(pane, masks.ui, masks.trackHeader, masks.project, masks.projectExtra);
  if (g_project == App_CurrentProject) return;
  g_project = App_CurrentProject;
  TrimmerHistory_Refill(pane);
  Trimmer_UpdateToolbar(pane);
}

// Files dropped onto the Trimmer window open in the trimmer. Media of any
// kind are taken, a file no reader opens is not, nor a project file alone
// (the frame opens it as the project).
constexpr uint32_t kTrimmerDropTypes = 0x20003C;  // 3-6, 22
constexpr uint32_t kProjectOnly = OpenType_Bit(OPENTYPE_PROJECT);
constexpr UINT kDropMenu = 283;
constexpr int kDropMenuPosition = 1;

uint32_t TypesOf(const OpenList* list) {
  uint32_t mask = 0;
  if (list)
    for (const OpenListEntry& e : list->entries) mask |= OpenType_Bit(e.type);
  return mask;
}

bool Takes(uint32_t mask) { return (mask & kTrimmerDropTypes) && mask != kProjectOnly; }

// The files a drop opens: every entry but a project (the frame has opened that already).
std::vector<const wchar_t*> DroppedPaths(const OpenList* list) {
  std::vector<const wchar_t*> paths;
  for (const OpenListEntry& e : list->entries)
    if (e.type != OPENTYPE_PROJECT) paths.push_back(e.path);
  return paths;
}

bool AskOpenInTrimmer(HWND owner, POINT at) {
  HMENU menu = Menu_LoadPopup(kDropMenu, kDropMenuPosition);
  if (!menu) {
    menu = CreatePopupMenu();
    if (!menu) return false;
    AppendMenuW(menu, MF_STRING, CMD_MEDIAPOOL_OPEN_IN_TRIMMER, L"Open in &Trimmer");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, IDCANCEL, L"Cancel");
  }
  return Menu_TrackPopup(owner, menu, &at, TPM_RIGHTBUTTON) == CMD_MEDIAPOOL_OPEN_IN_TRIMMER;
}

LRESULT OnDrop(HWND, OpenList* list, int x, int y, int mode) {
  TrimmerPane* pane = Trimmer_GetPane();
  const bool own = FileDrop_SourceKey() == kDockKindTrimmer;
  switch (mode) {
    case DROP_MODE_OVER: {
      if (own) return kDropCursorAccept;
      const uint32_t mask = TypesOf(list);
      const std::vector<const wchar_t*> files = list ? DroppedPaths(list) : std::vector<const wchar_t*>{};
      if (!pane || !Takes(mask) || files.empty()) {
        TrimmerDrop_RemoveFeedback(pane);
        return kDropCursorRefused;
      }
      TrimmerDrop_ShowFeedback(pane, files.data(), static_cast<int>(files.size()), POINT{x, y});
      return kDropCursorAccept;
    }
    case DROP_MODE_LEAVE:
      TrimmerDrop_RemoveFeedback(pane);
      return 0;
    case DROP_MODE_QUERY:
      return 1;
    default:
      break;
  }
  TrimmerDrop_RemoveFeedback(pane);
  if (own || !pane || !list || OpenList_IsEmpty(list)) return 1;
  std::vector<const wchar_t*> paths = DroppedPaths(list);
  if (paths.empty()) return 1;
  if (mode == DROP_MODE_DROP_RIGHT && !AskOpenInTrimmer(pane->window, POINT{x, y})) return 1;
  Trimmer_OpenMedia(paths.data(), static_cast<int>(paths.size()), TRUE, FALSE);
  return 1;
}

// The timeline's open-in-trimmer commands: the Trimmer window opens when
// closed and comes forward (the shown tab of its column when it shares one).
HRESULT OpenEventInTrimmer(QZEVENT* event, bool openParent) {
  if (!g_trimmerDockStarted) return S_FALSE;
  FrameContext* context = Frame_GetContext();
  if (!Trimmer_GetPane()) {
    if (context && !DockManager_FindKind(context->docks, kDockKindTrimmer))
      DockManager_OpenKind(context->docks, kDockKindTrimmer, RECT{120, 120, 720, 520});
    TrimmerDock_Attach();
  }
  const HRESULT hr = Trimmer_OpenEvent(event, nullptr, openParent ? TRUE : FALSE);
  if (hr == S_OK && context)
    if (DockWindow* window = DockManager_FindKind(context->docks, kDockKindTrimmer)) DockWindow_Activate(window);
  return hr;
}

class TrimmerOpener final : public ITrackViewTrimmerOpener {
 public:
  HRESULT OpenEvent(QZEVENT* event, bool openParent) override { return OpenEventInTrimmer(event, openParent); }
  HRESULT RunCommand(UINT command) override {
    TrimmerPane* pane = g_trimmerDockStarted ? Trimmer_GetPane() : nullptr;
    if (!pane || !pane->window) return S_FALSE;
    SendMessageW(pane->window, WM_COMMAND, MAKEWPARAM(command, 0), 0);
    return S_OK;
  }
};

}  // namespace

ITrimmerShell* TrimmerDock_Shell() { return &g_editors; }

ITrackViewTrimmerOpener* TrimmerDock_TrimmerOpener() {
  static TrimmerOpener opener;
  return &opener;
}

bool TrimmerDock_Attach() {
  FrameContext* context = Frame_GetContext();
  DockWindow* tool = context ? DockManager_FindKind(context->docks, kDockKindTrimmer) : nullptr;
  if (!tool || !tool->window) return false;
  if (TrimmerPane* open = Trimmer_GetPane()) return open->host == tool->window;
  TrimmerPane* pane = Trimmer_CreatePane(tool->window);
  if (!pane) return false;
  g_project = App_CurrentProject;
  SetWindowSubclass(tool->window, &ToolWindowProc, kSubclassId, 0);
  const RECT r = ToolWindow_ContentRect(tool->window);
  MoveWindow(pane->window, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  return true;
}

HRESULT TrimmerDock_Start() {
  const HRESULT registered = Refresh_Register(REFRESH_ORDER_TOOL_WINDOWS, &TrimmerDockOnRefresh, nullptr);
  if (FAILED(registered)) return registered;
  g_previousDrop = FileDrop_SetPaneHandler(kDockKindTrimmer, &OnDrop);
  g_trimmerDockStarted = true;
  TrimmerDock_Attach();
  return S_OK;
}

void TrimmerDock_Stop() {
  if (!g_trimmerDockStarted) return;
  g_trimmerDockStarted = false;
  Refresh_Unregister(&TrimmerDockOnRefresh, nullptr);
  Trimmer_DestroyPane();
  FileDrop_SetPaneHandler(kDockKindTrimmer, g_previousDrop);
  g_previousDrop = nullptr;
  g_project = nullptr;
}

HRESULT TrimmerDock_Toggle(CommandCall* call) {
  const HRESULT hr = ViewCommand_ToolWindow(call);
  if (FAILED(hr) || !g_trimmerDockStarted) return hr;
  TrimmerDock_Attach();
  return hr;
}
