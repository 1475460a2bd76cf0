/*
 * Builds the colour sets for the pan/crop workspace and the model view from the skin's named
 * colours. Each named colour is read from the live set at the time of the call and nothing is
 * cached, so a caller must ask again after the colours change. The pan/crop handles alone depend
 * on whether the skin is on.
 */
#include "motion/common/motioncolours.h"

#include "skins/skincolours.h"
#include "ui/skinlook.h"

namespace {

constexpr COLORREF kPureYellow = RGB(255, 255, 0);
constexpr COLORREF kPureBlue = RGB(0, 0, 255);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// A named colour of the live set; a reference to a UI colour slot is resolved.
COLORREF Named(int index) {
  // The index is not checked, so it must be a valid slot of the named colours.
  const COLORREF value = SkinColors_LiveSet().named[index];
  return (value & kUiColourReference) ? QzGetSysColor(value) : value;
}

}  // namespace

PanCropWorkspaceColours MotionColours_PanCropWorkspace() {
  PanCropWorkspaceColours c{};
  c.background = Named(kColourEvtPanCropWorkspaceBk);
  c.frameLine = Named(kColourEvtPanCropWorkspaceMajorGrid);
  c.gridDot = Named(kColourEvtPanCropWorkspaceMinorGrid);
  c.pictureBorder = Named(kColourEvtPanCropWorkspaceVidOutline);
  c.noPictureForeground = Named(kColourEvtPanCropWorkspaceTextNoData);
  c.noPictureBackground = Named(kColourEvtPanCropWorkspaceBkNoData);
  // Without the program's skin the handles take the system's selection colours.
  if (Skin_IsOn(QZSKIN_ON)) {
    c.handleA = Named(kColourEvtPanCropWorkspaceHighlight);
    c.handleB = Named(kColourEvtPanCropWorkspaceHighlightAlt);
  } else {
    c.handleA = GetSysColor(COLOR_HIGHLIGHT);
    c.handleB = GetSysColor(COLOR_HIGHLIGHTTEXT);
  }
  // Derived from the final handle colours, so that the two differ: a pure yellow handle A gets
  // white, a black handle B gets blue.
  c.highA = c.handleA == kPureYellow ? kWhite : kPureYellow;
  c.highB = c.handleB == kBlack ? kPureBlue : kBlack;
  return c;
}

ModelViewColours MotionColours_ModelView() {
  return {Named(kColourTrackMotionWorkspaceBk), Named(kColourTrackMotionWorkspaceOutline),
          Named(kColourTrackMotionWorkspaceGrayText), Named(kColourTrackMotionWorkspaceBtnText)};
}
