// FX packages dropped onto the Video Preview's picture: each dragged video
// filter package (kind 5 in the package store) is read from the store and
// applied to the project's video output chain, all of them in one undo step
// (VideoFx_DropPackageOnVideoOutput). A package the store cannot give, or
// whose chain does not read whole, shows the package error box
// (ui/fxpackagebox.h): Yes applies the plug-ins read before the damage (or,
// with none, says that none could be loaded), No removes the package, Cancel
// leaves it out. Transition and media generator packages are not taken.
#pragma once

#include <windows.h>

struct PlugInDrag;
struct QZPROJECT;

// Whether the drag holds a video filter package (by the drag's own record of
// its chain type: the store is read on the drop).
bool PreviewPackages_Offered(const PlugInDrag& drag);
// Applies the drag's packages to the output chain, the boxes over `owner`;
// true when the chain changed.
bool PreviewPackages_Apply(QZPROJECT* project, const PlugInDrag& drag, HWND owner);
