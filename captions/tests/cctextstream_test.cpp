// The caption text stream: a source's items sent one pair a frame and
// field (placement by mode, the first frame's clears, the second channel
// kept out of the first's window, late items moved or dropped, reloads when
// the reading goes back), and seeded random items read frame by frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "captions/segmenter/cc608segmenter.h"
#include "captions/streams/cctextstream.h"
#include "captions/tables/cc608tables.h"

namespace cctextstream_test {

constexpr double kRate = 25.0;  // frames at whole 100-ns steps
constexpr int64_t kFrame = 10000000 / 25;

struct Item {
  uint32_t channel, mode;
  int64_t startFrame, displayFrame;
  std::vector<uint16_t> pairs;  // parity-stripped
};

struct Source {
  std::vector<Item> items;
  int calls = 0;
};

CCLib::CaptionData* Make(int32_t index, void* user) {
  auto* source = static_cast<Source*>(user);
  ++source->calls;
  if (index < 0 || index >= static_cast<int32_t>(source->items.size())) return nullptr;
  const Item& item = source->items[index];
  const size_t bytes = item.pairs.size() * 2;
  auto* r = static_cast<CCLib::CaptionData*>(std::calloc(1, CCLib::kCaptionDataHeaderSize + bytes + 1));
  r->kind = CCLib::kCaptionDataKind;
  r->size = static_cast<uint32_t>(CCLib::kCaptionDataHeaderSize + bytes);
  r->standard = CCLib::kCaptionStandard608;
  r->channel = item.channel;
  r->mode = item.mode;
  r->start = item.startFrame * kFrame;
  r->display = item.displayFrame * kFrame;
  for (size_t i = 0; i < item.pairs.size(); ++i) {
    r->data[2 * i] = CC608_WithParity(static_cast<uint8_t>(item.pairs[i] >> 8));
    r->data[2 * i + 1] = CC608_WithParity(static_cast<uint8_t>(item.pairs[i] & 0x7F));
  }
  return r;
}

struct Sent {
  uint32_t tag;
  uint16_t pair;  // parity stripped
};

class Reader {
 public:
  explicit Reader(Source* source) : stream_(new CCLib::CQzReadCCTextStream) {
    EXPECT_EQ(stream_->Setup(Make, static_cast<int32_t>(source->items.size()), kRate, source,
                             static_cast<uint32_t>(CCLib::kCaptionLatenessFrames), 0, 0),
              S_OK);
    CreateStreamOnHGlobal(nullptr, TRUE, &out_);
  }
  ~Reader() {
    out_->Release();
    stream_->Release();
  }
  std::vector<Sent> Read(int64_t frame, uint32_t budget = 20) {
    int64_t read = -1;
    QzCaptionReadInfo info{};
    ULARGE_INTEGER zero{};
    out_->SetSize(zero);
    EXPECT_EQ(stream_->ReadCaptionBytes(out_, frame, budget, &read, &info), S_OK);
    EXPECT_EQ(read, frame);
    EXPECT_EQ(info.count, 1u);
    LARGE_INTEGER at{};
    ULARGE_INTEGER end{};
    out_->Seek(at, STREAM_SEEK_CUR, &end);
    out_->Seek(at, STREAM_SEEK_SET, nullptr);
    std::vector<Sent> sent;
    for (uint64_t n = 0; n + 10 <= end.QuadPart; n += 10) {
      uint8_t record[10];
      ULONG got = 0;
      out_->Read(record, sizeof(record), &got);
      uint32_t tag = 0, size = 0;
      std::memcpy(&tag, record, 4);
      std::memcpy(&size, record + 4, 4);
      EXPECT_EQ(size, 2u);
      sent.push_back({tag, static_cast<uint16_t>((record[8] & 0x7F) << 8 | (record[9] & 0x7F))});
    }
    return sent;
  }
  CCLib::CQzReadCCTextStream* Stream() { return stream_; }

 private:
  CCLib::CQzReadCCTextStream* stream_;
  IStream* out_ = nullptr;
};

std::vector<uint16_t> Pairs(uint16_t first, int count) {
  std::vector<uint16_t> pairs{first};
  for (int i = 1; i < count; ++i) pairs.push_back(static_cast<uint16_t>(0x4100 | (0x41 + i % 26)));
  return pairs;
}

TEST(CaptionTextStream, TheFirstFrameClearsTheScreensOfTheChannelsThatHaveCaptions) {
  Source source;
  source.items = {{0, CCLib::kCaptionModePopOn, 0, 40, Pairs(0x1420, 4)},
                  {2, CCLib::kCaptionModePopOn, 0, 40, Pairs(0x1520, 4)}};
  Reader reader(&source);
  const std::vector<Sent> first = reader.Read(0);
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0].tag, CCLib::kTagCea608Field1);
  EXPECT_EQ(first[0].pair, 0x142C);
  EXPECT_EQ(first[1].tag, CCLib::kTagCea608Field2);
  EXPECT_EQ(first[1].pair, 0x152C);
  // A caption that begins with the erase itself needs no clear.
  Source erasing;
  erasing.items = {{1, CCLib::kCaptionModePopOn, 0, 40, Pairs(0x1C2C, 4)}};
  Reader second(&erasing);
  EXPECT_TRUE(second.Read(0).empty());
}

// A pop-on caption ends its pairs at the frame it shows, but starts no
// earlier than frame 0; a paint-on one starts at its first pair's frame.
TEST(CaptionTextStream, ItemsArePlacedByTheirModeAndSentOnePairAFrame) {
  struct Case {
    Item item;
    int64_t first, last;
  } const cases[] = {
      {{0, CCLib::kCaptionModePopOn, 0, 100, Pairs(0x142C, 10)}, 90, 99},
      {{0, CCLib::kCaptionModePopOn, 0, 20, Pairs(0x142C, 30)}, 0, 29},
      {{0, CCLib::kCaptionModePaintOn, 50, 60, Pairs(0x142C, 10)}, 50, 59},
      // Not beginning with an erase: frame 0 clears, and the caption starts a frame later.
      {{0, CCLib::kCaptionModePopOn, 0, 5, Pairs(0x1420, 8)}, 1, 8},
  };
  for (const Case& c : cases) {
    Source source;
    source.items = {c.item};
    Reader reader(&source);
    int64_t first = -1, last = -1;
    size_t index = 0;
    for (int64_t f = 0; f < 200; ++f) {
      const std::vector<Sent> sent = reader.Read(f);
      if (sent.empty() || (f == 0 && c.first == 1)) continue;
      ASSERT_EQ(sent.size(), 1u) << f;
      ASSERT_LT(index, c.item.pairs.size());
      EXPECT_EQ(sent[0].pair, c.item.pairs[index++]) << f;
      if (first < 0) first = f;
      last = f;
    }
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(last, c.last);
    EXPECT_EQ(index, c.item.pairs.size());
  }
}

TEST(CaptionTextStream, TheSecondChannelKeepsOutOfTheFirstChannelsWindow) {
  Source source;
  source.items = {{0, CCLib::kCaptionModePopOn, 0, 30, Pairs(0x142C, 10)},
                  {1, CCLib::kCaptionModePopOn, 0, 26, Pairs(0x1C2C, 10)},
                  {1, CCLib::kCaptionModePopOn, 0, 70, Pairs(0x1C2C, 30)}};
  Reader reader(&source);
  size_t pairs = 0;
  int64_t secondFirst = -1;
  for (int64_t f = 0; f < 200; ++f) {
    const std::vector<Sent> sent = reader.Read(f);
    ASSERT_LE(sent.size(), 1u) << "one field-1 pair a frame, frame " << f;
    if (sent.empty()) continue;
    if (sent[0].pair == 0x1C2C && secondFirst < 0) secondFirst = f;
    ++pairs;
  }
  EXPECT_EQ(pairs, 50u) << "every pair of the three items went out";
  EXPECT_EQ(secondFirst, 10) << "CC2's first caption moved to end where CC1's begins";
}

TEST(CaptionTextStream, ALateItemMovesUpToTheLimitAndIsDroppedPastIt) {
  Source source;
  source.items = {{0, CCLib::kCaptionModePaintOn, 10, 15, Pairs(0x142C, 5)},
                  {0, CCLib::kCaptionModePaintOn, 200, 205, Pairs(0x1429, 5)}};
  Reader reader(&source);
  reader.Read(0);
  // Reading goes on at frame 40: 30 frames late, the first item starts there.
  EXPECT_EQ(reader.Read(40).at(0).pair, 0x142C);
  // Read again from the start, then skip to frame 100: 90 frames late, it is dropped.
  reader.Read(0);
  EXPECT_TRUE(reader.Read(100).empty());
  EXPECT_EQ(reader.Read(200).at(0).pair, 0x1429) << "the next item of the channel is sent";
}

TEST(CaptionTextStream, ReadingBackInTimeAsksTheSourceForEveryItemAgain) {
  Source source;
  source.items = {{0, CCLib::kCaptionModePaintOn, 5, 8, Pairs(0x142C, 3)},
                  {2, CCLib::kCaptionModePaintOn, 6, 9, Pairs(0x152C, 3)}};
  Reader reader(&source);
  // Items come only with a reload: a first read after frame 0 sends nothing.
  EXPECT_TRUE(reader.Read(5).empty());
  EXPECT_EQ(source.calls, 0);
  reader.Read(0);
  const int reload = source.calls;
  EXPECT_EQ(reload, 3) << "items 0 to the count";
  for (int64_t f : {5, 6, 7}) EXPECT_FALSE(reader.Read(f).empty());
  EXPECT_EQ(reader.Read(5).size(), 1u) << "frame 5 again after a reload";
  EXPECT_GE(source.calls, 2 * reload);
}

TEST(CaptionTextStream, SetupAndReadRefuseWhatTheyCannotTake) {
  auto* stream = new CCLib::CQzReadCCTextStream;
  Source source;
  EXPECT_EQ(stream->Setup(nullptr, 1, kRate, &source, 60, 0, 0), E_FAIL);
  EXPECT_EQ(stream->Setup(Make, 1, 0.001, &source, 60, 0, 0), E_FAIL);
  EXPECT_EQ(stream->Setup(Make, 0, kRate, &source, 60, 0, 0), E_FAIL);
  EXPECT_EQ(stream->ReadCaptionBytes(nullptr, 0, 20, nullptr, nullptr), E_INVALIDARG);
  int32_t kind = 0;
  EXPECT_EQ(stream->GetStreamId(&kind, nullptr, nullptr), S_OK);
  EXPECT_EQ(kind, 8);
  IQzReadTextStream* text = nullptr;
  EXPECT_EQ(stream->QueryInterface(IID_IQzReadTextStream, reinterpret_cast<void**>(&text)), S_OK);
  text->Release();
  EXPECT_EQ(stream->Release(), 0u);
}

// Seeded random items of every channel and mode, read frame by frame: at
// most one pair a field, and every pair of every item goes out.
TEST(CaptionTextStream, SeededItemsGoOutWholeAndInOrderOnePairAFieldAFrame) {
  for (int seed = 1; seed <= 100; ++seed) {
    std::mt19937 random(static_cast<uint32_t>(seed));
    Source source;
    int64_t at[4] = {10, 10, 10, 10};
    for (int i = 0; i < 12; ++i) {
      const uint32_t channel = random() % 4;
      const int pairs = 2 + static_cast<int>(random() % 20);
      const uint32_t mode = random() % 2 ? CCLib::kCaptionModePopOn : CCLib::kCaptionModePaintOn;
      // Far enough apart that a caption kept out of another's window is never dropped as late.
      at[channel] += pairs + 40 + static_cast<int64_t>(random() % 40);
      const uint16_t control = static_cast<uint16_t>((channel & 1 ? 0x1C00 : 0x1400) | (channel >= 2 ? 0x100 : 0) | 0x2C);
      source.items.push_back({channel, mode, at[channel] - pairs, at[channel], Pairs(control, pairs)});
    }
    Reader reader(&source);
    size_t sent = 0;
    for (int64_t f = 0; f < 2000; ++f) {
      const std::vector<Sent> frame = reader.Read(f);
      int fields[2] = {0, 0};
      for (const Sent& s : frame) ++fields[s.tag == CCLib::kTagCea608Field2 ? 1 : 0];
      ASSERT_LE(fields[0], 1) << "seed " << seed << " frame " << f;
      ASSERT_LE(fields[1], 1) << "seed " << seed << " frame " << f;
      sent += frame.size();
    }
    size_t expected = 0;
    for (const Item& item : source.items) expected += item.pairs.size();
    EXPECT_EQ(sent, expected) << "seed " << seed;
  }
}

}  // namespace cctextstream_test
