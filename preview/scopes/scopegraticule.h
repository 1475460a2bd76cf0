// The scale each scope draws into its panel's inner graph area of the scope
// image: rings, axes and colour-bar targets of the vectorscope, IRE lines and
// bar marks of the waveform, code-value lines of the histogram and the parade,
// with their labels. Drawing the graticule also fixes the panel's plot
// rectangle. Redrawn when the layout, size, settings or mode change, never per
// frame.
#pragma once

#include <windows.h>

#include "preview/scopes/scopeanalysis.h"
#include "preview/scopes/scopepanel.h"

// The device context of the scope image prepared for graticules and read-outs:
// transparent text in the text colour and the UI font. Restores on destruction.
class ScopeTextContext {
 public:
  explicit ScopeTextContext(HDC dc, COLORREF text = kScopeText);
  ~ScopeTextContext();
  ScopeTextContext(const ScopeTextContext&) = delete;
  ScopeTextContext& operator=(const ScopeTextContext&) = delete;

 private:
  HDC dc_;
  HGDIOBJ oldFont_;
  COLORREF oldColour_;
  int oldMode_;
};

// Draws the panel's graticule (when its graticule area is present); with
// `fill` the inner area is cleared to the background first. `dc` is the scope
// image's memory context.
void ScopeGraticule_Draw(ScopePanel* panel, HDC dc, const ScopeImage& image, const ScopeSettings& settings,
                         bool fill);

// Where a vectorscope plot puts a colour (the same formula the plot uses).
void ScopeGraticule_VectorTarget(const ScopeRect& area, const ScopeSettings& settings, double r, double g, double b,
                                 double* tx, double* ty);
