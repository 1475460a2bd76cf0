// The video FX window on a generated medium's generator (owner kind 5): a
// video event playing a generated medium of the test colour generator opens
// the window on the generator's one plug-in; a colour typed into its page
// with real key messages is one undo step that changes the frames the medium
// renders, and undo and redo bring each colour back, also for a value typed
// after the undo; the medium's frame size and length sit above the page and
// the match event length button gives it the event's length. An event
// without a generated medium opens nothing.
#include <windows.h>
#include <prsht.h>

#include <array>
#include <string>
#include <vector>

#include "effectsui/fxwindowsmodelservice.h"
#include "framework/appprefs.h"
#include "effectsui/videofx/generatorpanel.h"
#include "effectsui/tests/plugintreefixture.h"
#include "effectsui/videofx/videofxwindow.h"
#include "kernel/base/qzlist.h"
#include "kernel/base/qzmemorytoken.h"
#include "kernel/dib/qzvideolevels.h"
#include "media/mediarecord.h"
#include "media/tests/readerstreams.h"
#include "mediapool/mediaprops/mediaproperties.h"
#include "mediapool/tests/windowshot.h"
#include "ui/tests/dialogdriver.h"
#include "effectsui/videofx/videofxowner.h"
#include "effectsui/videofx/videofxrecord.h"
#include "model/core/take.h"
#include "model/edit/takeedit.h"
#include "model/core/track.h"
#include "model/core/videoeffectchain.h"
#include "model/media/generatedmedia.h"
#include "model/services/fxwindows.h"
#include "plumeengine/plumeofxeffectprops.h"
#include "plumeengine/plumeplugin.h"
#include "timeline/edit/eventareahit.h"
#include "timeline/edit/eventbuttons.h"
#include "timeline/edit/maintimeline.h"
#include "timeline/view/layout/trackrowlayout.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/layout/trackviewrange.h"
#include "timeline/view/layout/timerulertext.h"

namespace fx_test {
namespace {

constexpr int64_t kGeneratorFxSecond = 10000000;
using Pixel = std::array<uint8_t, 4>;  // B, G, R, A

// The colour generator's pixel: each channel times 255, rounded.
// The generator draws the colour in computer RGB; the medium's reader hands
// the engine studio RGB, as a still's does.
Pixel ColourPixel(double r, double g, double b, double a) {
  auto byte = [](double v) { return static_cast<uint8_t>(v * 255.0 + 0.5); };
  Pixel p{byte(b), byte(g), byte(r), byte(a)};
  QzLevels_FullToStudio(p.data(), 4, 1, 1, 4);
  return p;
}

class GeneratorFxTest : public PlugInTreeTest {
 protected:
  void SetUp() override {
    PlugInTreeTest::SetUp();
    ModelServices_SetFxWindows(FxWindows_ModelService());
    ASSERT_EQ(Project_CreateGeneratedMedia(project, L"{Plume:net.tavro.test.colour}", 10 * kGeneratorFxSecond, &media_, -1), S_OK);
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&video_, project, QZTRACK_VIDEO, -1, nullptr, FALSE)));
    ASSERT_EQ(Track_AddEvent(&event_, project, video_, 2 * kGeneratorFxSecond, 4 * kGeneratorFxSecond), S_OK);
    QZTAKE pattern{};
    pattern.length = 4 * kGeneratorFxSecond;
    ASSERT_EQ(Event_AddTake(project, event_, media_, &pattern, TRUE, TRUE), S_OK);
  }
  void TearDown() override {
    VideoFxView_Close();
    Pump();
    ModelServices_SetFxWindows(nullptr);
    PlugInTreeTest::TearDown();
  }
  VideoFxViewState View() {
    VideoFxViewState state{};
    EXPECT_TRUE(VideoFxView_GetState(&state));
    return state;
  }
  // Another owner: a plain video event at 8 s with the invert filter, the window opened on its chain.
  void OpenOnPlainEvent(QZEVENT** plain) {
    ASSERT_EQ(Track_AddEvent(plain, project, video_, 8 * kGeneratorFxSecond, 2 * kGeneratorFxSecond), S_OK);
    const VideoPlugInDescriptor* invert = VideoPlugInList_Get()->FindById(kInvertIdString, kVideoPlugInKindEffect);
    ASSERT_EQ(CVideoEffectChain::InsertCreating(&(*plain)->video.fxChain, invert, nullptr, *plain,
                                                kVideoFxEventChain, (*plain)->length, -1, -1),
              S_OK);
    const VideoFxTarget other{kVideoFxEventChain, *plain, -1};
    EXPECT_EQ(VideoFxWindow_OpenTarget(&other, 0), S_OK);
    Pump();
  }
  void CloseOnPlainEvent(QZEVENT* plain) {
    VideoFxView_Close();
    Pump();
    delete plain->video.fxChain;
    plain->video.fxChain = nullptr;
  }
  HWND ColourEdit() { return GetDlgItem(View().page, kVfxIdFirstParam + 0); }
  std::wstring Shown() {
    wchar_t text[128] = {};
    GetWindowTextW(ColourEdit(), text, 128);
    return text;
  }
  // The pixel in the middle of the medium's frame at the time, read through its reader.
  Pixel Frame(int64_t time) {
    Pixel pixel{};
    IQzReadFile* file = nullptr;
    if (!media_->reader || FAILED(media_->reader->QueryInterface(IID_IQzReadFile, reinterpret_cast<void**>(&file))))
      return pixel;
    IQzReadVideoStream* v = reader_test::FirstVideoStream(file);
    if (v) {
      double rate = 0;
      v->GetFrameRate(&rate);
      const int64_t frame = static_cast<int64_t>(static_cast<double>(time) * rate / kGeneratorFxSecond);
      int32_t bytes = 0;
      v->GetFrameBufferSize(frame, nullptr, &bytes);
      std::vector<uint8_t> pixels(static_cast<size_t>(bytes));
      _qzmemorytoken token{};
      QzMemoryToken_Init(&token, pixels.data(), static_cast<uint32_t>(bytes));
      QzFrameRecord record{};
      int32_t written = 0;
      EXPECT_EQ(v->ReadFrame(frame, nullptr, token, &record, &written), S_OK);
      if (written >= 4) std::copy_n(pixels.begin() + (pixels.size() / 8) * 4, 4, pixel.begin());
      v->Release();
    }
    file->Release();
    return pixel;
  }

  QZMEDIA* media_ = nullptr;
  QZTRACK* video_ = nullptr;
  QZEVENT* event_ = nullptr;
};

TEST_F(GeneratorFxTest, TheWindowEditsTheGeneratorsColourAsUndoableSteps) {
  const Pixel red = ColourPixel(1, 0, 0, 1), blue = ColourPixel(0.2, 0.4, 0.6, 1), green = ColourPixel(0, 1, 0, 1);
  EXPECT_EQ(Frame(kGeneratorFxSecond), red) << "the generator's default colour";
  const VideoFxTarget target{kVideoFxOwnerGenerator, event_, -1};
  ASSERT_EQ(VideoFxWindow_OpenTarget(&target, 0), S_OK);
  Pump();
  const VideoFxViewState view = View();
  EXPECT_EQ(view.kind, kVideoFxOwnerGenerator);
  EXPECT_EQ(view.tabs, 1);
  EXPECT_EQ(view.current, 0);
  ASSERT_GE(view.params, 1);
  wchar_t title[200] = {};
  GetWindowTextW(view.frame, title, 200);
  EXPECT_EQ(std::wstring(title).rfind(VideoFxOwner_Label(kVideoFxOwnerGenerator), 0), 0u);
  EXPECT_EQ(Shown(), L"1, 0, 0, 1");
  // The medium keeps its generator: no removing it, no chooser.
  for (int id : {kVfxIdRemove, kVfxIdChain}) EXPECT_FALSE(IsWindowEnabled(GetDlgItem(view.client, id))) << id;

  const int32_t steps = Steps();
  Type(ColourEdit(), L"0.2, 0.4, 0.6, 1");
  EXPECT_EQ(Steps(), steps + 1);
  EXPECT_EQ(Frame(kGeneratorFxSecond), blue);
  EXPECT_EQ(Frame(9 * kGeneratorFxSecond), blue) << "every frame of the medium";

  Undo();
  EXPECT_EQ(Frame(kGeneratorFxSecond), red);
  SendMessageW(view.frame, WM_TIMER, kVideoFxRefreshTimer, 0);  // the idle refresh after the undo
  EXPECT_EQ(Shown(), L"1, 0, 0, 1") << "the page shows the restored plug-in";
  Redo();
  EXPECT_EQ(Frame(kGeneratorFxSecond), blue);

  // Typed after undo and redo (back in the window: it is activated again):
  // the value goes to the plug-in the medium has now, as a step of its own.
  SendMessageW(view.frame, WM_ACTIVATE, WA_CLICKACTIVE, 0);
  Type(ColourEdit(), L"0, 1, 0, 1");
  EXPECT_EQ(Frame(kGeneratorFxSecond), green);
  EXPECT_EQ(Steps(), steps + 2);
  Undo();
  EXPECT_EQ(Frame(kGeneratorFxSecond), blue);
}

TEST_F(GeneratorFxTest, TheMediumsSizeAndLengthSitAboveThePageAndTheButtonMatchesTheEvent) {
  const VideoFxTarget target{kVideoFxOwnerGenerator, event_, -1};
  ASSERT_EQ(VideoFxWindow_OpenTarget(&target, 0), S_OK);
  Pump();
  const VideoFxViewState view = View();
  HWND panel = FindWindowExW(view.client, nullptr, kGeneratorPanelClassName, nullptr);
  ASSERT_NE(panel, nullptr);
  RECT panelRect{}, pageRect{};
  GetWindowRect(panel, &panelRect);
  GetWindowRect(view.page, &pageRect);
  EXPECT_LE(panelRect.bottom, pageRect.top) << "the panel sits above the page";
  MediaStream* stream = media_->GetStream(0);
  ASSERT_NE(stream, nullptr);

  // The width typed into the panel and left: the medium and its frames take it.
  HWND width = GetDlgItem(panel, kGenPanelWidth);
  SetFocus(width);
  SetWindowTextW(width, L"320");
  SetFocus(ColourEdit());
  Pump();
  EXPECT_EQ(stream->width, 320);
  SaveWindowShot(view.frame, L"generator-fx-window");  // with TAVRO_POOL_SHOTS set, under Xvfb

  // Match event length: the medium becomes as long as the event, one step.
  HWND match = GetDlgItem(view.client, kVfxIdMatchLength);
  ASSERT_NE(match, nullptr);
  EXPECT_TRUE(IsWindowVisible(match));
  const int32_t steps = Steps();
  SendMessageW(match, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
  SendMessageW(match, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
  Pump();
  EXPECT_EQ(stream->length, event_->length);
  EXPECT_EQ(Steps(), steps + 1);
  SendMessageW(match, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
  SendMessageW(match, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
  Pump();
  EXPECT_EQ(Steps(), steps + 1) << "already the event's length";
  Undo();
  EXPECT_EQ(stream->length, 10 * kGeneratorFxSecond);

  // Another owner: no panel, no button.
  QZEVENT* plain = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenOnPlainEvent(&plain));
  EXPECT_EQ(FindWindowExW(view.client, nullptr, kGeneratorPanelClassName, nullptr), nullptr);
  EXPECT_FALSE(IsWindowVisible(match));
  CloseOnPlainEvent(plain);
}

// The generator the window shows is told the medium's frame size and rate
// when the window opens on it and again after each size typed into the
// panel, and its duration after a length typed there.
TEST_F(GeneratorFxTest, TheGeneratorIsToldTheMediumsFormatAndLengthFromThePanel) {
  MediaStream* stream = media_->GetStream(0);
  ASSERT_NE(stream, nullptr);
  stream->pixelAspect = 1.0;
  const VideoFxTarget target{kVideoFxOwnerGenerator, event_, -1};
  ASSERT_EQ(VideoFxWindow_OpenTarget(&target, 0), S_OK);
  Pump();
  HWND panel = FindWindowExW(View().client, nullptr, kGeneratorPanelClassName, nullptr);
  ASSERT_NE(panel, nullptr);
  auto plugin = [] {
    CVideoPluginInstance* current = VideoFxView_Record() ? VideoFxView_Current(VideoFxView_Record()) : nullptr;
    return current ? current->GetPlumePlugIn() : nullptr;
  };
  ASSERT_NE(plugin(), nullptr);
  ASSERT_NE(plugin()->property_set, nullptr);
  auto told = [&] { return std::array<double, 2>{plugin()->property_set->project_size[0], plugin()->property_set->project_size[1]}; };
  EXPECT_EQ(told()[0], stream->width);
  EXPECT_EQ(told()[1], stream->height);
  EXPECT_EQ(plugin()->property_set->frame_rate, stream->frameRate);
  auto type = [&](int id, const wchar_t* text) {
    HWND field = GetDlgItem(panel, id);
    SetFocus(field);
    SetWindowTextW(field, text);
    SetFocus(ColourEdit());
    Pump();
  };
  struct Case {
    int field;
    const wchar_t* text;
    int width, height;
  } cases[] = {{kGenPanelWidth, L"320", 320, stream->height}, {kGenPanelHeight, L"200", 320, 200}};
  for (const Case& c : cases) {
    type(c.field, c.text);
    EXPECT_EQ(stream->width, c.width);
    EXPECT_EQ(told()[0], c.width) << "after " << (c.field == kGenPanelWidth ? "the width" : "the height");
    EXPECT_EQ(told()[1], c.height) << "after " << (c.field == kGenPanelWidth ? "the width" : "the height");
  }
  wchar_t length[64] = {};
  QzNanoTimeToText(&project->time, 6 * kGeneratorFxSecond, length, 64);
  type(kGenPanelLength, length);
  EXPECT_EQ(stream->length, 6 * kGeneratorFxSecond);
  EXPECT_EQ(plugin()->duration, VideoFxOwner_Length(VideoFxView_Record()->owner));
  EXPECT_EQ(plugin()->duration, 6 * kGeneratorFxSecond) << "the generator's duration is the medium's new length";
}

// The generated-media button of the event on a real main timeline: a click
// opens the window on the event's generator, and is no undo step.
TEST_F(GeneratorFxTest, TheEventsGeneratedMediaButtonOpensTheGenerator) {
  const AppPrefs saved = g_appPrefs;
  g_appPrefs.editing.showEventButtons = 1;
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"TavroGeneratorButtonParent";
  RegisterClassW(&wc);
  HWND parent = CreateWindowExW(0, wc.lpszClassName, L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 840, 300, nullptr,
                                nullptr, wc.hInstance, nullptr);
  MainTimeline* timeline = MainTimeline_Create(parent, project);
  ASSERT_NE(timeline, nullptr);
  TrackViewContext* ctx = timeline->ctx;
  MoveWindow(ctx->window, 0, 0, 800, 240, TRUE);
  Pump();
  ctx->verticalPosition = 0;
  ctx->verticalExtent = 2 * kRowUnits;  // two rows fill the strip: room for the buttons
  TrackView_SetVisibleRange(ctx, 0, 10 * kGeneratorFxSecond, kRangeKeepFollowing);
  Pump();
  EventButtonLayout layout{};
  int row = -1;
  for (int i = 0; project->tracks && i < project->tracks->count; ++i)
    if (*QzList_Item<QZTRACK*>(project->tracks, i) == video_) row = i;
  ASSERT_TRUE(EventButtons_Layout(ctx, event_, row, &layout));
  int button = -1;
  for (int i = 0; i < kEventButtonCount; ++i)
    if ((layout.shown & (1u << i)) && i == 2) button = i;  // the third button: generated media
  ASSERT_EQ(button, 2) << "the generated-media button is shown";
  const POINT c = layout.centre[button];
  SendMessageW(ctx->window, WM_MOUSEMOVE, 0, MAKELPARAM(c.x, c.y));
  ASSERT_EQ(TrackView_EventAreaHitTest(ctx, ctx->panes[kPaneEventArea], c.x, c.y) & 0xffff, kPartGeneratedMediaButton);
  const int32_t steps = Steps();
  for (UINT message : {static_cast<UINT>(WM_MOUSEMOVE), static_cast<UINT>(WM_LBUTTONDOWN),
                       static_cast<UINT>(WM_LBUTTONUP)})
    SendMessageW(ctx->window, message, message == WM_LBUTTONDOWN ? MK_LBUTTON : 0, MAKELPARAM(c.x, c.y));
  Pump();
  const VideoFxViewState view = View();
  EXPECT_EQ(view.kind, kVideoFxOwnerGenerator);
  EXPECT_EQ(view.owner, event_);
  EXPECT_EQ(view.tabs, 1);
  EXPECT_EQ(Steps(), steps);
  VideoFxView_Close();
  Pump();
  MainTimeline_Destroy(timeline);
  DestroyWindow(parent);
  UnregisterClassW(wc.lpszClassName, wc.hInstance);
  g_appPrefs = saved;
}

// The media properties button beside the panel opens the medium's properties
// sheet; cancelled, it changes nothing and the window goes on showing the
// generator.
TEST_F(GeneratorFxTest, TheMediaPropertiesButtonOpensTheMediumsSheet) {
  const VideoFxTarget target{kVideoFxOwnerGenerator, event_, -1};
  ASSERT_EQ(VideoFxWindow_OpenTarget(&target, 0), S_OK);
  Pump();
  const VideoFxViewState view = View();
  HWND button = GetDlgItem(view.client, kVfxIdMediaProperties);
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(IsWindowVisible(button));
  const int32_t steps = Steps();
  std::wstring shownPath;
  {
    DialogDriver driver({[&](HWND sheet) {
                           wchar_t text[300] = {};
                           GetDlgItemTextW(PropSheet_GetCurrentPageHwnd(sheet), kMediaPageFileName, text, 300);
                           shownPath = text;
                         },
                         [](HWND sheet) { PropSheet_PressButton(sheet, PSBTN_CANCEL); }});
    SendMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
    SendMessageW(button, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
    Pump();
    EXPECT_TRUE(driver.finished());
  }
  EXPECT_FALSE(shownPath.empty()) << "the sheet shows the generated medium";
  EXPECT_EQ(Steps(), steps);
  const VideoFxViewState after = View();
  EXPECT_EQ(after.kind, kVideoFxOwnerGenerator);
  EXPECT_EQ(after.owner, event_);
  EXPECT_EQ(after.tabs, 1);
  // Other owners have no such button.
  QZEVENT* plain = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenOnPlainEvent(&plain));
  EXPECT_FALSE(IsWindowVisible(button));
  CloseOnPlainEvent(plain);
}

TEST_F(GeneratorFxTest, AnEventWithoutAGeneratedMediumOpensNoGeneratorWindow) {
  QZEVENT* plain = nullptr;
  ASSERT_EQ(Track_AddEvent(&plain, project, video_, 8 * kGeneratorFxSecond, 2 * kGeneratorFxSecond), S_OK);
  const VideoFxTarget target{kVideoFxOwnerGenerator, plain, -1};
  EXPECT_EQ(VideoFxWindow_OpenTarget(&target, 0), E_INVALIDARG);
  VideoFxViewState state{};
  EXPECT_FALSE(VideoFxView_GetState(&state));
}

}  // namespace
}  // namespace fx_test
