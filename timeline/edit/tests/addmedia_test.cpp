// Adding media at the edit cursor of the main timeline: the streams land on
// the focus track and its neighbours (new tracks where none fit), the events
// of one file form a group, the cursor moves past them, and each add is one
// undo step that restores the project exactly. A file that cannot be added
// changes nothing.
#include "timeline/edit/addmedia.h"

#include <shlobj.h>

#include <cstring>
#include <vector>

#include "framework/appstate.h"
#include "media/mediapeaks.h"
#include "kernel/vocabulary/results.h"
#include "media/tests/fileiomanager.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "media/tests/wavfile.h"
#include "model/core/projectlength.h"
#include "model/edit/eventedit.h"
#include "model/edit/mediaadd.h"
#include "model/mixer/audioproperties.h"
#include "model/video/videocontext.h"
#include "model/core/projectaccessors.h"
#include "model/core/take.h"
#include "model/services/mediabins.h"
#include "timeline/edit/tests/maintimelinefixture.h"
#include "timeline/edit/timelinedrop.h"
#include "timeline/headers/trackgroup.h"
#include "timeline/view/layout/trackviewselection.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/lifecycle/eventfree.h"
#include "model/tests/fakequestions.h"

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
    QZMEDIA* listed = nullptr;
    if (SUCCEEDED(project->mediaList.FindByPath(path.c_str(), &listed)) && listed) return path;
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
  // Undoes the last step and lets the strip collect its selection again, as
  // the frame's refresh after an undo does.
  void UndoAndRefresh() {
    Undo();
    TrackView_SyncSelectedEvents(ctx);
  }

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
  HRESULT AddMediaRef(QZPROJECT*, MediaBinEntry*, int, uint32_t, MediaBinEntry**) override { return E_NOTIMPL; }
  HRESULT WriteEntry(const MediaBinEntry*, uint32_t, IStream*) override { return E_NOTIMPL; }
  HRESULT ReadEntry(IStream*, QZPROJECT*, MediaBinEntry*, MediaBinEntry**, int32_t*) override { return E_NOTIMPL; }
  HRESULT WriteTree(const MediaBinEntry*, IStream*) override { return E_NOTIMPL; }
  HRESULT ReadTree(IStream*, QZPROJECT*, MediaBinEntry*) override { return E_NOTIMPL; }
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

TEST_F(AddMediaTest, AnAppendMakesFreshTracksAtTheEndOrAtTheTop) {
  struct Case {
    const char* name;
    int32_t atTop;
    const char* layout;
  } cases[] = {
      {"at the end", 0, "a v v20, a20, "},
      {"at the top with the project's add-at-top setting", 1, "v20, a20, a v "},
  };
  MakeTimeline({QZTRACK_AUDIO, QZTRACK_VIDEO});
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const std::wstring movie = MovieRecord();
    project->insertVideoTracksAtTop = k.atTop;
    TrackView_SetCursorAndSelection(ctx, 2 * kSecond, 0, 0);
    const std::string before = Stored();
    ASSERT_EQ(Add(movie, -1, kAddMediaAppend), S_OK);
    EXPECT_EQ(Layout(), k.layout);
    UndoAndRefresh();
    EXPECT_TRUE(Stored() == before);
  }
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

// A range added from the media gets the automatic edge fades of the audio
// quick-fade preferences at the edges that cut into the media, none at the
// media's own start and end, and none with the switch off.
TEST_F(AddMediaTest, ARangeGetsQuickFadesWhereItCutsIntoTheMedia) {
  constexpr int64_t kQuickFade = kSecond / 20;
  const struct {
    const char* name;
    int32_t on;
    bool ranged;
    int64_t offset, length;
    int64_t wantIn, wantOut;
  } cases[] = {
      {"from the media's start", 1, true, 0, kSecond / 2, 0, kQuickFade},
      {"inside the media", 1, true, kSecond / 4, kSecond / 2, kQuickFade, kQuickFade},
      {"up to the media's end", 1, true, kSecond / 2, kSecond / 2, kQuickFade, 0},
      {"the whole file", 1, false, 0, 0, 0, 0},
      {"quick fades off", 0, true, kSecond / 4, kSecond / 2, 0, 0},
  };
  MakeTimeline({QZTRACK_AUDIO});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int n = static_cast<int>(&c - cases);
    g_appPrefs.audioQuickFadeOn = c.on;
    g_appPrefs.audioQuickFadeLength = kQuickFade;
    MediaAddRequest request{};
    lstrcpynW(request.path, wav.c_str(), MAX_PATH);
    request.placement = (c.ranged ? kAddMediaRangeGiven : 0) | kAddMediaTimeGiven;
    request.offset = c.offset;
    request.length = c.length;
    request.time = 2 * n * kSecond;
    ASSERT_EQ(TrackView_AddMediaAtCursor(&request, nullptr, -1), S_OK);
    ASSERT_EQ(EventCount(0), n + 1);
    const QZEVENT* event = EventOf(0, n);
    EXPECT_EQ(event->start, request.time);
    EXPECT_EQ(event->fade.fadeIn, c.wantIn);
    EXPECT_EQ(event->fade.fadeOut, c.wantOut);
  }
}

// A WAV of one second with a loop record ("acid" chunk) between its format and its samples.
void WriteLoopWav(const std::wstring& path, uint32_t flags, uint32_t beats, float tempo) {
  std::vector<uint8_t> bytes = test_wav::PcmBytes(kRate, 1, kRate, 37);
  constexpr size_t kAfterFormat = 36;
  std::vector<uint8_t> acid(32, 0);
  std::memcpy(&acid[0], "acid", 4);
  const uint32_t size = 24;
  std::memcpy(&acid[4], &size, 4);
  std::memcpy(&acid[8], &flags, 4);
  acid[12] = 60;    // root note
  acid[15] = 0x80;
  std::memcpy(&acid[20], &beats, 4);
  const uint16_t four = 4;
  std::memcpy(&acid[24], &four, 2);
  std::memcpy(&acid[26], &four, 2);
  std::memcpy(&acid[28], &tempo, 4);
  bytes.insert(bytes.begin() + kAfterFormat, acid.begin(), acid.end());
  const uint32_t riff = static_cast<uint32_t>(bytes.size() - 8);
  std::memcpy(&bytes[4], &riff, 4);
  ASSERT_TRUE(test_wav::WriteBytes(path, bytes));
}

// Audio added at the project's tempo (120 BPM): a loop lasts its beats at
// that tempo and plays at the rate that fits (held to 0.25-4), stretched as a
// loop; a one-shot lasts as its stored tempo says; switched off the file
// lasts its own second.
TEST_F(AddMediaTest, ALoopAddedAtTheProjectsTempoLastsItsBeatsAndPlaysAtTheRateThatFits) {
  constexpr uint32_t kLoopStretch = 0x4, kOneShotStretch = 0x8;
  struct Case {
    const char* what;
    int32_t atProjectTempo;
    uint32_t flags, beats;
    float tempo;
    int64_t length;
    double rate;
    bool loopStretch;
  } cases[] = {
      {"switched off", 0, 0, 4, 120.0f, kSecond, 1.0, false},
      {"4 beats in 1 s (240 BPM)", 1, 0, 4, 120.0f, 2 * kSecond, 0.5, true},
      {"2 beats in 1 s (120 BPM)", 1, 0, 2, 90.0f, kSecond, 1.0, false},
      {"16 beats in 1 s, the rate held", 1, 0, 16, 120.0f, 8 * kSecond, 0.25, true},
      {"a one-shot stored at 60", 1, 0x1, 4, 60.0f, kSecond / 2, 2.0, false},
  };
  MakeTimeline({QZTRACK_AUDIO});
  project->time.tempo = 120.0;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_appPrefs.importAtProjectTempo = c.atProjectTempo;
    const std::wstring loop = folder_ + L"\\loop" + std::to_wstring(n++) + L".wav";
    WriteLoopWav(loop, c.flags, c.beats, c.tempo);
    ASSERT_EQ(Add(loop, 0), S_OK);
    ASSERT_EQ(EventCount(0), n) << "each add after the last";
    const QZEVENT* event = EventOf(0, n - 1);
    EXPECT_EQ(event->length, c.length);
    EXPECT_DOUBLE_EQ(event->rate, c.rate);
    EXPECT_EQ((event->audio.stretch & (kLoopStretch | kOneShotStretch)) == kLoopStretch, c.loopStretch)
        << std::hex << event->audio.stretch;
  }
  g_appPrefs.importAtProjectTempo = 0;
}

TEST_F(AddMediaTest, AMultichannelFileInAStereoProjectMakesOneGroupedEventPerChannel) {
  MakeTimeline({QZTRACK_AUDIO});
  Project_SetSurroundPromptAnswered(project, TRUE);  // the 5.1 question has its own test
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

// A file opened with File > Open goes onto the timeline through the add at
// the cursor (as the open list adds it): a multichannel file in a stereo
// project asks once whether to switch to 5.1; No keeps stereo and asks no
// more, and in a project never asked Yes switches the master to 5.1 within
// the add's one undo step.
TEST_F(AddMediaTest, AMultichannelFileOpenedInAStereoProjectOffersTheSwitchTo51Once) {
  MakeTimeline({QZTRACK_AUDIO});
  FakeQuestions questions;
  const std::wstring six = folder_ + L"\\six.wav", two = folder_ + L"\\two.wav";
  WriteWav(six, kRate / 2, 6);
  WriteWav(two, kRate / 2, 2);
  ASSERT_EQ(Add(two, -1, -1), S_OK);
  EXPECT_TRUE(questions.asked.empty()) << "a stereo file";
  ASSERT_EQ(Add(six, -1, -1), S_OK);
  ASSERT_EQ(questions.asked.size(), 1u);
  EXPECT_EQ(UINT(MB_YESNO), questions.styles[0] & MB_TYPEMASK);
  EXPECT_EQ(project->audioProps->masterBusMode, kMasterModeStereo);
  ASSERT_EQ(Add(six, -1, -1), S_OK);
  EXPECT_EQ(questions.asked.size(), 1u) << "asked once per project";
  Project_SetSurroundPromptAnswered(project, FALSE);  // as a project never asked
  questions.answer = IDYES;
  const int steps = UndoSteps();
  ASSERT_EQ(Add(six, -1, -1), S_OK);
  EXPECT_EQ(questions.asked.size(), 2u);
  EXPECT_EQ(project->audioProps->masterBusMode, kMasterModeSurround);
  EXPECT_EQ(UndoSteps(), steps + 1) << "the switch is part of the add's step";
  Undo();
  EXPECT_EQ(project->audioProps->masterBusMode, kMasterModeStereo);
}

// One placed event of a multichannel add: its channels and its track's pan
// (mode 0: the track keeps the default pan).
struct ChannelEvent {
  int first, count;
  float x, y;
  int32_t mode;
};

struct MultichannelCase {
  const char* name;
  uint16_t channels;
  uint32_t mask;
  int32_t pairs, pan;
  bool focusHasEvent;
  std::vector<ChannelEvent> events;
};

// Multichannel media in a stereo project: one event per channel or stereo
// pair on consecutive tracks, one group, each empty track panned to its
// speaker; the add is one undo step that restores every track.
TEST_F(AddMediaTest, ChannelsOfMultichannelMediaLandPannedToTheirSpeakers) {
  const MultichannelCase cases[] = {
      {"5.1 with stereo pairs",
       6, 0x3F, 1, 1, false,
       {{0, 2, 0.0f, 1.0f, 0x3}, {2, 1, 0.0f, 1.0f, 0x4}, {3, 1, 0.0f, 0.0f, 0x8}, {4, 2, 0.0f, -1.0f, 0x30}}},
      {"5.1 one channel each",
       6, 0x3F, 0, 1, false,
       {{0, 1, -1.0f, 1.0f, 0x1}, {1, 1, 1.0f, 1.0f, 0x2}, {2, 1, 0.0f, 1.0f, 0x4}, {3, 1, 0.0f, 0.0f, 0x8},
        {4, 1, -1.0f, -1.0f, 0x10}, {5, 1, 1.0f, -1.0f, 0x20}}},
      {"5.1 without panning new tracks",
       6, 0x3F, 1, 0, false,
       {{0, 2, 0, 0, 0}, {2, 1, 0, 0, 0}, {3, 1, 0, 0, 0}, {4, 2, 0, 0, 0}}},
      {"7.1: the side pair feeds the default surround speakers",
       8, 0x63F, 1, 1, false,
       {{0, 2, 0.0f, 1.0f, 0x3}, {2, 1, 0.0f, 1.0f, 0x4}, {3, 1, 0.0f, 0.0f, 0x8}, {4, 2, 0.0f, -1.0f, 0x30},
        {6, 2, 0.0f, 0.0f, 0x37}}},
      {"four channels naming two speakers: the rest unpanned",
       4, 0x3, 1, 1, false,
       {{0, 2, 0.0f, 1.0f, 0x3}, {2, 1, 0, 0, 0}, {3, 1, 0, 0, 0}}},
      {"a focus track with events keeps its pan",
       6, 0x3F, 0, 1, true,
       {{0, 1, 0, 0, 0}, {1, 1, 1.0f, 1.0f, 0x2}, {2, 1, 0.0f, 1.0f, 0x4}, {3, 1, 0.0f, 0.0f, 0x8},
        {4, 1, -1.0f, -1.0f, 0x10}, {5, 1, 1.0f, -1.0f, 0x20}}},
  };
  MakeTimeline({QZTRACK_AUDIO});
  Project_SetSurroundPromptAnswered(project, TRUE);  // the 5.1 question has its own test
  int n = 0;
  for (const MultichannelCase& k : cases) {
    SCOPED_TRACE(k.name);
    g_appPrefs.editing.groupMultichannelStereoPairs = k.pairs;
    g_appPrefs.editing.panNewTracksFromMultichannel = k.pan;
    const std::wstring path = folder_ + L"\\surround" + std::to_wstring(n++) + L".wav";
    ASSERT_TRUE(test_wav::WriteBytes(path, test_wav::ExtensibleBytes(kRate, k.channels, k.mask, kRate / 4, 11)));
    if (k.focusHasEvent) AddEvent(0, 0, kSecond);
    TrackView_SetCursorAndSelection(ctx, 3 * kSecond, 0, 0);
    ctx->focusTrack = 0;
    const std::string before = Stored();
    const int steps = UndoSteps();
    ASSERT_EQ(Add(path), S_OK);
    ASSERT_EQ(project->tracks->count, static_cast<int>(k.events.size()));
    for (size_t t = 0; t < k.events.size(); ++t) {
      SCOPED_TRACE(t);
      const ChannelEvent& want = k.events[t];
      const QZEVENT* event = EventOf(static_cast<int>(t), k.focusHasEvent && t == 0 ? 1 : 0);
      ASSERT_NE(event, nullptr);
      ASSERT_NE(event->activeTake, nullptr);
      EXPECT_EQ(event->start, 3 * kSecond);
      EXPECT_EQ(event->activeTake->firstChannel, want.first);
      EXPECT_EQ(event->activeTake->channelCount, want.count);
      const QZTRACK* track = Track(static_cast<int>(t));
      EXPECT_EQ(track->audio.params[0], want.x);
      EXPECT_EQ(track->audio.params[1], want.y);
      EXPECT_EQ(track->audio.panMode, want.mode ? want.mode : g_appPrefs.defaultPanMode);
    }
    EXPECT_EQ(Groups(), 1);
    EXPECT_EQ(UndoSteps(), steps + 1);
    UndoAndRefresh();
    EXPECT_TRUE(Stored() == before);
    if (k.focusHasEvent) {
      // Back to the one empty track of the next case.
      ASSERT_TRUE(SUCCEEDED(Track_DeleteAllEvents(project, Track(0))));
    }
  }
}

// What plays whole stays one event: stereo in a stereo project, 5.1 in a 5.1
// project; with two-channel audio split into mono a stereo file becomes its
// left and right channels, panned hard left and right.
TEST_F(AddMediaTest, StreamsTheOutputPlaysStayWholeAndSplitStereoGoesLeftAndRight) {
  MakeTimeline({QZTRACK_AUDIO});
  Project_SetSurroundPromptAnswered(project, TRUE);  // the 5.1 question has its own test
  const std::wstring stereo = folder_ + L"\\stereo.wav";
  const std::wstring six = folder_ + L"\\six.wav";
  WriteWav(stereo, kRate / 4, 2);
  ASSERT_TRUE(test_wav::WriteBytes(six, test_wav::ExtensibleBytes(kRate, 6, 0x3F, kRate / 4, 3)));
  struct Case {
    const char* name;
    std::wstring path;
    uint32_t outputs;
    int32_t splitStereo;
    std::vector<ChannelEvent> events;
  };
  const Case cases[] = {
      {"stereo in stereo", stereo, 2, 0, {{0, 0, 0, 0, 0}}},
      {"5.1 in 5.1", six, 6, 0, {{0, 0, 0, 0, 0}}},
      {"stereo split into mono", stereo, 2, 1, {{0, 1, -1.0f, 1.0f, 0x1}, {1, 1, 1.0f, 1.0f, 0x2}}},
  };
  const uint32_t outputs = project->audioProps->outputChannelCount;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    project->audioProps->outputChannelCount = k.outputs;
    g_appPrefs.editing.splitStereoIntoMono = k.splitStereo;
    TrackView_SetCursorAndSelection(ctx, kSecond, 0, 0);
    ctx->focusTrack = 0;
    const std::string before = Stored();
    ASSERT_EQ(Add(k.path), S_OK);
    ASSERT_EQ(project->tracks->count, static_cast<int>(k.events.size()));
    for (size_t t = 0; t < k.events.size(); ++t) {
      SCOPED_TRACE(t);
      const QZTAKE* take = EventOf(static_cast<int>(t), 0)->activeTake;
      ASSERT_NE(take, nullptr);
      EXPECT_EQ(take->firstChannel, k.events[t].first);
      EXPECT_EQ(take->channelCount, k.events[t].count);
      EXPECT_EQ(Track(static_cast<int>(t))->audio.params[0], k.events[t].x);
    }
    UndoAndRefresh();
    EXPECT_TRUE(Stored() == before);
  }
  project->audioProps->outputChannelCount = outputs;
}

// Media entering the project get the audio stream option of the project's
// media, and their peaks are built at once only while waveforms are shown,
// not only for the visible events, and once start-up has ended.
TEST_F(AddMediaTest, PeaksOfAddedMediaAreBuiltAtOnceOnlyWhenThePreferencesAndStartUpAllowIt) {
  struct Case {
    const char* name;
    int32_t waveforms, visibleOnly;
    BOOL started;
    bool built;
  } cases[] = {
      {"waveforms shown after start-up", 1, 0, TRUE, true},
      {"during start-up", 1, 0, FALSE, false},
      {"for the visible events only", 1, 1, TRUE, false},
      {"waveforms hidden", 0, 0, TRUE, false},
  };
  const BOOL started = App_IsStartupComplete();
  MakeTimeline({QZTRACK_AUDIO});
  int n = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    g_appPrefs.editing.showWaveforms = k.waveforms;
    g_appPrefs.editing.buildPeaksForVisibleOnly = k.visibleOnly;
    App_SetStartupComplete(k.started);
    const std::wstring path = folder_ + L"\\peaks" + std::to_wstring(n++) + L".wav";
    WriteWav(path, kRate / 2);
    ASSERT_EQ(Add(path), S_OK);
    QZMEDIA* media = EventOf(0, EventCount(0) - 1)->activeTake->media;
    MediaStream* stream = media->FindStream(kMediaStreamAudio);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->audioOption, kAddedMediaAudioOption);
    EXPECT_EQ(MediaStream_GetPeak(stream) != nullptr, k.built);
  }
  App_SetStartupComplete(started);
}

// An append into a rotated project turns the video that has no rotation of
// its own with the project's output; stills, video turned already and adds
// that are no append keep theirs.
TEST_F(AddMediaTest, AnAppendTurnsVideoWithTheProjectsRotation) {
  struct Case {
    const char* name;
    int32_t preference;
    bool append;
    double rate;
    int32_t own, expected;
  } cases[] = {
      {"moving video", 1, true, 25.0, 0, 90},
      {"a still", 1, true, 0.0, 0, 0},
      {"video with its own rotation", 1, true, 25.0, 180, 180},
      {"the preference off", 0, true, 25.0, 0, 0},
      {"an add at the cursor", 1, false, 25.0, 0, 0},
  };
  MakeTimeline({QZTRACK_VIDEO});
  const int32_t quarter = 1;
  ASSERT_TRUE(SUCCEEDED(
      Project_SetVideoFormat(project, 0, 0, nullptr, nullptr, &quarter, nullptr, nullptr, 0.0)));
  ASSERT_EQ(Project_GetActiveRotation(project), 1);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    g_appPrefs.editing.rotateAddedVideo = k.preference;
    const std::wstring path = MovieRecord();
    QZMEDIA* media = nullptr;
    ASSERT_EQ(project->mediaList.FindByPath(path.c_str(), &media), S_OK);
    MediaStream* video = media->FindStream(kMediaStreamVideo);
    video->frameRate = k.rate;
    video->rotation = k.own;
    media->flags &= ~(QZMEDIA_F_REFRESH | QZMEDIA_F_CHANGED);
    ASSERT_EQ(Add(path, -1, k.append ? kAddMediaAppend : 0), S_OK);
    EXPECT_EQ(video->rotation, k.expected);
    EXPECT_EQ((media->flags & QZMEDIA_F_CHANGED) != 0, k.expected != k.own);
    UndoAndRefresh();
  }
}

// With the automatic overlap on, the next add starts the transition size
// before the end of the last one.
TEST_F(AddMediaTest, AutomaticOverlapStartsTheNextAddBeforeTheEndOfTheLast) {
  MakeTimeline({QZTRACK_AUDIO});
  g_appPrefs.editing.overlapAddedMedia = 1;
  g_appPrefs.transitions.defaultSize = kSecond / 4;
  TrackView_SetCursorAndSelection(ctx, 2 * kSecond, 0, 0);
  ASSERT_EQ(Add(wav), S_OK);
  EXPECT_EQ(ctx->cursor, 3 * kSecond - kSecond / 4);
  ASSERT_EQ(Add(wav), S_OK);
  ASSERT_EQ(EventCount(0), 2);
  EXPECT_EQ(EventOf(0, 1)->start, 3 * kSecond - kSecond / 4);
}

// The trimmer's form of the worker: events at a playback rate (their length
// divided by it) that overwrite what lies under them, as one undo step.
TEST_F(AddMediaTest, TheWorkerPlacesAtARateAndOverwritesWhatLiesUnder) {
  MakeTimeline({QZTRACK_AUDIO});
  AddEvent(0, kSecond, 4 * kSecond);
  QZMEDIA* media = nullptr;
  ASSERT_EQ(Media_AddFileToList(wav.c_str(), project, &media), S_OK);
  ASSERT_NE(media, nullptr);
  const std::string before = Stored();
  const int steps = UndoSteps();
  tQZLIST* made = nullptr;
  ASSERT_EQ(QzList_CreateEx(&made, sizeof(QZEVENT*), 4, 4, 0), S_OK);
  int64_t longest = 0;
  ASSERT_EQ(tvDropAddMedia(ctx, media, made, &longest, 0, -1, 2 * kSecond, 0, kAddStreamAudio, 2.0, TRUE), S_OK);
  ASSERT_EQ(made->count, 1);
  QZEVENT* event = static_cast<QZEVENT**>(made->items)[0];
  EXPECT_EQ(event->rate, 2.0);
  EXPECT_EQ(event->length, kSecond / 2);
  EXPECT_EQ(longest, kSecond / 2);
  // The old event is split around the new one.
  ASSERT_EQ(EventCount(0), 3);
  EXPECT_EQ(EventOf(0, 0)->start + EventOf(0, 0)->length, 2 * kSecond);
  EXPECT_EQ(EventOf(0, 1), event);
  EXPECT_EQ(EventOf(0, 2)->start, 2 * kSecond + kSecond / 2);
  EXPECT_EQ(EventOf(0, 2)->start + EventOf(0, 2)->length, 5 * kSecond);
  EXPECT_EQ(ctx->cursor, 2 * kSecond + kSecond / 2);
  EXPECT_EQ(UndoSteps(), steps + 1);
  QzList_Destroy(made);
  Undo();
  EXPECT_TRUE(Stored() == before);
  // The special row places nothing.
  EXPECT_EQ(tvDropAddMedia(ctx, media, nullptr, &longest, 0, -1, 0, kAddMediaNoRow, kAddStreamAudio, 0.0, FALSE), 0);
  EXPECT_TRUE(Stored() == before);
}

// The worker's stream filter: only the streams it lets through are placed
// (the disc layout adds a movie's sound alone); a filter that lets nothing
// through places nothing and changes nothing.
TEST_F(AddMediaTest, TheWorkersFilterPlacesOnlyTheStreamsItLetsThrough) {
  struct Case {
    const char* name;
    uint32_t filter;
    HRESULT result;
    const char* layout;  // after the add at 1 s
  } cases[] = {
      {"audio only: no video track is made", kAddStreamAudio, S_OK, "a10, "},
      {"video only: the video on a new track above the audio track", kAddStreamVideo, S_OK, "v10, a "},
      {"both", kAddStreamAudio | kAddStreamVideo, S_OK, "v10, a10, "},
      {"nothing let through", 0, 1, "a "},
  };
  MakeTimeline({QZTRACK_AUDIO});
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The undo of the case before took the record out with its first use.
    const std::wstring movie = MovieRecord();
    QZMEDIA* media = Media_FindInList(project, movie.c_str());
    ASSERT_NE(media, nullptr);
    const std::string before = Stored();
    const int steps = UndoSteps();
    int64_t longest = -1;
    ASSERT_EQ(tvDropAddMedia(ctx, media, nullptr, &longest, 0, -1, kSecond, 0, k.filter, 0.0, FALSE), k.result);
    Pump();
    EXPECT_EQ(Layout(), k.layout);
    if (k.result != S_OK) {
      EXPECT_EQ(UndoSteps(), steps);
      EXPECT_TRUE(Stored() == before);
      continue;
    }
    EXPECT_EQ(longest, 2 * kSecond);
    EXPECT_EQ(ctx->cursor, 3 * kSecond);
    UndoAndRefresh();
    EXPECT_TRUE(Stored() == before);
  }
}

// Entering a file into the project's list: a new record is one undo step
// that takes it out again; a listed one makes no second record and no step;
// without a project the program-wide list takes it.
TEST_F(AddMediaTest, AFileEntersTheProjectsListOnceAsOneUndoStep) {
  MakeTimeline({QZTRACK_AUDIO});
  const int steps = UndoSteps();
  QZMEDIA* media = nullptr;
  ASSERT_EQ(Media_AddFileToList(wav.c_str(), project, &media), S_OK);
  ASSERT_NE(media, nullptr);
  EXPECT_EQ(Media_FindInList(project, wav.c_str()), media);
  EXPECT_EQ(UndoSteps(), steps + 1);
  const int uses = project->mediaList.GetRefCount(media);
  QZMEDIA* again = nullptr;
  ASSERT_EQ(Media_AddFileToList(wav.c_str(), project, &again), S_OK);
  EXPECT_EQ(again, media);
  EXPECT_EQ(project->mediaList.GetCount(), 1);
  EXPECT_EQ(project->mediaList.GetRefCount(media), uses);
  EXPECT_EQ(UndoSteps(), steps + 1);
  media->flags |= QZMEDIA_F_BUSY;
  EXPECT_EQ(Media_FindInList(project, wav.c_str()), nullptr);
  media->flags &= ~QZMEDIA_F_BUSY;
  Undo();
  EXPECT_EQ(project->mediaList.GetCount(), 0);
  EXPECT_TRUE(FAILED(Media_AddFileToList((folder_ + L"\\none.wav").c_str(), project, &media)));
  EXPECT_EQ(media, nullptr);
  EXPECT_EQ(UndoSteps(), steps);
  // The program-wide list: no undo step.
  ASSERT_EQ(Media_AddFileToList(wav.c_str(), nullptr, &media), S_OK);
  EXPECT_EQ(Media_FindInList(nullptr, wav.c_str()), media);
  EXPECT_EQ(UndoSteps(), steps);
  MediaList_GetGlobal()->Release(media, TRUE, nullptr, FALSE);
}

// A shortcut to a media file adds the file it points at.
TEST_F(AddMediaTest, AShortcutAddsTheFileItPointsAt) {
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IShellLinkW* link = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                             reinterpret_cast<void**>(&link)),
            S_OK);
  ASSERT_EQ(link->SetPath(wav.c_str()), S_OK);
  IPersistFile* file = nullptr;
  ASSERT_EQ(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)), S_OK);
  const std::wstring shortcut = folder_ + L"\\tone.lnk";
  ASSERT_EQ(file->Save(shortcut.c_str(), TRUE), S_OK);
  file->Release();
  link->Release();
  MakeTimeline({QZTRACK_AUDIO});
  ASSERT_EQ(Add(shortcut), S_OK);
  ASSERT_EQ(EventCount(0), 1);
  EXPECT_EQ(lstrcmpiW(EventOf(0, 0)->activeTake->media->path, wav.c_str()), 0);
  DeleteFileW(shortcut.c_str());
  if (SUCCEEDED(com)) CoUninitialize();
}

TEST(AddMediaWithoutTimeline, AnswersOne) {
  MediaAddRequest request{};
  lstrcpynW(request.path, L"C:\\any.wav", MAX_PATH);
  EXPECT_EQ(TrackView_AddMediaAtCursor(&request, nullptr, -1), 1);
}

}  // namespace

// A file Project Media lists already, added and undone again and again (onto
// the focus track, and appended on fresh tracks as a multicamera layout
// does): each undo gives back the event's use only, so the record keeps the
// list's own use and stays in the project.
TEST_F(AddMediaTest, AListedFileAddedAndUndoneRepeatedlyStaysInTheProject) {
  MakeTimeline({QZTRACK_AUDIO});
  QZMEDIA* listed = nullptr;
  ASSERT_EQ(Media_AddFileToList(wav.c_str(), project, &listed), S_OK);
  const int uses = project->mediaList.GetRefCount(listed);
  ASSERT_GT(uses, 0);
  const struct {
    const char* name;
    int32_t attached;
  } cases[] = {{"onto the focus track", 0}, {"appended on fresh tracks", kAddMediaAppend}};
  constexpr int kRounds = 3;
  for (const auto& c : cases) {
    for (int round = 0; round < kRounds; ++round) {
      SCOPED_TRACE(std::string(c.name) + ", round " + std::to_string(round));
      ASSERT_EQ(Add(wav, -1, c.attached), S_OK);
      EXPECT_EQ(project->mediaList.GetRefCount(listed), uses + 1) << "the event's use";
      UndoAndRefresh();
      QZMEDIA* still = nullptr;
      ASSERT_EQ(project->mediaList.FindByPath(wav.c_str(), &still), S_OK) << "the undo took the file out of the project";
      EXPECT_EQ(still, listed);
      EXPECT_EQ(project->mediaList.GetRefCount(listed), uses);
    }
  }
}
