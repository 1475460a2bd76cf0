#include "effectsui/audioeventfx.h"

// Events carry no FX graphs yet: nothing to copy.
HRESULT AudioEventFx_Copy(QZEVENT* destination, const QZEVENT* source) {
  return destination && source ? S_OK : E_POINTER;
}
