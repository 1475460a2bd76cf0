// CMX and edit-controller lists written by the plain reference writer, read
// into the project as their edge rules say.
#include <gtest/gtest.h>

#include <random>

#include "interchange/edl/tests/edlfixture.h"
#include "interchange/edl/tests/edlreference.h"
#include "kernel/vocabulary/opentypes.h"
#include "persistence/undocommands.h"

namespace {

using edlref::Edit;
using edlref::Units;

// One hour at 30 frames a second, 30 * 3600. The tests use it as the usual record start, so that a
// reader that failed to subtract the first record in would place events an hour late.
constexpr int64_t kHour = 108000;  // frames

// A flat copy of what the tests compare about one event. `start` and `length` are the event's
// place on the timeline, `offset` and `span` the part of the media its take plays; without an
// active take the last two stay 0 and the file name empty.
struct Seen {
  int type;
  int trackIndex;  // among the tracks of its type
  int64_t start, length, offset, span;
  std::wstring file;
};

class CmxTest : public EdlTest {
 protected:
  // Lists events in track order and, within a track, in list order; the tests index the result by
  // position and so depend on that. Audio tracks have their own counter and all other tracks share
  // the second one.
  std::vector<Seen> Seen_() {
    std::vector<Seen> out;
    int audio = 0, video = 0;
    for (QZTRACK* t : Tracks()) {
      const int index = t->type == QZTRACK_AUDIO ? audio++ : video++;
      for (QZEVENT* e : Events(t)) {
        Seen s{t->type, index, e->start, e->length, 0, 0, L""};
        if (e->activeTake) {
          s.offset = e->activeTake->offset;
          s.span = e->activeTake->length;
          wchar_t name[MAX_PATH];
          // The short form is asked for so that the expected names hold no folder.
          e->activeTake->media->GetName(name, MAX_PATH, kMediaNameShort);
          s.file = name;
        }
        out.push_back(s);
      }
    }
    return out;
  }
  std::vector<Seen> OfType(int type) {
    std::vector<Seen> out;
    for (const Seen& s : Seen_())
      if (s.type == type) out.push_back(s);
    return out;
  }
};

// Numbers the edits from 1 in the order given. A test that needs comment lines between edits has
// to build its text by hand instead.
std::string Cmx(const std::vector<Edit>& edits, const std::string& head = "TITLE: TEST\r\nFCM: NON-DROP FRAME\r\n") {
  std::string text = head;
  for (size_t i = 0; i < edits.size(); ++i) text += edlref::CmxLine(static_cast<int>(i + 1), edits[i]);
  return text;
}

// The edit records from one hour to one hour and 150 frames. The event lands at 0 because the
// first record in is taken as the origin, while the source offset keeps its full hour; 150 frames
// at 30 a second make the 5 seconds.
TEST_F(CmxTest, TheFirstRecordInIsTimeZeroAndChannelBGivesVideoAndAudio) {
  Edit e{"AX", "B", "C", 0, kHour, kHour + 150, kHour, kHour + 150};
  ASSERT_EQ(ReadText(Cmx({e}), OPENTYPE_EDL_REEL), S_OK);
  const auto video = OfType(QZTRACK_VIDEO), audio = OfType(QZTRACK_AUDIO);
  ASSERT_EQ(video.size(), 1u);
  ASSERT_EQ(audio.size(), 1u);
  for (const Seen& s : {video[0], audio[0]}) {
    EXPECT_EQ(s.start, 0);
    EXPECT_EQ(s.length, 5 * kSecond);
    EXPECT_EQ(s.offset, Units(kHour));
    EXPECT_EQ(s.span, 5 * kSecond);
    EXPECT_EQ(s.file, L"AX");  // no clip name: the reel names the file
  }
}

// The dissolve takes 30 frames and starts where the cut ends, at 300. The cut grows to 330 in both
// event and take length, so the two events share frames 300 to 330.
TEST_F(CmxTest, ADissolveLengthensTheOutgoingCutSoTheTwoOverlap) {
  const Edit cut{"R1", "V", "C", 0, 0, 300, kHour, kHour + 300};
  const Edit dissolve{"R2", "V", "D", 30, 600, 900, kHour + 300, kHour + 600};
  ASSERT_EQ(ReadText(Cmx({cut, dissolve}), OPENTYPE_EDL_REEL), S_OK);
  const auto video = OfType(QZTRACK_VIDEO);
  ASSERT_EQ(video.size(), 2u);
  EXPECT_EQ(video[0].length, Units(330));
  EXPECT_EQ(video[0].span, Units(330));
  EXPECT_EQ(video[1].start, Units(300));
  EXPECT_GT(video[0].start + video[0].length, video[1].start);
}

// Both lines name the same reel, and the second begins at frame 90 of the source and at 90 past
// the hour of the record side, just where the first ends. The merged length is expected as the sum
// of the two parts, 90 and 110 frames, converted separately.
TEST_F(CmxTest, CutsThatContinueEachOtherBecomeOneEvent) {
  const Edit a{"R1", "V", "C", 0, 0, 90, kHour, kHour + 90};
  const Edit b{"R1", "V", "C", 0, 90, 200, kHour + 90, kHour + 200};
  ASSERT_EQ(ReadText(Cmx({a, b}), OPENTYPE_EDL_REEL), S_OK);
  const auto video = OfType(QZTRACK_VIDEO);
  ASSERT_EQ(video.size(), 1u);
  EXPECT_EQ(video[0].length, Units(90) + Units(110));
}

// The second row starts at 90, exactly where the first ends, which is no overlap, so they share a
// track. The third starts at 120 while the second runs to 180, and has to move to a new track.
TEST_F(CmxTest, AudioRowsShareATrackUntilOneOverlapsWithACut) {
  const Edit a{"R1", "A", "C", 0, 0, 90, kHour, kHour + 90};
  const Edit b{"R2", "A", "C", 0, 0, 90, kHour + 90, kHour + 180};
  const Edit c{"R3", "A", "C", 0, 0, 90, kHour + 120, kHour + 210};
  ASSERT_EQ(ReadText(Cmx({a, b, c}), OPENTYPE_EDL_REEL), S_OK);
  const auto audio = OfType(QZTRACK_AUDIO);
  ASSERT_EQ(audio.size(), 3u);
  EXPECT_EQ(audio[0].trackIndex, 0);
  EXPECT_EQ(audio[1].trackIndex, 0);
  EXPECT_EQ(audio[2].trackIndex, 1);
}

// The ten-frame audio delay acts on the video of the edit after the SPLIT line: its start goes
// from 300 to 310 and its source offset moves by the same ten frames, with a take span of 310. The
// audio of that edit stays at 300, and the first edit, which stands before the SPLIT line, is
// unchanged.
TEST_F(CmxTest, ASplitDelayShiftsTheOtherKindOfRowOfTheNextEditLineOnly) {
  const Edit first{"R1", "AA/V", "C", 0, kHour, kHour + 300, kHour, kHour + 300};
  const Edit second{"R2", "AA/V", "C", 0, kHour, kHour + 300, kHour + 300, kHour + 600};
  const std::string text = "TITLE: SPLIT\r\n" + edlref::CmxLine(1, first) + "SPLIT:    AUDIO DELAY=  00:00:00:10\r\n" +
                           edlref::CmxLine(2, second);
  ASSERT_EQ(ReadText(text, OPENTYPE_EDL_REEL), S_OK);
  const auto video = OfType(QZTRACK_VIDEO), audio = OfType(QZTRACK_AUDIO);
  ASSERT_EQ(video.size(), 2u);
  // A lower bound, because the test does not fix how many audio events an "AA" channel makes.
  ASSERT_GE(audio.size(), 2u);
  EXPECT_EQ(video[0].start, 0);
  EXPECT_EQ(video[1].start, Units(310));
  EXPECT_EQ(video[1].offset, Units(kHour + 10));
  EXPECT_EQ(video[1].span, Units(310));
  EXPECT_EQ(audio[1].start, Units(300));
  EXPECT_EQ(audio[1].offset, Units(kHour));
}

// The comment line follows the first edit and names that edit's media. The second edit has no such
// comment and falls back to its reel name, which also shows that a clip name does not carry over.
TEST_F(CmxTest, FromClipNameCommentsNameTheCutsMedia) {
  const Edit a{"R1", "V", "C", 0, 0, 90, kHour, kHour + 90};
  const Edit b{"R2", "V", "C", 0, 0, 90, kHour + 90, kHour + 180};
  const std::string text = "TITLE: NAMES\r\n" + edlref::CmxLine(1, a) + "* FROM CLIP NAME:  SHOT ONE.MOV\r\n" +
                           edlref::CmxLine(2, b);
  ASSERT_EQ(ReadText(text, OPENTYPE_EDL_TITLE), S_OK);
  const auto video = OfType(QZTRACK_VIDEO);
  ASSERT_EQ(video.size(), 2u);
  EXPECT_EQ(video[0].file, L"SHOT ONE.MOV");
  EXPECT_EQ(video[1].file, L"R2");
}

// Five edits go in: black video, black audio, a key, the master reel and one ordinary cut. Only
// the cut may leave an event.
TEST_F(CmxTest, BlackKeysAndTheMasterMakeNoEvents) {
  const Edit black{"BL", "V", "C", 0, 0, 90, kHour, kHour + 90};
  const Edit blackAudio{"BL", "A", "C", 0, 0, 90, kHour, kHour + 90};
  const Edit key{"R1", "V", "K", 0, 0, 90, kHour + 90, kHour + 180};
  const Edit master{"MASTER", "A", "C", 0, 0, 90, kHour + 180, kHour + 270};
  const Edit shot{"R2", "V", "C", 0, 0, 90, kHour + 270, kHour + 360};
  std::string text = "TITLE: B\r\n";
  text += edlref::CmxLine(1, black) + edlref::CmxLine(2, blackAudio);
  // A key line carries one token more before the times.
  text += "003  R1       V     K    B " + edlref::NonDrop(0) + " " + edlref::NonDrop(90) + " " +
          edlref::NonDrop(kHour + 90) + " " + edlref::NonDrop(kHour + 180) + "\r\n";
  text += edlref::CmxLine(4, master) + edlref::CmxLine(5, shot);
  ASSERT_EQ(ReadText(text, OPENTYPE_EDL_REEL), S_OK);
  // Events of all types are looked at here, so a stray audio event from the black or master line
  // would fail the test too.
  const auto all = Seen_();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].file, L"R2");
  (void)key;
}

// The semicolon splits "01:00:00;00" into "01:00:00" and "00", so the four times of the first line
// arrive as eight tokens and the fields slip. The second line records from 0, and 0 less the
// origin of 1810 frames (60 * 30 + 10) gives its negative start.
TEST_F(CmxTest, SemicolonTimeCodesAreTwoTokensInTheCmxGrammar) {
  // Four drop-frame texts: the first four tokens after the transition are the halves of the first two.
  const std::string text = "TITLE: DF\r\nFCM: DROP FRAME\r\n001  R1 V C 01:00:00;00 01:00:10;00 01:00:00;00 01:00:10;00\r\n"
                           "002  R2 V C 00:00:00:00 00:00:01:00 00:00:00:00 00:00:01:00\r\n";
  ASSERT_EQ(ReadText(text, OPENTYPE_EDL_REEL), S_OK);
  const auto video = OfType(QZTRACK_VIDEO);
  // The first line's record in is "01:00:10" (one minute, ten frames) and its record out "00": a
  // span below zero, which makes no event; the second line is placed against that record in.
  ASSERT_EQ(video.size(), 1u);
  EXPECT_EQ(video[0].file, L"R2");
  EXPECT_EQ(video[0].start, -Units(1810));
  EXPECT_EQ(video[0].length, kSecond);
}

// Drop frame leaves out two frame numbers in each minute except every tenth, so an hour has 54 * 2
// = 108 fewer than 108000, which is 107892.
TEST_F(CmxTest, TheWideControllerDialectReadsSemicolonsAsDropFrame) {
  const std::string text = "TITLE: K\r\n1 R1 V C 01:00:00;00 01:00:10;00 01:00:00;00 01:00:10;00\r\n";
  ASSERT_EQ(ReadText(text, OPENTYPE_EDL_KQX), S_OK);
  const auto video = OfType(QZTRACK_VIDEO);
  ASSERT_EQ(video.size(), 1u);
  // Drop frame: 01:00:00;00 is frame 107892, 01:00:10;00 is 108192; 300 frames at 30000/1001.
  EXPECT_EQ(video[0].offset, 107892LL * 10000000 * 1001 / 30000);
  // Written as the difference of the two converted ends, as a length between two positions; it
  // comes to 100100000 units, or 10.01 seconds.
  EXPECT_EQ(video[0].length, 108192LL * 10000000 * 1001 / 30000 - 107892LL * 10000000 * 1001 / 30000);
}

// The second line has one time code where four are needed. The narrow dialect passes over it and
// keeps the cuts on both sides; the wide one stops there with only the first.
TEST_F(CmxTest, AMalformedEditLineStopsTheWideDialectButNotTheNarrowOne) {
  const Edit a{"R1", "V", "C", 0, 0, 90, kHour, kHour + 90};
  const Edit b{"R2", "V", "C", 0, 0, 90, kHour + 90, kHour + 180};
  const std::string text = edlref::ControllerLine(1, a) + "2 R9 V C 01:00:00:00\r\n" + edlref::ControllerLine(3, b);
  EXPECT_EQ(ReadText(text, OPENTYPE_EDL_KQX_NARROW), S_OK);
  EXPECT_EQ(OfType(QZTRACK_VIDEO).size(), 2u);
  EXPECT_TRUE(TakeDetails().empty());
  EXPECT_EQ(ReadText(text, OPENTYPE_EDL_KQX), EDL_S_PARSEERROR);
  // One event, not three: the second read has replaced what the first one left in the project.
  EXPECT_EQ(OfType(QZTRACK_VIDEO).size(), 1u);
  const auto details = TakeDetails();
  ASSERT_EQ(details.size(), 1u);
  // The error detail must name the line that failed, the second.
  EXPECT_NE(details[0].find(L"#2"), std::wstring::npos);
}

TEST_F(CmxTest, AControllerA2LineGivesVideoAndAudioAndDissolveDurationsAreSecondsAndFrames) {
  const Edit a{"R1", "V", "C", 0, 0, 300, kHour, kHour + 300};
  Edit b{"R2", "V", "D", 40, 0, 300, kHour + 300, kHour + 600};
  std::string text = edlref::ControllerLine(1, a);
  // Checks the writer before relying on it: 40 frames have to appear as one second and ten frames,
  // "01:10", or the test would not exercise that form.
  EXPECT_NE(edlref::ControllerLine(2, b).find(" 01:10 "), std::string::npos);
  text += edlref::ControllerLine(2, b);
  // Written by hand because "V A2" puts a second channel token before the transition. It adds a
  // third video event and the only audio event, which starts 600 frames after the origin.
  text += "3 R3 V A2 C " + edlref::NonDrop(0) + " " + edlref::NonDrop(90) + " " + edlref::NonDrop(kHour + 600) + " " +
          edlref::NonDrop(kHour + 690) + "\r\n";
  ASSERT_EQ(ReadText(text, OPENTYPE_EDL_KQX_NARROW), S_OK);
  const auto video = OfType(QZTRACK_VIDEO), audio = OfType(QZTRACK_AUDIO);
  ASSERT_EQ(video.size(), 3u);
  ASSERT_EQ(audio.size(), 1u);
  EXPECT_EQ(video[0].length, Units(340));  // grown by the 40-frame dissolve
  EXPECT_EQ(audio[0].start, Units(600));
}

// Forty edits, each third one with audio as well, make an import of many events over several
// tracks. Neighbouring edits use different reels and the same source range, so they do not
// continue one another and are not merged.
TEST_F(CmxTest, OneUndoRemovesTheWholeImport) {
  const std::string stored = Stored();
  std::vector<Edit> edits;
  for (int i = 0; i < 40; ++i)
    edits.push_back(Edit{"R" + std::to_string(i % 5), i % 3 ? "V" : "AA/V", "C", 0, 0, 60, kHour + i * 60, kHour + i * 60 + 60});
  ASSERT_EQ(ReadText(Cmx(edits), OPENTYPE_EDL_REEL), S_OK);
  EXPECT_GT(EventCount(), 20);
  // A single undo command has to bring back the stored form taken before the import; a reader that
  // split its work over several undo steps would leave part of it behind.
  ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditUndo, 1)));
  EXPECT_EQ(Stored(), stored);
}

// Lists of cuts at time codes of every field, non-drop by the CMX grammar
// and drop frame by the wide controller grammar, for the host's check with
// npm smpte-timecode (check_timecode_peer.js): each line's texts and the
// event the reader made of it, when the run names a folder for them.
std::string PeerTimeCode(std::mt19937& random, int hour, int minute, int secondsFrom, int secondsTo, bool drop) {
  char text[32];
  // Frames from 2: numbers 0 and 1 are left out of most drop-frame minutes.
  const int seconds = secondsFrom + static_cast<int>(random() % (secondsTo - secondsFrom + 1));
  // The frame is 2 plus 0 to 27, so it stays within 2 to 29.
  snprintf(text, sizeof text, "%02d:%02d:%02d%c%02d", hour, minute, seconds, drop ? ';' : ':',
           2 + static_cast<int>(random() % 28));
  return text;
}

TEST_F(CmxTest, WritesListsForTheTimeCodePeer) {
  wchar_t folder[MAX_PATH] = {};
  const DWORD n = GetEnvironmentVariableW(L"TAVRO_EDL_PEER_DIR", folder, MAX_PATH);
  // A length of 0 means the variable is unset or empty, and one of MAX_PATH or more that the value
  // did not fit. Either way the test is skipped, so ordinary runs write no files.
  if (n == 0 || n >= MAX_PATH) GTEST_SKIP() << "TAVRO_EDL_PEER_DIR names no folder";
  CreateDirectoryW(folder, nullptr);
  std::string expected;
  // The fixed seed makes the generator give the same sequence of numbers on every run.
  std::mt19937 random(29);
  for (const bool drop : {false, true}) {
    struct Line {
      std::string recordIn, recordOut, sourceIn;
    };
    std::vector<Line> lines;
    std::string text = drop ? "TITLE: PEER DF\r\n" : "TITLE: PEER\r\nFCM: NON-DROP FRAME\r\n";
    for (int i = 0; i < 60; ++i) {
      // A minute of the record side each, so that the cuts follow one another apart.
      const int hour = 1, minute = i;
      Line l{PeerTimeCode(random, hour, minute, 0, 29, drop), PeerTimeCode(random, hour, minute, 30, 59, drop),
             PeerTimeCode(random, static_cast<int>(random() % 24), static_cast<int>(random() % 60), 0, 29, drop)};
      // Source in points have seconds up to 29, so even one at 23:59:29 comes before this out
      // point, and no line has a source span below zero. The record times are split at second 30
      // in the same way.
      const std::string sourceOut = PeerTimeCode(random, 23, 59, 30, 59, drop);
      char head[48];
      // The controller grammar gets single blanks between tokens, while the CMX line pads the
      // number, reel and channel into columns.
      if (drop) snprintf(head, sizeof head, "%d R%d V C ", i + 1, i + 1);
      else snprintf(head, sizeof head, "%03d  R%-6d V     C        ", i + 1, i + 1);
      text += head + l.sourceIn + " " + sourceOut + " " + l.recordIn + " " + l.recordOut + "\r\n";
      lines.push_back(l);
    }
    ASSERT_EQ(ReadText(text, drop ? OPENTYPE_EDL_KQX : OPENTYPE_EDL_REEL), S_OK);
    const auto video = OfType(QZTRACK_VIDEO);
    ASSERT_EQ(video.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
      // The pairing below goes by index, so a lost or reordered event has to stop the test here
      // rather than give the peer a wrong pair.
      ASSERT_EQ(video[i].file, L"R" + std::to_wstring(i + 1)) << "the cuts in their lines' order";
      // Each output line repeats the list's first record in, since that is the origin the reader's
      // start times are measured from. After it come the line's own record in, record out and
      // source in, then the start, length and offset the reader made of them.
      expected += std::string(drop ? "1 " : "0 ") + lines[0].recordIn + " " + lines[i].recordIn + " " +
                  lines[i].recordOut + " " + lines[i].sourceIn + " " + std::to_string(video[i].start) + " " +
                  std::to_string(video[i].length) + " " + std::to_string(video[i].offset) + "\n";
    }
  }
  // Binary mode keeps the line ends as a bare LF.
  FILE* out = _wfopen((std::wstring(folder) + L"\\timecodes.txt").c_str(), L"wb");
  ASSERT_NE(out, nullptr);
  fwrite(expected.data(), 1, expected.size(), out);
  fclose(out);
}

}  // namespace
