// Class-tagged plug-in state: a round trip, and a stored class that is not
// the object's.
#include <gtest/gtest.h>

#include <string>

#include "framework/memorystream.h"
#include "kernel/mixer/qzmixergraph.h"
#include "kernel/vocabulary/results.h"
#include "model/storage/objectstate.h"

namespace {

// The two ids differ only in their last byte, so a class check that compared less than the whole
// id would take one for the other.
const CLSID kReverb = {0x7f3e8b32, 0x3333, 0x4c4d, {0x92, 0x03, 0x31, 0x42, 0x53, 0x64, 0x75, 0x01}};
const CLSID kLimiter = {0x7f3e8b32, 0x3333, 0x4c4d, {0x92, 0x03, 0x31, 0x42, 0x53, 0x64, 0x75, 0x02}};

// Two filters share a class and the third does not, so a state saved from filters[0] can be loaded
// into a matching object, filters[1], or a foreign one, filters[2].
class ObjectStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QzPlugIn_RegisterClass(kReverb, L"Reverb", 2);
    QzPlugIn_RegisterClass(kLimiter, L"Limiter", 2);
    ASSERT_EQ(Mixer_CreateGraph(&graph), S_OK);
    ASSERT_EQ(graph->AddByClassId(kReverb, nullptr, -1), S_OK);
    ASSERT_EQ(graph->AddByClassId(kReverb, nullptr, -1), S_OK);
    ASSERT_EQ(graph->AddByClassId(kLimiter, nullptr, -1), S_OK);
    CQzAudioFilterEnum* walk = nullptr;
    ASSERT_EQ(graph->EnumFilters(&walk), S_OK);
    // The tests rely on the walk giving the filters in the order they were added; each reference
    // taken here is released in TearDown.
    for (IQzAudioFilter*& f : filters) ASSERT_EQ(walk->Next(1, &f, nullptr), S_OK);
    walk->Release();
    IQzMemoryBufferStream* made = nullptr;
    ASSERT_EQ(QzMemoryBufferStream_Create(&made), S_OK);
    stream = made;
  }
  void TearDown() override {
    // TearDown runs even when an ASSERT in SetUp fails, so any of these pointers may still be
    // null.
    for (IQzAudioFilter* f : filters)
      if (f) f->Release();
    if (graph) graph->Release();
    if (stream) stream->Release();
    QzPlugIn_UnregisterClass(kReverb);
    QzPlugIn_UnregisterClass(kLimiter);
  }
  // Saving leaves the stream position after the written bytes; without this a load would start
  // there and not at the saved state.
  void Rewind() {
    LARGE_INTEGER zero{};
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  }
  static std::string Data(IQzAudioFilter* f) {
    char data[64] = {};
    // The returned count sets the string's length, so "room" compares as four characters with no
    // padding zeros.
    return std::string(data, f->GetUserData(data, sizeof data));
  }

  CQzAudioGraph* graph = nullptr;
  IQzAudioFilter* filters[3] = {};  // two of one class, one of another
  IStream* stream = nullptr;
};

TEST_F(ObjectStateTest, TheFullStateRoundTripsIntoAnObjectOfTheSameClass) {
  filters[0]->SetBypass(TRUE);
  filters[0]->SetStateWord(0x1234);
  filters[0]->SetUserData("room", 4);
  ASSERT_EQ(S_OK, ObjectState_Save(stream, TRUE, filters[0]));
  Rewind();
  ASSERT_EQ(S_OK, ObjectState_Load(stream, TRUE, filters[1]));
  EXPECT_TRUE(filters[1]->GetBypass());
  EXPECT_EQ(0x1234u, filters[1]->GetStateWord());
  EXPECT_EQ("room", Data(filters[1]));
}

TEST_F(ObjectStateTest, WithoutTheFullStateOnlyTheSwitchTravels) {
  filters[0]->SetStateWord(7);
  // Set to the opposite of the saved value, so that the FALSE expected below can only come from
  // the load.
  filters[1]->SetBypass(TRUE);
  ASSERT_EQ(S_OK, ObjectState_Save(stream, FALSE, filters[0]));
  Rewind();
  ASSERT_EQ(S_OK, ObjectState_Load(stream, FALSE, filters[1]));
  EXPECT_FALSE(filters[1]->GetBypass());
  EXPECT_NE(7u, filters[1]->GetStateWord());
}

TEST_F(ObjectStateTest, AnotherClassIsRefusedAfterTheWordsWereGiven) {
  filters[0]->SetBypass(TRUE);
  filters[0]->SetStateWord(99);
  filters[0]->SetUserData("hall", 4);
  filters[2]->SetUserData("keep", 4);
  ASSERT_EQ(S_OK, ObjectState_Save(stream, TRUE, filters[0]));
  Rewind();
  // A failed load is not undone: the bypass switch and state word are already applied when the
  // class mismatch is found, and only the user data is spared.
  EXPECT_EQ(QZ_E_SHORTRECORD, ObjectState_Load(stream, TRUE, filters[2]));
  EXPECT_TRUE(filters[2]->GetBypass());
  EXPECT_EQ(99u, filters[2]->GetStateWord());
  EXPECT_EQ("keep", Data(filters[2]));  // its own data stays
}

TEST_F(ObjectStateTest, ShortStatesAndMissingArguments) {
  // Four bytes are too few even for a state without the full part, and give the same code as a
  // class mismatch.
  const uint32_t one = 1;
  stream->Write(&one, sizeof one, nullptr);
  Rewind();
  EXPECT_EQ(QZ_E_SHORTRECORD, ObjectState_Load(stream, FALSE, filters[0]));
  EXPECT_EQ(E_INVALIDARG, ObjectState_Load(nullptr, FALSE, filters[0]));
  EXPECT_EQ(E_INVALIDARG, ObjectState_Save(stream, FALSE, nullptr));
}

}  // namespace
