// The View commands of the tool windows (open or close a kind's window) and
// of the window layouts (load and save the user slots, the built-in and the
// default layout).
#include <algorithm>
#include <cstring>

#include "shell/dispatch/commandhandlers.h"
#include "shell/docking/dockarea.h"
#include "shell/docking/dockframeops.h"
#include "shell/docking/dockmanager.h"
#include "shell/docking/dockplacement.h"
#include "shell/docking/dockwindow.h"
#include "shell/app/framecontext.h"
#include "shell/layouts/layoutdialogs.h"
#include "shell/layouts/organizelayouts.h"
#include "shell/layouts/windowlayouts.h"
#include "shell/layouts/windowset.h"

namespace {

// A window opened floating with no place of its own: this size, centred
// over the frame's client area a third of the way down.
constexpr SIZE kDefaultFloatSize{500, 300};

FrameContext* Context(CommandCall* call) { return call->frame ? call->frame : Frame_GetContext(); }

int KindOfCommand(UINT command) {
  for (int kind = kDockFirstToolKind; kind <= kDockLastToolKind && kind < kWindowSetKinds; ++kind) {
    if (WindowSet_KindCommand(kind) == command) return kind;
  }
  return -1;
}

RECT DefaultFloatRect(const FrameContext* context) {
  RECT client{0, 0, kDefaultFloatSize.cx, kDefaultFloatSize.cy};
  if (context && context->frame) {
    GetClientRect(context->frame, &client);
    MapWindowPoints(context->frame, nullptr, reinterpret_cast<POINT*>(&client), 2);
  }
  const int left = client.left + (client.right - client.left - kDefaultFloatSize.cx) / 2;
  const int top = client.top + std::max(0, static_cast<int>(client.bottom - client.top - kDefaultFloatSize.cy) / 3);
  return RECT{left, top, left + kDefaultFloatSize.cx, top + kDefaultFloatSize.cy};
}

// Opens a kind's window where the current set last had it: docked into its
// column, floating at its rectangle, or floating at a default place; a
// floating window is cascaded off the floating windows already there, so
// that none opens over another.
DockWindow* OpenAtEntry(FrameContext* context, DockManager* docks, int kind) {
  const WindowSetEntry& e = WindowSet_Current()->entries[kind];
  const bool known = e.command == WindowSet_KindCommand(kind);
  const bool docked = known && (e.flags & kDockStateDocked) == kDockStateDocked;
  const bool attached = known && (e.flags & DOCKF_STATE_MASK) == DOCKF_ATTACHED;
  const bool sized = e.right > e.left && e.bottom > e.top;
  RECT floating = DefaultFloatRect(context);
  if (known && !docked && !attached && sized) floating = RECT{e.left, e.top, e.right, e.bottom};
  if (!docked && !attached) Window_CascadeFloating(&floating);
  DockWindow* w = DockManager_OpenKind(docks, kind, floating);
  if (w && docked && !DockWindow_IsDocked(w)) {
    const RECT slot{e.left, e.top, e.right, e.bottom};
    DockWindow_DockAt(w, e.dockA, e.dockB, &slot);
  } else if (w && attached && sized && !DockWindow_IsAttachedToFrame(w)) {
    DockWindow_AttachToFrame(w, RECT{e.left, e.top, e.right, e.bottom});  // the frame's client coordinates
  }
  return w;
}

// Keeps a closing window's entry in the current set, so that it reopens there.
void RememberEntry(DockManager* docks, int kind) {
  WindowSet captured{};
  WindowSet_CaptureDocks(docks, &captured);
  WindowSet_Current()->entries[kind] = captured.entries[kind];
}

// Whether a View command closes the kind's open window, or brings it forward.
bool ClosesOpenWindow(const DockWindow* open, UINT code) {
  if (!open || !open->window) return false;
  // The menu's item (code 0) closes the window it checks.
  if (code == 0) return true;
  // A key closes only a floating window that is in front already; a docked
  // one (perhaps a hidden tab) or one behind another window comes forward.
  return !DockWindow_IsDocked(open) && !DockWindow_IsAttachedToFrame(open) && GetForegroundWindow() == open->window;
}

}  // namespace

BOOL ViewCommand_IsToolWindowOpen(UINT command) {
  FrameContext* context = Frame_GetContext();
  const int kind = KindOfCommand(command);
  return context && kind > 0 && DockManager_FindKind(context->docks, kind) != nullptr;
}

// A tool window's View command: a missing window opens where the current set
// last had it (active when it floats); an open one closes from the menu, and
// from a key only when it floats in front; otherwise it comes forward (a
// hidden tab is selected).
HRESULT ViewCommand_ToolWindow(CommandCall* call) {
  FrameContext* context = Context(call);
  const int kind = KindOfCommand(call->id);
  if (!context || !context->docks || kind <= 0) return 1;
  if (DockWindow* open = DockManager_FindKind(context->docks, kind)) {
    if (!ClosesOpenWindow(open, call->code)) {
      DockWindow_Activate(open);
      return S_OK;
    }
    RememberEntry(context->docks, kind);
    DestroyWindow(open->window);
    return S_OK;
  }
  DockWindow* opened = OpenAtEntry(context, context->docks, kind);
  if (!opened) return E_OUTOFMEMORY;
  // A window opened floating is shown active, in front, as a window the user
  // asked for; its key pressed again then closes it.
  if (!DockWindow_IsDocked(opened) && !DockWindow_IsAttachedToFrame(opened)) DockWindow_Activate(opened);
  return S_OK;
}

HRESULT LayoutCommand_LoadSlot(CommandCall* call) {
  const HRESULT hr = Frame_LoadLayoutSlot(Context(call), static_cast<int>(call->id - kLayoutCommandLoadSlotFirst));
  return hr == S_FALSE ? 1 : hr;
}

HRESULT LayoutCommand_SaveSlot(CommandCall* call) {
  FrameContext* context = Context(call);
  const int slot = static_cast<int>(call->id - kLayoutCommandSaveSlotFirst);
  if (WindowLayouts_GetSlotPath(slot).empty()) {
    // An empty slot gets its name first.
    if (WindowLayouts_NameSlotDialog(context ? context->frame : nullptr, context, slot) != IDOK) return 1;
  }
  return Frame_SaveLayoutSlot(context, slot);
}

HRESULT LayoutCommand_BuiltIn(CommandCall* call) {
  wchar_t path[MAX_PATH] = {};
  if (!WindowLayouts_GetBuiltInPath(static_cast<int>(call->id - kLayoutCommandBuiltInFirst), path, MAX_PATH)) return 1;
  return Frame_LoadLayoutFile(Context(call), path, true);
}

HRESULT LayoutCommand_SaveCurrent(CommandCall* call) {
  const int selected = WindowLayouts_GetSelected();
  if (selected < 0 || WindowLayouts_GetSlotPath(selected).empty()) return 1;
  return Frame_SaveLayoutSlot(Context(call), selected);
}

HRESULT LayoutCommand_ReloadSelected(CommandCall* call) {
  const int selected = WindowLayouts_GetSelected();
  if (selected < 0 || WindowLayouts_GetSlotPath(selected).empty()) return 1;
  return Frame_LoadLayoutSlot(Context(call), selected);
}

HRESULT LayoutCommand_LoadDefault(CommandCall* call) {
  WindowLayouts_SetSelected(-1);
  return Frame_ResetWindowLayout(Context(call));
}

HRESULT LayoutCommand_SaveAs(CommandCall* call) {
  FrameContext* context = Context(call);
  if (WindowLayouts_NameSlotDialog(context ? context->frame : nullptr, context, -1) != IDOK) return 1;
  return LayoutCommand_SaveCurrent(call);
}

HRESULT LayoutCommand_Organize(CommandCall* call) {
  FrameContext* context = Context(call);
  return WindowLayouts_Organize(context ? context->frame : nullptr, context) == IDOK ? S_OK : 1;
}

namespace {

// The tool-window kind that holds the focus; 0 for the main pane (the timeline).
int FocusedKind(const DockManager* docks) {
  HWND focus = GetFocus();
  if (!focus || !docks) return 0;
  for (const DockWindow* w : docks->windows) {
    if (w->window == focus || IsChild(w->window, focus)) return w->kind;
  }
  return 0;
}

}  // namespace

HRESULT ViewCommand_NextWindow(CommandCall* call) {
  FrameContext* context = Context(call);
  if (!context || !context->docks) return 1;
  const int step = call->id == kViewPreviousWindowCommand ? -1 : 1;
  // From the focused kind to the next (previous) existing one; past either end the timeline.
  const int span = kDockLastToolKind + 1;
  // The tool window holding the focus, else the one selected last.
  int kind = GetFocus() ? FocusedKind(context->docks) : context->docks->selectedKind;
  for (int tries = 0; tries < span; ++tries) {
    kind = (kind + step + span) % span;
    if (kind == 0) break;
    DockWindow* w = DockManager_FindKind(context->docks, kind);
    if (!w) continue;
    DockWindow_Activate(w);
    return S_OK;
  }
  if (context->mainPane) SetFocus(context->mainPane);
  DockManager_SelectKind(context->docks, 0);
  return S_OK;
}

HRESULT ViewCommand_MinimizeDock(CommandCall* call) {
  FrameContext* context = Context(call);
  if (!context || !context->docks) return 1;
  Frame_SetDockMinimized(context, !context->layoutValues.dockMinimized);
  return S_OK;
}

HRESULT ViewCommand_DocumentWindow(CommandCall* call) {
  if (!Frame_GetActiveDocumentWindow()) return 1;
  Frame_SendToActiveDocument(WM_SYSCOMMAND, call->id, 0);
  return S_OK;
}

HRESULT ViewCommand_CloseDocuments(CommandCall*) {
  // A document that refuses to close stays active: the loop ends there.
  for (HWND document = Frame_GetActiveDocumentWindow(); document;) {
    SendMessageW(document, WM_CLOSE, 0, 0);
    HWND next = Frame_GetActiveDocumentWindow();
    if (next == document) break;
    document = next;
  }
  return S_OK;
}

BOOL ViewCommand_HasDocumentWindow() {
  FrameContext* context = Frame_GetContext();
  return context && context->docks && context->docks->activeDocument;
}
