/*
 * Looks glyph strips up by resource number; the first match decides, so an imageless one yields
 * null without a search of later strips.
 */
#include "shell/app/commandimages.h"

#include "skins/skinbitmaps.h"

ToolbarImageSet g_toolbarImages{};

const SkinImageLists* SkinGlyphs_ByResource(int resource) {
  for (int i = 0; i < kSkinGlyphSetCount; ++i) {
    if (SkinBitmaps_GlyphElement(i).resource != resource) continue;
    const SkinImageLists& lists = g_skinBitmaps.glyphs[i];
    return lists.lists[0] && ImageList_GetImageCount(lists.lists[0]) > 0 ? &lists : nullptr;
  }
  return nullptr;
}
