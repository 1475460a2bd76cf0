// A track header's button shown pressed while what it opens is up: its menu
// (output, record input, automation mode, compositing) or the window it
// brings (track FX, track motion), released when that returns.
#pragma once

#include <cstdint>

struct QZTRACK;
struct TrackViewContext;

class HeaderButtonHold {
 public:
  // Marks `part` of the track's header pressed and paints it so at once.
  HeaderButtonHold(TrackViewContext* ctx, const QZTRACK* track, uint32_t part);
  // The part released and painted again (the track's header looked up anew:
  // the menu's command may have changed the list).
  ~HeaderButtonHold();
  HeaderButtonHold(const HeaderButtonHold&) = delete;
  HeaderButtonHold& operator=(const HeaderButtonHold&) = delete;

  // False when the track has no header to press (the button is not shown).
  bool Held() const { return held_; }

 private:
  TrackViewContext* ctx_;
  const QZTRACK* track_;
  uint32_t part_;
  bool held_ = false;
};
