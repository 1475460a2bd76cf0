// The VANC caption text stream: a caption text stream's records built into
// each frame's VANC packet (10-bit v210 and 8-bit UYVY lines), found again
// and read back frame by frame as they were sent, and its side file the same
// file the render's side file writes from the same records; frames without
// packets, side files it cannot make, a second side file, and damaged lines
// on a seed table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "captions/cc608/cc608codec.h"
#include "captions/files/captionformats.h"
#include "captions/files/captionsidefile.h"
#include "captions/segmenter/cc608segmenter.h"
#include "captions/streams/cctextstream.h"
#include "captions/streams/vanctextstream.h"
#include "captions/tests/testfiles.h"

namespace vanctextstream_test {

#ifdef TAVRO_LONG_SEED_TABLES
constexpr int kDamageSeeds = 20000;
#else
constexpr int kDamageSeeds = 300;
#endif

constexpr double kNtsc = 30000.0 / 1001.0;
// 1920 is a whole number of 48-pixel blocks, so the line is 40 * 128 = 5120 bytes with no padding
// block.
constexpr uint32_t kV210Line = 1920 / 48 * 128;  // a 1920-pixel v210 line
constexpr uint32_t kUyvyLine = 720 * 2;
constexpr uint32_t kVancLines = 10;
// 400 frames last about 13.3 seconds, well past the last caption at 8 seconds, so its pairs have
// time to go out.
constexpr int64_t kFrames = 400;
// Times are in units of 100 nanoseconds.
constexpr int64_t kSecond = 10000000;

using CCLib::CQzReadVANCTextStream;
using Bytes = std::vector<uint8_t>;

struct Caption {
  int64_t time;
  int32_t channel;
  const wchar_t* markup;
};
// In order of time. The set covers captions loaded and then shown, both fields (channel 2 is on
// the second), a colour, a rolling caption and a final erase.
const Caption kCaptions[] = {
    {1 * kSecond, 0, L"{RCL}{ENM}{R14In00Wh}First caption{R15In04Wh}two rows{EDM}{EOC}"},
    {2 * kSecond, 2, L"{RCL}{ENM}{R15In00Wh}On the second field{EDM}{EOC}"},
    {4 * kSecond, 0, L"{RCL}{ENM}{R15In08Ye}Third, yellow{EDM}{EOC}"},
    {6 * kSecond, 0, L"{RU2}{CR}{R15In00Wh}rolling up{CR}"},
    {8 * kSecond, 0, L"{EDM}"},
};

// The source stream's callback: it encodes the caption at `index` into a new record that the
// receiver frees. Null means an index outside the table, and also a caption that could not be
// encoded.
CCLib::CaptionData* Source(int32_t index, void*) {
  if (index < 0 || index >= static_cast<int32_t>(std::size(kCaptions))) return nullptr;
  const Caption& c = kCaptions[index];
  CCLib::CaptionText request;
  request.time = c.time;
  request.channel = c.channel;
  request.text = c.markup;
  request.length = static_cast<int32_t>(std::wcslen(c.markup));
  request.frameRate = kNtsc;
  CCLib::CaptionData* record = nullptr;
  return SUCCEEDED(CC608_TextToData(&request, &record, false)) ? record : nullptr;
}

Bytes StreamBytes(IStream* s) {
  LARGE_INTEGER zero{};
  ULARGE_INTEGER end{};
  // Takes the current position, not the stream's size, as the end, so it must be called while the
  // stream stands right after what was written. Reading that many bytes from the start brings the
  // position back to the same place, ready for the packet builder.
  s->Seek(zero, STREAM_SEEK_CUR, &end);
  Bytes bytes(static_cast<size_t>(end.QuadPart));
  s->Seek(zero, STREAM_SEEK_SET, nullptr);
  ULONG read = 0;
  if (!bytes.empty()) s->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
  return bytes;
}

// Reads one frame's records through the text stream interface, for the source and for the VANC
// stream alike, so the results can be compared byte for byte. A frame without captions still
// succeeds and gives no bytes.
Bytes ReadFrame(IQzReadTextStream* stream, IStream* out, int64_t frame) {
  ULARGE_INTEGER zero{};
  out->SetSize(zero);
  // -1 is no frame asked for here, so the check below fails if the call leaves it unset.
  int64_t read = -1;
  QzCaptionReadInfo info{};
  EXPECT_EQ(stream->ReadCaptionBytes(out, frame, CCLib::kCaptionReadMostBytes, &read, &info), S_OK);
  EXPECT_EQ(read, frame);
  return StreamBytes(out);
}

struct Layout {
  bool tenBit;
  uint32_t bytesPerLine;
  const wchar_t* extension;
};
// Each line format is tied to one side file format, so the two cases cover both formats of each:
// v210 with .scc and UYVY with .xcc.
const Layout kLayouts[] = {{true, kV210Line, L".scc"}, {false, kUyvyLine, L".xcc"}};

// The same records take two ways to a file: directly into a CaptionSideFile, and through a VANC
// packet that the stream under test decodes. Equal files show that the packets lose nothing and
// that frames are numbered alike.
TEST(VancTextStream, FramesReadBackAsSentAndTheSideFileIsTheRendersOne) {
  for (const Layout& layout : kLayouts) {
    const std::wstring vancPath = CaptionTest_TempPath(L"vts", std::wstring(L"vanc") + layout.extension);
    const std::wstring directPath = CaptionTest_TempPath(L"vts", std::wstring(L"direct") + layout.extension);
    auto* source = new CCLib::CQzReadCCTextStream;
    ASSERT_EQ(source->Setup(Source, static_cast<int32_t>(std::size(kCaptions)), kNtsc, nullptr,
                            static_cast<uint32_t>(CCLib::kCaptionLatenessFrames), 0, 0),
              S_OK);
    auto* vanc = new CQzReadVANCTextStream;
    // Opened before any frame is added, since opening starts the frame count again and drops the
    // frames kept.
    ASSERT_EQ(vanc->OpenSideFile(vancPath.c_str(), kNtsc), S_OK);
    CCLib::CaptionSideFile direct;
    ASSERT_EQ(direct.Open(directPath.c_str(), kNtsc), S_OK);
    IStream* records = nullptr;
    IStream* back = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &records), S_OK);
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &back), S_OK);
    std::vector<Bytes> sent;
    Bytes lines(static_cast<size_t>(layout.bytesPerLine) * kVancLines);
    uint16_t sequence = 0;
    for (int64_t frame = 0; frame < kFrames; ++frame) {
      sent.push_back(ReadFrame(source, records, frame));
      const Bytes& frameBytes = sent.back();
      // A record is ten bytes: the tag at 0, the length at 4 and the pair at 8. A frame of 20
      // bytes therefore gives two calls, at 0 and 10.
      for (size_t at = 0; at + 10 <= frameBytes.size(); at += 10) {
        uint32_t tag = 0;
        std::memcpy(&tag, frameBytes.data() + at, 4);
        ASSERT_EQ(direct.AddFrame(frame, tag, frameBytes.data() + at + 8, 2), S_OK);
      }
      // `records` still holds this frame, as ReadFrame left it. The sequence number carries on
      // over the frames.
      ASSERT_EQ(CCLib::BuildVancCaptionPacket(lines.data(), layout.bytesPerLine, layout.bytesPerLine, kVancLines,
                                              layout.tenBit, records, kNtsc, &sequence),
                S_OK);
      ASSERT_EQ(vanc->AddFrameVanc(lines.data(), layout.bytesPerLine, layout.bytesPerLine, kVancLines, layout.tenBit),
                S_OK);
    }
    EXPECT_EQ(vanc->FramesAdded(), kFrames);
    // The capture writer reads them back in any order.
    int carrying = 0;
    for (int64_t frame = kFrames - 1; frame >= 0; --frame) {
      EXPECT_EQ(ReadFrame(vanc, back, frame), sent[frame]) << "frame " << frame;
      carrying += sent[frame].empty() ? 0 : 1;
    }
    // Empty frames compare equal too, so this makes sure that enough of them carried captions for
    // the comparison to mean something.
    EXPECT_GT(carrying, 60);
    records->Release();
    back->Release();
    source->Release();
    vanc->Release();  // the side file goes in place
    // The direct file has to be committed, and the stream above released, before either path is
    // read.
    ASSERT_EQ(direct.Commit(), S_OK);
    const std::string vancFile = CaptionTest_FileText(vancPath);
    // A missing file reads as empty text, so two missing files would pass the comparison that
    // follows.
    EXPECT_FALSE(vancFile.empty());
    EXPECT_EQ(vancFile, CaptionTest_FileText(directPath));

    // Read as a caption file, it holds the source's captions.
    std::vector<std::wstring> texts;
    CCLib::CaptionReader reader;
    reader.frameRate = kNtsc;
    reader.user = &texts;
    // The callback owns the record and the text made from it, and frees both. `text` starts as
    // null, so freeing it after a failed decode does nothing.
    reader.callback = [](CCLib::CaptionData* record, void* user) -> HRESULT {
      wchar_t* text = nullptr;
      int32_t count = 0;
      if (SUCCEEDED(CC608_DataToText(record, &text, &count)) && text)
        static_cast<std::vector<std::wstring>*>(user)->emplace_back(text, static_cast<size_t>(count));
      std::free(text);
      std::free(record);
      return S_OK;
    };
    ASSERT_EQ(CCLib::CaptionFile_Import(vancPath.c_str(), reader), S_OK);
    std::wstring all;
    // The bar keeps the end of one record and the start of the next from forming a match together.
    for (const std::wstring& t : texts) all += t + L"|";
    for (const wchar_t* want : {L"First caption", L"two rows", L"On the second field", L"Third, yellow", L"rolling up"})
      EXPECT_NE(all.find(want), std::wstring::npos) << want << " in " << all;
    DeleteFileW(vancPath.c_str());
    DeleteFileW(directPath.c_str());
  }
}

TEST(VancTextStream, FramesWithoutPacketsAndSideFilesItCannotMake) {
  auto* vanc = new CQzReadVANCTextStream;
  Bytes black(kUyvyLine * kVancLines);
  // Black in UYVY: chroma 0x80 on the even bytes and luma 0x10 on the odd ones, with nothing that
  // could start a packet.
  for (size_t i = 0; i < black.size(); i += 2) black[i] = 0x80, black[i + 1] = 0x10;
  ASSERT_EQ(vanc->AddFrameVanc(black.data(), kUyvyLine, kUyvyLine, kVancLines, false), S_OK);
  IStream* out = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &out), S_OK);
  // The frame is known to the stream although it has no records: ReadFrame also checks that the
  // read succeeds and names frame 0.
  EXPECT_TRUE(ReadFrame(vanc, out, 0).empty());
  EXPECT_EQ(vanc->ReadCaptionBytes(nullptr, 0, 20, nullptr, nullptr), E_INVALIDARG);
  EXPECT_EQ(vanc->AddFrameVanc(nullptr, kUyvyLine, kUyvyLine, kVancLines, false), E_INVALIDARG);
  EXPECT_EQ(vanc->FramesAdded(), 2);  // a frame it could not read still counts
  // Side files the table does not write, or in no folder, cannot be made;
  // the frame count starts again either way.
  EXPECT_EQ(vanc->OpenSideFile(CaptionTest_TempPath(L"vts", L"capture.srt").c_str(), kNtsc), E_FAIL);
  EXPECT_EQ(vanc->FramesAdded(), 0);
  EXPECT_EQ(vanc->OpenSideFile(L"Z:\\no\\such\\folder\\capture.scc", kNtsc), E_FAIL);
  // The interfaces of a text stream, not IStream's.
  void* face = nullptr;
  EXPECT_EQ(vanc->QueryInterface(IID_IQzReadTextStream, &face), S_OK);
  // QueryInterface added a reference, which must go before the last Release can end the stream.
  static_cast<IUnknown*>(face)->Release();
  EXPECT_EQ(vanc->QueryInterface(IID_IStream, &face), E_NOINTERFACE);
  int32_t kind = 0;
  // The other two outputs may be null.
  EXPECT_EQ(vanc->GetStreamId(&kind, nullptr, nullptr), S_OK);
  EXPECT_EQ(kind, QZSTREAM_TEXT);
  out->Release();
  vanc->Release();
}

// Packets of a field-1 caption, the side file opened again: the first file
// goes in place with its caption, and a file that got none is not left.
TEST(VancTextStream, OpeningAnotherSideFileFinishesTheFirst) {
  const std::wstring first = CaptionTest_TempPath(L"vts", L"first.scc");
  const std::wstring second = CaptionTest_TempPath(L"vts", L"second.scc");
  auto* vanc = new CQzReadVANCTextStream;
  ASSERT_EQ(vanc->OpenSideFile(first.c_str(), kNtsc), S_OK);
  CCLib::CaptionData* record = Source(0, nullptr);
  ASSERT_NE(record, nullptr);
  Bytes lines(kUyvyLine * kVancLines);
  uint16_t sequence = 0;
  // `size` includes the header, so what remains is the caption's bytes, two to a pair.
  const size_t pairs = (record->size - CCLib::kCaptionDataHeaderSize) / 2;
  // One pair goes out per frame, and the extra round at p == pairs sends a null pair. A caption of
  // 20 pairs would thus take 21 frames.
  for (size_t p = 0; p <= pairs; ++p) {
    IStream* records = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &records), S_OK);
    const uint32_t header[2] = {CCLib::kTagCea608Field1, 2};
    // Zero has no ones, so odd parity sets the top bit and a null byte is sent as 0x80.
    const uint8_t null[2] = {0x80, 0x80};
    ULONG written = 0;
    records->Write(header, sizeof header, &written);
    records->Write(p < pairs ? record->data + 2 * p : null, 2, &written);
    ASSERT_EQ(CCLib::BuildVancCaptionPacket(lines.data(), kUyvyLine, kUyvyLine, kVancLines, false, records, kNtsc,
                                            &sequence),
              S_OK);
    records->Release();
    ASSERT_EQ(vanc->AddFrameVanc(lines.data(), kUyvyLine, kUyvyLine, kVancLines, false), S_OK);
  }
  std::free(record);
  // Opening the second file is what finishes the first; nothing else closes it before the checks
  // below.
  ASSERT_EQ(vanc->OpenSideFile(second.c_str(), kNtsc), S_OK);
  IStream* out = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &out), S_OK);
  EXPECT_TRUE(ReadFrame(vanc, out, 0).empty()) << "the frames kept go with the first file";
  out->Release();
  vanc->Release();
  EXPECT_NE(CaptionTest_FileText(first).find("Scenarist_SCC V1.0"), std::string::npos);
  // No frame was added after the second file was opened, so it has no caption and must not exist
  // once the stream is released.
  EXPECT_EQ(GetFileAttributesW(second.c_str()), INVALID_FILE_ATTRIBUTES);
  DeleteFileW(first.c_str());
}

// Damaged packets: every frame reads back at most a list of records, and
// the side file, when one is left, reads as a caption file.
TEST(VancTextStream, DamagedLinesKeepTheStreamAndItsSideFileWhole) {
  const std::wstring path = CaptionTest_TempPath(L"vts", L"damaged.scc");
  // An undamaged packet built once and copied for each frame: start loading, the letters A and B,
  // show the caption. With odd parity 0x41 and 0x42, two ones each, become 0xC1 and 0xC2.
  Bytes good(kUyvyLine * 2);
  {
    IStream* records = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &records), S_OK);
    const uint8_t pairs[][2] = {{0x94, 0x20}, {0xC1, 0xC2}, {0x94, 0x2F}};
    for (const auto& pair : pairs) {
      const uint32_t header[2] = {CCLib::kTagCea608Field1, 2};
      ULONG written = 0;
      records->Write(header, sizeof header, &written);
      records->Write(pair, 2, &written);
    }
    uint16_t sequence = 0;
    ASSERT_EQ(CCLib::BuildVancCaptionPacket(good.data(), kUyvyLine, kUyvyLine, 2, false, records, kNtsc, &sequence),
              S_OK);
    records->Release();
  }
  for (int seed = 1; seed <= kDamageSeeds; ++seed) {
    std::mt19937 random(static_cast<uint32_t>(seed));
    auto* vanc = new CQzReadVANCTextStream;
    ASSERT_EQ(vanc->OpenSideFile(path.c_str(), kNtsc), S_OK) << "seed " << seed;
    IStream* out = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &out), S_OK);
    for (int frame = 0; frame < 8; ++frame) {
      // A fresh copy each time, so damage does not pile up from frame to frame.
      Bytes lines = good;
      for (int flips = static_cast<int>(random() % 8); flips > 0; --flips)
        lines[random() % (kUyvyLine / 2)] = static_cast<uint8_t>(random());
      const uint32_t count = 1 + random() % 2;
      // The result is left unchecked because damaged lines may be refused. The frame counts even
      // then, so the read below can ask for it by number.
      vanc->AddFrameVanc(lines.data(), kUyvyLine, kUyvyLine, count, false);
      // Ten bytes a record, so this is the size of a full list.
      ASSERT_LE(ReadFrame(vanc, out, frame).size(), 10u * CCLib::kVancListEntries) << "seed " << seed;
    }
    out->Release();
    // The side file is finished by this release, so looking for it has to come after.
    vanc->Release();
    // Damage can leave no caption to write, and then no file is left, which is also a valid
    // outcome.
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
      CCLib::CaptionReader reader;
      reader.callback = [](CCLib::CaptionData* record, void*) -> HRESULT {
        std::free(record);
        return S_OK;
      };
      ASSERT_EQ(CCLib::CaptionFile_Import(path.c_str(), reader), S_OK) << "seed " << seed;
      // Every seed uses the same path, so the file is removed to keep the next seed from reading
      // this one's.
      DeleteFileW(path.c_str());
    }
  }
}

}  // namespace vanctextstream_test
