// The media FX chain of a media record: made on first use, destroyed with the
// record, and carried by the record's stored block (the effect count and the
// current effect in the header, each effect's own record after the streams).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kernel/tests/memorystream.h"
#include "kernel/vocabulary/results.h"
#include "media/medialist.h"
#include "media/mediaopen.h"
#include "media/mediapersist.h"
#include "model/media/mediafxchain.h"
#include "model/storage/mediafxchainstream.h"
#include "model/tests/keyframedeffect.h"

namespace {

using test_streams::BytesOf;
using test_streams::StreamOf;

// Byte offsets from the start of the stored block, of two adjacent 32-bit words (48 to 51 and 52
// to 55). Reading them raw shows a moved field even when writer and reader move it together.
constexpr size_t kCurrentEffectOffset = 48;
constexpr size_t kEffectCountOffset = 52;

// Counts the effects destroyed, to see the record take its chain with it.
class CountedEffect final : public KeyframedEffect {
 public:
  ~CountedEffect() override { ++destroyed; }
  // Shared by all instances and never reset by the class, so a test sets it to zero before it
  // makes its effects.
  static inline int destroyed = 0;
};

// Copies the four bytes out, so the offset need not be aligned. The caller must pass a block of at
// least offset + 4 bytes.
int32_t WordAt(const std::vector<uint8_t>& bytes, size_t offset) {
  int32_t v = 0;
  std::memcpy(&v, bytes.data() + offset, sizeof(v));
  return v;
}

// Writes the record to a fresh memory stream and takes its bytes before the stream is released. A
// failed write is reported but does not stop the caller.
std::vector<uint8_t> Persisted(QZMEDIA* media) {
  IStream* stream = StreamOf({});
  EXPECT_EQ(Media_Persist(media, stream, nullptr, FALSE), S_OK);
  std::vector<uint8_t> bytes = BytesOf(stream);
  stream->Release();
  return bytes;
}

// Hands the result back unchecked, because a good load of a missing file ends in a success code
// other than S_OK. With a list, the block can be read into a record already listed there.
HRESULT Load(const std::vector<uint8_t>& bytes, QZMEDIA** media, MediaList* list = nullptr) {
  IStream* stream = StreamOf(bytes);
  const HRESULT hr = Media_LoadFromStream(stream, list, media, FALSE, FALSE, 0);
  stream->Release();
  return hr;
}

QZMEDIA* VideoRecord(const wchar_t* path) {
  QZMEDIA* media = nullptr;
  // The result is not looked at, since the files named here need not exist; what counts is that a
  // record comes back. Its stream length of 40'000'000 is what Media_FxOwnerLength reports later.
  Media_Create(path, nullptr, &media, nullptr, 0);
  EXPECT_NE(media, nullptr);
  if (media) media->AddStream(kMediaStreamVideo, 40'000'000);
  return media;
}

// Appends an effect with keyframes at the times.
KeyframedEffect* AddEffect(QZMEDIA* media, std::vector<int64_t> times) {
  auto* effect = new KeyframedEffect;
  for (int64_t t : times) effect->keys.push_back(KeyframeInfo{t, 1, 2, 3});
  // Media_GetFxChain makes the chain when the record has none yet. The chain destroys its effects
  // along with the record, so the caller must not delete the returned pointer.
  EXPECT_EQ(Media_GetFxChain(media)->InsertInstance(effect), S_OK);
  return effect;
}

// Installs the destroy and persist hooks around each test and removes them in reverse. The
// effects_ member is built before SetUp and goes after TearDown, so the effect stream outlives
// both hooks.
class MediaFxChainBlock : public ::testing::Test {
 protected:
  void SetUp() override {
    MediaFxChain_InstallDestroyer(TRUE);
    MediaFxChain_InstallPersist(TRUE);
  }
  void TearDown() override {
    MediaFxChain_InstallPersist(FALSE);
    MediaFxChain_InstallDestroyer(FALSE);
  }
  ScopedVideoEffects effects_{&g_keyframedEffectStream};
};

TEST(MediaFxChain, IsMadeOnFirstUseAndDestroyedWithTheRecord) {
  MediaFxChain_InstallDestroyer(TRUE);  // as start-up installs it
  EXPECT_EQ(Media_GetFxChain(nullptr), nullptr);
  EXPECT_EQ(Media_GetFxChainSlot(nullptr), nullptr);
  EXPECT_EQ(Media_FxChainCount(nullptr), 0);
  QZMEDIA* media = VideoRecord(L"C:\\missing\\fx.avi");
  ASSERT_NE(media, nullptr);
  // Asking for the count or the slot makes no chain; only Media_GetFxChain does, and it returns
  // the same chain when called again.
  EXPECT_EQ(Media_FxChainCount(media), 0);
  CVideoEffectChain** slot = Media_GetFxChainSlot(media);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(*slot, nullptr);  // nothing made yet
  CVideoEffectChain* chain = Media_GetFxChain(media);
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(*slot, chain);
  EXPECT_EQ(Media_GetFxChain(media), chain);
  CountedEffect::destroyed = 0;
  ASSERT_EQ(chain->InsertInstance(new CountedEffect), S_OK);
  ASSERT_EQ(chain->InsertInstance(new CountedEffect), S_OK);
  EXPECT_EQ(Media_FxChainCount(media), 2);
  EXPECT_EQ(Media_FxOwnerLength(media), 40'000'000);
  // The chain is reached through the installed destroyer, so the hook must still be in place here
  // and is removed only afterwards.
  Media_Destroy(media);
  EXPECT_EQ(CountedEffect::destroyed, 2);
  MediaFxChain_InstallDestroyer(FALSE);
}

TEST_F(MediaFxChainBlock, RoundTripsTwoKeyframedEffectsByteForByte) {
  QZMEDIA* media = VideoRecord(L"C:\\missing\\fx.avi");
  ASSERT_NE(media, nullptr);
  AddEffect(media, {0, 5'000'000, 20'000'000});
  AddEffect(media, {1'000'000});
  // The index counts from zero, so 1 is the second effect.
  media->currentEffect = 1;
  const std::vector<uint8_t> bytes = Persisted(media);
  EXPECT_EQ(WordAt(bytes, kCurrentEffectOffset), 1);
  EXPECT_EQ(WordAt(bytes, kEffectCountOffset), 2);

  QZMEDIA* back = nullptr;
  // The file does not exist, so the record loads as offline, which is still a success.
  ASSERT_EQ(Load(bytes, &back), QZ_S_MEDIAOFFLINE);
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(Media_FxChainCount(back), 2);
  EXPECT_EQ(back->currentEffect, 1);
  const auto* first = dynamic_cast<KeyframedEffect*>(back->fxChain->GetAt(0));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Times(), (std::vector<int64_t>{0, 5'000'000, 20'000'000}));
  // Storing the loaded record again must give the same bytes, which catches a field that is
  // written but not read back, even one that no check above names.
  EXPECT_EQ(Persisted(back), bytes);
  Media_Destroy(back);
  Media_Destroy(media);
}

TEST_F(MediaFxChainBlock, ARecordWithoutEffectsStoresWhatItStoredWithoutTheService) {
  QZMEDIA* media = VideoRecord(L"C:\\missing\\plain.avi");
  ASSERT_NE(media, nullptr);
  const std::vector<uint8_t> withService = Persisted(media);
  Media_GetFxChain(media);  // an empty chain stores nothing either
  EXPECT_EQ(Persisted(media), withService);
  MediaFxChain_InstallPersist(FALSE);
  EXPECT_EQ(Persisted(media), withService);
  EXPECT_EQ(WordAt(withService, kEffectCountOffset), 0);
  // Without effects the current effect is stored as -1, not 0, which would name a first effect.
  EXPECT_EQ(WordAt(withService, kCurrentEffectOffset), -1);
  Media_Destroy(media);
}

TEST_F(MediaFxChainBlock, ReadingIntoAListedRecordReplacesItsChain) {
  MediaList list{};
  ASSERT_EQ(list.CreateTree(nullptr), S_OK);
  QZMEDIA* media = VideoRecord(L"C:\\missing\\listed.avi");
  ASSERT_NE(media, nullptr);
  ASSERT_EQ(list.Add(media), S_OK);
  AddEffect(media, {0});
  const std::vector<uint8_t> one = Persisted(media);
  AddEffect(media, {7});
  AddEffect(media, {8});
  QZMEDIA* back = nullptr;
  // The block holds one effect and the listed record three by now. The load returns that same
  // record with one effect, so the stored chain replaces the old one and is not added to it, which
  // would give four.
  ASSERT_TRUE(SUCCEEDED(Load(one, &back, &list)));
  EXPECT_EQ(back, media);
  EXPECT_EQ(Media_FxChainCount(media), 1);

  // A block without effects empties the chain.
  media->fxChain->RemoveAll();
  const std::vector<uint8_t> none = Persisted(media);
  AddEffect(media, {9});
  ASSERT_TRUE(SUCCEEDED(Load(none, &back, &list)));
  EXPECT_EQ(Media_FxChainCount(media), 0);
  list.DestroyTree();
}

TEST_F(MediaFxChainBlock, AnEffectThatCannotBeStoredFailsTheWrite) {
  QZMEDIA* media = VideoRecord(L"C:\\missing\\fails.avi");
  ASSERT_NE(media, nullptr);
  AddEffect(media, {0});
  // A static switch seen by every KeyframedEffect, so it has to be turned on again before the next
  // test. Only an EXPECT stands in between, so a failed check cannot skip that.
  KeyframedEffect::storable = false;
  IStream* stream = StreamOf({});
  EXPECT_TRUE(FAILED(Media_Persist(media, stream, nullptr, FALSE)));
  stream->Release();
  KeyframedEffect::storable = true;
  Media_Destroy(media);
}

}  // namespace
