// One scope panel of the scopes window: a header with the scope's title and
// (for the scopes with modes) a drop-down box with the mode menu, and below it
// the graph frame whose inner area holds the graticule and the plotted data,
// with a read-out of the value under the mouse. Four panels, always in the
// order vectorscope, waveform, histogram, RGB parade, share one scope image;
// a layout row places them.
#pragma once

#include <windows.h>

#include <cstdint>

#include "preview/scopes/scopeanalysis.h"

enum ScopeKind : int32_t { kScopeVectorscope = 0, kScopeWaveform, kScopeHistogramKind, kScopeParade, kScopeKinds };

// Panel flag bits.
constexpr uint32_t kPanelHeader = 1u << 0;
constexpr uint32_t kPanelTitle = 1u << 1;
constexpr uint32_t kPanelBox = 1u << 2;
constexpr uint32_t kPanelModeText = 1u << 3;
constexpr uint32_t kPanelArrow = 1u << 4;
constexpr uint32_t kPanelFrame = 1u << 5;
constexpr uint32_t kPanelGraticule = 1u << 6;
constexpr uint32_t kPanelPlot = 1u << 7;
// Mouse state bits.
constexpr uint32_t kPanelMouseOverBox = 1u << 0;
constexpr uint32_t kPanelMouseBoxPressed = 1u << 1;
constexpr uint32_t kPanelMouseOverGraph = 1u << 2;

// Mode menus of the panels (resource ids) and their titles (string ids).
constexpr int32_t kScopeMenuVectorscope = 349;
constexpr int32_t kScopeMenuWaveform = 352;
constexpr int32_t kScopeMenuHistogram = 355;
constexpr int32_t kScopeNoMenu = -1;

constexpr int32_t kScopeDirtyRects = 6;

struct ScopePanel {
  ScopeKind kind = kScopeVectorscope;
  uint32_t flags = 0;
  uint32_t mouse = 0;
  POINT lastCursor{-1, -1};
  wchar_t title[64] = {};
  int32_t titleLength = 0;
  SIZE titleExtent{};
  int32_t menuId = kScopeNoMenu;
  HMENU menu = nullptr;  // the loaded mode menu (its first sub-menu lists the modes)
  int32_t menuPosition = 0;
  int32_t modeCommand = 0;
  wchar_t modeText[64] = {};
  int32_t modeLength = 0;
  SIZE modeExtent{};
  SIZE widestItem{};  // widest and tallest menu item texts
  RECT panel{}, header{}, titleRect{}, box{}, modeRect{}, arrow{}, boxInterior{}, frame{};
  uint32_t boxEdges = 0;  // BF_* sides of the box that are drawn
  ScopeRect inner;        // A: the inner graph area (inclusive)
  ScopeRect plot;         // P: the plot rectangle (inclusive)
  RECT dirty[kScopeDirtyRects] = {};
  int32_t dirtyCount = 0;
  RECT labelBox{};  // the last label the graticule drew
  wchar_t readout[32] = {};  // the read-out text last drawn
  GraticuleOverlay overlay;
};
