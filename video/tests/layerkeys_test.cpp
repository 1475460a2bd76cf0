/*
 * Checks that the key made from a frame's records differs when the picture would differ and stays
 * equal when it would not. Most tests start from the same base layer, change one thing, wrap the
 * layer in a frame of one source and compare the digests. A table of edits covers the layer's
 * fields, and separate tests cover the transition, the order of sources and the mask's content.
 * The last test makes no key: it counts how often a mask is destroyed when its record is freed.
 */
#include "video/layers/layerkeys.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "video/compositing/framekeys.h"
#include "video/layers/trackframe.h"
#include "video/sha1hash.h"

namespace {

// A layer as the preparation leaves it: one media request, full-frame fit.
std::unique_ptr<EventLayerRecord> BaseLayer() {
  auto layer = std::make_unique<EventLayerRecord>();
  *layer = EventLayerRecord{};
  layer->readers[0].streamValue = 5;
  layer->readers[0].count = 1;
  layer->readers[0].requests[0].params.frameIndex = 120;
  layer->readers[0].requests[0].params.pixelType = 28;
  layer->sourceFrame = 120;
  layer->rateFactor = 1.0;
  layer->mediaFrameRate = 25.0;
  layer->mediaPixelType = 28;
  layer->mediaPixelAspect = 1.0;
  layer->mediaSize = SIZE{720, 576};
  // Rectangles are in fixed point with 14 fraction bits, so 720 pixels are 11796480. In the table
  // below, adding 1 << 14 moves an edge by one pixel, while subtracting 1 crops by 1/16384 of a
  // pixel.
  layer->destination = RECT{0, 0, 720 << 14, 576 << 14};
  layer->source = layer->destination;
  layer->opacity = 1.0f;
  layer->transitionOpacity = 1.0f;
  return layer;
}

// The casts only fit the record's non-const pointers. The frame lives on the stack and merely
// borrows the layer and the transition, so the key is the one thing to release.
std::string Digest(const EventLayerRecord& layer, const EventTransitionRecord* transition = nullptr) {
  EventFrameRecord frame{};
  frame.sourceCount = 1;
  frame.sources[0] = const_cast<EventLayerRecord*>(&layer);
  frame.transition = const_cast<EventTransitionRecord*>(transition);
  IHash* key = EventFrame_MakeKey(&frame);
  uint32_t n = 0;
  const BYTE* d = key->GetDigest(&n);
  // The bytes are copied out before the key that supplied them is released.
  std::string s(reinterpret_cast<const char*>(d), n);
  key->Release();
  return s;
}

// The flag is the expected answer in both directions: false demands an equal key, not merely
// permits one.
struct Edit {
  const char* name;
  std::function<void(EventLayerRecord&)> apply;
  bool changesPicture;
};

// The layer stores just the pointer to its text, so the text has to outlive the edit.
const wchar_t kLabel[] = L"Take 2";
const wchar_t kEmpty[] = L"";
// A mask whose drawing is one number.
struct FakeMask : IPanCropMask {
  explicit FakeMask(int s) : shape(s) {}
  HRESULT Render(const BITMAPINFOHEADER*, void*, int32_t, int64_t) override { return S_OK; }
  // Feeds the value and not the object's address, so two masks of equal shape add the same bytes.
  void AppendToDigest(void (*update)(void*, const void*, size_t), void* context) const override {
    update(context, &shape, sizeof(shape));
  }
  void Destroy() override {}  // the test's own
  int shape;
} mask(1);

class LayerKeyEdits : public ::testing::TestWithParam<Edit> {};

// Both layers are built afresh, so the edit is their only difference. Comparing the inequality
// with the flag fails for a missed change as well as for a needless one.
TEST_P(LayerKeyEdits, AnEditChangesTheKeyExactlyWhenItChangesThePicture) {
  const Edit& edit = GetParam();
  auto base = BaseLayer();
  auto edited = BaseLayer();
  edit.apply(*edited);
  EXPECT_EQ(Digest(*base) != Digest(*edited), edit.changesPicture) << edit.name;
  EXPECT_EQ(Digest(*edited), Digest(*edited)) << edit.name << ": the key is stable";
}

INSTANTIATE_TEST_SUITE_P(
    Table, LayerKeyEdits,
    ::testing::Values(
        Edit{"opacity", [](EventLayerRecord& l) { l.opacity = 0.5f; }, true},
        Edit{"another media frame", [](EventLayerRecord& l) { l.readers[0].requests[0].params.frameIndex = 121; },
             true},
        Edit{"another stream", [](EventLayerRecord& l) { l.readers[0].streamValue = 6; }, true},
        Edit{"moved on the frame", [](EventLayerRecord& l) { l.destination.left += 1 << 14; }, true},
        Edit{"source crop", [](EventLayerRecord& l) { l.source.right -= 1; }, true},
        Edit{"crop on", [](EventLayerRecord& l) { l.cropOn = 1; l.crop = RECT{0, 0, 10, 10}; }, true},
        Edit{"crop rectangle while crop is off", [](EventLayerRecord& l) { l.crop = RECT{1, 2, 3, 4}; }, false},
        Edit{"fraction while resampling", [](EventLayerRecord& l) { l.flags |= kLayerResample; l.sourceFraction = 0.5; },
             true},
        Edit{"fraction without resampling", [](EventLayerRecord& l) { l.sourceFraction = 0.5; }, false},
        Edit{"label text", [](EventLayerRecord& l) { l.labelEnabled = 1; l.labelText = kLabel; }, true},
        Edit{"empty label text", [](EventLayerRecord& l) { l.labelText = kEmpty; }, false},
        Edit{"mask", [](EventLayerRecord& l) { l.mask = &mask; }, true},
        Edit{"media time offset", [](EventLayerRecord& l) { l.mediaTimeOffset = 400000; }, true},
        Edit{"rotation", [](EventLayerRecord& l) { l.rotation = 2; }, true},
        Edit{"alpha mode", [](EventLayerRecord& l) { l.alpha.mode = 2; }, true},
        Edit{"an effect", [](EventLayerRecord& l) {
               // Static, because the layer keeps a pointer to the entry after the edit has
               // returned.
               static CookedEffectEntry entry{nullptr, 0.0, 0, 0, 0};
               l.lateEffects = &entry;
               l.lateEffectCount = 1;
             }, true},
        Edit{"the request's prefetch count", [](EventLayerRecord& l) { l.readers[0].requests[0].prefetches = 3; },
             false}),
    [](const ::testing::TestParamInfo<Edit>& info) {
      // Test names may hold only letters, digits and underscores, and must be unique within the
      // suite. "source crop" becomes "source_crop". The cast keeps a negative char away from
      // isalnum.
      std::string n = info.param.name;
      for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST(LayerKeys, TheTransitionAndItsProgressAreInTheKey) {
  auto layer = BaseLayer();
  EventTransitionRecord a{nullptr, 100, 0};
  EventTransitionRecord b{nullptr, 200, 0};
  EXPECT_NE(Digest(*layer), Digest(*layer, &a));
  EXPECT_NE(Digest(*layer, &a), Digest(*layer, &b));
  // Another object with equal values must give the same key, so the transition's address may not
  // count.
  EventTransitionRecord same{nullptr, 100, 0};
  EXPECT_EQ(Digest(*layer, &a), Digest(*layer, &same));
}

TEST(LayerKeys, TwoSourcesInOtherOrderGiveAnotherKey) {
  auto first = BaseLayer();
  auto second = BaseLayer();
  // Without this difference the two layers would be equal, and swapping them could not show in the
  // key.
  second->opacity = 0.25f;
  EventFrameRecord ab{};
  ab.sourceCount = 2;
  ab.sources[0] = first.get();
  ab.sources[1] = second.get();
  EventFrameRecord ba = ab;
  ba.sources[0] = second.get();
  ba.sources[1] = first.get();
  IHash* k1 = EventFrame_MakeKey(&ab);
  IHash* k2 = EventFrame_MakeKey(&ba);
  EXPECT_NE(k1->Compare(k2), 0);
  k1->Release();
  k2->Release();
}

}  // namespace

// The key holds what the mask draws, not only that there is one: an edited
// mask (another object or the same one changed) is another frame, an equal
// mask in another object the same frame.
TEST(LayerKeyMask, AnEditedMaskChangesTheKeyAndAnEqualOneKeepsIt) {
  FakeMask first(7), same(7), edited(8);
  auto a = BaseLayer();
  auto b = BaseLayer();
  a->mask = &first;
  b->mask = &same;
  EXPECT_EQ(Digest(*a), Digest(*b));
  b->mask = &edited;
  EXPECT_NE(Digest(*a), Digest(*b));
  // Taken before the change below. The layer still points to the same mask afterwards, so only the
  // mask's content can alter the digest.
  const std::string before = Digest(*a);
  first.shape = 9;
  EXPECT_NE(Digest(*a), before) << "the same mask object edited";
}

// The layer owns its mask: releasing the track's record (its layers with
// it) destroys the mask once; a layer without one releases nothing.
TEST(LayerKeyMask, ReleasingTheRecordDestroysItsLayersMaskOnce) {
  // Destroying only counts and frees nothing, since the mask is a local of the test.
  struct CountedMask : FakeMask {
    explicit CountedMask(int* destroyed) : FakeMask(1), destroyed(destroyed) {}
    void Destroy() override { ++*destroyed; }
    int* destroyed;
  };
  int destroyed = 0;
  CountedMask mask(&destroyed);
  TrackFrameRecord* record = TrackFrame_Create();
  ASSERT_NE(record, nullptr);
  record->sourceCount = 2;
  record->sources[0] = EventLayer_Create();
  record->sources[1] = EventLayer_Create();
  ASSERT_TRUE(record->sources[0] && record->sources[1]);
  // Only the first layer gets a mask, so the one call freeing the record covers a layer with a
  // mask and one without.
  record->sources[0]->mask = &mask;
  NodeRecord_Free(record);
  // Zero would mean the mask was left behind, two that it was destroyed twice.
  EXPECT_EQ(destroyed, 1);
}
