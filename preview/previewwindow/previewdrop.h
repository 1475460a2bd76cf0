// Video effects dropped onto the Video Preview's picture: the plug-ins of a
// plug-in drag (from the plug-in explorer or the effect browser) that are
// video effects or generators go to the end of the project's video output FX
// chain as one undo step, and the video FX window opens on the chain; the
// drag's video filter packages are applied to the chain as one step of their
// own (preview/previewwindow/previewpackagedrop.h). The window then shows the
// frame at the cursor again. Transitions, compositors, folders, transition
// and generator packages are refused (the pointer shows that nothing is
// dropped); a package's plug-ins come with their package, not loose.
// Files and other drags go on to the target the program installs (the frame's
// file drop), as they would without the picture's own target.
#pragma once

#include <windows.h>
#include <ole2.h>

struct VideoPreviewWindow;

// The drop target of the preview window's picture, from its creation to its end.
void PreviewDrop_Register(VideoPreviewWindow* w, HWND picture);
void PreviewDrop_Revoke(HWND picture);
// Where the other drags over the picture go, installed at start-up
// (shell/startup/programservices.cpp). Without one they are refused.
class IPreviewDropFallback {
 public:
  // The target they go to (null: none just now).
  virtual IDropTarget* Target() = 0;

 protected:
  ~IPreviewDropFallback() = default;
};
// Installs the fallback (null takes it back); returns the previous one.
IPreviewDropFallback* PreviewDrop_InstallFallback(IPreviewDropFallback* fallback);
