// Track header control values: texts, slider positions and typed values,
// against the model's own parameter values.
#include "timeline/headers/trackcontrol.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "framework/appprefs.h"
#include "kernel/vocabulary/refreshflags.h"
#include "model/automation/automation.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/storage/trackstream.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/lifecycle/projectlifecycle.h"

namespace {

// Gives each test a fresh project with one audio and one video track, and the loaded text table
// installed for the formatter. The tests put a value in through a slider position, a typed text or
// straight into the parameter, then read it back by another of these ways, so that rounding,
// limits and the choice of parameter show up as a mismatch.
class TrackControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(TrackHeader_LoadTexts(&texts), S_OK);
    // Formatting depends on this table: with none installed a value text comes out empty, so it is
    // set before any test body runs.
    TrackControl_SetTexts(&texts);
    project = Project_Create(TRUE, 0);
    ASSERT_NE(project, nullptr);
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&audio, project, QZTRACK_AUDIO, -1, nullptr, FALSE)));
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&video, project, QZTRACK_VIDEO, -1, nullptr, FALSE)));
  }
  void TearDown() override {
    Project_Destroy(project, TRUE, TRUE);
    TrackHeader_FreeTexts(&texts);
  }

  // Takes the automation state from the track itself, so the text shows whichever parameter the
  // track's flag selects at that moment.
  std::wstring Value(QZTRACK* track, int32_t type) {
    wchar_t text[128];
    TrackControl_FormatValue(track, TrackControl_ShowsAutomation(track), type, FALSE, text, 128);
    return text;
  }
  // Reads the stored float itself, without the rounding to whole slider positions, so a test can
  // tell exact unity or silence from a near value.
  float Param(QZTRACK* track, int32_t parameter, int32_t index = 0) {
    return Track_GetAutomationValue(track, parameter, index);
  }
  // Writes past the slider and the typed text, so a test can store values between two slider
  // positions.
  void Store(QZTRACK* track, int32_t parameter, float value, int32_t index = 0) {
    Track_StoreAutomationValue(track, parameter, index, value);
  }

  TrackHeaderTexts texts{};
  QZPROJECT* project = nullptr;
  QZTRACK* audio = nullptr;
  QZTRACK* video = nullptr;
};

TEST_F(TrackControlTest, ValueTextsOfEveryKind) {
  struct Case {
    const char* name;
    bool onVideo;
    int32_t type;
    int32_t parameter;
    float value;
    const wchar_t* text;
  };
  // Gains turn into decibels as 20 * log10(gain): 0.5 gives -6.02, shown as -6.0, and 0 has no
  // logarithm and shows as -Inf. Pan and fade differ in rounding: -0.257 is 25% L as a pan, cut
  // off, but 26% Bottom as a fade, rounded. A pan of -0.004 is cut to 0 percent and so reads
  // Center.
  const Case cases[] = {
      {"unity volume", false, kControlVolume, kParamVolumeTrim, 1.0f, L"0.0 dB"},
      {"silent volume", false, kControlVolume, kParamVolumeTrim, 0.0f, L"-Inf dB"},
      {"half volume", false, kControlVolume, kParamVolumeTrim, 0.5f, L"-6.0 dB"},
      {"boosted volume", false, kControlVolume, kParamVolumeTrim, 2.0f, L"6.0 dB"},
      {"pan truncates right", false, kControlPan, kParamPanTrim, 0.505f, L"50% R"},
      {"pan near zero is centre", false, kControlPan, kParamPanTrim, -0.004f, L"Center"},
      {"pan truncates left", false, kControlPan, kParamPanTrim, -0.257f, L"25% L"},
      {"pan full left", false, kControlPan, kParamPanTrim, -1.0f, L"100% L"},
      {"fade rounds to bottom", true, kControlFadeToColour, kParamFadeToColor, -0.257f, L"26% Bottom"},
      {"fade top", true, kControlFadeToColour, kParamFadeToColor, 0.5f, L"50% Top"},
      {"no fade", true, kControlFadeToColour, kParamFadeToColor, 0.0f, L"None"},
      {"composite level", true, kControlCompositeLevel, kParamCompositeLevelTrim, 0.5f, L"50.0 %"},
  };
  for (const Case& c : cases) {
    QZTRACK* track = c.onVideo ? video : audio;
    // Stored directly because a pan slider position is a whole percent: 0.505 could not be set
    // that way, and the truncation would go untested.
    Store(track, c.parameter, c.value);
    EXPECT_EQ(Value(track, c.type), c.text) << c.name;
  }
}

TEST_F(TrackControlTest, TextsWithoutATrackMeasureTheWidestAndWithoutTheTableAreEmpty) {
  struct Case {
    int32_t type;
    const wchar_t* text;
  };
  // With a null track the formatter returns a sample text for the control type instead of a value,
  // for sizing a value box before there is a track. The sends are asked for by base plus index,
  // here the second FX send.
  const Case cases[] = {{kControlVolume, L"-59.9 dB"},        {kControlPan, L"100% R"},
                        {kControlCompositeLevel, L"100.0 %"}, {kControlFadeToColour, L"100% Top"},
                        {kControlFxSend + 1, L"-Inf dB"},     {kControlBusSendPan, L"100% L"}};
  wchar_t text[64];
  for (const Case& c : cases) {
    TrackControl_FormatValue(nullptr, FALSE, c.type, FALSE, text, 64);
    EXPECT_STREQ(text, c.text) << c.type;
  }
  // Comes last in the test, since every text after it would be empty; the next test's SetUp
  // installs a table again.
  TrackControl_SetTexts(nullptr);
  // The old content shows that the call empties the buffer itself; returning 0 alone could leave a
  // stale text on screen.
  wcscpy(text, L"old");
  EXPECT_EQ(TrackControl_FormatValue(audio, FALSE, kControlPan, FALSE, text, 64), 0);
  EXPECT_STREQ(text, L"");
}

TEST_F(TrackControlTest, LabelsNameBusesAndSendsByLetterAndNumber) {
  struct Case {
    int32_t type;
    const wchar_t* text;
  };
  // The offset from the base type is the zero-based bus or send: bus 2 becomes the letter C, send
  // 0 becomes FX 1. A type that is no control, 999, gives an empty label.
  const Case cases[] = {{kControlVolume, L"Vol:"},          {kControlPan, L"Pan:"},
                        {kControlCompositeLevel, L"Level:"}, {kControlFadeToColour, L"Fade:"},
                        {kControlBusSend + 2, L"Bus C:"},    {kControlFxSend + 0, L"FX 1:"},
                        {kControlBusSendPan + 1, L"Bus B Pan:"}, {kControlFxSendPan + 3, L"FX 4 Pan:"},
                        {999, L""}};
  wchar_t text[64];
  for (const Case& c : cases) {
    TrackControl_FormatLabel(c.type, FALSE, text, 64);
    EXPECT_STREQ(text, c.text) << c.type;
  }
  Store(audio, kParamPanTrim, 0.25f);
  TrackControl_FormatLabelAndValue(audio, kControlPan, FALSE, FALSE, text, 64);
  EXPECT_STREQ(text, L"Pan: 25% R");
}

TEST_F(TrackControlTest, VolumeSliderPositionsGiveExactGains) {
  struct Case {
    const char* name;
    bool automationControls;
    int32_t position;
    double gain;
  };
  // A position is in tenths of a decibel, so the gain is 10^(position / 200): 120 is 12 dB, a gain
  // of about 3.98. The floor is a special case: -600 stores 0, not the 0.001 the formula would
  // give, while -599 still follows it. The top is 120 for the trim but 60 for the automated
  // volume, so 150 ends at a different gain in each.
  const Case cases[] = {
      {"floor is silence", false, -600, 0.0},
      {"below the floor is silence", false, -700, 0.0},
      {"just above the floor", false, -599, std::pow(10.0, -599 / 200.0)},
      {"centre is unity", false, 0, 1.0},
      {"top without automation", false, 120, std::pow(10.0, 120 / 200.0)},
      {"past the top without automation", false, 150, std::pow(10.0, 120 / 200.0)},
      {"past the top with automation", true, 150, std::pow(10.0, 60 / 200.0)},
  };
  for (const Case& c : cases) {
    // The flag selects both the upper limit and the parameter written, so the check below has to
    // read the matching parameter.
    audio->flags = c.automationControls ? audio->flags | QZTRACK_F_AUTOMATION_CTRLS
                                        : audio->flags & ~QZTRACK_F_AUTOMATION_CTRLS;
    ASSERT_EQ(TrackControl_SetSliderValue(kControlVolume, audio, c.position), 1) << c.name;
    const int32_t parameter = c.automationControls ? kParamVolume : kParamVolumeTrim;
    EXPECT_FLOAT_EQ(Param(audio, parameter), static_cast<float>(c.gain)) << c.name;
  }
  audio->flags &= ~QZTRACK_F_AUTOMATION_CTRLS;
  ASSERT_EQ(TrackControl_SetSliderValue(kControlVolume, audio, 0), 1);
  // EXPECT_FLOAT_EQ above allows a few units in the last place; at the centre the gain must be 1.0
  // to the bit.
  EXPECT_EQ(Param(audio, kParamVolumeTrim), 1.0f);  // exactly
}

TEST_F(TrackControlTest, SlidersRoundTripAtTheirEndsAndCentre) {
  struct Case {
    bool onVideo;
    int32_t type;
    int32_t set;
    int32_t read;
  };
  // Set and read use the same scale except for the fade, which is set in percent and read in
  // tenths of a percent: -100 reads back as -1000. Out-of-range positions stop at the end, as pan
  // 250 at 100. Volume -61 catches truncation, because the gain is a float and its logarithm may
  // land just beside -6.1 dB.
  const Case cases[] = {
      {false, kControlVolume, -600, -600}, {false, kControlVolume, 0, 0},    {false, kControlVolume, 120, 120},
      {false, kControlVolume, -61, -61},   {false, kControlPan, -100, -100}, {false, kControlPan, 0, 0},
      {false, kControlPan, 100, 100},      {false, kControlPan, 250, 100},   {false, kControlBusSend + 1, -601, -600},
      {false, kControlBusSend + 1, 0, 0},  {false, kControlFxSend, 120, 120}, {true, kControlFadeToColour, -100, -1000},
      {true, kControlFadeToColour, 0, 0},  {true, kControlFadeToColour, 100, 1000},
  };
  for (const Case& c : cases) {
    QZTRACK* track = c.onVideo ? video : audio;
    ASSERT_EQ(TrackControl_SetSliderValue(c.type, track, c.set), 1) << c.type << " " << c.set;
    EXPECT_EQ(TrackControl_GetSliderValue(c.type, track), c.read) << c.type << " " << c.set;
  }
  // The composite level has its own setter, in tenths of a percent, limited to 0 through 1000: -5
  // reads as 0 and 1400 as 1000.
  for (int32_t permille : {0, 500, 1000, -5, 1400}) {
    TrackControl_SetCompositeLevel(video, permille);
    EXPECT_EQ(TrackControl_GetSliderValue(kControlCompositeLevel, video), permille < 0 ? 0 : permille > 1000 ? 1000 : permille);
  }
  // A control without a slider value reports 0, nothing set, rather than 1.
  EXPECT_EQ(TrackControl_SetSliderValue(kControlCentre, audio, 5), 0);
}

TEST_F(TrackControlTest, TypedValuesAreLimitedAndUnchangedTextsChangeNothing) {
  struct Case {
    const char* name;
    bool automationControls;
    const wchar_t* text;
    int changed;
    int32_t tenths;
  };
  // The rows run in order on one track and build on each other. The flag switches between two
  // parameters: the first row leaves the trim at -600, the next two work on the automated volume,
  // and "30" then finds the trim still at -600 and raises it to 120. After that "loud" and "12.0"
  // both leave 120, so they report no change. 5.96 dB reads as 60 tenths, and the "9" after it,
  // limited to 6 dB, changes nothing.
  const Case cases[] = {
      {"below the floor", false, L"-60.1", 1, -600},
      {"plus six with automation", true, L"5.96", 1, 60},
      {"past the top with automation stays at the top", true, L"9", 0, 60},
      {"past the top", false, L"30", 1, 120},
      {"unreadable keeps the value", false, L"loud", 0, 120},
      {"same value", false, L"12.0", 0, 120},
      {"comma decimal", false, L"-3,5", 1, -35},
  };
  for (const Case& c : cases) {
    audio->flags = c.automationControls ? audio->flags | QZTRACK_F_AUTOMATION_CTRLS
                                        : audio->flags & ~QZTRACK_F_AUTOMATION_CTRLS;
    EXPECT_EQ(TrackControl_ApplyTypedValue(kControlVolume, audio, c.text, FALSE), c.changed) << c.name;
    EXPECT_EQ(TrackControl_GetSliderValue(kControlVolume, audio), c.tenths) << c.name;
  }
  TrackControl_SetCompositeLevel(video, 1000);
  // 42.25 percent is 422.5 tenths and rounds up to 423, which is the level "42.3" names; typing
  // that afterwards is therefore no change.
  EXPECT_EQ(TrackControl_ApplyTypedValue(kControlCompositeLevel, video, L"42.25", FALSE), 1);
  EXPECT_EQ(TrackControl_GetSliderValue(kControlCompositeLevel, video), 423);
  EXPECT_EQ(TrackControl_ApplyTypedValue(kControlCompositeLevel, video, L"42.3", FALSE), 0);
  // No step here has set the pan to 10, so the 0 means that a pan takes no typed value, not that
  // the value was already there.
  EXPECT_EQ(TrackControl_ApplyTypedValue(kControlPan, audio, L"10", FALSE), 0);
}

// A typed composite level that changes the level counts one change of the
// video track (never below 1, also past the counter's top) and asks the
// compositing views to read it again; one that changes nothing does neither.
TEST_F(TrackControlTest, ATypedCompositeLevelCountsAChangeAndAsksForARefresh) {
  struct Case {
    const char* name;
    int32_t revisionBefore;
    const wchar_t* text;
    int changed;
    int32_t revisionAfter;
  };
  // The order matters: the second row repeats the 25 that the first one set, and every other row
  // types a level different from the one before it. The counter moves from 7 to 8 in the ordinary
  // case; at INT32_MAX adding one would overflow, so it restarts at 1, as it does from a negative
  // value.
  const Case cases[] = {
      {"a new level counts one change", 7, L"25", 1, 8},
      {"the same level counts none", 8, L"25", 0, 8},
      {"a fresh track counts from one", 0, L"30", 1, 1},
      {"a negative counter starts again at one", -5, L"35", 1, 1},
      {"past the counter's top starts again at one", INT32_MAX, L"40", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    video->video.videoRevision = c.revisionBefore;
    // The refresh word is global and keeps its bits between rows. Without clearing this one, the
    // request left by the first row would make the unchanged second row fail; the other bits of
    // the word are left alone.
    InterlockedAnd(&RefreshFlags[REFRESH_WORD_UI], ~static_cast<LONG>(kRefreshCompositeLevelTyped));
    EXPECT_EQ(TrackControl_ApplyTypedValue(kControlCompositeLevel, video, c.text, FALSE), c.changed);
    EXPECT_EQ(video->video.videoRevision, c.revisionAfter);
    const uint32_t refresh = static_cast<uint32_t>(RefreshFlags[REFRESH_WORD_UI]) & kRefreshCompositeLevelTyped;
    EXPECT_EQ(refresh, c.changed ? kRefreshCompositeLevelTyped : 0u);
  }
}

// What a value box shows reads back as the same value: formatted, typed
// into a track at another value, parsed.
TEST_F(TrackControlTest, ValueTextsTypedBackGiveTheirValue) {
  struct Case {
    int32_t tenths;
    const wchar_t* text;
  };
  // The values are distinct from the 30 used as a detour below, and include both ends, where the
  // floor is written as a word and not as a number.
  const Case cases[] = {{0, L"0.0 dB"},     {-60, L"-6.0 dB"},  {120, L"12.0 dB"},
                        {-599, L"-59.9 dB"}, {-35, L"-3.5 dB"}, {kControlDbFloor, L"-Inf dB"}};
  for (const Case& c : cases) {
    ASSERT_EQ(TrackControl_SetSliderValue(kControlVolume, audio, c.tenths), 1);
    const std::wstring text = Value(audio, kControlVolume);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(TrackControl_ApplyTypedValue(kControlVolume, audio, text.c_str(), FALSE), 0) << "already the value";
    // Moves the track off the value first; otherwise the text would match what is stored and the
    // call would return 0 without proving that it was parsed.
    TrackControl_SetSliderValue(kControlVolume, audio, c.tenths == 30 ? 40 : 30);
    EXPECT_EQ(TrackControl_ApplyTypedValue(kControlVolume, audio, text.c_str(), FALSE), 1) << c.text;
    EXPECT_EQ(TrackControl_GetSliderValue(kControlVolume, audio), c.tenths) << c.text;
  }
  // Other spellings of the floor; the unit may go or stay.
  for (const wchar_t* floor : {L"-inf", L" -INF dB ", L"-\u221E"}) {
    // Starts from unity so that reaching the floor counts as a change.
    TrackControl_SetSliderValue(kControlVolume, audio, 0);
    EXPECT_EQ(TrackControl_ApplyTypedValue(kControlVolume, audio, floor, FALSE), 1) << floor;
    // The typed floor must store true silence, a gain of 0, and not the small gain that -60 dB
    // works out to.
    EXPECT_EQ(Param(audio, kParamVolumeTrim), 0.0f) << floor;
  }
  for (int32_t permille : {0, 500, 1000, 423}) {
    TrackControl_SetCompositeLevel(video, permille);
    const std::wstring text = Value(video, kControlCompositeLevel);
    // 777 is none of the tested levels, so each text typed back has to change something. For 423
    // the text is 42.3 with its unit, which parses to 423 again.
    TrackControl_SetCompositeLevel(video, 777);
    EXPECT_EQ(TrackControl_ApplyTypedValue(kControlCompositeLevel, video, text.c_str(), FALSE), 1) << text;
    EXPECT_EQ(TrackControl_GetSliderValue(kControlCompositeLevel, video), permille) << text;
  }
}

TEST_F(TrackControlTest, ParametersFollowTheAutomationControlsFlag) {
  struct Case {
    int32_t type;
    int32_t automation, trim, index;
  };
  // Plain numbers instead of the named constants, so a renumbered parameter fails here even if its
  // constant changes along with it. The fade has one parameter for both states, 23. For sends the
  // index is the offset from the base type: kControlFxSend + 7 gives index 7.
  const Case cases[] = {{kControlVolume, 1, 2, 0},          {kControlPan, 3, 4, 0},
                        {kControlCompositeLevel, 21, 22, 0}, {kControlFadeToColour, 23, 23, 0},
                        {kControlBusSend + 4, 14, 15, 4},    {kControlFxSend + 7, 10, 11, 7}};
  int32_t parameter = 0, index = 0;
  for (const Case& c : cases) {
    audio->flags |= QZTRACK_F_AUTOMATION_CTRLS;
    ASSERT_TRUE(TrackControl_GetParameter(audio, c.type, &parameter, &index));
    EXPECT_EQ(parameter, c.automation) << c.type;
    EXPECT_EQ(index, c.index) << c.type;
    // The last argument asks for the trim even while the track's flag is set and would select the
    // automated parameter.
    ASSERT_TRUE(TrackControl_GetParameter(audio, c.type, &parameter, &index, TRUE));
    EXPECT_EQ(parameter, c.trim) << c.type;
    audio->flags &= ~QZTRACK_F_AUTOMATION_CTRLS;
    ASSERT_TRUE(TrackControl_GetParameter(audio, c.type, &parameter, &index));
    EXPECT_EQ(parameter, c.trim) << c.type;
  }
  EXPECT_FALSE(TrackControl_GetParameter(audio, kControlLfe, &parameter, &index));
  // The loop left 11 in this variable, so -1 proves that the failing call overwrites it and a
  // caller does not go on with an old parameter.
  EXPECT_EQ(parameter, -1);
}

// Label at the left, value at the right; a rectangle too narrow for both
// shows the value alone instead of running the two texts together.
TEST_F(TrackControlTest, ANarrowControlRowShowsItsValueWithoutTheLabel) {
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  BITMAPINFO info{};
  // The negative height makes the bitmap top-down, so row 0 is the top one. At 32 bits a pixel
  // rows need no padding, and pixel (x, y) is found at y * 200 + x.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 200, -20, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(bitmap, nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  // The texts are measured with the same font that is later passed to the drawing; with another
  // one the computed place of the value would be off.
  SelectObject(dc, font);
  wchar_t label[64];
  TrackControl_FormatLabel(kControlPan, FALSE, label, 64, audio);
  const std::wstring value = Value(audio, kControlPan);
  SIZE labelSize{}, valueSize{};
  GetTextExtentPoint32W(dc, label, lstrlenW(label), &labelSize);
  GetTextExtentPoint32W(dc, value.c_str(), static_cast<int>(value.size()), &valueSize);
  // Inked columns left of the value's place, after painting into a rectangle `width` wide.
  auto inkLeftOfValue = [&](int width) {
    RECT all = {0, 0, 200, 20};
    // Wipes the previous painting, whose label would otherwise be counted again in the narrow
    // case.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    RECT r = {0, 0, width, 20};
    TrackControl_DrawLabelAndValue(dc, &r, audio, kControlPan, font);
    // GDI may batch its drawing, so it has to be flushed before the bitmap's memory is read
    // directly.
    GdiFlush();
    int ink = 0;
    const auto* px = static_cast<const uint32_t*>(bits);
    // The value sits against the right edge and takes valueSize.cx columns, so any ink left of
    // them belongs to the label. The mask drops the top byte, which carries no colour.
    for (int x = 0; x < width - valueSize.cx; ++x)
      for (int y = 0; y < 20; ++y) ink += (px[y * 200 + x] & 0xFFFFFF) != 0xFFFFFF;
    return ink;
  };
  EXPECT_GT(inkLeftOfValue(labelSize.cx + valueSize.cx + 20), 0) << "room for both: the label shows";
  // Half the label's width is left over beside the value: some room, but not enough, so no clipped
  // piece of the label may appear either.
  EXPECT_EQ(inkLeftOfValue(valueSize.cx + labelSize.cx / 2), 0) << "too narrow: the value alone";
  // A bitmap cannot be deleted properly while it is selected into a device context, so the old one
  // goes back first.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

}  // namespace
