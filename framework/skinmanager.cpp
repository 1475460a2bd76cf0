/*
 * Releases the brushes and the glyph table on destruction, emptying the table before the table
 * itself is destroyed.
 */
#include "framework/skinmanager.h"

CQzSkinManager::CQzSkinManager() = default;

CQzSkinManager::~CQzSkinManager() {
  if (patternBrush_) DeleteObject(patternBrush_);
  for (HBRUSH brush : brushes_)
    if (brush) DeleteObject(brush);
  if (glyphTable_) {
    while (glyphTable_->count > 0) QzList_DeleteList(glyphTable_, 0, 1, 0);
    glyphCount_ = 0;
    glyphRows_ = nullptr;
    QzList_Destroy(glyphTable_);
    glyphTable_ = nullptr;
  }
}
