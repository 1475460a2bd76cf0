// The plug-in explorer window: its creation in a host (the Plug-In Manager's
// tool window or the chooser's modal dialog), layout, messages, the explorer
// control's notifications, context menus and the chooser's buttons.
#include <windowsx.h>
#include <commctrl.h>

#include <algorithm>
#include <cwchar>
#include <vector>

#include "effectsui/controls/fxviewstrip.h"
#include "effectsui/chains/fxviewcontext.h"
#include "effectsui/plugintree/pluginchooser.h"
#include "effectsui/plugintree/plugindrag.h"
#include "effectsui/plugintree/pluginexplorer.h"
#include "effectsui/plugintree/pluginexpfs.h"
#include "effectsui/plugintree/pluginlists.h"
#include "effectsui/plugintree/pluginpackages.h"
#include "effectsui/plugintree/plugintree.h"
#include "kernel/base/qzmetric.h"
#include "kernel/ui/qzexplorerctl.h"
#include "kernel/vocabulary/results.h"
#include "model/services/toolwindows.h"
#include "ui/dialogtemplatebuilder.h"
#include "kernel/base/qzservice.h"
#include "kernel/ui/qzmenuchooser.h"

namespace {

constexpr wchar_t kInnerClass[] = L"Tavro.PlugInExplorerParent";
constexpr wchar_t kBoxClass[] = L"Tavro.PlugInExplorerBox";
// Posted by ModalProc to its own dialog during WM_INITDIALOG, so the watcher is told from the
// message loop, after the window has been built.
constexpr UINT kMsgShown = WM_APP + 0x51;
// The node id takes the last four bytes, so the control's part ends at 1572 - 4 = 1568. A stored
// block of another length is ignored when read back.
constexpr int kViewStateBytes = 1572;  // the control's stored state and the folder's node id
static_assert(kViewStateBytes == kExpStateStoredBytes + sizeof(int32_t), "the view state is the control's and a node id");
constexpr uint32_t kDefaultViewFlags = 5;
constexpr int kDefaultTreeWidth = 150;
// The strip is centred in a row this much taller than itself, which leaves 4 pixels above and 4
// below it.
constexpr int kStripRowExtra = 8;
constexpr int kEdgeAbove = 8;
constexpr DWORD kExplorerHelpTopic = 99100;  // the plug-in explorer's page in the help

enum : UINT {
  IDS_EXP_OK = 16591,
  IDS_EXP_CANCEL = 16592,
  IDS_EXP_ADD = 16593,
  IDS_EXP_EMPTY_CHAIN = 16595,
  IDS_EXP_REMOVE = 17367,
  IDS_EXP_SAVE_AS = 17368,
  IDS_EXP_UP = 16598,
  IDS_EXP_NEW_FOLDER_TIP = 16599,
  IDS_EXP_MOVE_LEFT = 16601,
  IDS_EXP_MOVE_RIGHT = 16602,
  IDS_EXP_VIEWS_TIP = 16967,
};

// Set by PlugInExplorer_CreateManager and cleared at the end of PlugInExplorer_Destroy. Other code
// should go through PlugInExplorer_Manager, which hides a window that is closing.
PlugInExplorer* g_manager = nullptr;
// Set for a modal window early in PlugInExplorer_Create, before its tree and controls exist.
PlugInExplorer* g_chooser = nullptr;
// Told to Enter before the chooser's modal loop starts and to Leave once it has ended.
QzService<IPlugInModalFrame> g_modalFrame;
QzService<IQzWindowWatcher<PlugInExplorer*>> g_shownWatcher;

QzService<IQzMenuChooser> g_menuChooser;  // none: the system's popup menu

HFONT Font() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

// F1 (and the caption's help) anywhere in the window, docked, floating or
// as the chooser: the main frame shows the explorer's topic (a chooser may
// be owned by a chain window that is not shown yet). Without the program's
// frame, a window that is its own top-level window asks its owner.
void ShowHelp(HWND host, HWND from, const HELPINFO* asked) {
  HWND frame = ToolWindows_GetMainFrame();
  if (!frame) {
    // When the host is itself the top-level window, as with the chooser's dialog, its owner is
    // asked. Otherwise the top-level window around the docked control is taken.
    HWND top = GetAncestor(from, GA_ROOT);
    frame = top && top == host ? GetWindow(top, GW_OWNER) : top;
  }
  // Sending WM_HELP back to the window that is handling it would bring control here again, so that
  // case ends quietly.
  if (!frame || frame == from) return;
  // The record asked with may be of another size (the frame's own asks are
  // the 32-bit one): only the window it names is taken from it.
  HELPINFO info{};
  info.cbSize = sizeof info;
  info.iContextType = HELPINFO_WINDOW;
  info.iCtrlId = kExpIdExplorer;
  info.hItemHandle = asked && asked->hItemHandle ? asked->hItemHandle : from;
  info.dwContextId = kExplorerHelpTopic;
  GetCursorPos(&info.MousePos);
  SendMessageW(frame, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
}

// Null until PlugInExplorer_Create has stored the pointer and again after WM_NCDESTROY. Messages
// sent while CreateWindowExW is still running therefore see no explorer, and InnerProc must test
// for that.
PlugInExplorer* FromInner(HWND inner) { return reinterpret_cast<PlugInExplorer*>(GetWindowLongPtrW(inner, GWLP_USERDATA)); }

// Maps a view to the folder that acts as its top. Video effects and mask effects share one folder,
// and an unlisted view gets the whole tree. The lookup may give null, which
// PlugInExplorer_GetViewRoot replaces with the tree itself.
PlugInTreeNode* RootOfView(PlugInTreeNode* tree, int view) {
  switch (view) {
    case kViewAudio: return PlugInTree_FindFolder(tree, kFolderAudio);
    case kViewTrackOptimized: return PlugInTree_FindFolder(tree, kFolderTrackOptimized);
    case kViewVideo: return PlugInTree_FindFolder(tree, kFolderVideo);
    case kViewVideoFx:
    case kViewMaskFx: return PlugInTree_FindFolder(tree, kFolderVideoFx);
    case kViewTransitions: return PlugInTree_FindFolder(tree, kFolderTransitions);
    case kViewGenerators: return PlugInTree_FindFolder(tree, kFolderGenerators);
    case kViewCompositors: return PlugInTree_FindFolder(tree, kFolderCompositors);
    default: return tree;
  }
}

void RegisterClasses();

// The position and size given here are provisional: PlugInExplorer_Layout measures the captions
// and places the buttons. For a child window the menu argument carries the control id, which comes
// back in WM_COMMAND.
HWND MakeButton(PlugInExplorer* w, int id, UINT textId, const wchar_t* fallback, bool isDefault) {
  HWND button = CreateWindowExW(0, L"BUTTON", FxText(textId, fallback),
                                WS_CHILD | WS_VISIBLE | WS_TABSTOP | (isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), 0,
                                0, 60, 22, w->inner, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                GetModuleHandleW(nullptr), nullptr);
  SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(Font()), FALSE);
  return button;
}

// Needs w->inner to exist and must run before PlugInExplorer_Layout, which uses these handles
// without testing them whenever there is a chain.
void MakeChooserChildren(PlugInExplorer* w) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  w->ok = MakeButton(w, kExpIdOk, IDS_EXP_OK, L"OK", true);
  w->cancel = MakeButton(w, kExpIdCancel, IDS_EXP_CANCEL, L"Cancel", false);
  w->add = MakeButton(w, kExpIdAdd, IDS_EXP_ADD, L"Add", false);
  w->remove = MakeButton(w, kExpIdRemove, IDS_EXP_REMOVE, L"Remove", false);
  w->saveAs = MakeButton(w, kExpIdSaveAs, IDS_EXP_SAVE_AS, L"Save As...", false);
  w->box = CreateWindowExW(0, kBoxClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 10, 10, w->inner,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(kExpIdStripBox)), instance, nullptr);
  w->strip = FxStrip_Create(w->inner, kExpIdStrip, 0, 0, 10, 10);
  SendMessageW(w->strip, kFxStripEnableChecks, FALSE, 0);
  // Created without WS_VISIBLE, so it stays hidden until it is shown explicitly. Layout gives it
  // the same rectangle as the strip, as the two stand in for each other.
  w->emptyText = CreateWindowExW(0, L"STATIC", FxText(IDS_EXP_EMPTY_CHAIN, L"No plug-ins in the chain"),
                                 WS_CHILD | SS_CENTER | SS_CENTERIMAGE, 0, 0, 10, 10, w->inner,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(kExpIdEmptyText)), instance, nullptr);
  SendMessageW(w->emptyText, WM_SETFONT, reinterpret_cast<WPARAM>(Font()), FALSE);
  w->toolbar = CreateWindowExW(0, TOOLBARCLASSNAMEW, L"",
                               WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_LIST | TBSTYLE_TOOLTIPS | CCS_NODIVIDER |
                                   CCS_NORESIZE | CCS_NOPARENTALIGN,
                               0, 0, 60, 24, w->inner, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kExpIdToolbar)),
                               instance, nullptr);
  if (w->toolbar) {
    // The toolbar has to know the size of TBBUTTON before any button is added, so this message
    // comes first.
    SendMessageW(w->toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    // The buttons carry text and no image, so no room is kept for bitmaps.
    SendMessageW(w->toolbar, TB_SETBITMAPSIZE, 0, MAKELPARAM(0, 0));
    // TB_ADDSTRINGW reads a list closed by an empty string: the written \0 ends the text and the
    // literal's own terminator ends the list. The returned index goes into the button's string
    // field below.
    const INT_PTR left = SendMessageW(w->toolbar, TB_ADDSTRINGW, 0, reinterpret_cast<LPARAM>(L"<\0"));
    const INT_PTR right = SendMessageW(w->toolbar, TB_ADDSTRINGW, 0, reinterpret_cast<LPARAM>(L">\0"));
    TBBUTTON buttons[2] = {};
    buttons[0] = TBBUTTON{I_IMAGENONE, kExpIdMoveLeft, TBSTATE_ENABLED, BTNS_BUTTON | BTNS_AUTOSIZE, {}, 0, left};
    buttons[1] = TBBUTTON{I_IMAGENONE, kExpIdMoveRight, TBSTATE_ENABLED, BTNS_BUTTON | BTNS_AUTOSIZE, {}, 0, right};
    SendMessageW(w->toolbar, TB_ADDBUTTONSW, 2, reinterpret_cast<LPARAM>(buttons));
  }
}

// Creates the explorer control on the view's remembered folder.
void MakeExplorer(PlugInExplorer* w) {
  // Starts from the defaults, which stay in force when nothing usable is stored. w->storage must
  // already be set, because its pointer is handed over in this state.
  QzExpState state{};
  state.viewFlags = kDefaultViewFlags;
  state.treeWidth = kDefaultTreeWidth;
  PlugInTreeNode* folder = w->viewRoot;
  uint8_t stored[kViewStateBytes] = {};
  DWORD size = sizeof stored;
  // Each view has its own slot in the settings. The size is passed in as the buffer's and comes
  // back as the stored length, and a block of a different length is treated as if there were none.
  if (SUCCEEDED(QzGetMetricBinary(PlugInTree_SettingsKey(), kPlugInMetricViewFirst + PlugInView_SettingsSlot(w->view),
                                  stored, &size)) &&
      size == kViewStateBytes) {
    QzExpState saved{};
    memcpy(&saved, stored, kExpStatePersistedBytes);
    // Keeps the three low bits of the stored flags, so other bits in an old or damaged block do
    // not reach the control.
    state.viewFlags = saved.viewFlags & 0x7;
    state.listView = saved.listView;
    // A zero or negative width would leave the tree pane unusable, so the default of 150 takes its
    // place.
    state.treeWidth = saved.treeWidth > 0 ? saved.treeWidth : kDefaultTreeWidth;
    int32_t nodeId = 0;
    memcpy(&nodeId, stored + kExpStateStoredBytes, sizeof nodeId);
    // The search starts at the view's root, so a folder deleted since, or one outside this view,
    // leaves the view root as the starting folder.
    if (PlugInTreeNode* found = PlugInTreeNode_FindById(w->viewRoot, nodeId)) folder = found;
  }
  PlugInExplorer_GetPath(w, folder, state.path, kExpPathChars);
  state.storage = w->storage;
  QzExplorer_RegisterClass();
  RECT r{};
  GetClientRect(w->inner, &r);
  // The state is a local variable passed as the creation parameter: its address is good only while
  // CreateWindowExW runs.
  w->explorer = CreateWindowExW(WS_EX_CONTROLPARENT, kQzExplorerClass, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0,
                                r.right, r.bottom, w->inner, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kExpIdExplorer)),
                                GetModuleHandleW(nullptr), &state);
}

// Asks the live control for its state and current folder, so it must run before the window is
// destroyed and the tree freed. With no current folder the earlier stored state is left as it was.
void StoreViewState(PlugInExplorer* w) {
  if (!w->explorer) return;
  const auto* current = reinterpret_cast<const ExplorerItem*>(SendMessageW(w->explorer, QZEXP_GETCURRENT, 0, 0));
  const PlugInTreeNode* node = current ? static_cast<const PlugInTreeNode*>(current->node) : nullptr;
  if (!node) return;
  uint8_t stored[kViewStateBytes] = {};
  QzExpState state{};
  SendMessageW(w->explorer, QZEXP_GETSTATE, 0, reinterpret_cast<LPARAM>(&state));
  memcpy(stored, &state, kExpStatePersistedBytes);  // the host's words after it stay zero
  // The id is stored instead of a pointer or path, and MakeExplorer looks it up in the tree of the
  // next session.
  memcpy(stored + kExpStateStoredBytes, &node->id, sizeof node->id);
  QzSetMetricBinary(PlugInTree_SettingsKey(), kPlugInMetricViewFirst + PlugInView_SettingsSlot(w->view), stored,
                    sizeof stored);
}

// Measures with the font the caller has selected into the device context. Captions are read up to
// 63 characters.
int TextWidth(HDC dc, HWND button) {
  wchar_t text[64] = {};
  GetWindowTextW(button, text, 64);
  SIZE size{};
  GetTextExtentPoint32W(dc, text, static_cast<int>(wcslen(text)), &size);
  return size.cx;
}

void RunMenu(PlugInExplorer* w, HMENU menu, POINT at, uint32_t viewFlags);

// Builds one of two menus: commands on the selected items, or commands on the folder when the
// click hit none. RunMenu shows the menu, destroys it and carries out the choice.
void ShowContextMenu(PlugInExplorer* w, const QzExpNotify* n) {
  HMENU menu = CreatePopupMenu();
  const uint32_t viewFlags = static_cast<uint32_t>(SendMessageW(w->explorer, QZEXP_GETVIEWFLAGS, 0, 0));
  if (n->items && n->items->count) {
    // Rename looks at the first selected item, while Delete looks at them all: with three selected
    // and one protected, Delete is grayed for the whole selection.
    bool noRename = ((*QzList_Item<ExplorerItem*>(n->items, 0))->flags & kExpItemNoRename) != 0;
    bool noDelete = false;
    for (int i = 0; i < n->items->count; ++i) noDelete |= ((*QzList_Item<ExplorerItem*>(n->items, i))->flags & kExpItemNoDelete) != 0;
    AppendMenuW(menu, MF_STRING | (noDelete ? MF_GRAYED : 0), kExpMenuDelete, FxText(kExpMenuDelete, L"&Delete"));
    AppendMenuW(menu, MF_STRING | (noRename ? MF_GRAYED : 0), kExpMenuRename, FxText(kExpMenuRename, L"Re&name"));
  } else {
    const auto* current = reinterpret_cast<const ExplorerItem*>(SendMessageW(w->explorer, QZEXP_GETCURRENT, 0, 0));
    // With no current folder there is nowhere to create one, so the command is grayed just as for
    // a folder that forbids it.
    const bool canMake = current && !(current->flags & kExpItemNoNewFolder);
    AppendMenuW(menu, MF_STRING | ((viewFlags & kExpViewTree) ? MF_CHECKED : 0), kExpMenuTreeView,
                FxText(kExpMenuTreeView, L"&Tree View"));
    AppendMenuW(menu, MF_STRING, kExpMenuRefresh, FxText(kExpMenuRefresh, L"&Refresh"));
    AppendMenuW(menu, MF_STRING | (canMake ? 0 : MF_GRAYED), kExpMenuNewFolder, FxText(kExpMenuNewFolder, L"&New Folder"));
    QzExplorer_AppendViewItems(w->explorer, menu);
  }
  RunMenu(w, menu, n->screen, viewFlags);
}

// The views menu of the control's toolbar button: the tree and the list views.
void ShowViewsMenu(PlugInExplorer* w, const QzExpNotify* n) {
  HMENU menu = CreatePopupMenu();
  const uint32_t viewFlags = static_cast<uint32_t>(SendMessageW(w->explorer, QZEXP_GETVIEWFLAGS, 0, 0));
  AppendMenuW(menu, MF_STRING | ((viewFlags & kExpViewTree) ? MF_CHECKED : 0), kExpMenuTreeView,
              FxText(kExpMenuTreeView, L"&Tree View"));
  QzExplorer_AppendViewItems(w->explorer, menu);
  RunMenu(w, menu, n->screen, viewFlags);
}

// Takes over the menu and destroys it. The flags are those read when the menu was built, so the
// tree toggle flips the state that its check mark showed.
void RunMenu(PlugInExplorer* w, HMENU menu, POINT at, uint32_t viewFlags) {
  // A position of exactly (0, 0) is taken to mean that none was given, and the menu then opens 4
  // pixels inside the window's corner.
  if (at.x == 0 && at.y == 0) {
    at = POINT{4, 4};
    ClientToScreen(w->inner, &at);
  }
  const UINT chosen = QzMenu_Choose(g_menuChooser.Installed(), menu, w->inner, at, TPM_RIGHTBUTTON);
  DestroyMenu(menu);
  // The list view commands added by QzExplorer_AppendViewItems are offered to the control's helper
  // first. What it does not handle falls through to the switch.
  if (QzExplorer_RunViewCommand(w->explorer, chosen)) return;
  switch (chosen) {
    case kExpMenuDelete: SendMessageW(w->explorer, QZEXP_DELETE, 0, 0); break;
    case kExpMenuRename: SendMessageW(w->explorer, QZEXP_RENAME, 0, 0); break;
    case kExpMenuNewFolder: SendMessageW(w->explorer, QZEXP_NEWFOLDER, 0, 0); break;
    case kExpMenuRefresh: PlugInExplorer_Refresh(w); break;
    case kExpMenuTreeView: SendMessageW(w->explorer, QZEXP_SETVIEWFLAGS, viewFlags ^ kExpViewTree, 0); break;
    default: break;
  }
}

// A single-plug-in chooser holding its one plug-in ends with OK.
void EndIfSingleFull(PlugInExplorer* w) {
  // EndDialog only marks the dialog as finished. The window is destroyed after the current message
  // has been handled, so callers may still use w when this returns.
  if (w->modal && w->chain && w->chain->maximum == 1 && w->chain->count == 1) EndDialog(w->host, IDOK);
}

LRESULT OnExplorerNotify(PlugInExplorer* w, QzExpNotify* n) {
  switch (n->header.code) {
    case QZEXPN_BEGINDRAG:
    case QZEXPN_DRAGOVER:
    case QZEXPN_DROP:
    case QZEXPN_DRAGCANCEL:
      // The drag handler's result is passed back as the answer to the notification, so it must not
      // be replaced by a fixed value.
      return PlugInExplorer_OnDragNotify(w, n);
    case QZEXPN_CONTEXTMENU:
      ShowContextMenu(w, n);
      return 0;
    case QZEXPN_VIEWSMENU:
      ShowViewsMenu(w, n);
      return 0;
    case QZEXPN_ACTIVATE:
      // The manager has no chain to add to, so activating an item there does nothing here.
      if (!w->chain) return 0;
      PlugInChooser_AddSelected(w);
      EndIfSingleFull(w);
      return 0;
    case QZEXPN_SELCHANGED:
      if (w->chain) PlugInChooser_UpdateButtons(w);
      return 0;
    default:
      return 0;
  }
}

// A null result makes the caller leave the tooltip's text untouched.
const wchar_t* TooltipText(UINT_PTR id) {
  switch (id) {
    case kExpCmdUp: return FxText(IDS_EXP_UP, L"Up One Level");
    case kExpCmdNewFolder: return FxText(IDS_EXP_NEW_FOLDER_TIP, L"Create New Folder");
    case kExpCmdViews: return FxText(IDS_EXP_VIEWS_TIP, L"Views");
    case kExpIdMoveLeft: return FxText(IDS_EXP_MOVE_LEFT, L"Move Plug-In Left");
    case kExpIdMoveRight: return FxText(IDS_EXP_MOVE_RIGHT, L"Move Plug-In Right");
    default: return nullptr;
  }
}

LRESULT CALLBACK InnerProc(HWND window, UINT message, WPARAM wp, LPARAM lp) {
  PlugInExplorer* w = FromInner(window);
  switch (message) {
    case WM_SIZE:
      if (w) PlugInExplorer_Layout(w);
      return 0;
    case WM_ERASEBKGND: {
      RECT r{};
      GetClientRect(window, &r);
      FillRect(reinterpret_cast<HDC>(wp), &r, GetSysColorBrush(COLOR_BTNFACE));
      // The etched line is part of the background, so it shows up only when the background is
      // erased. Its rectangle is empty until the chooser's first layout has filled it in.
      if (w && w->chain && w->edge.bottom > w->edge.top) DrawEdge(reinterpret_cast<HDC>(wp), &w->edge, EDGE_ETCHED, BF_TOP);
      return 1;
    }
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
      SetTextColor(reinterpret_cast<HDC>(wp), GetSysColor(COLOR_BTNTEXT));
      SetBkColor(reinterpret_cast<HDC>(wp), GetSysColor(COLOR_BTNFACE));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    case WM_NOTIFY: {
      // PlugInExplorer_Destroy sets closing before it takes anything apart. Children may still
      // send notifications while they are being destroyed, and these must not act on a half-closed
      // explorer.
      if (!w || w->closing) return 0;
      auto* header = reinterpret_cast<NMHDR*>(lp);
      if (header->code == TTN_GETDISPINFOW) {
        auto* info = reinterpret_cast<NMTTDISPINFOW*>(lp);
        // The tooltip's built-in buffer holds 80 characters with the terminator, so longer text is
        // cut to 79.
        if (const wchar_t* text = TooltipText(header->idFrom)) lstrcpynW(info->szText, text, 80);
        return 0;
      }
      if (header->idFrom == kExpIdStrip && header->code == kFxStripDragged) {
        const auto* moved = reinterpret_cast<const FxStripNotify*>(header);
        PlugInChooser_MoveEntry(w, moved->index, moved->value);
        return 1;
      }
      if (header->idFrom == kExpIdExplorer) return OnExplorerNotify(w, reinterpret_cast<QzExpNotify*>(header));
      return 0;
    }
    case WM_COMMAND:
      if (w && !w->closing) return PlugInExplorer_OnCommand(w, LOWORD(wp), HIWORD(wp), reinterpret_cast<HWND>(lp));
      return 0;
    case WM_HELP:
      // Returning TRUE without calling DefWindowProc stops the system from passing the same
      // request on to the parent window, which would ask for help twice.
      if (w) ShowHelp(w->host, window, reinterpret_cast<const HELPINFO*>(lp));
      return TRUE;
    case WM_NCDESTROY:
      // Detaches the pointer, so later messages to this handle find null.
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, wp, lp);
}

LRESULT CALLBACK BoxProc(HWND window, UINT message, WPARAM wp, LPARAM lp) {
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT r{};
    GetClientRect(window, &r);
    DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
    EndPaint(window, &ps);
    return 0;
  }
  // Reports the background as erased without painting it. The box draws nothing but its sunken
  // border, in WM_PAINT.
  if (message == WM_ERASEBKGND) return 1;
  return DefWindowProcW(window, message, wp, lp);
}

// PlugInExplorer_Create calls this for each window, and the static flag makes repeated calls
// harmless. Both classes share one WNDCLASSW, with the procedure and name changed between the two
// registrations.
void RegisterClasses() {
  static bool done = false;
  if (done) return;
  WNDCLASSW wc{};
  wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  wc.lpfnWndProc = InnerProc;
  wc.lpszClassName = kInnerClass;
  RegisterClassW(&wc);
  wc.lpfnWndProc = BoxProc;
  wc.lpszClassName = kBoxClass;
  RegisterClassW(&wc);
  done = true;
}

// The modal dialog around the window.
struct ModalRun {
  // Holds the caller's pointers, such as the title and result index, without copying. That works
  // because PlugInExplorer_RunModal does not return until the dialog has ended.
  PlugInExplorerParams params;
  RECT rect;
  // Null until WM_INITDIALOG has created the explorer and again after WM_DESTROY, so the message
  // handlers test it before use.
  PlugInExplorer* window = nullptr;
};

// The chain is reverted first, while w->start is still held: ending the dialog leads to
// PlugInExplorer_Destroy, which frees that copy.
void Cancel(PlugInExplorer* w) {
  if (w->chain) PlugInChooser_Revert(w);
  if (w->modal) EndDialog(w->host, IDCANCEL);
}

// Windows sends some messages before WM_INITDIALOG, and for those run is still null.
INT_PTR CALLBACK ModalProc(HWND dialog, UINT message, WPARAM wp, LPARAM lp) {
  auto* run = reinterpret_cast<ModalRun*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      run = reinterpret_cast<ModalRun*>(lp);
      SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(run));
      SetWindowTextW(dialog, run->params.title ? run->params.title : L"");
      // Moved before the explorer exists. The WM_SIZE this causes finds no window and is skipped,
      // and PlugInExplorer_Create then reads the final client area by itself.
      MoveWindow(dialog, run->rect.left, run->rect.top, run->rect.right - run->rect.left,
                 run->rect.bottom - run->rect.top, FALSE);
      run->window = PlugInExplorer_Create(dialog, run->params);
      if (!run->window) {
        EndDialog(dialog, -1);
        return FALSE;
      }
      PostMessageW(dialog, kMsgShown, 0, 0);
      if (run->window->ok) SetFocus(run->window->ok);
      // FALSE tells the dialog manager that the focus has been set here. TRUE would let it move
      // the focus to a control of its own choice.
      return FALSE;
    }
    case kMsgShown:
      if (g_shownWatcher && run && run->window) g_shownWatcher->Shown(run->window);
      return TRUE;
    case WM_SIZE:
      if (run && run->window) PlugInExplorer_Fit(run->window, 0);
      return TRUE;
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lp);
      info->ptMinTrackSize = POINT{320, 200};
      return TRUE;
    }
    case WM_COMMAND: {
      if (!run || !run->window) return FALSE;
      PlugInExplorer* w = run->window;
      // A null lp means that no control sent the command. The chooser's own buttons are children
      // of the inner window and report to InnerProc instead.
      if (LOWORD(wp) == IDOK && !lp) {
        // Enter: the selection is added; a one-plug-in chooser holding one ends.
        PlugInChooser_AddSelected(w);
        EndIfSingleFull(w);
        return TRUE;
      }
      if (LOWORD(wp) == IDCANCEL && !lp) {
        // Escape works from the inside out: it stops a drag in the strip, then whatever the
        // explorer control says it has cancelled, and closes the dialog only when neither had
        // anything to stop.
        if (w->strip && SendMessageW(w->strip, kFxStripIsDragging, 0, 0)) {
          SendMessageW(w->strip, WM_CANCELMODE, 0, 0);
          return TRUE;
        }
        if (w->explorer && SendMessageW(w->explorer, WM_CANCELMODE, 0, 0)) return TRUE;
        Cancel(w);
        return TRUE;
      }
      if (LOWORD(wp) == kExpCmdReread) {
        PlugInExplorer_Reread(w);
        return TRUE;
      }
      return FALSE;
    }
    case WM_CLOSE:
      if (run && run->window) Cancel(run->window);
      return TRUE;
    case WM_HELP:
      ShowHelp(dialog, dialog, reinterpret_cast<const HELPINFO*>(lp));
      return TRUE;
    case WM_SYSCOMMAND:
      // The system uses the four low bits of wParam for itself, so they are masked off before the
      // comparison.
      if ((wp & 0xFFF0) != SC_CONTEXTHELP) return FALSE;
      ShowHelp(dialog, dialog, nullptr);
      return TRUE;
    case WM_DESTROY:
      // A parent gets WM_DESTROY before its children do, so the explorer control can still be
      // asked for its state inside PlugInExplorer_Destroy.
      if (run && run->window) {
        RECT r{};
        GetWindowRect(dialog, &r);
        // The outer size of the window is kept, as width then height, whether the dialog ended
        // with OK or Cancel.
        const int32_t size[2] = {r.right - r.left, r.bottom - r.top};
        QzSetMetricBinary(PlugInTree_SettingsKey(), kPlugInMetricChooserSize, size, sizeof size);
        PlugInExplorer_Destroy(run->window);
        run->window = nullptr;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

// Views not listed give -1, among them the whole tree and the audio views.
int32_t PlugInView_PlugInClass(int view) {
  switch (view) {
    case kViewVideo: return 0;
    case kViewVideoFx: return 2;
    case kViewMaskFx: return 12;
    case kViewTransitions: return 5;
    case kViewGenerators: return 11;
    case kViewCompositors: return 3;
    default: return -1;
  }
}

// Converts a view number to the slot its state is stored under: view 3 uses slot 4, and view 8
// uses slot 3. A number out of range also gets slot 3. Changing an entry would make a view read
// the state that another one saved.
int PlugInView_SettingsSlot(int view) {
  static const int kSlots[kPlugInViewCount] = {0, 1, 2, 4, 5, 6, 7, 8, 3};
  return view >= 0 && view < kPlugInViewCount ? kSlots[view] : 3;
}

// A window that is closing is reported as absent, although the global still points to it. Code
// called while PlugInExplorer_Destroy saves and rescans thus cannot pick it up here.
PlugInExplorer* PlugInExplorer_Manager() { return g_manager && !g_manager->closing ? g_manager : nullptr; }
PlugInExplorer* PlugInExplorer_OpenChooser() { return g_chooser && !g_chooser->closing ? g_chooser : nullptr; }
PlugInTreeNode* PlugInExplorer_Tree(PlugInExplorer* w) { return w ? w->tree : nullptr; }

IPlugInModalFrame* PlugInExplorer_InstallModalFrame(IPlugInModalFrame* frame) {
  IPlugInModalFrame* previous = g_modalFrame.Installed();
  g_modalFrame.Install(frame);
  return previous;
}

IQzWindowWatcher<PlugInExplorer*>* PlugInExplorer_InstallWatcher(IQzWindowWatcher<PlugInExplorer*>* watcher) {
  return g_shownWatcher.Install(watcher);
}

IQzMenuChooser* PlugInExplorer_InstallMenuChooser(IQzMenuChooser* chooser) { return g_menuChooser.Install(chooser); }

// The flag makes PlugInExplorer_Destroy save the tree and rescan the lists. Without it, edits are
// lost on closing unless PlugInExplorer_SaveTree has been called.
void PlugInExplorer_MarkModified(PlugInExplorer* w) {
  if (w) w->modified = true;
}

// Makes the views read the tree in memory again and leaves w->tree as it is.
// PlugInExplorer_Refresh is the one that replaces it with the stored tree.
void PlugInExplorer_Reread(PlugInExplorer* w) {
  if (w && w->explorer) SendMessageW(w->explorer, QZEXP_REFRESH, 0, 0);
  if (w && w->chain) PlugInChooser_RefreshNames(w);
}

void PlugInExplorer_TreeChanged(PlugInExplorer* w) {
  if (!w) return;
  PlugInExplorer_MarkModified(w);
  PlugInExplorer_Reread(w);
}

PlugInTreeNode* PlugInExplorer_GetViewRoot(PlugInExplorer* w) {
  if (!w || !w->tree) return nullptr;
  PlugInTreeNode* root = RootOfView(w->tree, w->view);
  return root ? root : w->tree;
}

// Builds the explorer in a fixed order: data and tree, inner window, storage, control, chooser
// children, layout, then the chain's display. Returns null without a host, or when the tree or
// inner window cannot be made. The caller ends a created window with PlugInExplorer_Destroy.
PlugInExplorer* PlugInExplorer_Create(HWND host, const PlugInExplorerParams& params) {
  if (!host) return nullptr;
  RegisterClasses();
  auto* w = new PlugInExplorer();
  w->host = host;
  w->innerId = params.innerId;
  w->view = params.view;
  w->chain = params.chain;
  w->chainOwner = params.chainOwner;
  w->modal = params.modal != FALSE;
  w->resultIndex = params.selectedIndex;
  w->selected = params.selectedIndex ? *params.selectedIndex : 0;
  w->owner = params.ownerInterface;
  // This reference is given back in PlugInExplorer_Destroy.
  if (w->owner) w->owner->AddRef();
  if (params.holdAudio) w->state |= kExpStateHoldAudio;
  if (params.title) lstrcpynW(w->title, params.title, 260);
  // A copy of the chain as it was on opening. The OK button compares against it to learn whether
  // anything changed.
  if (w->chain) w->start = PlugInChooser_CopyChain(w->chain);
  if (w->modal) g_chooser = w;
  // Holding Shift and Ctrl while the window opens passes TRUE to PlugInTree_Create. The high bit
  // of GetKeyState says that the key is down.
  const bool fresh = (GetKeyState(VK_SHIFT) & 0x8000) && (GetKeyState(VK_CONTROL) & 0x8000);
  w->tree = PlugInTree_Create(fresh ? TRUE : FALSE);
  w->modified = false;
  w->viewRoot = PlugInExplorer_GetViewRoot(w);
  RECT r{};
  GetClientRect(host, &r);
  w->inner = CreateWindowExW(WS_EX_CONTROLPARENT, kInnerClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                             r.right, r.bottom, host, reinterpret_cast<HMENU>(static_cast<INT_PTR>(w->innerId)),
                             GetModuleHandleW(nullptr), nullptr);
  // PlugInExplorer_Destroy tests each part before releasing it, so it can also clear up a window
  // that is only half built.
  if (!w->inner || !w->tree) {
    PlugInExplorer_Destroy(w);
    return nullptr;
  }
  SetWindowLongPtrW(w->inner, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(w));
  // Must come before MakeExplorer, which puts this pointer into the control's creation state.
  w->storage = new CPlugInExpFS(w);
  MakeExplorer(w);
  PlugInExplorer_RegisterDropTarget(w);
  if (w->chain) MakeChooserChildren(w);
  PlugInExplorer_Layout(w);
  if (w->chain) {
    // The entries are filled in before one is selected, and the buttons are updated last so that
    // they reflect that selection.
    PlugInChooser_RefreshNames(w);
    PlugInChooser_Select(w, w->selected);
    PlugInChooser_UpdateButtons(w);
  }
  return w;
}

// One manager exists at a time. A second call returns it as it is, without moving it to the given
// tool window or applying the new top.
PlugInExplorer* PlugInExplorer_CreateManager(HWND toolWindow, int top) {
  if (g_manager) return g_manager;
  PlugInExplorerParams params;
  params.view = kViewAll;
  g_manager = PlugInExplorer_Create(toolWindow, params);
  if (g_manager) PlugInExplorer_Fit(g_manager, top);
  return g_manager;
}

// Fills the host below top: with a client height of 300 and a top of 40 the window is 260 high,
// and with a top of 320 it is 0. A changed size brings WM_SIZE and so a new layout.
void PlugInExplorer_Fit(PlugInExplorer* w, int top) {
  if (!w || !w->inner) return;
  RECT r{};
  GetClientRect(w->host, &r);
  MoveWindow(w->inner, 0, top, r.right, r.bottom - top > 0 ? r.bottom - top : 0, TRUE);
}

// The order matters: save the tree, read the state from the live control, destroy the windows, and
// only then free the nodes that the control's items point to.
void PlugInExplorer_Destroy(PlugInExplorer* w) {
  if (!w) return;
  w->closing = true;
  if (w->modified && w->tree) {
    PlugInTree_Save(w->tree);
    w->modified = false;
    PlugInLists_Rescan();
  }
  StoreViewState(w);
  PlugInExplorer_EndDrag(w);
  // The selected index is reported on Cancel as well as on OK.
  if (w->resultIndex) *w->resultIndex = w->selected;
  PlugInExplorer_RevokeDropTarget(w);
  if (w->inner) DestroyWindow(w->inner);
  w->inner = nullptr;
  if (w->storage) {
    // Detach comes first because the object may be gone once this reference has been released.
    w->storage->Detach();
    w->storage->Release();
  }
  if (w->start) PlugInChooser_FreeChain(w->start, TRUE);
  if (w->tree) PlugInTreeNode_Free(w->tree);
  if (w->owner) w->owner->Release();
  if (g_manager == w) g_manager = nullptr;
  if (g_chooser == w) g_chooser = nullptr;
  delete w;
}

// Clears the flag so that closing does not save the same tree again. Unlike
// PlugInExplorer_Destroy, it does not rescan the lists.
void PlugInExplorer_SaveTree(PlugInExplorer* w) {
  if (!w || !w->tree) return;
  PlugInTree_Save(w->tree);
  w->modified = false;
}

void PlugInExplorer_Refresh(PlugInExplorer* w) {
  if (!w || w->closing) return;
  // The folder is remembered by id because its node belongs to the old tree. An id of 0 stands for
  // no folder and leads to the view root.
  int32_t folderId = 0;
  if (const auto* current = reinterpret_cast<const ExplorerItem*>(SendMessageW(w->explorer, QZEXP_GETCURRENT, 0, 0)))
    if (current->node) folderId = static_cast<PlugInTreeNode*>(current->node)->id;
  // The new tree is the stored one: changes not saved yet are not in it.
  // The old one goes only once the explorer shows the new one: until then its
  // items (the folder chain, the tree's rows) name the old nodes, and taking
  // the state below lays the tree out from them before it reads the new root.
  PlugInTreeNode* old = w->tree;
  w->tree = PlugInTree_Create(FALSE);
  w->modified = false;
  w->viewRoot = PlugInExplorer_GetViewRoot(w);
  PlugInTreeNode* folder = folderId ? PlugInTreeNode_FindById(w->viewRoot, folderId) : nullptr;
  if (!folder) folder = w->viewRoot;
  // The flags, list view and widths are taken from the control as they are, and only the path is
  // replaced before the state is set again.
  QzExpState state{};
  SendMessageW(w->explorer, QZEXP_GETSTATE, 0, reinterpret_cast<LPARAM>(&state));
  PlugInExplorer_GetPath(w, folder, state.path, kExpPathChars);
  SendMessageW(w->explorer, QZEXP_SETSTATE, 0, reinterpret_cast<LPARAM>(&state));
  if (w->chain) {
    PlugInChooser_RefreshNames(w);
    PlugInChooser_UpdateButtons(w);
  }
  if (old) PlugInTreeNode_Free(old);
}

void PlugInExplorer_Layout(PlugInExplorer* w) {
  if (!w || !w->inner || !w->explorer) return;
  RECT r{};
  GetClientRect(w->inner, &r);
  w->client = r;
  if (!w->chain) {
    // Without a chain there is just the control, inset by 2 pixels on each side.
    MoveWindow(w->explorer, 2, 2, r.right - 4 > 0 ? r.right - 4 : 0, r.bottom - 4 > 0 ? r.bottom - 4 : 0, TRUE);
    return;
  }
  HDC dc = GetDC(w->inner);
  HGDIOBJ old = SelectObject(dc, Font());
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  const int cw = tm.tmAveCharWidth, ch = tm.tmHeight;
  int widest = 0;
  for (HWND b : {w->ok, w->cancel, w->add, w->remove, w->saveAs}) widest = std::max(widest, TextWidth(dc, b));
  SelectObject(dc, old);
  ReleaseDC(w->inner, dc);
  // These are dialog units turned into pixels, 4 to an average character's width and 8 to its
  // height. With a font 6 wide and 13 high, a button is at least 75 pixels wide and 22 high, or
  // larger if the widest caption needs it.
  const int buttonWidth = std::max(50 * cw / 4, widest + 12);
  const int buttonHeight = std::max(14 * ch / 8, ch + 4);
  const int stripHeight = FxStrip_PreferredHeight(w->inner);
  const int rowHeight = stripHeight + kStripRowExtra;
  RECT tb{};
  SIZE tbSize{};
  SendMessageW(w->toolbar, TB_GETMAXSIZE, 0, reinterpret_cast<LPARAM>(&tbSize));
  const int tbWidth = tbSize.cx > 0 ? tbSize.cx : 48, tbHeight = tbSize.cy > 0 ? tbSize.cy : 22;
  // The row is worked out from the right. With a client width of 600, buttons 75 wide and a
  // toolbar 48 wide, the column starts at 521, the toolbar at 469, and the box ends at 465,
  // leaving 457 for the strip.
  const int columnLeft = r.right - buttonWidth - 4;
  MoveWindow(w->toolbar, columnLeft - tbWidth - 4, (rowHeight - tbHeight) / 2, tbWidth, tbHeight, TRUE);
  (void)tb;
  const int boxRight = columnLeft - tbWidth - 8;
  MoveWindow(w->box, 0, 0, boxRight > 0 ? boxRight : 0, rowHeight, TRUE);
  const int innerWidth = boxRight - 8 > 0 ? boxRight - 8 : 0;
  MoveWindow(w->strip, 4, (rowHeight - stripHeight) / 2, innerWidth, stripHeight, TRUE);
  MoveWindow(w->emptyText, 4, (rowHeight - stripHeight) / 2, innerWidth, stripHeight, TRUE);
  // The strip and the text are siblings of the box and lie inside its rectangle, so they are
  // raised above it to remain visible.
  SetWindowPos(w->strip, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SetWindowPos(w->emptyText, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  int y = 1;
  HWND column[] = {w->ok, w->cancel, w->add, w->remove, w->saveAs};
  for (int i = 0; i < 5; ++i) {
    // A button that would pass the bottom edge gets a height of zero. Since y keeps growing, those
    // after it vanish too.
    const int height = y + buttonHeight > r.bottom ? 0 : buttonHeight;
    MoveWindow(column[i], r.right - buttonWidth - 2, y, buttonWidth, height, TRUE);
    // Cancel is followed by a wider gap that sets OK and Cancel apart. With a font height of 13
    // and buttons 22 high, the first three start at 1, 29 and 61.
    y += buttonHeight + 4 * ch / 8 + (i == 1 ? 3 * ch / 8 : 0);
  }
  const int top = rowHeight + 11;
  const int right = columnLeft - 2 * cw / 4 - 2;
  MoveWindow(w->explorer, 0, top, right > 0 ? right : 0, r.bottom - top > 0 ? r.bottom - top : 0, TRUE);
  // The line lies between the row and the explorer, from 3 to 5 pixels below the row.
  w->edge = RECT{0, top - kEdgeAbove, right, top - kEdgeAbove + 2};
  // The line is painted while erasing, so the background must be erased again after each layout or
  // the old line would stay.
  InvalidateRect(w->inner, nullptr, TRUE);
}

LRESULT PlugInExplorer_OnCommand(PlugInExplorer* w, WORD id, WORD code, HWND from) {
  (void)from;
  switch (id) {
    case kExpIdStrip:
      // For the strip, the notification code carries the index of the chosen entry.
      if (w->chain) PlugInChooser_Select(w, static_cast<int>(code));
      return 0;
    case kExpIdSaveAs:
      if (code == BN_CLICKED) PlugInPackage_SaveAs(w);
      return 0;
    case kExpIdAdd:
      if (code == BN_CLICKED) PlugInChooser_AddSelected(w);
      return 0;
    case kExpIdCancel:
      if (code == BN_CLICKED) Cancel(w);
      return 0;
    case kExpIdOk:
      if (code != BN_CLICKED || !w->chain) return 0;
      if (w->owner) w->owner->NotifyControlSurfaces();
      // OK on an empty chain that was not touched adds the explorer's selection, so one plug-in
      // can be picked in a single step. A chain that has been marked as changed stays empty.
      if (!w->chainChanged && w->chain->count == 0) PlugInChooser_AddSelected(w);
      // An unchanged chain ends with IDCANCEL even though OK was pressed, so
      // PlugInExplorer_RunModal returns 1 for it.
      if (w->modal) EndDialog(w->host, PlugInChooser_ChainChanged(w->chain, w->start) ? IDOK : IDCANCEL);
      return 0;
    case kExpIdRemove:
      if (code == BN_CLICKED) PlugInChooser_RemoveEntry(w, TRUE);
      return 0;
    case kExpIdMoveLeft:
      PlugInChooser_MoveLeft(w);
      return 0;
    case kExpIdMoveRight:
      PlugInChooser_MoveRight(w);
      return 0;
    case kExpCmdReread:
      PlugInExplorer_Reread(w);
      return 0;
    default:
      return 0;
  }
}

// Returns 0 when the dialog ended with IDOK and 1 otherwise. The result index is written during
// the dialog's WM_DESTROY, so it is up to date on return in both cases.
int PlugInExplorer_RunModal(HWND owner, const wchar_t* title, int view, ChooserChain* chain,
                            IChooserChainOwner* chainOwner, int kind, int32_t* result, const RECT& rect,
                            FxViewContext* ownerInterface, BOOL flag) {
  (void)kind;
  ModalRun run;
  run.params.title = title;
  run.params.view = view;
  run.params.chain = chain;
  run.params.chainOwner = chainOwner;
  run.params.modal = TRUE;
  run.params.selectedIndex = result;
  run.params.ownerInterface = ownerInterface;
  run.params.holdAudio = flag;
  run.rect = rect;
  // The size in the template is provisional, as WM_INITDIALOG moves the dialog to the caller's
  // rectangle.
  DialogTemplateBuilder builder(WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME | WS_CLIPCHILDREN,
                                static_cast<short>(200), static_cast<short>(120), title ? title : L"");
  const DLGTEMPLATE* dialog = builder.Template();
  // This return lies before Enter, so the frame does not get an Enter without its Leave.
  if (!dialog) return 1;
  IPlugInModalFrame* frame = g_modalFrame.Installed();
  if (frame) frame->Enter();
  const INT_PTR ended =
      DialogBoxIndirectParamW(GetModuleHandleW(nullptr), dialog, owner, ModalProc, reinterpret_cast<LPARAM>(&run));
  if (frame) frame->Leave();
  // Cancel, a failed creation ending with -1 and an unchanged chain all come out as 1.
  return ended == IDOK ? 0 : 1;
}
