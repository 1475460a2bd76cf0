/*
 * Runs the room checks and the margin sum of CQzResizer on hand-filled entries, with no window or
 * dialog behind them. A room test settles the edges a check reads, calls it with the gap between P
 * and its neighbour Q, then looks at the return value, the gap and Q. A result of 1 lets the
 * layout go on and 0 makes it wait for an edge. When P lacks room and Q has the higher rank, Q is
 * folded to zero size and hidden, and the gap is given up too.
 */
#include "ui/resizer.h"

#include <gtest/gtest.h>

namespace {

// Zeroing leaves all edges unsettled at position 0, so a test sets only what its check should see.
// The entry starts shown so that a collapse is visible as a change.
QZRESIZEENTRY Entry(uint32_t rank, int32_t minWidth, int32_t minHeight) {
  QZRESIZEENTRY e{};
  e.hideRank = rank;
  e.minWidth = minWidth;
  e.minHeight = minHeight;
  e.shown = 1;
  return e;
}

TEST(ResizerRoom, LeftCheckCollapsesANarrowingNeighbourOfHigherRank) {
  QZRESIZEENTRY p = Entry(0, 50, 0), q = Entry(1, 0, 0);
  p.placedRight = 200;
  p.rightSettled = 1;
  p.left.gap = 4;
  q.placedLeft = 100;
  q.placedRight = 150;
  q.leftSettled = q.rightSettled = 1;
  int32_t gap = 4;
  // The room is 200 - 4 - 150 = 46, short of 50. Q folds onto its left edge, the one away from P,
  // which frees its whole width.
  EXPECT_EQ(1, CQzResizer::MakeRoomLeft(&p, &q, &gap));
  EXPECT_EQ(0, gap);
  EXPECT_EQ(100, q.placedRight);
  EXPECT_EQ(100, q.placedLeft);
  EXPECT_EQ(0, q.shown);

  // With exactly enough room nothing changes.
  QZRESIZEENTRY q2 = Entry(1, 0, 0);
  q2.placedLeft = 100;
  q2.placedRight = 150;
  q2.leftSettled = q2.rightSettled = 1;
  p.minWidth = 46;
  gap = 4;
  EXPECT_EQ(1, CQzResizer::MakeRoomLeft(&p, &q2, &gap));
  EXPECT_EQ(4, gap);
  EXPECT_EQ(150, q2.placedRight);
  EXPECT_EQ(1, q2.shown);
}

TEST(ResizerRoom, RightCheckCollapsesAtTheNeighboursRightEdge) {
  QZRESIZEENTRY p = Entry(0, 50, 0), q = Entry(1, 0, 0);
  p.placedLeft = 250;
  p.leftSettled = 1;
  p.right.gap = 4;
  q.placedLeft = 300;
  q.placedRight = 380;
  q.leftSettled = q.rightSettled = 1;
  int32_t gap = 4;
  // Here the room is 300 - 4 - 250 = 46 against 50, and the edge away from P is Q's right one.
  EXPECT_EQ(1, CQzResizer::MakeRoomRight(&p, &q, &gap));
  EXPECT_EQ(0, gap);
  EXPECT_EQ(380, q.placedLeft);
  EXPECT_EQ(0, q.shown);
}

TEST(ResizerRoom, TopAndBottomChecksUseHeights) {
  QZRESIZEENTRY p = Entry(0, 0, 30), q = Entry(2, 0, 0);
  p.placedBottom = 100;
  p.bottomSettled = 1;
  p.top.gap = 2;
  q.placedTop = 50;
  q.placedBottom = 80;
  q.topSettled = q.bottomSettled = 1;
  int32_t gap = 2;
  EXPECT_EQ(1, CQzResizer::MakeRoomTop(&p, &q, &gap));  // 100 - 2 - 80 = 18 < 30
  EXPECT_EQ(50, q.placedBottom);
  EXPECT_EQ(0, q.shown);

  QZRESIZEENTRY p2 = Entry(0, 0, 10), q2 = Entry(2, 0, 0);
  p2.placedTop = 10;
  p2.topSettled = 1;
  p2.bottom.gap = 2;
  q2.placedTop = 40;
  q2.placedBottom = 60;
  q2.topSettled = q2.bottomSettled = 1;
  gap = 2;
  EXPECT_EQ(1, CQzResizer::MakeRoomBottom(&p2, &q2, &gap));  // 40 - 2 - 10 = 28 >= 10
  EXPECT_EQ(2, gap);
  EXPECT_EQ(1, q2.shown);
}

TEST(ResizerRoom, EqualRankNeverCollapsesAndUnsettledEdgesWait) {
  QZRESIZEENTRY p = Entry(1, 500, 500), q = Entry(1, 0, 0);
  q.leftSettled = q.rightSettled = 1;
  p.rightSettled = 1;
  int32_t gap = 3;
  for (auto check : {&CQzResizer::MakeRoomLeft, &CQzResizer::MakeRoomRight, &CQzResizer::MakeRoomTop,
                     &CQzResizer::MakeRoomBottom}) {
    EXPECT_EQ(1, check(&p, &q, &gap));
    EXPECT_EQ(3, gap);
    EXPECT_EQ(1, q.shown);
  }
  // Facing edge of Q not settled: wait, change nothing.
  QZRESIZEENTRY high = Entry(5, 0, 0);
  // The 7 is a marker: a check that has to wait must not have moved this edge.
  high.placedLeft = 7;
  EXPECT_EQ(0, CQzResizer::MakeRoomLeft(&p, &high, &gap));
  EXPECT_EQ(0, CQzResizer::MakeRoomRight(&p, &high, &gap));
  EXPECT_EQ(3, gap);
  EXPECT_EQ(7, high.placedLeft);
  EXPECT_EQ(1, high.shown);
  // P's own far edge not settled yet: go on without a check.
  QZRESIZEENTRY p3 = Entry(0, 500, 0);
  high.rightSettled = 1;
  EXPECT_EQ(1, CQzResizer::MakeRoomLeft(&p3, &high, &gap));
  EXPECT_EQ(1, high.shown);
  // Not enough room but Q's own leading edge unplaced: wait.
  p3.rightSettled = 1;
  // P's right edge is at 0, so there is no room for 500, but a collapse would need Q's left edge
  // as its target.
  EXPECT_EQ(0, CQzResizer::MakeRoomLeft(&p3, &high, &gap));
}

TEST(ResizerMargins, OnlyAnchoredUncentredEdgesCount) {
  QZRESIZEENTRY e{};
  e.left = {QZRESIZE_FACING, QZRESIZE_REF_DIALOG, 7, 0, 0};
  e.right = {QZRESIZE_ALIGN, 1234, 5, 0, 0};
  e.top = {QZRESIZE_FACING, QZRESIZE_REF_CENTRE, 9, 0, 0};
  e.bottom = {QZRESIZE_FROM_OPPOSITE, 20, 20, 0, 0};
  int32_t across = -1, down = -1;
  // Across is 7 + 5 = 12. The top hangs on the centre and the bottom on its opposite edge, so down
  // is 0, and the -1 shows that it was written.
  CQzResizer::GetFixedMargins(&e, &across, &down);
  EXPECT_EQ(12, across);
  EXPECT_EQ(0, down);
}

}  // namespace
