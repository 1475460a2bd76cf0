// The kernel's fader and done bar in a skin through tavro.exe: a skin that
// skins dialog controls and gives the fader and the done bar fills, a thumb
// control, chunks and a text of its own. The mixer (Alt+3) shows the
// master's fader in the skin's background, guide and thumb, the thumb at the
// place its level gives it; the real mouse over the thumb shows it hot,
// pressed and held it shows pressed, and the level stays. File > Render As
// to a wave file: the finished render's progress window shows its bar in
// the skin's bar and chunk fills, with "100 %" in the skin's text colour.
// Options > Preferences, the Display page: the saturation trackbar in the
// skin's trackbar fills and thumb, the thumb kept inside the background's
// content, following the keys that slide it. A run without the skin shows
// none of those colours.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "kernel/ui/qzfader.h"
#include "kernel/ui/qztrackbar.h"
#include "prefs/pages/prefsids.h"
#include "shell/files/render/renderprogressdialog.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/audio/mixerfaders.h"
#include "shell/tests/journeys/prefs/prefsheetdriver.h"
#include "shell/tests/journeys/render/renderasrun.h"
#include "shell/tests/journeys/skins/skinfiles.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr uint32_t kBarsFaderBack = 0x183048, kBarsGuide = 0x306090, kBarsShadow = 0x60A0C0;
constexpr uint32_t kBarsThumb = 0xC03018, kBarsThumbHot = 0x18C030, kBarsThumbPressed = 0x3018C0,
                   kBarsThumbOff = 0x909000;
constexpr uint32_t kBarsBar = 0x204020, kBarsChunk = 0x40E040, kBarsInk = 0xFFFF00;
constexpr uint32_t kBarsTrackBack = 0x482818, kBarsTrackGuide = 0x905030, kBarsTrackShadow = 0xC09060;
constexpr int kBarsTrackInset = 3, kBarsTrackSteps = 37;
constexpr int kBarsThumbWidth = 16, kBarsThumbHeight = 8, kBarsGuideWidth = 6, kBarsInset = 2;
const uint32_t kBarsColours[] = {kBarsFaderBack, kBarsGuide,      kBarsShadow,     kBarsThumb,       kBarsThumbHot,
                                 kBarsThumbPressed, kBarsBar,      kBarsChunk,      kBarsInk,         kBarsTrackBack,
                                 kBarsTrackGuide,   kBarsTrackShadow};

std::string BarsFill(const char* name, uint32_t rgb, const char* extra = "") {
  char text[300];
  snprintf(text, sizeof text, "<SKYN type=\"Fill\" mode=\"Color\" name=\"%s\"><COLOR>#%06X</COLOR>%s</SKYN>\n", name,
           rgb, extra);
  return text;
}

std::string BarsDescription() {
  std::string thumb;
  const uint32_t states[] = {kBarsThumb, kBarsThumbHot, kBarsThumbPressed, kBarsThumbOff};
  for (int state = 1; state <= 4; ++state) {
    char text[200];
    snprintf(text, sizeof text,
             "<FILL-STATE id=\"%d\" mode=\"Color\"><COLOR>#%06X</COLOR><PREF-SIZE>%d,%d</PREF-SIZE></FILL-STATE>",
             state, states[state - 1], kBarsThumbWidth, kBarsThumbHeight);
    thumb += text;
  }
  return "<?xml version=\"1.0\"?>\n<Skyns version=\"1.0\"><SKYN-LIST>\n"
         "<SKYN type=\"Metric\" name=\"System.Dialog.Controls.Skynned.Metric\" value=\"1\"/>\n" +
         BarsFill("System.Fader.Background.Fill", kBarsFaderBack) +
         BarsFill("System.Fader.Guide.Fill", kBarsGuide, "<PREF-SIZE>6,6</PREF-SIZE>") +
         BarsFill("System.Fader.Guide.Disabled.Fill", kBarsGuide, "<PREF-SIZE>6,6</PREF-SIZE>") +
         BarsFill("System.Fader.Shadow.Fill", kBarsShadow) + BarsFill("System.Fader.Shadow.Disabled.Fill", kBarsShadow) +
         "<SKYN type=\"Control\" name=\"System.Fader.Thumb.Control\"><FILL-STATE-LIST>" + thumb +
         "</FILL-STATE-LIST></SKYN>\n" +
         BarsFill("System.Trackbar.Background.Fill", kBarsTrackBack, "<CONTENT-RECT>3,3,3,3</CONTENT-RECT>") +
         BarsFill("System.Trackbar.Guide.Fill", kBarsTrackGuide, "<PREF-SIZE>4,4</PREF-SIZE>") +
         BarsFill("System.Trackbar.Shadow.Fill", kBarsTrackShadow) +
         "<SKYN type=\"Control\" name=\"System.Trackbar.Thumb.Control\"><FILL-STATE-LIST>" + thumb +
         "</FILL-STATE-LIST></SKYN>\n" + BarsFill("System.DoneBar.Bar.Fill", kBarsBar, "<CONTENT-RECT>2,2,2,2</CONTENT-RECT>") +
         BarsFill("System.DoneBar.Chunk.Fill", kBarsChunk, "<PREF-SIZE>8,8</PREF-SIZE>") +
         "<SKYN type=\"Metric\" name=\"System.DoneBar.Chunk.Space.Metric\" value=\"0\"/>\n"
         "<SKYN type=\"Text\" name=\"System.DoneBar.Text\"><COLOR>#FFFF00</COLOR></SKYN>\n"
         "<SKYN type=\"Metric\" name=\"System.DoneBar.Marquee.Chunks.Metric\" value=\"3\"/>\n"
         "</SKYN-LIST></Skyns>\n";
}

RECT ClientOf(HWND window) {
  RECT r{};
  GetClientRect(window, &r);
  return r;
}

struct BarsRun {
  Picture fader, hot, pressed, left, bar, trackbar, slid;
  RECT faderClient{}, barClient{}, trackbarClient{};
  LRESULT slidTo = 0;
  int thumbY = 0;
  LRESULT levelBefore = 0, levelAfter = 0;
};

bool HasAny(const Picture& p, uint32_t colour) { return p.Count(colour) > 0; }

void DriveTheBars(bool skinned, BarsRun* run) {
  const std::wstring work = WorkFolder(skinned ? L"skin bars skinned" : L"skin bars plain");
  RunningProgram program;
  ASSERT_STEP(program.Start(L"\"" + MediaFolder() + L"tone.wav\""), program);
  ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
  SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);

  // The mixer's first fader.
  if (MixerFaders(program).empty()) program.PressKeys({VK_MENU, '3'});
  ASSERT_STEP(program.WaitUntil([&] { return !MixerFaders(program).empty(); }), program);
  HWND fader = MixerFaders(program).front();
  run->faderClient = ClientOf(fader);
  const auto minimum = static_cast<int32_t>(SendMessageW(fader, kFaderGetMinimum, 0, 0));
  const auto maximum = static_cast<int32_t>(SendMessageW(fader, kFaderGetMaximum, 0, 0));
  run->levelBefore = SendMessageW(fader, kFaderGetPosition, 0, 0);
  run->thumbY = Fader_YOfPosition(minimum, maximum, run->faderClient.bottom, static_cast<int32_t>(run->levelBefore));
  ASSERT_STEP(SettledWindowPicture(program, fader, skinned, [](const Picture& p) { return HasAny(p, kBarsThumb); }, &run->fader),
              program);

  // The real mouse over the thumb, pressed and held, let go and moved off.
  const POINT thumb{run->faderClient.right / 2, run->thumbY};
  const POINT off{run->faderClient.right / 2, run->thumbY > run->faderClient.bottom / 2 ? 2 : run->faderClient.bottom - 2};
  MouseOnWindow(program, fader, thumb, 0);
  ASSERT_STEP(SettledWindowPicture(program, fader, skinned, [](const Picture& p) { return HasAny(p, kBarsThumbHot); }, &run->hot),
              program);
  MouseOnWindow(program, fader, thumb, MOUSEEVENTF_LEFTDOWN);
  ASSERT_STEP(SettledWindowPicture(program, fader, skinned, [](const Picture& p) { return HasAny(p, kBarsThumbPressed); },
                      &run->pressed),
              program);
  MouseOnWindow(program, fader, thumb, MOUSEEVENTF_LEFTUP);
  MouseOnWindow(program, fader, off, 0);
  SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
  ASSERT_STEP(SettledWindowPicture(program, fader, skinned, [](const Picture& p) { return HasAny(p, kBarsThumb); }, &run->left),
              program);
  run->levelAfter = SendMessageW(fader, kFaderGetPosition, 0, 0);

  // Options > Preferences, the Display page: its saturation trackbar, then
  // slid with the keys (Alt and the label's letter, Home, Right).
  HWND sheet = OpenPreferences(program);
  ASSERT_STEP(sheet != nullptr, program);
  HWND page = GoToPage(program, sheet, IDC_DISPLAY_SATURATION);
  ASSERT_STEP(page != nullptr, program);
  HWND trackbar = GetDlgItem(page, IDC_DISPLAY_SATURATION);
  run->trackbarClient = ClientOf(trackbar);
  ASSERT_STEP(SettledWindowPicture(program, trackbar, skinned, [](const Picture& p) { return HasAny(p, kBarsThumb); },
                                   &run->trackbar),
              program);
  TapKeys({'U'}, VK_MENU);
  TapKeys({VK_HOME});
  ASSERT_STEP(program.WaitUntil([&] { return SendMessageW(trackbar, TBM_GETPOS, 0, 0) == 0; }), program);
  TapKeys(std::vector<WORD>(kBarsTrackSteps, VK_RIGHT));
  ASSERT_STEP(program.WaitUntil([&] { return SendMessageW(trackbar, TBM_GETPOS, 0, 0) == kBarsTrackSteps; }), program);
  run->slidTo = SendMessageW(trackbar, TBM_GETPOS, 0, 0);
  const LRESULT trackMaximum = SendMessageW(trackbar, TBM_GETRANGEMAX, 0, 0);
  const int wantedX = Trackbar_XOfPosition(0, static_cast<int32_t>(trackMaximum), run->trackbarClient.right,
                                           static_cast<int32_t>(run->slidTo));
  ASSERT_STEP(SettledWindowPicture(program, trackbar, skinned, [&](const Picture& p) {
    const RECT thumb = BoxIn(p, run->trackbarClient, kBarsThumb);
    return (thumb.left + thumb.right) / 2 == wantedX;
  }, &run->slid), program);
  ASSERT_STEP(CloseSheet(program, sheet, IDCANCEL), program);

  // A render to a wave file; its window once it offers Close.
  std::wstring out;
  HWND dialog = nullptr;
  ASSERT_EQ(StartRenderThroughTheDialog(program, L"Wave", L"44,100 Hz, 16 Bit, Stereo, PCM", work + L"bars.wav", &out,
                                        &dialog),
            "");
  HWND progress = nullptr;
  ASSERT_STEP(program.WaitUntil([&] {
    progress = program.OpenBox();
    return progress && progress != dialog && WindowText(progress) == L"Render As" && GetDlgItem(progress, IDCANCEL) &&
           WindowText(GetDlgItem(progress, IDCANCEL)) == L"Close";
  }), program);
  HWND bar = GetDlgItem(progress, kRenderDialogDoneBar);
  run->barClient = ClientOf(bar);
  ASSERT_STEP(SettledWindowPicture(program, bar, skinned, [](const Picture& p) { return HasAny(p, kBarsInk); }, &run->bar), program);
  program.ClickBoxButton(progress, IDCANCEL);
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(progress); }), program);
  program.AllowBoxes(false);
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

TEST(SkinBarsJourney, TheMixersFaderAndTheRenderWindowsBarTakeTheSkinsFillsThumbAndText) {
  const StoreSnapshot store;  // the renders keep the last format and folder chosen
  BarsRun plain, skinned;
  ASSERT_NO_FATAL_FAILURE(DriveWithoutAndWithSkin(L"Journey Bars", BarsDescription(), [&](bool skin) {
    DriveTheBars(skin, skin ? &skinned : &plain);
  }));

  for (uint32_t colour : kBarsColours) {
    EXPECT_EQ(0u, plain.fader.Count(colour) + plain.pressed.Count(colour)) << std::hex << colour;
    EXPECT_EQ(0u, plain.bar.Count(colour)) << std::hex << colour;
  }

  // The fader: the thumb at its size, centred across and where the level puts it.
  const RECT& client = skinned.faderClient;
  const RECT thumb = BoxIn(skinned.fader, client, kBarsThumb);
  const RECT guide = BoxIn(skinned.fader, client, kBarsGuide);
  std::printf("[ NOTE     ] fader %ld x %ld, level %d: thumb (%ld, %ld)-(%ld, %ld), guide (%ld, %ld)-(%ld, %ld)\n",
              client.right, client.bottom, static_cast<int>(skinned.levelBefore), thumb.left, thumb.top, thumb.right,
              thumb.bottom, guide.left, guide.top, guide.right, guide.bottom);
  const int width = std::min<int>(kBarsThumbWidth, client.right);
  EXPECT_EQ(width * kBarsThumbHeight, static_cast<int>(skinned.fader.Count(kBarsThumb))) << "one solid thumb";
  EXPECT_EQ(kBarsThumbHeight, thumb.bottom - thumb.top);
  EXPECT_EQ(skinned.thumbY - kFaderThumbHeight / 2 + (kFaderThumbHeight - kBarsThumbHeight) / 2, thumb.top);
  if (client.right >= kBarsThumbWidth) EXPECT_EQ((client.right - kBarsThumbWidth) / 2, thumb.left);
  EXPECT_EQ(kBarsGuideWidth, guide.right - guide.left);
  EXPECT_EQ(client.right / 2, (guide.left + guide.right) / 2) << "the guide centred";
  // The background everywhere else: the guide's column runs between the thumb's half heights.
  const long column = kBarsGuideWidth * (client.bottom - kFaderThumbHeight);
  EXPECT_EQ(static_cast<size_t>(Area(client) - column - (width - kBarsGuideWidth) * kBarsThumbHeight),
            skinned.fader.Count(kBarsFaderBack));
  EXPECT_EQ(static_cast<size_t>(column - kBarsGuideWidth * kBarsThumbHeight),
            skinned.fader.Count(kBarsGuide) + skinned.fader.Count(kBarsShadow))
      << "the guide above the thumb, the shadow below";
  // Hot, pressed, and normal again with the level where it was.
  EXPECT_EQ(skinned.fader.Count(kBarsThumb), skinned.hot.Count(kBarsThumbHot));
  EXPECT_EQ(0u, skinned.hot.Count(kBarsThumb));
  EXPECT_EQ(skinned.fader.Count(kBarsThumb), skinned.pressed.Count(kBarsThumbPressed));
  EXPECT_EQ(skinned.fader.Count(kBarsThumb), skinned.left.Count(kBarsThumb));
  EXPECT_EQ(skinned.levelBefore, skinned.levelAfter) << "a press on the thumb moves nothing";
  EXPECT_EQ(plain.levelBefore, plain.levelAfter);

  // The Display page's trackbar: the thumb at its size across the
  // background's content less two pixels, where the level puts it, before
  // and after the keys slid it; the guide across the middle.
  for (const Picture* p : {&plain.trackbar, &plain.slid})
    for (uint32_t colour : kBarsColours) EXPECT_EQ(0u, p->Count(colour)) << std::hex << colour;
  const RECT& track = skinned.trackbarClient;
  const RECT slidThumb = BoxIn(skinned.slid, track, kBarsThumb);
  const RECT firstThumb = BoxIn(skinned.trackbar, track, kBarsThumb);
  const RECT trackGuide = BoxIn(skinned.trackbar, track, kBarsTrackGuide);
  std::printf("[ NOTE     ] trackbar %ld x %ld: thumb (%ld, %ld)-(%ld, %ld), slid to %d: (%ld, %ld)-(%ld, %ld)\n",
              track.right, track.bottom, firstThumb.left, firstThumb.top, firstThumb.right, firstThumb.bottom,
              static_cast<int>(skinned.slidTo), slidThumb.left, slidThumb.top, slidThumb.right, slidThumb.bottom);
  EXPECT_EQ(kBarsTrackInset + 2, slidThumb.top);
  EXPECT_EQ(track.bottom - kBarsTrackInset - 2, slidThumb.bottom);
  EXPECT_EQ(kTrackbarThumbWidth, slidThumb.right - slidThumb.left);
  EXPECT_EQ(static_cast<size_t>(Area(slidThumb)), skinned.slid.Count(kBarsThumb)) << "one solid thumb";
  EXPECT_EQ(4, trackGuide.bottom - trackGuide.top);
  EXPECT_EQ((track.bottom - 4) / 2, trackGuide.top);
  EXPECT_GT(skinned.slid.Count(kBarsTrackShadow), 0u) << "the shadow up to the thumb";
  EXPECT_EQ(kBarsTrackBack, skinned.slid.pixels[0]);

  // The done bar: the bar's edge, the chunk over all of its inside, the percentage over it.
  const RECT& barClient = skinned.barClient;
  const RECT inner{barClient.left + kBarsInset, barClient.top + kBarsInset, barClient.right - kBarsInset,
                   barClient.bottom - kBarsInset};
  const RECT ink = BoxIn(skinned.bar, inner, kBarsInk);
  std::printf("[ NOTE     ] done bar %ld x %ld: text (%ld, %ld)-(%ld, %ld)\n", barClient.right, barClient.bottom,
              ink.left, ink.top, ink.right, ink.bottom);
  EXPECT_EQ(static_cast<size_t>(Area(barClient) - Area(inner)), CountIn(skinned.bar, barClient, kBarsBar))
      << "the bar's fill around the inside";
  const RECT topRow{inner.left, inner.top, inner.right, inner.top + 1};
  EXPECT_EQ(static_cast<size_t>(inner.right - inner.left), CountIn(skinned.bar, topRow, kBarsChunk))
      << "all of it done";
  ASSERT_FALSE(IsRectEmpty(&ink)) << "the percentage in the skin's text colour";
  EXPECT_NEAR((ink.left + ink.right) / 2.0, (inner.left + inner.right) / 2.0, 1.0) << "centred";
  EXPECT_NEAR((ink.top + ink.bottom) / 2.0, (inner.top + inner.bottom) / 2.0, 2.0) << "centred";
  EXPECT_GT(ink.right - ink.left, 20) << "\"100 %\"";
}

}  // namespace
}  // namespace journey
