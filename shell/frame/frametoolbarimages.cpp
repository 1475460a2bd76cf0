#include "shell/frame/frametoolbarimages.h"

#include "skins/skinbitmaps.h"
#include "shell/frame/frametoolbar.h"
#include "ui/toolbars/commandbuttons.h"
#include "ui/toolbars/toolbarhelpers.h"

namespace {

constexpr int kMainButtonStripResource = 400;  // the skin's "MainButtonGlyphs"
// Strips of the button tables' image coding that the loaded lists hold.
constexpr int kScriptEditorStrip = 3;
constexpr int kScriptCommandStrip = 5;
// No music generator host is built: its button is taken out of the tables.
constexpr BOOL kMusicGeneratorAvailable = FALSE;

}  // namespace

void FrameToolbarImages_Load(HWND) {
  g_toolbarImages = ToolbarImageSet{};
  if (const SkinImageLists* main = SkinGlyphs_ByResource(kMainButtonStripResource)) {
    g_toolbarImages.normal = main->lists[0];
    g_toolbarImages.hot = main->lists[1];
    g_toolbarImages.disabled = main->lists[2];
    g_toolbarImages.count = ImageList_GetImageCount(main->lists[0]);
    ImageList_GetIconSize(main->lists[0], &g_toolbarImages.width, &g_toolbarImages.height);
  }
  Toolbar_SetSharedImageLists(g_toolbarImages.normal, g_toolbarImages.hot, g_toolbarImages.disabled);
  // Coded indices of a strip whose base is 0 stay coded (and draw nothing).
  int bases[kCommandStripCount + 1] = {};
  if (g_toolbarImages.normal) {
    bases[kScriptEditorStrip] = g_skinBitmaps.firstScriptGlyph;
    bases[kScriptCommandStrip] = g_skinBitmaps.firstCustomGlyph;
  }
  MainToolbar_FixButtonTables(bases, kMusicGeneratorAvailable);
  FrameToolbar_AttachImages();
}

void FrameToolbarImages_Release() {
  Toolbar_SetSharedImageLists(nullptr, nullptr, nullptr);
  g_toolbarImages = ToolbarImageSet{};
  FrameToolbar_AttachImages();
}
