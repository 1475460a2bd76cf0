// Sub-clips over in-memory sources whose frames and samples name their own
// positions, so every mapped read shows which source frame or sample it took.
#include <gtest/gtest.h>

#include <vector>

#include "media/subclipreader.h"
#include "media/tests/fakereader.h"

using namespace reader_test;

namespace {

// Times count 100 ns units, so a frame at 25 fps lasts 400000 of them.
constexpr int64_t kSecond = 10000000;

// Releases the reader on scope exit, so a test that an ASSERT leaves early does not leak it. Two
// starts are enough for the pair of sources, the most used here.
struct SubClip {
  IQzReadFile* reader = nullptr;
  int64_t starts[2] = {};
  int64_t length = 0;
  ~SubClip() {
    if (reader) reader->Release();
  }
};

// starts needs one entry per source, while the length is shared by them all. The sources stay the
// caller's to release.
HRESULT Make(std::vector<IQzReadFile*> sources, std::vector<int64_t> starts, int64_t length, bool reversed,
             SubClip* clip) {
  return SubClip_CreateFromSources(sources.data(), static_cast<int>(sources.size()), L"fake", starts.data(), length,
                                   reversed, &clip->reader, clip->starts, &clip->length);
}

// Returns null with a failure reported when there is no such stream or interface. Otherwise the
// caller owns the reference and must release it.
template <typename T>
T* Open(IQzReadFile* reader, int32_t type, int32_t ordinal, REFIID iid) {
  IQzReadStream* s = nullptr;
  EXPECT_EQ(reader->OpenStream(&s, type, ordinal, 0, nullptr), S_OK);
  if (!s) return nullptr;
  T* typed = nullptr;
  EXPECT_EQ(s->QueryInterface(iid, reinterpret_cast<void**>(&typed)), S_OK);
  s->Release();
  return typed;
}

// The fake source writes its frame number as the picture. The result goes out through hr instead
// of being checked here, so callers can also test reads that must fail; the number then stays -1.
int64_t ReadFrameNumber(IQzReadVideoStream* v, int64_t frame, HRESULT* hr, QzFrameRecord* record) {
  int64_t value = -1;
  int32_t written = 0;
  *hr = v->ReadFrame(frame, nullptr, Token(&value, 8), record, &written);
  return value;
}

}  // namespace

// A range is mapped frame for frame, forwards and backwards, and reads past
// either end fail.
TEST(SubClipVideo, FramesOfTheRangeForwardAndReversed) {
  // 5200000 units are 0.52 s, frame 13 at 25 fps, and one second holds 25 frames, so the range is
  // 13 to 37. Reversed, frame n comes from 37 - n. Frame 25 fails although the source goes on to
  // frame 99: the range is the limit. A start of 0.51 s is frame 12.75 and rounds to 13.
  struct Case {
    int64_t start, length;
    bool reversed;
    std::vector<std::pair<int64_t, int64_t>> expect;  // sub-clip frame -> source frame (-1 fails)
  } cases[] = {
      {5200000, kSecond, true, {{0, 37}, {24, 13}, {25, -1}, {-1, -1}}},
      {5200000, kSecond, false, {{0, 13}, {24, 37}, {25, -1}}},
      {5100000, kSecond, false, {{0, 13}}},  // 0.51 s lands on the nearest frame, 0.52 s
      {0, 4 * kSecond, true, {{0, 99}, {99, 0}, {100, -1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "start " << c.start << " reversed " << c.reversed);
    FakeSource* source = new FakeSource({{QZSTREAM_VIDEO, 100, 25.0, 0, 0}});
    SubClip clip;
    ASSERT_EQ(Make({source}, {c.start}, c.length, c.reversed, &clip), S_OK);
    // The sub-clip holds its own reference, so the reads below go on working without the test's.
    source->Release();
    IQzReadVideoStream* v = Open<IQzReadVideoStream>(clip.reader, QZSTREAM_VIDEO, 0, IID_IQzReadVideoStream);
    ASSERT_NE(v, nullptr);
    for (auto [frame, want] : c.expect) {
      HRESULT hr = S_OK;
      QzFrameRecord record{};
      const int64_t got = ReadFrameNumber(v, frame, &hr, &record);
      if (want < 0) {
        EXPECT_EQ(hr, E_FAIL) << "frame " << frame;
      } else {
        EXPECT_EQ(hr, S_OK) << "frame " << frame;
        EXPECT_EQ(got, want) << "frame " << frame;
        // The record must name the sub-clip's frame: reversed, frame 0 shows source frame 37 but
        // is reported as 0.
        EXPECT_EQ(record.frame, frame);
      }
    }
    v->Release();
  }
}

// Played backwards, the later field of a frame comes first, so the field word 1 must turn into 2.
// It is reported in the file's stream format, the stream's own format and the frame information,
// and all three have to agree.
TEST(SubClipVideo, ReversedSwapsFieldOrder) {
  for (bool reversed : {false, true}) {
    FakeSource* source = new FakeSource({{QZSTREAM_VIDEO, 50, 25.0, 0, 1}});
    SubClip clip;
    ASSERT_EQ(Make({source}, {0}, kSecond, reversed, &clip), S_OK);
    source->Release();
    _QZFILESTREAMFORMATINFOv2 record{};
    record.size = QZFILESTREAMFORMATINFO_SIZE;
    ASSERT_EQ(clip.reader->GetStreamFormat(&record, 0, 1), S_OK);
    EXPECT_EQ(record.extension.video.fieldWord, reversed ? 2 : 1);
    IQzReadVideoStream* v = Open<IQzReadVideoStream>(clip.reader, QZSTREAM_VIDEO, 0, IID_IQzReadVideoStream);
    ASSERT_EQ(v->GetFormat(&record), S_OK);
    EXPECT_EQ(record.extension.video.fieldWord, reversed ? 2 : 1);
    QzFrameRecord info{};
    ASSERT_EQ(v->GetFrameInfo(3, nullptr, &info), S_OK);
    EXPECT_EQ(info.extension.fieldWord, reversed ? 2 : 1);
    EXPECT_EQ(info.frame, 3);
    int64_t frames = 0;
    v->GetFrameCount(&frames);
    // The source has 50 frames, but the range of one second covers 25.
    EXPECT_EQ(frames, 25);
    v->Release();
  }
}

// Audio blocks are cut at the range's end; a reversed block comes from the
// mirrored place and in reverse order.
TEST(SubClipAudio, BlocksForwardAndReversed) {
  // The range is the first 48000 of 96000 samples, so what cuts a block is the range's end and not
  // the file's. Position 47500 leaves 500 of the 1000 asked for. Reversed, it maps to 48000 - 1 -
  // 47500 = 499 and runs down to 0. A read at 48000 gives S_FALSE with a count of 0, where the
  // video stream gives E_FAIL.
  struct Case {
    bool reversed;
    int64_t position;
    int32_t count;
    HRESULT result;
    int32_t read;
    int64_t firstSource;  // source position of the first frame delivered
    int step;             // +1 forward, -1 reversed
  } cases[] = {
      {true, 47500, 1000, S_OK, 500, 499, -1},
      {false, 47500, 1000, S_OK, 500, 47500, 1},
      {true, 0, 10, S_OK, 10, 47999, -1},
      {false, 48000, 10, S_FALSE, 0, 0, 1},
      {true, 48000, 10, S_FALSE, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "reversed " << c.reversed << " position " << c.position);
    FakeSource* source = new FakeSource({{QZSTREAM_AUDIO, 96000, 48000, 2, 0}});
    SubClip clip;
    ASSERT_EQ(Make({source}, {0}, kSecond, c.reversed, &clip), S_OK);
    source->Release();
    IQzReadAudioStream* a = Open<IQzReadAudioStream>(clip.reader, QZSTREAM_AUDIO, 0, IID_IQzReadAudioStream);
    ASSERT_NE(a, nullptr);
    int64_t samples = 0;
    a->GetSampleCount(&samples);
    EXPECT_EQ(samples, 48000);
    std::vector<int16_t> buffer(size_t(c.count) * 2, -7);
    // Starts at -1, so a count of 0 at the end of the range shows that the call set it.
    int32_t read = -1;
    EXPECT_EQ(a->ReadSamples(c.position, Token(buffer.data(), uint32_t(buffer.size() * 2)), c.count, &read), c.result);
    EXPECT_EQ(read, c.read);
    for (int32_t i = 0; i < read; ++i) {
      const int64_t source = c.firstSource + c.step * i;
      // Reversing turns round the order of the frames, not of the values within them: channel 0
      // stays first in each pair.
      ASSERT_EQ(buffer[size_t(i) * 2], FakeSample(source, 0)) << "frame " << i;
      ASSERT_EQ(buffer[size_t(i) * 2 + 1], FakeSample(source, 1)) << "frame " << i;
    }
    a->Release();
  }
}

// Two sources with a video and an audio stream each: indexes 0 to 3, the
// second file's streams after the first's, their ordinals raised.
TEST(SubClipPair, StreamIndexesAndOrdinals) {
  // Both sources last 4 s, 100 frames at 25 fps and 192000 samples at 48000 Hz, so either range
  // fits. The second file's audio is mono, which sets it apart from the first.
  FakeSource* first = new FakeSource({{QZSTREAM_VIDEO, 100, 25.0, 0, 0}, {QZSTREAM_AUDIO, 192000, 48000, 2, 0}});
  FakeSource* second = new FakeSource({{QZSTREAM_VIDEO, 100, 25.0, 0, 0}, {QZSTREAM_AUDIO, 192000, 48000, 1, 0}});
  SubClip clip;
  ASSERT_EQ(Make({first, second}, {kSecond, 2 * kSecond}, kSecond, false, &clip), S_OK);
  first->Release();
  second->Release();
  int32_t count = 0;
  ASSERT_EQ(clip.reader->GetStreamCount(&count), S_OK);
  EXPECT_EQ(count, 4);
  const int32_t types[] = {QZSTREAM_VIDEO, QZSTREAM_AUDIO, QZSTREAM_VIDEO, QZSTREAM_AUDIO};
  const int32_t ordinals[] = {0, 0, 1, 1};
  for (int32_t i = 0; i < 4; ++i) {
    int32_t type = 0, ordinal = 0;
    ASSERT_EQ(clip.reader->GetStreamType(i, &type, &ordinal), S_OK);
    EXPECT_EQ(type, types[i]);
    EXPECT_EQ(ordinal, ordinals[i]);
    int32_t index = -1;
    // The lookup is the reverse of GetStreamType and has to lead back to the same index. It takes
    // the ordinal before the type.
    ASSERT_EQ(clip.reader->GetStreamIndex(ordinal, type, &index), S_OK);
    EXPECT_EQ(index, i);
  }
  int32_t type = 0, ordinal = 0, index = 0;
  // Index 4 is one past the last stream, and ordinal 2 would be a third video stream; both fail.
  EXPECT_EQ(clip.reader->GetStreamType(4, &type, &ordinal), E_FAIL);
  EXPECT_EQ(clip.reader->GetStreamIndex(2, QZSTREAM_VIDEO, &index), E_FAIL);
  EXPECT_EQ(clip.starts[0], kSecond);
  EXPECT_EQ(clip.starts[1], 2 * kSecond);
  // The second file's video stream reads from its own start and reports its place.
  IQzReadVideoStream* v = Open<IQzReadVideoStream>(clip.reader, QZSTREAM_VIDEO, 1, IID_IQzReadVideoStream);
  ASSERT_NE(v, nullptr);
  HRESULT hr = S_OK;
  QzFrameRecord record{};
  // The second start is 2 s, and 2 * 25 = 50. Had the first file's start been used, this would be
  // 25.
  EXPECT_EQ(ReadFrameNumber(v, 0, &hr, &record), 50);
  v->GetStreamId(&type, &ordinal, &index);
  EXPECT_EQ(ordinal, 1);
  EXPECT_EQ(index, 2);
  v->Release();
  IQzReadAudioStream* a = Open<IQzReadAudioStream>(clip.reader, QZSTREAM_AUDIO, 1, IID_IQzReadAudioStream);
  ASSERT_NE(a, nullptr);
  int16_t sample = 0;
  int32_t read = 0;
  ASSERT_EQ(a->ReadSamples(0, Token(&sample, 2), 1, &read), S_OK);
  // 2 s into the second file is sample 96000. The stream is mono, so a single 16-bit value holds
  // the whole frame.
  EXPECT_EQ(sample, FakeSample(96000, 0));
  a->Release();
}

TEST(SubClipMeta, TimeCodesShiftWithTheRange) {
  FakeSource* source = new FakeSource({{QZSTREAM_VIDEO, 1000, 25.0, 0, 0}}, 0);
  SubClip clip;
  ASSERT_EQ(Make({source}, {10 * kSecond}, kSecond, false, &clip), S_OK);
  source->Release();
  IQzReadMeta* meta = nullptr;
  ASSERT_EQ(clip.reader->GetMetadata(&meta), S_OK);
  // The values come as decimal text in 100 ns units: the first query gives the range's start, 10 s
  // or 100000000, and the second its end, one second later.
  wchar_t text[64] = {};
  ASSERT_EQ(meta->GetSummaryText(0x444F4354, text, 64), S_OK);
  EXPECT_STREQ(text, L"100000000");
  ASSERT_EQ(meta->GetSummaryText(0x4F444354, text, 64), S_OK);
  EXPECT_STREQ(text, L"110000000");
  meta->Release();
}

TEST(SubClipFile, BadArgumentsAndReleasesSources) {
  FakeSource* source = new FakeSource({{QZSTREAM_VIDEO, 10, 25.0, 0, 0}});
  IQzReadFile* reader = nullptr;
  // A negative start, a negative length and an empty source list are refused in turn, and none of
  // the refusals may touch the reader pointer.
  const int64_t negative[] = {-1};
  IQzReadFile* sources[] = {source};
  EXPECT_EQ(SubClip_CreateFromSources(sources, 1, L"x", negative, kSecond, false, &reader, nullptr, nullptr),
            E_INVALIDARG);
  const int64_t zero[] = {0};
  EXPECT_EQ(SubClip_CreateFromSources(sources, 1, L"x", zero, -5, false, &reader, nullptr, nullptr), E_INVALIDARG);
  EXPECT_EQ(SubClip_CreateFromSources(sources, 0, L"x", zero, kSecond, false, &reader, nullptr, nullptr),
            E_INVALIDARG);
  EXPECT_EQ(reader, nullptr);
  // The outputs for starts and length are optional: null is accepted for both.
  ASSERT_EQ(SubClip_CreateFromSources(sources, 1, L"x", zero, kSecond, false, &reader, nullptr, nullptr), S_OK);
  // One reference is the test's and one the sub-clip's. Releasing the reader must give back
  // exactly the one it took.
  EXPECT_EQ(source->Refs(), 2u);
  reader->Release();
  EXPECT_EQ(source->Refs(), 1u);
  source->Release();
  // A descriptor of another kind than a sub-clip is turned away with E_UNEXPECTED; the remaining
  // outputs may be null here as well.
  MetaMediaDescriptor d{};
  d.kind = kMetaMediaImageSequence;
  EXPECT_EQ(SubClip_CreateReader(L"META:\\x", &d, &reader, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
            E_UNEXPECTED);
}
