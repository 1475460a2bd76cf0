// The chain stream of a video FX package as its reader meets damage: a seeded
// mutation run over a real stream (two instances of the test invert filter
// with their states, written by the chooser's writer) and a table of its
// size words. A stream is refused with the chain as it was, or read to a
// chain that writes a stream that reads and writes again to the same bytes.
#include <cstring>

#include "effectsui/plugintree/pluginchooser.h"
#include "effectsui/plugintree/pluginpackages.h"
#include "effectsui/tests/plugintreefixture.h"
#include "model/core/videoeffectchain.h"
#include "model/tests/mutation.h"
#include "model/tests/readlimits.h"
#include "plumeengine/plumeparameter.h"

namespace fx_test {
namespace {

class FxPackageStreamTest : public PlugInTreeTest {
 protected:
  void SetUp() override {
    PlugInTreeTest::SetUp();
    const VideoPlugInDescriptor* invert = VideoPlugInList_Get()->FindById(kInvertIdString, kVideoPlugInKindEffect);
    ASSERT_NE(invert, nullptr);
    CVideoEffectChain source;
    for (double mix : {0.25, 0.75}) {
      CVideoPluginInstance* instance = source.Insert(invert, -1, -1);
      ASSERT_NE(instance, nullptr);
      instance->GetPlumePlugIn()->FindParameter(L"mix")->SetDouble(mix);
    }
    ChooserChain* chain = PlugInChooser_ChainFromVideo(&source, -1, 50000000);
    ASSERT_NE(chain, nullptr);
    ASSERT_EQ(PlugInPackage_WriteChainStream(chain, &good_), S_OK);
    PlugInChooser_FreeChain(chain, TRUE);
    // The user's chain before a package is read into it: one entry of its own.
    CVideoEffectChain own;
    ASSERT_NE(own.Insert(invert, -1, -1), nullptr);
    users_ = PlugInChooser_ChainFromVideo(&own, -1, 0);
    ASSERT_NE(users_, nullptr);
    ASSERT_EQ(PlugInPackage_WriteChainStream(users_, &usersStream_), S_OK);
  }
  void TearDown() override {
    PlugInChooser_FreeChain(users_, TRUE);
    PlugInTreeTest::TearDown();
  }

  // Reads the bytes over the user's chain within the read limits; a refusal
  // keeps the chain as it was, a chain read writes back stably.
  void ReadOver(const std::vector<uint8_t>& bytes, bool* read) {
    ChooserChain* chain = PlugInChooser_CopyChain(users_);
    ASSERT_NE(chain, nullptr);
    HRESULT hr = E_FAIL;
    const test_mutation::ReadCost cost = test_mutation::MeasureRead(
        [&] { hr = PlugInPackage_ReadChainStream(chain, bytes.data(), bytes.size(), TRUE, kVideoPlugInKindEffect); });
    EXPECT_TRUE(test_mutation::WithinReadLimits(cost, bytes.size()));
    *read = SUCCEEDED(hr);
    std::vector<uint8_t> first;
    if (FAILED(hr)) {
      EXPECT_EQ(hr, QZ_E_SHORTRECORD);
      EXPECT_EQ(PlugInPackage_WriteChainStream(chain, &first), S_OK);
      EXPECT_EQ(first, usersStream_) << "a refused stream changed the chain";
    } else if (chain->count > 0) {
      ASSERT_EQ(PlugInPackage_WriteChainStream(chain, &first), S_OK);
      ChooserChain* again = PlugInChooser_CreateChain(-1);
      ASSERT_EQ(PlugInPackage_ReadChainStream(again, first.data(), first.size(), TRUE, kVideoPlugInKindEffect), S_OK);
      std::vector<uint8_t> second;
      EXPECT_EQ(PlugInPackage_WriteChainStream(again, &second), S_OK);
      EXPECT_EQ(second, first);
      PlugInChooser_FreeChain(again, TRUE);
    }
    PlugInChooser_FreeChain(chain, TRUE);
  }

  std::vector<uint8_t> good_, usersStream_;
  ChooserChain* users_ = nullptr;
};

TEST_F(FxPackageStreamTest, MutatedStreamsAreRefusedWholeOrReadToAStableChain) {
  bool read = false;
  ReadOver(good_, &read);
  ASSERT_TRUE(read);
#ifdef TAVRO_LONG_SEED_TABLES
  const unsigned seeds = 20000;
#else
  const unsigned seeds = 400;
#endif
  for (unsigned seed = 1; seed <= seeds; ++seed) {
    ReadOver(test_mutation::Mutate(good_, seed), &read);
    if (::testing::Test::HasFailure()) {
      ADD_FAILURE() << "seed " << seed;
      return;
    }
  }
}

// The entry count and every entry's id and state sizes set to 0, 1, the
// bytes that remain plus one and 0xFFFFFFFF.
TEST_F(FxPackageStreamTest, SizeWordsAreHeldAgainstTheBytesThatRemain) {
  std::vector<size_t> words = {4};
  uint32_t count = 0;
  memcpy(&count, good_.data() + 4, 4);
  ASSERT_EQ(count, 2u);
  size_t p = 8;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t length = 0, data = 0;
    words.push_back(p + 16);
    memcpy(&length, good_.data() + p + 16, 4);
    words.push_back(p + 20 + length);
    memcpy(&data, good_.data() + p + 20 + length, 4);
    p += 24 + length + data;
  }
  ASSERT_EQ(p + 8, good_.size());
  for (size_t at : words) {
    const uint32_t remaining = static_cast<uint32_t>(good_.size() - (at + 4));
    for (uint32_t value : {0u, 1u, remaining + 1, 0xFFFFFFFFu}) {
      SCOPED_TRACE(testing::Message() << "word at " << at << " = " << value);
      std::vector<uint8_t> bytes = good_;
      memcpy(bytes.data() + at, &value, 4);
      bool read = false;
      ReadOver(bytes, &read);
      // Past the end is refused, and so is a count of none (the writer never writes an empty chain).
      if (value > 1 || (at == 4 && value == 0)) {
        EXPECT_FALSE(read);
      }
    }
  }
}

}  // namespace
}  // namespace fx_test
