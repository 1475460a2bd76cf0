// The event clipboard's records: header, summary, sort order, the meta-data
// record and the stream form of headers and media items.
#include <gtest/gtest.h>

#include "kernel/base/qzlist.h"
#include "model/core/project.h"
#include "timeline/view/clipboard/eventclipboard.h"
#include "model/lifecycle/projectlifecycle.h"

namespace {

// Passes the five values a test cares about and starts from a value-initialised head, so no field
// holds stack leftovers. Rate is set apart to 1.0, normal speed.
ClipEventHead Head(int32_t kind, int32_t type, int32_t track, int64_t start, int64_t length) {
  ClipEventHead head{};
  head.kind = kind;
  head.mediaType = type;
  head.sourceTrack = track;
  head.start = start;
  head.length = length;
  head.rate = 1.0;
  return head;
}

// The list is made afresh for each test and destroyed with it. The project is made when a test
// first asks for it, and TearDown destroys it after the list.
class EventClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(EventClipboard_CreateList(&list), S_OK); }
  void TearDown() override {
    EventClipboard_DestroyList(list);
    if (project) Project_Destroy(project, TRUE, TRUE);
  }
  // List slots hold item pointers, so the first dereference gives the item and the second its
  // leading int32_t. Header, event and media items all begin with their kind, which is why this
  // works without knowing the item's type.
  int32_t KindAt(int i) const { return **QzList_Item<int32_t*>(list, i); }
  QZPROJECT* Project() {
    if (!project) project = Project_Create(TRUE, 0);
    return project;
  }
  tQZLIST* list = nullptr;
  QZPROJECT* project = nullptr;
};

TEST_F(EventClipboardTest, HeaderSummarisesTheItems) {
  ASSERT_EQ(EventClipboard_AppendEventItem(list, Head(kClipItemEvent, 3, 5, 400, 100), L"clip"), S_OK);
  ASSERT_EQ(EventClipboard_AppendEventItem(list, Head(kClipItemEvent, 2, 2, 100, 50), nullptr), S_OK);
  ASSERT_EQ(EventClipboard_AppendMediaItem(list, L"C:\\media\\a.wav", 0.0), S_OK);
  ClipSummary computed;
  // With no header the summary is worked out from the events. Tracks 5 and 2 give first track 2
  // and span 5 - 2 + 1 = 4; ranges 400..500 and 100..150 give start 100 and length 500 - 100 =
  // 400. The media item has no place on the timeline and changes none of this.
  EventClipboard_Summarize(list, &computed);
  EXPECT_EQ(computed.header, nullptr);
  EXPECT_EQ(computed.firstTrack, 2);
  EXPECT_EQ(computed.trackSpan, 4);
  EXPECT_EQ(computed.start, 100);
  EXPECT_EQ(computed.length, 400);
  // A range of 0, 0 stands for no time selection, so the header takes over the range worked out
  // from the events.
  ASSERT_EQ(EventClipboard_AddHeader(list, 0, 0), S_OK);
  ClipSummary s;
  EventClipboard_Summarize(list, &s);
  ASSERT_NE(s.header, nullptr);
  EXPECT_EQ(s.header->itemCount, 3);  // media items count as well
  EXPECT_EQ(s.firstTrack, 2);
  EXPECT_EQ(s.trackSpan, 4);
  EXPECT_EQ(s.contentKind, kClipItemEvent);
  EXPECT_EQ(s.start, 100);
  EXPECT_EQ(s.length, 400);
  // A copied time selection gives the clip its range; a second header replaces the first.
  ASSERT_EQ(EventClipboard_AddHeader(list, 50, 1000), S_OK);
  // Three items and one header; a count of 5 would mean the earlier header had stayed in the list.
  EXPECT_EQ(list->count, 4);
  EventClipboard_Summarize(list, &s);
  EXPECT_EQ(s.start, 50);
  EXPECT_EQ(s.length, 1000);
  EXPECT_TRUE(EventClipboard_HasSeveralSourceTracks(list));
}

TEST_F(EventClipboardTest, ContentKindAndEmptyLists) {
  struct Case {
    int events, envelopes;
    int32_t kind;
  };
  // An envelope kind is reported when the clip is one envelope and nothing else. Two envelopes, an
  // envelope beside an event, and an empty list all report the event kind.
  const Case cases[] = {{0, 1, kClipItemEnvelope}, {0, 2, kClipItemEvent}, {1, 1, kClipItemEvent},
                        {1, 0, kClipItemEvent}, {0, 0, kClipItemEvent}};
  for (const Case& c : cases) {
    // One list serves all cases, so it is emptied first; otherwise the counts of the previous row
    // would add to this one.
    EventClipboard_Clear(list);
    for (int i = 0; i < c.events; ++i) EventClipboard_AppendEventItem(list, Head(kClipItemEvent, 2, 1, 0, 10), nullptr);
    for (int i = 0; i < c.envelopes; ++i)
      EventClipboard_AppendEventItem(list, Head(kClipItemEnvelope, 2, 1, 0, 10), nullptr);
    ClipSummary s;
    EventClipboard_Summarize(list, &s);
    EXPECT_EQ(s.contentKind, c.kind) << c.events << " " << c.envelopes;
    // An empty list must give zeros, not the leftovers of a search for the smallest start or
    // track.
    if (c.events + c.envelopes == 0) {
      EXPECT_EQ(s.start, 0);
      EXPECT_EQ(s.trackSpan, 0);
    }
  }
  // The event call refuses the media kind, because a media item has another layout and goes in
  // through EventClipboard_AppendMediaItem.
  EXPECT_EQ(EventClipboard_AppendEventItem(list, Head(kClipItemMedia, 2, 1, 0, 10), nullptr), E_INVALIDARG);
}

TEST_F(EventClipboardTest, SortKeepsTracksTogetherAndKindsInOrder) {
  // The media item goes in first and the header last, and track 3 before track 1, so the order
  // checked below has to come from the sort.
  EventClipboard_AppendMediaItem(list, L"m", 0.0);
  EventClipboard_AppendEventItem(list, Head(kClipItemEnvelope, 2, 3, 0, 10), nullptr);
  EventClipboard_AppendEventItem(list, Head(kClipItemEvent, 2, 1, 0, 10), nullptr);
  EventClipboard_AppendEventItem(list, Head(kClipItemEvent, 2, 3, 0, 10), nullptr);
  ASSERT_EQ(EventClipboard_AddHeader(list, 0, 0), S_OK);
  ASSERT_EQ(QzList_Sort(list, nullptr, ClipItem_Compare), S_OK);
  EXPECT_EQ(KindAt(0), kClipItemHeader);
  EXPECT_EQ(KindAt(4), kClipItemMedia);
  int32_t last = -1;
  for (int i = 1; i < 4; ++i) {
    // Reading the item as a ClipEventItem is valid here because the header and the media item were
    // just found at the two ends, leaving events and envelopes at 1 to 3.
    const int32_t track = (*QzList_Item<ClipEventItem*>(list, i))->head.sourceTrack;
    EXPECT_GE(track, last);
    last = track;
  }
}

TEST_F(EventClipboardTest, MetaDataCountsRunsAndEventKinds) {
  EventClipboard_AppendEventItem(list, Head(kClipItemEvent, 3, 0, 0, 10), nullptr);
  EventClipboard_AppendEventItem(list, Head(kClipItemEvent, 2, 1, 0, 10), nullptr);
  EventClipboard_AppendEventItem(list, Head(kClipItemEvent, 2, 1, 0, 10), nullptr);
  EventClipboard_AppendMediaItem(list, L"m", 0.0);
  EventClipboard_AddHeader(list, 0, 0);
  ClipMetaData meta;
  EventClipboard_BuildMetaData(&meta, list);
  // Neighbouring items of one kind count as a single run: header, three events, media gives 3
  // runs, while itemCount is 5 and includes the header. Media type 3 is counted as video and type
  // 2 as audio.
  EXPECT_EQ(meta.kindCount, 3);
  EXPECT_EQ(meta.kinds[0], kClipItemHeader);
  EXPECT_EQ(meta.kinds[1], kClipItemEvent);
  EXPECT_EQ(meta.kinds[2], kClipItemMedia);
  EXPECT_EQ(meta.itemCount, 5);
  EXPECT_EQ(meta.videoEvents, 1);
  EXPECT_EQ(meta.audioEvents, 2);
  EXPECT_EQ(meta.processId, GetCurrentProcessId());
  EXPECT_NE(EventClipboard_DataFormat(), 0u);
  EXPECT_NE(EventClipboard_MetaFormat(), EventClipboard_DataFormat());
}

TEST_F(EventClipboardTest, HeaderAndMediaItemsRoundTripThroughAStream) {
  EventClipboard_AppendMediaItem(list, L"C:\\media\\first.avi", 29.97);
  EventClipboard_AppendMediaItem(list, L"C:\\media\\second.wav", 0.0);
  ASSERT_EQ(EventClipboard_AddHeader(list, 10, 20), S_OK);
  IStream* stream = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  ASSERT_EQ(EventClipboard_SaveToStream(list, stream), S_OK);
  const int64_t size = Stream_Tell(stream);
  // Each media item takes a fixed 536 bytes although the two paths differ in length, so the total
  // is 64 + 1072 = 1136.
  EXPECT_EQ(size, 64 + 2 * (4 + 4 + 8 + 520));

  // Whole and cut-short readings: the items read before a failure stay.
  for (int64_t cut : {size, size - 1, int64_t(64 + 536), int64_t(63)}) {
    IStream* copy = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &copy), S_OK);
    LARGE_INTEGER zero = {};
    // Saving and each CopyTo leave the source at its end, so it is rewound for every cut; the copy
    // is rewound too before it is read.
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    ULARGE_INTEGER count;
    count.QuadPart = static_cast<ULONGLONG>(cut);
    stream->CopyTo(copy, count, nullptr, nullptr);
    copy->Seek(zero, STREAM_SEEK_SET, nullptr);
    tQZLIST* loaded = nullptr;
    ASSERT_EQ(EventClipboard_CreateList(&loaded), S_OK);
    const HRESULT hr = EventClipboard_LoadFromStream(Project(), loaded, copy);
    if (cut == size) {
      EXPECT_EQ(hr, S_OK);
      ASSERT_EQ(loaded->count, 3);
      const auto* media = *QzList_Item<ClipMediaItem*>(loaded, 1);
      EXPECT_STREQ(media->path, L"C:\\media\\first.avi");
      EXPECT_DOUBLE_EQ(media->frameRate, 29.97);
      ClipSummary s;
      EventClipboard_Summarize(loaded, &s);
      EXPECT_EQ(s.start, 10);
      EXPECT_EQ(s.length, 20);
    } else {
      EXPECT_TRUE(FAILED(hr)) << cut;
      EXPECT_EQ(loaded->count, cut < 64 ? 0 : (cut >= 64 + 536 ? 2 : 1)) << cut;
    }
    EventClipboard_DestroyList(loaded);
    copy->Release();
  }
  stream->Release();
  EXPECT_EQ(EventClipboard_SaveToStream(nullptr, nullptr), E_FAIL);
}

}  // namespace
