#include "ui/toolbar.h"

CQzToolBar::CQzToolBar() {
  for (int32_t& id : skinIds_) id = -1;
}

int CQzToolBar::HasSkinElements() const {
  for (int i = 0; i < kRequiredSkinIds; ++i)
    if (skinIds_[i] == -1) return 0;
  return 1;
}

void CQzToolBar::SetSkinElementId(int slot, int32_t id) {
  if (slot >= 0 && slot < kSkinIds) skinIds_[slot] = id;
}

int32_t CQzToolBar::SkinElementId(int slot) const { return slot >= 0 && slot < kSkinIds ? skinIds_[slot] : -1; }
