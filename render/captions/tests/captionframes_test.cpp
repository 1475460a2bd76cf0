// Captions in rendered frames read back: caption command markers become
// line-21 waveforms in NTSC frames (UYVY and 32-bit RGB), whose caption rows
// are decoded with the program's own line-21 decoder and 608 codec back to
// the marker's text; the VANC caption packet carries the same pairs.
#include "render/captions/captionframes.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "captions/line21/line21waveform.h"
#include "captions/vanc/vanccaptions.h"
#include "kernel/dib/qzyuv.h"
#include "model/core/commandmarker.h"
#include "model/core/markers.h"

namespace {

constexpr double kNtsc = 30000.0 / 1001.0;

struct Markers {
  tQZLIST* list = nullptr;
  std::vector<_qzmarker*> owned;
  std::vector<std::wstring> texts;
  Markers() { EXPECT_EQ(QzList_CreateEx(&list, sizeof(_qzmarker*), 4, 4, 0), S_OK); }
  ~Markers() {
    for (_qzmarker* m : owned) {
      delete[] m->name;
      delete[] m->comment;
      delete m;
    }
    QzList_Destroy(list);
  }
  void Add(int64_t position, const wchar_t* command, const wchar_t* text) {
    auto* m = new _qzmarker{};
    m->position = position;
    m->name = new wchar_t[std::wcslen(text) + 1];
    std::wcscpy(m->name, text);
    m->comment = new wchar_t[64];
    CommandMarker_JoinText(m->comment, 64, command, L"");
    owned.push_back(m);
    QzList_InsertList(list, list->count, &m, 1);
  }
};

// The codec's plain text of a record.
std::wstring PlainText(const CCLib::CaptionData* record) {
  wchar_t* text = nullptr;
  int32_t count = 0;
  EXPECT_EQ(CC608_DataToText(record, &text, &count), S_OK);
  const std::wstring plain = text ? std::wstring(text, static_cast<size_t>(count)) : std::wstring();
  std::free(text);
  return plain;
}

int64_t FrameTime(int64_t frame) { return static_cast<int64_t>(std::floor(frame * 1e7 / kNtsc + 0.00001)); }

// The luma of a frame row: UYVY odd bytes, or the green of a 32-bit RGB row.
std::vector<uint8_t> Luma(const std::vector<uint8_t>& frame, int width, int row, bool rgb) {
  std::vector<uint8_t> y(static_cast<size_t>(width));
  for (int x = 0; x < width; ++x)
    y[x] = rgb ? frame[(static_cast<size_t>(row) * width + x) * 4 + 1] : frame[(static_cast<size_t>(row) * width + x) * 2 + 1];
  return y;
}

// Renders `frames` frames with the captions and decodes the field's rows back into the codec's text.
std::wstring RoundTrip(const CaptionFrameSource& source, int frames, int width, bool rgb, int field, int fieldWord,
                       int* nullFrames) {
  const int height = 486;
  BITMAPINFOHEADER h{sizeof(h), width, rgb ? height : -height, 1, static_cast<WORD>(rgb ? 32 : 16),
                     rgb ? static_cast<DWORD>(BI_RGB) : QZFOURCC_UYVY, 0, 0, 0, 0, 0};
  tQZVIDEOEXTENSION ext{};
  ext.fieldWord = fieldWord;
  std::vector<uint8_t> pairs;
  BOOL field2 = FALSE;
  *nullFrames = 0;
  for (int f = 0; f < frames; ++f) {
    std::vector<uint8_t> frame(static_cast<size_t>(width) * height * (rgb ? 4 : 2), rgb ? 0 : 16);
    if (!rgb)
      for (size_t i = 0; i < frame.size(); i += 2) frame[i] = 128;
    EXPECT_EQ(Line21_InsertCaptions(&source, FrameTime(f), &h, frame.data(), 0, &ext, nullptr, &field2), S_OK);
    const int d = height - kLine21FrameRows + (field == 2 ? 1 : 0) + (fieldWord == 1 ? 1 : 0);
    const int memoryRow = rgb ? height - d - 1 : d;
    uint8_t pair[2] = {0, 0};
    const std::vector<uint8_t> luma = Luma(frame, width, memoryRow, rgb);
    std::vector<uint8_t> line(kLine21LineBytes, kLine21Chroma);
    for (int x = 0; x < kLine21Pixels && x < width; ++x) line[2 * x + 1] = luma[static_cast<size_t>(x)];
    const HRESULT hr = CCLib::DecodeLine21(line.data(), &pair[0], &pair[1]);
    if (field == 2 && !field2) {
      EXPECT_EQ(hr, S_FALSE) << "no field-2 line before any field-2 data";
      continue;
    }
    EXPECT_EQ(hr, S_OK) << "frame " << f;
    if ((pair[0] & 0x7F) == 0 && (pair[1] & 0x7F) == 0) {
      ++*nullFrames;
      continue;
    }
    pairs.push_back(pair[0]);
    pairs.push_back(pair[1]);
  }
  auto* record = static_cast<CCLib::CaptionData*>(std::calloc(1, CCLib::kCaptionDataHeaderSize + pairs.size() + 1));
  record->kind = CCLib::kCaptionDataKind;
  record->size = static_cast<uint32_t>(CCLib::kCaptionDataHeaderSize + pairs.size());
  std::memcpy(record->data, pairs.data(), pairs.size());
  const std::wstring text = PlainText(record);
  std::free(record);
  return text;
}

TEST(CaptionChannel, OnlyTheFourChannelCommandsCount) {
  int32_t channel = -1;
  EXPECT_EQ(CaptionChannel_Parse(L"608CC4", &channel), 1);
  EXPECT_EQ(channel, 3);
  EXPECT_EQ(CaptionChannel_Parse(L"608CC1", &channel), 1);
  EXPECT_EQ(channel, 0);
  for (const wchar_t* bad : {L"608CC5", L"608cc1", L"608CC10", L"608CC", L"TEXT", L""})
    EXPECT_EQ(CaptionChannel_Parse(bad, &channel), 0) << bad;
}

TEST(CaptionFrames, MarkerTextComesBackFromTheLineTwentyOneRows) {
  struct Case {
    int width;
    bool rgb;
    int fieldWord;
  };
  for (const Case& c : {Case{720, false, 0}, Case{720, false, 1}, Case{720, true, 0}}) {
    Markers markers;
    markers.Add(FrameTime(80), L"608CC1", L"HELLO WORLD");
    markers.Add(FrameTime(5), L"TEXT", L"NOT A CAPTION");
    CaptionFrameSource source;
    ASSERT_EQ(source.Setup(CaptionSourceContext{markers.list, 0, kNtsc}), S_OK);
    int nulls = 0;
    const std::wstring text = RoundTrip(source, 120, c.width, c.rgb, 1, c.fieldWord, &nulls);
    EXPECT_EQ(text, L"HELLO WORLD") << c.width << (c.rgb ? " rgb" : " uyvy") << " field word " << c.fieldWord;
    EXPECT_GT(nulls, 0) << "frames without captions carry the null pair";
  }
}

// The waveform lands in RGB frames at the codes of its luma (studio RGB, as
// the engine composites): R, G and B equal the UYVY line's Y, so its black
// stays at 16 and its data pulses keep their height, in 32-bit and 24-bit rows.
TEST(CaptionFrames, RgbFramesCarryTheWaveformAtItsLumaCodes) {
  Markers markers;
  markers.Add(FrameTime(0), L"608CC1", L"LEVELS");
  CaptionFrameSource source;
  ASSERT_EQ(source.Setup(CaptionSourceContext{markers.list, 0, kNtsc}), S_OK);
  const int width = 720, height = 486, row = height - kLine21FrameRows;
  tQZVIDEOEXTENSION ext{};
  for (int frameIndex : {3, 10, 40}) {
    SCOPED_TRACE(frameIndex);
    BITMAPINFOHEADER yuv{sizeof(yuv), width, -height, 1, 16, QZFOURCC_UYVY, 0, 0, 0, 0, 0};
    std::vector<uint8_t> line(static_cast<size_t>(width) * height * 2, 16);
    for (size_t i = 0; i < line.size(); i += 2) line[i] = 128;
    BOOL field2 = FALSE;
    ASSERT_EQ(Line21_InsertCaptions(&source, FrameTime(frameIndex), &yuv, line.data(), 0, &ext, nullptr, &field2), S_OK);
    const std::vector<uint8_t> luma = Luma(line, width, row, false);
    ASSERT_EQ(*std::min_element(luma.begin(), luma.end()), 16) << "the waveform's black";
    ASSERT_GT(*std::max_element(luma.begin(), luma.end()), 100) << "the waveform's pulses";
    for (int bits : {32, 24}) {
      SCOPED_TRACE(bits);
      const int bytes = bits / 8, stride = (width * bytes + 3) & ~3;
      BITMAPINFOHEADER rgb{sizeof(rgb), width, height, 1, static_cast<WORD>(bits), BI_RGB, 0, 0, 0, 0, 0};
      std::vector<uint8_t> frame(static_cast<size_t>(stride) * height, 0);
      ASSERT_EQ(Line21_InsertCaptions(&source, FrameTime(frameIndex), &rgb, frame.data(), 0, &ext, nullptr, &field2),
                S_OK);
      const uint8_t* memoryRow = frame.data() + static_cast<size_t>(height - row - 1) * stride;
      int wrong = 0;
      for (int x = 0; x < width; ++x)
        for (int c = 0; c < 3; ++c) wrong += std::abs(int(memoryRow[x * bytes + c]) - int(luma[x])) > 1;
      EXPECT_EQ(wrong, 0) << "channels more than one code from the waveform's luma";
    }
  }
}

// v210 and I420 frames take the line as a UYVY frame does: each v210
// sample the UYVY one at ten bits, the I420 Y row the UYVY luma and its
// chroma row the line's chroma; no other row changes. Widths of whole and
// partial v210 groups, both fields.
TEST(CaptionFrames, V210I420AndYuyvFramesCarryTheUyvyLine) {
  const int height = 486;
  tQZVIDEOEXTENSION ext{};
  for (int width : {720, 725, 1920}) {
    for (uint32_t tag : {kCaptionTagField1, kCaptionTagField2}) {
      SCOPED_TRACE(::testing::Message() << width << " field " << (tag == kCaptionTagField2 ? 2 : 1));
      const int d = height - kLine21FrameRows + (tag == kCaptionTagField2 ? 1 : 0);
      const int pairs = (width + 1) / 2;
      BITMAPINFOHEADER uyvyHeader{sizeof(BITMAPINFOHEADER), width, -height, 1, 16, QZFOURCC_UYVY, 0, 0, 0, 0, 0};
      std::vector<uint8_t> uyvy(static_cast<size_t>(pairs) * 4 * height, 0);
      ASSERT_EQ(Line21_EncodePair(0x2C, 0x94, &uyvyHeader, tag, uyvy.data(), &ext, pairs * 4, nullptr), S_OK);
      const uint8_t* line = uyvy.data() + static_cast<size_t>(d) * pairs * 4;
      // The 720 pixels of the line, blank after them (the UYVY frame takes no more).
      auto sample = [&](int pair, int i) { return pair < 360 ? line[4 * pair + i] : i % 2 ? kLine21Low : kLine21Chroma; };

      const uint32_t v210Stride = static_cast<uint32_t>(((width + 47) / 48) * 128);
      BITMAPINFOHEADER v210Header{sizeof(BITMAPINFOHEADER), width, -height, 1, 20, QzYUV_FourCC('V', '2', '1', '0'),
                                  0, 0, 0, 0, 0};
      std::vector<uint8_t> v210(static_cast<size_t>(v210Stride) * height, 0x5A);
      ASSERT_EQ(Line21_EncodePair(0x2C, 0x94, &v210Header, tag, v210.data(), &ext, 0, nullptr), S_OK);
      int wrong = 0, changedElsewhere = 0;
      for (int y = 0; y < height; ++y) {
        const uint32_t* words = reinterpret_cast<const uint32_t*>(v210.data() + static_cast<size_t>(y) * v210Stride);
        for (int g = 0; g * 6 < width; ++g)
          for (int k = 0; k < 12; ++k) {
            const uint32_t code = (words[4 * g + k / 3] >> (10 * (k % 3))) & 1023;
            const int pair = 3 * g + k / 4;
            if (y != d)
              changedElsewhere += code != (((0x5A5A5A5Au) >> (10 * (k % 3))) & 1023);
            else if (pair < pairs)
              wrong += code != uint32_t(sample(pair, k % 4)) << 2;
          }
      }
      EXPECT_EQ(wrong, 0) << "v210 samples unlike the UYVY line's";
      EXPECT_EQ(changedElsewhere, 0) << "v210 samples of other rows";

      BITMAPINFOHEADER i420Header{sizeof(BITMAPINFOHEADER), width, -height, 1, 12, QzYUV_FourCC('I', 'Y', 'U', 'V'),
                                  0, 0, 0, 0, 0};
      const size_t lumaBytes = static_cast<size_t>(width) * height, chromaRows = (height + 1) / 2;
      std::vector<uint8_t> i420(lumaBytes + 2 * static_cast<size_t>(pairs) * chromaRows, 0x5A);
      ASSERT_EQ(Line21_EncodePair(0x2C, 0x94, &i420Header, tag, i420.data(), &ext, 0, nullptr), S_OK);
      wrong = changedElsewhere = 0;
      for (size_t i = 0; i < i420.size(); ++i) {
        int expected = 0x5A;
        if (i < lumaBytes) {
          if (static_cast<int>(i / width) == d) expected = sample(static_cast<int>(i % width) / 2, 1 + 2 * ((i % width) % 2));
        } else {
          const size_t c = (i - lumaBytes) % (static_cast<size_t>(pairs) * chromaRows);
          const bool v = i - lumaBytes >= static_cast<size_t>(pairs) * chromaRows;
          if (static_cast<int>(c / pairs) == d / 2) expected = sample(static_cast<int>(c % pairs), v ? 2 : 0);
        }
        (expected == 0x5A ? changedElsewhere : wrong) += i420[i] != expected;
      }
      EXPECT_EQ(wrong, 0) << "I420 samples unlike the UYVY line's";
      EXPECT_EQ(changedElsewhere, 0) << "I420 samples outside the line";

      // The packed 4:2:2 layouts with luma first, by each of their codes: the
      // UYVY line's samples reordered Y0 U Y1 V in the line's whole pairs.
      for (DWORD code : {QZFOURCC_YUYV, QzYUV_FourCC('Y', 'U', 'Y', '2'), QzYUV_FourCC('V', '4', '2', '2'),
                         QzYUV_FourCC('Y', 'U', 'N', 'V')}) {
        const size_t rowBytes = static_cast<size_t>(width) * 2;
        BITMAPINFOHEADER yuyvHeader{sizeof(BITMAPINFOHEADER), width, -height, 1, 16, code, 0, 0, 0, 0, 0};
        std::vector<uint8_t> yuyv(rowBytes * height, 0x5A);
        ASSERT_EQ(Line21_EncodePair(0x2C, 0x94, &yuyvHeader, tag, yuyv.data(), &ext, 0, nullptr), S_OK);
        constexpr int kUyvySampleOf[4] = {1, 0, 3, 2};
        wrong = changedElsewhere = 0;
        for (size_t i = 0; i < yuyv.size(); ++i) {
          const int row = static_cast<int>(i / rowBytes), pair = static_cast<int>(i % rowBytes) / 4;
          if (row != d)
            changedElsewhere += yuyv[i] != 0x5A;
          else if (pair < width / 2)
            wrong += yuyv[i] != sample(pair, kUyvySampleOf[i % rowBytes % 4]);
        }
        EXPECT_EQ(wrong, 0) << "YUYV samples unlike the UYVY line's, code " << std::hex << code;
        EXPECT_EQ(changedElsewhere, 0) << "YUYV samples of other rows, code " << std::hex << code;
      }
    }
  }
}

// A marker on the project's 29.97 grid, frames asked on the output's
// 30000/1001 grid: the times differ by a few 100-ns steps, and every pair is
// still sent once, in order, one a frame, the last two frames before the
// marker's (a caption file read back shows it the frame after the one that
// follows its last pair: at the marker).
TEST(CaptionFrames, AMarkerOnTheProjectsGridSendsEachPairOnceOnTheOutputsGrid) {
  constexpr double kProjectRate = 29.97;
  constexpr int kShownFrame = 10;
  Markers markers;
  markers.Add(static_cast<int64_t>(std::floor(kShownFrame * 1e7 / kProjectRate + 0.5)), L"608CC1", L"HI");
  CaptionSourceContext context{markers.list, 0, kNtsc};
  CCLib::CaptionData* item = nullptr;
  ASSERT_EQ(CommandMarkerCaption_Get(0, &context, &item), S_OK);
  const std::vector<uint8_t> expected(item->data, item->data + (item->size - CCLib::kCaptionDataHeaderSize));
  std::free(item);
  CaptionFrameSource source;
  ASSERT_EQ(source.Setup(context), S_OK);
  std::vector<uint8_t> sent;
  int first = -1;
  // The first frame clears the screen the caption goes to.
  std::vector<uint8_t> clear;
  ASSERT_EQ(source.WriteFrame(FrameTime(0), &clear), S_OK);
  ASSERT_EQ(clear.size(), 10u);
  EXPECT_EQ(clear[8], 0x94);
  EXPECT_EQ(clear[9], 0x2C);
  for (int f = 1; f < 2 * kShownFrame; ++f) {
    std::vector<uint8_t> records;
    ASSERT_EQ(source.WriteFrame(FrameTime(f), &records), S_OK);
    if (records.empty()) continue;
    ASSERT_EQ(records.size(), 10u) << "one pair a frame, frame " << f;
    if (first < 0) first = f;
    sent.insert(sent.end(), records.begin() + 8, records.end());
  }
  EXPECT_EQ(sent, expected);
  EXPECT_EQ(first + static_cast<int>(expected.size() / 2) + 1, kShownFrame);
}

// Render threads ask for frames in any order: each frame carries what it
// carries when the frames are asked for in order.
TEST(CaptionFrames, FramesAskedForOutOfOrderCarryWhatTheyCarryInOrder) {
  Markers markers;
  markers.Add(FrameTime(20), L"608CC1", L"FIRST");
  markers.Add(FrameTime(25), L"608CC2", L"SECOND");
  markers.Add(FrameTime(40), L"608CC3", L"THIRD");
  CaptionFrameSource inOrder, backwards;
  ASSERT_EQ(inOrder.Setup(CaptionSourceContext{markers.list, 0, kNtsc}), S_OK);
  ASSERT_EQ(backwards.Setup(CaptionSourceContext{markers.list, 0, kNtsc}), S_OK);
  std::vector<std::vector<uint8_t>> expected(60), got(60);
  for (int f = 0; f < 60; ++f) ASSERT_EQ(inOrder.WriteFrame(FrameTime(f), &expected[f]), S_OK);
  for (int f = 59; f >= 0; --f) ASSERT_EQ(backwards.WriteFrame(FrameTime(f), &got[f]), S_OK);
  size_t pairs = 0;
  for (int f = 0; f < 60; ++f) {
    EXPECT_EQ(got[f], expected[f]) << "frame " << f;
    EXPECT_LE(expected[f].size(), 20u) << "a pair a field, frame " << f;
    pairs += expected[f].size() / 10;
  }
  EXPECT_GT(pairs, 20u);
}

TEST(CaptionFrames, ChannelThreeGoesToFieldTwoAndKeepsItsLine) {
  Markers markers;
  markers.Add(FrameTime(60), L"608CC3", L"SECOND FIELD");
  CaptionFrameSource source;
  ASSERT_EQ(source.Setup(CaptionSourceContext{markers.list, 0, kNtsc}), S_OK);
  int nulls = 0;
  EXPECT_EQ(RoundTrip(source, 100, 720, false, 2, 0, &nulls), L"SECOND FIELD");
  EXPECT_GT(nulls, 0) << "after the caption field 2 keeps carrying null pairs";
}

TEST(CaptionFrames, MarkersBeforeTheStartAndSmallFramesCarryNothing) {
  Markers markers;
  markers.Add(FrameTime(2), L"608CC1", L"EARLY");
  CCLib::CaptionData* data = reinterpret_cast<CCLib::CaptionData*>(1);
  const CaptionSourceContext late{markers.list, FrameTime(10), kNtsc};
  EXPECT_EQ(CommandMarkerCaption_Get(0, &late, &data), S_FALSE);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(CommandMarkerCaption_Get(5, &late, &data), S_FALSE);
  std::vector<uint8_t> frame(720 * 480 * 2, 7);
  BITMAPINFOHEADER h{sizeof(h), 720, -480, 1, 16, QZFOURCC_UYVY, 0, 0, 0, 0, 0};
  EXPECT_EQ(Line21_EncodePair(0x80, 0x80, &h, kCaptionTagField1, frame.data(), nullptr, 0, nullptr), S_FALSE);
  for (uint8_t b : frame) ASSERT_EQ(b, 7);
}

TEST(CaptionFrames, AWideUyvyFrameGetsOnlyTheFirst720PixelsOfTheLine) {
  std::vector<uint8_t> frame(1920 * 1080 * 2, 3);
  BITMAPINFOHEADER h{sizeof(h), 1920, -1080, 1, 16, QZFOURCC_UYVY, 0, 0, 0, 0, 0};
  ASSERT_EQ(Line21_EncodePair(0x80, 0x80, &h, kCaptionTagField1, frame.data(), nullptr, 0, nullptr), S_OK);
  const size_t row = static_cast<size_t>(1080 - kLine21FrameRows) * 1920 * 2;
  EXPECT_NE(frame[row + 1], 3);
  EXPECT_EQ(frame[row + 720 * 2], 3);
  EXPECT_EQ(frame[row + 1919 * 2 + 1], 3);
}

// Each frame's records built into a caption packet of its 10-bit VANC
// lines and found there again: the pairs read back into the marker's text.
TEST(CaptionFrames, TheVancPacketCarriesTheFramePairs) {
  Markers markers;
  markers.Add(FrameTime(30), L"608CC1", L"VANC");
  CaptionFrameSource source;
  ASSERT_EQ(source.Setup(CaptionSourceContext{markers.list, 0, kNtsc}), S_OK);
  constexpr uint32_t kLineBytes = 1920 / 48 * 128;  // one 1080-line v210 row
  std::vector<uint8_t> pairs;
  uint16_t sequence = 0;
  for (int f = 0; f < 40; ++f) {
    std::vector<uint8_t> records;
    ASSERT_EQ(source.WriteFrame(FrameTime(f), &records), S_OK);
    IStream* stream = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    ULONG written = 0;
    if (!records.empty()) stream->Write(records.data(), ULONG(records.size()), &written);
    std::vector<uint8_t> lines(kLineBytes * 10);
    ASSERT_EQ(CCLib::BuildVancCaptionPacket(lines.data(), kLineBytes, kLineBytes, 10, true, stream, kNtsc, &sequence),
              S_OK);
    stream->Release();
    CCLib::TaggedPairList* found = nullptr;
    ASSERT_EQ(CCLib::FindVancCaptionPackets(lines.data(), kLineBytes, kLineBytes, 10, true, &found, f, nullptr), S_OK);
    ASSERT_EQ(found->count, records.empty() ? 0 : 1) << "frame " << f;
    // Frame 0 clears the screen: the caption's own pairs follow.
    if (f > 0 && found->count == 1) {
      EXPECT_EQ(found->entries[0].tag, kCaptionTagField1);
      pairs.push_back(found->entries[0].data[0]);
      pairs.push_back(found->entries[0].data[1]);
    }
    delete found;
  }
  EXPECT_EQ(sequence, 40);
  std::vector<uint8_t> block(CCLib::kCaptionDataHeaderSize + pairs.size() + 1);
  auto* record = reinterpret_cast<CCLib::CaptionData*>(block.data());
  record->kind = CCLib::kCaptionDataKind;
  record->size = static_cast<uint32_t>(CCLib::kCaptionDataHeaderSize + pairs.size());
  std::memcpy(record->data, pairs.data(), pairs.size());
  EXPECT_EQ(PlainText(record), L"VANC");
}

}  // namespace
