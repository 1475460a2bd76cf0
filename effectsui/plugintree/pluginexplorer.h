// The plug-in explorer: one window that shows the plug-in tree in the
// explorer control, in two roles. The Plug-In Manager is a tool window of
// the main frame showing the whole tree; the plug-in chooser is the same
// window run as a modal dialog over one part of the tree (a view), above a
// strip with the chain being put together and the chooser's buttons. The
// window keeps its own tree, remembers per view where the user was, and
// starts and takes drags of plug-ins and FX packages.
#pragma once

#include <windows.h>

#include <cstdint>

#include "effectsui/plugintree/plugintreenode.h"
#include "kernel/vocabulary/commandids.h"
#include "kernel/base/qzwindowwatcher.h"
#include "kernel/ui/qzmenuchooser.h"

struct ChooserChain;
class IChooserChainOwner;
class FxViewContext;
class CPlugInExpFS;

// Views: the part of the tree shown.
enum PlugInView : int32_t {
  kViewAudio = 0,
  kViewTrackOptimized = 1,
  kViewVideo = 2,
  kViewVideoFx = 3,
  kViewMaskFx = 4,
  kViewTransitions = 5,
  kViewGenerators = 6,
  kViewCompositors = 7,
  kViewAll = 8,
};
constexpr int kPlugInViewCount = 9;
inline bool PlugInView_IsAudio(int view) { return view == kViewAudio || view == kViewTrackOptimized; }
inline bool PlugInView_IsVideo(int view) { return view >= kViewVideo && view <= kViewCompositors; }
// The video descriptor kind a chooser of the view takes (0: any video, -1: none).
int32_t PlugInView_PlugInClass(int view);
// The settings slot of the view's remembered state (metric slot + 1).
int PlugInView_SettingsSlot(int view);

// Control and command ids of the window.
enum : int {
  kExpIdInner = 1,
  kExpIdSaveAs = 209,
  kExpIdAdd = 210,
  kExpIdExplorer = 212,
  kExpIdCancel = 213,
  kExpIdOk = 214,
  kExpIdEmptyText = 215,
  kExpIdStrip = 205,
  kExpIdStripBox = 216,
  kExpIdToolbar = 217,
  kExpIdRemove = 402,
  kExpIdMoveLeft = 403,
  kExpIdMoveRight = 404,
  kExpCmdReread = 600,
};
// Commands of the explorer's menus.
enum : UINT {
  kExpMenuTreeView = CMD_EXPLORER_TREE_VIEW,
  kExpMenuDelete = CMD_EXPLORER_DELETE,
  kExpMenuRename = CMD_EXPLORER_RENAME,
  kExpMenuRefresh = CMD_EXPLORER_REFRESH,
  kExpMenuNewFolder = CMD_EXPLORER_NEW_FOLDER,
};
// The window kinds: the Plug-In Manager and, 300 plus the opener's offset, the chooser.
constexpr int kPlugInManagerKind = 10;
constexpr int kPlugInChooserKind = 300;

// State bits.
enum : uint32_t {
  kExpStateDragging = 0x1,
  kExpStateBoxHighlight = 0x2,
  kExpStateHoldAudio = 0x4,
};

struct PlugInExplorerParams {
  int innerId = kExpIdInner;
  const wchar_t* title = nullptr;
  int view = kViewAll;
  ChooserChain* chain = nullptr;           // null for the Plug-In Manager
  IChooserChainOwner* chainOwner = nullptr; // audio views: the graph's chain exchange
  BOOL modal = FALSE;
  int32_t* selectedIndex = nullptr;        // in: the entry to select, out: the one selected at the end
  FxViewContext* ownerInterface = nullptr;  // audio views: the chain window's context
  BOOL holdAudio = FALSE;
};

struct PlugInExplorer {
  HWND host = nullptr;   // the tool window or the modal dialog
  HWND inner = nullptr;  // "Tavro.PlugInExplorerParent", parent of every control
  HWND explorer = nullptr;
  HWND ok = nullptr, cancel = nullptr, add = nullptr, remove = nullptr, saveAs = nullptr;
  HWND box = nullptr, strip = nullptr, emptyText = nullptr, toolbar = nullptr;
  RECT client{}, edge{};
  int innerId = kExpIdInner;
  ChooserChain* chain = nullptr;
  ChooserChain* start = nullptr;  // the chain as the window got it
  int32_t selected = 0;
  PlugInTreeNode* tree = nullptr;
  bool modified = false;
  int view = kViewAll;
  PlugInTreeNode* viewRoot = nullptr;
  CPlugInExpFS* storage = nullptr;
  bool modal = false;
  bool chainChanged = false;
  int32_t* resultIndex = nullptr;
  FxViewContext* owner = nullptr;
  IChooserChainOwner* chainOwner = nullptr;
  uint32_t state = 0;
  bool closing = false;
  int iconFolder = 0;  // F: folder, F + 1 open folder
  int iconBase = 0;    // B: the first image of the strip bitmap
  wchar_t title[260] = {};
};

// The Plug-In Manager when it is open, and the modal chooser while one runs.
PlugInExplorer* PlugInExplorer_Manager();
PlugInExplorer* PlugInExplorer_OpenChooser();
PlugInTreeNode* PlugInExplorer_Tree(PlugInExplorer* window);
// The window's tree changed outside the control: mark it and re-show the current folder.
void PlugInExplorer_TreeChanged(PlugInExplorer* window);

// Makes the window's inner part inside a host window (the frame's tool
// window of the Plug-In Manager, or a modal dialog), sized to its client.
PlugInExplorer* PlugInExplorer_Create(HWND host, const PlugInExplorerParams& params);
// Destroys the inner part (saving the tree when it changed, storing the view's state).
void PlugInExplorer_Destroy(PlugInExplorer* window);
// Sizes the inner part to the host's client area below `top`.
void PlugInExplorer_Fit(PlugInExplorer* window, int top);
// The Plug-In Manager in a tool window: attaches it as the Plug-In Manager.
PlugInExplorer* PlugInExplorer_CreateManager(HWND toolWindow, int top);

// Runs the window as a modal dialog over the owner in the screen rectangle;
// 1 when it ended with Cancel, 0 otherwise.
int PlugInExplorer_RunModal(HWND owner, const wchar_t* title, int view, ChooserChain* chain,
                            IChooserChainOwner* chainOwner, int kind, int32_t* result, const RECT& rect,
                            FxViewContext* ownerInterface, BOOL flag);

void PlugInExplorer_Refresh(PlugInExplorer* window);
void PlugInExplorer_SaveTree(PlugInExplorer* window);
PlugInTreeNode* PlugInExplorer_GetViewRoot(PlugInExplorer* window);
void PlugInExplorer_Layout(PlugInExplorer* window);
LRESULT PlugInExplorer_OnCommand(PlugInExplorer* window, WORD id, WORD code, HWND from);
// Marks the tree changed and makes the control re-read its folder.
void PlugInExplorer_MarkModified(PlugInExplorer* window);
void PlugInExplorer_Reread(PlugInExplorer* window);

// Hears when a modal chooser is up and laid out (tests drive it from here);
// null takes the watcher back; returns the one it replaces.
IQzWindowWatcher<PlugInExplorer*>* PlugInExplorer_InstallWatcher(IQzWindowWatcher<PlugInExplorer*>* watcher);
// What chooses from the explorer's context menu in place of the user
// (tests pick an item); null takes it back; returns the one it replaces.
IQzMenuChooser* PlugInExplorer_InstallMenuChooser(IQzMenuChooser* chooser);

// What the modal chooser asks of the main frame while it runs: the frame's
// floating tool windows disabled at Enter and enabled again at Leave (calls
// nest; only the outermost pair changes them). The shell implements it and
// installs it with the Plug-In Manager; without it the chooser disables only
// its owner, as any dialog does.
struct IPlugInModalFrame {
  virtual void Enter() = 0;
  virtual void Leave() = 0;

 protected:
  ~IPlugInModalFrame() = default;
};
// Installs the frame's part (null takes it back); gives the one it replaces.
IPlugInModalFrame* PlugInExplorer_InstallModalFrame(IPlugInModalFrame* frame);
