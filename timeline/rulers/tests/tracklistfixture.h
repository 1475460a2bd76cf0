// The main timeline's track list driven as a user drives it: the fixture of
// the track list's tests, with four tracks (audio, video, audio, video).
#pragma once

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "model/core/track.h"
#include "timeline/edit/tests/maintimelinefixture.h"
#include "timeline/rulers/trackheader.h"
#include "timeline/rulers/tracklist.h"
#include "timeline/view/trackviewwindow.h"

namespace tracklist_test {

using namespace edit_test;

inline int Mid(long a, long b) { return static_cast<int>((a + b) / 2); }
inline POINT Centre(const RECT& r) { return POINT{Mid(r.left, r.right), Mid(r.top, r.bottom)}; }

class TrackListTest : public MainTimelineTest {
 protected:
  // The tracks the timeline starts with.
  virtual std::initializer_list<int> TrackTypes() const {
    static const std::initializer_list<int> kTypes = {QZTRACK_AUDIO, QZTRACK_VIDEO, QZTRACK_AUDIO, QZTRACK_VIDEO};
    return kTypes;
  }
  void SetUp() override {
    MainTimelineTest::SetUp();
    MakeTimeline(TrackTypes());
    state = TrackList_GetState(ctx);
    ASSERT_NE(state, nullptr);
    Pump();
  }

  // The real cursor goes with every message: Wine sends a move at the real
  // cursor when a tooltip window appears, which would otherwise leave the
  // pressed button or the dragged slider.
  void Mouse(UINT message, int x, int y, WPARAM keys = 0) {
    POINT screen = {x, y};
    ClientToScreen(window, &screen);
    SetCursorPos(screen.x, screen.y);
    MainTimelineTest::Mouse(message, x, y, keys);
  }
  void Click(int x, int y, WPARAM keys = 0) {
    Mouse(WM_MOUSEMOVE, x, y, keys);
    Mouse(WM_LBUTTONDOWN, x, y, keys | MK_LBUTTON);
    Mouse(WM_LBUTTONUP, x, y, keys);
  }
  void Drag(int x0, int y0, int x1, int y1, WPARAM keys = 0) {
    Mouse(WM_MOUSEMOVE, x0, y0, keys);
    Mouse(WM_LBUTTONDOWN, x0, y0, keys | MK_LBUTTON);
    const int steps = std::max({std::abs(x1 - x0) / 8, std::abs(y1 - y0) / 8, 2});
    for (int i = 1; i <= steps; ++i)
      Mouse(WM_MOUSEMOVE, x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps, keys | MK_LBUTTON);
    Mouse(WM_LBUTTONUP, x1, y1, keys);
  }
  HeaderLayout* Header(int i) { return TrackList_HeaderAt(ctx, i); }
  void ClickAt(POINT p, WPARAM keys = 0) { Click(p.x, p.y, keys); }
  uint32_t PartAt(POINT p) { return TrackList_HitTest(ctx, ctx->panes[kPaneTrackList], p.x, p.y); }
  bool IsSelected(int i) { return (Track(i)->flags & QZTRACK_F_SELECTED) != 0; }
  std::vector<int> SelectedRows() {
    std::vector<int> rows;
    for (int i = 0; i < project->tracks->count; ++i)
      if (IsSelected(i)) rows.push_back(i);
    return rows;
  }
  void Select(std::initializer_list<int> rows) {
    for (int i = 0; i < project->tracks->count; ++i) Track(i)->flags &= ~QZTRACK_F_SELECTED;
    for (int r : rows) Track(r)->flags |= QZTRACK_F_SELECTED;
  }
  std::vector<int32_t> Ids() {
    std::vector<int32_t> ids;
    for (int i = 0; i < project->tracks->count; ++i) ids.push_back(Track(i)->id);
    return ids;
  }
  void KeyToList(UINT key) {
    TrackView_SetFocusPane(ctx, kPaneTrackList);
    Key(key);
  }

  TrackListState* state = nullptr;
};

}  // namespace tracklist_test
