// File.ImportClosedCaptioning on a real frame: a caption file's captions
// become command markers at the timeline's cursor in one undo step, from
// every caption format; a file that cannot be read changes nothing and its
// error box names it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "captions/cc608/cc608codec.h"
#include "captions/files/captionformats.h"
#include "framework/rounding.h"
#include "kernel/vocabulary/commandids.h"
#include "kernel/vocabulary/results.h"
#include "model/video/videocontext.h"
#include "model/core/commandmarker.h"
#include "model/services/markerstreams.h"
#include "persistence/markerstreamsmodelservice.h"
#include "persistence/undobuffer.h"
#include "persistence/undojobgui.h"
#include "shell/jobs/jobmanager.h"
#include "shell/jobs/undojobwindows.h"
#include "shell/files/captions/captionimport.h"
#include "shell/files/filedialog/filedialog.h"
#include "shell/tests/framefixture.h"
#include "timeline/edit/maintimeline.h"
#include "timeline/view/layout/trackviewcursor.h"

namespace {

constexpr UINT kImportCaptions = CMD_FILE_IMPORT_CLOSED_CAPTIONING, kCaptionImportUndo = CMD_EDIT_UNDO, kCaptionImportRedo = CMD_EDIT_REDO;

// Three lines of channel 1, each a caption: "Hello!" loaded at 00:00:01:00
// (11 pairs: it shows at frame 30 + 11 + 1), the screen erased at 00:00:03:00
// (2 pairs: frame 93), "World" loaded at 00:00:04:00 (frame 132).
const char kTwoCaptions[] =
    "Scenarist_SCC V1.0\r\n\r\n"
    "00:00:01:00\t9420 9420 94ae 94ae 9452 9452 c8e5 ecec efa1 942f 942f\r\n\r\n"
    "00:00:03:00\t942c 942c\r\n\r\n"
    "00:00:04:00\t9420 9420 94ae 94ae 9452 9452 d7ef f2ec 6480 942f 942f\r\n";
constexpr int64_t kHelloFrame = 42, kEraseFrame = 93, kWorldFrame = 132;

// One pop-on caption of two rows, "Hi" above "Two", loaded at 00:00:02:00 (13 pairs).
const char kTwoRows[] =
    "Scenarist_SCC V1.0\r\n\r\n"
    "00:00:02:00\t9420 9420 94ae 94ae 9152 9152 c8e9 9452 9452 54f7 ef80 942f 942f\r\n";
constexpr int64_t kTwoRowsFrame = 74;

// The markup the captions' byte pairs give.
constexpr wchar_t kHelloMarkup[] = L"{RCL}{ENM}{R14In04Wh}Hello!{EOC}";
constexpr wchar_t kWorldMarkup[] = L"{RCL}{ENM}{R14In04Wh}World{EOC}";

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
  double Rate() {
    const double rate = Project_GetVideoFrameRate(Project(), Project_GetActiveVideoContext(Project(), FALSE));
    return rate > 0.0001 ? rate : kCc608DefaultFrameRate;
  }
  int64_t AtFrame(int64_t frame) { return FrameToTime(frame, Rate()); }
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
    ASSERT_EQ(Commands()->count, 3) << c.cursor;
    ExpectCommand(0, shift + AtFrame(kHelloFrame), L"Hello!", L"608CC1", kHelloMarkup);
    ExpectCommand(1, shift + AtFrame(kEraseFrame), L"", L"608CC1", L"{EDM}");
    ExpectCommand(2, shift + AtFrame(kWorldFrame), L"World", L"608CC1", kWorldMarkup);
    EXPECT_TRUE(Project_IsDirty(Project()));

    // One step takes all away and brings all back.
    EXPECT_EQ(SendAndWait(kCaptionImportUndo), S_OK);
    EXPECT_EQ(Commands()->count, 0) << c.cursor;
    EXPECT_EQ(SendAndWait(kCaptionImportRedo), S_OK);
    ASSERT_EQ(Commands()->count, 3) << c.cursor;
    ExpectCommand(2, shift + AtFrame(kWorldFrame), L"World", L"608CC1", kWorldMarkup);
    SendAndWait(kCaptionImportUndo);
  }
}

TEST_F(CaptionImportTest, CaptionsBeforeTheStartAreLeftOutAndOthersSortIn) {
  // The ruler offset lies past the first caption: it would show before 0.
  Project()->time.rulerOffset = AtFrame(kHelloFrame) + 1;
  SetCursor(0);
  _qzmarker* existing = nullptr;
  ASSERT_EQ(Marker_Create(&existing, AtFrame(kWorldFrame) + 10000000, 0, 0, L"Later", L"Jump:"), S_OK);
  ASSERT_EQ(QzList_InsertList(Commands(), 0, &existing, 1), S_OK);
  chosenPath = WriteFile(L"late.scc", kTwoCaptions);
  ASSERT_EQ(Send(kImportCaptions).result, S_OK);
  ASSERT_EQ(Commands()->count, 3);
  ExpectCommand(0, AtFrame(kEraseFrame) - AtFrame(kHelloFrame) - 1, L"", L"608CC1", L"{EDM}");
  ExpectCommand(1, AtFrame(kWorldFrame) - AtFrame(kHelloFrame) - 1, L"World", L"608CC1", kWorldMarkup);
  EXPECT_STREQ(CommandAt(2)->name, L"Later");
}

TEST_F(CaptionImportTest, ACaptionOfSeveralRowsKeepsItsRowsInTheMarkupOfItsParameter) {
  SetCursor(0);
  Project()->time.rulerOffset = 0;
  chosenPath = WriteFile(L"rows.scc", kTwoRows);
  ASSERT_EQ(Send(kImportCaptions).result, S_OK);
  ASSERT_EQ(Commands()->count, 1);
  const int64_t shift = TrackView_GetCursorTime(MainTimeline_Current->ctx);
  ExpectCommand(0, shift + AtFrame(kTwoRowsFrame), L"Hi\nTwo", L"608CC1",
                L"{RCL}{ENM}{R01In04Wh}Hi{R14In04Wh}Two{EOC}");
}

// Every text format the dialog offers: its captions at their starts (on the
// frame at or before), "{EDM}" where the format blanks the screen.
TEST_F(CaptionImportTest, EveryCaptionFormatImportsItsCaptionsAtTheirTimes) {
  struct Expected {
    double seconds;
    const wchar_t* name;  // null: the blanking caption
  };
  struct Case {
    const wchar_t* file;
    std::string bytes;
    std::vector<Expected> captions;
  };
  std::string mcc = "File Format=MacCaption_MCC V1.0\r\n\r\nTime Code Rate=30\r\n\r\n";
  const char* pairs[] = {"9420", "94AE", "C8E9", "942F"};
  for (int f = 0; f < 4; ++f)
    mcc += std::string("00:00:02:0") + char('0' + f) + "\tT52S524F67ZZ72F4FC" + pairs[f] + "RFA0000OOOOO74ZZBB\r\n";
  const Case cases[] = {
      {L"a.srt", "1\r\n00:00:01,000 --> 00:00:02,000\r\nOne\r\n\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\nTwo\r\n\r\n",
       {{1, L"One"}, {2, nullptr}, {3, L"Two"}}},
      {L"a.smi", "<SAMI><BODY>\r\n<SYNC Start=\"1500\"><P>One</P>\r\n<SYNC Start=\"2500\"><P>&nbsp;</P>\r\n</BODY></SAMI>\r\n",
       {{1.5, L"One"}, {2.5, nullptr}}},
      {L"a.rt", "<window>\n<time begin=\"00:00:01.00\"/>One\n<time begin=\"00:00:02.50\"/>Two\n</window>\n",
       {{1, L"One"}, {2.5, L"Two"}}},
      {L"a.sub", "1 00:00:01.00 00:00:02.00 One\n2 00:00:02.00 00:00:03.00 Two\n", {{1.005, L"One"}, {2.005, L"Two"}}},
      {L"a.txt", "One\r\nTwo\r\n", {{0, L"One"}, {2, L"Two"}}},
      {L"q.txt", "{QTtext}{timeScale:1000}\r\n[00:00:01.250]\r\nOne\r\n", {{1.25, L"One"}}},
      // 00:00:02:03 is 2.1 s; the caption shows the frame after its end of caption.
      {L"a.mcc", mcc, {{(63 + 0.5) / (30000.0 / 1001.0), L"Hi"}}},
  };
  Project()->time.rulerOffset = 0;
  for (const Case& c : cases) {
    UndoBuffer_ClearHistory(Project());
    SetCursor(0);
    const int64_t shift = TrackView_GetCursorTime(MainTimeline_Current->ctx);
    chosenPath = WriteFile(c.file, c.bytes);
    boxes.clear();
    ASSERT_EQ(Send(kImportCaptions).result, S_OK) << c.file;
    EXPECT_TRUE(boxes.empty());
    ASSERT_EQ(Commands()->count, static_cast<int>(c.captions.size())) << c.file;
    for (size_t i = 0; i < c.captions.size(); ++i) {
      const _qzmarker* m = CommandAt(static_cast<int>(i));
      const int64_t at = static_cast<int64_t>(c.captions[i].seconds * 1e7 + 0.5);
      EXPECT_EQ(m->position, shift + AtFrame(TimeToFrame(at, Rate()))) << c.file << " " << i;
      EXPECT_STREQ(m->name, c.captions[i].name ? c.captions[i].name : L"") << c.file << " " << i;
      wchar_t command[64], parameter[256];
      CommandMarker_SplitText(command, 64, parameter, 256, m->comment);
      EXPECT_STREQ(command, L"608CC1");
      if (!c.captions[i].name) EXPECT_STREQ(parameter, L"{EDM}") << c.file;
    }
    EXPECT_EQ(SendAndWait(kCaptionImportUndo), S_OK);
    EXPECT_EQ(Commands()->count, 0) << c.file;
  }
  // Plain text has no time codes to count from the ruler offset: it starts at the cursor.
  Project()->time.rulerOffset = 10 * 10000000LL;
  SetCursor(50000000);
  const int64_t cursor = TrackView_GetCursorTime(MainTimeline_Current->ctx);
  chosenPath = WriteFile(L"plain.txt", "One\r\nTwo\r\n");
  ASSERT_EQ(Send(kImportCaptions).result, S_OK);
  ASSERT_EQ(Commands()->count, 2);
  // (Its times are snapped to frames counted from the offset.)
  EXPECT_NEAR(static_cast<double>(CommandAt(0)->position), static_cast<double>(cursor), static_cast<double>(AtFrame(1)));
  EXPECT_NEAR(static_cast<double>(CommandAt(1)->position - CommandAt(0)->position), 2e7, static_cast<double>(AtFrame(1)));
}

TEST_F(CaptionImportTest, AFileThatIsNoCaptionFileChangesNothing) {
  struct Case {
    const wchar_t* name;
    std::string bytes;
    HRESULT result;
  };
  std::string longLine = "1\r\n00:00:01,000 --> 00:00:02,000\r\nOne\r\n\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\n";
  longLine += std::string(400, 'x') + "\r\n\r\n";
  const Case cases[] = {
      {L"notes.scc", "These are not captions\r\n", E_FAIL},
      {L"empty.scc", "Scenarist_SCC V1.0\r\n", E_FAIL},
      {L"long.srt", longLine, HRESULT_FROM_WIN32(ERROR_INVALID_DATA)},
      {L"page.smi", "<html><body>no captions</body></html>\r\n", E_UNEXPECTED},
      {L"notes.vtt", "WEBVTT\r\n", E_FAIL},
      {L"none.srt", "just words\r\n", S_FALSE},
      {L"only708.mcc", "Time Code Rate=30DF\r\n00:00:01:00\tT52S524F67ZZ72F4QRFA0000\r\n", S_FALSE},
  };
  for (const Case& c : cases) {
    UndoBuffer_ClearHistory(Project());
    chosenPath = WriteFile(c.name, c.bytes);
    boxes.clear();
    const HRESULT hr = Send(kImportCaptions).result;
    EXPECT_EQ(Commands()->count, 0) << c.name;
    EXPECT_FALSE(Project_IsDirty(Project())) << c.name;
    if (FAILED(c.result)) {
      EXPECT_EQ(hr, c.result) << c.name;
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

TEST_F(CaptionImportTest, TheDialogOffersEveryFormatOfTheTable) {
  const std::wstring filter = FileDialog_FilterText(FILEDIALOG_IMPORT_CAPTIONS);
  const size_t nameEnd = filter.find(L'|');
  ASSERT_NE(nameEnd, std::wstring::npos) << filter;
  const std::wstring first = filter.substr(nameEnd + 1, filter.find(L'|', nameEnd + 1) - nameEnd - 1);
  size_t count = 0;
  const CCLib::CaptionFormat* formats = CCLib::CaptionFormats(&count);
  for (size_t i = 0; i < count; ++i)
    EXPECT_NE((L";" + first + L";").find(L";*" + std::wstring(formats[i].extension) + L";"), std::wstring::npos)
        << formats[i].extension;
  for (const wchar_t* extension : {L".scc", L".xcc", L".mcc", L".srt", L".smi", L".sub", L".rt", L".txt"})
    EXPECT_NE(first.find(extension), std::wstring::npos) << extension;
  EXPECT_NE(filter.find(L"|*.*|"), std::wstring::npos) << "all files second";
}

// A caption record of the pairs given as hexadecimal words.
std::unique_ptr<CCLib::CaptionData, decltype(&free)> RecordOf(const char* words, uint32_t channel, int64_t time) {
  std::vector<uint8_t> bytes;
  for (const char* p = words; *p;) {
    if (*p == ' ') {
      ++p;
      continue;
    }
    const unsigned long value = strtoul(std::string(p, 4).c_str(), nullptr, 16);
    bytes.push_back(static_cast<uint8_t>(value >> 8));
    bytes.push_back(static_cast<uint8_t>(value & 0xFF));
    p += 4;
  }
  auto* record = static_cast<CCLib::CaptionData*>(calloc(1, CCLib::kCaptionDataHeaderSize + bytes.size() + 1));
  record->kind = CCLib::kCaptionDataKind;
  record->size = static_cast<uint32_t>(CCLib::kCaptionDataHeaderSize + bytes.size());
  record->channel = channel;
  record->mode = CCLib::kCaptionModePopOn;
  record->start = time;
  record->display = time;
  memcpy(record->data, bytes.data(), bytes.size());
  return std::unique_ptr<CCLib::CaptionData, decltype(&free)>(record, &free);
}

TEST(CaptionCommandMarker, TheChannelNamesTheCommandAndThePairsGiveTheMarkup) {
  struct Case {
    uint32_t channel;
    const char* data;
    const wchar_t* command;
    const wchar_t* name;       // null: not checked
    const wchar_t* parameter;  // null: not checked
  };
  const Case cases[] = {
      // Preamble codes break rows; a break before any text is left out.
      {0, "9420 94ae 9152 c8e9 9452 54f7 ef80 942f", L"608CC1", L"Hi\nTwo", L"{RCL}{ENM}{R01In04Wh}Hi{R14In04Wh}Two{EOC}"},
      // A mid-row style change is a space; a special character is itself.
      {0, "9420 c8e9 9120 d4f7 9137 942f", L"608CC1", L"Hi Tw\u266a", L"{RCL}Hi{WhTxt}Tw\u266a{EOC}"},
      // The second data channel (CC2) has its own control bytes.
      {1, "1c20 c8e9 1c52 54f7 ef80 1c2f", L"608CC2", L"Hi\nTwo", L"{RCL}Hi{R14In04Wh}Two{EOC}"},
      {3, "1d20 c8e9 1d2f", L"608CC4", nullptr, nullptr},
  };
  tQZLIST* list = nullptr;
  ASSERT_EQ(QzList_CreateEx(&list, sizeof(_qzmarker*), 0, 4, 0), S_OK);
  for (const Case& c : cases) {
    auto record = RecordOf(c.data, c.channel, 1000);
    const int before = list->count;
    ASSERT_EQ(Captions_AddCommandMarker(*record, 500, list), S_OK) << c.data;
    ASSERT_EQ(list->count, before + 1);
    const _qzmarker* m = *QzList_Item<_qzmarker*>(list, list->count - 1);
    EXPECT_EQ(m->position, 1500);
    if (c.name) EXPECT_STREQ(m->name, c.name) << c.data;
    wchar_t command[16], parameter[256];
    CommandMarker_SplitText(command, 16, parameter, 256, m->comment);
    EXPECT_STREQ(command, c.command);
    if (c.parameter) EXPECT_STREQ(parameter, c.parameter) << c.data;
  }
  const int count = list->count;
  auto early = RecordOf("9420 c8e9 942f", 0, 100);
  EXPECT_EQ(Captions_AddCommandMarker(*early, -101, list), S_FALSE);
  // Text channels and XDS give no caption markup (the readers deliver none).
  for (uint32_t channel : {5u, 8u, 9u}) {
    auto noCaption = RecordOf("9420 c8e9 942f", channel, 100);
    EXPECT_EQ(Captions_AddCommandMarker(*noCaption, 0, list), S_FALSE) << channel;
  }
  EXPECT_EQ(list->count, count);
  _qzmarker::MarkerListDeleteAll(list);
  QzList_Destroy(list);
}

}  // namespace
