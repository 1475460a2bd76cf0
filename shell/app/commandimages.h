// The images of commands that every toolbar, menu and tool window shows: the
// program-wide toolbar image set (filled by the frame's toolbar band,
// shell/frame/frametoolbarimages.h) and the skin bitmap set's glyph strips.
#pragma once

#include <windows.h>
#include <commctrl.h>

struct SkinImageLists;

// The program-wide toolbar image set: the three lists (owned by the skin
// bitmap set), the number of images and the size of one.
struct ToolbarImageSet {
  HIMAGELIST normal;
  HIMAGELIST hot;
  HIMAGELIST disabled;
  int count;
  int width;
  int height;
};
extern ToolbarImageSet g_toolbarImages;

// The skin bitmap set's image lists of the glyph strip built from a resource
// ("MainButtonGlyphs" 400, "DockWinButtons" 412, ...); null when the set has
// no such strip or it holds no image.
const SkinImageLists* SkinGlyphs_ByResource(int resource);
