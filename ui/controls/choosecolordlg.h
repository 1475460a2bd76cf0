// The system's colour dialog for a colour control's swatch: starts from the
// colour, fully open, centred on its owner, with sixteen custom colours kept
// in a settings value (or, without a settings key, for the program's run).
#pragma once

#include <windows.h>

#include "kernel/base/qzmetric.h"
#include "ui/images/dibblend.h"

constexpr int kQzCustomColoursMetric = 8001;
constexpr int kQzCustomColourCount = 16;
constexpr int kQzChooseColorChosen = 1;
constexpr int kQzChooseColorCancelled = 2;

class CQzChooseColorDlg {
 public:
  explicit CQzChooseColorDlg(const tQZDIBPIXEL& colour, HQZMETRIC settings = nullptr)
      : colour_(colour), settings_(settings) {}
  // kQzChooseColorChosen with the colour (opaque) taken, else kQzChooseColorCancelled.
  int Run(HWND owner);
  const tQZDIBPIXEL& Colour() const { return colour_; }

 private:
  tQZDIBPIXEL colour_;
  HQZMETRIC settings_;
};

// The custom colours used when no settings key is given (all black at start).
COLORREF* QzChooseColor_ProgramCustomColours();
