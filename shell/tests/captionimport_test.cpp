// File.ImportClosedCaptioning on a real frame: a caption file's captions
// become command markers at the timeline's cursor in one undo step.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "kernel/vocabulary/commandids.h"
#include "media/captionfile.h"
#include "model/video/videocontext.h"
#include "model/core/commandmarker.h"
#include "model/services/markerstreams.h"
#include "persistence/markerstreamsmodelservice.h"
#include "persistence/undobuffer.h"
#include "persistence/undojobgui.h"
#include "shell/jobs/jobmanager.h"
#include "shell/jobs/undojobwindows.h"
#include "shell/files/captionimport.h"
#include "shell/tests/framefixture.h"
#include "timeline/edit/maintimeline.h"
#include "timeline/view/trackviewcursor.h"

namespace {

constexpr UINT kImportCaptions = CMD_FILE_IMPORT_CLOSED_CAPTIONING, kUndo = CMD_EDIT_UNDO, kRedo = CMD_EDIT_REDO;

// Two pop-on captions of channel 1: "Hello!" shown at 00:00:01:09 and taken
// down at 00:00:03:00, "World" shown at 00:00:04:09.
const char kTwoCaptions[] =
    "Scenarist_SCC V1.0\r\n\r\n"
    "00:00:01:00\t9420 9420 94ae 94ae 9452 9452 c8e5 ecec efa1 942f 942f\r\n\r\n"
    "00:00:03:00\t942c 942c\r\n\r\n"
    "00:00:04:00\t9420 9420 94ae 94ae 9452 9452 d7ef f2ec 6480 942f 942f\r\n";

// One pop-on caption of two rows, "Hi" above "Two", shown at 00:00:02:09.
const char kTwoRows[] =
    "Scenarist_SCC V1.0\r\n\r\n"
    "00:00:02:00\t9420 9420 94ae 94ae 9152 9152 c8e9 9452 9452 54f7 ef80 942f 942f\r\n";

// The markup the two captions' byte pairs give.
constexpr wchar_t kHelloMarkup[] = L"{RCL}{ENM}{R14In04Wh}Hello!{EOC}";
constexpr wchar_t kWorldMarkup[] = L"{EDM}{RCL}{ENM}{R14In04Wh}World{EOC}";

class CaptionImportTest : public framefixture::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    ModelServices_SetMarkerStreams(MarkerStreams_ModelService());  // undo records store markers through it
    savedWindows = UndoJobWindows_Get();
    UndoJobWindows_Install(UndoJob_Windows());
  }
  void TearDown() override {
    UndoJobWindows_Install(savedWindows);
    FrameTest::TearDown();
    ModelServices_SetMarkerStreams(nullptr);
  }
  // Undo and redo run as jobs: the command, then the job's end.
  HRESULT SendAndWait(UINT command) {
    const HRESULT hr = Send(command).result;
    JobManager_WaitIdle(FALSE);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    return hr;
  }
  IUndoJobWindows* savedWindows = nullptr;
  QZPROJECT* Project() { return App_CurrentProject; }
  // The start of the file's caption n, read at the project's frame rate (the
  // media tests check the reading itself).
  int64_t CaptionStart(size_t n) {
    const double rate = Project_GetVideoFrameRate(Project(), Project_GetActiveVideoContext(Project(), FALSE));
    std::vector<CaptionRecord> captions;
    EXPECT_EQ(CaptionFile_Parse(kTwoCaptions, rate > 0.0001 ? rate : kCaptionDefaultFrameRate, &captions), S_OK);
    return n < captions.size() ? captions[n].start : -1;
  }
  tQZLIST* Commands() { return Project_GetCommandMarkerList(Project()); }
  _qzmarker* CommandAt(int i) { return *QzList_Item<_qzmarker*>(Commands(), i); }

  std::wstring WriteFile(const wchar_t* name, const std::string& bytes) {
    const std::wstring path = TempPath(name);
    std::ofstream out(path.c_str(), std::ios::binary);
    out << bytes;
    return path;
  }

  void SetCursor(int64_t time) {
    ASSERT_NE(MainTimeline_Current, nullptr);
    TrackView_SetCursorAndSelection(MainTimeline_Current->ctx, time, 0, 0);
  }

  // The parameter is the caption markup of the caption's byte pairs (the name when none is given).
  void ExpectCommand(int index, int64_t position, const wchar_t* name, const wchar_t* command,
                     const wchar_t* parameterText = nullptr) {
    ASSERT_LT(index, Commands()->count);
    const _qzmarker* m = CommandAt(index);
    EXPECT_EQ(m->position, position) << index;
    EXPECT_EQ(m->length, 0) << index;
    EXPECT_STREQ(m->name, name) << index;
    wchar_t stored[64], parameter[256];
    CommandMarker_SplitText(stored, 64, parameter, 256, m->comment);
    EXPECT_STREQ(stored, command) << index;
    EXPECT_STREQ(parameter, parameterText ? parameterText : name) << index;
  }
};

TEST_F(CaptionImportTest, CaptionsBecomeCommandMarkersAtTheCursorAsOneUndoStep) {
  struct Case {
    int64_t cursor;
    int64_t rulerOffset;  // the file's time codes count from here
  };
  const Case cases[] = {{0, 0}, {50000000, 0}, {50000000, 10000000}};
  const std::wstring path = WriteFile(L"Interview \u00e9.scc", kTwoCaptions);
  for (const Case& c : cases) {
    UndoBuffer_ClearHistory(Project());
    Project()->time.rulerOffset = c.rulerOffset;
    SetCursor(c.cursor);
    // Where the file's zero lands: the cursor (as the strip keeps it) less the ruler offset.
    const int64_t shift = TrackView_GetCursorTime(MainTimeline_Current->ctx) - c.rulerOffset;
    EXPECT_NEAR(static_cast<double>(shift), static_cast<double>(c.cursor - c.rulerOffset), 400000.0);
    chosenPath = path;
    boxes.clear();
    ASSERT_EQ(Send(kImportCaptions).result, S_OK) << c.cursor;
    EXPECT_TRUE(boxes.empty());
    ASSERT_EQ(Commands()->count, 2) << c.cursor;
    ExpectCommand(0, shift + CaptionStart(0), L"Hello!", L"608CC1", kHelloMarkup);
    ExpectCommand(1, shift + CaptionStart(1), L"World", L"608CC1", kWorldMarkup);
    EXPECT_TRUE(Project_IsDirty(Project()));

    // One step takes both away and brings both back.
    EXPECT_EQ(SendAndWait(kUndo), S_OK);
    EXPECT_EQ(Commands()->count, 0) << c.cursor;
    EXPECT_EQ(SendAndWait(kRedo), S_OK);
    ASSERT_EQ(Commands()->count, 2) << c.cursor;
    ExpectCommand(1, shift + CaptionStart(1), L"World", L"608CC1", kWorldMarkup);
    SendAndWait(kUndo);
  }
}

TEST_F(CaptionImportTest, CaptionsBeforeTheStartAreLeftOutAndOthersSortIn) {
  // The ruler offset lies past the first caption: it would start before 0.
  Project()->time.rulerOffset = CaptionStart(0) + 1;
  SetCursor(0);
  _qzmarker* existing = nullptr;
  ASSERT_EQ(Marker_Create(&existing, CaptionStart(1) + 10000000, 0, 0, L"Later", L"Jump:"), S_OK);
  ASSERT_EQ(QzList_InsertList(Commands(), 0, &existing, 1), S_OK);
  chosenPath = WriteFile(L"late.scc", kTwoCaptions);
  ASSERT_EQ(Send(kImportCaptions).result, S_OK);
  ASSERT_EQ(Commands()->count, 2);
  ExpectCommand(0, CaptionStart(1) - CaptionStart(0) - 1, L"World", L"608CC1", kWorldMarkup);
  EXPECT_STREQ(CommandAt(1)->name, L"Later");
}

TEST_F(CaptionImportTest, ACaptionOfSeveralRowsKeepsItsRowsInTheMarkupOfItsParameter) {
  SetCursor(0);
  Project()->time.rulerOffset = 0;
  chosenPath = WriteFile(L"rows.scc", kTwoRows);
  ASSERT_EQ(Send(kImportCaptions).result, S_OK);
  ASSERT_EQ(Commands()->count, 1);
  const double rate = Project_GetVideoFrameRate(Project(), Project_GetActiveVideoContext(Project(), FALSE));
  std::vector<CaptionRecord> captions;
  ASSERT_EQ(CaptionFile_Parse(kTwoRows, rate > 0.0001 ? rate : kCaptionDefaultFrameRate, &captions), S_OK);
  ASSERT_EQ(captions.size(), 1u);
  const int64_t shift = TrackView_GetCursorTime(MainTimeline_Current->ctx);
  ExpectCommand(0, shift + captions[0].start, L"Hi\nTwo", L"608CC1", L"{RCL}{ENM}{R01In04Wh}Hi{R14In04Wh}Two{EOC}");
}

TEST_F(CaptionImportTest, AFileThatIsNoCaptionFileChangesNothing) {
  struct Case {
    const wchar_t* name;
    std::string bytes;
    HRESULT result;
  };
  const Case cases[] = {
      {L"notes.scc", "These are not captions\r\n", E_FAIL},
      {L"cut.scc", "Scenarist_SCC V1.0\r\n\r\n00:00:01:00\t9420 94", E_FAIL},
      {L"empty.scc", "Scenarist_SCC V1.0\r\n", S_FALSE},
  };
  for (const Case& c : cases) {
    UndoBuffer_ClearHistory(Project());
    chosenPath = WriteFile(c.name, c.bytes);
    boxes.clear();
    const HRESULT hr = Send(kImportCaptions).result;
    EXPECT_EQ(Commands()->count, 0) << c.name;
    EXPECT_FALSE(Project_IsDirty(Project())) << c.name;
    if (FAILED(c.result)) {
      EXPECT_TRUE(FAILED(hr)) << c.name;
      ASSERT_EQ(boxes.size(), 1u) << c.name;
      EXPECT_NE(boxes[0].find(chosenPath), std::wstring::npos) << c.name;  // the box names the file
    } else {
      EXPECT_EQ(hr, S_OK) << c.name;
      EXPECT_TRUE(boxes.empty()) << c.name;
    }
  }
  // A missing file and a cancelled dialog.
  chosenPath = tempFolder + L"no such file.scc";
  boxes.clear();
  EXPECT_TRUE(FAILED(Send(kImportCaptions).result));
  EXPECT_EQ(boxes.size(), 1u);
  chosenPath.clear();
  boxes.clear();
  EXPECT_EQ(Send(kImportCaptions).result, 0);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(Commands()->count, 0);
}

TEST(CaptionCommandMarker, TheCaptionTypeNamesTheCommand) {
  struct Case {
    int type;
    const wchar_t* command;
  };
  const Case cases[] = {{0, L"608CC1"}, {3, L"608CC4"}, {4, L"608T1"}, {5, L"608T2"}, {8, L"608XDS"}};
  tQZLIST* list = nullptr;
  ASSERT_EQ(QzList_CreateEx(&list, sizeof(_qzmarker*), 0, 4, 0), S_OK);
  for (const Case& c : cases) {
    CaptionRecord caption;
    caption.type = c.type;
    caption.start = 1000;
    caption.text = L"Line one\nline two";
    ASSERT_EQ(Captions_AddCommandMarker(caption, 500, list), S_OK) << c.type;
    const _qzmarker* m = *QzList_Item<_qzmarker*>(list, list->count - 1);
    EXPECT_EQ(m->position, 1500);
    EXPECT_STREQ(m->name, L"Line one\nline two");
    wchar_t command[16], parameter[64];
    CommandMarker_SplitText(command, 16, parameter, 64, m->comment);
    EXPECT_STREQ(command, c.command);
    EXPECT_STREQ(parameter, L"Line one[br]line two");  // no byte pairs: the rows in markup
  }
  const int count = list->count;
  CaptionRecord early;
  early.start = 100;
  EXPECT_EQ(Captions_AddCommandMarker(early, -101, list), S_FALSE);
  early.type = 9;  // no command of its own
  EXPECT_EQ(Captions_AddCommandMarker(early, 0, list), S_FALSE);
  EXPECT_EQ(list->count, count);
  _qzmarker::MarkerListDeleteAll(list);
  QzList_Destroy(list);
}

TEST(CaptionCommandMarker, TheParameterIsTheMarkupTheBytePairsGive) {
  struct Case {
    int type;
    const wchar_t* data;
    const wchar_t* text;
    const wchar_t* parameter;
  };
  const Case cases[] = {
      // Preamble codes break rows; a break before any text is left out.
      {0, L"9420 94ae 9152 c8e9 9452 54f7 ef80 942f", L"Hi\nTwo", L"{RCL}{ENM}{R01In04Wh}Hi{R14In04Wh}Two{EOC}"},
      // A mid-row style change is a space; a special character is itself.
      {0, L"9420 c8e9 9120 d4f7 9137 942f", L"Hi Tw\u266a", L"{RCL}Hi{WhTxt}Tw\u266a{EOC}"},
      // The second data channel (CC2) has its own control bytes.
      {1, L"1c20 c8e9 1c52 54f7 ef80 1c2f", L"Hi\nTwo", L"{RCL}Hi{R14In04Wh}Two{EOC}"},
      // Damaged or missing pairs: the plain text's rows in markup.
      {0, L"9420 c8zz", L"Hi\nTwo", L"Hi[br]Two"},
      {0, L"9420 c8e", L"Plain", L"Plain"},
      {0, L"", L"A\nB\nC", L"A[br]B[br]C"},
  };
  for (const Case& c : cases) {
    CaptionRecord caption;
    caption.type = c.type;
    caption.data = c.data;
    caption.text = c.text;
    EXPECT_EQ(Captions_CommandParameter(caption), c.parameter) << c.data;
  }
}

}  // namespace
