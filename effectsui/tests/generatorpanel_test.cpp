// The generated media panel over a generated medium of the host's test
// generator: the frame size and length typed into its fields and committed
// as a user does (focus leaving the field), one undo step per change and
// none for a value that does not change; a new length reaches the takes
// that play the medium; undo and redo bring both values
// back on the record and in the frames the medium renders; a medium that is
// offline shows the fields disabled and takes no edits.
#include "effectsui/tests/plugintreefixture.h"
#include "effectsui/videofx/generatorpanel.h"
#include "media/mediarecord.h"
#include "model/media/generatedmedia.h"
#include "model/core/take.h"
#include "model/edit/takeedit.h"
#include "kernel/base/qzmemorytoken.h"
#include "media/tests/readerstreams.h"
#include "timeline/view/layout/timerulertext.h"
#include "model/video/videocontext.h"

namespace fx_test {
namespace {

constexpr int64_t kGeneratorPanelSecond = 10000000;

class GeneratorPanelTest : public PlugInTreeTest {
 protected:
  void SetUp() override {
    PlugInTreeTest::SetUp();
    ASSERT_EQ(Project_CreateGeneratedMedia(project, L"{Plume:net.tavro.test.colour}", 10 * kGeneratorPanelSecond, &media_, -1), S_OK);
    ASSERT_NE(media_, nullptr);
    stream_ = media_->GetStream(0);
    ASSERT_NE(stream_, nullptr);
    ASSERT_EQ(stream_->type, kMediaStreamVideo);
    host_ = CreateWindowExW(0, TestWindowClass(), L"Generator", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 420, 80,
                            nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    panel_ = GeneratorPanel_Create(host_, project, media_->path, RECT{0, 0, 400, 24});
    ASSERT_NE(panel_, nullptr);
  }
  void TearDown() override {
    if (host_) DestroyWindow(host_);
    PlugInTreeTest::TearDown();
  }
  std::wstring Field(int id) {
    wchar_t text[64] = {};
    GetDlgItemTextW(panel_, id, text, 64);
    return text;
  }
  // Types the text into the field and leaves it.
  void Type(int id, const wchar_t* text) {
    HWND edit = GetDlgItem(panel_, id);
    SetFocus(edit);
    SetWindowTextW(edit, text);
    SetFocus(host_);  // the edit's EN_KILLFOCUS reaches the panel
    Pump();
  }
  // The size of the frame the medium's reader renders at `frame`, and the
  // reader's length; a frame past the end renders nothing (S_FALSE).
  struct Rendered {
    int32_t width = 0, height = 0;
    int64_t length = 0, frames = 0;
    HRESULT last = E_FAIL;
  };
  Rendered Render(int64_t frame) {
    Rendered r;
    IQzReadFile* file = nullptr;
    if (!media_->reader ||
        FAILED(media_->reader->QueryInterface(IID_IQzReadFile, reinterpret_cast<void**>(&file))))
      return r;
    IQzReadVideoStream* v = reader_test::FirstVideoStream(file);
    if (!v) {
      file->Release();
      return r;
    }
    _QZFILESTREAMFORMATINFOv2 format{};
    format.size = QZFILESTREAMFORMATINFO_SIZE;
    v->GetFormat(&format);
    r.width = format.format.header.biWidth;
    r.height = format.format.header.biHeight;
    v->GetFrameCount(&r.frames);
    file->GetLength(&r.length);
    int32_t bytes = 0;
    v->GetFrameBufferSize(frame, nullptr, &bytes);
    std::vector<uint8_t> pixels(static_cast<size_t>(bytes));
    QzFrameRecord record{};
    int32_t written = 0;
    _qzmemorytoken token{};
    QzMemoryToken_Init(&token, pixels.data(), static_cast<uint32_t>(bytes));
    r.last = v->ReadFrame(frame, nullptr, token, &record, &written);
    if (r.last == S_OK) {
      EXPECT_EQ(written, bytes);
    }
    v->Release();
    file->Release();
    return r;
  }
  std::wstring TimeText(int64_t time) {
    wchar_t text[64] = {};
    QzNanoTimeToText(&project->time, time, text, 64);
    return text;
  }

  QZMEDIA* media_ = nullptr;
  MediaStream* stream_ = nullptr;
  HWND host_ = nullptr;
  HWND panel_ = nullptr;
};

TEST_F(GeneratorPanelTest, FrameSizeEditsAreOneUndoStepEachAndSameValuesNone) {
  const int width = stream_->width, height = stream_->height;
  // A new generated medium draws at the project's frame size.
  int32_t type = 0, size[2] = {0, 0}, rotation = 0, stereo = 0;
  tQZVIDEOEXTENSION format{};
  Project_GetVideoFormat(project, 0, &type, &format, size, &rotation, &stereo, nullptr);
  EXPECT_EQ(width, size[0]);
  EXPECT_EQ(height, size[1]);
  EXPECT_EQ(Field(kGenPanelWidth), std::to_wstring(width));
  EXPECT_EQ(Field(kGenPanelHeight), std::to_wstring(height));
  EXPECT_EQ(Field(kGenPanelLength), TimeText(10 * kGeneratorPanelSecond));
  struct Case {
    int id;
    const wchar_t* typed;
    int width, height;  // afterwards
    bool step;
  };
  const Case cases[] = {
      {kGenPanelWidth, L"800", 800, height, true},
      {kGenPanelWidth, L"800", 800, height, false},       // the same value again
      {kGenPanelHeight, L" 360 ", 800, 360, true},
      {kGenPanelWidth, L"five", 800, 360, false},         // no number: the current value
      {kGenPanelWidth, L"5", 8, 360, true},               // limited to 8 ... 4096
      {kGenPanelHeight, L"100000", 8, 4096, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed, c.typed + wcslen(c.typed)));
    const int32_t steps = Steps();
    media_->flags &= ~static_cast<uint32_t>(QZMEDIA_F_CHANGED | QZMEDIA_F_REFRESH);
    Type(c.id, c.typed);
    EXPECT_EQ(stream_->width, c.width);
    EXPECT_EQ(stream_->height, c.height);
    EXPECT_EQ(Steps(), steps + (c.step ? 1 : 0));
    // A new size is a change of the medium's pictures, as the Media Properties' is.
    const uint32_t changedMarks = QZMEDIA_F_CHANGED | QZMEDIA_F_REFRESH;
    EXPECT_EQ(media_->flags & changedMarks, c.step ? changedMarks : 0u);
    EXPECT_EQ(Field(kGenPanelWidth), std::to_wstring(c.width)) << "the field shows the value taken";
    EXPECT_EQ(Field(kGenPanelHeight), std::to_wstring(c.height));
  }
  EXPECT_NE(width, 800);
}

TEST_F(GeneratorPanelTest, LengthEditsAndMatchEventLength) {
  const int32_t steps = Steps();
  Type(kGenPanelLength, TimeText(4 * kGeneratorPanelSecond).c_str());
  EXPECT_EQ(stream_->length, 4 * kGeneratorPanelSecond);
  EXPECT_EQ(Steps(), steps + 1);
  Type(kGenPanelLength, TimeText(4 * kGeneratorPanelSecond).c_str());
  EXPECT_EQ(Steps(), steps + 1) << "the same length only repaints";
  Type(kGenPanelLength, L"not a time");
  EXPECT_EQ(stream_->length, 4 * kGeneratorPanelSecond);
  EXPECT_EQ(Field(kGenPanelLength), TimeText(4 * kGeneratorPanelSecond));
  QZTRACK* video = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&video, project, QZTRACK_VIDEO, -1, nullptr, FALSE)));
  QZEVENT* event = nullptr;
  ASSERT_EQ(Track_AddEvent(&event, project, video, 0, 7 * kGeneratorPanelSecond), S_OK);
  EXPECT_EQ(GeneratedMedia_MatchEventLength(project, media_->path, event), S_OK);
  EXPECT_EQ(stream_->length, 7 * kGeneratorPanelSecond);
  EXPECT_EQ(GeneratedMedia_MatchEventLength(project, media_->path, event), S_FALSE) << "already the event's length";
  EXPECT_EQ(Steps(), steps + 2);
}

// A length is no point on the ruler: with the project's ruler starting at
// 1 h (a ruler offset) the box shows the 10 s medium as 10 s and reads a
// typed 4 s as 4 s, in time and frames as in seconds.
TEST_F(GeneratorPanelTest, TheLengthBoxLeavesOutTheRulersOffset) {
  constexpr int64_t kHour = 3600 * kGeneratorPanelSecond;
  const QZTIMESETTINGS saved = project->time;
  const struct Case {
    int32_t format;
    const wchar_t *shown, *typed;
    int64_t length;
  } cases[] = {
      {kTimeFormatTimeAndFrames, L"00:00:10:00", L"00:00:04:00", 4 * kGeneratorPanelSecond},
      {kTimeFormatSeconds, L"4.000", L"2.5", 25 * kGeneratorPanelSecond / 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    project->time.timeFormat = c.format;
    project->time.rulerOffset = -kHour;
    Type(kGenPanelWidth, std::to_wstring(stream_->width).c_str());  // the same width: the panel shows its values again
    EXPECT_EQ(Field(kGenPanelLength), c.shown);
    Type(kGenPanelLength, c.typed);
    EXPECT_EQ(stream_->length, c.length);
  }
  project->time = saved;
}

// The takes that play the medium follow its length: an event's only take,
// both takes of a take list that play it (the other medium's take keeps its
// span), a looped take and one that starts inside the medium (its span runs
// to the medium's end); events of other media keep theirs. Undo brings every
// take's span back with the medium's length, in the same one step.
TEST_F(GeneratorPanelTest, ALengthChangeResizesTheTakesThatPlayTheMedium) {
  QZMEDIA* other = nullptr;
  ASSERT_EQ(Project_CreateGeneratedMedia(project, L"{Plume:net.tavro.test.colour}", 10 * kGeneratorPanelSecond, &other, -1), S_OK);
  QZTRACK* video = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&video, project, QZTRACK_VIDEO, -1, nullptr, FALSE)));
  struct Made {
    QZEVENT* event;
    int64_t offset;
  };
  auto add = [&](int64_t start, QZMEDIA* media, int64_t offset, int64_t length) {
    QZEVENT* event = nullptr;
    EXPECT_EQ(Track_AddEvent(&event, project, video, start, length), S_OK);
    QZTAKE pattern{};
    pattern.offset = offset;
    pattern.length = length;
    EXPECT_EQ(Event_AddTake(project, event, media, &pattern, TRUE, TRUE), S_OK);
    return event;
  };
  const int64_t s = kGeneratorPanelSecond;
  QZEVENT* plain = add(0, media_, 0, 3 * s);
  QZEVENT* listed = add(20 * s, other, 0, 2 * s);
  QZTAKE pattern{};
  pattern.length = 2 * s;
  ASSERT_EQ(Event_AddTake(project, listed, media_, &pattern, TRUE, FALSE), S_OK);
  ASSERT_EQ(Event_AddTake(project, listed, media_, &pattern, TRUE, FALSE), S_OK);
  ASSERT_EQ(Event_GetTakeCount(listed), 3);
  QZEVENT* looped = add(40 * s, media_, 0, 5 * s);
  looped->flags |= QZEVENT_F_LOOP;
  QZEVENT* inside = add(60 * s, media_, 2 * s, 3 * s);
  QZEVENT* elsewhere = add(80 * s, other, 0, 4 * s);
  struct Expected {
    QZEVENT* event;
    int take;
    int64_t before, after;  // the take's span
  };
  const Expected expected[] = {
      {plain, 0, 3 * s, 6 * s},  {listed, 0, 2 * s, 2 * s},  {listed, 1, 2 * s, 6 * s}, {listed, 2, 2 * s, 6 * s},
      {looped, 0, 5 * s, 6 * s}, {inside, 0, 3 * s, 4 * s},  {elsewhere, 0, 4 * s, 4 * s},
  };
  auto check = [&](bool changed) {
    for (const Expected& e : expected) {
      SCOPED_TRACE(testing::Message() << "event at " << e.event->start / s << " s, take " << e.take);
      EXPECT_EQ(Event_GetTake(e.event, e.take)->length, changed ? e.after : e.before);
    }
  };
  check(false);
  const int32_t steps = Steps();
  Type(kGenPanelLength, TimeText(6 * s).c_str());
  ASSERT_EQ(stream_->length, 6 * s);
  EXPECT_EQ(Steps(), steps + 1);
  check(true);
  EXPECT_EQ(inside->activeTake->offset, 2 * s) << "the take starts where it did";
  Undo();
  check(false);
  EXPECT_EQ(stream_->length, 10 * kGeneratorPanelSecond);
  Redo();
  check(true);
}

TEST_F(GeneratorPanelTest, UndoAndRedoBringFrameSizeAndLengthBack) {
  struct Values {
    int width, height;
    int64_t length;
  };
  const Values before{stream_->width, stream_->height, 10 * kGeneratorPanelSecond};
  const Values after{800, 360, 4 * kGeneratorPanelSecond};
  ASSERT_NE(before.width, after.width);
  ASSERT_NE(before.height, after.height);
  const int64_t lastFrameBefore = Render(0).frames - 1;
  auto check = [&](const Values& v, const char* when) {
    SCOPED_TRACE(when);
    EXPECT_EQ(stream_->width, v.width);
    EXPECT_EQ(stream_->height, v.height);
    EXPECT_EQ(stream_->length, v.length);
    EXPECT_EQ(Field(kGenPanelWidth), std::to_wstring(v.width));
    EXPECT_EQ(Field(kGenPanelHeight), std::to_wstring(v.height));
    EXPECT_EQ(Field(kGenPanelLength), TimeText(v.length));
    const Rendered r = Render(0);
    EXPECT_EQ(r.last, S_OK);
    EXPECT_EQ(r.width, v.width);
    EXPECT_EQ(r.height, v.height);
    EXPECT_EQ(r.length, v.length);
    // The frames past 4 s exist only while the medium is 10 s long.
    EXPECT_EQ(Render(lastFrameBefore).last, v.length == before.length ? S_OK : S_FALSE);
  };
  const int32_t steps = Steps();
  Type(kGenPanelWidth, L"800");
  Type(kGenPanelHeight, L"360");
  Type(kGenPanelLength, TimeText(after.length).c_str());
  ASSERT_EQ(Steps(), steps + 3);
  check(after, "changed");
  for (int i = 0; i < 3; ++i) Undo();
  GeneratorPanel_Refresh(panel_);
  check(before, "undone");
  for (int i = 0; i < 3; ++i) Redo();
  GeneratorPanel_Refresh(panel_);
  check(after, "redone");
  // Undoing only the length keeps the new size.
  Undo();
  GeneratorPanel_Refresh(panel_);
  check(Values{after.width, after.height, before.length}, "length undone");
}

TEST_F(GeneratorPanelTest, AnOfflineMediumShowsThePanelDisabled) {
  media_->flags |= QZMEDIA_F_OFFLINE;
  GeneratorPanel_Refresh(panel_);
  for (int id : {kGenPanelSizeLabel, kGenPanelWidth, kGenPanelHeight, kGenPanelLengthLabel, kGenPanelLength})
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(panel_, id))) << id;
  const int width = stream_->width;
  const int32_t steps = Steps();
  EXPECT_EQ(GeneratedMedia_SetFrameSize(project, media_->path, 320, 240), E_FAIL);
  EXPECT_EQ(stream_->width, width);
  EXPECT_EQ(Steps(), steps);
  media_->flags &= ~static_cast<uint32_t>(QZMEDIA_F_OFFLINE);
  GeneratorPanel_Refresh(panel_);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(panel_, kGenPanelWidth)));
  // A path the project does not know.
  EXPECT_EQ(GeneratedMedia_SetLength(project, L"C:\\nowhere.avi", kGeneratorPanelSecond), E_FAIL);
}

}  // namespace
}  // namespace fx_test
