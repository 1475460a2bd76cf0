/*
 * Checks that a media record written to a stream comes back the same, and that damaged or older
 * blocks give a result code instead of a broken record. A record is built, persisted to bytes,
 * perhaps altered there, and loaded again, either free-standing or into a list. The files named do
 * not exist, so a good read answers QZ_S_MEDIAOFFLINE, a success code. Ownership follows the list:
 * a listed record goes with its tree, any other must be destroyed by the test. Random damage uses
 * fixed seeds, so a failing round can be repeated.
 */
#include <gtest/gtest.h>

#include <objbase.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <random>
#include <vector>

#include "kernel/text/qzerrortext.h"
#include "kernel/tests/memorystream.h"
#include "kernel/vocabulary/results.h"
#include "media/medialist.h"
#include "media/mediaopen.h"
#include "media/mediapersist.h"
#include "media/metadataitems.h"
#include "media/streamsettings.h"
#include "media/streamsettingsitem.h"
#include "model/tests/readlimits.h"

namespace {

// The two keys differ only in their last eight bytes, so a comparison that stopped earlier would
// confuse the items.
const GUID kItemA = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
const GUID kItemB = {0x11111111, 0x2222, 0x3333, {8, 7, 6, 5, 4, 3, 2, 1}};

using test_streams::BytesOf;
using test_streams::StreamOf;

// The matte colour (blue, green, red) at video extension offset 44.
std::vector<float> Matte(const MediaStream* s) {
  // Copied as bytes rather than read through a float pointer, since the colour lies inside a
  // reserved area of another purpose and type.
  std::vector<float> bgr(3);
  std::memcpy(bgr.data(), s->videoExtension.reserved + 4, 3 * sizeof(float));
  return bgr;
}

// Writes the three colour floats straight into the extension and leaves the alpha alone, unlike
// MediaStream_SetMatteColour, which takes all four.
void SetMatte(MediaStream* s, float blue, float green, float red) {
  const float bgr[3] = {blue, green, red};
  std::memcpy(s->videoExtension.reserved + 4, bgr, sizeof(bgr));
}

// A missing file's record with every stored field set.
QZMEDIA* FullRecord(const wchar_t* path) {
  QZMEDIA* media = nullptr;
  // The result is not checked because the file is missing; what counts is that a record comes back
  // all the same. The caller must destroy it.
  Media_Create(path, nullptr, &media, nullptr, 0);
  EXPECT_NE(media, nullptr);
  media->flags |= QZMEDIA_F_TIMECODEOVERRIDE;
  media->timeCodeStart = 123456789;
  media->alternateTimeCode = -5;
  media->versionMajor = 3;
  media->versionMinor = 7;
  media->timeCodeFormat = 9;
  media->currentEffect = -1;
  media->SetComment(L"the comment");
  media->SetTapeName(L"tape 4");
  // User names belong to pseudo media, so the record poses as a generated one just for this call.
  // The flag is taken off again so that it is stored as an ordinary file.
  media->flags |= QZMEDIA_F_GENERATED;
  media->SetName(L"user name", TRUE);
  media->flags &= ~QZMEDIA_F_GENERATED;
  MediaStream* video = media->AddStream(kMediaStreamVideo, 0);
  video->flags |= MEDIASTREAM_F_USERSET | MEDIASTREAM_F_PERSISTED;
  video->videoExtension.fieldWord = 2;
  video->videoExtension.pixelAspect = 1.0925;
  video->infoItem8 = 44;
  video->userWords[0] = 5;
  video->userWords[1] = -6;
  video->stereoLayout = 4;
  const float matte[3] = {0.25f, 0.5f, 0.75f};  // blue, green, red
  std::memcpy(video->videoExtension.reserved + 4, matte, sizeof(matte));
  media->AddStream(kMediaStreamAudio, 0);
  QzList_CreateEx(&media->redEyeRecords, kRedEyeRecordBytes, 2, 2, 0);
  const uint8_t eye[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  QzList_InsertList(media->redEyeRecords, 0, eye, 1);
  QzUMID umid{kUmidExtended, {}};
  // A different value at each position, at most 63 * 3 = 189, so a shifted or shortened copy
  // shows.
  for (int i = 0; i < 64; ++i) umid.bytes[i] = static_cast<uint8_t>(i * 3);
  media->SetUMID(&umid);
  // Five bytes without the terminator: items are counted bytes, not strings.
  media->SetItem(kItemA, 5, "hello", nullptr);
  media->SetItem(kItemB, 3, "abc", nullptr);
  return media;
}

// Without another path and with newId FALSE the block describes the record as it stands. The
// record stays with the caller; only the temporary stream is released here.
std::vector<uint8_t> Persisted(QZMEDIA* media, const wchar_t* otherPath = nullptr, BOOL newId = FALSE) {
  IStream* stream = StreamOf({});
  EXPECT_EQ(Media_Persist(media, stream, otherPath, newId), S_OK);
  std::vector<uint8_t> bytes = BytesOf(stream);
  stream->Release();
  return bytes;
}

// Without a list the caller owns the record that comes back; with one, the list holds it. The
// stream can go at once, since the tests use the record after this release.
HRESULT Load(const std::vector<uint8_t>& bytes, QZMEDIA** media, MediaList* list = nullptr) {
  IStream* stream = StreamOf(bytes);
  HRESULT hr = Media_LoadFromStream(stream, list, media, FALSE, FALSE, 0);
  stream->Release();
  return hr;
}

TEST(MediaPersist, RoundTripsEveryField) {
  QZMEDIA* media = FullRecord(L"C:\\missing\\clip.avi");
  const std::vector<uint8_t> bytes = Persisted(media);
  QZMEDIA* back = nullptr;
  ASSERT_EQ(Load(bytes, &back), QZ_S_MEDIAOFFLINE);  // a missing file is no error
  ASSERT_NE(back, nullptr);
  EXPECT_STREQ(back->path, media->path);
  EXPECT_EQ(back->id, media->id);
  EXPECT_TRUE(back->flags & QZMEDIA_F_TIMECODEOVERRIDE);
  EXPECT_EQ(back->timeCodeStart, 123456789);
  EXPECT_EQ(back->alternateTimeCode, -5);
  EXPECT_EQ(back->versionMajor, 3);
  EXPECT_EQ(back->versionMinor, 7);
  EXPECT_EQ(back->timeCodeFormat, 9);
  EXPECT_STREQ(back->comment, L"the comment");
  EXPECT_STREQ(back->tapeName, L"tape 4");
  EXPECT_STREQ(back->name, L"user name");
  ASSERT_EQ(back->streamCount, 2);
  const MediaStream* video = back->FindStream(kMediaStreamVideo);
  ASSERT_NE(video, nullptr);
  EXPECT_EQ(video->flags & (MEDIASTREAM_F_USERSET | MEDIASTREAM_F_PERSISTED),
            MEDIASTREAM_F_USERSET | MEDIASTREAM_F_PERSISTED);
  EXPECT_EQ(video->videoExtension.fieldWord, 2);
  EXPECT_DOUBLE_EQ(video->videoExtension.pixelAspect, 1.0925);
  EXPECT_EQ(video->infoItem8, 44);
  EXPECT_EQ(video->userWords[1], -6);
  EXPECT_EQ(video->stereoLayout, 4);
  // The order is blue, green, red, as stored, not the red-first order of the colour functions.
  EXPECT_EQ(Matte(video), (std::vector<float>{0.25f, 0.5f, 0.75f}));
  ASSERT_NE(back->redEyeRecords, nullptr);
  ASSERT_EQ(back->redEyeRecords->count, 1);
  EXPECT_EQ(*QzList_Item<uint8_t>(back->redEyeRecords, 0) , 1);
  ASSERT_NE(back->umid, nullptr);
  EXPECT_EQ(back->umid->kind, kUmidExtended);
  EXPECT_EQ(std::memcmp(back->umid->bytes, media->umid->bytes, 64), 0);
  char text[8] = {};
  uint32_t size = 0;
  EXPECT_EQ(back->GetItem(kItemA, text, sizeof(text), &size), S_OK);
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(std::memcmp(text, "hello", 5), 0);
  // Two bytes are too few for "abc"; the size still reports the full 3.
  EXPECT_EQ(back->GetItem(kItemB, text, 2, &size), QZ_E_BUFFERTOOSMALL);
  EXPECT_EQ(size, 3u);
  // Written again, the block is the same.
  EXPECT_EQ(Persisted(back), bytes);
  Media_Destroy(back);
  Media_Destroy(media);
}

TEST(MediaPersist, OtherPathAndNewIdAndWhatAnEmptyRecordWrites) {
  QZMEDIA* media = FullRecord(L"C:\\missing\\a.avi");
  const int32_t ownId = media->id;
  QZMEDIA* back = nullptr;
  // The other path and the new id go into the block only; the record being written keeps its own
  // id, as checked below.
  ASSERT_EQ(Load(Persisted(media, L"C:\\missing\\b.avi", TRUE), &back), QZ_S_MEDIAOFFLINE);
  EXPECT_STREQ(back->path, L"C:\\missing\\b.avi");
  EXPECT_NE(back->id, ownId);
  EXPECT_EQ(media->id, ownId);
  // Reading an id moves the counter past it, so a record made later cannot be given the same one.
  EXPECT_GT(Media_PeekNextId(), static_cast<uint32_t>(back->id));
  Media_Destroy(back);
  Media_Destroy(media);

  QZMEDIA* bare = nullptr;
  Media_Create(L"C:\\missing\\c.avi", nullptr, &bare, nullptr, 0);
  std::vector<uint8_t> bytes = Persisted(bare);
  uint32_t count = 0;
  // The number of items stands at byte 72 of the 96-byte header.
  std::memcpy(&count, bytes.data() + 72, 4);
  EXPECT_EQ(count, 0u);
  // For this path that is 96 + 17 * 2 = 130 bytes: 16 characters and the terminator, two bytes
  // each.
  EXPECT_EQ(bytes.size(), 96u + (lstrlenW(bare->path) + 1) * 2);  // header and path only
  QzUMID umid{kUmidBasic, {7}};
  bare->SetUMID(&umid);
  bytes = Persisted(bare);
  std::memcpy(&count, bytes.data() + 72, 4);
  EXPECT_EQ(count, 1u);
  // The UMID is stored as one more item, with a 28-byte item header and 72 bytes of data: 130 +
  // 100 = 230.
  EXPECT_EQ(bytes.size(), 96u + (lstrlenW(bare->path) + 1) * 2 + 28 + 72);
  Media_Destroy(bare);
}

TEST(MediaPersist, ReadingIntoAListReusesTheListedRecord) {
  MediaList list{};
  ASSERT_EQ(list.CreateTree(nullptr), S_OK);
  QZMEDIA* media = FullRecord(L"C:\\missing\\listed.avi");
  const std::vector<uint8_t> bytes = Persisted(media);
  // Gone before the first load, so the record found by the second load can only be the listed one.
  Media_Destroy(media);
  QZMEDIA* first = nullptr;
  ASSERT_EQ(Load(bytes, &first, &list), QZ_S_MEDIAOFFLINE);
  // A change the stored block does not know. Reading the block again must put the stored comment
  // back, which shows that the listed record is refilled, not just returned.
  first->SetComment(L"changed");
  // An id the counter does not hand out next, whatever ran before in this process.
  const int32_t stale = static_cast<int32_t>(Media_PeekNextId()) + 1000;
  first->id = stale;
  QZMEDIA* second = nullptr;
  ASSERT_EQ(Load(bytes, &second, &list), QZ_S_MEDIAOFFLINE);
  EXPECT_EQ(second, first);
  EXPECT_STREQ(second->comment, L"the comment");
  // The listed record must not keep the id it was given in between.
  EXPECT_NE(second->id, stale);
  EXPECT_EQ(list.GetCount(), 1);
  list.DestroyTree();
}

// The 3-D layout, the swap of its views and the whole matte colour (its
// alpha too) of each video stream come back from a stored record, into a new
// record (a reopened project) and into the listed one that has since changed
// (an undo or redo); a stream stored with none of them gets them back as none
// (an opaque black matte).
TEST(MediaPersist, StereoLayoutSwapAndTheWholeMatteColourOfEachVideoStreamComeBack) {
  // Each row describes two video streams, so a setting that lands on the wrong stream, or on both,
  // is noticed. The colours are given red first, while the record stores blue first; a mix-up
  // would show in the rows with unequal parts.
  struct Case {
    const char* name;
    int32_t layout[2];
    int32_t swap[2];
    float matte[2][4];  // red, green, blue, alpha
  } const cases[] = {
      {"first stream side by side, blue only", {3, 0}, {0, 0}, {{0, 0, 1.0f, 1.0f}, {0, 0, 0, 1.0f}}},
      {"second stream line alternate with a colour", {0, 6}, {0, 0}, {{0, 0, 0, 1.0f}, {0.6f, 0.4f, 0.2f, 1.0f}}},
      {"both set, the second swapped", {5, 1}, {0, 1}, {{0.125f, 0.25f, 0.5f, 1.0f}, {1.0f, 0, 0.75f, 1.0f}}},
      {"swapped only", {0, 0}, {1, 0}, {{0, 0, 0, 1.0f}, {0, 0, 0, 1.0f}}},
      {"a half-clear matte", {4, 0}, {1, 1}, {{0.25f, 0.5f, 1.0f, 0.5f}, {0, 0, 0, 0.0f}}},
      {"none set", {0, 0}, {0, 0}, {{0, 0, 0, 1.0f}, {0, 0, 0, 1.0f}}},
  };
  // Reads the colour back through the function that mirrors the setter, alpha included, where
  // Matte takes only the three stored colour floats.
  const auto matteOf = [](const MediaStream* s) {
    std::vector<float> rgba(4);
    MediaStream_MatteColour(s, rgba.data());
    return rgba;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MediaList list{};
    ASSERT_EQ(list.CreateTree(nullptr), S_OK);
    QZMEDIA* media = nullptr;
    Media_Create(L"C:\\missing\\stereo.avi", nullptr, &media, nullptr, 0);
    ASSERT_NE(media, nullptr);
    for (int v = 0; v < 2; ++v) {
      MediaStream* s = media->AddStream(kMediaStreamVideo, 0);
      s->stereoLayout = c.layout[v];
      s->stereoSwap = c.swap[v];
      MediaStream_SetMatteColour(s, c.matte[v]);
    }
    const std::vector<uint8_t> bytes = Persisted(media);
    QZMEDIA* back = nullptr;
    ASSERT_EQ(Load(bytes, &back, &list), QZ_S_MEDIAOFFLINE);
    for (int v = 0; v < 2; ++v) {
      const MediaStream* s = back->GetStreamOfType(kMediaStreamVideo, v);
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(s->stereoLayout, c.layout[v]) << "stream " << v << " reopened";
      EXPECT_EQ(s->stereoSwap, c.swap[v]) << "stream " << v << " reopened";
      EXPECT_EQ(matteOf(s), std::vector<float>(c.matte[v], c.matte[v] + 4)) << "stream " << v << " reopened";
    }
    // Tells apart a value that was merely read well from one that is also written back in the same
    // form.
    EXPECT_EQ(Persisted(back), bytes) << "written again, the block changed";
    // Changed since, then the stored record read back over it.
    for (int v = 0; v < 2; ++v) {
      MediaStream* s = back->GetStreamOfType(kMediaStreamVideo, v);
      // No row uses layout 2 or this colour, and 1 minus the swap is always the other value, so
      // every setting truly differs before the block is read over it.
      s->stereoLayout = 2;
      s->stereoSwap = 1 - c.swap[v];
      const float other[4] = {0.9f, 0.9f, 0.9f, 0.3f};
      MediaStream_SetMatteColour(s, other);
    }
    IStream* stream = StreamOf(bytes);
    QZMEDIA* again = nullptr;
    // Called directly because Load passes FALSE where reading over a changed record needs TRUE.
    EXPECT_EQ(Media_LoadFromStream(stream, &list, &again, TRUE, FALSE, 0), QZ_S_MEDIAOFFLINE);
    stream->Release();
    // The same record must come back, so the checks below can go through the earlier pointer.
    EXPECT_EQ(again, back);
    for (int v = 0; v < 2; ++v) {
      const MediaStream* s = back->GetStreamOfType(kMediaStreamVideo, v);
      EXPECT_EQ(s->stereoLayout, c.layout[v]) << "stream " << v << " read over a change";
      EXPECT_EQ(s->stereoSwap, c.swap[v]) << "stream " << v << " read over a change";
      EXPECT_EQ(matteOf(s), std::vector<float>(c.matte[v], c.matte[v] + 4)) << "stream " << v << " read over a change";
    }
    // This record was never listed and is the test's own; the loaded one goes with the tree.
    Media_Destroy(media);
    list.DestroyTree();
  }
}

// A record with no setting writes no item at all, so that it is stored as
// before; without a swap the item's entries keep their earlier twelve bytes
// (a record of an earlier build reads the same), with one sixteen. A damaged
// item of either form (a seed table of byte changes) changes no stream's
// layout or swap to a value out of range and fails no read.
TEST(MediaPersist, TheStreamSettingsItemIsWrittenOnlyWhenSetAndADamagedOneIsIgnored) {
  QZMEDIA* media = nullptr;
  Media_Create(L"C:\\missing\\plain.avi", nullptr, &media, nullptr, 0);
  MediaStream* video = media->AddStream(kMediaStreamVideo, 0);
  std::vector<uint8_t> bytes = Persisted(media);
  uint32_t count = 0;
  std::memcpy(&count, bytes.data() + 72, 4);
  EXPECT_EQ(count, 0u) << "a record without 3-D layout or matte wrote an item";
  // 6 is the highest layout accepted below, so the undamaged item sits at the edge of the range.
  video->stereoLayout = 6;
  SetMatte(video, 0.5f, 0, 0);
  struct Form {
    const char* name;
    int32_t swap;
    uint32_t entryBytes;
  } const forms[] = {{"without the swap", 0, 12}, {"with the swap", 1, 16}};
  for (const Form& form : forms) {
    SCOPED_TRACE(form.name);
    video->stereoSwap = form.swap;
    // Written anew for each form, as the swap decides the item's size. The item must be looked up
    // after this, since persisting is what puts it on the record.
    bytes = Persisted(media);
    std::memcpy(&count, bytes.data() + 72, 4);
    EXPECT_EQ(count, 1u);
    const MetadataItem* stored = media->FindItem(MEDIAITEM_STREAMSETTINGS);
    ASSERT_NE(stored, nullptr);
    uint32_t entryBytes = 0;
    // The item's data begin with the size of one entry.
    std::memcpy(&entryBytes, stored->data, 4);
    EXPECT_EQ(entryBytes, form.entryBytes);
    // Eight bytes in front and one entry for the single video stream: 20 bytes without the swap,
    // 24 with it.
    EXPECT_EQ(stored->size, 8 + form.entryBytes);
    // The item's data end the block, so counting back from the end finds their start. Damage is
    // placed from here on, which leaves the record's header and the item's own header whole; that
    // is why each load below must still succeed.
    const size_t item = bytes.size() - stored->size;
    const uint32_t seeds[] = {3, 17, 2027, 65537};
    // The same seed gives the same numbers on every platform, so the seed and round in a failure
    // message are enough to rebuild the damaged bytes.
    for (uint32_t seed : seeds) {
      std::mt19937 random(seed);
      for (int round = 0; round < 200; ++round) {
        std::vector<uint8_t> damaged = bytes;
        const int changes = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < changes; ++i)
          damaged[item + random() % (damaged.size() - item)] = static_cast<uint8_t>(random());
        QZMEDIA* back = nullptr;
        ASSERT_EQ(Load(damaged, &back), QZ_S_MEDIAOFFLINE) << "seed " << seed << " round " << round;
        const MediaStream* s = back->FindStream(kMediaStreamVideo);
        ASSERT_NE(s, nullptr) << "seed " << seed << " round " << round;
        // The layout may come out different from the stored one, since a changed byte can form
        // another valid value; only the range is promised.
        EXPECT_TRUE(s->stereoLayout >= 0 && s->stereoLayout <= 6) << "seed " << seed << " round " << round;
        EXPECT_TRUE(s->stereoSwap == 0 || s->stereoSwap == 1) << "seed " << seed << " round " << round;
        Media_Destroy(back);
      }
    }
  }
  Media_Destroy(media);
}

// Builds an older header of the given size by hand.
std::vector<uint8_t> OldBlock(uint32_t size, const wchar_t* path) {
  // Unset words stay 0. The values placed here (4000 for the time code, 7 for its format, 4242 for
  // the id) are the ones ReadsTheOlderHeaders looks for, so both must change together.
  std::vector<uint8_t> bytes(size, 0);
  auto put = [&](uint32_t offset, uint32_t value) { std::memcpy(bytes.data() + offset, &value, 4); };
  auto put64 = [&](uint32_t offset, int64_t value) { std::memcpy(bytes.data() + offset, &value, 8); };
  const uint32_t pathBytes = (lstrlenW(path) + 1) * 2;
  put(0, size);
  // The shortest form differs most: it gets no format and no id, and its 777 must not turn up in
  // the loaded record.
  if (size == 24) {
    put64(8, 777);
    put(16, pathBytes);
  } else if (size == 40) {
    put(4, 1);
    put64(8, 4000);
    put(16, pathBytes);
    put(24, 0xFFFFFFFF);
    put(32, 0);
    // The 40-byte form has an id but no format word, so the reader must fill in the format itself.
    put(36, 4242);
  } else if (size == 48 || size == 56) {
    put(4, 1);
    put64(8, 4000);
    put(16, 7);
    put(20, pathBytes);
    // The 56-byte form is the 48-byte one with these last fields four bytes further on: 28 becomes
    // 32 and 40 becomes 44.
    put(size == 56 ? 32 : 28, 0xFFFFFFFF);
    put(size == 56 ? 44 : 40, 4242);
  } else {
    // The sizes from 64 up share these offsets; they differ in what follows, which stays zero
    // here.
    put(4, 1);
    put64(8, 4000);
    put(24, 2);
    put(32, 7);
    put(36, pathBytes);
    put(48, 0xFFFFFFFF);
    put(60, 4242);
  }
  const uint8_t* text = reinterpret_cast<const uint8_t*>(path);
  // The path follows the header directly, terminator included, matching the byte count put in the
  // header.
  bytes.insert(bytes.end(), text, text + pathBytes);
  return bytes;
}

TEST(MediaPersist, ReadsTheOlderHeaders) {
  struct Case {
    uint32_t size;
    bool timeCodeApplied;
    int32_t timeCodeFormat;
    bool idApplied;
  };
  // Seven sizes and what each can carry. Where a header has no format word the format becomes 1;
  // the 24-byte one also leaves the time code at 0 with its override flag clear, although a number
  // was stored.
  const Case cases[] = {{80, true, 7, true}, {72, true, 7, true}, {64, true, 7, true}, {56, true, 7, true},
                        {48, true, 7, true}, {40, true, 1, true}, {24, false, 1, false}};
  for (const Case& c : cases) {
    QZMEDIA* media = nullptr;
    ASSERT_EQ(Load(OldBlock(c.size, L"C:\\old\\clip.avi"), &media), QZ_S_MEDIAOFFLINE) << c.size;
    EXPECT_STREQ(media->path, L"C:\\old\\clip.avi") << c.size;
    EXPECT_EQ(media->timeCodeStart, c.timeCodeApplied ? 4000 : 0) << c.size;
    EXPECT_EQ((media->flags & QZMEDIA_F_TIMECODEOVERRIDE) != 0, c.timeCodeApplied) << c.size;
    EXPECT_EQ(media->timeCodeFormat, c.timeCodeFormat) << c.size;
    EXPECT_EQ(media->id == 4242, c.idApplied) << c.size;
    Media_Destroy(media);
  }
  // Any other size is refused, a short header reported.
  for (uint32_t size : {0u, 4u, 32u, 60u, 88u, 100u, 0xFFFFFFFFu}) {
    // With 120 bytes there is always enough to read, so a refusal can only come from the size word
    // itself.
    std::vector<uint8_t> bytes(120, 0);
    std::memcpy(bytes.data(), &size, 4);
    QZMEDIA* media = nullptr;
    EXPECT_EQ(Load(bytes, &media), QZ_E_HEADERSIZE) << size;
    EXPECT_EQ(media, nullptr);
  }
  std::vector<uint8_t> shortHeader = OldBlock(96, L"C:\\x");
  // The size word names a valid 96-byte header but only 50 bytes are there: that has its own
  // result, apart from an unknown size.
  shortHeader.resize(50);
  QZMEDIA* media = nullptr;
  EXPECT_EQ(Load(shortHeader, &media), QZ_E_SHORTHEADER);
}

TEST(MediaPersist, ALongPathIsCutAndTheFieldsAfterItStillRead) {
  std::wstring path = L"C:\\";
  // 603 characters in all, more than a record or the loader keeps.
  path.append(600, L'p');
  QZMEDIA* media = Media_Create(path.c_str());  // the bare record holds 583 characters
  media->SetComment(L"after the path");
  const std::vector<uint8_t> bytes = Persisted(media);
  Media_Destroy(media);
  QZMEDIA* back = nullptr;
  ASSERT_TRUE(SUCCEEDED(Load(bytes, &back)));
  // The path is cut by the loader, but the reader must still step over all the stored path bytes,
  // or the comment behind it would begin in the middle of the path.
  EXPECT_EQ(lstrlenW(back->path), kMediaLoadPathChars - 1);
  EXPECT_STREQ(back->comment, L"after the path");
  Media_Destroy(back);
}

TEST(MediaPersist, TruncatedAndMutatedBlocksGiveResultsNeverCrashes) {
  QZMEDIA* media = FullRecord(L"C:\\missing\\fuzz.avi");
  const std::vector<uint8_t> block = Persisted(media);
  Media_Destroy(media);
  // Every shorter length must fail, the last byte missing included, because this record ends in
  // metadata items. A record that ends in red-eye records may lose some and still read, as a later
  // test shows.
  for (size_t cut = 0; cut < block.size(); ++cut) {
    std::vector<uint8_t> bytes(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(cut));
    QZMEDIA* back = nullptr;
    const HRESULT hr = Load(bytes, &back);
    EXPECT_TRUE(FAILED(hr)) << "cut at " << cut;
    EXPECT_EQ(back, nullptr) << "cut at " << cut;
  }
  const uint32_t seeds[] = {1, 7, 42, 1234, 99991};
  for (uint32_t seed : seeds) {
    std::mt19937 random(seed);
    for (int round = 0; round < 300; ++round) {
      std::vector<uint8_t> bytes = block;
      const int changes = 1 + static_cast<int>(random() % 6);
      for (int i = 0; i < changes; ++i) bytes[random() % bytes.size()] = static_cast<uint8_t>(random());
      // About a quarter of the rounds are cut as well as changed, so both kinds of damage also
      // meet.
      if (random() % 4 == 0) bytes.resize(random() % bytes.size());
      QZMEDIA* back = nullptr;
      MediaList list{};
      ASSERT_EQ(list.CreateTree(nullptr), S_OK);
      // Half of the rounds load into the list. Some changed blocks still read well, so either
      // outcome is allowed, but each has its own conditions below.
      const HRESULT hr = Load(bytes, &back, random() % 2 ? &list : nullptr);
      if (SUCCEEDED(hr)) {
        ASSERT_NE(back, nullptr) << "seed " << seed << " round " << round;
        // A count of -1 means the list does not hold the record, so the test must destroy it.
        // Otherwise DestroyTree does, and destroying it here too would free it twice.
        if (list.GetRefCount(back) < 0) Media_Destroy(back);
      } else {
        EXPECT_EQ(back, nullptr) << "seed " << seed << " round " << round;
        // A failed read must not leave a half-filled record in the list.
        EXPECT_EQ(list.GetCount(), 0) << "seed " << seed << " round " << round;
      }
      list.DestroyTree();
    }
  }
}

// Each count and text size of the record's header set to 0, 1, the bytes
// that remain after it plus one, the largest 16-bit and 31-bit numbers and
// 0xFFFFFFFF: the read answers within the
// read limits (nothing is made for more than the record holds), and a record
// that reads writes back a form that reads to the same bytes again.
TEST(MediaPersist, CountsAndSizesAreHeldAgainstTheBytesThatRemain) {
  QZMEDIA* media = FullRecord(L"C:\\missing\\sizes.avi");
  const std::vector<uint8_t> block = Persisted(media);
  Media_Destroy(media);
  struct Word {
    const char* name;
    size_t at;
  };
  // The offsets come from the header type itself, so the table follows when a field moves.
  const Word kWords[] = {
      {"path size", offsetof(MediaBlockHeader, pathBytes)},
      {"comment size", offsetof(MediaBlockHeader, commentBytes)},
      {"tape name size", offsetof(MediaBlockHeader, tapeNameBytes)},
      {"effect count", offsetof(MediaBlockHeader, effectCount)},
      {"stream count", offsetof(MediaBlockHeader, streamCount)},
      {"user name size", offsetof(MediaBlockHeader, userNameBytes)},
      {"red-eye count", offsetof(MediaBlockHeader, redEyeCount)},
      {"metadata count", offsetof(MediaBlockHeader, metadataCount)},
  };
  for (const Word& word : kWords) {
    // The bytes behind the word, the rest of the header included. One more than that is a size
    // that cannot fit, while still small enough to look plausible.
    const uint32_t room = static_cast<uint32_t>(block.size() - word.at - 4);
    for (uint32_t value : {0u, 1u, room + 1, 0xFFFFu, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
      SCOPED_TRACE(testing::Message() << word.name << " = " << value);
      std::vector<uint8_t> bytes = block;
      std::memcpy(bytes.data() + word.at, &value, 4);
      QZMEDIA* back = nullptr;
      HRESULT hr = E_FAIL;
      // The cost is held against the size of the block, so a read that reserved memory for a huge
      // count before checking it would go over the limits.
      const test_mutation::ReadCost cost = test_mutation::MeasureRead([&] { hr = Load(bytes, &back); });
      EXPECT_TRUE(test_mutation::WithinReadLimits(cost, bytes.size()));
      if (FAILED(hr)) {
        EXPECT_EQ(back, nullptr);
        continue;
      }
      ASSERT_NE(back, nullptr);
      // The altered bytes need not come back as they were, for the reader may have dropped
      // something. From this first rewriting on, the form must no longer change.
      const std::vector<uint8_t> first = Persisted(back);
      Media_Destroy(back);
      QZMEDIA* again = nullptr;
      ASSERT_TRUE(SUCCEEDED(Load(first, &again)));  // the file is not on this machine
      EXPECT_EQ(Persisted(again), first);
      Media_Destroy(again);
    }
  }
  // A stream block numbered far past its place among the record's blocks:
  // the offline record gets no more streams than the record stores.
  const int32_t videoBlock[3] = {static_cast<int32_t>(sizeof(MediaStreamBlock)), kMediaStreamVideo, 0};
  const auto* key = reinterpret_cast<const uint8_t*>(videoBlock);
  // Starts behind the header, so words there cannot be taken for a stream block.
  const auto at = std::search(block.begin() + sizeof(MediaBlockHeader), block.end(), key, key + sizeof(videoBlock));
  ASSERT_NE(at, block.end());
  std::vector<uint8_t> bytes = block;
  const int32_t farOrdinal = 200;
  std::memcpy(bytes.data() + (at - block.begin()) + offsetof(MediaStreamBlock, ordinal), &farOrdinal, 4);
  QZMEDIA* back = nullptr;
  // The read may refuse the far number or accept it. If it accepts, filling up to number 200 would
  // make far more than the two streams the record stores.
  if (SUCCEEDED(Load(bytes, &back))) {
    EXPECT_LE(back->streamCount, 2);
    Media_Destroy(back);
  }
}

// Red-eye records the block does not hold whole: those before the cut come
// back, the cut one is told in the error details, and the record still reads.
TEST(MediaPersist, ARedEyeRecordCutShortIsToldAndTheRecordStillReads) {
  QZMEDIA* media = nullptr;
  Media_Create(L"C:\\missing\\eyes.avi", nullptr, &media, nullptr, 0);
  ASSERT_NE(media, nullptr);
  QzList_CreateEx(&media->redEyeRecords, kRedEyeRecordBytes, 2, 2, 0);
  const uint8_t first[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  const uint8_t second[16] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
  QzList_InsertList(media->redEyeRecords, 0, first, 1);
  QzList_InsertList(media->redEyeRecords, 1, second, 1);
  const std::vector<uint8_t> block = Persisted(media);  // no UMID, no items: the red-eye records end it
  Media_Destroy(media);
  struct Case {
    const char* name;
    size_t cut;  // bytes taken off the block's end
    int kept;
    bool told;
  };
  // The two records take the last 32 bytes. Cutting 5 leaves 27, one whole record and 11 bytes of
  // the next; cutting 16 leaves just the first; cutting 31 leaves one byte and no whole record.
  // The count in the header still says 2 each time.
  const Case kCases[] = {{"whole", 0, 2, false}, {"second cut", 5, 1, true}, {"second gone", 16, 1, true},
                         {"first cut", 16 + 15, 0, true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> bytes(block.begin(), block.end() - static_cast<std::ptrdiff_t>(c.cut));
    // Starts each case with no details, so one told in an earlier case is not counted again.
    QzErrorHandler_DetailsInit();
    QZMEDIA* back = nullptr;
    ASSERT_TRUE(SUCCEEDED(Load(bytes, &back)));
    ASSERT_NE(back, nullptr);
    // With nothing kept there may be no list at all, which counts as 0.
    const int kept = back->redEyeRecords ? back->redEyeRecords->count : 0;
    EXPECT_EQ(kept, c.kept);
    if (kept > 0) EXPECT_EQ(0, std::memcmp(QzList_Item<uint8_t>(back->redEyeRecords, 0), first, sizeof(first)));
    const std::vector<QzErrorDetail> details = QzErrorHandler_DetailsTakeWithCodes();
    if (c.told) {
      // Exactly one detail, even where neither record could be read: reading stops at the first
      // that is cut.
      ASSERT_EQ(details.size(), 1u);
      EXPECT_EQ(details[0].code, QZ_E_FXINSTANCE);
      EXPECT_EQ(details[0].text, L"Red-Eye Reduction");
    } else {
      EXPECT_TRUE(details.empty());
    }
    Media_Destroy(back);
  }
}

}  // namespace
