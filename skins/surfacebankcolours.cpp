#include "skins/surfacebankcolours.h"

#include "skins/skincolours.h"

COLORREF ControlSurface_GetBankColor(int group) {
  const int index = ((group % kStripeColourCount) + kStripeColourCount) % kStripeColourCount;
  // A stripe colour may name a UI colour slot; the colour it stands for is given.
  const COLORREF stripe = SkinColors_LiveSet().stripes[index];
  return (stripe & kUiColourReference) ? QzGetSysColor(stripe) : stripe;
}
