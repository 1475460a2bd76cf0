// The event clipboard's stream form: every item kind written and read back,
// and damaged payloads refused.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "kernel/base/qzlist.h"
#include "kernel/mixer/qzmixer.h"
#include "kernel/tests/memorystream.h"
#include "media/medialist.h"
#include "media/mediapersist.h"
#include "media/mediarecord.h"
#include "model/core/envelope.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "timeline/view/clipboard/eventclipboard.h"
#include "timeline/view/tests/clipitems.h"
#include "model/lifecycle/projectlifecycle.h"

namespace {

constexpr int kEnvelopeKey = 305;
constexpr int64_t kEventClipboardStreamSecond = 10000000;
const wchar_t kTakePath[] = L"C:\\clips\\take one.wav";
const wchar_t kEventClipboardStreamGeneratedPath[] = L"C:\\generated\\tone.wav";

// Adds one envelope with two points a second apart. The first point's time is start itself, so
// times are absolute and not relative to the item; the round trip test relies on that.
HRESULT AddPoints(EnvelopeList* list, int64_t start, float first, float last) {
  tQZENVELOPE_PT points[2] = {};
  points[0].time = start;
  points[0].value = first;
  points[1].time = start + kEventClipboardStreamSecond;
  points[1].value = last;
  return EnvelopeList_Add(list, start, 0, 0.0f, 1.0f, 0.5f, kEnvelopeKey, 2, points);
}

using clip_test::Head;
using clip_test::ItemOf;
using test_streams::BytesOf;
using test_streams::StreamOf;

// The fixture holds one use of the medium in the global list. Takes made or read by the tests add
// their own uses, and TearDown checks that all of them were returned.
class EventClipboardStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    project = Project_Create(TRUE, 0);
    ASSERT_NE(project, nullptr);
    media = Media_Create(kTakePath);
    ASSERT_NE(media, nullptr);
    ASSERT_EQ(MediaList_GetGlobal()->AddRef(media, 1), S_OK);
    ASSERT_EQ(EventClipboard_CreateList(&list), S_OK);
  }
  void TearDown() override {
    EventClipboard_DestroyList(list);
    Project_Destroy(project, TRUE, TRUE);
    // Checked after the list and the project are gone, as either may still hold uses until then. A
    // higher count means an item kept its use, a lower one that a use was returned twice.
    EXPECT_EQ(MediaList_GetGlobal()->GetRefCount(media), 1) << "every item gave its media use back";
    MediaList_GetGlobal()->ReleaseEntry(media);
  }

  // A clip of every item kind: an audio event with a name, points and two
  // takes, a video event, a track's envelope item, a media item by path and
  // one carrying its whole (generated) media record.
  void FillClip() {
    ClipEventBody* audio = ClipEventBody_Create();
    ASSERT_NE(audio, nullptr);
    audio->audio.channelMode = 1002;
    audio->audio.pitch = 2.5;
    ASSERT_EQ(AddPoints(&audio->envelopes, 0, 0.25f, 0.75f), S_OK);
    QZTAKE pattern{};
    pattern.offset = 3 * kEventClipboardStreamSecond;
    pattern.length = 4 * kEventClipboardStreamSecond;
    pattern.firstChannel = 1;
    pattern.channelCount = 1;
    ASSERT_EQ(ClipEventBody_AddTake(audio, media, pattern, L"first take"), S_OK);
    // The same pattern is used again with a new offset. The first take must keep 3 s while the
    // second gets 9 s, so each take needs its own copy.
    pattern.offset = 9 * kEventClipboardStreamSecond;
    ASSERT_EQ(ClipEventBody_AddTake(audio, media, pattern, nullptr), S_OK);
    ClipEventHead head = Head(kClipItemEvent, 2, 1, 2 * kEventClipboardStreamSecond, 4 * kEventClipboardStreamSecond);
    // Selects the second take, as takes count from 0; a zero here could not be told from a field
    // that was lost.
    head.activeTake = 1;
    ASSERT_EQ(EventClipboard_AppendEventItemWithBody(list, head, L"dialogue", audio), S_OK);

    ClipEventBody* video = ClipEventBody_Create();
    ASSERT_NE(video, nullptr);
    video->video.rates[0] = 25.0;
    video->video.rates[1] = 0.5;
    video->video.switches = 0x11;
    video->video.undersample = 0.5;
    ASSERT_EQ(EventClipboard_AppendEventItemWithBody(list, Head(kClipItemEvent, 3, 0, 0, kEventClipboardStreamSecond), nullptr, video),
              S_OK);

    ClipEventBody* envelope = ClipEventBody_Create();
    ASSERT_NE(envelope, nullptr);
    envelope->ownerTag = kClipOwnerTrack;
    ASSERT_EQ(AddPoints(&envelope->envelopes, 6 * kEventClipboardStreamSecond, 0.1f, 0.9f), S_OK);
    // A track's item keeps its requested length in the rate's place.
    ClipEventHead envelopeHead = Head(kClipItemEnvelope, 2, 4, 6 * kEventClipboardStreamSecond, kEventClipboardStreamSecond);
    const int64_t requested = kEventClipboardStreamSecond;
    // Copies the eight bytes unchanged. A plain assignment would convert 10,000,000 to the double
    // 10000000.0, whose bits differ, and a reader taking the field as an integer would get another
    // number.
    memcpy(&envelopeHead.rate, &requested, sizeof(requested));
    ASSERT_EQ(EventClipboard_AppendEventItemWithBody(list, envelopeHead, nullptr, envelope), S_OK);

    ASSERT_EQ(EventClipboard_AppendMediaItem(list, kTakePath, 29.97), S_OK);
    QZMEDIA* generated = Media_Create(kEventClipboardStreamGeneratedPath);
    ASSERT_NE(generated, nullptr);
    generated->flags |= QZMEDIA_F_GENERATED;
    generated->SetComment(L"made here");
    // The function keeps no hold on the generated medium after this call; the item has it from
    // here on.
    ASSERT_EQ(EventClipboard_AppendWholeMediaItem(list, generated, TRUE), S_OK);
    // Added last so that it counts all five items, yet it is placed at index 0, where the reader
    // expects it.
    ASSERT_EQ(EventClipboard_AddHeader(list, 0, 0), S_OK);
  }

  // Writes whatever the member list points to at the moment, which lets a test save another list
  // by swapping the pointer.
  std::vector<uint8_t> Saved() {
    IStream* stream = StreamOf(nullptr, 0);
    EXPECT_EQ(EventClipboard_SaveToStream(list, stream), S_OK);
    std::vector<uint8_t> bytes = BytesOf(stream);
    stream->Release();
    return bytes;
  }

  // The stream holds exactly size bytes, so a shortened size makes the reader meet a real end of
  // data. Items read before a failure may remain in the target list, which the caller destroys in
  // either case.
  HRESULT Load(const uint8_t* bytes, size_t size, tQZLIST* into) {
    IStream* stream = StreamOf(bytes, size);
    const HRESULT hr = EventClipboard_LoadFromStream(project, into, stream);
    stream->Release();
    return hr;
  }

  QZPROJECT* project = nullptr;
  QZMEDIA* media = nullptr;
  tQZLIST* list = nullptr;
};

TEST_F(EventClipboardStreamTest, EveryItemKindRoundTrips) {
  FillClip();
  const std::vector<uint8_t> bytes = Saved();
  tQZLIST* back = nullptr;
  ASSERT_EQ(EventClipboard_CreateList(&back), S_OK);
  ASSERT_EQ(Load(bytes.data(), bytes.size(), back), S_OK);
  ASSERT_EQ(back->count, list->count);
  // Compares raw bytes, so every header field is covered without being named.
  EXPECT_EQ(memcmp(ItemOf<ClipHeader>(back, 0), ItemOf<ClipHeader>(list, 0), sizeof(ClipHeader)), 0);

  const ClipEventItem* audio = ItemOf<ClipEventItem>(back, 1);
  EXPECT_STREQ(audio->name, L"dialogue");
  EXPECT_EQ(audio->head.start, 2 * kEventClipboardStreamSecond);
  EXPECT_EQ(audio->head.length, 4 * kEventClipboardStreamSecond);
  // Position, event flags and fades are not set in this file; the expected values come from the
  // shared Head helper.
  EXPECT_EQ(audio->head.position, 5);
  EXPECT_EQ(audio->head.eventFlags, 0x3u);
  EXPECT_EQ(audio->head.fades[32], 7);
  EXPECT_EQ(audio->head.activeTake, 1);
  EXPECT_EQ(audio->head.takeCount, 2);
  ASSERT_NE(audio->body, nullptr);
  EXPECT_EQ(audio->body->audio.channelMode, 1002);
  EXPECT_DOUBLE_EQ(audio->body->audio.pitch, 2.5);
  const Envelope* points = EnvelopeList_Find(&audio->body->envelopes, kEnvelopeKey);
  ASSERT_NE(points, nullptr);
  // Must stop the test on failure, since the second point is read next.
  ASSERT_EQ(Envelope_PointCount(points), 2);
  EXPECT_FLOAT_EQ(Envelope_Points(points)[1].value, 0.75f);
  ASSERT_EQ(audio->body->takes.size(), 2u);
  EXPECT_EQ(audio->body->takes[0].media, media);  // rebound by path
  EXPECT_STREQ(audio->body->takes[0].name, L"first take");
  EXPECT_EQ(audio->body->takes[0].pattern.offset, 3 * kEventClipboardStreamSecond);
  EXPECT_EQ(audio->body->takes[0].pattern.length, 4 * kEventClipboardStreamSecond);
  EXPECT_EQ(audio->body->takes[0].pattern.firstChannel, 1);
  EXPECT_EQ(audio->body->takes[1].pattern.offset, 9 * kEventClipboardStreamSecond);
  // A take without a name comes back with a null pointer, not with an empty string.
  EXPECT_EQ(audio->body->takes[1].name, nullptr);

  const ClipEventItem* video = ItemOf<ClipEventItem>(back, 2);
  EXPECT_EQ(video->name, nullptr);
  EXPECT_DOUBLE_EQ(video->body->video.rates[0], 25.0);
  EXPECT_DOUBLE_EQ(video->body->video.rates[1], 0.5);
  EXPECT_EQ(video->body->video.switches, 0x11u);
  EXPECT_DOUBLE_EQ(video->body->video.undersample, 0.5);

  const ClipEventItem* envelope = ItemOf<ClipEventItem>(back, 3);
  EXPECT_EQ(envelope->head.kind, kClipItemEnvelope);
  EXPECT_EQ(envelope->head.sourceTrack, 4);
  const Envelope* range = EnvelopeList_Find(&envelope->body->envelopes, kEnvelopeKey);
  ASSERT_NE(range, nullptr);
  EXPECT_EQ(Envelope_Points(range)[0].time, 6 * kEventClipboardStreamSecond);  // absolute
  EXPECT_EQ(envelope->body->ownerTag, kClipOwnerTrack);

  const ClipMediaItem* byPath = ItemOf<ClipMediaItem>(back, 4);
  EXPECT_EQ(byPath->flags, kClipMediaByPath);
  EXPECT_STREQ(byPath->path, kTakePath);
  EXPECT_DOUBLE_EQ(byPath->frameRate, 29.97);
  const ClipMediaItem* whole = ItemOf<ClipMediaItem>(back, 5);
  EXPECT_EQ(whole->flags, kClipMediaWhole);
  ASSERT_NE(whole->media, nullptr);
  // The record was built from the stream and belongs to the item, unlike a take's medium, which is
  // looked up by path among those already listed.
  EXPECT_TRUE(whole->ownsMedia);
  EXPECT_STREQ(static_cast<QZMEDIA*>(whole->media)->path, kEventClipboardStreamGeneratedPath);
  ASSERT_NE(static_cast<QZMEDIA*>(whole->media)->comment, nullptr);
  EXPECT_STREQ(static_cast<QZMEDIA*>(whole->media)->comment, L"made here");

  // Written again, the read list gives the same bytes.
  tQZLIST* first = list;
  // Saved writes the member list, so the read list is swapped in for one call. It is put back
  // before back is destroyed; otherwise TearDown would destroy the same list again and leak the
  // first one.
  list = back;
  // Equal bytes also cover fields that were not compared one by one above.
  EXPECT_EQ(Saved(), bytes);
  list = first;
  EventClipboard_DestroyList(back);
}

TEST_F(EventClipboardStreamTest, EnvelopeItemsComeBackWithTheirOwner) {
  struct Case {
    const char* name;
    int32_t type, track;
    bool requestedLength;  // a track's item keeps its requested length where others keep a rate of 1.0
    int32_t owner;
    int32_t busKind;  // a bus's kind, carried by its items
  };
  // The owner has to be told apart by small differences. The first video track and the video bus
  // agree in type, track and bus kind and differ in the rate field: an integer length against 1.0.
  // The audio track and the master bus share type 2 and track 0, but the bus carries its kind.
  const Case cases[] = {
      {"the first video track", 3, 0, true, kClipOwnerTrack, 0},
      {"an audio track", 2, 0, true, kClipOwnerTrack, 0},
      {"the video bus", 3, 0, false, kClipOwnerVideoBus, 0},
      {"bus B", 2, 2, false, kClipOwnerBus, kMixerBus},
      {"the master bus", 2, 0, false, kClipOwnerBus, kMixerMaster},
  };
  for (const Case& k : cases) {
    // Also removes the previous case's header, so the list ends up with one header and one item,
    // the count of 2 expected after reading.
    EventClipboard_Clear(list);
    ClipEventBody* body = ClipEventBody_Create();
    ASSERT_NE(body, nullptr);
    body->ownerTag = k.owner;
    ASSERT_EQ(AddPoints(&body->envelopes, 2 * kEventClipboardStreamSecond, 0.1f, 0.9f), S_OK);
    // The bus kind is set in the body and in the head; the check after reading looks at the
    // body's.
    body->ownerBusKind = k.busKind;
    ClipEventHead head = Head(kClipItemEnvelope, k.type, k.track, 2 * kEventClipboardStreamSecond, kEventClipboardStreamSecond);
    head.busKind = k.busKind;
    if (k.requestedLength) {
      // Three seconds against the item's own length of one, so the two lengths cannot be mistaken
      // for each other.
      const int64_t requested = 3 * kEventClipboardStreamSecond;
      memcpy(&head.rate, &requested, sizeof(requested));
    }
    ASSERT_EQ(EventClipboard_AppendEventItemWithBody(list, head, nullptr, body), S_OK) << k.name;
    ASSERT_EQ(EventClipboard_AddHeader(list, 0, 0), S_OK) << k.name;
    const std::vector<uint8_t> bytes = Saved();
    tQZLIST* back = nullptr;
    ASSERT_EQ(EventClipboard_CreateList(&back), S_OK);
    ASSERT_EQ(Load(bytes.data(), bytes.size(), back), S_OK) << k.name;
    ASSERT_EQ(back->count, 2) << k.name;
    EXPECT_EQ(ItemOf<ClipEventItem>(back, 1)->body->ownerTag, k.owner) << k.name;
    EXPECT_EQ(ItemOf<ClipEventItem>(back, 1)->body->ownerBusKind, k.busKind) << k.name;
    EventClipboard_DestroyList(back);
  }
}

TEST_F(EventClipboardStreamTest, LongNamesAreCutAndAnItemWithoutBodyStillTravels) {
  const std::wstring longName(600, L'n');
  // Both items are appended without a body, so this also covers an item that has no takes,
  // envelopes or settings to write.
  ASSERT_EQ(EventClipboard_AppendEventItem(list, Head(kClipItemEvent, 2, 0, 0, kEventClipboardStreamSecond), longName.c_str()), S_OK);
  ASSERT_EQ(EventClipboard_AppendEventItem(list, Head(kClipItemEvent, 3, 1, 0, kEventClipboardStreamSecond), L"after"), S_OK);
  ASSERT_EQ(EventClipboard_AddHeader(list, 0, 0), S_OK);
  const std::vector<uint8_t> bytes = Saved();
  tQZLIST* back = nullptr;
  ASSERT_EQ(EventClipboard_CreateList(&back), S_OK);
  ASSERT_EQ(Load(bytes.data(), bytes.size(), back), S_OK);
  ASSERT_EQ(back->count, 3);
  // The name is cut to QZEVENT_NAME_MAX + 1 characters, not counting the terminator.
  EXPECT_EQ(wcslen(ItemOf<ClipEventItem>(back, 1)->name), static_cast<size_t>(QZEVENT_NAME_MAX + 1));
  EXPECT_STREQ(ItemOf<ClipEventItem>(back, 2)->name, L"after");  // the rest of the long name was skipped
  EventClipboard_DestroyList(back);
}

// Cut short anywhere, the payload is refused; damaged anywhere, it is
// either refused with an error or read whole, never read past its end.
TEST_F(EventClipboardStreamTest, DamagedPayloadsAreRefused) {
  FillClip();
  const std::vector<uint8_t> bytes = Saved();
  // Ensures enough cuts for the count below. With 1001 bytes, the first 200 cuts go byte by byte
  // and steps of 7 from 200 add 115 more, 315 in all, above the 300 required.
  ASSERT_GT(bytes.size(), 1000u);
  int refusedCuts = 0;
  for (size_t cut = 0; cut < bytes.size(); cut += (cut < 200 ? 1 : 7)) {
    tQZLIST* back = nullptr;
    ASSERT_EQ(EventClipboard_CreateList(&back), S_OK);
    const HRESULT hr = Load(bytes.data(), cut, back);
    EXPECT_TRUE(FAILED(hr)) << "cut at " << cut << " gave " << std::hex << hr;
    // At least the last item is incomplete at every cut, so the read list has to be shorter than
    // the one written.
    EXPECT_LT(back->count, list->count) << "cut at " << cut;
    refusedCuts += FAILED(hr);
    EventClipboard_DestroyList(back);
  }
  EXPECT_GT(refusedCuts, 300);

  // The words that steer reading: kinds, counts and lengths.
  const size_t audioHead = sizeof(ClipHeader);
  const struct {
    const char* what;
    size_t offset;
    int32_t value;
  } structural[] = {
      {"header kind", 0, 47},
      {"item kind", audioHead, 52},
      {"negative take count", audioHead + 132, -1},
      {"negative name length", audioHead + 136, -4},
      {"name past the end", audioHead + 136, 0x7ffffff0},
  };
  // Each row overwrites one word in a fresh copy, so a refusal can be put down to that word. The
  // last two rows try both ends of the name length: below zero, and positive but far beyond the
  // payload, which must be caught before the length is used to allocate or skip.
  for (const auto& c : structural) {
    std::vector<uint8_t> damaged = bytes;
    memcpy(&damaged[c.offset], &c.value, sizeof(c.value));
    tQZLIST* back = nullptr;
    ASSERT_EQ(EventClipboard_CreateList(&back), S_OK);
    EXPECT_TRUE(FAILED(Load(damaged.data(), damaged.size(), back))) << c.what;
    EventClipboard_DestroyList(back);
  }

  // Fixed seeds make every run damage the same bytes, and the seed and round in a message are
  // enough to repeat a failure. Twenty seeds with 20 rounds each give 400 damaged payloads.
  const uint32_t seeds[] = {1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144, 233, 377, 610, 987, 1597, 2584, 4181, 6765, 10946};
  for (uint32_t seed : seeds) {
    std::mt19937 random(seed);
    for (int round = 0; round < 20; ++round) {
      std::vector<uint8_t> damaged = bytes;
      const int flips = 1 + static_cast<int>(random() % 8);
      // The mask runs from 1 to 255 and so changes the byte it hits; a zero mask would leave it as
      // it was. Two hits on the same byte can still cancel each other.
      for (int f = 0; f < flips; ++f) damaged[random() % damaged.size()] ^= static_cast<uint8_t>(1 + random() % 255);
      tQZLIST* back = nullptr;
      ASSERT_EQ(EventClipboard_CreateList(&back), S_OK);
      const HRESULT hr = Load(damaged.data(), damaged.size(), back);
      // Damage to a plain value, such as an offset, leaves the structure readable, so success is
      // allowed. The list must then agree with the count in its own header, which may itself have
      // been changed.
      if (SUCCEEDED(hr)) {
        ASSERT_GT(back->count, 0) << "seed " << seed << " round " << round;
        EXPECT_EQ(back->count, ItemOf<ClipHeader>(back, 0)->itemCount + 1) << "seed " << seed << " round " << round;
      } else {
        // The bound comes from the original list, since the damaged header may be wrong or absent.
        // With an item count of 5 it allows at most 6 entries, no more than the full clip.
        EXPECT_LT(back->count, ItemOf<ClipHeader>(list, 0)->itemCount + 2) << "seed " << seed << " round " << round;
      }
      EventClipboard_DestroyList(back);
    }
  }
}

TEST_F(EventClipboardStreamTest, WritingRefusesWhatItCannotWrite) {
  EXPECT_EQ(EventClipboard_SaveToStream(list, nullptr), E_FAIL);
  IStream* stream = StreamOf(nullptr, 0);
  EXPECT_EQ(EventClipboard_SaveToStream(list, stream), E_FAIL);  // empty
  int32_t unknown = 77;
  // The header gives the writer one valid item to write first, so the failure falls on the second.
  ASSERT_EQ(EventClipboard_AddHeader(list, 0, 0), S_OK);
  // The kind is read from the front of an item, so a lone int32_t is enough to pose as one. The
  // writer must reject it by kind before reading any further, as there is nothing behind it.
  auto* odd = new int32_t(unknown);
  void* item = odd;
  ASSERT_EQ(QzList_InsertList(list, -1, &item, 1), S_OK);
  EXPECT_EQ(EventClipboard_SaveToStream(list, stream), E_FAIL);
  // The earlier refusal of the empty list wrote nothing, so the position equals one header: the
  // valid item stays written and the failed one leaves no bytes counted.
  EXPECT_EQ(Stream_Tell(stream), static_cast<int64_t>(sizeof(ClipHeader)));  // back where the item began
  // Taken out of the list before it is freed, so TearDown does not meet a dangling pointer or
  // treat the bare integer as a clip item.
  QzList_DeleteList(list, list->count - 1, 1, 0);
  delete odd;
  stream->Release();
  // Reading reports null arguments as E_INVALIDARG, where writing to a null stream gives E_FAIL.
  EXPECT_EQ(EventClipboard_LoadFromStream(nullptr, list, nullptr), E_INVALIDARG);
}

}  // namespace
