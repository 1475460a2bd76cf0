// The media a clip carries between instances and clips made from media
// descriptions: media items added once per medium, another instance's
// generated media copied and frame rates applied on reading, and the video
// and audio items a media copy makes (split, channel word, rate).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/base/qzlist.h"
#include "kernel/tests/memorystream.h"
#include "media/medialist.h"
#include "media/mediaopen.h"
#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/eventgroups.h"
#include "model/core/track.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "timeline/edit/clipboard/clipboardmedia.h"
#include "timeline/edit/clipboard/eventcopy.h"
#include "timeline/view/clipboard/eventclipboard.h"
#include "timeline/view/clipboard/eventclipboardmedia.h"
#include "timeline/view/tests/clipitems.h"
#include "timeline/view/tests/stripfixture.h"

namespace {

// Times count units of 100 ns, so one second is 10,000,000.
constexpr int64_t kSecond = 10000000;
const wchar_t kGeneratedPath[] = L"META:\\Video Generator\\{6B2E9A40-3C1D-4F7E-8A25-1E0C9D4B7F12} (907)";
const wchar_t kSequencePath[] = L"C:\\stills\\frame 0001.png";
const wchar_t kSoundPath[] = L"C:\\clips\\stereo take.wav";

using clip_test::Head;
using clip_test::ItemOf;

// Reads the kind from the front of each item, whatever its type, and adds the comparison's 0 or 1.
int CountKind(const tQZLIST* list, int32_t kind) {
  int n = 0;
  for (int i = 0; i < list->count; ++i) n += *static_cast<const int32_t*>(*QzList_Item<void*>(list, i)) == kind;
  return n;
}

// Holds one use of three media in the global list: a generated one, an image sequence with a set
// frame rate and a two-channel sound. They differ in what a clip has to carry for them: a whole
// record, a rate, or nothing beyond the path.
class ClipboardMediaTest : public strip_test::StripTest {
 protected:
  void SetUp() override {
    StripTest::SetUp();
    MediaList* global = MediaList_GetGlobal();
    ASSERT_EQ(Media_Create(kGeneratedPath, nullptr, &generated_, nullptr, 0), S_OK);
    // The tests depend on this flag, which comes from creating the medium by its path; the other
    // two media are put together by hand.
    ASSERT_TRUE(generated_->flags & QZMEDIA_F_GENERATED);
    ASSERT_EQ(global->AddRef(generated_, 1), S_OK);
    // A medium whose frame rate the program sets (an image sequence's).
    sequence_ = Media_Create(kSequencePath);
    sequence_->flags |= QZMEDIA_F_WHOLE;
    sequence_->AddStream(kMediaStreamVideo, 4 * kSecond)->frameRate = 24.0;
    ASSERT_EQ(global->AddRef(sequence_, 1), S_OK);
    sound_ = Media_Create(kSoundPath);
    sound_->AddStream(kMediaStreamAudio, 6 * kSecond)->channels = 2;
    ASSERT_EQ(global->AddRef(sound_, 1), S_OK);
    ASSERT_EQ(EventClipboard_CreateList(&clip_), S_OK);
    // The preference is global to the process and a test below changes it, so TearDown puts it
    // back for the tests that follow.
    saved_ = g_appPrefs.editing.monoClipsByChannelWord;
  }
  // The order matters: both clips go before the media their takes point to, and the system
  // clipboard is emptied while the window still exists. The fixture's own media uses are given
  // back last, after the base class has torn down its part.
  void TearDown() override {
    g_appPrefs.editing.monoClipsByChannelWord = saved_;
    EventClipboard_DestroyList(clip_);
    EventClipboard_ReleaseAll();
    if (OpenClipboard(window)) {
      EmptyClipboard();
      CloseClipboard();
    }
    StripTest::TearDown();
    for (QZMEDIA* m : {generated_, sequence_, sound_}) MediaList_GetGlobal()->ReleaseEntry(m);
  }
  // An event item with one take on the medium.
  void AddEvent(QZMEDIA* media, int32_t type, int32_t track, int64_t start) {
    ClipEventBody* body = ClipEventBody_Create();
    QZTAKE pattern{};
    pattern.length = kSecond;
    ASSERT_EQ(ClipEventBody_AddTake(body, media, pattern, nullptr), S_OK);
    ASSERT_EQ(EventClipboard_AppendEventItemWithBody(clip_, Head(kClipItemEvent, type, track, start, kSecond), nullptr,
                                                     body),
              S_OK);
  }
  // Stores the bare pointer without adding a use, so the medium must outlive the description. The
  // fixture's media do.
  static QZTAKE Description(QZMEDIA* media, int64_t length) {
    QZTAKE take{};
    take.media = media;
    take.length = length;
    return take;
  }
  // The clip written and read back as another instance reads it.
  tQZLIST* ReadBack() {
    IStream* stream = test_streams::StreamOf(nullptr, 0);
    EXPECT_EQ(EventClipboard_SaveToStream(clip_, stream), S_OK);
    LARGE_INTEGER zero{};
    // Writing leaves the position at the end of the stream; without the rewind the reader would
    // find no bytes.
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    tQZLIST* read = nullptr;
    EXPECT_EQ(EventClipboard_CreateList(&read), S_OK);
    EXPECT_EQ(EventClipboard_LoadFromStream(project, read, stream), S_OK);
    stream->Release();
    return read;
  }
  QZMEDIA* generated_ = nullptr;
  QZMEDIA* sequence_ = nullptr;
  QZMEDIA* sound_ = nullptr;
  tQZLIST* clip_ = nullptr;
  int32_t saved_ = 0;
};

TEST_F(ClipboardMediaTest, ACopyCarriesEachGeneratedMediumWholeAndEachCarriedRateOnce) {
  AddEvent(generated_, 3, 0, 0);
  AddEvent(generated_, 3, 0, 2 * kSecond);
  AddEvent(sequence_, 3, 1, 0);
  AddEvent(sound_, 2, 2, 0);  // a file medium travels by its path alone
  ASSERT_EQ(EventClipboard_AddMediaRecords(clip_), S_OK);
  // Added after the media records so that its item count includes them.
  ASSERT_EQ(EventClipboard_AddHeader(clip_, 0, 0), S_OK);
  // Four events give two media items: the generated medium once though two events use it, the
  // sequence once for its rate, and none for the sound.
  ASSERT_EQ(CountKind(clip_, kClipItemMedia), 2);
  // One header, four events and two media items make 7 entries, of which the header counts the
  // other 6.
  EXPECT_EQ(ItemOf<ClipHeader>(clip_, 0)->itemCount, clip_->count - 1) << "media items are counted";
  const ClipMediaItem* whole = EventClipboard_FindMediaItem(clip_, kGeneratedPath);
  ASSERT_NE(whole, nullptr);
  EXPECT_NE(whole->media, generated_) << "a snapshot, not the project's record";
  EXPECT_TRUE(whole->ownsMedia);
  // Media items follow the events in the order their media are first used: the header is at 0,
  // events at 1 to 4, the generated medium at 5 and the sequence at 6.
  const ClipMediaItem* rate = ItemOf<ClipMediaItem>(clip_, 6);
  EXPECT_EQ(rate->flags, kClipMediaByPath);
  EXPECT_STREQ(rate->path, kSequencePath);
  EXPECT_EQ(rate->frameRate, 24.0);
}

TEST_F(ClipboardMediaTest, ReadingAnotherInstancesClipCopiesItsGeneratedMediaAndAppliesItsRates) {
  AddEvent(generated_, 3, 0, 0);
  AddEvent(generated_, 3, 1, 0);
  AddEvent(sequence_, 3, 2, 0);
  ASSERT_EQ(EventClipboard_AddMediaRecords(clip_), S_OK);
  ASSERT_EQ(EventClipboard_AddHeader(clip_, 0, 0), S_OK);
  tQZLIST* read = ReadBack();
  // This instance has the sequence at another rate.
  sequence_->FindStream(kMediaStreamVideo)->SetFrameRate(30.0);
  sequence_->flags &= ~QZMEDIA_F_RATEAPPLIED;
  ASSERT_EQ(EventClipboard_ResolveMedia(read), S_OK);
  const QZMEDIA* first = ItemOf<ClipEventItem>(read, 1)->body->takes[0].media;
  const QZMEDIA* second = ItemOf<ClipEventItem>(read, 2)->body->takes[0].media;
  EXPECT_NE(first, generated_);
  // Two events that shared a medium in the source must share one copy here, not get one each.
  EXPECT_EQ(first, second);
  EXPECT_TRUE(first->flags & QZMEDIA_F_GENERATED);
  // The original is still listed under its path, so the copy needs a path of its own to be found
  // by FindByPath.
  EXPECT_STRNE(first->path, kGeneratedPath);
  QZMEDIA* listed = nullptr;
  EXPECT_EQ(MediaList_GetGlobal()->FindByPath(first->path, &listed), S_OK);
  EXPECT_EQ(listed, first);
  // A medium known by path is not copied: the event is bound to the record already listed, and
  // that record takes the clip's rate.
  EXPECT_EQ(ItemOf<ClipEventItem>(read, 3)->body->takes[0].media, sequence_);
  EXPECT_EQ(sequence_->FindStream(kMediaStreamVideo)->frameRate, 24.0);
  EXPECT_TRUE(sequence_->flags & QZMEDIA_F_RATEAPPLIED);
  EventClipboard_DestroyList(read);
  // A clip without media items has nothing to resolve.
  tQZLIST* plain = nullptr;
  ASSERT_EQ(EventClipboard_CreateList(&plain), S_OK);
  // S_FALSE also passes SUCCEEDED, so a caller that must know whether anything was resolved has to
  // compare with S_OK.
  EXPECT_EQ(EventClipboard_ResolveMedia(plain), S_FALSE);
  EventClipboard_DestroyList(plain);
  EXPECT_EQ(EventClipboard_ResolveMedia(nullptr), E_INVALIDARG);
}

TEST_F(ClipboardMediaTest, ClipsOfMediaDescriptionsTakeTheirTracksGroupsChannelsAndRate) {
  const QZTAKE video = Description(sequence_, 4 * kSecond);
  const QZTAKE audio = Description(sound_, 6 * kSecond);
  // One event item expected in the clip. The channel word is compared for audio items alone, so
  // its value in the video rows has no effect.
  struct Expect {
    int32_t type, track, group;
    int64_t length;
    uint16_t firstChannel, channelCount;
    int32_t channelWord;
  };
  // A null description leaves that side out. Video and audio together share group 0, while clips
  // of one type have group -1, even when split in two. Length is divided by the rate: 4 s at 2.0
  // gives 2 s. Splitting the two-channel sound makes one item per channel on successive tracks,
  // marked either by first channel 0 or 1 with a count of 1, or, with the preference on, by
  // channel words 1002 and 1001 with the pattern left at 0, 0.
  const struct {
    const char* name;
    const QZTAKE *audio, *video;
    double rate;
    BOOL split;
    int32_t byChannelWord;
    std::vector<Expect> items;
  } cases[] = {
      {"video and audio in one group", &audio, &video, 1.0, FALSE, 0,
       {{3, 0, 0, 4 * kSecond, 0, 0, 1000}, {2, 1, 0, 6 * kSecond, 0, 0, 1000}}},
      {"audio alone on the first track", &audio, nullptr, 1.0, FALSE, 0, {{2, 0, -1, 6 * kSecond, 0, 0, 1000}}},
      {"video alone", nullptr, &video, 1.0, FALSE, 0, {{3, 0, -1, 4 * kSecond, 0, 0, 1000}}},
      {"at twice the rate half as long", nullptr, &video, 2.0, FALSE, 0, {{3, 0, -1, 2 * kSecond, 0, 0, 1000}}},
      {"split: one channel a track", &audio, &video, 1.0, TRUE, 0,
       {{3, 0, 0, 4 * kSecond, 0, 0, 1000}, {2, 1, 0, 6 * kSecond, 0, 1, 1000}, {2, 2, 0, 6 * kSecond, 1, 1, 1000}}},
      {"split by the channel word", &audio, nullptr, 1.0, TRUE, 1,
       {{2, 0, -1, 6 * kSecond, 0, 0, 1002}, {2, 1, -1, 6 * kSecond, 0, 0, 1001}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_appPrefs.editing.monoClipsByChannelWord = c.byChannelWord;
    // The clip is not cleared between cases, so this call must replace what the previous case
    // left; the count check would show any remains.
    ASSERT_EQ(EventClipboard_SetFromMedia(clip_, c.audio, c.video, c.rate, c.split), S_OK);
    // The extra one is the header at index 0, which also shifts every item index below by one.
    ASSERT_EQ(clip_->count, static_cast<int>(c.items.size()) + 1);
    EXPECT_EQ(ItemOf<ClipHeader>(clip_, 0)->kind, kClipItemHeader);
    for (size_t i = 0; i < c.items.size(); ++i) {
      const ClipEventItem* item = ItemOf<ClipEventItem>(clip_, static_cast<int>(i) + 1);
      const Expect& e = c.items[i];
      EXPECT_EQ(item->head.mediaType, e.type) << "item " << i;
      EXPECT_EQ(item->head.sourceTrack, e.track) << "item " << i;
      EXPECT_EQ(item->head.group, e.group) << "item " << i;
      EXPECT_EQ(item->head.length, e.length) << "item " << i;
      EXPECT_EQ(item->head.rate, c.rate) << "item " << i;
      EXPECT_EQ(item->head.eventFlags, Event_GetDefaultFlags(e.type)) << "item " << i;
      ASSERT_EQ(item->body->takes.size(), 1u);
      EXPECT_EQ(item->body->takes[0].pattern.firstChannel, e.firstChannel) << "item " << i;
      EXPECT_EQ(item->body->takes[0].pattern.channelCount, e.channelCount) << "item " << i;
      if (e.type == 2) EXPECT_EQ(item->body->audio.channelMode, e.channelWord) << "item " << i;
    }
  }
  // With neither description the call still empties the clip, which held the last case's three
  // entries until now.
  EXPECT_EQ(EventClipboard_SetFromMedia(clip_, nullptr, nullptr, 1.0, FALSE), S_FALSE);
  EXPECT_EQ(clip_->count, 0);
}

TEST_F(ClipboardMediaTest, CopyingMediaPublishesAClipThatPastesAsGroupedEvents) {
  const QZTAKE video = Description(sequence_, 4 * kSecond);
  const QZTAKE audio = Description(sound_, 4 * kSecond);
  EXPECT_EQ(EventClipboard_CopyMedia(ctx, nullptr, nullptr), S_FALSE);
  // Here video comes before audio, the reverse of EventClipboard_SetFromMedia; both are the same
  // pointer type, so the compiler would not notice a swap.
  ASSERT_EQ(EventClipboard_CopyMediaPair(ctx, &video, &audio), S_OK);
  EXPECT_EQ(GetClipboardOwner(), window);
  EXPECT_TRUE(IsClipboardFormatAvailable(EventClipboard_MetaFormat()));
  // The header, the video item and the audio item.
  ASSERT_EQ(EventClipboard_List()->count, 3);
  // The paste lands at the cursor. Both clip events start at 0, so both must come out at 5 s.
  TrackView_MoveCursor(ctx, 5 * kSecond, 0);
  ASSERT_EQ(TrackView_Paste(ctx, 0, 1), S_OK);
  ASSERT_EQ(project->tracks->count, 2);
  const QZTRACK* top = *QzList_Item<QZTRACK*>(project->tracks, 0);
  const QZTRACK* below = *QzList_Item<QZTRACK*>(project->tracks, 1);
  // The clip's source tracks 0 and 1 become a video track with an audio track below it.
  EXPECT_EQ(top->type, QZTRACK_VIDEO);
  EXPECT_EQ(below->type, QZTRACK_AUDIO);
  ASSERT_EQ(top->events->count, 1);
  ASSERT_EQ(below->events->count, 1);
  const QZEVENT* picture = *QzList_Item<QZEVENT*>(top->events, 0);
  const QZEVENT* sound = *QzList_Item<QZEVENT*>(below->events, 0);
  EXPECT_EQ(picture->start, 5 * kSecond);
  EXPECT_EQ(sound->start, 5 * kSecond);
  EXPECT_EQ(Event_GetTake(picture, 0)->media, sequence_);
  EXPECT_EQ(Event_GetTake(sound, 0)->media, sound_);
  int position = 0;
  const QZEVENTGROUP* group = Project_FindGroupOfEvent(project, &position, picture);
  ASSERT_NE(group, nullptr);
  // The search takes its position by address and may move it, so it is set back to 0 before the
  // second event is looked up from the beginning.
  position = 0;
  EXPECT_EQ(Project_FindGroupOfEvent(project, &position, sound), group);
}

}  // namespace
