// Drags out of the plug-in explorer and drops into it. A drag of selected
// entries becomes an OLE drag whose data object carries the plug-in drag
// format (ui/plugindragformat.h): plug-ins, FX packages with their plug-ins
// and saved states, and media generators as new generated media. The window
// takes drops itself: entries of its own tree moved into a folder, and, in
// the chooser, plug-ins inserted into the chain or a package loaded into it.
#pragma once

#include <windows.h>
#include <ole2.h>

#include "kernel/ui/qzexplorerctl.h"
#include "ui/plugindragformat.h"

struct PlugInExplorer;

// The explorer control's drag notifications.
LRESULT PlugInExplorer_OnDragNotify(PlugInExplorer* window, QzExpNotify* notify);
// Builds the drag of the items (ExplorerItem* of the window's tree); FALSE when nothing can be dragged.
BOOL PlugInExplorer_BuildDrag(PlugInExplorer* window, const tQZLIST* items, PlugInDrag* drag);
// Ends a drag the window runs (nothing when none runs).
void PlugInExplorer_EndDrag(PlugInExplorer* window);
// Registers the window's own drop target on its inner window.
HRESULT PlugInExplorer_RegisterDropTarget(PlugInExplorer* window);
void PlugInExplorer_RevokeDropTarget(PlugInExplorer* window);
// The window's drop target (a reference is added), for drags driven in process.
IDropTarget* PlugInExplorer_GetDropTarget(PlugInExplorer* window);

// Runs an OLE drag in place of DoDragDrop while installed (tests drive the
// targets themselves); null takes it back; returns the one it replaces.
struct IPlugInDragRunner {
  virtual HRESULT Run(IDataObject* data, IDropSource* source, DWORD allowed, DWORD* effect) = 0;

 protected:
  ~IPlugInDragRunner() = default;
};
IPlugInDragRunner* PlugInExplorer_InstallDragRunner(IPlugInDragRunner* runner);

// Runs a drag of the records out of any window of the program through the
// runner (the explorer's drop source: a button released drops, Escape
// cancels); the drop effect, DROPEFFECT_NONE when nothing could be dragged.
DWORD PlugInDrag_Run(const PlugInDrag& drag);

// Modes of the window's drop handling.
enum : int { kExpDropOver = 0, kExpDropLeave = 1, kExpDropDrop = 3 };
// Over: the cursor (16 accepted, 32648 refused); drop: 1.
LRESULT PlugInExplorer_OnDragOverOrDrop(PlugInExplorer* window, const PlugInDrag* drag, POINT screen, int mode);
