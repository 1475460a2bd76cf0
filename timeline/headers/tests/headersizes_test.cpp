// Audio track headers laid out and painted at a narrow, a middle and a wide
// size: as the header shrinks it drops elements rather than squeezing them,
// every shown element stays inside the header's body, no two controls
// overlap, and what a smaller header shows a larger one shows too. With
// TAVRO_HEADER_SHOT naming a path prefix each size is saved as a bitmap
// (prefix + "narrow.bmp", "middle.bmp", "wide.bmp"; the 5.1 project's with
// "surround-" before the size).
#include <string>
#include <vector>

#include "model/core/track.h"
#include "model/mixer/audioproperties.h"
#include "timeline/headers/tests/tracklistfixture.h"
#include "timeline/headers/trackheader.h"
#include "timeline/headers/trackheight.h"
#include "timeline/headers/tracklistfocus.h"

namespace {

using namespace tracklist_test;

struct Size {
  const char* name;
  int width;  // the track list's width
  int lines;  // control lines of each header's height
};
const Size kSizes[] = {{"narrow", 150, 1}, {"middle", 260, 3}, {"wide", 420, 6}};

class HeaderSizesTest : public TrackListTest {
 protected:
  std::initializer_list<int> TrackTypes() const override {
    static const std::initializer_list<int> kTypes = {QZTRACK_AUDIO, QZTRACK_AUDIO, QZTRACK_AUDIO};
    return kTypes;
  }
  void TearDown() override {
    TrackView_SetTrackListWidth(ctx, kListDefaultWidth);
    TrackListTest::TearDown();
  }

  // The controls of a header, named, the empty ones too.
  static std::vector<std::pair<const char*, RECT>> Elements(const HeaderLayout* h) {
    return {{"number", h->numberBox},   {"minimize", h->minimize},  {"maximize", h->maximize},
            {"name", h->nameBox},       {"mute", h->mute},          {"solo", h->solo},
            {"arm", h->arm},            {"fx", h->trackFx},         {"automation", h->automation},
            {"phase", h->phase},        {"output", h->output},      {"input", h->input},
            {"volume box", h->label1},  {"volume", h->slider1.rect}, {"multipurpose box", h->label2},
            {"multipurpose", h->slider2.rect}, {"pan box", h->panLabel}, {"pan", h->pan.rect},
            {"output meter", h->outputMeter}, {"input meter", h->inputMeter}, {"popup volume", h->popupVolume},
            {"pan control", h->panControl}};
  }
  static constexpr size_t kVolumeElement = 13, kPopupVolumeElement = 20;
  static bool Shown(const RECT& r) { return r.right > r.left && r.bottom > r.top; }
  // Lays the headers out at each size and checks them; `shotTag` goes into
  // the names of the saved pictures.
  void CheckEachSize(const char* shotTag);
};

void HeaderSizesTest::CheckEachSize(const char* shotTag) {
  const wchar_t* names[] = {L"Dialogue", L"Ambience", L"Music"};
  for (int i = 0; i < project->tracks->count; ++i) Track_SetName(project, Track(i), names[i]);
  Track(0)->flags |= QZTRACK_F_MUTE;
  Track(1)->flags |= QZTRACK_F_ARMED;
  Track(2)->flags |= QZTRACK_F_SOLO;
  TrackView_SetFocusTrack(ctx, 0, kFocusSelectAlone);
  std::vector<std::vector<bool>> shownBySize;
  for (const Size& size : kSizes) {
    SCOPED_TRACE(size.name);
    TrackView_SetTrackListWidth(ctx, size.width);
    for (int i = 0; i < project->tracks->count; ++i)
      TrackView_SetTrackRowHeight(ctx, Track(i), 0, size.lines * (state->metrics.lineHeight + 2) + 3, FALSE);
    MoveWindow(window, 0, 0, kStripWidth, 520, TRUE);
    Pump();
    ctx->verticalPosition = 0;
    ctx->verticalExtent = static_cast<int32_t>(TrackView_TotalRowUnits(ctx));
    state->flags |= kListRelayout;
    Pump();
    std::string shot;
    if (const char* prefix = std::getenv("TAVRO_HEADER_SHOT")) {
      shot = std::string(prefix) + shotTag + size.name + ".bmp";
      _putenv_s("TAVRO_HEADER_SIZE_SHOT", shot.c_str());
    }
    const Picture picture = PaintList(shot.empty() ? nullptr : "TAVRO_HEADER_SIZE_SHOT");
    const HeaderLayout* h = Header(1);  // the armed track: every kind of element
    ASSERT_NE(h, nullptr);
    const auto elements = Elements(h);
    std::vector<bool> shown;
    for (const auto& element : elements) shown.push_back(Shown(element.second));
    ExpectInsideAndApart(h->body, elements);
    // The header paints its body: the picture is not one colour.
    const TrackViewPane& pane = *ctx->panes[kPaneTrackList];
    const uint32_t first = picture.At(pane, POINT{h->body.left + 1, h->body.top + 1});
    bool varied = false;
    for (int y = h->body.top; y < h->body.bottom && !varied; y += 2)
      for (int x = h->body.left; x < h->body.right && !varied; x += 2)
        varied = picture.At(pane, POINT{x, y}) != first;
    EXPECT_TRUE(varied);
    shownBySize.push_back(shown);
  }
  // What a smaller header shows a larger one shows too, and the narrow one shows less.
  for (size_t s = 1; s < shownBySize.size(); ++s)
    for (size_t i = 0; i < shownBySize[s].size(); ++i) {
      // The pop-up volume button stands in for the volume slider: a larger header shows either.
      const bool shown = shownBySize[s][i] || (i == kPopupVolumeElement && shownBySize[s][kVolumeElement]);
      if (shownBySize[s - 1][i]) EXPECT_TRUE(shown) << kSizes[s].name << " drops element " << i;
    }
  int narrow = 0, wide = 0;
  for (bool b : shownBySize.front()) narrow += b;
  for (bool b : shownBySize.back()) wide += b;
  EXPECT_LT(narrow, wide);
}

TEST_F(HeaderSizesTest, SmallerHeadersDropElementsAndNoneOverlapsOrLeavesItsBody) { CheckEachSize(""); }

// In a 5.1 project the headers of tracks routed to the master show the
// surround pan control in a column of their own: a square in the larger
// headers, none in a header too narrow for the column beside its first row.
TEST_F(HeaderSizesTest, SurroundHeadersFitThePanControlAtEverySize) {
  project->audioProps->masterBusMode = kMasterModeSurround;
  CheckEachSize("surround-");
  const HeaderLayout* h = Header(1);
  ASSERT_NE(h, nullptr);
  EXPECT_LT(h->panControl.left, h->panControl.right);
  EXPECT_FALSE(h->panControlButton) << "the wide header shows the square";
  EXPECT_EQ(h->panControl.right - h->panControl.left, h->panControl.bottom - h->panControl.top);
}

}  // namespace
