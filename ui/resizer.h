// Dialog layout from a table of entries: each control edge is anchored to the
// dialog, another control or the control's own opposite edge.
#pragma once

#include <windows.h>

#include <cstdint>

enum : int32_t {
  QZRESIZE_FROM_OPPOSITE = 1,  // at a distance from the entry's own opposite edge
  QZRESIZE_FACING = 2,         // against the facing edge of the reference
  QZRESIZE_ALIGN = 3,          // aligned with the same edge of the reference
};
enum : int32_t { QZRESIZE_REF_DIALOG = 0, QZRESIZE_REF_CENTRE = 1 };

struct QZRESIZEEDGE {
  int32_t anchor;     // QZRESIZE_*
  int32_t reference;  // 0 the dialog, 1 centred, else a control id
  int32_t offset;     // declared distance
  int32_t gap;        // distance used in the current layout
  int32_t flags;
};

struct QZRESIZEENTRY {
  int32_t controlId;
  uint32_t hideRank;  // 0: never collapsed; collapsed only for a neighbour of lower rank
  int32_t minWidth, minHeight;
  QZRESIZEEDGE left, top, right, bottom;
  int32_t flags;
  int32_t placedLeft, placedTop, placedRight, placedBottom;
  int32_t leftSettled, topSettled, rightSettled, bottomSettled;
  HWND window;
  int32_t shown;
};

class CQzResizer {
 public:
  // Room checks before P's edge is placed against reference Q: 1 to go on (with
  // the gap as returned), 0 to wait for a later pass. Q is collapsed and hidden
  // when P would otherwise lose its minimum size and Q ranks above P.
  static int MakeRoomLeft(QZRESIZEENTRY* p, QZRESIZEENTRY* q, int32_t* gap);
  static int MakeRoomTop(QZRESIZEENTRY* p, QZRESIZEENTRY* q, int32_t* gap);
  static int MakeRoomRight(QZRESIZEENTRY* p, QZRESIZEENTRY* q, int32_t* gap);
  static int MakeRoomBottom(QZRESIZEENTRY* p, QZRESIZEENTRY* q, int32_t* gap);
  // The offsets of edges anchored to the dialog or another control, per axis.
  static void GetFixedMargins(const QZRESIZEENTRY* entry, int32_t* across, int32_t* down);
};
