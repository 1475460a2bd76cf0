// The Transitions, Video FX and Media Generators panes over the plug-in
// host's OpenFX test plug-ins: what each lists, thumbnails rendered by the
// real plug-ins checked against a plain reference of what each plug-in
// does to the sample pictures, the grid's layout and scrolling, selection by
// real mouse and key messages, the animation ticks, the splitter, and
// thumbnails dragged onto a real timeline (one undo step each).
#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "effectsui/effectbrowser/effectbrowserpane.h"
#include "effectsui/effectbrowser/thumbnailview.h"
#include "effectsui/plugintree/plugindrag.h"
#include "effectsui/tests/plugintreefixture.h"
#include "framework/appprefs.h"
#include "kernel/dib/qzpixeltype.h"
#include "media/mediarecord.h"
#include "mediapool/tests/windowshot.h"
#include "model/core/videoeffectchain.h"
#include "model/core/videoplugininstance.h"
#include "model/core/projectlength.h"
#include "model/core/take.h"
#include "model/edit/takeedit.h"
#include "plumeengine/plumeparameter.h"
#include "plumeengine/fxrenderguard.h"
#include "plumeengine/plumepresets.h"
#include "timeline/edit/maintimeline.h"
#include "timeline/edit/timelinedrop.h"
#include "timeline/view/layout/trackrowlayout.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/layout/trackviewrange.h"
#include "video/edits/transitionsmodelservice.h"

namespace fx_test {
namespace {

constexpr int64_t kSecond = 10000000;
constexpr int kMostLengthAnimationTicks = 100;  // the animation takes a few
const wchar_t kWipeId[] = L"{Plume:net.tavro.test.wipe}";
const wchar_t kColourId[] = L"{Plume:net.tavro.test.colour}";

std::function<void(IDataObject*)> g_drop;
int g_drags = 0;
HRESULT RunDrag(IDataObject* data, IDropSource*, DWORD, DWORD* effect) {
  ++g_drags;
  if (g_drop) g_drop(data);
  *effect = DROPEFFECT_COPY;
  return DRAGDROP_S_DROP;
}
struct TestDragRunner final : IPlugInDragRunner {
  HRESULT Run(IDataObject* data, IDropSource* source, DWORD allowed, DWORD* effect) override {
    return RunDrag(data, source, allowed, effect);
  }
} g_testDragRunner;

// One pixel of a 32-bit bottom-up image, counted from the picture's top.
struct Bgra {
  int b, g, r, a;
};
Bgra PixelAt(const BITMAPINFOHEADER* image, int x, int y) {
  const BYTE* row = QzDib_PackedBits(image) + static_cast<size_t>(image->biHeight - 1 - y) * QzDib_DefaultStride(image, 0);
  const BYTE* p = row + x * 4;
  return {p[0], p[1], p[2], p[3]};
}
bool Near(const Bgra& a, const Bgra& b, int tolerance = 1) {
  return std::abs(a.b - b.b) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.r - b.r) <= tolerance &&
         std::abs(a.a - b.a) <= tolerance;
}
std::string Text(const Bgra& p) {
  return "(" + std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b) + "," + std::to_string(p.a) + ")";
}

class EffectBrowserTest : public PlugInTreeTest {
 protected:
  void SetUp() override {
    PlugInTreeTest::SetUp();
    PlugInExplorer_InstallDragRunner(&g_testDragRunner);
    ModelServices_SetVideoTransitions(VideoTransitions_ModelService());
    g_drags = 0;
    savedPrefs_ = g_appPrefs;
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    presets_ = std::wstring(temp) + L"tavro-browser-presets-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
    CreateDirectoryW(presets_.c_str(), nullptr);
    host_ = CreateWindowExW(0, TestWindowClass(), L"Effects", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 700, 420,
                            nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(host_, nullptr);
  }
  void TearDown() override {
    if (timeline_) MainTimeline_Destroy(timeline_);
    timeline_ = nullptr;
    if (host_) DestroyWindow(host_);
    Pump();
    g_drop = nullptr;
    PlugInExplorer_InstallDragRunner(nullptr);
    ModelServices_SetVideoTransitions(nullptr);
    for (QZTRACK* t : tracks_)
      if (t && t->events)
        for (int i = 0; i < t->events->count; ++i) {
          QZEVENT* e = *QzList_Item<QZEVENT*>(t->events, i);
          for (CVideoEffectChain** c : {&e->video.fxChain, &e->video.fadeInChain, &e->video.fadeOutChain}) {
            delete *c;
            *c = nullptr;
          }
        }
    EffectBrowser_UnregisterClasses();
    g_appPrefs = savedPrefs_;
    PlugInTreeTest::TearDown();
    for (int kind : {kVideoPlugInKindEffect, kVideoPlugInKindTransition}) {
      const std::wstring folder = presets_ + std::to_wstring(kind) + L"\\";
      WIN32_FIND_DATAW found;
      HANDLE search = FindFirstFileW((folder + L"*").c_str(), &found);
      if (search != INVALID_HANDLE_VALUE) {
        do DeleteFileW((folder + found.cFileName).c_str());
        while (FindNextFileW(search, &found));
        FindClose(search);
      }
      RemoveDirectoryW(folder.c_str());
    }
    RemoveDirectoryW(presets_.c_str());
  }

  // User presets of the plug-in, each setting one double parameter; its
  // plug-in presets' folder is one that does not exist.
  void SavePresets(const wchar_t* id, int kind, const wchar_t* param, std::initializer_list<std::pair<const wchar_t*, double>> presets) {
    const VideoPlugInDescriptor* d = VideoPlugInList_Get()->FindById(id, kind);
    ASSERT_NE(d, nullptr);
    HRESULT hr = E_FAIL;
    std::unique_ptr<CVideoPluginInstance> instance(d->CreateInstance(&hr));
    ASSERT_EQ(hr, S_OK);
    CPlumePlugIn* plugin = instance->GetPlumePlugIn();
    const std::wstring folder = presets_ + std::to_wstring(kind) + L"\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    plugin->PresetList()->SetFolders((presets_ + L"none\\").c_str(), folder.c_str());
    for (const auto& [name, value] : presets) {
      ASSERT_EQ(plugin->FindParameter(param)->SetDouble(value), S_OK);
      ASSERT_EQ(instance->SavePreset(name), S_OK);
    }
  }

  EffectBrowserPane* Open(int kind, RECT rect = RECT{0, 0, 680, 380}) {
    pane_ = EffectBrowser_Create(host_, kind, rect);
    EXPECT_NE(pane_, nullptr);
    Pump();
    view_ = EffectBrowser_View(pane_);
    return pane_;
  }
  std::vector<std::wstring> ListTexts() {
    std::vector<std::wstring> texts;
    for (int i = 0, n = ListView_GetItemCount(pane_->list); i < n; ++i) {
      wchar_t text[260] = {};
      ListView_GetItemText(pane_->list, i, 0, text, 260);
      texts.push_back(text);
    }
    return texts;
  }
  std::vector<std::wstring> CellNames() {
    std::vector<std::wstring> names;
    for (const ThumbnailCell& c : view_->cells) names.push_back(c.name);
    return names;
  }
  // Clicks the list item of the plug-in's name as a user does.
  void ChooseInList(const std::wstring& name) {
    const std::vector<std::wstring> texts = ListTexts();
    for (size_t i = 0; i < texts.size(); ++i) {
      if (texts[i] != name) continue;
      RECT r{};
      ListView_EnsureVisible(pane_->list, static_cast<int>(i), FALSE);
      ListView_GetItemRect(pane_->list, static_cast<int>(i), &r, LVIR_LABEL);
      const LPARAM at = MAKELPARAM((std::max<LONG>(r.left, 0) + r.right) / 2, (r.top + r.bottom) / 2);
      SendMessageW(pane_->list, WM_LBUTTONDOWN, MK_LBUTTON, at);
      SendMessageW(pane_->list, WM_LBUTTONUP, 0, at);
      Pump();
      return;
    }
    ADD_FAILURE() << "no list item " << std::string(name.begin(), name.end());
  }
  static LPARAM Middle(const RECT& r) { return MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2); }
  void ClickCell(int cell, UINT down = WM_LBUTTONDOWN, UINT up = WM_LBUTTONUP) {
    const LPARAM at = Middle(view_->cells[static_cast<size_t>(cell)].cell);
    SendMessageW(view_->window, down, down == WM_LBUTTONDOWN ? MK_LBUTTON : MK_RBUTTON, at);
    SendMessageW(view_->window, up, 0, at);
  }
  void Key(WPARAM key) { SendMessageW(view_->window, WM_KEYDOWN, key, 0); }
  int Remembered() { return ThumbnailView_CurrentEntry(view_)->rememberedCell; }
  std::vector<int> Selected() {
    std::vector<int> out;
    for (const ThumbnailCell& c : view_->cells)
      if (c.flags & kThumbCellSelected) out.push_back(c.index);
    return out;
  }
  // Presses on the cell and moves past the drag threshold with the button held.
  void DragCell(int cell, std::function<void(IDataObject*)> drop) {
    g_drop = std::move(drop);
    const RECT& r = view_->cells[static_cast<size_t>(cell)].cell;
    const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    SendMessageW(view_->window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageW(view_->window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + 30, y + 30));
    SendMessageW(view_->window, WM_LBUTTONUP, 0, MAKELPARAM(x + 30, y + 30));
    Pump();
  }

  // A timeline over video tracks, showing 10 seconds.
  void MakeTimeline(int videoTracks) {
    for (int i = 0; i < videoTracks; ++i) {
      QZTRACK* t = nullptr;
      ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&t, project, QZTRACK_VIDEO, -1, nullptr, FALSE)));
      tracks_.push_back(t);
    }
    timelineHost_ = CreateWindowExW(0, TestWindowClass(), L"Timeline", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 440, 860,
                                    300, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    timeline_ = MainTimeline_Create(timelineHost_, project);
    ASSERT_NE(timeline_, nullptr);
    MoveWindow(timeline_->ctx->window, 0, 0, 840, 260, TRUE);
    Pump();
    timeline_->ctx->verticalPosition = 0;
    timeline_->ctx->verticalExtent = 3 * kRowUnits;
    TrackView_SetVisibleRange(timeline_->ctx, 0, 10 * kSecond, kRangeKeepFollowing);
    Pump();
  }
  // The project's length brought up to date, as the program's idle refresh
  // brings it. A longer project widens the timeline's view to it over timer
  // ticks (its length animation); they are run here to their end and the 10
  // seconds shown again, so that no tick comes between a point read from the
  // layout and the drop there (under load one did, and the drop missed its cut).
  void UpdateLength() {
    Project_UpdateLength(project, TRUE, FALSE);
    Pump();
    int64_t shown = -1;
    for (int tick = 0; tick < kMostLengthAnimationTicks && timeline_->ctx->visibleDuration != shown; ++tick) {
      shown = timeline_->ctx->visibleDuration;
      TrackView_OnLengthAnimationTick(timeline_->ctx);
    }
    KillTimer(timeline_->ctx->window, kTimerLengthAnimation);
    TrackView_SetVisibleRange(timeline_->ctx, 0, 10 * kSecond, kRangeKeepFollowing);
    Pump();
  }
  int TrackRow(QZTRACK* track) {
    for (int i = 0; i < project->tracks->count; ++i)
      if (*QzList_Item<QZTRACK*>(project->tracks, i) == track) return i;
    return -1;
  }
  POINT TimelinePoint(QZTRACK* track, int64_t time) {
    TrackRowLayout layout{};
    EXPECT_TRUE(TrackView_LayoutTrackRow(timeline_->ctx, TrackRow(track), &layout));
    POINT p{TrackView_TimeToX(timeline_->ctx, time), (layout.row.top + layout.row.bottom) / 2};
    ClientToScreen(timeline_->ctx->window, &p);
    return p;
  }
  void DropOnTimeline(IDataObject* data, POINT screen) {
    IDropTarget* target = TimelineDrop_GetTarget(timeline_);
    ASSERT_NE(target, nullptr);
    DWORD effect = DROPEFFECT_COPY;
    const POINTL at{screen.x, screen.y};
    target->DragEnter(data, MK_LBUTTON, at, &effect);
    effect = DROPEFFECT_COPY;
    target->DragOver(MK_LBUTTON, at, &effect);
    effect = DROPEFFECT_COPY;
    target->Drop(data, 0, at, &effect);
    dropEffect_ = effect;
    target->Release();
  }
  static double Mix(CVideoPluginInstance* instance) {
    double mix = -1;
    if (instance && instance->GetPlumePlugIn()) instance->GetPlumePlugIn()->FindParameter(L"mix")->GetDouble(&mix);
    return mix;
  }

  HWND host_ = nullptr;
  HWND timelineHost_ = nullptr;
  EffectBrowserPane* pane_ = nullptr;
  ThumbnailView* view_ = nullptr;
  MainTimeline* timeline_ = nullptr;
  std::vector<QZTRACK*> tracks_;
  std::wstring presets_;
  DWORD dropEffect_ = 0;
  AppPrefs savedPrefs_;
};

TEST_F(EffectBrowserTest, EachPaneListsThePlugInsOfItsClassWithTheirPresets) {
  SavePresets(kInvertIdString, kVideoPlugInKindEffect, L"mix", {{L"Half", 0.5}, {L"Light", 0.25}});
  struct Case {
    int kind;
    std::vector<std::wstring> listed;  // in the pane's order
    std::vector<std::wstring> cells;   // of the first plug-in
  };
  const Case cases[] = {
      {kBrowserTransitions, {L"Soft Wipe"}, {L"(Default)"}},
      {kBrowserVideoFx, {InvertName(), L"Soft Blur"}, {L"(Default)", L"Half", L"Light"}},
      {kBrowserGenerators, {L"Solid Colour \u00c4"}, {L"(Default)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Open(c.kind);
    ASSERT_NE(view_, nullptr);
    // The known plug-ins in sorted order (the host's folder may hold further test plug-ins).
    const std::vector<std::wstring> texts = ListTexts();
    size_t found = 0;
    for (const std::wstring& t : texts)
      if (found < c.listed.size() && t == c.listed[found]) ++found;
    EXPECT_EQ(found, c.listed.size());
    EXPECT_TRUE(std::is_sorted(texts.begin(), texts.end()));
    EXPECT_EQ(texts.size(), view_->plugIns.size());
    EXPECT_EQ(CellNames(), c.cells);
    EXPECT_EQ(Selected(), std::vector<int>{0}) << "the first cell starts selected";
    EXPECT_EQ(view_->steps, c.kind == kBrowserTransitions ? 30 : 50);
    EXPECT_EQ(view_->pause, c.kind == kBrowserTransitions ? 15 : 5);
    DestroyWindow(pane_->window);
    Pump();
  }
  // Choosing the filter of the kernel's table shows its presets (none: one default cell).
  Open(kBrowserVideoFx);
  ChooseInList(L"Soft Blur");
  EXPECT_EQ(CellNames(), std::vector<std::wstring>{L"(Default)"});
  ChooseInList(InvertName());
  EXPECT_EQ(CellNames().size(), 3u);
}

TEST_F(EffectBrowserTest, ThumbnailsAreThePlugInsOwnRenderOfTheSamples) {
  SavePresets(kInvertIdString, kVideoPlugInKindEffect, L"mix", {{L"Half", 0.5}});
  // Video FX: the invert filter over sample X, fully and by half.
  Open(kBrowserVideoFx);
  ASSERT_EQ(CellNames().size(), 2u);
  ThumbnailPlugIn* invert = ThumbnailView_CurrentEntry(view_);
  for (int cell = 0; cell < 2; ++cell) {
    ThumbnailCell& c = view_->cells[static_cast<size_t>(cell)];
    ASSERT_EQ(ThumbnailView_RenderCell(view_, invert, &c, TRUE), S_OK);
    ASSERT_NE(c.thumbnail, nullptr);
    int wrong = 0;
    for (int y = 0; y < kThumbHeight; y += 3)
      for (int x = 0; x < kThumbWidth; x += 3) {
        const Bgra in = PixelAt(view_->sampleX, x, y);
        const Bgra expected = cell == 0 ? Bgra{255 - in.b, 255 - in.g, 255 - in.r, 255} : Bgra{128, 128, 128, 255};
        if (!Near(PixelAt(c.thumbnail, x, y), expected)) ++wrong;
      }
    EXPECT_EQ(wrong, 0) << "cell " << cell << " at (0,0) " << Text(PixelAt(c.thumbnail, 0, 0));
  }
  // The sample is the letter on its background, opaque.
  EXPECT_TRUE(Near(PixelAt(view_->sampleX, 2, 2), Bgra{0x62, 0x50, 0x4D, 255}));
  DestroyWindow(pane_->window);
  // Transitions: the wipe halfway from A to B; the incoming picture covers the left half.
  Open(kBrowserTransitions);
  ThumbnailCell& wipe = view_->cells[0];
  ASSERT_EQ(ThumbnailView_RenderCell(view_, ThumbnailView_CurrentEntry(view_), &wipe, TRUE), S_OK);
  for (int y : {1, 30, 58}) {
    EXPECT_TRUE(Near(PixelAt(wipe.thumbnail, 10, y), PixelAt(view_->sampleB, 10, y))) << y;
    EXPECT_TRUE(Near(PixelAt(wipe.thumbnail, 49, y), PixelAt(view_->sampleB, 49, y))) << y;
    EXPECT_TRUE(Near(PixelAt(wipe.thumbnail, 50, y), PixelAt(view_->sampleA, 50, y))) << y;
    EXPECT_TRUE(Near(PixelAt(wipe.thumbnail, 90, y), PixelAt(view_->sampleA, 90, y))) << y;
  }
  EXPECT_TRUE(Near(PixelAt(view_->sampleA, 2, 2), Bgra{0xCA, 0xE6, 0xE4, 255}));
  DestroyWindow(pane_->window);
  // Media generators: the sample is transparent; the solid colour covers it in red.
  Open(kBrowserGenerators);
  EXPECT_EQ(PixelAt(view_->sampleX, 5, 5).a, 0);
  ThumbnailCell& solid = view_->cells[0];
  ASSERT_EQ(ThumbnailView_RenderCell(view_, ThumbnailView_CurrentEntry(view_), &solid, TRUE), S_OK);
  for (int x : {0, 33, 99})
    EXPECT_TRUE(Near(PixelAt(solid.thumbnail, x, 20), Bgra{0, 0, 255, 255})) << x << " " << Text(PixelAt(solid.thumbnail, x, 20));
}

TEST_F(EffectBrowserTest, APresetThatDrawsNothingShowsTheCheckerboard) {
  Open(kBrowserGenerators);
  BITMAPINFOHEADER* image = ThumbnailView_AllocImage();
  ASSERT_NE(image, nullptr);
  // No plug-in at all: the cleared picture over the checkers.
  ThumbnailView_RenderFrame(nullptr, image, view_->sampleX, nullptr, 0.5);
  const VideoPlugInDescriptor* solid = ThumbnailView_CurrentEntry(view_)->descriptor;
  HRESULT hr = E_FAIL;
  std::unique_ptr<CVideoPluginInstance> instance(solid->CreateInstance(&hr));
  ASSERT_EQ(hr, S_OK);
  // A generator whose colour is fully transparent.
  ThumbnailView_FreeImage(&image);
  image = ThumbnailView_AllocImage();
  CPlumePlugInParameter* colour = instance->GetPlumePlugIn()->FindParameter(L"colour");
  ASSERT_NE(colour, nullptr);
  ASSERT_EQ(colour->SetRgba(0, 0, 0, 0), S_OK);
  ThumbnailView_RenderFrame(instance.get(), image, view_->sampleX, view_->sampleX, 0.5);
  // 8-pixel squares counted from the top left: light grey at (0,0), lighter at (8,0) and (0,8).
  EXPECT_TRUE(Near(PixelAt(image, 0, 0), Bgra{0xA0, 0xA0, 0xA0, 255})) << Text(PixelAt(image, 0, 0));
  EXPECT_TRUE(Near(PixelAt(image, 8, 0), Bgra{0xC4, 0xC4, 0xC4, 255}));
  EXPECT_TRUE(Near(PixelAt(image, 0, 8), Bgra{0xC4, 0xC4, 0xC4, 255}));
  EXPECT_TRUE(Near(PixelAt(image, 15, 15), Bgra{0xA0, 0xA0, 0xA0, 255}));
  ThumbnailView_FreeImage(&image);
  // The checkers' colours are the preferences' ("rgbChecker1", "rgbChecker2", 0x00BBGGRR).
  const AppVideoPrefs saved = g_appPrefs.video;
  g_appPrefs.video.checkerColours[0] = 0x00102030;
  g_appPrefs.video.checkerColours[1] = 0x00405060;
  image = ThumbnailView_AllocImage();
  ThumbnailView_RenderFrame(instance.get(), image, view_->sampleX, view_->sampleX, 0.5);
  g_appPrefs.video = saved;
  EXPECT_TRUE(Near(PixelAt(image, 0, 0), Bgra{0x10, 0x20, 0x30, 255})) << Text(PixelAt(image, 0, 0));
  EXPECT_TRUE(Near(PixelAt(image, 8, 0), Bgra{0x40, 0x50, 0x60, 255})) << Text(PixelAt(image, 8, 0));
  ThumbnailView_FreeImage(&image);
}

// A plug-in that breaks while it draws: it throws, writes through a null
// pointer or divides by zero.
enum class Breaks { kThrows, kWritesNull, kDividesByZero };
class BrokenInstance final : public CVideoPluginInstance {
 public:
  explicit BrokenInstance(Breaks how) : how_(how) {}
  HRESULT ApplyFilter(const VideoFxImage& out, const VideoFxImage&, double, const DWORD*) override { return Break(out); }
  HRESULT ApplyTransition(const VideoFxImage& out, const VideoFxImage&, const VideoFxImage&, double,
                          const DWORD*) override {
    return Break(out);
  }
  CVideoPluginInstance* CreateCopy(HRESULT* result) const override {
    if (result) *result = E_NOTIMPL;
    return nullptr;
  }
  int calls = 0;

 private:
  HRESULT Break(const VideoFxImage& out) {
    ++calls;
    // Half a picture drawn before it breaks.
    memset(QzDib_PackedBits(out.header), 0xFF, static_cast<size_t>(kThumbWidth) * 4 * (kThumbHeight / 2));
    static volatile int* nowhere = nullptr;
    static volatile int zero = 0, seven = 7;
    switch (how_) {
      case Breaks::kThrows: throw std::runtime_error("broken");
      case Breaks::kWritesNull: *nowhere = 1; break;
      case Breaks::kDividesByZero: calls += seven / zero; break;
    }
    return S_OK;
  }
  Breaks how_;
};

std::string ReadLog(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string text(1 << 16, '\0');
  DWORD got = 0;
  ReadFile(file, text.data(), static_cast<DWORD>(text.size()), &got, nullptr);
  CloseHandle(file);
  text.resize(got);
  return text;
}

// A plug-in that throws or faults while its thumbnail or its animation is
// drawn does not end the program: the picture shows the checkers alone (not
// the half it drew), the render log names the plug-in and what it met, and
// the animation calls it no more.
TEST_F(EffectBrowserTest, APlugInThatThrowsOrFaultsWhileDrawingShowsTheCheckersAndIsCalledNoMore) {
  struct Case {
    Breaks how;
    const char* name;
    const char* logged;
  } cases[] = {{Breaks::kThrows, "throws", "threw an exception"},
               {Breaks::kWritesNull, "writes null", "an access violation (0xC0000005) writing 0x0"},
               {Breaks::kDividesByZero, "divides by zero", "0xC0000094"}};
  wchar_t temp[MAX_PATH] = {};
  ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
  const std::wstring logPath = std::wstring(temp) + L"tavro_browser_render_" + std::to_wstring(GetCurrentProcessId()) + L".log";
  const Bgra dark{0xA0, 0xA0, 0xA0, 255}, light{0xC4, 0xC4, 0xC4, 255};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeleteFileW(logPath.c_str());
    ASSERT_EQ(VideoFx_RenderLog().Open(logPath.c_str()), S_OK);
    Open(kBrowserTransitions);
    ThumbnailPlugIn* entry = ThumbnailView_CurrentEntry(view_);
    ASSERT_NE(entry, nullptr);
    char name[kThumbNameChars] = {};
    WideCharToMultiByte(CP_UTF8, 0, entry->descriptor->GetName(), -1, name, kThumbNameChars, nullptr, nullptr);
    // One frame: the checkers, not the white half.
    BITMAPINFOHEADER* image = ThumbnailView_AllocImage();
    ASSERT_NE(image, nullptr);
    BrokenInstance once(c.how);
    once.descriptor = entry->descriptor;
    EXPECT_EQ(ThumbnailView_RenderFrame(&once, image, view_->sampleA, view_->sampleB, 0.5), E_UNEXPECTED);
    EXPECT_TRUE(Near(PixelAt(image, 0, 0), dark)) << Text(PixelAt(image, 0, 0));
    EXPECT_TRUE(Near(PixelAt(image, 8, 0), light)) << Text(PixelAt(image, 8, 0));
    ThumbnailView_FreeImage(&image);
    // The animation of the selected cell: the broken instance runs at the
    // first tick, and then neither it nor a new instance of the plug-in.
    SetFocus(view_->window);
    ASSERT_NE(view_->flags & kThumbFocusAnimation, 0u);
    auto* animated = new BrokenInstance(c.how);
    animated->descriptor = entry->descriptor;
    view_->animation = animated;
    view_->animationDescriptor = entry->descriptor;
    view_->flags &= ~kThumbRestart;
    SendMessageW(view_->window, WM_TIMER, kThumbAnimationTimer, 0);
    EXPECT_EQ(view_->animation, nullptr) << "the broken instance was let go";
    EXPECT_NE(entry->flags & kThumbPlugInFailed, 0u);
    for (int i = 0; i < 5; ++i) SendMessageW(view_->window, WM_TIMER, kThumbAnimationTimer, 0);
    EXPECT_EQ(view_->animation, nullptr) << "no new instance of the broken plug-in";
    ASSERT_NE(view_->animationFrame, nullptr);
    EXPECT_TRUE(Near(PixelAt(view_->animationFrame, 0, 0), dark)) << Text(PixelAt(view_->animationFrame, 0, 0));
    // Its cells are rendered as the checkers alone.
    ThumbnailCell& cell = view_->cells[0];
    ASSERT_EQ(ThumbnailView_RenderCell(view_, entry, &cell, TRUE), S_OK);
    EXPECT_TRUE(Near(PixelAt(cell.thumbnail, 8, 8), dark)) << Text(PixelAt(cell.thumbnail, 8, 8));
    DestroyWindow(pane_->window);
    Pump();
    VideoFx_RenderLog().Close();
    const std::string log = ReadLog(logPath);
    EXPECT_NE(log.find("failed drawing its thumbnail"), std::string::npos) << log;
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    EXPECT_NE(log.find(std::string("\"") + name + "\""), std::string::npos) << "the log names the plug-in: " << log;
    DeleteFileW(logPath.c_str());
  }
}

TEST_F(EffectBrowserTest, TheGridFollowsTheViewsWidthAndScrollsByRows) {
  SavePresets(kInvertIdString, kVideoPlugInKindEffect, L"mix",
              {{L"P1", 0.1}, {L"P2", 0.2}, {L"P3", 0.3}, {L"P4", 0.4}, {L"P5", 0.5}, {L"P6", 0.6}, {L"P7", 0.7}});
  Open(kBrowserVideoFx);
  ASSERT_EQ(view_->cells.size(), 8u);
  EXPECT_EQ(view_->cellWidth, kThumbWidth + 8) << "an English interface: margins of 4";
  const int barWidth = GetSystemMetrics(SM_CXVSCROLL);
  RECT outer{}, inner{};
  GetWindowRect(view_->window, &outer);
  GetClientRect(view_->window, &inner);
  const SIZE edge{(outer.right - outer.left) - inner.right, (outer.bottom - outer.top) - inner.bottom};
  struct Case {
    int width, height;
    int perRow;
    bool bar;
  };
  // Cells 108 wide in pitches of 120 from x 12; a new row starts where a
  // second cell would not fit with its gap.
  const Case cases[] = {
      {239, 2000, 1, false}, {240, 2000, 2, false}, {360, 2000, 3, false}, {480, 2000, 4, false},
      {480 + barWidth, 120, 4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    MoveWindow(view_->window, 0, 0, c.width + edge.cx, c.height + edge.cy, TRUE);
    Pump();
    EXPECT_EQ(view_->cellsPerRow, c.perRow);
    EXPECT_EQ(view_->rows, (8 + c.perRow - 1) / c.perRow);
    EXPECT_EQ(IsWindowVisible(view_->scrollBar) != FALSE, c.bar);
    EXPECT_EQ(view_->cells[1].cell.left, c.perRow > 1 ? 12 + 120 : 12);
  }
  // Wheel turns snap to the cell height; the scroll bar's lines to the row pitch.
  const int h = view_->cellHeight;
  RECT window{};
  GetWindowRect(view_->window, &window);
  const LPARAM inside = MAKELPARAM(window.left + 20, window.top + 20);
  SendMessageW(view_->window, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), inside);
  EXPECT_EQ(ThumbnailView_ScrollPosition(view_), h);
  EXPECT_EQ(view_->cells[0].cell.top, 12 - h);
  SendMessageW(view_->window, WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(ThumbnailView_ScrollPosition(view_) % (h + 12), 0) << ThumbnailView_ScrollPosition(view_);
  SendMessageW(view_->window, WM_VSCROLL, SB_TOP, 0);
  SendMessageW(view_->window, WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(ThumbnailView_ScrollPosition(view_), 0);
  // Selecting the last cell scrolls its row into view.
  SetFocus(view_->window);
  Key(VK_END);
  const RECT& last = view_->cells.back().cell;
  EXPECT_GT(ThumbnailView_ScrollPosition(view_), 0);
  EXPECT_LE(last.bottom, view_->clientHeight + 12);
}

TEST_F(EffectBrowserTest, MouseAndKeysSelectCellsAndTheListChoosesThePlugIn) {
  SavePresets(kInvertIdString, kVideoPlugInKindEffect, L"mix", {{L"P1", 0.1}, {L"P2", 0.2}, {L"P3", 0.3}, {L"P4", 0.4}});
  Open(kBrowserVideoFx);
  MoveWindow(view_->window, 0, 0, 404, 600, TRUE);  // three cells a row: 0 1 2 / 3 4
  Pump();
  ASSERT_EQ(view_->cellsPerRow, 3);
  ClickCell(1);
  EXPECT_EQ(Selected(), std::vector<int>{1});
  EXPECT_EQ(Remembered(), 1);
  EXPECT_EQ(GetFocus(), view_->window);
  struct Step {
    WPARAM key;
    int expected;
  };
  const Step steps[] = {{VK_RIGHT, 2}, {VK_RIGHT, 2},  // the end of the row stops
                        {VK_DOWN, 4},  {VK_DOWN, 4},   {VK_LEFT, 3}, {VK_LEFT, 3}, {VK_UP, 0},
                        {VK_UP, 0},    {VK_END, 4},    {VK_HOME, 0}, {VK_NEXT, 4}, {VK_PRIOR, 0}};
  for (const Step& s : steps) {
    Key(s.key);
    EXPECT_EQ(Remembered(), s.expected) << "key " << s.key;
    EXPECT_EQ(Selected(), std::vector<int>{s.expected});
  }
  // A click between the cells deselects them all; Tab from the list selects the remembered one again.
  const RECT& c0 = view_->cells[0].cell;
  SendMessageW(view_->window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c0.right + 6, c0.top + 10));
  SendMessageW(view_->window, WM_LBUTTONUP, 0, MAKELPARAM(c0.right + 6, c0.top + 10));
  EXPECT_TRUE(Selected().empty());
  EXPECT_EQ(Remembered(), -1);
  NMLVKEYDOWN tab{{pane_->list, kBrowserListId, LVN_KEYDOWN}, VK_TAB, 0};
  SendMessageW(pane_->window, WM_NOTIFY, kBrowserListId, reinterpret_cast<LPARAM>(&tab));
  EXPECT_EQ(Selected(), std::vector<int>{0});
  EXPECT_EQ(GetFocus(), view_->window);
  // Each plug-in keeps its own selection across a change in the list.
  ClickCell(2);
  ChooseInList(L"Soft Blur");
  EXPECT_EQ(view_->cells.size(), 1u);
  EXPECT_EQ(Selected(), std::vector<int>{0});
  ChooseInList(InvertName());
  EXPECT_EQ(Selected(), std::vector<int>{2});
  // A click on the list's empty part keeps the current plug-in selected.
  RECT client{};
  GetClientRect(pane_->list, &client);
  SendMessageW(pane_->list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(client.right - 3, client.bottom - 3));
  SendMessageW(pane_->list, WM_LBUTTONUP, 0, MAKELPARAM(client.right - 3, client.bottom - 3));
  Pump();
  const int item = EffectBrowser_ListItemOf(pane_, view_->current);
  EXPECT_EQ(ListView_GetItemState(pane_->list, item, LVIS_SELECTED), static_cast<UINT>(LVIS_SELECTED));
  EXPECT_EQ(ListTexts()[static_cast<size_t>(item)], InvertName());
}

TEST_F(EffectBrowserTest, ATransitionCellSweepsHoldsAndSweepsBack) {
  Open(kBrowserTransitions);
  SetFocus(view_->window);
  ASSERT_NE(view_->flags & kThumbFocusAnimation, 0u);
  auto tick = [&] { SendMessageW(view_->window, WM_TIMER, kThumbAnimationTimer, 0); };
  // Counter 0 … 15 rendered: the last frame is halfway, B coming in from the left.
  for (int i = 0; i < 16; ++i) tick();
  ASSERT_NE(view_->animationFrame, nullptr);
  EXPECT_TRUE(Near(PixelAt(view_->animationFrame, 10, 30), PixelAt(view_->sampleB, 10, 30)));
  EXPECT_TRUE(Near(PixelAt(view_->animationFrame, 60, 30), PixelAt(view_->sampleA, 60, 30)));
  // The sweep ends on B at tick 31, which then holds for 15 ticks.
  for (int i = 16; i < 31; ++i) tick();
  EXPECT_TRUE(Near(PixelAt(view_->animationFrame, 95, 30), PixelAt(view_->sampleB, 95, 30)));
  for (int i = 31; i < 46; ++i) tick();
  EXPECT_EQ(view_->phase, 0);
  EXPECT_EQ(view_->counter, 46);
  // Then B → A: at its halfway A covers the left.
  for (int i = 0; i < 16; ++i) tick();
  EXPECT_EQ(view_->phase, 1);
  EXPECT_TRUE(Near(PixelAt(view_->animationFrame, 10, 30), PixelAt(view_->sampleA, 10, 30)));
  EXPECT_TRUE(Near(PixelAt(view_->animationFrame, 60, 30), PixelAt(view_->sampleB, 60, 30)));
  // Losing the focus ends it at the next tick.
  SetFocus(host_);
  tick();
  EXPECT_EQ(view_->animation, nullptr);
  EXPECT_EQ(view_->animationFrame, nullptr);
}

TEST_F(EffectBrowserTest, HoveringACellRestartsTheAnimationOnIt) {
  SavePresets(kInvertIdString, kVideoPlugInKindEffect, L"mix", {{L"Half", 0.5}});
  Open(kBrowserVideoFx);
  auto move = [&](int cell) {
    SendMessageW(view_->window, WM_MOUSEMOVE, 0, Middle(view_->cells[static_cast<size_t>(cell)].thumbRect));
  };
  // The thumbnails come one per tick of their timer.
  for (int i = 0; i < 3; ++i) SendMessageW(view_->window, WM_TIMER, kThumbMissingTimer, 0);
  ASSERT_NE(view_->cells[1].thumbnail, nullptr);
  move(1);
  EXPECT_EQ(view_->mouseState, kThumbMouseHover);
  EXPECT_EQ(view_->hovered, 1);
  EXPECT_EQ(GetCapture(), view_->window);
  EXPECT_EQ(ThumbnailView_AnimatedCell(view_), 1);
  for (int i = 0; i < 5; ++i) SendMessageW(view_->window, WM_TIMER, kThumbAnimationTimer, 0);
  EXPECT_GT(view_->counter, 0);
  move(0);
  EXPECT_EQ(view_->hovered, 0);
  SendMessageW(view_->window, WM_TIMER, kThumbAnimationTimer, 0);
  EXPECT_EQ(view_->phase, 0);
  EXPECT_EQ(view_->counter, 1) << "the restart set the counter back, then the tick painted once";
  // Leaving every cell ends the hover tracking.
  const RECT& c0 = view_->cells[0].cell;
  SendMessageW(view_->window, WM_MOUSEMOVE, 0, MAKELPARAM(c0.right + 6, c0.top + 2));
  EXPECT_EQ(view_->mouseState, kThumbMouseIdle);
  EXPECT_EQ(view_->flags & kThumbHoverAnimation, 0u);
  EXPECT_NE(GetCapture(), view_->window);
}

TEST_F(EffectBrowserTest, TheSplitterDragsWithinTheEdgesAndIsRemembered) {
  g_appPrefs.cxVideoFxPaneSplitter = 150;
  Open(kBrowserVideoFx, RECT{0, 0, 500, 300});
  EXPECT_EQ(pane_->splitter, 150);
  RECT list{};
  GetWindowRect(pane_->list, &list);
  EXPECT_EQ(list.right - list.left, 150);
  auto drag = [&](int from, int to) {
    SendMessageW(pane_->window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from, 100));
    SendMessageW(pane_->window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to, 100));
    SendMessageW(pane_->window, WM_LBUTTONUP, 0, MAKELPARAM(to, 100));
  };
  drag(152, 252);
  EXPECT_EQ(pane_->splitter, 250);
  drag(252, 5000);
  EXPECT_EQ(pane_->splitter, 500 - 32);
  drag(470, -400);
  EXPECT_EQ(pane_->splitter, 32);
  drag(10, 300);  // a press left of the strip is no splitter drag
  EXPECT_EQ(pane_->splitter, 32);
  RECT view{};
  GetWindowRect(pane_->view, &view);
  POINT origin{0, 0};
  ClientToScreen(pane_->window, &origin);
  EXPECT_EQ(view.left - origin.x, 32 + kBrowserSplitterWidth);
  DestroyWindow(pane_->window);
  EXPECT_EQ(g_appPrefs.cxVideoFxPaneSplitter, 32) << "the dragged width is stored";
  // A pane narrower than 64 pixels keeps 32 for the list.
  Open(kBrowserVideoFx, RECT{0, 0, 50, 300});
  EXPECT_EQ(pane_->splitter, 32);
  DestroyWindow(pane_->window);
  // A negative preference asks for the names' width plus 15 plus a scroll bar.
  g_appPrefs.cxTransitionPaneSplitter = -1;
  Open(kBrowserTransitions);
  EXPECT_EQ(pane_->splitter, pane_->columnWidth + GetSystemMetrics(SM_CXVSCROLL));
  HDC dc = GetDC(pane_->list);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(pane_->list, WM_GETFONT, 0, 0)));
  SIZE name{};
  GetTextExtentPoint32W(dc, L"Soft Wipe", 9, &name);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(pane_->list, dc);
  EXPECT_EQ(pane_->columnWidth, std::max<int>(name.cx, tm.tmAveCharWidth * 10) + 15);
}

TEST_F(EffectBrowserTest, SavedPresetsReloadAndKeepTheSelection) {
  SavePresets(kInvertIdString, kVideoPlugInKindEffect, L"mix", {{L"Half", 0.5}, {L"Light", 0.25}});
  Open(kBrowserVideoFx);
  ClickCell(2);
  ASSERT_EQ(Remembered(), 2);
  SavePresets(kInvertIdString, kVideoPlugInKindEffect, L"mix", {{L"More", 0.75}});
  EffectBrowser_OnRefresh(pane_);
  EXPECT_EQ(CellNames().size(), 4u);
  EXPECT_EQ(Selected(), std::vector<int>{2});
  // Deleting presets clamps the selection to the last one left.
  DeleteFileW((presets_ + L"2\\Light.xml").c_str());
  DeleteFileW((presets_ + L"2\\More.xml").c_str());
  ClickCell(3);
  const VideoPlugInDescriptor* d = VideoPlugInList_Get()->FindById(kInvertIdString, kVideoPlugInKindEffect);
  d->PlumePlugIn()->PresetList()->Rescan();
  EffectBrowser_OnRefresh(pane_);
  EXPECT_EQ(CellNames(), (std::vector<std::wstring>{L"(Default)", L"Half"}));
  EXPECT_EQ(Selected(), std::vector<int>{1});
  EXPECT_EQ(Remembered(), 1);
}

TEST_F(EffectBrowserTest, AVideoFxThumbnailDroppedOnAnEventAddsTheEffectWithItsPresetInOneStep) {
  SavePresets(kInvertIdString, kVideoPlugInKindEffect, L"mix", {{L"Half", 0.5}});
  MakeTimeline(1);
  QZEVENT* event = nullptr;
  ASSERT_EQ(Track_AddEvent(&event, project, tracks_[0], 1 * kSecond, 3 * kSecond), S_OK);
  Open(kBrowserVideoFx);
  const int32_t steps = Steps();
  DragCell(1, [&](IDataObject* data) { DropOnTimeline(data, TimelinePoint(tracks_[0], 2 * kSecond)); });
  EXPECT_EQ(g_drags, 1);
  EXPECT_EQ(dropEffect_, static_cast<DWORD>(DROPEFFECT_COPY));
  ASSERT_NE(event->video.fxChain, nullptr);
  ASSERT_EQ(VideoEffectChain_Count(event->video.fxChain), 1);
  CVideoPluginInstance* added = event->video.fxChain->GetAt(0);
  EXPECT_EQ(added->descriptor, VideoPlugInList_Get()->FindById(kInvertIdString, kVideoPlugInKindEffect));
  EXPECT_DOUBLE_EQ(Mix(added), 0.5) << "the cell's preset is applied";
  EXPECT_EQ(Steps(), steps + 1);
  Undo();
  EXPECT_EQ(VideoEffectChain_Count(event->video.fxChain), 0);
  // The view is idle again after the drag.
  EXPECT_EQ(view_->mouseState, kThumbMouseIdle);
  EXPECT_NE(GetCapture(), view_->window);
}

TEST_F(EffectBrowserTest, ATransitionThumbnailDroppedOnAnOverlapBecomesItsTransition) {
  MakeTimeline(1);
  QZEVENT* first = nullptr;
  QZEVENT* second = nullptr;
  ASSERT_EQ(Track_AddEvent(&first, project, tracks_[0], 0, 4 * kSecond), S_OK);
  ASSERT_EQ(Track_AddEvent(&second, project, tracks_[0], 3 * kSecond, 4 * kSecond), S_OK);
  UpdateLength();  // the track's segments
  Open(kBrowserTransitions);
  const int32_t steps = Steps();
  DragCell(0, [&](IDataObject* data) { DropOnTimeline(data, TimelinePoint(tracks_[0], 3 * kSecond + kSecond / 2)); });
  const VideoPlugInDescriptor* wipe = VideoPlugInList_Get()->FindById(kWipeId, kVideoPlugInKindTransition);
  const CVideoEffectChain* chain = second->video.fadeInChain ? second->video.fadeInChain : first->video.fadeOutChain;
  ASSERT_NE(chain, nullptr);
  ASSERT_EQ(chain->Count(), 1);
  EXPECT_EQ(chain->GetAt(0)->descriptor, wipe);
  EXPECT_EQ(Steps(), steps + 1);
}

// The wipe's thumbnail dragged with the mouse from the Transitions pane and
// dropped on the cut between two touching video events: the events overlap
// by the default transition size (centred on the cut; the later one starts
// two seconds into its media, so it can move), the later event's fade-in
// plays the wipe, the wipe is the most recent transition, and the whole
// drop is one undo step that gives the cut back.
TEST_F(EffectBrowserTest, ATransitionThumbnailDroppedOnACutMakesTheOverlapWithIt) {
  MakeTimeline(1);
  QZMEDIA* media = nullptr;
  ASSERT_EQ(project->mediaList.FindOrCreateByPath(L"C:\\cuts\\clip.avi", &media), S_OK);
  media->AddStream(kMediaStreamVideo, 20 * kSecond)->SetFrameRate(25.0);
  QZEVENT* first = nullptr;
  QZEVENT* second = nullptr;
  ASSERT_EQ(Track_AddEvent(&first, project, tracks_[0], 0, 3 * kSecond), S_OK);
  ASSERT_EQ(Track_AddEvent(&second, project, tracks_[0], 3 * kSecond, 3 * kSecond), S_OK);
  for (QZEVENT* e : {first, second}) {
    QZTAKE pattern{};
    pattern.length = e->length;
    pattern.offset = e == second ? 2 * kSecond : 0;
    ASSERT_EQ(Event_AddTake(project, e, media, &pattern, TRUE, TRUE), S_OK);
  }
  UpdateLength();
  g_appPrefs.transitions.defaultSize = 8 * kSecond / 10;
  g_appPrefs.transitions.alignment = kTransitionCentredOnCut;
  Pump();
  timeline_->ctx->frameQuantum = 25.0;
  Open(kBrowserTransitions);
  const int32_t steps = Steps();
  const int64_t cut = 3 * kSecond;
  POINT at = TimelinePoint(tracks_[0], cut);
  at.x += 2;  // within the strip's four pixels of the cut
  DragCell(0, [&](IDataObject* data) { DropOnTimeline(data, at); });
  EXPECT_EQ(g_drags, 1);
  EXPECT_EQ(dropEffect_, static_cast<DWORD>(DROPEFFECT_COPY));
  EXPECT_EQ(first->start + first->length, cut + 4 * kSecond / 10);
  EXPECT_EQ(second->start, cut - 4 * kSecond / 10);
  EXPECT_EQ(second->fade.fadeIn, 8 * kSecond / 10);
  EXPECT_EQ(first->fade.fadeOut, 8 * kSecond / 10);
  const VideoPlugInDescriptor* wipe = VideoPlugInList_Get()->FindById(kWipeId, kVideoPlugInKindTransition);
  ASSERT_NE(second->video.fadeInChain, nullptr);
  ASSERT_EQ(second->video.fadeInChain->Count(), 1);
  EXPECT_EQ(second->video.fadeInChain->GetAt(0)->descriptor, wipe);
  EXPECT_EQ(Steps(), steps + 1);
  EXPECT_EQ(std::wstring(g_appPrefs.transitions.recent[0]), kWipeId);
  Undo();
  EXPECT_EQ(Steps(), steps);
  EXPECT_EQ(first->start + first->length, cut);
  EXPECT_EQ(second->start, cut);
  EXPECT_EQ(second->fade.fadeIn, 0);
  EXPECT_EQ(first->fade.fadeOut, 0);
  EXPECT_EQ(VideoEffectChain_Count(second->video.fadeInChain), 0);
}

TEST_F(EffectBrowserTest, AGeneratorThumbnailDragsAsANewGeneratedMediumAtItsPreset) {
  MakeTimeline(1);
  Open(kBrowserGenerators);
  PlugInDrag drag;
  ASSERT_TRUE(ThumbnailView_BuildDrag(view_, nullptr, &drag));
  ASSERT_EQ(drag.items.size(), 1u);
  const PlugInDragRecord& r = drag.items[0].record;
  EXPECT_EQ(r.kind, static_cast<uint32_t>(kPlugInDragMedia));
  EXPECT_EQ(r.plugInClass, kVideoPlugInKindGenerator);
  EXPECT_STREQ(r.idString, kColourId);
  QZMEDIA* media = nullptr;
  ASSERT_EQ(project->mediaList.FindOrCreateByPath(r.path, &media), S_OK);
  ASSERT_NE(media, nullptr);
  EXPECT_NE(std::wstring(r.path).find(L"[0]"), std::wstring::npos) << std::string(r.path, r.path + wcslen(r.path));
  // Dropped on the empty track it becomes an event of that medium, in one step.
  const int32_t steps = Steps();
  DragCell(0, [&](IDataObject* data) { DropOnTimeline(data, TimelinePoint(tracks_[0], 2 * kSecond)); });
  ASSERT_NE(tracks_[0]->events, nullptr);
  ASSERT_EQ(tracks_[0]->events->count, 1);
  EXPECT_EQ(Steps(), steps + 1);
}

// The three panes as they paint: each cell's thumbnail on the screen where
// the cell shows it. With TAVRO_POOL_SHOTS naming a folder (under Xvfb with
// Wine's X11 driver) the panes are saved there for a person to look at.
TEST_F(EffectBrowserTest, ThePanesPaintTheirThumbnailsForTheShots) {
  SavePresets(kInvertIdString, kVideoPlugInKindEffect, L"mix", {{L"Half", 0.5}, {L"Light", 0.25}, {L"Faint", 0.1}});
  SavePresets(kWipeId, kVideoPlugInKindTransition, L"softness", {{L"Soft", 0.5}});
  const wchar_t* names[3] = {L"transitions", L"videofx", L"generators"};
  for (int kind = 0; kind < 3; ++kind) {
    SCOPED_TRACE(kind);
    SetWindowTextW(host_, EffectBrowser_Title(kind));
    Open(kind, RECT{0, 0, 680, 380});
    for (int i = 0; i < 8; ++i) SendMessageW(view_->window, WM_TIMER, kThumbMissingTimer, 0);
    for (const ThumbnailCell& c : view_->cells) ASSERT_NE(c.thumbnail, nullptr) << "cell " << c.index;
    SetFocus(host_);  // no animation: the cells show their thumbnails
    RedrawWindow(view_->window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    HDC dc = GetDC(view_->window);
    for (const ThumbnailCell& c : view_->cells) {
      // Video FX cells show the sample left of the middle and the result right of it.
      const int x = kind == kBrowserVideoFx ? 75 : 25, y = 30;
      const COLORREF shown = GetPixel(dc, c.thumbRect.left + x, c.thumbRect.top + y);
      const Bgra want = PixelAt(c.thumbnail, x, y);
      EXPECT_TRUE(Near(Bgra{GetBValue(shown), GetGValue(shown), GetRValue(shown), 255}, want, 2))
          << "cell " << c.index << " shows " << std::hex << shown << " for " << Text(want);
    }
    ReleaseDC(view_->window, dc);
    SaveWindowShot(host_, names[kind]);
    DestroyWindow(pane_->window);
    Pump();
  }
}

TEST_F(EffectBrowserTest, AKindWithoutPlugInsShowsOnlyItsNotice) {
  VideoPlugInList_Shutdown();
  ASSERT_EQ(VideoPlugInList_Startup(nullptr, nullptr), S_OK);
  Open(kBrowserTransitions);
  EXPECT_TRUE(view_->plugIns.empty());
  EXPECT_TRUE(view_->cells.empty());
  EXPECT_EQ(ListView_GetItemCount(pane_->list), 0);
  Key(VK_RIGHT);
  SendMessageW(view_->window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 30));
  SendMessageW(view_->window, WM_LBUTTONUP, 0, MAKELPARAM(30, 30));
  PlugInDrag drag;
  EXPECT_FALSE(ThumbnailView_BuildDrag(view_, nullptr, &drag));
  UpdateWindow(view_->window);  // paints the notice without failing
}

}  // namespace
}  // namespace fx_test
