// The caption text stream: a source's items sent one pair a frame and
// field (placement by mode, the first frame's clears, the second channel
// kept out of the first's window, late items moved or dropped, reloads when
// the reading goes back), seeded random items read frame by frame, and
// CEA-708 service data, the source's own or derived from its CEA-608
// captions, spread over the frames before each is due and cut back into the
// same records by the segmenter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "captions/cc708/cc708derive.h"
#include "captions/screen/cc708screen.h"
#include "captions/segmenter/cc608segmenter.h"
#include "captions/segmenter/cc708segmenter.h"
#include "captions/streams/cctextstream.h"
#include "captions/tables/cc608tables.h"

namespace cctextstream_test {

constexpr double kRate = 25.0;  // frames at whole 100-ns steps
constexpr int64_t kFrame = 10000000 / 25;

struct Item {
  uint32_t channel, mode;
  int64_t startFrame, displayFrame;
  std::vector<uint16_t> pairs;  // parity-stripped
  std::vector<uint8_t> service708;  // a CEA-708 item of the service `channel` instead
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
  if (!item.service708.empty()) {
    const size_t bytes = item.service708.size();
    auto* r = static_cast<CCLib::CaptionData*>(std::calloc(1, CCLib::kCaptionDataHeaderSize + bytes));
    r->kind = CCLib::kCaptionDataKind;
    r->size = static_cast<uint32_t>(CCLib::kCaptionDataHeaderSize + bytes);
    r->standard = CCLib::kCaptionStandard708;
    r->channel = item.channel;
    r->start = item.startFrame * kFrame;
    r->display = item.displayFrame * kFrame;
    std::memcpy(r->data, item.service708.data(), bytes);
    return r;
  }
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
  uint8_t raw[2];
};

class Reader {
 public:
  explicit Reader(Source* source, uint8_t derive708 = 0) : stream_(new CCLib::CQzReadCCTextStream) {
    EXPECT_EQ(stream_->Setup(Make, static_cast<int32_t>(source->items.size()), kRate, source,
                             static_cast<uint32_t>(CCLib::kCaptionLatenessFrames), 0, derive708),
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
      sent.push_back({tag, static_cast<uint16_t>((record[8] & 0x7F) << 8 | (record[9] & 0x7F)), {record[8], record[9]}});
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
  // It has none of IStream's operations, so it does not claim to be one.
  void* face = &kind;
  EXPECT_EQ(stream->QueryInterface(IID_IStream, &face), E_NOINTERFACE);
  EXPECT_EQ(face, nullptr);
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

// ---------------------------------------------------------------- CEA-708

// The 708 packets of frames 0 to `frames`, read with `budget`, cut back into
// records by the segmenter; the frame of the last 708 pair and the most
// packet bytes one frame carried.
struct Service708 {
  std::vector<std::vector<uint8_t>> records;
  std::vector<uint32_t> services;
  int64_t lastFrame = -1;
  size_t mostFrameBytes = 0;
};
HRESULT KeepRecord708(CCLib::CaptionData* record, void* user) {
  auto* out = static_cast<Service708*>(user);
  out->records.emplace_back(record->data, record->data + (record->size - CCLib::kCaptionDataHeaderSize));
  out->services.push_back(record->channel);
  std::free(record);
  return S_OK;
}
Service708 Read708(Reader* reader, int64_t frames, uint32_t budget) {
  Service708 got;
  CCLib::Cc708Segmenter segmenter(KeepRecord708, &got);
  segmenter.SetFrameRate(kRate);
  for (int64_t f = 0; f <= frames; ++f) {
    size_t bytes = 0;
    for (const Sent& s : reader->Read(f, budget)) {
      if (s.tag != CCLib::kTagCea708Start && s.tag != CCLib::kTagCea708Data) continue;
      EXPECT_EQ(segmenter.EncodeAt(f, s.tag == CCLib::kTagCea708Start, s.raw, 2), S_OK);
      bytes += 2;
      got.lastFrame = f;
    }
    got.mostFrameBytes = std::max(got.mostFrameBytes, bytes);
  }
  EXPECT_EQ(segmenter.Flush(), S_OK);
  return got;
}
std::vector<uint8_t> Joined(const Service708& got) {
  std::vector<uint8_t> all;
  for (const auto& r : got.records) all.insert(all.end(), r.begin(), r.end());
  return all;
}

TEST(CaptionTextStream, AServiceItemIsSpreadOverTheFramesBeforeItIsDueWithinTheBudget) {
  std::vector<uint8_t> text(40);
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<uint8_t>('a' + i % 26);
  Source source;
  source.items = {{2, 0, 0, 10, {}, text}, {8, 0, 0, 30, {}, std::vector<uint8_t>(text.begin(), text.begin() + 12)}};
  {
    Reader reader(&source);
    const Service708 got = Read708(&reader, 40, 20);
    ASSERT_EQ(got.records.size(), 2u);
    EXPECT_EQ(got.records[0], text) << "service 3's item whole";
    EXPECT_EQ(got.services[0], 2u);
    EXPECT_EQ(got.records[1].size(), 12u) << "service 9 takes an extended block header";
    EXPECT_EQ(got.services[1], 8u);
    EXPECT_LE(got.lastFrame, 30);
  }
  // Four bytes a frame over the ten frames: 40 bytes sent by frame 10.
  Source one;
  one.items = {{0, 0, 0, 10, {}, text}};
  Reader spread(&one);
  const Service708 got = Read708(&spread, 20, 20);
  ASSERT_EQ(got.records.size(), 1u);
  EXPECT_EQ(got.records[0], text);
  EXPECT_EQ(got.lastFrame, 9);
  EXPECT_EQ(got.mostFrameBytes, 6u) << "header, block header and four bytes";
  // A budget of 6 bytes holds a packet of at most 6.
  Source tight;
  tight.items = {{0, 0, 0, 2, {}, text}};
  Reader small(&tight);
  const Service708 capped = Read708(&small, 40, 6);
  EXPECT_LE(capped.mostFrameBytes, 6u);
  ASSERT_EQ(capped.records.size(), 1u);
  EXPECT_EQ(capped.records[0], text) << "an overdue item still goes out whole";
}

// A pop-on caption of CC1 with the derive flag: the first frame clears CC1
// and deletes service 1's windows, the caption's first pair starts its 708
// form, which is all sent by the frame the caption shows and shows its text.
TEST(CaptionTextStream, DerivedServiceDataFollowEachCea608CaptionOfItsChannel) {
  Source source;
  source.items = {{0, CCLib::kCaptionModePopOn, 0, 60, {0x1420, 0x142E, 0x1470, 0x4869, 0x142F}}};
  Reader reader(&source, 1);
  const std::vector<Sent> first = reader.Read(0);
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first[0].pair, 0x142C);
  EXPECT_EQ(first[1].tag, CCLib::kTagCea708Start);
  EXPECT_EQ(first[1].raw[1], 0x22) << "service 1, two bytes";
  EXPECT_EQ(first[2].raw[0], 0x8C);
  EXPECT_EQ(first[2].raw[1], 0xFF);

  Reader again(&source, 1);
  const Service708 got = Read708(&again, 80, 20);
  CCLib::CaptionData* cea608 = Make(0, &source);
  CCLib::CaptionData* derived = nullptr;
  ASSERT_EQ(CC708_DeriveFrom608(cea608, true, &derived), S_OK);
  std::vector<uint8_t> expected = {0x8C, 0xFF};
  expected.insert(expected.end(), derived->data, derived->data + (derived->size - CCLib::kCaptionDataHeaderSize));
  EXPECT_EQ(Joined(got), expected);
  EXPECT_LE(got.lastFrame, 60) << "sent by the frame the caption shows";
  EXPECT_EQ(derived->data[0], 0x8F) << "the service's first caption resets it";
  std::free(cea608);
  std::free(derived);
  CCLib::CC708Screen screen;
  CCLib::CC708ScreenState state{};
  for (const auto& data : got.records) {
    std::vector<uint8_t> block(CCLib::kCaptionDataHeaderSize + data.size());
    auto* r = reinterpret_cast<CCLib::CaptionData*>(block.data());
    r->kind = CCLib::kCaptionDataKind;
    r->size = static_cast<uint32_t>(block.size());
    r->standard = CCLib::kCaptionStandard708;
    std::copy(data.begin(), data.end(), r->data);
    ASSERT_EQ(screen.RunRecord(r, &state), S_OK);
  }
  std::wstring shown;
  for (const CCLib::CC708Window& w : state.windows)
    if (w.defined && w.visible)
      for (int c = 0; c < w.columns; ++c)
        if (w.cells[w.cursorRow][c].ch > L' ') shown += static_cast<wchar_t>(w.cells[w.cursorRow][c].ch);
  EXPECT_EQ(shown, L"Hi");

  // Two captions close together, a budget that leaves two bytes of service
  // data a frame: the second's 708 form follows the rest of the first's,
  // none of it cut off.
  Source close;
  close.items = {{0, CCLib::kCaptionModePopOn, 0, 20, {0x1420, 0x142E, 0x1470, 0x4869, 0x142F}},
                 {0, CCLib::kCaptionModePopOn, 0, 21, {0x1420, 0x142E, 0x1470, 0x4F6B, 0x142F}}};
  Reader closeReader(&close, 1);
  const Service708 both = Read708(&closeReader, 200, 6);
  std::vector<uint8_t> twice = {0x8C, 0xFF};
  for (int i = 0; i < 2; ++i) {
    CCLib::CaptionData* c608 = Make(i, &close);
    CCLib::CaptionData* c708 = nullptr;
    ASSERT_EQ(CC708_DeriveFrom608(c608, i == 0, &c708), S_OK);
    // More than the five frames of the first caption's pairs can carry.
    if (i == 0) EXPECT_GT(c708->size - CCLib::kCaptionDataHeaderSize, 5u * 2u);
    twice.insert(twice.end(), c708->data, c708->data + (c708->size - CCLib::kCaptionDataHeaderSize));
    std::free(c608);
    std::free(c708);
  }
  EXPECT_EQ(Joined(both), twice);

  // A source with CEA-708 items of its own: those go out, none derived.
  Source native;
  native.items = {{0, CCLib::kCaptionModePopOn, 0, 60, {0x1420, 0x142E, 0x1470, 0x4869, 0x142F}},
                  {0, 0, 0, 30, {}, {'N', 'o', 0x89, 0x01}}};
  Reader mixed(&native, 1);
  const Service708 nativeGot = Read708(&mixed, 80, 20);
  EXPECT_EQ(Joined(nativeGot), (std::vector<uint8_t>{'N', 'o', 0x89, 0x01}));
}

}  // namespace cctextstream_test
