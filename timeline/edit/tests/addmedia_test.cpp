// Adding media at the edit cursor of the main timeline: the streams land on
// the focus track and its neighbours (new tracks where none fit), the events
// of one file form a group, the cursor moves past them, and each add is one
// undo step that restores the project exactly. A file that cannot be added
// changes nothing.
#include "timeline/edit/addmedia.h"

#include <cstring>
#include <vector>

#include "media/tests/fileiomanager.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "media/tests/wavfile.h"
#include "model/core/projectlength.h"
#include "model/core/take.h"
#include "model/services/mediabins.h"
#include "timeline/edit/tests/maintimelinefixture.h"
#include "timeline/edit/timelinedrop.h"
#include "timeline/rulers/trackgroup.h"
#include "timeline/view/trackviewcursor.h"

namespace {

using namespace edit_test;

constexpr uint32_t kRate = 8000;

// A 16-bit WAV of `samples` frames of `channels` channels.
void WriteWav(const std::wstring& path, uint32_t samples, uint16_t channels = 1) {
  ASSERT_TRUE(test_wav::WriteBytes(path, test_wav::PcmBytes(kRate, channels, samples, 37)));
}

class AddMediaTest : public MainTimelineTest {
 protected:
  void SetUp() override {
    MainTimelineTest::SetUp();
    g_appPrefs.editing.enableSnapping = 0;
    wav = folder_ + L"\\tone.wav";
    WriteWav(wav, kRate);  // one second
  }
  void TearDown() override {
    MainTimelineTest::TearDown();
  }

  // A listed media record with a video and an audio stream of two seconds.
  std::wstring MovieRecord() {
    const std::wstring path = folder_ + L"\\movie.avi";
    QZMEDIA* media = Media_Create(path.c_str());
    EXPECT_NE(media, nullptr);
    media->AddStream(kMediaStreamVideo, 2 * kSecond);
    media->AddStream(kMediaStreamAudio, 2 * kSecond);
    EXPECT_TRUE(SUCCEEDED(project->mediaList.Add(media)));
    return path;
  }

  HRESULT Add(const std::wstring& path, int track = -1, int32_t attached = 0) {
    MediaAddRequest request{};
    lstrcpynW(request.path, path.c_str(), MAX_PATH);
    request.attached = attached;
    const HRESULT hr = TrackView_AddMediaAtCursor(&request, nullptr, track);
    Pump();
    return hr;
  }

  // "a" and "v" per track, each followed by the start seconds (tenths) of its events.
  std::string Layout() {
    std::string s;
    for (int i = 0; i < project->tracks->count; ++i) {
      s += Track(i)->type == QZTRACK_VIDEO ? 'v' : 'a';
      for (int e = 0; e < EventCount(i); ++e) s += std::to_string(EventOf(i, e)->start / (kSecond / 10)) + ",";
      s += ' ';
    }
    return s;
  }
  int Groups() { return project->eventGroups ? project->eventGroups->count : 0; }

  std::wstring wav;

 private:
  test_media::FileIOManagerScope files_;
};

struct PlaceCase {
  const char* name;
  std::initializer_list<int> tracks;
  int focus;
  bool movie;
  const char* layout;  // after the add at 3 s
  int groups;
};

TEST_F(AddMediaTest, StreamsLandOnTheFocusTrackAndItsNeighboursAsOneUndoStep) {
  const PlaceCase cases[] = {
      {"video and audio on an audio focus: a new video track above", {QZTRACK_AUDIO}, 0, true, "v30, a30, ", 1},
      {"video and audio on a video focus: the audio track below", {QZTRACK_VIDEO, QZTRACK_AUDIO}, 0, true,
       "v30, a30, ", 1},
      {"audio on a video focus: a new audio track right below it", {QZTRACK_VIDEO, QZTRACK_VIDEO}, 0, false,
       "v a30, v ", 0},
      {"audio on an audio focus below a video track", {QZTRACK_VIDEO, QZTRACK_AUDIO}, 1, false, "v a30, ", 0},
  };
  bool first = true;
  for (const PlaceCase& k : cases) {
    SCOPED_TRACE(k.name);
    if (!first) {
      // A fresh project for the case.
      MainTimeline_Destroy(timeline);
      timeline = nullptr;
      Project_Destroy(project, TRUE, TRUE);
      project = Project_Create(TRUE, 0);
      ASSERT_NE(project, nullptr);
      ASSERT_NE(UndoBuffer_Store(project), nullptr);
    }
    first = false;
    MakeTimeline(k.tracks);
    ctx->focusTrack = k.focus;
    TrackView_SetCursorAndSelection(ctx, 3 * kSecond, 0, 0);
    const std::wstring path = k.movie ? MovieRecord() : wav;
    const std::string before = Stored();
    const int steps = UndoSteps();
    ASSERT_EQ(Add(path), S_OK);
    EXPECT_EQ(Layout(), k.layout);
    EXPECT_EQ(Groups(), k.groups);
    EXPECT_EQ(ctx->cursor, (k.movie ? 5 : 4) * kSecond);
    EXPECT_EQ(UndoSteps(), steps + 1);
    Undo();
    EXPECT_TRUE(Stored() == before);
    if (!k.movie) EXPECT_EQ(project->mediaList.GetCount(), 0);
  }
}

// The media pool of the test: records what goes into its current bin.
class CountingBins final : public IModelMediaBins {
 public:
  HRESULT CreateBin(QZPROJECT*, MediaBinEntry*, const wchar_t*, MediaBinEntry**) override { return E_NOTIMPL; }
  HRESULT DeleteBin(QZPROJECT*, MediaBinEntry*) override { return E_NOTIMPL; }
  HRESULT RemoveMedia(QZPROJECT*, int32_t) override { return S_FALSE; }
  HRESULT ReplaceMedia(QZMEDIA*, QZMEDIA*, QZPROJECT*) override { return S_FALSE; }
  HRESULT AddMediaToCurrentBin(QZPROJECT*, QZMEDIA* media) override {
    added.push_back(media);
    return S_OK;
  }
  std::vector<QZMEDIA*> added;
};

// A file new to the project goes into the pool's current bin once; adding
// it again puts nothing there twice.
TEST_F(AddMediaTest, MediaNewToTheProjectGoIntoThePoolsCurrentBin) {
  CountingBins bins;
  ModelServices_SetMediaBins(&bins);
  MakeTimeline({QZTRACK_AUDIO});
  ASSERT_EQ(Add(wav), S_OK);
  ASSERT_EQ(bins.added.size(), 1u);
  EXPECT_EQ(bins.added[0], EventOf(0, 0)->activeTake->media);
  ASSERT_EQ(Add(wav), S_OK);
  EXPECT_EQ(bins.added.size(), 1u);
  ModelServices_SetMediaBins(nullptr);
}

// Tracks hidden in a collapsed group take nothing: an add from a hidden focus
// track starts at the group's header, audio lands after the group's last
// member and video before its header.
TEST_F(AddMediaTest, ACollapsedGroupSendsTheStreamsPastItsMembers) {
  MakeTimeline({QZTRACK_VIDEO, QZTRACK_AUDIO, QZTRACK_AUDIO, QZTRACK_AUDIO});
  ASSERT_EQ(TrackGroup_MakeRange(project, 0, 2), S_OK);
  ASSERT_EQ(TrackGroup_SetCollapsed(project, ctx, 0, true, true), S_OK);
  ASSERT_TRUE(TrackGroup_IsCollapsedMember(project, 2));
  struct Case {
    const char* name;
    int row, type;
    int track, outRow;  // the track found (-1: none) and the row
  };
  const Case cases[] = {
      {"audio onto the header", 0, QZTRACK_AUDIO, 3, 3},
      {"audio onto a hidden member", 1, QZTRACK_AUDIO, 3, 3},
      {"video onto the header: a new track above it", 0, QZTRACK_VIDEO, -1, 0},
      {"audio below the group", 3, QZTRACK_AUDIO, 3, 3},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    QZTRACK* found = nullptr;
    int row = -2;
    TrackView_FindDropTrack(ctx, k.row, k.type, &found, &row);
    EXPECT_EQ(found, k.track < 0 ? nullptr : Track(k.track));
    EXPECT_EQ(row, k.outRow);
  }
  ctx->focusTrack = 2;
  TrackView_SetCursorAndSelection(ctx, 3 * kSecond, 0, 0);
  const std::string before = Stored();
  ASSERT_EQ(Add(wav), S_OK);
  EXPECT_EQ(Layout(), "v a a a30, ");
  Undo();
  EXPECT_TRUE(Stored() == before);
}

TEST_F(AddMediaTest, TheSecondAddStartsWhereTheFirstEndedOnAFrame) {
  MakeTimeline({QZTRACK_AUDIO});
  ctx->frameDuration = 400000.0;
  ctx->frameQuantum = 25.0;
  TrackView_SetCursorAndSelection(ctx, 3 * kSecond + 100, 0, 0);  // between frames: the add starts on the next
  ASSERT_EQ(Add(wav), S_OK);
  ASSERT_EQ(Add(wav), S_OK);
  ASSERT_EQ(EventCount(0), 2);
  EXPECT_EQ(EventOf(0, 0)->start, 3 * kSecond + 400000);
  EXPECT_EQ(EventOf(0, 1)->start, EventOf(0, 0)->start + EventOf(0, 0)->length);
}

TEST_F(AddMediaTest, TheDragLayoutModeDoesNotTurnStreamsIntoTakes) {
  MakeTimeline({QZTRACK_VIDEO, QZTRACK_AUDIO});
  timeline->dropLayoutMode = kDropAsTakes;
  TrackView_SetCursorAndSelection(ctx, kSecond, 0, 0);
  ASSERT_EQ(Add(MovieRecord()), S_OK);
  EXPECT_EQ(Layout(), "v10, a10, ");
  EXPECT_EQ(Groups(), 1);
}

TEST_F(AddMediaTest, AnAppendMakesFreshTracksAtTheEnd) {
  MakeTimeline({QZTRACK_AUDIO, QZTRACK_VIDEO});
  TrackView_SetCursorAndSelection(ctx, 2 * kSecond, 0, 0);
  ASSERT_EQ(Add(MovieRecord(), -1, kAddMediaAppend), S_OK);
  EXPECT_EQ(Layout(), "a v v20, a20, ");
}

TEST_F(AddMediaTest, AFileThatCannotBeAddedChangesNothing) {
  MakeTimeline({QZTRACK_AUDIO});
  const std::string before = Stored();
  const int steps = UndoSteps();
  const std::wstring missing = folder_ + L"\\missing.wav";
  const std::wstring text = folder_ + L"\\notes.txt";
  HANDLE file = CreateFileW(text.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(file, "plain words", 11, &written, nullptr);
  CloseHandle(file);
  for (const std::wstring& path : {missing, text}) {
    EXPECT_NE(Add(path), S_OK);
    EXPECT_TRUE(Stored() == before);
    EXPECT_EQ(UndoSteps(), steps);
    EXPECT_EQ(project->mediaList.GetCount(), 0);
  }
  // A range past the end of the media.
  MediaAddRequest ranged{};
  lstrcpynW(ranged.path, wav.c_str(), MAX_PATH);
  ranged.placement = kAddMediaRangeGiven;
  ranged.offset = 2 * kSecond;
  ranged.length = kSecond;
  EXPECT_EQ(TrackView_AddMediaAtCursor(&ranged, nullptr, -1), E_INVALIDARG);
  EXPECT_TRUE(Stored() == before);
  EXPECT_EQ(UndoSteps(), steps);
}

TEST_F(AddMediaTest, ARangeOfTheMediaPlaysFromItsOffset) {
  MakeTimeline({QZTRACK_AUDIO});
  MediaAddRequest request{};
  lstrcpynW(request.path, wav.c_str(), MAX_PATH);
  request.placement = kAddMediaRangeGiven | kAddMediaTimeGiven;
  request.offset = kSecond / 4;
  request.length = kSecond / 2;
  request.time = 2 * kSecond;
  ASSERT_EQ(TrackView_AddMediaAtCursor(&request, nullptr, -1), S_OK);
  ASSERT_EQ(EventCount(0), 1);
  const QZEVENT* event = EventOf(0, 0);
  EXPECT_EQ(event->start, 2 * kSecond);
  EXPECT_EQ(event->length, kSecond / 2);
  ASSERT_NE(event->activeTake, nullptr);
  EXPECT_EQ(event->activeTake->offset, kSecond / 4);
  EXPECT_EQ(ctx->cursor, 2 * kSecond + kSecond / 2);
}

TEST_F(AddMediaTest, AMultichannelFileInAStereoProjectMakesOneGroupedEventPerChannel) {
  MakeTimeline({QZTRACK_AUDIO});
  const std::wstring six = folder_ + L"\\six.wav";
  WriteWav(six, kRate / 2, 6);
  const std::string before = Stored();
  ASSERT_EQ(Add(six), S_OK);
  ASSERT_EQ(project->tracks->count, 6);
  for (int t = 0; t < 6; ++t) {
    SCOPED_TRACE(t);
    ASSERT_EQ(EventCount(t), 1);
    const QZTAKE* take = EventOf(t, 0)->activeTake;
    ASSERT_NE(take, nullptr);
    EXPECT_EQ(take->firstChannel, t);
    EXPECT_EQ(take->channelCount, 1);
  }
  EXPECT_EQ(Groups(), 1);
  Undo();
  EXPECT_TRUE(Stored() == before);
  EXPECT_EQ(project->mediaList.GetCount(), 0);
}

TEST(AddMediaWithoutTimeline, AnswersOne) {
  MediaAddRequest request{};
  lstrcpynW(request.path, L"C:\\any.wav", MAX_PATH);
  EXPECT_EQ(TrackView_AddMediaAtCursor(&request, nullptr, -1), 1);
}

}  // namespace
