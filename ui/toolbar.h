// The toolbar's skin element ids: the button faces come from the skin only when
// the eight required ids are all set.
#pragma once

#include <cstdint>

class CQzToolBar {
 public:
  static constexpr int kRequiredSkinIds = 8;
  static constexpr int kSkinIds = 11;

  CQzToolBar();
  virtual ~CQzToolBar() = default;

  // 1 when the eight required ids are all set (not -1), else 0.
  int HasSkinElements() const;
  void SetSkinElementId(int slot, int32_t id);
  int32_t SkinElementId(int slot) const;

 private:
  int32_t skinIds_[kSkinIds];
};
