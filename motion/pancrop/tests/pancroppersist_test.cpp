/*
 * Checks how pan/crop records and the older video-motion records are written, read and converted.
 * Most tests build an event through the fixture, persist it to bytes, alter or cut those bytes,
 * load them into another event and compare either the fields or a second save. Comparing saves
 * covers the whole written form at once, so a refused load can be shown to have changed nothing.
 * The video-motion tests start from records put together by hand, because their layout is what is
 * being checked. Offsets in the tests are sums of header and chunk sizes and must change together
 * with the format.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>

#include "framework/recordrepairs.h"
#include "model/storage/eventstream.h"
#include "model/tests/mutation.h"
#include "model/tests/readlimits.h"
#include "model/tests/streamtestutil.h"
#include "motion/pancrop/pancroppersist.h"
#include "motion/pancrop/tests/pancropfixture.h"
#include "motion/trackmotion/videomotion.h"

namespace {

// Returns the bytes that a save produces. EXPECT is used because a fatal ASSERT needs a function
// that returns void; a failed save is reported and whatever was written is still returned.
std::vector<uint8_t> Persist(const PanCropData* data, int parts = kPanCropPartsAll) {
  MemoryStream s;
  EXPECT_EQ(S_OK, PanCropStore_Persist(data, s.get(), parts));
  return s.Bytes();
}

class PanCropPersistTest : public PanCropTest {
 protected:
  // An event with two position keyframes and two mask keyframes (a closed
  // feathered path, an open one, selected anchors).
  QZEVENT* Animated() {
    // The event already has a position keyframe at time 0, so the one stored at 2 s makes two.
    QZEVENT* event = VideoEvent();
    PanCropData* pc = &event->video.panCrop;
    Store(pc, Key(2 * kSecond, 360, 288, 200, 150, 0.25, 4, 0.5));
    // The cast gives both list elements the type int64_t, which the deduced initializer list
    // needs.
    for (int64_t t : {int64_t(0), kSecond}) {
      PanCropMaskKeyframe mk;
      PanCropMaskKeyframe_InitEmpty(&mk, t);
      mk.header.curveType = 2;
      mk.mask = new Mask;
      Path* p = PanCropData_AddPath(pc, mk.mask);
      // The four anchors are (100,100), (150,100), (100,150) and (150,150). t / kSecond is an
      // integer division giving 0 or 1, so the second mask lies one unit to the right and the two
      // keyframes differ in content. Only anchor 1 is selected.
      for (int i = 0; i < 4; ++i) PanCropData_AddAnchor({100.0 + 50 * (i % 2) + t / kSecond, 100.0 + 50 * (i / 2)}, p, pc, i == 1);
      p->InitTangents(0);
      p->Close();
      p->featherType = kFeatherOut;
      p->feather = 0.05;
      p->opacity = 0.75;
      Path* open = PanCropData_AddPath(pc, mk.mask);
      PanCropData_AddAnchor({5, 5}, open, pc, FALSE);
      EXPECT_EQ(S_OK, PanCropData_StoreKeyframe(pc, kRowMask, t, &mk, nullptr));
    }
    // State that belongs to no keyframe is set as well, so that a round trip has more than the two
    // rows to carry.
    pc->flags |= kPanCropMaskRowEnabled;
    pc->zoom = 2.0;
    pc->currentRow = 1;
    return event;
  }
};

// Saves an animated event, loads it into a second one and expects the second save to match the
// first. The checks on single fields after that show that the content arrived, which two equally
// incomplete saves would not reveal.
TEST_F(PanCropPersistTest, RecordsRoundTripByteForByte) {
  QZEVENT* event = Animated();
  const std::vector<uint8_t> saved = Persist(&event->video.panCrop);
  // The sizes the format gives: EPCP = 12 + 60 + 16 + POSL + MSKL.
  uint32_t listSize;
  std::memcpy(&listSize, saved.data() + 4, 4);
  // The size field at offset 4 leaves out the tag and itself, hence the 8 extra bytes.
  EXPECT_EQ(saved.size(), listSize + 8u);
  EXPECT_EQ(0, std::memcmp(saved.data() + 12, "EPCS", 4));
  QZEVENT* other = VideoEvent(20 * kSecond);
  MemoryStream in(saved);
  ASSERT_EQ(S_OK, PanCropStore_Load(&other->video.panCrop, in.get(), other));
  EXPECT_EQ(saved, Persist(&other->video.panCrop));
  EXPECT_EQ(2, PanCropData_GetKeyframeCount(&other->video.panCrop, kRowMask));
  const Mask* m = QzList_Item<PanCropMaskKeyframe>(other->video.panCrop.maskKeyframes, 1)->mask;
  ASSERT_TRUE(m);
  EXPECT_TRUE(m->PathAt(0)->IsClosed());
  EXPECT_FALSE(m->PathAt(1)->IsClosed());
  EXPECT_TRUE(m->PathAt(0)->AnchorAt(1)->selected);
  // The id registry is rebuilt: new paths get fresh ids.
  EXPECT_EQ(4, other->video.panCrop.nextPathId);

  // Parts: only the state.
  const std::vector<uint8_t> state = Persist(&event->video.panCrop, kPanCropPartState);
  // 12 bytes of list header (tag, size, type) and the 60 bytes of the EPCS chunk with its own
  // 8-byte header; neither keyframe row is written.
  EXPECT_EQ(12u + 60u, state.size());
  // An uninitialised record is the empty list, and reads back as defaults.
  PanCropData empty{};
  const std::vector<uint8_t> nothing = Persist(&empty);
  ASSERT_EQ(12u, nothing.size());
  std::memcpy(&listSize, nothing.data() + 4, 4);
  // The size counts just the four-byte type that follows it, which makes 12 bytes in total.
  EXPECT_EQ(4u, listSize);
}

// Mutations of a real record: each is refused with an error and leaves the
// event's pan/crop as it was, or is read without harm.
TEST_F(PanCropPersistTest, DamagedRecordsAreRefusedAndChangeNothing) {
  const std::vector<uint8_t> real = Persist(&Animated()->video.panCrop);
  QZEVENT* target = VideoEvent(30 * kSecond);
  const std::vector<uint8_t> before = Persist(&target->video.panCrop);
  int refused = 0;
  // seed % 4 picks the kind of damage, so 400 seeds give 100 of each. The generator is seeded per
  // pass, which lets a failing seed be run again by itself.
  for (uint32_t seed = 1; seed <= 400; ++seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> bytes = real;
    switch (seed % 4) {
      case 0:  // flipped bytes
        // One to four flips, as the bound is drawn again on each pass. The XOR value lies between
        // 1 and 255 and so is never 0, which would leave the byte as it was.
        for (int i = 0; i < 1 + static_cast<int>(rng() % 4); ++i) bytes[rng() % bytes.size()] ^= static_cast<uint8_t>(1 + rng() % 255);
        break;
      case 1:  // cut short
        // The remainder is below the full size, so at least one byte goes, and the result may be
        // empty.
        bytes.resize(rng() % bytes.size());
        break;
      case 2: {  // a size field made huge or small
        // Picks a four-byte aligned offset from 4 up to the last whole word, so the write stays
        // inside the buffer and the leading tag is spared.
        size_t at = 4 + 4 * (rng() % (bytes.size() / 4 - 1));
        uint32_t v = (rng() & 1) ? 0xFFFFFFF0u : rng() % 16;
        std::memcpy(&bytes[at], &v, 4);
        break;
      }
      default:  // a run of garbage
        for (size_t i = rng() % bytes.size(), n = 0; i < bytes.size() && n < 16; ++i, ++n) bytes[i] = static_cast<uint8_t>(rng());
    }
    MemoryStream in(bytes);
    HRESULT hr = PanCropStore_Load(&target->video.panCrop, in.get(), target);
    if (FAILED(hr)) {
      ++refused;
      // The same target serves all seeds, so a partly applied load would show here as a changed
      // save.
      EXPECT_EQ(before, Persist(&target->video.panCrop)) << "seed " << seed;
    } else {
      // Accepted data must still evaluate and render without harm.
      PanCropPositionKeyframe k;
      PanCropData_EvaluateAt(&target->video.panCrop, kSecond / 2, nullptr, nullptr, &k);
      PanCropMaskKeyframe mk;
      // The caller owns the mask that GetMaskAt hands out. It is read only after success, because
      // mk has no initial value of its own.
      if (SUCCEEDED(PanCropData_GetMaskAt(&target->video.panCrop, kSecond / 2, nullptr, &mk, nullptr, nullptr))) delete mk.mask;
      // Put the default back for the next seed.
      EventPanCrop_FreeData(&target->video.panCrop);
      // Without this reset, later refusals would be compared with the data just loaded instead of
      // with the state saved in before.
      PanCropData_Init(&target->video.panCrop, target, FALSE);
    }
  }
  // Guards against a loader that accepts nearly everything, in which case the comparison above
  // would hardly run.
  EXPECT_GT(refused, 100);
}

TEST_F(PanCropPersistTest, ShortPathRecordsTakeTheOlderMeaning) {
  // A PATH whose PTHB is 32 bytes with a negative feather: feather In, positive.
  std::vector<uint8_t> b;
  // Appends the value in the machine's byte order; raw and tag append in the same way, so b grows
  // strictly in file order.
  auto u32 = [&](uint32_t v) { b.insert(b.end(), reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 4); };
  auto raw = [&](const void* p, size_t n) { b.insert(b.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n); };
  auto tag = [&](const char* t) { raw(t, 4); };
  const int64_t id = 3, next = 0;
  const double feather = -0.2;
  // EPCP { MSKL { MSKK { MSKB, PTHL { PATH { PTHB(32) } } } } }
  tag("LIST"), u32(4 + 12 + 12 + 28 + 12 + 12 + 40), tag("EPCP");
  tag("LIST"), u32(4 + 12 + 28 + 12 + 12 + 40), tag("MSKL");
  tag("LIST"), u32(4 + 28 + 12 + 12 + 40), tag("MSKK");
  tag("MSKB"), u32(20);
  const int64_t t = 0;
  // 8 bytes of time and three words make the 20 announced for MSKB.
  raw(&t, 8), u32(0), u32(0), u32(0);
  tag("LIST"), u32(4 + 12 + 40), tag("PTHL");
  tag("LIST"), u32(4 + 40), tag("PATH");
  tag("PTHB"), u32(32);
  // Three 8-byte fields and two words make the 32 bytes that mark the short form.
  raw(&id, 8), raw(&next, 8), raw(&feather, 8), u32(4 | 2), u32(0);
  QZEVENT* event = VideoEvent();
  MemoryStream in(b);
  ASSERT_EQ(S_OK, PanCropStore_Load(&event->video.panCrop, in.get(), event));
  const Mask* m = QzList_Item<PanCropMaskKeyframe>(event->video.panCrop.maskKeyframes, 0)->mask;
  ASSERT_TRUE(m);
  // The path is looked up by the id stored in the record, 3, and not by its place in the mask.
  const Path* p = m->FindPath(3);
  ASSERT_TRUE(p);
  EXPECT_EQ(kFeatherIn, p->featherType);
  EXPECT_DOUBLE_EQ(0.2, p->feather);
  EXPECT_EQ(kPathNegative, p->mode);
  EXPECT_EQ(1.0, p->opacity);
}

TEST_F(PanCropPersistTest, ASavedSizeRescalesToTheMediaAsItIsNow) {
  QZEVENT* event = VideoEvent();
  Store(&event->video.panCrop, Key(kSecond, 360, 288, 180, 144));
  std::vector<uint8_t> saved = Persist(&event->video.panCrop);
  // Stored for 360 x 288: the media are now twice the size.
  int32_t half[2] = {360, 288};
  // Past the 12-byte list header and the 8-byte chunk header, offset 44 holds the source width and
  // height, the last 8 bytes of the 60-byte EPCS chunk.
  std::memcpy(saved.data() + 12 + 8 + 44, half, 8);
  QZEVENT* other = VideoEvent(20 * kSecond);
  MemoryStream in(saved);
  ASSERT_EQ(S_OK, PanCropStore_Load(&other->video.panCrop, in.get(), other));
  EXPECT_EQ(720, other->video.panCrop.sourceWidth);
  // Index 0 is the keyframe the event came with; the stored one follows it.
  const auto* k = QzList_Item<PanCropPositionKeyframe>(other->video.panCrop.positionKeyframes, 1);
  // The media are 720 wide against a saved 360, a factor of 2: the width goes from 360 to 720 and
  // the centre from 180 to 360.
  EXPECT_DOUBLE_EQ(720, k->width);
  EXPECT_DOUBLE_EQ(360, k->centreX);
}

TEST_F(PanCropPersistTest, ClipboardBlobsKeepRelativePlacement) {
  QZEVENT* event = Animated();
  MemoryStream blob;
  ASSERT_EQ(S_OK, PanCropKeyframes_WriteBlob(blob.get(), event->video.panCrop.positionKeyframes, kRowPosition, 720, 576));
  // Writing leaves the stream at its end, so it is taken back to the start before each read.
  blob.Rewind();
  tQZLIST* list = nullptr;
  ASSERT_EQ(S_OK, QzList_CreateExZ(&list, sizeof(PanCropPositionKeyframe), -1, -1, 0, nullptr, nullptr, nullptr));
  // The blob was written for a 720 x 576 frame and is read for one of twice that size, so the
  // second keyframe's width of 360 becomes 720 and its centre of 200 becomes 400.
  ASSERT_EQ(S_OK, PanCropKeyframes_ReadBlob(list, kRowPosition, blob.get(), 1440, 1152));
  ASSERT_EQ(2, list->count);
  EXPECT_DOUBLE_EQ(720, QzList_Item<PanCropPositionKeyframe>(list, 1)->width);
  EXPECT_DOUBLE_EQ(400, QzList_Item<PanCropPositionKeyframe>(list, 1)->centreX);
  blob.Rewind();
  // The blob knows which row it was written from, and reading it for another row is refused.
  EXPECT_EQ(E_INVALIDARG, PanCropKeyframes_ReadBlob(list, kRowMask, blob.get(), 720, 576));
  QzList_Destroy(list);
  tQZLIST* emptyRow = nullptr;
  QzList_CreateExZ(&emptyRow, sizeof(PanCropPositionKeyframe), -1, -1, 0, nullptr, nullptr, nullptr);
  MemoryStream none;
  // A row without keyframes cannot become a blob; the caller gets an error and not an empty blob.
  EXPECT_EQ(E_INVALIDARG, PanCropKeyframes_WriteBlob(none.get(), emptyRow, kRowPosition, 720, 576));
  QzList_Destroy(emptyRow);
}

// ---- Older video-motion records ----

// A record in the older form: header, no guides, row 0 with the keyframes.
std::vector<uint8_t> OlderRecord(const std::vector<VideoMotionKeyframe>& keys, uint32_t flags, int w, int h) {
  // The header is 132 bytes and starts zeroed, so the fields not set below are written as 0. Size
  // is at 0, flags at 4, the 92-byte frame quad at 16 and the pixel aspect right behind it at 108.
  std::vector<uint8_t> b(132, 0);
  uint32_t size = 132;
  std::memcpy(&b[0], &size, 4);
  std::memcpy(&b[4], &flags, 4);
  PanCropQuad frame = VideoMotion_FrameQuad(w, h);
  std::memcpy(&b[16], &frame, 92);
  double aspect = 1.0;
  std::memcpy(&b[108], &aspect, 8);
  auto u32 = [&](uint32_t v) { b.insert(b.end(), reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 4); };
  // Three counts of 0, 0 and 1, then the number of keyframes: 16 bytes, which puts the first
  // keyframe at offset 148.
  u32(0), u32(0), u32(1), u32(static_cast<uint32_t>(keys.size()));
  for (const VideoMotionKeyframe& k : keys)
    b.insert(b.end(), reinterpret_cast<const uint8_t*>(&k), reinterpret_cast<const uint8_t*>(&k) + sizeof(k));
  return b;
}

// Builds a keyframe as the older record stores it: an upright rectangle with corners running top
// left, top right, bottom right, bottom left, then turned in place by angle. The turn comes last
// because it works on the corners and centre set before it.
VideoMotionKeyframe OlderKey(int64_t time, float l, float t, float r, float bottom, double angle, int curve) {
  VideoMotionKeyframe k{};
  k.size = 124;
  k.time = time;
  k.curveType = curve;
  k.flags = 0x6;  // transient marks, cleared on reading
  k.placement.corner[0] = {l, t, 0, 1}, k.placement.corner[1] = {r, t, 0, 1};
  k.placement.corner[2] = {r, bottom, 0, 1}, k.placement.corner[3] = {l, bottom, 0, 1};
  k.placement.centre = {(l + r) / 2, (t + bottom) / 2, 0, 1};
  PanCropQuad_Rotate(&k.placement, &k.placement, angle, nullptr);
  k.smoothness = 0.25f;
  return k;
}

TEST_F(PanCropPersistTest, OlderVideoMotionBecomesPanCropKeyframes) {
  const std::vector<uint8_t> older =
      OlderRecord({OlderKey(0, 0, 0, 720, 576, 0, 0), OlderKey(kSecond, 100, 50, 460, 338, 0.5, 3)}, kVideoMotionValid | kVideoMotionStretchOff, 720, 576);
  QZEVENT* event = VideoEvent();
  VideoMotionRecord& vm = event->video.motion;
  MemoryStream in(older);
  ASSERT_EQ(S_OK, VideoMotionData_LoadRecord(in.get(), &vm, event));
  const tQZLIST* row = VideoMotion_GetRowKeyframes(&vm, 0);
  ASSERT_TRUE(row);
  EXPECT_EQ(0u, QzList_Item<VideoMotionKeyframe>(row, 0)->flags);
  EXPECT_EQ(1, VideoMotion_RowHasMotion(&vm, 0));
  // Written back exactly as read (apart from the cleared marks).
  MemoryStream out;
  ASSERT_EQ(S_OK, VideoMotion_Persist(&vm, out.get()));
  std::vector<uint8_t> expected = older;
  // Clears the flags of both keyframes: 132 of header, 16 of counts, then offset 20 within a
  // 124-byte keyframe. The marks 0x6 fit in the lowest byte, so one byte is enough.
  expected[132 + 16 + 20] = 0;
  expected[132 + 16 + 124 + 20] = 0;
  expected[128] = 1;  // a stored revision of 0 reads as 1
  EXPECT_EQ(expected, out.Bytes());

  // The conversion leaves vm.rows null, so the row pointer fetched above must not be used from
  // here on.
  Event_ConvertVideoMotion(event);
  EXPECT_EQ(nullptr, vm.rows);  // freed after the conversion
  const PanCropData& pc = event->video.panCrop;
  EXPECT_FALSE(pc.flags & kPanCropStretchToFill);
  ASSERT_EQ(2, PanCropData_GetKeyframeCount(&pc, kRowPosition));
  const auto* a = QzList_Item<PanCropPositionKeyframe>(pc.positionKeyframes, 0);
  const auto* b = QzList_Item<PanCropPositionKeyframe>(pc.positionKeyframes, 1);
  EXPECT_EQ(720, a->width);  // snapped to the frame
  EXPECT_EQ(kSecond, b->header.time);
  EXPECT_EQ(3, b->header.curveType);
  // The rectangle ran from 100 to 460 and from 50 to 338, giving 360 x 288 with its centre at x =
  // 280. The sizes come back out of float corners and get a wider tolerance than the angle.
  EXPECT_NEAR(b->width, 360, 1e-3);
  EXPECT_NEAR(b->height, 288, 1e-3);
  EXPECT_NEAR(b->rotation, 0.5, 1e-12);
  EXPECT_NEAR(b->centreX, 280, 1e-3);
  EXPECT_NEAR(b->smoothness, 0.25, 1e-7);
}

TEST_F(PanCropPersistTest, VideoMotionRecordsRetimeRescaleAndCopy) {
  QZEVENT* event = VideoEvent();
  VideoMotionRecord& vm = event->video.motion;
  std::vector<uint8_t> older = OlderRecord({OlderKey(0, 0, 0, 320, 240, 0, 0), OlderKey(10, 0, 0, 160, 120, 0.3, 0),
                                            OlderKey(21, 10, 10, 100, 100, 0, 0)}, kVideoMotionValid, 320, 240);
  MemoryStream in(older);
  ASSERT_EQ(S_OK, VideoMotionData_LoadRecord(in.get(), &vm, event));
  // Times are multiplied by the factor: 10 becomes 5, and 21 gives 10.5, which is stored as 10. A
  // factor of 0 is refused further down.
  ASSERT_EQ(S_OK, VideoMotion_Retime(&vm, 0.5));
  const tQZLIST* row = VideoMotion_GetRowKeyframes(&vm, 0);
  EXPECT_EQ(0, QzList_Item<VideoMotionKeyframe>(row, 0)->time);
  EXPECT_EQ(5, QzList_Item<VideoMotionKeyframe>(row, 1)->time);
  EXPECT_EQ(10, QzList_Item<VideoMotionKeyframe>(row, 2)->time);
  EXPECT_EQ(E_INVALIDARG, VideoMotion_Retime(&vm, 0));
  // From 320 x 240 to 640 x 480 the quads double while their angle stays. With 0 as the last
  // argument the pixel aspect keeps the 1.0 that OlderRecord stored. The row fetched earlier is
  // read again afterwards, so the test counts on both calls editing the list in place.
  ASSERT_EQ(S_OK, VideoMotion_Rescale(&vm, 640, 480, 0));
  const VideoMotionKeyframe* k = QzList_Item<VideoMotionKeyframe>(row, 1);
  const VideoMotionKeyframe original = OlderKey(10, 0, 0, 160, 120, 0.3, 0);
  EXPECT_NEAR(PanCropQuad_GetWidth(&k->placement), 2 * PanCropQuad_GetWidth(&original.placement), 0.01);
  EXPECT_NEAR(k->placement.angle, 0.3, 1e-9);
  EXPECT_EQ(1.0, vm.pixelAspect);
  VideoMotionRecord copy{};
  // A return of 1 would pass SUCCEEDED too, so it is the count of 3 that proves the keyframes were
  // copied.
  ASSERT_TRUE(SUCCEEDED(VideoMotion_CopyRecord(&copy, &vm)));
  EXPECT_EQ(3, VideoMotion_GetRowKeyframes(&copy, 0)->count);
  VideoMotion_Release(&copy);
  VideoMotionRecord empty{}, untouched{};
  untouched.flags = 0x40;
  // Copying an empty record reports 1 and leaves the destination alone, flags included.
  EXPECT_EQ(1, VideoMotion_CopyRecord(&untouched, &empty));
  EXPECT_EQ(0x40u, untouched.flags);
  // Moving keyframes: to 150 of 0, 100, 200 stays, to 201 is held below its neighbour, to 250 goes behind.
  VideoMotionRecord moves{};
  MemoryStream three(OlderRecord({OlderKey(0, 0, 0, 1, 1, 0, 0), OlderKey(100, 0, 0, 1, 1, 0, 0), OlderKey(200, 0, 0, 1, 1, 0, 0)},
                                 kVideoMotionValid, 1, 1));
  ASSERT_EQ(S_OK, VideoMotionData_LoadRecord(three.get(), &moves, nullptr));
  tQZLIST* r0 = VideoMotion_GetRowKeyframes(&moves, 0);
  // The return value is the index at which the keyframe ends up: 1 while it stays between 0 and
  // 200, 2 once the move to 250 takes it past its neighbour.
  EXPECT_EQ(1, VideoMotion_MoveKeyframe(&moves, 0, r0, 1, 150, 1));
  EXPECT_EQ(150, QzList_Item<VideoMotionKeyframe>(r0, 1)->time);
  EXPECT_EQ(1, VideoMotion_MoveKeyframe(&moves, 0, r0, 1, 201, 1));
  EXPECT_EQ(199, QzList_Item<VideoMotionKeyframe>(r0, 1)->time);
  EXPECT_EQ(2, VideoMotion_MoveKeyframe(&moves, 0, r0, 1, 250, 1));
  VideoMotion_Release(&moves);
  // An empty record writes its header and three zero counts.
  MemoryStream e;
  VideoMotionRecord blank{};
  ASSERT_EQ(S_OK, VideoMotion_Persist(&blank, e.get()));
  // The 132-byte header and three 4-byte counts.
  EXPECT_EQ(144u, e.Bytes().size());
  // Cut short anywhere: the format error.
  for (size_t cut : {size_t(2), size_t(100), size_t(140), older.size() - 3}) {
    VideoMotionRecord r{};
    MemoryStream s(std::vector<uint8_t>(older.begin(), older.begin() + static_cast<long>(cut)));
    EXPECT_EQ(QZ_E_VIDEOMOTION_SHORT, VideoMotionData_LoadRecord(s.get(), &r, nullptr)) << cut;
    // Released after the failed load as well, since reading may have stopped part of the way
    // through.
    VideoMotion_Release(&r);
  }
}

// The list's stored size is held against what the stream holds before its
// body is allocated: 0, 1, the bytes that remain plus one and 0xFFFFFFFF.
TEST_F(PanCropPersistTest, TheListSizeIsHeldAgainstTheBytesThatRemain) {
  const std::vector<uint8_t> real = Persist(&Animated()->video.panCrop);
  QZEVENT* target = VideoEvent(30 * kSecond);
  const std::vector<uint8_t> before = Persist(&target->video.panCrop);
  // This equals the size the record really carries, so remaining + 1 is the smallest value that
  // claims too much.
  const uint32_t remaining = static_cast<uint32_t>(real.size() - 8);
  struct Case {
    uint32_t size;
    HRESULT result;
  } cases[] = {{0, E_UNEXPECTED}, {1, E_UNEXPECTED}, {remaining + 1, QZ_E_SHORTRECORD}, {0xFFFFFFFFu, QZ_E_SHORTRECORD}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    std::vector<uint8_t> bytes = real;
    std::memcpy(&bytes[4], &c.size, 4);
    MemoryStream in(bytes);
    EXPECT_EQ(PanCropStore_Load(&target->video.panCrop, in.get(), target), c.result);
    EXPECT_EQ(before, Persist(&target->video.panCrop));
  }
}

// A keyframe no edit can make (a width, height or centre that is NaN,
// infinite or zero) takes the default keyframe at its own time, and the read
// counts as repaired; a position list without keyframes keeps the row as it
// was, so open, save and open agree.
TEST_F(PanCropPersistTest, ImpossibleKeyframesTakeTheDefaultAndAnEmptyRowKeepsTheRow) {
  QZEVENT* source = VideoEvent();
  // Stored at time 0, it takes the place of the keyframe the event came with, so the row holds
  // one.
  Store(&source->video.panCrop, Key(0, 360, 288, 200, 150));
  const std::vector<uint8_t> real = Persist(&source->video.panCrop);
  const size_t posk = 12 + 60 + 16 + 12 + 8;  // the first keyframe's record
  ASSERT_EQ(0, std::memcmp(&real[posk - 8], "POSK", 4));
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  PanCropPositionKeyframe expected;
  PanCropKeyframe_Init(&expected, source->video.panCrop.sourceWidth, source->video.panCrop.sourceHeight, 0);
  // Width, height, centre x and centre y, 8 bytes apart within the keyframe's record.
  for (size_t field : {size_t(20), size_t(28), size_t(36), size_t(44)}) {
    for (double value : {nan, inf, -inf, 0.0}) {
      SCOPED_TRACE(std::to_string(field) + " " + std::to_string(value));
      if (value == 0.0 && field >= 36) continue;  // a centre of 0 is a place like any other
      std::vector<uint8_t> bytes = real;
      std::memcpy(&bytes[posk + field], &value, 8);
      QZEVENT* target = VideoEvent(40 * kSecond);
      // The counter runs on across loads, so only the difference over this one load is checked.
      const int repairs = RecordRepairs_Count();
      MemoryStream in(bytes);
      ASSERT_EQ(S_OK, PanCropStore_Load(&target->video.panCrop, in.get(), target));
      EXPECT_EQ(RecordRepairs_Count() - repairs, 1);
      ASSERT_EQ(1, PanCropData_GetKeyframeCount(&target->video.panCrop, kRowPosition));
      const auto* k = QzList_Item<PanCropPositionKeyframe>(target->video.panCrop.positionKeyframes, 0);
      EXPECT_EQ(k->width, expected.width);
      EXPECT_EQ(k->height, expected.height);
      EXPECT_EQ(k->centreX, expected.centreX);
      EXPECT_EQ(k->centreY, expected.centreY);
    }
  }
  // The position list cut to no keyframes: its size says 4, its records are gone.
  std::vector<uint8_t> empty(real.begin(), real.begin() + posk - 8);
  const uint32_t listSize = 4, epcpSize = static_cast<uint32_t>(empty.size() - 8);
  std::memcpy(&empty[posk - 8 - 12 + 4], &listSize, 4);
  std::memcpy(&empty[4], &epcpSize, 4);
  QZEVENT* target = VideoEvent(50 * kSecond);
  MemoryStream in(empty);
  ASSERT_EQ(S_OK, PanCropStore_Load(&target->video.panCrop, in.get(), target));
  // The one keyframe is the target's own from before the load.
  EXPECT_EQ(1, PanCropData_GetKeyframeCount(&target->video.panCrop, kRowPosition));
  const std::vector<uint8_t> saved = Persist(&target->video.panCrop);
  QZEVENT* again = VideoEvent(60 * kSecond);
  MemoryStream back(saved);
  ASSERT_EQ(S_OK, PanCropStore_Load(&again->video.panCrop, back.get(), again));
  EXPECT_EQ(1, PanCropData_GetKeyframeCount(&again->video.panCrop, kRowPosition));
  EXPECT_EQ(saved, Persist(&again->video.panCrop));
}

// Seeded mutations of a real record: refused with an error, or loaded into a
// record whose keyframes are all possible and which saves, loads and saves
// again to the same bytes.
TEST_F(PanCropPersistTest, MutatedRecordsAreRefusedOrLoadToAStableForm) {
  const std::vector<uint8_t> real = Persist(&Animated()->video.panCrop);
  QZEVENT* target = VideoEvent(30 * kSecond);
  QZEVENT* again = VideoEvent(45 * kSecond);
#ifdef TAVRO_LONG_SEED_TABLES
  const unsigned seeds = 20000;
#else
  const unsigned seeds = 600;
#endif
  for (unsigned seed = 1; seed <= seeds; ++seed) {
    const std::vector<uint8_t> bytes = test_mutation::Mutate(real, seed);
    MemoryStream in(bytes);
    // Starts as a failure, so that hr counts as success only if the measured load has set it.
    HRESULT hr = E_FAIL;
    const test_mutation::ReadCost cost =
        test_mutation::MeasureRead([&] { hr = PanCropStore_Load(&target->video.panCrop, in.get(), target); });
    // The cost of a read is held against the length of the input, whether or not the load is
    // accepted.
    EXPECT_TRUE(test_mutation::WithinReadLimits(cost, bytes.size())) << "seed " << seed;
    if (SUCCEEDED(hr)) {
      const tQZLIST* row = target->video.panCrop.positionKeyframes;
      for (int i = 0; row && i < row->count; ++i) {
        const auto* k = QzList_Item<PanCropPositionKeyframe>(row, i);
        EXPECT_TRUE(std::isfinite(k->width) && k->width != 0 && std::isfinite(k->height) && k->height != 0 &&
                    std::isfinite(k->centreX) && std::isfinite(k->centreY))
            << "seed " << seed;
      }
      // The comparison is between two saves, not with the mutated bytes: a load may repair values,
      // so the first save can rightly differ from its input.
      const std::vector<uint8_t> first = Persist(&target->video.panCrop);
      MemoryStream back(first);
      EXPECT_EQ(S_OK, PanCropStore_Load(&again->video.panCrop, back.get(), again)) << "seed " << seed;
      const std::vector<uint8_t> second = Persist(&again->video.panCrop);
      // Finds the first differing byte for the failure message; if one save is a prefix of the
      // other, it stops at the shorter length.
      size_t at = 0;
      while (at < first.size() && at < second.size() && first[at] == second[at]) ++at;
      EXPECT_TRUE(first == second) << "seed " << seed << ": the second save differs at byte " << at << " of "
                                   << first.size() << " and " << second.size();
    }
    // Both events go back to their defaults after each seed, refused or not, so no result depends
    // on the seeds before it.
    for (QZEVENT* e : {target, again}) {
      EventPanCrop_FreeData(&e->video.panCrop);
      PanCropData_Init(&e->video.panCrop, e, FALSE);
    }
    // Stops at the first failing seed. The checks above are non-fatal, so without this one fault
    // could be reported for thousands of seeds.
    if (::testing::Test::HasFailure()) return;
  }
}

}  // namespace
