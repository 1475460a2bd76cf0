// What the parts of the Event Pan/Crop window share among themselves: the
// workspace's window procedure, painting, hit testing, mouse editing, keys
// and menus, storing keyframes, and the property pane.
#pragma once

#include <windows.h>

#include "motion/pancropwindow/pancropwindow.h"
#include "kernel/ui/qzmenuchooser.h"

inline int LParamX(LPARAM l) { return static_cast<int>(static_cast<short>(LOWORD(l))); }
inline int LParamY(LPARAM l) { return static_cast<int>(static_cast<short>(HIWORD(l))); }
// Advances each time the window is destroyed; a record fitted under another
// generation is fitted again.
int64_t EventPanCrop_WindowGeneration();

LRESULT CALLBACK Workspace_WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The workspace's map for its current client rectangle.
WorkspaceMap Workspace_Map(EventPanCropWindow* w);
// The extent in square form.
WorkspaceBounds Workspace_SquareExtent(const EventPanCropWindow* w);
void Workspace_Paint(EventPanCropWindow* w, HDC dc, const RECT& client);
void Workspace_Invalidate(EventPanCropWindow* w, bool now);
// Zooms by a factor about a window point (null: the centre).
void Workspace_Zoom(EventPanCropWindow* w, double factor, const POINT* at);
// Fits the frame into the window when the record's stamp is not the window generation.
void Workspace_FitIfNeeded(EventPanCropWindow* w);
void Workspace_FitZoom(EventPanCropWindow* w);

// Fills `hit` for the window point; the code.
int Workspace_HitTest(EventPanCropWindow* w, int x, int y, WorkspaceHit* hit);
void Workspace_UpdateHover(EventPanCropWindow* w, int x, int y, bool force);
void Workspace_SetCursor(EventPanCropWindow* w);
void Workspace_ClearHit(WorkspaceHit* hit);

void Workspace_OnLeftDown(EventPanCropWindow* w, int x, int y);
void Workspace_OnMouseMove(EventPanCropWindow* w, int x, int y);
void Workspace_OnLeftUp(EventPanCropWindow* w, int x, int y);
void Workspace_OnDoubleClick(EventPanCropWindow* w, int x, int y);
void Workspace_OnRightDown(EventPanCropWindow* w, int x, int y);
void Workspace_OnRightUp(EventPanCropWindow* w, int x, int y);
bool Workspace_OnKeyDown(EventPanCropWindow* w, UINT key);
void Workspace_OnKeyUp(EventPanCropWindow* w, UINT key);
// Runs a context menu command (as chosen from the menu) for the hit.
void Workspace_RunMenuCommand(EventPanCropWindow* w, int id, const WorkspaceHit& hit);
// The context menu at a client point; the chosen command is run.
void Workspace_ContextMenu(EventPanCropWindow* w, int x, int y);

// Storing at the editing cursor (position keyframe with x values as stored).
HRESULT Workspace_StorePositionKeyframe(EventPanCropWindow* w, const PanCropPositionKeyframe& k);
// Stores the mask keyframe (its mask taken over); re-reads the cache.
HRESULT Workspace_StoreMaskKeyframe(EventPanCropWindow* w, PanCropMaskKeyframe* k);
// The mask keyframe at the cursor as a private copy the caller edits and
// stores (mask null when there is none yet).
HRESULT Workspace_ReadMaskCopy(EventPanCropWindow* w, PanCropMaskKeyframe* out);
// Limits a move (dx, dy, in the workspace's square units) of the mask's
// selected anchors so that their box, each anchor grown by its longer
// handle, stays inside the extent.
void Workspace_ClampSelectionMove(const Mask& mask, double aspect, const WorkspaceBounds& extent, double* dx, double* dy);
// After a stored edit: the pane, preview and workspace, the refresh flag.
void Workspace_AfterEdit(EventPanCropWindow* w, bool setRefreshFlag);

// The property pane (pancroppane.h): made with the window (control id 1),
// re-read after every change, and gone with the window, its expanded
// sections kept in the window's options.
HWND PanCropPane_Create(EventPanCropWindow* w, HWND parent);
void PanCropPane_Refresh(EventPanCropWindow* w);
void PanCropPane_Destroy(EventPanCropWindow* w);

// What chooses from the context menu in place of the user (tests read the
// real menu and answer a command, 0: none); null takes it back; returns the
// one it replaces.
IQzMenuChooser* Workspace_InstallMenuChooser(IQzMenuChooser* chooser);
