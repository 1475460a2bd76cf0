// Image sequences: the numbered names, and runs of PNG and JPEG stills made
// by ffmpeg read as one stream (ffmpeg's own decode of each PNG is the peer).
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "kernel/dib/qzvideolevels.h"
#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/vocabulary/results.h"
#include "media/mediaopen.h"
#include "media/mediapersist.h"
#include "media/mediarecord.h"
#include "media/readers/metamediapath.h"
#include "media/readers/imagesequence.h"
#include "media/readers/imagesequencenames.h"
#include "media/tests/fakereader.h"
#include "media/tests/readerstreams.h"

using reader_test::Token;

namespace {

// An unset variable gives an empty string, which SetUp turns into a skip rather than a failure.
std::wstring Fixtures() {
  wchar_t dir[MAX_PATH] = {};
  if (!GetEnvironmentVariableW(L"TAVRO_READER_FIXTURES", dir, MAX_PATH)) return {};
  return dir;
}

// A file that can't be opened and one that reads short both come back as an empty vector. No error
// is raised here, so a caller has to check the size, as the ffmpeg comparison does before it
// compares bytes.
std::vector<uint8_t> ReadAll(const std::wstring& path) {
  std::vector<uint8_t> data;
  FILE* f = _wfopen(path.c_str(), L"rb");
  if (!f) return data;
  fseek(f, 0, SEEK_END);
  data.resize(size_t(ftell(f)));
  fseek(f, 0, SEEK_SET);
  if (!data.empty() && fread(data.data(), 1, data.size(), f) != data.size()) data.clear();
  fclose(f);
  return data;
}

// Builds the pseudo path for a run of count images. The first image's name goes in braces as the
// descriptor's name, and the descriptor is turned into text by MetaMediaPath_Build. A failed build
// marks the test failed but still returns whatever is in the buffer.
std::wstring SequencePath(const std::wstring& first, int count) {
  MetaMediaDescriptor d{};
  d.kind = kMetaMediaImageSequence;
  StringCchPrintfW(d.name, kMetaMediaNameChars, L"{%s}", first.c_str());
  d.number = 1;
  d.imageCount = count;
  wchar_t path[1024] = {};
  EXPECT_EQ(MetaMediaPath_Build(&d, 1024, path), S_OK);
  return path;
}

// Gives each test its own file manager, installed as the global instance for as long as the test
// runs. The tests skip when there is no fixture folder.
class ImageSequenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = Fixtures();
    if (folder_.empty()) GTEST_SKIP() << "TAVRO_READER_FIXTURES is not set";
    // S_FALSE, COM already initialised on this thread, also counts as success, and it too needs a
    // matching CoUninitialize.
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED) >= 0, true);
    ASSERT_EQ(QzFileIOMgr_Create(0, &manager_), S_OK);
    QzFileIOMgr_SetInstance(manager_);
  }
  void TearDown() override {
    // The global instance is cleared first, so it never points at a manager that has been shut
    // down and released.
    QzFileIOMgr_SetInstance(nullptr);
    // gtest runs TearDown after a skipped SetUp too. manager_ is then still null and COM was not
    // started, so there is nothing to undo.
    if (manager_) {
      manager_->Shutdown();
      manager_->Release();
      CoUninitialize();
    }
  }
  // Sends the name through a build and a parse before creating the reader, so the descriptor is
  // the one a real path would give. A failure result does not mean there is no reader: a run with
  // its first image missing returns QZ_E_MEDIANOTFOUND and still sets one.
  HRESULT Open(const wchar_t* first, int count, IQzReadFile** reader) {
    const std::wstring path = SequencePath(folder_ + L"\\seq\\" + first, count);
    MetaMediaDescriptor d;
    EXPECT_EQ(MetaMediaPath_Parse(path.c_str(), &d), S_OK);
    return ImageSequence_CreateReader(path.c_str(), &d, reader, nullptr);
  }
  // The frame as bottom-up 32-bit rows, turned top-down to compare with ffmpeg's BGRA.
  static HRESULT ReadTopDown(IQzReadVideoStream* v, int64_t frame, std::vector<uint8_t>* pixels, int* width) {
    _QZFILESTREAMFORMATINFOv2 format{};
    format.size = QZFILESTREAMFORMATINFO_SIZE;
    HRESULT hr = v->GetFormat(&format);
    if (FAILED(hr)) return hr;
    const BITMAPINFOHEADER& h = format.format.header;
    *width = h.biWidth;
    // biHeight is negative for top-down rows, so the row count needs the absolute value.
    const int rows = std::abs(h.biHeight);
    const uint32_t stride = QzFrameStride(32, h.biWidth);
    std::vector<uint8_t> raw(size_t(stride) * rows);
    QzFrameRequest request{};
    request.flags = QZFRAMEREQUEST_USE_FORMAT;
    request.compression = BI_RGB;
    request.bitCount = 32;
    QzFrameRecord record{};
    int32_t written = 0;
    hr = v->ReadFrame(frame, &request, Token(raw.data(), uint32_t(raw.size())), &record, &written);
    // S_FALSE, the answer for a frame outside the run, leaves here as well as the errors do.
    // pixels is then untouched, though width has already been set.
    if (hr != S_OK) return hr;
    EXPECT_EQ(record.frame, frame);
    pixels->assign(raw.size(), 0);
    for (int y = 0; y < rows; ++y) {
      // A positive biHeight means the bottom row comes first. With 48 rows, output row 0 is taken
      // from row 47 and output row 47 from row 0.
      const int from = record.header.biHeight > 0 ? rows - 1 - y : y;
      std::memcpy(pixels->data() + size_t(y) * stride, raw.data() + size_t(from) * stride, stride);
    }
    return hr;
  }

  std::wstring folder_;
  // Owned by the fixture and released in TearDown, where null also means that COM was not started.
  IQzFileIOMgrForApp* manager_ = nullptr;
};

}  // namespace

// The number that moves is the last digit run in the name: in "in 2024\take7_0010" the 2024 and
// the 7 stay as they are. The old width is a minimum, so 099 + 2 gives 101 and 0010 - 10 gives
// 0000, while 0001 + 9999 needs a fifth digit and gives 10000.
TEST(ImageSequenceNames, SplitFormatAndOffset) {
  struct Case {
    const wchar_t* name;
    int64_t offset;
    const wchar_t* expect;  // null: no digit run
  } cases[] = {
      {L"shot099.jpg", 2, L"shot101.jpg"},
      {L"a0001.png", 9999, L"a10000.png"},
      {L"c8.png", 3, L"c11.png"},
      {L"C:\\in 2024\\take7_0010.tif", -10, L"C:\\in 2024\\take7_0000.tif"},
      {L"100%_01.png", 1, L"100%_02.png"},  // a '%' in the prefix is text, not a format
      {L"frame.png", 1, nullptr},
      {L"0042", 1, L"0043"},
      {L"a0001.png", -2, nullptr},  // no negative numbers
      {L"x1234567890123456789.png", 1, nullptr},  // too many digits for a number
  };
  for (const auto& c : cases) {
    wchar_t out[MAX_PATH];
    const bool ok = ImageSequence_OffsetName(out, MAX_PATH, c.name, c.offset);
    EXPECT_EQ(ok, c.expect != nullptr) << c.name;
    if (c.expect && ok) {
      EXPECT_STREQ(out, c.expect);
    }
  }
  wchar_t prefix[MAX_PATH], digits[MAX_PATH], ext[MAX_PATH];
  // The folder has both a digit and a dot in it, and neither may be taken for the image number or
  // the start of the extension.
  ASSERT_TRUE(ImageSequence_SplitName(prefix, digits, ext, L"dir.v2\\img_07.jpeg"));
  EXPECT_STREQ(prefix, L"dir.v2\\img_");
  EXPECT_STREQ(digits, L"07");
  EXPECT_STREQ(ext, L".jpeg");
  EXPECT_EQ(ImageSequence_GetNumber(L"img_07.jpeg", false), 7);
  EXPECT_EQ(ImageSequence_GetNumber(L"img.jpeg", false), -1);
  // Starts at -1 so that the 0 checked below must have been written by the call.
  int width = -1;
  EXPECT_EQ(ImageSequence_FindLastNumber(L"nothing.png", &width), -1);
  EXPECT_EQ(width, 0);
  wchar_t tiny[6];
  // "ab", "001" and ".png" make 9 characters and a terminator, too many for 6.
  EXPECT_EQ(ImageSequence_FormatName(tiny, 6, L"ab", L".png", 1, 3), STRSAFE_E_INSUFFICIENT_BUFFER);
  // Here the text would fit, so it is the negative number that is refused.
  EXPECT_EQ(ImageSequence_FormatName(tiny, 6, L"a", L"", -1, 0), E_INVALIDARG);
}

// Mutated names never crash and always answer consistently: a name the split
// accepts formats back to itself at offset 0.
TEST(ImageSequenceNames, MutatedNamesSeeded) {
  const wchar_t alphabet[] = L"09a.%\\|{}[]() \x00e9\x4e2d";
  for (uint32_t seed = 1; seed <= 400; ++seed) {
    // The standard fixes the output of mt19937 and it is used here without a distribution, so the
    // seed in a failure message rebuilds the same name.
    std::mt19937 random(seed);
    // Lengths run from 0 to 299, past MAX_PATH, so some names can't fit in out however good their
    // digits are.
    std::wstring name(random() % 300, L'x');
    // The - 1 keeps the terminator of alphabet out of the draw, as a null would cut the name
    // short.
    for (auto& ch : name) ch = alphabet[random() % (sizeof(alphabet) / sizeof(wchar_t) - 1)];
    wchar_t out[MAX_PATH];
    const bool split = ImageSequence_SplitName(nullptr, nullptr, nullptr, name.c_str());
    const bool offset = ImageSequence_OffsetName(out, MAX_PATH, name.c_str(), 0);
    if (offset) {
      EXPECT_STREQ(out, name.c_str()) << "seed " << seed;
    }
    // The rule holds one way only. A name that splits may still fail to offset, because it is too
    // long for out or has too many digits.
    if (!split) {
      EXPECT_FALSE(offset) << "seed " << seed;
    }
    ImageSequence_GetNumber(name.c_str(), false);
  }
}

TEST_F(ImageSequenceTest, FramesMatchTheImagesAndFfmpeg) {
  IQzReadFile* reader = nullptr;
  ASSERT_EQ(Open(L"a0001.png", 40, &reader), S_OK);
  IQzReadVideoStream* v = reader_test::FirstVideoStream(reader);
  ASSERT_NE(v, nullptr);
  // Frame n is image n + 1, as the run starts at a0001. Frame 4 would be a0005, which is the gap;
  // the frames after it keep their places, so frame 5 is a0006 and not the next image found.
  struct Case {
    int64_t frame;
    const wchar_t* image;  // null: a gap
  } cases[] = {{0, L"a0001.png"}, {3, L"a0004.png"}, {4, nullptr}, {5, L"a0006.png"}, {39, L"a0040.png"}};
  for (const auto& c : cases) {
    std::vector<uint8_t> pixels;
    int width = 0;
    const HRESULT hr = ReadTopDown(v, c.frame, &pixels, &width);
    if (!c.image) {
      EXPECT_EQ(hr, QZ_E_MEDIANOTFOUND) << "frame " << c.frame;
      continue;
    }
    ASSERT_EQ(hr, S_OK) << "frame " << c.frame;
    // ffmpeg's computer RGB made the engine's studio RGB, as the still reader delivers it.
    std::vector<uint8_t> peer = ReadAll(folder_ + L"\\seq\\" + c.image + L".bgra");
    // Also stops the test when the peer file is missing, since ReadAll then gives an empty vector.
    ASSERT_EQ(peer.size(), pixels.size()) << "frame " << c.frame;
    // Converts the whole buffer as one long row of size / 4 pixels, four bytes each.
    QzLevels_FullToStudio(peer.data(), 0, int(peer.size() / 4), 1, 4);
    EXPECT_TRUE(peer == pixels) << "frame " << c.frame;
  }
  // Frames beyond the run and the cap of open images.
  HRESULT hr = S_OK;
  std::vector<uint8_t> pixels;
  int width = 0;
  // Outside the run the answer is S_FALSE, a success code, unlike the gap inside it, which is an
  // error.
  EXPECT_EQ(ReadTopDown(v, -1, &pixels, &width), S_FALSE);
  EXPECT_EQ(ReadTopDown(v, 40, &pixels, &width), S_FALSE);
  // Reads the 39 images through one stream. The loop ends at the first failure, so hr still holds
  // it for the check below.
  for (int64_t f = 0; f < 40 && SUCCEEDED(hr); ++f)
    if (f != 4) hr = ReadTopDown(v, f, &pixels, &width);
  EXPECT_EQ(hr, S_OK);
  v->Release();
  EXPECT_EQ(reader->Close(), S_OK);
  EXPECT_EQ(reader->Close(), S_FALSE);
  reader->Release();
}

// Numbers that grow a digit, JPEG stills, and a run whose first image is missing.
TEST_F(ImageSequenceTest, WidthsJpegAndMissingFirst) {
  // Frames count from the number in the first name: c8 with 4 images is c8, c9, c10 and c11, so
  // frame 2 is c10. In the d run the first image is missing; opening reports that, yet the later
  // frames must still read.
  struct Case {
    const wchar_t* first;
    int count;
    HRESULT open;
    std::vector<std::pair<int64_t, const wchar_t*>> frames;  // frame, image read directly (null fails)
  } cases[] = {
      {L"c8.png", 4, S_OK, {{0, L"c8.png"}, {2, L"c10.png"}, {3, L"c11.png"}}},
      {L"shot099.jpg", 3, S_OK, {{0, L"shot099.jpg"}, {1, L"shot100.jpg"}, {2, L"shot101.jpg"}}},
      {L"d0001.png", 5, QZ_E_MEDIANOTFOUND, {{0, nullptr}, {1, L"d0002.png"}, {4, L"d0005.png"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "first " << std::string(c.first, c.first + wcslen(c.first)));
    IQzReadFile* reader = nullptr;
    ASSERT_EQ(Open(c.first, c.count, &reader), c.open);
    ASSERT_NE(reader, nullptr);
    _QZFILESTREAMFORMATINFOv2 format{};
    format.size = QZFILESTREAMFORMATINFO_SIZE;
    ASSERT_EQ(reader->GetStreamFormat(&format, 0, 1), S_OK);
    // This holds for the d run too, so the size can't depend on the first image being there.
    EXPECT_EQ(format.format.header.biWidth, 64);
    // The missing image is counted as well: 5 for the d run.
    EXPECT_EQ(format.length, c.count);
    IQzReadVideoStream* v = reader_test::FirstVideoStream(reader);
    ASSERT_NE(v, nullptr);
    for (auto [frame, image] : c.frames) {
      std::vector<uint8_t> pixels;
      int width = 0;
      const HRESULT hr = ReadTopDown(v, frame, &pixels, &width);
      if (!image) {
        EXPECT_EQ(hr, QZ_E_MEDIANOTFOUND);
        continue;
      }
      ASSERT_EQ(hr, S_OK) << "frame " << frame;
      // The same image opened on its own.
      IQzReadFile* direct = nullptr;
      ASSERT_EQ(manager_->OpenFile((folder_ + L"\\seq\\" + image).c_str(), &direct, 0), S_OK);
      IQzReadVideoStream* dv = reader_test::FirstVideoStream(direct);
      std::vector<uint8_t> expect;
      ASSERT_EQ(ReadTopDown(dv, 0, &expect, &width), S_OK);
      EXPECT_TRUE(expect == pixels) << "frame " << frame;
      dv->Release();
      direct->Release();
    }
    v->Release();
    reader->Release();
  }
}

TEST_F(ImageSequenceTest, FrameRateLengthAndPersistence) {
  IQzReadFile* reader = nullptr;
  ASSERT_EQ(Open(L"a0001.png", 240, &reader), S_OK);
  IQzImageSequencePrivate* priv = nullptr;
  ASSERT_EQ(reader->QueryInterface(IID_IQzImageSequencePrivate, reinterpret_cast<void**>(&priv)), S_OK);
  ASSERT_EQ(priv->SetFrameRate(29.97), S_OK);
  int64_t length = 0;
  ASSERT_EQ(reader->GetLength(&length), S_OK);
  // 240 images / 29.97 fps is 8.008008 s, or 80080080 units of 100 ns.
  EXPECT_EQ(length, 80080080);
  EXPECT_EQ(priv->SetFrameRate(0), E_INVALIDARG);
  IQzReadVideoStream* v = reader_test::FirstVideoStream(reader);
  IQzImageSequenceEditFPS* fps = nullptr;
  ASSERT_EQ(v->QueryInterface(IID_IQzImageSequenceEditFPS, reinterpret_cast<void**>(&fps)), S_OK);
  // Set on the stream this time. The reader's Save and Load below work with this rate, so the two
  // objects must share one value.
  ASSERT_EQ(fps->SetFrameRate(24.0), S_OK);
  double rate = 0;
  v->GetFrameRate(&rate);
  EXPECT_EQ(rate, 24.0);
  v->GetLength(&length);
  // 240 / 24 is 10 s.
  EXPECT_EQ(length, 100000000);
  _QZFILESTREAMFORMATINFOv2 format{};
  format.size = QZFILESTREAMFORMATINFO_SIZE;
  ASSERT_EQ(v->GetFormat(&format), S_OK);
  EXPECT_EQ(format.extension.video.frameRate, 24.0);

  // The 12-byte block, and shorter or longer ones as older or newer writers left them.
  IQzImageSequencePersist* persist = nullptr;
  ASSERT_EQ(reader->QueryInterface(IID_IQzImageSequencePersist, reinterpret_cast<void**>(&persist)), S_OK);
  IStream* stream = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  ASSERT_EQ(persist->Save(stream), S_OK);
  STATSTG stat{};
  stream->Stat(&stat, STATFLAG_NONAME);
  EXPECT_EQ(stat.cbSize.QuadPart, 12u);
  // Moves the rate away from 24, so that finding 24 after Load proves it came from the block.
  priv->SetFrameRate(5.0);
  LARGE_INTEGER zero{};
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  ASSERT_EQ(persist->Load(stream), S_OK);
  priv->GetFrameRate(&rate);
  EXPECT_EQ(rate, 24.0);
  stream->Release();
  // A block is a 4-byte size and an 8-byte rate. Size 4 has no rate and loads as 1.0. Size 12 with
  // 8 bytes present breaks off inside the rate, and 2 bytes break off inside the size; both fail
  // and leave the rate at 24. Size 40 claims more than the 12 bytes there, but the rate is
  // complete, so 50 is taken.
  struct Block {
    uint32_t size;
    uint32_t bytesWritten;
    HRESULT result;
    double rate;
  } blocks[] = {{4, 4, S_OK, 1.0}, {12, 8, QZ_E_SHORTREAD, 24.0}, {40, 12, S_OK, 50.0}, {0, 2, QZ_E_SHORTREAD, 24.0}};
  for (const auto& b : blocks) {
    priv->SetFrameRate(24.0);
    // Packed by hand, because a struct would pad the double to offset 8.
    uint8_t bytes[12] = {};
    std::memcpy(bytes, &b.size, 4);
    const double fifty = 50.0;
    std::memcpy(bytes + 4, &fifty, 8);
    IStream* s = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &s), S_OK);
    s->Write(bytes, b.bytesWritten, nullptr);
    s->Seek(zero, STREAM_SEEK_SET, nullptr);
    EXPECT_EQ(persist->Load(s), b.result) << "size " << b.size;
    priv->GetFrameRate(&rate);
    EXPECT_EQ(rate, b.rate) << "size " << b.size;
    s->Release();
  }
  persist->Release();
  fps->Release();
  v->Release();
  priv->Release();
  reader->Release();
}

// A media record of a sequence read back from its stored bytes (a reopened
// project, an undo) plays at the rate it was saved with: its stream's rate,
// length and frame count are the restored reader's, not the first 1 fps.
TEST_F(ImageSequenceTest, AStoredRecordComesBackAtItsRate) {
  // The lengths are images / rate: 12 / 6 is 2 s, 240 / 29.97 is 8.008008 s and 40 / 1 is 40 s.
  struct Case {
    int images;
    double rate;
    int64_t length;  // 100 ns units
  } cases[] = {{12, 6.0, 20000000}, {240, 29.97, 80080080}, {40, 1.0, 400000000}};
  for (const Case& c : cases) {
    const std::wstring path = SequencePath(folder_ + L"\\seq\\a0001.png", c.images);
    QZMEDIA* media = nullptr;
    ASSERT_EQ(Media_Create(path.c_str(), nullptr, &media, nullptr, 0), S_OK) << c.rate;
    MediaStream* video = media->GetStreamOfType(kMediaStreamVideo, 0);
    ASSERT_NE(video, nullptr);
    IQzImageSequenceEditFPS* fps = nullptr;
    ASSERT_EQ(video->streamInterface->QueryInterface(IID_IQzImageSequenceEditFPS, reinterpret_cast<void**>(&fps)),
              S_OK);
    ASSERT_EQ(fps->SetFrameRate(c.rate), S_OK);
    fps->Release();
    IStream* stream = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    ASSERT_EQ(Media_Persist(media, stream, nullptr, FALSE), S_OK);
    // The first record is gone before the second is loaded, so the rate has to come from the
    // stored bytes.
    Media_Destroy(media);
    LARGE_INTEGER zero{};
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    QZMEDIA* back = nullptr;
    ASSERT_EQ(Media_LoadFromStream(stream, nullptr, &back, TRUE, TRUE, 0), S_OK) << c.rate;
    stream->Release();
    const MediaStream* again = back->GetStreamOfType(kMediaStreamVideo, 0);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->frameRate, c.rate);
    EXPECT_EQ(again->length, c.length) << c.rate;
    EXPECT_EQ(again->frameCount, c.images) << c.rate;
    Media_Destroy(back);
  }
}

// Mutated pseudo paths answer with a result, never a crash.
TEST_F(ImageSequenceTest, MutatedPseudoPathsSeeded) {
  const std::wstring good = SequencePath(folder_ + L"\\seq\\a0001.png", 40);
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    std::mt19937 random(seed);
    std::wstring path = good;
    const int edits = 1 + int(random() % 4);
    // An erase can empty the path, and random() % 0 on the next line would be undefined.
    for (int e = 0; e < edits && !path.empty(); ++e) {
      const size_t at = random() % path.size();
      switch (random() % 3) {
        case 0: path[at] = L"0123456789[]{}()|\\.x-"[random() % 21]; break;
        // The count may reach past the end; erase stops at the end of the string.
        case 1: path.erase(at, 1 + random() % 8); break;
        default: path.insert(at, std::wstring(1 + random() % 30, L"9[]"[random() % 3])); break;
      }
    }
    MetaMediaDescriptor d;
    // A parse that refuses the path is a good answer, and there is no descriptor to go on with.
    if (FAILED(MetaMediaPath_Parse(path.c_str(), &d))) continue;
    IQzReadFile* reader = nullptr;
    const HRESULT hr = ImageSequence_CreateReader(path.c_str(), &d, &reader, nullptr);
    // Tests the reader and not hr, as an open that fails on a missing first image can still give a
    // reader.
    if (reader) {
      int64_t frames = 0;
      _QZFILESTREAMFORMATINFOv2 format{};
      format.size = QZFILESTREAMFORMATINFO_SIZE;
      reader->GetStreamFormat(&format, 0, 1);
      IQzReadVideoStream* v = nullptr;
      IQzReadStream* s = nullptr;
      if (SUCCEEDED(reader->OpenStream(&s, QZSTREAM_VIDEO, 0, 0, nullptr))) {
        s->QueryInterface(IID_IQzReadVideoStream, reinterpret_cast<void**>(&v));
        s->Release();
        v->GetFrameCount(&frames);
        std::vector<uint8_t> pixels;
        int width = 0;
        // First, middle and last: 0, 20 and 39 for 40 frames. With a count of 0 the last is -1,
        // outside the run. The results are ignored, as an edited path may name images that don't
        // exist.
        for (int64_t f : {int64_t(0), frames / 2, frames - 1}) ReadTopDown(v, f, &pixels, &width);
        v->Release();
      }
      reader->Release();
    } else {
      // Without a reader the result must be an error; success with a null reader would mislead the
      // caller.
      EXPECT_TRUE(FAILED(hr)) << "seed " << seed;
    }
  }
}
