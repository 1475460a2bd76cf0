// Delete after a click on any point of a track's header: the user selects an
// event in the event area (which takes the keys), then clicks a header's
// button, slider, meter, label or edge, and Delete deletes the selected
// tracks (the focus track), not the selected event alone. Every part of an audio and a video header is
// clicked; a part whose click opens a menu is asked for its focus pane.
#include <map>
#include <string>

#include "timeline/headers/tests/tracklistfixture.h"

namespace {

using namespace tracklist_test;

class TrackHeaderFocusTest : public TrackListTest {
 protected:
  // One point of each part of the row's header, its splitter edge included.
  std::map<uint32_t, POINT> PartsOf(int row) {
    std::map<uint32_t, POINT> parts;
    const HeaderLayout* header = Header(row);
    const TrackViewPane& pane = *ctx->panes[kPaneTrackList];
    if (!header) return parts;
    for (int y = header->body.top; y < header->body.bottom; ++y)
      for (int x = pane.rect.left; x <= pane.rect.right; ++x) {
        const uint32_t part = PartAt(POINT{x, y});
        if (part && !parts.count(part)) parts[part] = POINT{x, y};
      }
    return parts;
  }
  // Parts whose click opens a menu or a window of its own.
  static bool OpensMenu(uint32_t part) {
    switch (part) {
      case kPartOutput: case kPartInput: case kPartCompositingMode: case kPartParentCompositing:
      case kPartSliderMode: case kPartAutomationSettings: case kPartTrackFx: case kPartParameterButton:
      case kPartParameterMenu: case kPartTrackMotion: case kPartParentMotion:
        return true;
      default:
        return false;
    }
  }
  int EventsInProject() {
    int n = 0;
    for (int i = 0; i < project->tracks->count; ++i) n += EventCount(i);
    return n;
  }
};

TEST_F(TrackHeaderFocusTest, DeleteAfterAClickOnAnyPartOfAHeaderDeletesTheTrack) {
  AddEvent(2, 0, 2 * kSecond);
  const int32_t eventTrack = Track(2)->id;
  int clicked = 0;
  for (int row : {0, 1}) {
    const std::map<uint32_t, POINT> parts = PartsOf(row);
    ASSERT_GE(parts.size(), 8u) << "row " << row;
    for (const auto& [part, at] : parts) {
      const std::string where = "row " + std::to_string(row) + " part " + std::to_string(part) + " at " +
                                std::to_string(at.x) + "," + std::to_string(at.y);
      // The event selected by a click in the event area, which takes the keys.
      Click(X(kSecond), RowY(2));
      ASSERT_EQ(TrackView_GetFocusPane(ctx), kPaneEventArea) << where;
      if (OpensMenu(part)) {
        TrackView_HitTest(ctx, at.x, at.y);
        TrackViewPane* list = ctx->panes[kPaneTrackList];
        EXPECT_EQ(list->handlers->OnNotify(ctx, list, kNotifyFocusPane, 0, ctx->hitCode), kPaneTrackList) << where;
        continue;
      }
      const int steps = UndoSteps();
      ClickAt(at);
      Pump();
      EXPECT_EQ(TrackView_GetFocusPane(ctx), kPaneTrackList) << where;
      Key(VK_DELETE);
      EXPECT_EQ(project->tracks->count, 3) << where;
      // The event goes only with its track (a part that does not move the
      // focus track leaves the event's track the one Delete takes).
      bool eventTrackKept = false;
      for (int i = 0; i < project->tracks->count; ++i) eventTrackKept |= Track(i)->id == eventTrack;
      EXPECT_EQ(EventsInProject(), eventTrackKept ? 1 : 0) << where << ": Delete took the selected event alone";
      ++clicked;
      while (UndoSteps() > steps) Undo();
      ASSERT_EQ(project->tracks->count, 4) << where;
    }
  }
  EXPECT_GE(clicked, 16);
}

}  // namespace
