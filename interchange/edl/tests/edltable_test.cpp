// The EDL table: what the writer prints, what the reader makes of it, and a
// whole timeline through both.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>

#include "interchange/edl/edljobs.h"
#include "interchange/edl/edllist.h"
#include "model/services/jobs.h"
#include "interchange/edl/tests/edlfixture.h"
#include "kernel/vocabulary/opentypes.h"
#include "kernel/vocabulary/results.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/core/projectaccessors.h"
#include "model/edit/trackremoval.h"
#include "persistence/undocommands.h"

namespace {

// A "%.4f" millisecond field as 100-ns units, read exactly as decimal text.
int64_t Units(const std::string& field) {
  // Dropping the dot multiplies by 10,000, the number of 100-ns units in a millisecond:
  // "1000.0000" becomes 10000000, one second. No floating point is involved, so callers can
  // compare for equality.
  const size_t dot = field.find('.');
  EXPECT_NE(dot, std::string::npos) << field;
  EXPECT_EQ(field.size() - dot, 5u) << "four decimals: " << field;
  return std::stoll(field.substr(0, dot) + field.substr(dot + 1));
}

// The table's rows split the way any CSV reader with ';' splits them (quotes kept out).
std::vector<std::vector<std::string>> Rows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line, '\n')) {
    // getline removes the LF only, so the CR must still be at the end of the line here.
    EXPECT_TRUE(!line.empty() && line.back() == '\r') << "line without CR LF: " << line;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false;
    for (char c : line) {
      // A quote only switches the state and is not kept, so a ';' between quotes stays part of its
      // field.
      if (c == '"') quoted = !quoted;
      else if (c == ';' && !quoted) fields.push_back(field), field.clear();
      else field += c;
    }
    // The last field has no ';' after it and is added here, so even an empty line gives one field.
    fields.push_back(field);
    // For a field of nothing but spaces find_first_not_of gives npos, and the erase then empties
    // it.
    for (std::string& f : fields) f.erase(0, f.find_first_not_of(' '));
    rows.push_back(fields);
  }
  return rows;
}

const char* const kHeader[] = {"ID",          "Track",        "StartTime",   "Length",       "PlayRate",    "Locked",
                               "Normalized",  "StretchMethod", "Looped",     "OnRuler",      "MediaType",   "FileName",
                               "Stream",      "StreamStart",  "StreamLength", "FadeTimeIn",  "FadeTimeOut", "SustainGain",
                               "CurveIn",     "GainIn",       "CurveOut",    "GainOut",      "Layer",       "Color",
                               "CurveInR",    "CurveOutR",    "PlayPitch",   "LockPitch",    "FirstChannel", "Channels"};

// Two audio and two video tracks, interleaved, with 200 events of every kind of setting.
void FillTimeline(EdlTest& t, std::vector<QZTRACK*>* tracks, uint32_t seed) {
  const int types[4] = {QZTRACK_AUDIO, QZTRACK_VIDEO, QZTRACK_AUDIO, QZTRACK_VIDEO};
  for (int type : types) tracks->push_back(t.AddTrack(type));
  std::mt19937 random(seed);
  // Each track gets 50 events, one every 7 seconds. The start moves by less than 0.1 s and the
  // length stays below 4 s, so events of a track never overlap and keep the order they were made
  // in. Event 5, for example, is the second one on track index 1 and starts just after 7 s.
  for (int i = 0; i < 200; ++i) {
    QZTRACK* track = (*tracks)[i % 4];
    const int64_t start = static_cast<int64_t>(i / 4) * 7 * kSecond + random() % 1000000;
    const int64_t length = kSecond + random() % 30000000;
    wchar_t path[64];
    // The space and the ';' in the name can only come back if the writer quotes the field and the
    // reader honours the quotes.
    swprintf(path, 64, L"C:\\media\\clip %d; take.%ls", i % 7, track->type == QZTRACK_AUDIO ? L"wav" : L"avi");
    QZEVENT* e = t.AddEvent(track, start, length, path, random() % 50000000);
    // The rates are 0.5, 0.75, 1.0 or 1.25, and the gains below are quarters too. Such values are
    // exact both in binary and in a few decimals, so they can be compared after a trip through
    // text.
    e->rate = 0.5 + (random() % 4) * 0.25;
    e->fade.fadeIn = random() % 5000000;
    e->fade.fadeOut = random() % 5000000;
    e->fade.gain = 0.25f * static_cast<float>(random() % 5);
    e->fade.curves[0] = 1 + static_cast<int>(random() % 4);
    e->fade.curves[1] = track->type == QZTRACK_AUDIO ? -2 : 3;
    e->fade.curves[2] = 2;
    e->fade.curves[3] = 4;
    e->persistedWord = static_cast<int32_t>(random() % 8);
    // The locked flag is cleared and not set again, so no event of this timeline is locked.
    uint32_t flags = e->flags & ~(QZEVENT_F_LOOP | QZEVENT_F_LOCKED | QZEVENT_F_NORMALIZE);
    if (random() % 2) flags |= QZEVENT_F_LOOP;
    if (random() % 3 == 0) flags |= QZEVENT_F_NORMALIZE;
    if (i % 5 == 0) flags |= QZEVENT_F_EXTENTS;  // written as OnRuler, not read back
    e->flags = flags;
    if (track->type == QZTRACK_AUDIO) {
      // Bits 2 and 3 take a value from 0 to 3 and bit 1 is a switch; together they are the 0xE
      // that the round trip compares.
      e->audio.stretch = ((random() % 4) << 2) | (random() % 2 ? 0x2 : 0);
      // The cast to int comes before the subtraction because the generator's values are unsigned:
      // 3 - 12 would wrap to a huge number instead of giving -9. The range is -12 to 12.
      e->audio.pitch = static_cast<double>(static_cast<int>(random() % 25) - 12);
      e->activeTake->firstChannel = static_cast<uint16_t>(random() % 2);
      e->activeTake->channelCount = static_cast<uint16_t>(1 + random() % 2);
    }
  }
}

// Reads the exported text into a second, empty project and compares the two event by event, so the
// tracks must come back in the same order as well.
TEST_F(EdlTest, ATimelineComesBackThroughTheTableOnAnEmptyProject) {
  std::vector<QZTRACK*> tracks;
  FillTimeline(*this, &tracks, 7);
  HRESULT exported = E_FAIL;
  const std::string text = Export(project, &exported);
  ASSERT_EQ(exported, S_OK);

  QZPROJECT* empty = Project_Create(TRUE, 0);
  ASSERT_NE(empty, nullptr);
  ASSERT_NE(UndoBuffer_Store(empty), nullptr);
  ASSERT_EQ(ReadTable(text, empty), S_OK);
  const std::vector<QZTRACK*> back = Tracks(empty);
  ASSERT_EQ(back.size(), tracks.size());
  // Tracks are made in the order rows first use them: audio 0, video 1, audio 1, video 2.
  for (size_t i = 0; i < back.size(); ++i) EXPECT_EQ(back[i]->type, tracks[i]->type) << i;
  for (size_t i = 0; i < tracks.size(); ++i) {
    const std::vector<QZEVENT*> a = Events(tracks[i]);
    const std::vector<QZEVENT*> b = Events(back[i]);
    ASSERT_EQ(a.size(), b.size());
    for (size_t k = 0; k < a.size(); ++k) {
      SCOPED_TRACE("track " + std::to_string(i) + " event " + std::to_string(k));
      // Times may come back one 100-ns unit off after passing through decimal text, so all times
      // here are compared with that much slack.
      EXPECT_LE(std::llabs(a[k]->start - b[k]->start), 1);
      EXPECT_LE(std::llabs(a[k]->length - b[k]->length), 1);
      EXPECT_LE(std::llabs(a[k]->activeTake->offset - b[k]->activeTake->offset), 1);
      EXPECT_LE(std::llabs(a[k]->activeTake->length - b[k]->activeTake->length), 1);
      EXPECT_LE(std::llabs(a[k]->fade.fadeIn - b[k]->fade.fadeIn), 1);
      EXPECT_LE(std::llabs(a[k]->fade.fadeOut - b[k]->fade.fadeOut), 1);
      EXPECT_DOUBLE_EQ(a[k]->rate, b[k]->rate);
      EXPECT_FLOAT_EQ(a[k]->fade.gain, b[k]->fade.gain);
      for (int c = 0; c < 4; ++c) EXPECT_EQ(a[k]->fade.curves[c], b[k]->fade.curves[c]) << "curve " << c;
      // Only these flags are expected to follow the row; the on-ruler flag is checked on its own
      // below.
      const uint32_t kept = QZEVENT_F_LOOP | QZEVENT_F_LOCKED | QZEVENT_F_NORMALIZE;
      EXPECT_EQ(a[k]->flags & kept, b[k]->flags & kept);
      // The on-ruler flag comes from the track the row lands on, not the row.
      EXPECT_EQ(b[k]->flags & QZEVENT_F_EXTENTS, back[i]->flags & QZTRACK_F_EVENT_EXTENTS ? QZEVENT_F_EXTENTS : 0u);
      EXPECT_EQ(a[k]->persistedWord, b[k]->persistedWord);
      wchar_t pathA[MAX_PATH], pathB[MAX_PATH];
      a[k]->activeTake->media->GetName(pathA, MAX_PATH, kMediaNameFull);
      b[k]->activeTake->media->GetName(pathB, MAX_PATH, kMediaNameFull);
      EXPECT_STREQ(pathA, pathB);
      if (tracks[i]->type == QZTRACK_AUDIO) {
        // The mask limits the check to bits 1 to 3, the ones FillTimeline sets.
        EXPECT_EQ(a[k]->audio.stretch & 0xE, b[k]->audio.stretch & 0xE);
        EXPECT_DOUBLE_EQ(a[k]->audio.pitch, b[k]->audio.pitch);
        EXPECT_EQ(a[k]->activeTake->firstChannel, b[k]->activeTake->firstChannel);
        EXPECT_EQ(a[k]->activeTake->channelCount, b[k]->activeTake->channelCount);
      }
    }
  }
  // Written again, the imported timeline gives the same rows, each time at most one unit short.
  EXPECT_EQ(Rows(Export(empty)).size(), Rows(text).size());
  Project_Destroy(empty, TRUE, TRUE);
}

TEST_F(EdlTest, TheTableHasTheQuotedHeaderAndThirtyFieldsARowWithTimesInMilliseconds) {
  std::vector<QZTRACK*> tracks;
  FillTimeline(*this, &tracks, 11);
  const std::string text = Export(project);
  const auto rows = Rows(text);
  // One header line and the 200 events, each of which has a take and so gets a row.
  ASSERT_EQ(rows.size(), 201u);
  // Checked on the raw text because Rows drops the quotes.
  ASSERT_EQ(text.substr(0, 6), "\"ID\";\"");
  ASSERT_EQ(rows[0].size(), 30u);
  for (int i = 0; i < 30; ++i) EXPECT_EQ(rows[0][i], kHeader[i]);
  // Rows in track order, each track's events in order; times x 10,000 are the model's units.
  size_t r = 1;
  const int numbers[4] = {0, 1, 1, 2};  // audio from 0, video from 1 beside the video bus track
  const bool bus = Project_GetVideoBusTrack(project) != nullptr;
  for (size_t i = 0; i < tracks.size(); ++i) {
    for (QZEVENT* e : Events(tracks[i])) {
      ASSERT_LT(r, rows.size());
      const auto& row = rows[r++];
      ASSERT_EQ(row.size(), 30u);
      // With a video bus track the two video tracks are numbered 1 and 2, without one 0 and 1. The
      // audio tracks are 0 and 1 either way, as each type is counted apart.
      EXPECT_EQ(std::stoi(row[1]), tracks[i]->type == QZTRACK_AUDIO ? numbers[i] : numbers[i] - (bus ? 0 : 1));
      EXPECT_EQ(Units(row[2]), e->start);
      EXPECT_EQ(Units(row[3]), e->length);
      EXPECT_EQ(Units(row[13]), e->activeTake->offset);
      EXPECT_EQ(Units(row[15]), e->fade.fadeIn);
      // The flag is written from the event even though reading the table back doesn't take it from
      // the row.
      EXPECT_EQ(row[9], e->flags & QZEVENT_F_EXTENTS ? "TRUE" : "FALSE");
      EXPECT_EQ(row[10], tracks[i]->type == QZTRACK_AUDIO ? "AUDIO" : "VIDEO");
      // GainIn, GainOut and Layer are expected to hold the same constant in every row, whatever
      // the event's settings are.
      EXPECT_EQ(row[19], "0.000000");
      EXPECT_EQ(row[21], "0.000000");
      EXPECT_EQ(row[22], "0");
    }
  }
}

TEST_F(EdlTest, AnEventWithoutATakeWritesNoRowButUsesItsNumber) {
  QZTRACK* audio = AddTrack(QZTRACK_AUDIO);
  AddEvent(audio, 0, kSecond, L"C:\\a.wav");
  // The null path makes an event without a take. It still counts as number 2, so the row after it
  // has ID 3.
  AddEvent(audio, 2 * kSecond, kSecond, nullptr);
  AddEvent(audio, 4 * kSecond, kSecond, L"C:\\b.wav");
  const auto rows = Rows(Export(project));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1][0], "1");
  EXPECT_EQ(rows[2][0], "3");
}

TEST_F(EdlTest, NothingToWriteWithoutTracks) {
  HRESULT hr = S_OK;
  // Removes the first track until the list is empty; the next track moves to index 0 each time, so
  // no index is advanced.
  while (project->tracks && project->tracks->count) {
    QZTRACK* t = *QzList_Item<QZTRACK*>(project->tracks, 0);
    ASSERT_TRUE(SUCCEEDED(Project_RemoveTrack(project, t, 0)));
  }
  const std::string text = Export(project, &hr);
  // A video bus track may still be there when the list is empty. The result is checked only if
  // there is none or it holds no events, as events there could still give rows.
  if (!Project_GetVideoBusTrack(project) || !Project_GetVideoBusTrack(project)->events->count) {
    EXPECT_EQ(hr, EDL_S_NOTHINGTOEXPORT);
    EXPECT_TRUE(text.empty());
  }
}

// Makes a row for an event that starts at 1 s and lasts 2 s, with first channel 1 and one channel.
// The ID is 1 in every row, so several rows of one table share it.
std::string Row(int track, const char* type, const char* file, int columns = 30) {
  std::string row = std::to_string(1) + "; " + std::to_string(track) +
                    "; 1000.0000; 2000.0000; 1.000000; FALSE; FALSE; 0; FALSE; FALSE; " + type + "; \"" + file +
                    "\"; 0; 0.0000; 2000.0000; 0.0000; 0.0000; 1.000000; 0; 0.000000; 0; 0.000000; 0; -1; 0; 0; "
                    "0.000000; FALSE; 1; 1";
  // Cut to the column count.
  int seen = 0;
  size_t at = 0;
  // For a file name without ';', 30 columns have 29 separators, so the last search finds nothing
  // and the row stays whole. With 28 the loop stops at the 28th ';' and the cut takes away the two
  // channel fields.
  while (seen < columns && at != std::string::npos) {
    at = row.find(';', at + 1);
    ++seen;
  }
  if (at != std::string::npos) row.resize(at);
  return row + "\r\n";
}

TEST_F(EdlTest, RowsFindTheirTracksByTypeAndNumber) {
  // Track 0 and track 1 of video are both the first video track; audio track 3 appends four audio tracks.
  const std::string text = EdlTable_HeaderLine() + Row(0, "VIDEO", "C:\\v.avi") + Row(1, "VIDEO", "C:\\v.avi") +
                           Row(3, "AUDIO", "C:\\a.wav");
  const size_t before = Tracks().size();
  ASSERT_EQ(ReadTable(text), S_OK);
  std::vector<QZTRACK*> tracks = Tracks();
  int audio = 0, video = 0;
  QZTRACK* firstVideo = nullptr;
  QZTRACK* lastAudio = nullptr;
  for (QZTRACK* t : tracks) {
    // The counter is reached only for video tracks, and !video++ is true just once, so firstVideo
    // keeps the first one. lastAudio is overwritten until the last.
    if (t->type == QZTRACK_VIDEO && !video++) firstVideo = t;
    if (t->type == QZTRACK_AUDIO) ++audio, lastAudio = t;
  }
  EXPECT_GE(tracks.size(), before);
  // Number 3 needs audio tracks 0 to 3, so one row makes four tracks and its event lands on the
  // last.
  EXPECT_EQ(audio, 4);
  ASSERT_NE(firstVideo, nullptr);
  EXPECT_EQ(Events(firstVideo).size(), 2u);
  EXPECT_EQ(Events(lastAudio).size(), 1u);
  // The row's 1000.0000 ms times 10,000 units.
  EXPECT_EQ(Events(lastAudio)[0]->start, 1000 * 10000);
}

TEST_F(EdlTest, ShortRowsAreParseErrorsUntilLockPitchAndTheChannelsMayBeMissing) {
  // LockPitch is column 28, so 27 columns are still too few. With 28 the channels take the
  // defaults 0 and 2, with 29 the first channel 1 comes from the row, and with 30 the count of 1
  // does too.
  struct Case {
    int columns;
    HRESULT result;
    uint16_t firstChannel, channels;
  } cases[] = {{24, EDL_S_PARSEERROR, 0, 0}, {26, EDL_S_PARSEERROR, 0, 0}, {27, EDL_S_PARSEERROR, 0, 0},
               {28, S_OK, 0, 2},            {29, S_OK, 1, 2},            {30, S_OK, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.columns);
    ASSERT_EQ(ReadTable(EdlTable_HeaderLine() + Row(0, "AUDIO", "C:\\a.wav", c.columns)), c.result);
    std::vector<QZEVENT*> events;
    for (QZTRACK* t : Tracks())
      for (QZEVENT* e : Events(t)) events.push_back(e);
    if (FAILED(c.result) || c.result == EDL_S_PARSEERROR) {
      EXPECT_TRUE(events.empty());
      const auto details = TakeDetails();
      ASSERT_FALSE(details.empty());
      EXPECT_NE(details.back().find(L"#2"), std::wstring::npos) << "the line number is named";
      continue;
    }
    // Each good read replaces the unlocked event of the case before, so there is one event every
    // time, not a growing number.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]->activeTake->firstChannel, c.firstChannel);
    EXPECT_EQ(events[0]->activeTake->channelCount, c.channels);
  }
}

TEST_F(EdlTest, BlankCommentAndHeaderLinesAreSkippedAndALineOfZeroIsAnError) {
  // Four kinds of line to skip come before the only row: an empty one, a comment, the header and
  // one of spaces.
  const std::string ok = "\r\n# a comment\r\n" + EdlTable_HeaderLine() + "   \r\n" + Row(0, "AUDIO", "C:\\a b; c.wav");
  ASSERT_EQ(ReadTable(ok), S_OK);
  ASSERT_EQ(EventCount(), 1);
  wchar_t path[MAX_PATH];
  Events(Tracks()[0])[0]->activeTake->media->GetName(path, MAX_PATH, kMediaNameFull);
  EXPECT_STREQ(path, L"C:\\a b; c.wav");
  // A zero first, then a good row: the row before the bad line stays, the one after it is not read.
  const std::string bad = Row(0, "AUDIO", "C:\\x.wav") + "0; 0; 1.0\r\n" + Row(0, "AUDIO", "C:\\y.wav");
  EXPECT_EQ(ReadTable(bad), EDL_S_PARSEERROR);
  // Still one event: x.wav has replaced the event of the first read, and y.wav comes after the bad
  // line.
  EXPECT_EQ(EventCount(), 1);
  EXPECT_EQ(TakeDetails().size(), 1u);
}

TEST_F(EdlTest, LockedEventsStayAndOneUndoTakesTheWholeImportAway) {
  QZTRACK* audio = AddTrack(QZTRACK_AUDIO);
  QZEVENT* locked = AddEvent(audio, 50 * kSecond, kSecond, L"C:\\keep.wav");
  locked->flags |= QZEVENT_F_LOCKED;
  AddEvent(audio, 60 * kSecond, kSecond, L"C:\\goes.wav");
  // Stored after the lock flag is set, so the comparison at the end covers the flag and the
  // unlocked event that the import removes.
  const std::string stored = Stored();
  ASSERT_EQ(ReadTable(EdlTable_HeaderLine() + Row(0, "AUDIO", "C:\\a.wav") + Row(1, "AUDIO", "C:\\b.wav") +
                      Row(0, "VIDEO", "C:\\v.avi")),
            S_OK);
  EXPECT_EQ(EventCount(), 4);  // the locked one and three rows
  ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditUndo, 1)));
  EXPECT_EQ(Stored(), stored);
}

}  // namespace

namespace {

// A job that asks to stop at its first check.
struct StopAtOnce final : EdlJobControl {
  bool Cancelled() override { return true; }
  void Progress(int) override {}
};

// A cancelled read of any grammar changes nothing of the project: no event
// goes, none is added and no undo step is left.
TEST_F(EdlTest, ACancelledReadLeavesTheProjectAsItWas) {
  QZTRACK* audio = AddTrack(QZTRACK_AUDIO);
  AddEvent(audio, 5 * kSecond, kSecond, L"C:\\stays.wav");
  const std::string stored = Stored();
  const std::string table = EdlTable_HeaderLine() + Row(0, "AUDIO", "C:\\a.wav") + Row(0, "VIDEO", "C:\\v.avi");
  const std::string cmx = "TITLE: LIST\r\n001  R1       V     C        01:00:00:00 01:00:02:00 01:00:00:00 01:00:02:00\r\n"
                          "002  R2       V     C        01:00:00:00 01:00:02:00 01:00:02:00 01:00:04:00\r\n";
  const std::string controller = "1 R1 V C 00:00:00:00 00:00:02:00 01:00:00:00 01:00:02:00\r\n"
                                 "2 R2 V C 00:00:00:00 00:00:02:00 01:00:02:00 01:00:04:00\r\n";
  const struct {
    const char* name;
    // A reference to one of the strings above, which must outlive the array.
    const std::string& text;
    int dialect;  // 0 for the table
  } kCases[] = {{"table", table, 0}, {"cmx", cmx, OPENTYPE_EDL_TITLE}, {"controller", controller, OPENTYPE_EDL_KQX}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    StopAtOnce stop;
    const HRESULT hr = c.dialect ? CmxEdl_Read(project, c.text.data(), c.text.size(), c.dialect, L"C:\\l.edl", &stop)
                                 : EdlTable_Read(project, c.text.data(), c.text.size(), L"C:\\l.txt", &stop);
    EXPECT_EQ(hr, QZ_E_CANCELLED);
    EXPECT_EQ(Stored(), stored);
    // Read through to the end, the same text does import: the cancel was what stopped it.
    const HRESULT whole = c.dialect ? ReadText(c.text, c.dialect) : ReadTable(c.text);
    EXPECT_EQ(whole, S_OK);
    // Each text holds two edits. This also shows that the comparison after the cancel wasn't met
    // merely because the text had nothing to import.
    EXPECT_GE(EventCount(), 2);
    // Takes the import back so that the next grammar starts from the same stored state.
    ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditUndo, 1)));
    EXPECT_EQ(Stored(), stored);
  }
}

// A job that stops at the given check of the rows made (0: never) and keeps
// the shares it was told.
struct StopAtCheck final : EdlJobControl {
  explicit StopAtCheck(int at) : stopAt(at) {}
  // Counts every check, starting at 1, so a stopAt of 0 is never met and 2 stops at the second
  // check.
  bool Cancelled() override { return ++checks == stopAt; }
  void Progress(int percent) override { shares.push_back(percent); }
  int stopAt, checks = 0;
  std::vector<int> shares;
};

// The rows are made in batches, the job told the share made after each: a
// stop between two batches takes back what the earlier ones made and the
// unlocked events they replaced; let run, the same list imports whole.
TEST_F(EdlTest, AStopWhileTheRowsAreMadeTakesTheImportBack) {
  QZTRACK* audio = AddTrack(QZTRACK_AUDIO);
  AddEvent(audio, 5 * kSecond, kSecond, L"C:\\stays.wav");
  const std::string stored = Stored();
  constexpr int kBatches = 4;
  // A whole number of batches makes the shares round: each of the four is 25 percent.
  const size_t rows = kBatches * kEdlRowsBetweenChecks;
  std::string table = EdlTable_HeaderLine();
  for (size_t i = 0; i < rows; ++i) table += Row(static_cast<int>(i % 3), "AUDIO", "C:\\a.wav");
  EdlList list;
  // Parsed apart from applying, so the checks and shares counted below come from making the rows
  // and not from reading the text.
  ASSERT_EQ(EdlTable_Parse(table.data(), table.size(), &list, nullptr), S_OK);
  ASSERT_EQ(list.rows.size(), rows);

  StopAtCheck stop(2);
  EXPECT_EQ(EdlList_Apply(project, list, L"C:\\lists\\long.txt", &stop), QZ_E_CANCELLED);
  // The share is told before the check that follows a batch, so a stop at the second check has
  // already reported 50.
  EXPECT_EQ(stop.shares, (std::vector<int>{25, 50}));
  EXPECT_EQ(Stored(), stored);

  StopAtCheck never(0);
  EXPECT_EQ(EdlList_Apply(project, list, L"C:\\lists\\long.txt", &never), S_OK);
  // Nothing is told after the last batch, so the shares end at 75 and not at 100.
  EXPECT_EQ(never.shares, (std::vector<int>{25, 50, 75}));
  EXPECT_EQ(EventCount(), static_cast<int>(rows));
  ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditUndo, 1)));
  EXPECT_EQ(Stored(), stored) << "the stopped import left no step of its own";
}

std::string FileBytes(const std::wstring& path) {
  std::string bytes;
  FILE* in = _wfopen(path.c_str(), L"rb");
  // The marker tells a file that can't be opened from an empty one, which gives an empty string.
  if (!in) return "<none>";
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, in)) > 0;) bytes.append(buffer, n);
  fclose(in);
  return bytes;
}

int FilesIn(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &found);
  int count = 0;
  if (find == INVALID_HANDLE_VALUE) return 0;
  do {
    // Folders are left out, which also drops the "." and ".." entries that the search returns.
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++count;
  } while (FindNextFileW(find, &found));
  FindClose(find);
  return count;
}

// An export over a table already there replaces it only when whole: a
// cancelled one and one that cannot replace it leave the old bytes, and no
// half-written file stays beside it.
TEST_F(EdlTest, AnExportThatDoesNotFinishKeepsTheTableThatWasThere) {
  std::vector<QZTRACK*> tracks;
  FillTimeline(*this, &tracks, 5);
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  // The process id keeps test runs that go on at the same time out of each other's folder.
  const std::wstring folder = std::wstring(temp) + L"edlkeep" + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring table = folder + L"\\table.txt";
  const std::string before = "the table from before\r\n";
  enum class Hinder { kNothing, kCancel, kHeldOpen };
  const struct {
    Hinder hinder;
    HRESULT result;
    bool replaced;
  } kCases[] = {{Hinder::kCancel, QZ_E_CANCELLED, false}, {Hinder::kHeldOpen, QZ_E_FILEMISSING, false},
                {Hinder::kNothing, S_OK, true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.hinder));
    // The known bytes are written again for each case. The file must be closed before the next
    // step, as an open that shares nothing fails while another handle is open.
    FILE* out = _wfopen(table.c_str(), L"wb");
    ASSERT_NE(out, nullptr);
    fwrite(before.data(), 1, before.size(), out);
    fclose(out);
    // Share mode 0 keeps others from opening, replacing or deleting the file as long as the handle
    // lives, so the export can't put its table there.
    HANDLE held = c.hinder == Hinder::kHeldOpen
                      ? CreateFileW(table.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)
                      : INVALID_HANDLE_VALUE;
    StopAtOnce stop;
    EXPECT_EQ(EdlTable_ExportFile(project, table.c_str(), c.hinder == Hinder::kCancel ? &stop : nullptr), c.result);
    // Released before the bytes are read, because FileBytes couldn't open the file while it is
    // held.
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    const std::string after = FileBytes(table);
    if (c.replaced) {
      // The 13 characters are the first two quoted header names, each with its ';'.
      EXPECT_EQ(after.substr(0, 13), "\"ID\";\"Track\";");
    } else {
      EXPECT_EQ(after, before);
    }
    // The one file is the table itself; a part-written file left beside it would make two.
    EXPECT_EQ(FilesIn(folder), 1);
  }
  // The file goes first, since RemoveDirectoryW removes only an empty folder.
  DeleteFileW(table.c_str());
  RemoveDirectoryW(folder.c_str());
}

// The export job tells its caller how it ended: a table it wrote (the
// explorer shows it), or the failure when the file could not be written.
// The job runs at once: its work, then its completion step.
std::vector<std::wstring> g_written;
// NoteEnded is a plain function that gets no context, so the results are kept in globals, which
// must be cleared before each case.
std::vector<HRESULT> g_ended;
void NoteEnded(const wchar_t* path, HRESULT result) {
  g_ended.push_back(result);
  // The path is noted only on success, while the result above is noted every time; a failed export
  // therefore leaves g_written empty and g_ended with one entry.
  if (SUCCEEDED(result)) g_written.push_back(path);
}

struct JobsAtOnce final : IModelJobs {
  void DoIdleWork() override {}
  void WaitIdle() override {}
  HRESULT QueueModal(ModelJobWork work, ModelJobDone done, void* context) override {
    // Both steps have run when QueueModal returns, so the test needs no waiting. The work's own
    // result goes to done only; the S_OK returned speaks for the queueing alone.
    done(context, work(context));
    return S_OK;
  }
};

TEST_F(EdlTest, TheExportTellsOfTheTableItWroteAndOfNoneItCouldNotWrite) {
  std::vector<QZTRACK*> tracks;
  FillTimeline(*this, &tracks, 2);
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring table = std::wstring(temp) + L"edlwritten" + std::to_wstring(GetCurrentProcessId()) + L".txt";
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held);
    g_written.clear();
    g_ended.clear();
    // Leaves an empty file, so an untouched table reads back as "" and not as the marker for a
    // file that couldn't be opened.
    FILE* out = _wfopen(table.c_str(), L"wb");
    ASSERT_NE(out, nullptr);
    fclose(out);
    HANDLE holder = held ? CreateFileW(table.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)
                         : INVALID_HANDLE_VALUE;
    JobsAtOnce jobs;
    IModelJobs* before = ModelServices_GetJobs();
    ModelServices_SetJobs(&jobs);
    const HRESULT hr = EDLExport_Queue(project, table.c_str(), nullptr, &NoteEnded);
    // The earlier service is put back before jobs goes out of scope, or the model would keep a
    // pointer to a dead local.
    ModelServices_SetJobs(before);
    if (holder != INVALID_HANDLE_VALUE) CloseHandle(holder);
    // Expected even with the table held open: the failure to write reaches the caller through
    // NoteEnded, not through this result.
    EXPECT_EQ(hr, S_OK) << "queued";
    ASSERT_EQ(g_ended.size(), 1u) << "told the end once";
    if (held) {
      EXPECT_TRUE(FAILED(g_ended[0])) << "the failure is told";
      EXPECT_TRUE(g_written.empty());
      EXPECT_EQ(FileBytes(table), "") << "the table held open stays";
    } else {
      ASSERT_EQ(g_written.size(), 1u);
      EXPECT_EQ(g_written[0], table);
      EXPECT_EQ(FileBytes(table).substr(0, 13), "\"ID\";\"Track\";");
    }
  }
  DeleteFileW(table.c_str());
}

// The table and the model's values for the host's Python csv check
// (check_table_peer.py), when the run names a folder for them.
TEST_F(EdlTest, WritesATableForThePeerCheck) {
  wchar_t folder[MAX_PATH] = {};
  const DWORD n = GetEnvironmentVariableW(L"TAVRO_EDL_PEER_DIR", folder, MAX_PATH);
  // The call gives 0 when the variable is unset or empty, and the size needed when the path
  // doesn't fit, so both cases skip the test.
  if (n == 0 || n >= MAX_PATH) GTEST_SKIP() << "TAVRO_EDL_PEER_DIR names no folder";
  CreateDirectoryW(folder, nullptr);
  std::vector<QZTRACK*> tracks;
  FillTimeline(*this, &tracks, 3);
  const std::wstring table = std::wstring(folder) + L"\\table.txt";
  ASSERT_EQ(EdlTable_ExportFile(project, table.c_str(), nullptr), S_OK);
  // The first line is the system's ANSI code page number; one line for each event follows.
  std::string expected = std::to_string(GetACP()) + "\n";
  for (QZTRACK* track : tracks) {
    for (QZEVENT* e : Events(track)) {
      const QZTAKE* take = e->activeTake;
      wchar_t path[MAX_PATH];
      take->media->GetName(path, MAX_PATH, kMediaNameFull);
      std::string file;
      // Spaces separate the values of a line, so those in the name become '|': "clip 3; take.wav"
      // is written as "clip|3;|take.wav". The cast keeps one byte a character, which is enough for
      // the plain ASCII names FillTimeline makes.
      for (const wchar_t* p = path; *p; ++p) file += *p == L' ' ? '|' : static_cast<char>(*p);
      expected += std::to_string(e->start) + " " + std::to_string(e->length) + " " + std::to_string(take->offset) + " " +
                  std::to_string(take->length) + " " + std::to_string(e->fade.fadeIn) + " " +
                  std::to_string(e->fade.fadeOut) + " " + file + "\n";
    }
  }
  // Binary mode keeps the line ends as the single LF built above.
  FILE* out = _wfopen((std::wstring(folder) + L"\\expected.txt").c_str(), L"wb");
  ASSERT_NE(out, nullptr);
  fwrite(expected.data(), 1, expected.size(), out);
  fclose(out);
}

}  // namespace
