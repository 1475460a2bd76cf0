#include "skins/wskynvalues.h"

namespace {

LONG gBaseUnitX = 8;
LONG gBaseUnitY = 16;

}  // namespace



void WSkyn_SetDialogBaseUnits(int32_t horizontal, int32_t vertical) {
  InterlockedExchange(&gBaseUnitX, horizontal > 0 ? horizontal : 8);
  InterlockedExchange(&gBaseUnitY, vertical > 0 ? vertical : 16);
}

void WSkyn_GetDialogBaseUnits(int32_t* horizontal, int32_t* vertical) {
  if (horizontal) *horizontal = InterlockedCompareExchange(&gBaseUnitX, 0, 0);
  if (vertical) *vertical = InterlockedCompareExchange(&gBaseUnitY, 0, 0);
}

int32_t CQzWSkynDimension::PixelsAcross() const {
  if (!InDialogUnits()) return Value();
  int32_t x = 8;
  WSkyn_GetDialogBaseUnits(&x, nullptr);
  return MulDiv(Value(), x, 4);
}

int32_t CQzWSkynDimension::PixelsDown() const {
  if (!InDialogUnits()) return Value();
  int32_t y = 16;
  WSkyn_GetDialogBaseUnits(nullptr, &y);
  return MulDiv(Value(), y, 8);
}

RECT* WSkyn_EmptyRect(RECT* rect) {
  if (rect) *rect = RECT{0, 0, 0, 0};
  return rect;
}

