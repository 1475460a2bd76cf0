// Recognising compressed media and stills by their first bytes: a table of
// heads with what each sniffer makes of them, and random heads that never
// read past what they were given.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "kernel/fileio/formats/mediasniff.h"
#include "kernel/fileio/qzfileiomgr.h"

namespace {

std::vector<uint8_t> Head(std::initializer_list<int> bytes, size_t size = 64) {
  std::vector<uint8_t> head(size, 0);
  size_t i = 0;
  for (int b : bytes) head[i++] = static_cast<uint8_t>(b);
  return head;
}

std::vector<uint8_t> Text(const char* text, size_t at = 0, size_t size = 64) {
  std::vector<uint8_t> head(size, 0);
  std::memcpy(head.data() + at, text, std::strlen(text));
  return head;
}

TEST(MediaSniff, EachSignatureGoesToItsSniffer) {
  std::vector<uint8_t> bmp = Text("BM");
  const uint32_t bmpSize = 1000, bmpData = 54;
  std::memcpy(&bmp[2], &bmpSize, 4);
  std::memcpy(&bmp[10], &bmpData, 4);
  std::vector<uint8_t> avi = Text("RIFF");
  std::memcpy(&avi[8], "AVI ", 4);
  struct Row {
    const char* what;
    std::vector<uint8_t> head;
    int32_t compressed, still;
  } const rows[] = {
      {"MP4", Text("ftypisom", 4), QZPROBE_CERTAIN, QZPROBE_NO},
      {"QuickTime without ftyp", Text("moov", 4), QZPROBE_LIKELY, QZPROBE_NO},
      {"Matroska", Head({0x1A, 0x45, 0xDF, 0xA3}), QZPROBE_CERTAIN, QZPROBE_NO},
      {"ID3", Text("ID3\x04"), QZPROBE_CERTAIN, QZPROBE_NO},
      {"MP3 frame", Head({0xFF, 0xFB, 0x90, 0x64}), QZPROBE_LIKELY, QZPROBE_NO},
      {"MPEG audio, reserved version", Head({0xFF, 0xEB, 0x90, 0x64}), QZPROBE_NO, QZPROBE_NO},
      {"MPEG audio, bad bit rate", Head({0xFF, 0xFB, 0xF0, 0x64}), QZPROBE_NO, QZPROBE_NO},
      {"ADTS", Head({0xFF, 0xF1, 0x50, 0x80}), QZPROBE_LIKELY, QZPROBE_NO},
      {"Ogg", Text("OggS"), QZPROBE_CERTAIN, QZPROBE_NO},
      {"FLAC", Text("fLaC"), QZPROBE_CERTAIN, QZPROBE_NO},
      {"ASF", Head({0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11}), QZPROBE_CERTAIN, QZPROBE_NO},
      {"AVI", avi, QZPROBE_LIKELY, QZPROBE_NO},
      {"PNG", Head({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}), QZPROBE_NO, QZPROBE_CERTAIN},
      {"JPEG", Head({0xFF, 0xD8, 0xFF, 0xE0}), QZPROBE_NO, QZPROBE_CERTAIN},
      {"GIF", Text("GIF89a"), QZPROBE_NO, QZPROBE_CERTAIN},
      {"TIFF", Head({'I', 'I', 0x2A, 0}), QZPROBE_NO, QZPROBE_CERTAIN},
      {"BMP of the file's size", bmp, QZPROBE_NO, QZPROBE_CERTAIN},
      {"text starting BM", Text("BMW owners club"), QZPROBE_NO, QZPROBE_NO},
      {"zeros", Head({}), QZPROBE_NO, QZPROBE_NO},
      {"short PNG", Head({0x89, 'P', 'N'}, 3), QZPROBE_NO, QZPROBE_NO},
  };
  for (const Row& row : rows) {
    const uint32_t n = static_cast<uint32_t>(row.head.size());
    EXPECT_EQ(row.compressed, QzSniff_CompressedMedia(row.head.data(), n)) << row.what;
    EXPECT_EQ(row.still, QzSniff_StillImage(row.head.data(), n, bmpSize)) << row.what;
  }
  EXPECT_EQ(QZPROBE_NO, QzSniff_CompressedMedia(nullptr, 0));
  EXPECT_EQ(QZPROBE_NO, QzSniff_StillImage(nullptr, 0, 0));
}

// A buffer whose last byte is followed by a page no one may read, so that a
// read past a head's end faults instead of passing unseen.
class GuardedBytes {
 public:
  GuardedBytes() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    page_ = info.dwPageSize;
    base_ = static_cast<uint8_t*>(VirtualAlloc(nullptr, page_ * 2, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD old = 0;
    if (base_) VirtualProtect(base_ + page_, page_, PAGE_NOACCESS, &old);
  }
  ~GuardedBytes() {
    if (base_) VirtualFree(base_, 0, MEM_RELEASE);
  }
  // Room for `n` bytes that end where the guard page begins.
  uint8_t* Tail(uint32_t n) const { return base_ + page_ - n; }
  bool Ready() const { return base_ != nullptr; }

 private:
  uint8_t* base_ = nullptr;
  DWORD page_ = 0;
};

// Heads of every length, random and cut from signatures, sit at the end of a
// guarded buffer: the sniffers read only the bytes they were given.
TEST(MediaSniff, RandomHeadsStayWithinTheirBytes) {
  const std::vector<std::vector<uint8_t>> signatures = {
      Text("ftypisom", 4), Head({0x1A, 0x45, 0xDF, 0xA3}), Text("ID3"), Head({0xFF, 0xFB, 0x90, 0x64}),
      Head({0xFF, 0xF1, 0x50, 0x80}), Head({'R', 'I', 'F', 'F', 0x10, 0, 0, 0, 'A', 'V', 'I', ' '}), Head({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}),
      Head({0xFF, 0xD8, 0xFF}), Text("GIF89a"), Text("BM"), Head({0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11})};
  GuardedBytes guarded;
  ASSERT_TRUE(guarded.Ready());
  const uint64_t seeds[] = {1, 20261215, 0xDEADBEEF};
  for (uint64_t seed : seeds) {
    std::mt19937_64 random(seed);
    for (int run = 0; run < 2000; ++run) {
      const uint32_t n = static_cast<uint32_t>(random() % (kQzSniffBytes + 1));
      uint8_t* head = guarded.Tail(n);
      for (uint32_t i = 0; i < n; ++i) head[i] = static_cast<uint8_t>(random());
      if (run % 2 == 0) {  // the start of a real signature, cut anywhere
        const std::vector<uint8_t>& s = signatures[random() % signatures.size()];
        std::memcpy(head, s.data(), n < s.size() ? n : s.size());
      }
      const int32_t a = QzSniff_CompressedMedia(head, n);
      const int32_t b = QzSniff_StillImage(head, n, n);
      EXPECT_TRUE(a == QZPROBE_NO || a == QZPROBE_LIKELY || a == QZPROBE_CERTAIN) << "seed " << seed << " run " << run;
      EXPECT_TRUE(b == QZPROBE_NO || b == QZPROBE_CERTAIN) << "seed " << seed << " run " << run;
      EXPECT_NE(nullptr, QzSniff_ContainerName(head, n)) << "seed " << seed << " run " << run;
    }
  }
}

}  // namespace
