/*
 * Decides whether one control's edge fits next to a neighbour, and collapses the neighbour when it
 * does not. The Axis tables hold pointers to members, so one leading and one trailing check serve
 * all four MakeRoom methods. The settled flags tell the checks which edges already have a
 * position.
 */
#include "ui/resizer.h"

namespace {

// One axis of an entry, so both checks serve both axes.
struct Axis {
  int32_t QZRESIZEENTRY::*lead;
  int32_t QZRESIZEENTRY::*trail;
  int32_t QZRESIZEENTRY::*leadSettled;
  int32_t QZRESIZEENTRY::*trailSettled;
  int32_t QZRESIZEENTRY::*minSize;
  QZRESIZEEDGE QZRESIZEENTRY::*leadEdge;
  QZRESIZEEDGE QZRESIZEENTRY::*trailEdge;
};

const Axis kAcross{&QZRESIZEENTRY::placedLeft, &QZRESIZEENTRY::placedRight, &QZRESIZEENTRY::leftSettled,
                   &QZRESIZEENTRY::rightSettled, &QZRESIZEENTRY::minWidth, &QZRESIZEENTRY::left,
                   &QZRESIZEENTRY::right};
const Axis kDown{&QZRESIZEENTRY::placedTop, &QZRESIZEENTRY::placedBottom, &QZRESIZEENTRY::topSettled,
                 &QZRESIZEENTRY::bottomSettled, &QZRESIZEENTRY::minHeight, &QZRESIZEENTRY::top,
                 &QZRESIZEENTRY::bottom};

// P's leading edge goes after Q's trailing edge.
int MakeRoomLeading(const Axis& a, QZRESIZEENTRY* p, QZRESIZEENTRY* q, int32_t* gap) {
  // Only a strictly higher rank gives way, so rank 0 is never collapsed and equal ranks leave each
  // other alone.
  if (q->hideRank <= p->hideRank) return 1;
  if (!(q->*a.trailSettled)) return 0;
  // Until p's far edge is settled its size cannot be judged, so the placement goes on.
  if (!(p->*a.trailSettled)) return 1;
  // With p ending at 100, a gap of 7, a minimum of 40 and q spanning 10 to 60, only 33 remain: q
  // shrinks to nothing at 10 and the gap becomes 0.
  if (p->*a.trail - (p->*a.leadEdge).gap - q->*a.trail >= p->*a.minSize) return 1;
  if (!(q->*a.leadSettled)) return 0;
  *gap = 0;
  q->*a.trail = q->*a.lead;
  q->*a.leadSettled = 1;
  q->*a.trailSettled = 1;
  q->shown = 0;
  return 1;
}

// P's trailing edge goes before Q's leading edge.
int MakeRoomTrailing(const Axis& a, QZRESIZEENTRY* p, QZRESIZEENTRY* q, int32_t* gap) {
  if (q->hideRank <= p->hideRank) return 1;
  if (!(q->*a.leadSettled)) return 0;
  if (!(p->*a.leadSettled)) return 1;
  if (q->*a.lead - (p->*a.trailEdge).gap - p->*a.lead >= p->*a.minSize) return 1;
  if (!(q->*a.trailSettled)) return 0;
  *gap = 0;
  // Here q folds onto its trailing edge, which frees its whole extent for p.
  q->*a.lead = q->*a.trail;
  q->*a.leadSettled = 1;
  q->*a.trailSettled = 1;
  q->shown = 0;
  return 1;
}

int32_t FixedOffset(const QZRESIZEEDGE& edge) {
  // An edge placed from its own opposite edge describes a size, not a margin, and counts 0.
  // Offsets of 7 to the dialog on the left and right give 14 across.
  const bool anchored = edge.anchor == QZRESIZE_FACING || edge.anchor == QZRESIZE_ALIGN;
  return anchored && edge.reference != QZRESIZE_REF_CENTRE ? edge.offset : 0;
}

}  // namespace

int CQzResizer::MakeRoomLeft(QZRESIZEENTRY* p, QZRESIZEENTRY* q, int32_t* gap) { return MakeRoomLeading(kAcross, p, q, gap); }
int CQzResizer::MakeRoomTop(QZRESIZEENTRY* p, QZRESIZEENTRY* q, int32_t* gap) { return MakeRoomLeading(kDown, p, q, gap); }
int CQzResizer::MakeRoomRight(QZRESIZEENTRY* p, QZRESIZEENTRY* q, int32_t* gap) { return MakeRoomTrailing(kAcross, p, q, gap); }
int CQzResizer::MakeRoomBottom(QZRESIZEENTRY* p, QZRESIZEENTRY* q, int32_t* gap) { return MakeRoomTrailing(kDown, p, q, gap); }

void CQzResizer::GetFixedMargins(const QZRESIZEENTRY* entry, int32_t* across, int32_t* down) {
  int32_t x = 0, y = 0;
  if (entry) {
    x = FixedOffset(entry->left) + FixedOffset(entry->right);
    y = FixedOffset(entry->top) + FixedOffset(entry->bottom);
  }
  if (across) *across = x;
  if (down) *down = y;
}
