// The kernel's fader, trackbar and done bar under a skin loaded from its
// description, attached by a parent's control handler: the real fader and
// trackbar ask their parent to paint them and show the skin's background,
// guide, shadow and thumb in the thumb's states as the mouse moves over them
// and presses them, the trackbar's thumb two pixels inside the background's
// content; a stand-in done bar window sends the records the shell's done bar
// sends (that window lives in the shell), and the skin lays out the done
// bar's chunks, marquee and text. Detached, each draws itself again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "kernel/ui/qzctlcustomdraw.h"
#include "kernel/ui/qzfader.h"
#include "kernel/ui/qztrackbar.h"
#include "skins/tests/canvas.h"
#include "skins/tests/skinfolder.h"
#include "skins/tests/teststart.h"
#include "skins/wskynctlhandler.h"
#include "skins/wskynmanager.h"

namespace skinnedbars_test {

using Canvas = ::Canvas;

// Print clears the canvas to this colour first, so a pixel that still has it afterwards was
// painted by nobody. The skin colours below differ from it and from one another, which lets a test
// tell the parts apart by pixel colour alone; a part added to the skin needs a colour of its own.
constexpr uint32_t kUnpainted = 0x010203;
constexpr uint32_t kFaderBack = 0x102030, kGuide = 0x304050, kGuideOff = 0x405060, kShadow = 0x506070,
                   kShadowOff = 0x607080;
constexpr uint32_t kTrackBack = 0x112233, kTrackGuide = 0x223344, kTrackShadow = 0x334455;
// Thumb gives these to the state ids 1 to 4 in this order, for the fader's thumb and the
// trackbar's alike. The two cannot be mixed up, as each print shows one control.
constexpr uint32_t kThumbNormal = 0xA01010, kThumbHot = 0x10A010, kThumbPressed = 0x1010A0, kThumbOff = 0x808000;
// Description writes kBarInk a second time, as #FFFF00 in the text entry; change both together, or
// the searches for ink find nothing.
constexpr uint32_t kBar = 0x203040, kChunk = 0x40C040, kBarInk = 0xFFFF00;
constexpr int kChunkWidth = 6;
// Serves as the folder's name and as the skin's: the loading helper takes whatever follows the
// last backslash of the path.
constexpr wchar_t kSkin[] = L"skinnedbars";
constexpr wchar_t kParentClass[] = L"Tavro.Test.SkinnedBarsParent";
constexpr wchar_t kDoneBarClass[] = L"QzKrn_DoneBar_Class";

// The extra markup goes inside the element, after the colour. %06X keeps leading zeros, so
// 0x010203 would be written as #010203. Text beyond the buffer is cut off without an error, so a
// much longer extra needs a larger buffer.
std::string ColourFill(const char* name, uint32_t rgb, const char* extra = "") {
  char text[300];
  snprintf(text, sizeof text, "<SKYN type=\"Fill\" mode=\"Color\" name=\"%s\"><COLOR>#%06X</COLOR>%s</SKYN>\n", name,
           rgb, extra);
  return text;
}

std::string Thumb(const char* name) {
  std::string states;
  // Indexed by state id less one: id 3 takes colours[2], the pressed 0x1010A0.
  const uint32_t colours[] = {kThumbNormal, kThumbHot, kThumbPressed, kThumbOff};
  for (int state = 1; state <= 4; ++state) {
    char text[200];
    snprintf(text, sizeof text,
             "<FILL-STATE id=\"%d\" mode=\"Color\"><COLOR>#%06X</COLOR><PREF-SIZE>16,8</PREF-SIZE></FILL-STATE>",
             state, colours[state - 1]);
    states += text;
  }
  return std::string("<SKYN type=\"Control\" name=\"") + name + "\"><FILL-STATE-LIST>" + states +
         "</FILL-STATE-LIST></SKYN>\n";
}

std::string Metric(const char* name, int value) {
  return std::string("<SKYN type=\"Metric\" name=\"") + name + "\" value=\"" + std::to_string(value) + "\"/>\n";
}

// The two parameters are the metrics the done bar test varies; the rest is fixed, and the tests'
// expected numbers follow from it. The bar's content margin of 2 turns a 104 pixel wide window
// into the inner columns 2 to 102, and the guide's 6 pixel width in a 30 pixel fader starts at (30
// - 6) / 2 = 12.
std::string Description(int chunkSpace, int marqueeChunks) {
  return "<?xml version=\"1.0\"?>\n<Skyns version=\"1.0\"><SKYN-LIST>\n" +
         Metric("System.Dialog.Controls.Skynned.Metric", 1) + ColourFill("System.Fader.Background.Fill", kFaderBack) +
         ColourFill("System.Fader.Guide.Fill", kGuide, "<PREF-SIZE>6,6</PREF-SIZE><CONTENT-RECT>1,1,1,1</CONTENT-RECT>") +
         ColourFill("System.Fader.Guide.Disabled.Fill", kGuideOff,
                    "<PREF-SIZE>6,6</PREF-SIZE><CONTENT-RECT>1,1,1,1</CONTENT-RECT>") +
         ColourFill("System.Fader.Shadow.Fill", kShadow) + ColourFill("System.Fader.Shadow.Disabled.Fill", kShadowOff) +
         Thumb("System.Fader.Thumb.Control") +
         ColourFill("System.Trackbar.Background.Fill", kTrackBack, "<CONTENT-RECT>3,3,3,3</CONTENT-RECT>") +
         ColourFill("System.Trackbar.Guide.Fill", kTrackGuide,
                    "<PREF-SIZE>4,4</PREF-SIZE><CONTENT-RECT>1,1,1,1</CONTENT-RECT>") +
         ColourFill("System.Trackbar.Shadow.Fill", kTrackShadow) + Thumb("System.Trackbar.Thumb.Control") +
         ColourFill("System.DoneBar.Bar.Fill", kBar, "<CONTENT-RECT>2,2,2,2</CONTENT-RECT>") +
         ColourFill("System.DoneBar.Chunk.Fill", kChunk, "<PREF-SIZE>6,6</PREF-SIZE>") +
         Metric("System.DoneBar.Chunk.Space.Metric", chunkSpace) +
         "<SKYN type=\"Text\" name=\"System.DoneBar.Text\"><COLOR>#FFFF00</COLOR></SKYN>\n" +
         Metric("System.DoneBar.Marquee.Chunks.Metric", marqueeChunks) + "</SKYN-LIST></Skyns>\n";
}

// What the stand-in windows put into their records.
struct StandInRecord {
  // With a range of 100 the position reads directly as a percentage.
  int32_t range = 100, position = 50, mode = kKrnDoneBarDrawProgress;
  uint32_t flags = 0;
  UINT itemState = 0;
};
// Global because a window procedure cannot reach the fixture. A test changes it and then prints
// the done bar; SetUp resets it, since it outlives the single test.
StandInRecord g_record;
CQzWSkynCtlHandler* g_handler = nullptr;
CQzWSkynManager* g_manager = nullptr;

// The handler sees each message first and, when it returns true, its result is the answer; the
// rest gets the default handling. The null test lets messages through that arrive while no fixture
// has set a handler.
LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (g_handler && g_handler->HandleMessage(g_manager, window, message, wParam, lParam, &result)) return result;
  return DefWindowProcW(window, message, wParam, lParam);
}

// The record starts zeroed and the bar covers the whole client area. Nothing is painted here if
// the parent does not answer, so a record the skin ignores shows up as kUnpainted pixels.
void SendDoneBarRecord(HWND window, HDC dc) {
  QZKRN_DONEBAR_CUSTOMDRAW record{};
  record.flags = g_record.flags;
  record.range = g_record.range;
  record.position = g_record.position;
  record.mode = g_record.mode;
  GetClientRect(window, &record.bar);
  KrnCtl_ParentDraws(window, &record.nmcd, dc, g_record.itemState);
}

// Printing is the one message it answers itself, with the target DC taken from wParam. Setting the
// text goes to DefWindowProcW, which stores it, so the window has a real text for the skin to
// show.
LRESULT CALLBACK StandInProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PRINTCLIENT) {
    SendDoneBarRecord(window, reinterpret_cast<HDC>(wParam));
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void RegisterClassOnce(const wchar_t* name, WNDPROC proc) {
  WNDCLASSW wc{};
  // SetUp runs once per test in the same process, and registering a class name a second time would
  // fail. The class of the first test therefore stays in use, with the procedure it was given.
  if (GetClassInfoW(GetModuleHandleW(nullptr), name, &wc)) return;
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = name;
  RegisterClassW(&wc);
}

// One box around all pixels of the colour, with right and bottom exclusive: pixels in columns 7 to
// 22 give left 7 and right 23. Gaps inside the box do not show, which is why the chunks are
// compared column by column instead.
RECT BoxOf(Canvas& canvas, SIZE size, uint32_t rgb) {
  // Inside out at first, so the first matching pixel sets all four sides; without a match right
  // stays -1 and the result is the empty rectangle.
  RECT box{size.cx, size.cy, -1, -1};
  for (int y = 0; y < size.cy; ++y)
    for (int x = 0; x < size.cx; ++x)
      if (canvas.At(x, y) == rgb) {
        box.left = std::min<LONG>(box.left, x);
        box.top = std::min<LONG>(box.top, y);
        box.right = std::max<LONG>(box.right, x + 1);
        box.bottom = std::max<LONG>(box.bottom, y + 1);
      }
  return box.right < 0 ? RECT{} : box;
}

std::string Text(const RECT& r) {
  return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ")-(" + std::to_string(r.right) + ", " +
         std::to_string(r.bottom) + ")";
}

// Each test gets three controls on one parent, with the skin loaded and the handler attached. The
// tests send messages and look at printed pixels, so the windows need not be seen on the screen.
class SkinnedBars : public ::testing::Test {
 protected:
  // The order matters: the skin is loaded and the handler published to ParentProc before the
  // windows exist, and Attach comes after the children, which it has to find under the parent.
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const WSKYN_START start = TestStartRecord();
    ASSERT_EQ(S_OK, manager.Init(&start));
    // Both directory calls may fail because the folder is already there, so their results are not
    // looked at; if it is really missing, creating the file in Load fails the test.
    CreateDirectoryW(manager.SkinsFolder(), nullptr);
    folder_ = std::wstring(manager.SkinsFolder()) + kSkin;
    CreateDirectoryW(folder_.c_str(), nullptr);
    // An ASSERT inside a helper leaves only that helper. This wrapper makes SetUp stop as well,
    // instead of going on without a skin.
    ASSERT_NO_FATAL_FAILURE(Load(2, 3));
    ASSERT_EQ(S_OK, Fader_Register());
    RegisterClassOnce(kParentClass, ParentProc);
    RegisterClassOnce(kDoneBarClass, StandInProc);
    ASSERT_EQ(S_OK, Trackbar_Register());
    g_record = StandInRecord{};
    g_handler = &handler;
    g_manager = &manager;
    parent_ = CreateWindowExW(0, kParentClass, L"", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(nullptr, parent_);
    fader = Child(kFaderClassName, 10, 10, 30, 100);
    // 104 wide less the margins leaves 100 columns, so with the range of 100 one step of the
    // position is one pixel.
    doneBar = Child(kDoneBarClass, 50, 10, 104, 16);
    trackbar = Child(kTrackbarClassName, 50, 40, 120, 20);
    ASSERT_TRUE(fader && doneBar && trackbar);
    // An empty text would not do: the bar then shows the percentage, whose ink would lie over the
    // chunks.
    SetWindowTextW(doneBar, L" ");  // a text that draws no ink
    ASSERT_EQ(S_OK, handler.Attach(&manager, parent_));
    ASSERT_EQ(3, handler.AttachedCount());
  }
  // The controls are let go while their windows and the manager still exist. The handler pointer
  // is cleared after the parent is destroyed, as destruction sends messages through ParentProc.
  // The file goes before the folder, because RemoveDirectoryW takes only an empty one.
  void TearDown() override {
    handler.DetachAll();
    if (parent_) DestroyWindow(parent_);
    g_handler = nullptr;
    manager.Cleanup();
    DeleteFileW((folder_ + L"\\Skyns.xml").c_str());
    RemoveDirectoryW(folder_.c_str());
    CoUninitialize();
  }
  // Overwrites the description and loads it again under the same name. It can be called while the
  // controls are attached, which is how one test goes through several chunk settings. Callers wrap
  // it in ASSERT_NO_FATAL_FAILURE.
  void Load(int chunkSpace, int marqueeChunks) {
    SkinTest_LoadDescription(manager, folder_, Description(chunkSpace, marqueeChunks));
  }
  // For a child window the menu argument carries the control id. The counter is static and never
  // goes back, so ids start at 301 and no two children share one, even across tests.
  HWND Child(const wchar_t* cls, int x, int y, int w, int h) {
    static int id = 300;
    return CreateWindowExW(0, cls, L"", WS_CHILD | WS_VISIBLE, x, y, w, h, parent_,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(++id)), GetModuleHandleW(nullptr), nullptr);
  }
  static SIZE SizeOf(HWND window) {
    RECT r{};
    GetClientRect(window, &r);
    return SIZE{r.right, r.bottom};
  }
  // Clearing first makes each print stand alone, so colours of the previous state cannot satisfy a
  // later check. SendMessageW returns after the control has painted.
  static void Print(HWND control, Canvas& canvas) {
    canvas.Clear(kUnpainted);
    SendMessageW(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.Dc()), PRF_CLIENT);
  }

  // Declared before the handler, so it is destroyed after it: members go in reverse order, and the
  // handler was attached with a pointer to this manager.
  CQzWSkynManager manager;
  CQzWSkynCtlHandler handler;
  HWND fader = nullptr, doneBar = nullptr, trackbar = nullptr;

 private:
  HWND parent_ = nullptr;
  std::wstring folder_;
};

TEST_F(SkinnedBars, TheFaderPaintsTheSkinsPartsAndItsThumbInTheStatesTheMouseGivesIt) {
  SendMessageW(fader, kFaderSetPosition, FALSE, 0);
  const SIZE size = SizeOf(fader);
  Canvas canvas(size.cx, size.cy);
  Print(fader, canvas);
  // The background covers the whole client area, with no hole around the guide or thumb.
  EXPECT_EQ(0, canvas.Count(kUnpainted));
  EXPECT_EQ(kFaderBack, canvas.At(0, 0));
  // The guide at its own width, centred, between the thumb's half heights.
  const int half = kFaderThumbHeight / 2;
  const RECT guide = BoxOf(canvas, size, kGuide);
  EXPECT_EQ(12, guide.left) << Text(guide);
  EXPECT_EQ(18, guide.right) << Text(guide);
  EXPECT_EQ(half, guide.top) << Text(guide);
  EXPECT_EQ(size.cy - half, guide.bottom) << Text(guide);
  // The thumb's control at its size, centred where the position puts it.
  const int y = Fader_YOfPosition(-600, 120, size.cy, 0);
  const RECT thumb = BoxOf(canvas, size, kThumbNormal);
  // The 16 by 8 control in the 30 pixel wide fader: (30 - 16) / 2 = 7 to 7 + 16 = 23 across. Down,
  // it starts one pixel below the top of the kernel's thumb, y - half, and is 8 high.
  const RECT wanted{7, y - half + 1, 23, y - half + 9};
  EXPECT_TRUE(EqualRect(&wanted, &thumb)) << Text(thumb) << " wanted " << Text(wanted);
  // The shadow across the guide's content from the thumb's centre down.
  const RECT shadow = BoxOf(canvas, size, kShadow);
  // The guide's columns 12 to 18 less its content margin of 1 on each side.
  EXPECT_EQ(13, shadow.left) << Text(shadow);
  EXPECT_EQ(17, shadow.right) << Text(shadow);
  EXPECT_EQ(thumb.bottom, shadow.top) << Text(shadow) << " (the thumb over its top)";
  // The margin narrows the shadow only across; its lower end is the guide's own.
  EXPECT_EQ(size.cy - half, shadow.bottom) << Text(shadow);

  // Hot under the mouse, pressed while dragged, disabled.
  const LPARAM onThumb = MAKELPARAM(size.cx / 2, y);
  SendMessageW(fader, WM_MOUSEMOVE, 0, onThumb);
  Print(fader, canvas);
  EXPECT_GT(canvas.Count(kThumbHot), 0);
  EXPECT_EQ(0, canvas.Count(kThumbNormal));
  SendMessageW(fader, WM_LBUTTONDOWN, MK_LBUTTON, onThumb);
  Print(fader, canvas);
  EXPECT_GT(canvas.Count(kThumbPressed), 0);
  // The button goes up and the mouse leaves before the fader is disabled, so neither a drag nor
  // hovering plays a part in the state printed next.
  SendMessageW(fader, WM_LBUTTONUP, 0, onThumb);
  SendMessageW(fader, WM_MOUSELEAVE, 0, 0);
  SendMessageW(fader, kFaderEnable, FALSE, 0);
  Print(fader, canvas);
  EXPECT_GT(canvas.Count(kThumbOff), 0);
  EXPECT_GT(canvas.Count(kGuideOff), 0);
  EXPECT_GT(canvas.Count(kShadowOff), 0);
  EXPECT_EQ(0, canvas.Count(kGuide) + canvas.Count(kShadow));

  // Let go, it draws itself.
  handler.DetachAll();
  Print(fader, canvas);
  // The fader is still disabled here, so these are the colours the skin would show if it were
  // still painting.
  for (uint32_t colour : {kFaderBack, kGuideOff, kShadowOff, kThumbOff}) EXPECT_EQ(0, canvas.Count(colour)) << colour;
  EXPECT_EQ(0, canvas.Count(kUnpainted));
}

TEST_F(SkinnedBars, TheTrackbarsThumbIsKeptTwoPixelsInsideTheBackgroundsContent) {
  // The kernel's trackbar places its thumb over its whole height.
  SendMessageW(trackbar, TBM_SETRANGE, FALSE, MAKELPARAM(0, 100));
  SendMessageW(trackbar, TBM_SETPOS, TRUE, 50);
  const SIZE size = SizeOf(trackbar);
  // The expected centre comes from the kernel's own function, so the test checks where the skin
  // paints the thumb and not how a position is mapped.
  const int x = Trackbar_XOfPosition(0, 100, size.cx, 50), half = kTrackbarThumbWidth / 2;
  Canvas canvas(size.cx, size.cy);
  Print(trackbar, canvas);
  EXPECT_EQ(kTrackBack, canvas.At(0, 0));
  const RECT thumb = BoxOf(canvas, size, kThumbNormal);
  // In a height of 20 the content runs from 3 to 17, and two pixels further in the thumb takes
  // rows 5 to 15. Across, it keeps the width the kernel gave it.
  const RECT wanted{x - half, 3 + 2, x + half, size.cy - 3 - 2};
  EXPECT_TRUE(EqualRect(&wanted, &thumb)) << Text(thumb) << " wanted " << Text(wanted);
  const RECT guide = BoxOf(canvas, size, kTrackGuide);
  // The 4 pixel guide is centred: (20 - 4) / 2 = 8, so rows 8 to 12, and its shadow inside the
  // margin takes rows 9 to 11.
  EXPECT_EQ((size.cy - 4) / 2, guide.top) << Text(guide);
  EXPECT_EQ(guide.top + 4, guide.bottom) << Text(guide);
  EXPECT_EQ(half, guide.left) << Text(guide);
  EXPECT_EQ(size.cx - half, guide.right) << Text(guide);
  const RECT shadow = BoxOf(canvas, size, kTrackShadow);
  EXPECT_EQ(half, shadow.left) << Text(shadow);
  EXPECT_EQ(guide.top + 1, shadow.top) << Text(shadow) << " (the guide's content)";
  EXPECT_EQ(guide.bottom - 1, shadow.bottom) << Text(shadow);
  EXPECT_EQ(thumb.left, shadow.right) << Text(shadow) << " (the thumb over its end)";
  // Pressed on the thumb and dragged: the pressed state, the position followed.
  SendMessageW(trackbar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, size.cy / 2));
  SendMessageW(trackbar, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + 20, size.cy / 2));
  Print(trackbar, canvas);
  EXPECT_GT(canvas.Count(kThumbPressed), 0);
  SendMessageW(trackbar, WM_LBUTTONUP, 0, MAKELPARAM(x + 20, size.cy / 2));
  // The press was at the thumb's centre, so the expected position is simply the one at the mouse's
  // last x, with no offset to allow for.
  EXPECT_EQ(Trackbar_PositionAtX(0, 100, size.cx, x + 20), SendMessageW(trackbar, TBM_GETPOS, 0, 0));
  handler.DetachAll();
  Print(trackbar, canvas);
  for (uint32_t colour : {kTrackBack, kTrackGuide, kTrackShadow, kThumbNormal, kThumbPressed})
    EXPECT_EQ(0, canvas.Count(colour)) << colour;
  EXPECT_EQ(0, canvas.Count(kUnpainted)) << "detached, it paints itself";
}

// The columns of the bar's inner top row that show a chunk.
std::vector<bool> ChunkColumns(Canvas& canvas, int width, int row) {
  // One flag per column of the given row. Anything that is not chunk colour counts as a gap, so
  // comparing whole vectors checks the spaces as well as the chunks.
  std::vector<bool> columns(static_cast<size_t>(width));
  for (int x = 0; x < width; ++x) columns[static_cast<size_t>(x)] = canvas.At(x, row) == kChunk;
  return columns;
}

TEST_F(SkinnedBars, TheDoneBarLaysItsChunksOutUpToThePositionOrEndsTheMarqueesThere) {
  // The inner rectangle is 2..102 across: half of it done ends at x = 52.
  struct Case {
    const char* name;
    int32_t mode, position;
    int space, count;
    // With a space of 2 a chunk starts every 6 + 2 = 8 columns from 2, and the last one, from 50,
    // is cut at 52. The marquee counts back from the mark: 46, 38, 30. At position 10 the mark is
    // 12, giving 6 to 12 and then -2 to 4, cut to 2 to 4; a third chunk would lie wholly outside.
    std::vector<std::pair<int, int>> chunks;  // [left, right) columns
  } cases[] = {
      {"chunks and spaces", kKrnDoneBarDrawProgress, 50, 2, 3,
       {{2, 8}, {10, 16}, {18, 24}, {26, 32}, {34, 40}, {42, 48}, {50, 52}}},
      {"one chunk without spaces", kKrnDoneBarDrawProgress, 50, 0, 3, {{2, 52}}},
      {"no chunk with a negative space", kKrnDoneBarDrawProgress, 50, -1, 3, {}},
      {"nothing done", kKrnDoneBarDrawProgress, 0, 2, 3, {}},
      {"all done", kKrnDoneBarDrawProgress, 100, 0, 3, {{2, 102}}},
      {"three marquee chunks ending at the mark", kKrnDoneBarDrawMarquee, 50, 2, 3, {{30, 36}, {38, 44}, {46, 52}}},
      {"marquee chunks cut at the inner left", kKrnDoneBarDrawMarquee, 10, 2, 3, {{2, 4}, {6, 12}}},
      {"no marquee chunks", kKrnDoneBarDrawMarquee, 50, 2, 0, {}},
  };
  const SIZE size = SizeOf(doneBar);
  Canvas canvas(size.cx, size.cy);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(Load(c.space, c.count));
    g_record.mode = c.mode;
    g_record.position = c.position;
    Print(doneBar, canvas);
    std::vector<bool> wanted(static_cast<size_t>(size.cx));
    for (const auto& chunk : c.chunks)
      for (int x = chunk.first; x < chunk.second; ++x) wanted[static_cast<size_t>(x)] = true;
    // The first and last inner rows, 2 and 13 of 16: the chunks fill the inner height although
    // their preferred height is 6.
    for (int row : {2, static_cast<int>(size.cy) - 3}) EXPECT_EQ(wanted, ChunkColumns(canvas, size.cx, row)) << "row " << row;
    EXPECT_EQ(0, canvas.Count(kUnpainted));
    EXPECT_EQ(0, canvas.Count(kBarInk)) << "the window's text draws no ink";
    EXPECT_EQ(kBar, canvas.At(0, 0));
    EXPECT_EQ(kBar, canvas.At(1, size.cy / 2)) << "the bar's edge outside the content";
  }
}

TEST_F(SkinnedBars, TheDoneBarShowsItsWindowTextOrThePercentageInTheSkinsText) {
  const SIZE size = SizeOf(doneBar);
  Canvas canvas(size.cx, size.cy), reference(size.cx, size.cy);
  // Away from the default of 50, so the percentage has to come from the record's position. The
  // same words set as the window's text give the reference box that the percentage must match.
  g_record.position = 37;
  SetWindowTextW(doneBar, L"37 %");
  Print(doneBar, reference);
  // Fatal, because two empty boxes compare equal and would let the percentage cases pass without
  // any text.
  ASSERT_GT(reference.Count(kBarInk), 0) << "the skin's text colour";
  const RECT percent = BoxOf(reference, size, kBarInk);
  struct Case {
    const char* name;
    const wchar_t* text;
    uint32_t flags;
    int32_t mode;
    // percentage asks for the reference's ink box and implies ink; ink alone asks for a text of a
    // different extent; with neither, no ink may appear at all.
    bool percentage, ink;
  } cases[] = {
      {"an empty text gives the percentage", L"", 0, kKrnDoneBarDrawProgress, true, true},
      {"a text the bar does not show gives the percentage", L"Rendering", kKrnDoneBarDrawNoText,
       kKrnDoneBarDrawProgress, true, true},
      {"the window's own text", L"Rendering", 0, kKrnDoneBarDrawProgress, false, true},
      {"the marquee has no percentage", L"", 0, kKrnDoneBarDrawMarquee, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetWindowTextW(doneBar, c.text);
    g_record.flags = c.flags;
    g_record.mode = c.mode;
    Print(doneBar, canvas);
    const RECT box = BoxOf(canvas, size, kBarInk);
    EXPECT_EQ(c.ink, canvas.Count(kBarInk) > 0);
    // Boxes stand in for reading the text: the same words in the same place have the same extent,
    // while "Rendering" has another.
    if (c.percentage) EXPECT_TRUE(EqualRect(&percent, &box)) << Text(box) << " wanted " << Text(percent);
    else if (c.ink) EXPECT_FALSE(EqualRect(&percent, &box)) << Text(box);
  }
}

}  // namespace skinnedbars_test
