// The Track Motion window's property pane: the numbers of the current row at
// the edit cursor in a property grid. Groups: the shadow or glow settings
// (blur, intensity, colour; rows 1 and 2), position and size, orientation,
// rotation with its pivot offset, the keyframe's smoothness and curve, the
// project's stereoscopic camera (lens separation and depth adjustment, shown
// on the position row of a 3-D set), the active view (zoom and offsets) and
// the snapping (grid and rotation step).
// Pixel values are pixels of the project frame. Every change of the set is an
// undo step that follows the grid's edit phases: a value dragged in the
// editor keeps one step open until it is committed or withdrawn.
#pragma once

#include "ui/propgrid/propgrid.h"

struct TrackMotionWindow;

// Group and property ids.
enum : int {
  kTmGroupFx = 1,
  kTmGroupPosition = 2,
  kTmGroupOrientation = 3,
  kTmGroupRotation = 4,
  kTmGroupKeyframe = 5,
  kTmGroupWorkspace = 6,
  kTmGroupSnap = 7,
  kTmGroupCamera = 9,
  kTmPropWidth = 10,
  kTmPropHeight = 11,
  kTmPropDepth = 12,
  kTmPropX = 13,
  kTmPropY = 14,
  kTmPropZ = 15,
  kTmPropRotX = 16,
  kTmPropRotY = 17,
  kTmPropRotZ = 18,
  kTmPropOffX = 19,
  kTmPropOffY = 20,
  kTmPropOffZ = 21,
  kTmPropOrientX = 22,
  kTmPropOrientY = 23,
  kTmPropOrientZ = 24,
  kTmPropSmoothness = 25,
  kTmPropCurve = 26,
  kTmPropZoom = 27,
  kTmPropViewX = 29,
  kTmPropViewY = 30,
  kTmPropViewZ = 31,
  kTmPropGrid = 32,
  kTmPropSnapAngle = 33,
  kTmPropBlur = 34,
  kTmPropIntensity = 35,
  kTmPropColour = 36,
  kTmPropLensSeparation = 42,
  kTmPropDepthAdjust = 43,
};
// The expansion mask kept in the preferences by default: groups 1 to 5.
constexpr uint32_t kTmDefaultGroupMask = 62;

// The pane's groups and rows.
const tQZPROPERTYDESC* TrackMotionPane_Table();

class CTrackMotionPropertyCtrl : public CQzPropertyCtl {
 public:
  explicit CTrackMotionPropertyCtrl(TrackMotionWindow* window);
  ~CTrackMotionPropertyCtrl() override;

  // Re-reads every group (or one) from the set and repaints, unless a value
  // is being dragged.
  void RefreshGroups();
  // Closes a pending edit (committing it) and re-enables the re-reads.
  void EndEdit(bool keepDisplay);
  // The edit dispatcher: a value of `property` from the grid in `phase`
  // (1 changing, 2 committed, 3 withdrawn).
  void ApplyEdit(int property, bool changed, int phase, double value);
  void ApplyColour(bool changed, int phase, const float colour[4]);
  // The groups' expansion as a mask (bit n for group n), and back.
  uint32_t ExpansionMask() const;
  void SetExpansionMask(uint32_t mask);
  // The wheel with the pointer over a view or the strip is theirs.
  LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

  TrackMotionWindow* window;
  bool refreshEnabled = true;
  int editing = 0;  // the property being edited, 0 none
  float editColour[4] = {};

 private:
  void Store(int property, double value);
};
