// Image statistics and alpha preparation of DIBs.
#pragma once

#include <windows.h>

#include "kernel/dib/qzdib.h"

// Minimum, maximum and mean of each of the three colour channels (blue, green,
// red in memory order), as fractions of full scale (0.0 to 1.0).
struct QZDIBSTATS {
  double minimum[3];
  double maximum[3];
  double mean[3];
};

// Statistics of a 24- or 32-bit DIB. E_POINTER for null, E_INVALIDARG for an
// empty image or another pixel size.
HRESULT QzDibStats(const QZDIB* dib, QZDIBSTATS* stats);
// Premultiplies the colour of a 32-bit DIB by its alpha. E_INVALIDARG for other pixel sizes.
HRESULT QzDibPrepAlpha(QZDIB* dib);
