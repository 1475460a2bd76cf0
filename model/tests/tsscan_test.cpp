#include "model/media/tsscan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "kernel/vocabulary/results.h"

namespace {

constexpr int32_t kPcrPid = 0x100;
constexpr int32_t kVideoPid = 0x101;

struct Layout {
  int32_t prefix;  // bytes before the sync byte
  int32_t suffix;  // bytes after the 188-byte packet
  int32_t size() const { return prefix + kTsPacketBytes + suffix; }
};
constexpr Layout kPlain{0, 0};
constexpr Layout kPrefixed{4, 0};
constexpr Layout kParity{0, 16};

// Writes a PCR field the way ISO/IEC 13818-1 lays it out.
void PutPcr(uint8_t* p, uint64_t base, uint32_t extension) {
  p[6] = static_cast<uint8_t>(base >> 25);
  p[7] = static_cast<uint8_t>(base >> 17);
  p[8] = static_cast<uint8_t>(base >> 9);
  p[9] = static_cast<uint8_t>(base >> 1);
  p[10] = static_cast<uint8_t>((base & 1) << 7 | 0x7E | (extension >> 8 & 1));
  p[11] = static_cast<uint8_t>(extension);
}

void MakePacket(uint8_t* p, int32_t pid, bool withPcr, uint64_t base, uint32_t extension,
                uint32_t counter) {
  p[0] = kTsSyncByte;
  p[1] = static_cast<uint8_t>(pid >> 8 & 0x1F);
  p[2] = static_cast<uint8_t>(pid);
  if (withPcr) {
    p[3] = static_cast<uint8_t>(0x30 | (counter & 0xF));  // adaptation field and payload
    p[4] = 7;
    p[5] = 0x10;
    PutPcr(p, base, extension);
    for (int i = 12; i < kTsPacketBytes; ++i) p[i] = static_cast<uint8_t>(i * 7 + counter);
  } else {
    p[3] = static_cast<uint8_t>(0x10 | (counter & 0xF));  // payload only
    for (int i = 4; i < kTsPacketBytes; ++i) p[i] = static_cast<uint8_t>(i * 13 + counter);
  }
}

int64_t PcrValue(uint64_t base, uint32_t extension) {
  return static_cast<int64_t>(base * 512 + extension);
}

// A stream of `count` packets; every `pcrEvery`-th packet on kPcrPid carries
// a PCR of base 1000 * index. Prefix and parity bytes come from the seed.
std::vector<uint8_t> MakeStream(Layout layout, int count, int pcrEvery, uint32_t seed = 7) {
  std::mt19937 random(seed);
  std::vector<uint8_t> out(static_cast<size_t>(count) * layout.size());
  for (int k = 0; k < count; ++k) {
    uint8_t* slot = out.data() + static_cast<size_t>(k) * layout.size();
    for (int i = 0; i < layout.prefix; ++i) slot[i] = static_cast<uint8_t>(0x10 + k + i);
    const bool pcr = k % pcrEvery == 3;
    MakePacket(slot + layout.prefix, pcr ? kPcrPid : kVideoPid, pcr, 1000ull * k, k % 300,
               static_cast<uint32_t>(k));
    for (int i = 0; i < layout.suffix; ++i) {
      uint8_t b = static_cast<uint8_t>(random());
      slot[layout.prefix + kTsPacketBytes + i] = b == kTsSyncByte ? 0 : b;
    }
  }
  return out;
}

struct CountingParser : TsPacketParser {
  int seen = 0;
  HRESULT answer = S_OK + 1;
  int failAt = -1;
  CountingParser() {
    parse = &Parse;
    pcrPid = kPcrPid;
    context = nullptr;
  }
  static HRESULT Parse(TsPacketParser* self, const uint8_t*) {
    auto* me = static_cast<CountingParser*>(self);
    if (me->seen++ == me->failAt) return E_ABORT;
    return me->answer;
  }
};

TsPacketRange RangeOver(const std::vector<uint8_t>& data, Layout layout) {
  TsPacketRange r{};
  r.begin = data.data() + layout.prefix;
  r.end = r.begin + data.size() / layout.size() * layout.size();
  r.packetSize = layout.size();
  return r;
}

class TempFile {
 public:
  explicit TempFile(const std::vector<uint8_t>& bytes) {
    wchar_t dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    GetTempFileNameW(dir, L"tsp", 0, path_);
    Write(bytes);
  }
  ~TempFile() { DeleteFileW(path_); }
  void Write(const std::vector<uint8_t>& bytes) {
    HANDLE h = CreateFileW(path_, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    if (!bytes.empty()) WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(h);
  }
  const wchar_t* path() const { return path_; }

 private:
  wchar_t path_[MAX_PATH] = {};
};

TEST(TsScan, DetectsEachPacketLayout) {
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
    bool found;
    TsPacketLayout layout;
  };
  std::vector<uint8_t> prefixed = MakeStream(kPrefixed, 6, 2);
  prefixed[188] = 0x00;  // a 188 step would land here
  std::vector<uint8_t> one188Bad = MakeStream(kPlain, 3, 2);
  one188Bad[376] = 0x48;
  const Case cases[] = {
      {"three 188-byte packets", MakeStream(kPlain, 3, 2), true, {0, 188}},
      {"two 188-byte packets", MakeStream(kPlain, 2, 2), false, {}},
      {"192-byte packets", prefixed, true, {4, 192}},
      {"204-byte packets", MakeStream(kParity, 5, 2), true, {0, 204}},
      {"one sync byte wrong", one188Bad, false, {}},
      {"no sync bytes", std::vector<uint8_t>(4096, 0x11), false, {}},
  };
  for (const Case& c : cases) {
    TsPacketLayout got{-1, -1};
    EXPECT_EQ(c.found, TsProbe_DetectPacketLayout(c.data.data(), static_cast<uint32_t>(c.data.size()), &got))
        << c.name;
    if (c.found) {
      EXPECT_EQ(c.layout.syncOffset, got.syncOffset) << c.name;
      EXPECT_EQ(c.layout.packetSize, got.packetSize) << c.name;
    }
  }
  TsPacketLayout unused{};
  EXPECT_FALSE(TsProbe_DetectPacketLayout(nullptr, 564, &unused));
}

TEST(TsScan, ReadsTheProgramClockReferenceField) {
  uint8_t p[kTsPacketBytes];
  const uint64_t base = 0x1ABCDEF01ull;  // uses all 33 bits
  MakePacket(p, kPcrPid, true, base, 0x155, 0);
  int64_t pcr = 0;
  ASSERT_TRUE(TsPacket_ReadPcr(p, &pcr));
  EXPECT_EQ(PcrValue(base, 0x155), pcr);
  EXPECT_EQ(0xD5, p[6]);  // base bits 32..25

  struct Bad {
    const char* name;
    int byte;
    uint8_t value;
  } bad[] = {
      {"adaptation field length 6", 4, 6},
      {"no PCR flag", 5, 0x00},
      {"no adaptation field", 3, 0x10},
      {"lost sync", 0, 0x46},
  };
  for (const Bad& b : bad) {
    uint8_t q[kTsPacketBytes];
    MakePacket(q, kPcrPid, true, base, 1, 0);
    q[b.byte] = b.value;
    EXPECT_FALSE(TsPacket_ReadPcr(q, &pcr)) << b.name;
  }
}

TEST(TsScan, FindsTheFirstAndLastPcrOfARange) {
  for (Layout layout : {kPlain, kPrefixed, kParity}) {
    std::vector<uint8_t> data = MakeStream(layout, 50, 10);  // PCRs at 3, 13, 23, 33, 43
    TsPacketRange range = RangeOver(data, layout);
    CountingParser parser;
    int64_t pcr = -1;
    ASSERT_EQ(S_OK, TsPacketRange_FindPcr(&range, &parser, FALSE, &pcr));
    EXPECT_EQ(PcrValue(3000, 3), pcr);
    EXPECT_EQ(4, parser.seen);
    ASSERT_EQ(S_OK, TsPacketRange_FindPcr(&range, &parser, TRUE, &pcr));
    EXPECT_EQ(PcrValue(43000, 43), pcr);

    parser.pcrPid = 0x1FFF;  // the PCRs are on another packet id
    EXPECT_EQ(S_FALSE, TsPacketRange_FindPcr(&range, &parser, FALSE, &pcr));
    parser.pcrPid = kPcrPid;
    parser.answer = S_OK;  // the parser skips every packet
    EXPECT_EQ(S_FALSE, TsPacketRange_FindPcr(&range, &parser, TRUE, &pcr));
    parser.answer = S_FALSE;
    parser.seen = 0;
    parser.failAt = 1;
    EXPECT_EQ(E_ABORT, TsPacketRange_FindPcr(&range, &parser, FALSE, &pcr));
    EXPECT_EQ(2, parser.seen);
  }
}

// Scans a whole file window by window: the first PCR, the last PCR and the
// number of packets the parser saw.
struct ScanResult {
  HRESULT hr = S_OK;
  int64_t first = -1;
  int64_t last = -1;
  int packets = 0;
  int windows = 0;
  int32_t packetSize = 0;
};

ScanResult ScanFile(const wchar_t* path) {
  ScanResult out;
  TsFileWindow w{};
  out.hr = TsFileWindow_Open(path, &w);
  if (FAILED(out.hr)) return out;
  out.packetSize = w.packetSize;
  CountingParser parser;
  for (;;) {
    HRESULT hr = TsFileWindow_ReadNext(&w);
    if (hr == S_FALSE) break;
    if (FAILED(hr)) {
      out.hr = hr;
      break;
    }
    ++out.windows;
    EXPECT_EQ(w.position + w.syncOffset, w.range.streamPosition);
    int64_t pcr = -1;
    if (out.first < 0 && TsPacketRange_FindPcr(&w.range, &parser, FALSE, &pcr) == S_OK) out.first = pcr;
    if (TsPacketRange_FindPcr(&w.range, &parser, TRUE, &pcr) == S_OK) out.last = pcr;
    out.packets += static_cast<int>((w.range.end - w.range.begin) / w.range.packetSize);
  }
  TsFileWindow_Close(&w);
  return out;
}

TEST(TsScan, ReadsWholeFilesWindowByWindow) {
  for (Layout layout : {kPlain, kPrefixed, kParity}) {
    std::vector<uint8_t> data = MakeStream(layout, 1500, 37);  // several 64 KB windows
    data.resize(data.size() + 100, 0x47);                       // a torn last packet
    TempFile file(data);
    ScanResult r = ScanFile(file.path());
    ASSERT_EQ(S_OK, r.hr) << layout.size();
    EXPECT_EQ(1500, r.packets) << layout.size();  // the torn packet is not read
    EXPECT_GT(r.windows, 3);
    EXPECT_EQ(PcrValue(3000, 3), r.first);
    const int k = 1483;  // the last packet index with k % 37 == 3
    EXPECT_EQ(PcrValue(1000ull * k, k % 300), r.last);
  }
}

TEST(TsScan, SeeksToAPacketForTheTailScan) {
  std::vector<uint8_t> data = MakeStream(kPrefixed, 1000, 37);
  TempFile file(data);
  TsFileWindow w{};
  ASSERT_EQ(S_OK, TsFileWindow_Open(file.path(), &w));
  ASSERT_EQ(S_OK, TsFileWindow_SeekToPacket(&w, 960));
  ASSERT_EQ(S_OK, TsFileWindow_ReadNext(&w));
  EXPECT_EQ(960 * 192 + 4, w.range.streamPosition);
  CountingParser parser;
  int64_t pcr = 0;
  ASSERT_EQ(S_OK, TsPacketRange_FindPcr(&w.range, &parser, TRUE, &pcr));
  EXPECT_EQ(PcrValue(1000ull * 965, 965 % 300), pcr);  // the only one from 960 on
  EXPECT_EQ(S_FALSE, TsFileWindow_ReadNext(&w));
  EXPECT_EQ(nullptr, w.range.begin);
  EXPECT_EQ(S_OK, TsFileWindow_SeekToPacket(&w, 5000));  // clamped to the end
  EXPECT_EQ(S_FALSE, TsFileWindow_ReadNext(&w));
  TsFileWindow_Close(&w);
}

TEST(TsScan, RefusesTruncatedAndGarbageFiles) {
  std::mt19937 random(11);
  std::vector<uint8_t> garbage(20000);
  for (uint8_t& b : garbage) b = static_cast<uint8_t>(random());
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    HRESULT hr;
  } cases[] = {
      {"empty", {}, QZ_E_SHORTRECORD},
      {"two packets", MakeStream(kPlain, 2, 5), QZ_E_SHORTRECORD},
      {"garbage", garbage, QZ_E_MALFORMED},
      {"text", std::vector<uint8_t>(1000, 'G' + 1), QZ_E_MALFORMED},
  };
  for (const Case& c : cases) {
    TempFile file(c.bytes);
    TsFileWindow w{};
    EXPECT_EQ(c.hr, TsFileWindow_Open(file.path(), &w)) << c.name;
    EXPECT_EQ(nullptr, w.buffer) << c.name;
    TsFileWindow_Close(&w);
  }
  TsFileWindow w{};
  EXPECT_TRUE(FAILED(TsFileWindow_Open(L"Z:\\no\\such\\clip.m2t", &w)));
  EXPECT_EQ(nullptr, w.buffer);
}

TEST(TsScan, AFileThatShrinksUnderTheReaderGivesAShortRead) {
  std::vector<uint8_t> data = MakeStream(kPlain, 1000, 37);
  TempFile file(data);
  TsFileWindow w{};
  ASSERT_EQ(S_OK, TsFileWindow_Open(file.path(), &w));
  ASSERT_EQ(S_OK, TsFileWindow_ReadNext(&w));
  const TsPacketRange before = w.range;
  data.resize(w.windowSize + 188 * 10);  // cut the file inside the second window
  file.Write(data);
  EXPECT_EQ(QZ_E_SHORTRECORD, TsFileWindow_ReadNext(&w));
  EXPECT_EQ(before.begin, w.range.begin);
  EXPECT_EQ(before.end, w.range.end);
  EXPECT_EQ(before.streamPosition, w.range.streamPosition);
  TsFileWindow_Close(&w);
}

// Bytes placed so that the first byte past them is a no-access page.
class GuardedBytes {
 public:
  explicit GuardedBytes(const std::vector<uint8_t>& bytes) {
    const size_t page = 4096;
    pages_ = (bytes.size() + page - 1) / page + 1;
    base_ = static_cast<uint8_t*>(VirtualAlloc(nullptr, pages_ * page, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    DWORD old = 0;
    VirtualProtect(base_ + (pages_ - 1) * page, page, PAGE_NOACCESS, &old);
    data_ = base_ + (pages_ - 1) * page - bytes.size();
    if (!bytes.empty()) memcpy(data_, bytes.data(), bytes.size());
  }
  ~GuardedBytes() { VirtualFree(base_, 0, MEM_RELEASE); }
  const uint8_t* data() const { return data_; }

 private:
  size_t pages_ = 0;
  uint8_t* base_ = nullptr;
  uint8_t* data_ = nullptr;
};

TEST(TsScan, MutatedStreamsGiveOnlyKnownAnswers) {
  std::mt19937 random(20261215);
  const Layout layouts[] = {kPlain, kPrefixed, kParity};
  int detected = 0, found = 0;
  for (int round = 0; round < 600; ++round) {
    const Layout layout = layouts[round % 3];
    std::vector<uint8_t> data = MakeStream(layout, 3 + random() % 30, 4, round);
    const int edits = 1 + random() % 6;
    for (int e = 0; e < edits; ++e) data[random() % data.size()] = static_cast<uint8_t>(random());
    if (random() % 3 == 0) data.resize(random() % data.size());
    GuardedBytes guarded(data);
    TsPacketLayout l{};
    if (!TsProbe_DetectPacketLayout(guarded.data(), static_cast<uint32_t>(data.size()), &l)) continue;
    ++detected;
    ASSERT_GE(data.size(), 3u * l.packetSize);
    // The range a window read makes: whole packets of the window, from the sync offset.
    const uint32_t window = static_cast<uint32_t>(data.size() - data.size() % l.packetSize);
    TsPacketRange range{};
    range.begin = guarded.data() + l.syncOffset;
    range.end = range.begin + window;
    range.packetSize = l.packetSize;
    CountingParser parser;
    for (BOOL fromEnd : {FALSE, TRUE}) {
      int64_t pcr = -1;
      const HRESULT hr = TsPacketRange_FindPcr(&range, &parser, fromEnd, &pcr);
      ASSERT_TRUE(hr == S_OK || hr == S_FALSE) << round;
      if (hr == S_OK) {
        ++found;
        EXPECT_GE(pcr, 0);
      }
    }
  }
  EXPECT_GT(detected, 100);
  EXPECT_GT(found, 50);
}

TEST(TsScan, MutatedFilesOpenOrFailCleanly) {
  std::mt19937 random(4242);
  for (int round = 0; round < 40; ++round) {
    const Layout layout = round % 2 ? kPrefixed : kPlain;
    std::vector<uint8_t> data = MakeStream(layout, 10 + random() % 500, 9, round);
    for (int e = 0; e < 4; ++e) data[random() % data.size()] = static_cast<uint8_t>(random());
    if (round % 4 == 0) data.resize(random() % data.size());
    TempFile file(data);
    ScanResult r = ScanFile(file.path());
    EXPECT_TRUE(r.hr == S_OK || r.hr == QZ_E_MALFORMED || r.hr == QZ_E_SHORTRECORD) << round;
    if (r.hr == S_OK && r.packetSize == layout.size()) {
      EXPECT_EQ(static_cast<int>(data.size() / layout.size()), r.packets) << round;
    }
  }
}

}  // namespace
