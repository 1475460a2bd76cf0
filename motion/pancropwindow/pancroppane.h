// The Event Pan/Crop window's property pane: every value of the keyframe at
// the editing cursor and of the workspace in a property grid. The position
// row shows the crop (Position, Rotation, Keyframe interpolation), the
// event's Source switches and the Workspace; the mask row the centre of the
// selected anchors (Position), the selected path's attributes (Path) and the
// Workspace. Values are source pixels. A value typed in is one undo step; a
// value dragged or spun keeps one step open until its editor closes (and is
// rolled back when the edit is withdrawn); the zoom is no part of the undo.
#pragma once

#include <cstdint>

#include "ui/propgrid/propgrid.h"

struct EventPanCropWindow;

// Section ids.
enum : int {
  kPcSectionPosition = 1,
  kPcSectionRotation = 2,
  kPcSectionKeyframe = 3,
  kPcSectionMaskPosition = 4,
  kPcSectionPath = 6,
  kPcSectionSource = 7,
  kPcSectionWorkspace = 8,
};
// Item ids.
enum : int {
  kPcItemWidth = 10,
  kPcItemHeight = 11,
  kPcItemCentreX = 12,
  kPcItemCentreY = 13,
  kPcItemAngle = 14,
  kPcItemPivotX = 15,
  kPcItemPivotY = 16,
  kPcItemSmoothness = 17,
  kPcItemMaskX = 18,
  kPcItemMaskY = 19,
  kPcItemMode = 25,
  kPcItemAntiAlias = 26,
  kPcItemOpacity = 27,
  kPcItemFeatherType = 28,
  kPcItemFeather = 29,
  kPcItemMaintainAspect = 30,
  kPcItemStretch = 31,
  kPcItemZoom = 32,
  kPcItemOffsetX = 33,
  kPcItemOffsetY = 34,
  kPcItemGrid = 35,
};

// The bit of a section in the window's expanded-sections word.
int PanCropPane_SectionBit(int section);
// The sections of each layout as a mask of those bits.
constexpr int32_t kPcPositionLayoutBits = 0x187;  // sections 1, 2, 3, 7, 8
constexpr int32_t kPcMaskLayoutBits = 0x148;      // sections 4, 6, 8 (bits 3, 6, 8)

class CPanCropPropertyCtrl : public CQzPropertyCtl {
 public:
  explicit CPanCropPropertyCtrl(EventPanCropWindow* window);
  ~CPanCropPropertyCtrl() override;

  // Installs the layout of the window's current row (when it is not the one
  // shown), keeping the outgoing layout's expanded sections, and re-reads
  // every section unless a value is being edited.
  void Update();
  // The shown layout's expanded sections into the window's options.
  void ReadBackExpansion();
  // A changed value of item `id` in the grid's change kind.
  void ApplyChange(int id, int kind, double value);
  // Closes a pending edit, committing it.
  void EndEdit();
  // The wheel with the pointer over the workspace or the strip is theirs.
  LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

  EventPanCropWindow* window;
  int shownLayout = -1;  // 0 position, 1 mask
  int editing = 0;       // the item whose edit keeps an undo step open
};
