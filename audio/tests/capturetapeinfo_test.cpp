// The tape stamp of captured AVI files on small OpenDML files built here
// (one uncompressed video stream, a super index with room for more entries
// than it uses, the movie data and both indexes): the stamp lands between
// the header list and the movie data, the movie data and everything after
// them stay byte for byte, the indexes keep their entries in use plus the
// reserve, and every refusal leaves the file as it was. With
// TAVRO_TAPEINFO_PEER_DIR set, files of that folder (ffmpeg's own AVI among
// them) are stamped for tests/tapeinfopeer_check.sh, which reads them back
// with ffprobe and compares the decoded frames with the unstamped copies.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio/capturetapeinfo.h"
#include "kernel/vocabulary/results.h"

namespace {

constexpr int kWidth = 16, kHeight = 8, kFrameBytes = kWidth * kHeight * 3;

// Little-endian bytes with chunk headers patched once their sizes are known.
struct Bytes {
  std::vector<uint8_t> b;
  void U8(uint8_t v) { b.push_back(v); }
  void U16(uint16_t v) { U8(uint8_t(v)), U8(uint8_t(v >> 8)); }
  void U32(uint32_t v) { U16(uint16_t(v)), U16(uint16_t(v >> 16)); }
  void U64(uint64_t v) { U32(uint32_t(v)), U32(uint32_t(v >> 32)); }
  void Id(const char* id) { b.insert(b.end(), id, id + 4); }
  void Zeros(size_t n) { b.insert(b.end(), n, 0); }
  size_t Begin(const char* id, const char* type = nullptr) {
    Id(id);
    const size_t at = b.size();
    U32(0);
    if (type) Id(type);
    return at;
  }
  void End(size_t at) {
    const uint32_t size = uint32_t(b.size() - at - 4);
    std::memcpy(&b[at], &size, 4);
    if (size & 1) U8(0);
  }
  void Set32(size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); }
  void Set64(size_t at, uint64_t v) { std::memcpy(&b[at], &v, 8); }
};

struct AviShape {
  int frames = 3;
  int superEntries = 32;  // room of the super index
  int junkAfterHeader = 0;  // bytes of a JUNK chunk after the header list (0: none)
  int junkInStreamList = 0;
  const char* infoArtist = nullptr;  // an INFO list after the header list with this IART
};

std::vector<uint8_t> MakeAvi(const AviShape& s, size_t* moviAt) {
  Bytes a;
  const size_t riff = a.Begin("RIFF", "AVI ");
  const size_t hdrl = a.Begin("LIST", "hdrl");
  const size_t avih = a.Begin("avih");
  a.U32(40000), a.U32(0), a.U32(0), a.U32(0x10), a.U32(uint32_t(s.frames)), a.U32(0), a.U32(1),
      a.U32(kFrameBytes), a.U32(kWidth), a.U32(kHeight), a.Zeros(16);
  a.End(avih);
  const size_t strl = a.Begin("LIST", "strl");
  const size_t strh = a.Begin("strh");
  a.Id("vids"), a.Id("DIB "), a.U32(0), a.U16(0), a.U16(0), a.U32(0), a.U32(1), a.U32(25), a.U32(0),
      a.U32(uint32_t(s.frames)), a.U32(kFrameBytes), a.U32(0xFFFFFFFF), a.U32(0), a.U16(0), a.U16(0),
      a.U16(kWidth), a.U16(kHeight);
  a.End(strh);
  const size_t strf = a.Begin("strf");
  a.U32(40), a.U32(kWidth), a.U32(kHeight), a.U16(1), a.U16(24), a.U32(0), a.U32(kFrameBytes), a.Zeros(16);
  a.End(strf);
  const size_t indx = a.Begin("indx");
  a.U16(4), a.U8(0), a.U8(0), a.U32(1), a.Id("00db"), a.Zeros(12);
  const size_t superEntry = a.b.size();
  a.Zeros(size_t(16) * size_t(s.superEntries));
  a.End(indx);
  if (s.junkInStreamList) {
    const size_t junk = a.Begin("JUNK");
    a.Zeros(size_t(s.junkInStreamList));
    a.End(junk);
  }
  a.End(strl);
  const size_t odml = a.Begin("LIST", "odml");
  const size_t dmlh = a.Begin("dmlh");
  a.U32(uint32_t(s.frames)), a.Zeros(244);
  a.End(dmlh);
  a.End(odml);
  a.End(hdrl);
  if (s.infoArtist) {
    const size_t info = a.Begin("LIST", "INFO");
    const size_t item = a.Begin("IART");
    a.b.insert(a.b.end(), s.infoArtist, s.infoArtist + std::strlen(s.infoArtist) + 1);
    a.End(item);
    a.End(info);
  }
  if (s.junkAfterHeader) {
    const size_t junk = a.Begin("JUNK");
    a.Zeros(size_t(s.junkAfterHeader));
    a.End(junk);
  }
  *moviAt = a.b.size();
  const size_t movi = a.Begin("LIST", "movi");
  const size_t moviType = movi + 4;
  std::vector<size_t> frameData;
  for (int f = 0; f < s.frames; ++f) {
    const size_t chunk = a.Begin("00db");
    frameData.push_back(a.b.size());
    for (int i = 0; i < kFrameBytes; ++i) a.U8(uint8_t((i * 7 + f * 53) & 0xFF));
    a.End(chunk);
  }
  const size_t ix = a.Begin("ix00");
  const size_t ixAt = ix - 4;
  a.U16(2), a.U8(0), a.U8(1), a.U32(uint32_t(s.frames)), a.Id("00db"), a.U64(0), a.U32(0);
  for (size_t data : frameData) a.U32(uint32_t(data)), a.U32(kFrameBytes);
  a.End(ix);
  a.End(movi);
  const size_t idx1 = a.Begin("idx1");
  for (size_t data : frameData) a.Id("00db"), a.U32(0x10), a.U32(uint32_t(data - 8 - moviType)), a.U32(kFrameBytes);
  a.End(idx1);
  a.End(riff);
  // The super index's one entry: the standard index, its size and frames.
  a.Set64(superEntry, ixAt);
  a.Set32(superEntry + 8, uint32_t(8 + 24 + 8 * s.frames));
  a.Set32(superEntry + 12, uint32_t(s.frames));
  return a.b;
}

uint32_t Read32(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, &b[at], 4);
  return v;
}
std::string IdAt(const std::vector<uint8_t>& b, size_t at) { return std::string(b.begin() + at, b.begin() + at + 4); }

struct Chunk {
  std::string id, type;
  size_t at;     // header
  uint32_t size;
};
// The chunks of a list's body [from, to).
std::vector<Chunk> Children(const std::vector<uint8_t>& b, size_t from, size_t to) {
  std::vector<Chunk> out;
  for (size_t pos = from; pos + 8 <= to;) {
    Chunk c{IdAt(b, pos), "", pos, Read32(b, pos + 4)};
    if (c.id == "LIST") c.type = IdAt(b, pos + 8);
    out.push_back(c);
    pos += 8 + c.size + (c.size & 1);
  }
  return out;
}

class CaptureTapeInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    path_ = std::wstring(folder) + L"tavro_tapeinfo_" + std::to_wstring(GetCurrentProcessId()) + L".avi";
  }
  void TearDown() override { DeleteFileW(path_.c_str()); }
  void Write(const std::vector<uint8_t>& bytes) {
    HANDLE f = CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, f);
    DWORD done = 0;
    ASSERT_TRUE(WriteFile(f, bytes.data(), DWORD(bytes.size()), &done, nullptr));
    CloseHandle(f);
  }
  std::vector<uint8_t> Read() {
    std::vector<uint8_t> bytes;
    HANDLE f = CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return bytes;
    bytes.resize(GetFileSize(f, nullptr));
    DWORD done = 0;
    ReadFile(f, bytes.data(), DWORD(bytes.size()), &done, nullptr);
    CloseHandle(f);
    return bytes;
  }
  // The INFO items after the header list, id and text.
  static std::vector<std::pair<std::string, std::string>> Info(const std::vector<uint8_t>& b) {
    std::vector<std::pair<std::string, std::string>> items;
    for (const Chunk& top : Children(b, 12, b.size()))
      if (top.type == "INFO")
        for (const Chunk& item : Children(b, top.at + 12, top.at + 8 + top.size))
          items.emplace_back(item.id, std::string(reinterpret_cast<const char*>(&b[item.at + 8])));
    return items;
  }
  std::wstring path_;
};

TEST_F(CaptureTapeInfoTest, TheStampLandsBeforeTheMovieDataAndTheIndexesKeepTheirEntriesInUse) {
  struct Case {
    const char* name;
    AviShape shape;
  } cases[] = {
      {"a roomy super index", AviShape{}},
      {"JUNK inside the stream list and after the header", AviShape{3, 8, 40, 30, nullptr}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    size_t moviAt = 0;
    const std::vector<uint8_t> before = MakeAvi(c.shape, &moviAt);
    Write(before);
    ASSERT_EQ(S_OK, CaptureFile_WriteTapeInfo(path_.c_str(), L"Tape 7", L"1000", L"250000000"));
    const std::vector<uint8_t> after = Read();
    ASSERT_EQ(before.size(), after.size());
    EXPECT_EQ(0, std::memcmp(before.data() + moviAt, after.data() + moviAt, before.size() - moviAt))
        << "the movie data and the indexes after them";
    // Header list, INFO list, then (when room is left) JUNK up to the movie data.
    const std::vector<Chunk> top = Children(after, 12, after.size());
    ASSERT_GE(top.size(), 3u);
    EXPECT_EQ("hdrl", top[0].type);
    EXPECT_EQ("INFO", top[1].type);
    const Chunk& last = top[top.size() - 3];  // before movi and idx1
    EXPECT_EQ(moviAt, last.at + 8 + last.size) << "the stamp's region ends where the movie data start";
    // The super index: one entry in use plus the reserve, its entry unchanged.
    const std::vector<Chunk> header = Children(after, top[0].at + 12, top[0].at + 8 + top[0].size);
    const Chunk* strl = nullptr;
    for (const Chunk& h : header)
      if (h.type == "strl") strl = &h;
    ASSERT_NE(nullptr, strl);
    const std::vector<Chunk> stream = Children(after, strl->at + 12, strl->at + 8 + strl->size);
    ASSERT_EQ(3u, stream.size()) << "strh, strf, indx (the stream list's JUNK is gone)";
    EXPECT_EQ("indx", stream[2].id);
    const int kept = std::min(c.shape.superEntries, 1 + kAviSuperIndexReserve);
    EXPECT_EQ(uint32_t(24 + 16 * kept), stream[2].size);
    EXPECT_EQ(1u, Read32(after, stream[2].at + 12)) << "entries in use";
    const std::vector<std::pair<std::string, std::string>> want = {
        {"TAPE", "Tape 7"}, {"TCOD", "1000"}, {"TCDO", "250000000"}, {"VMAJ", "3"}, {"VMIN", "0"}};
    EXPECT_EQ(want, Info(after));
  }
}

TEST_F(CaptureTapeInfoTest, ASecondStampReplacesTheFirstAndKeepsTheFilesOtherInfoItems) {
  size_t moviAt = 0;
  AviShape shape;
  shape.infoArtist = "Someone";
  Write(MakeAvi(shape, &moviAt));
  ASSERT_EQ(S_OK, CaptureFile_WriteTapeInfo(path_.c_str(), L"First", L"1", L"2"));
  ASSERT_EQ(S_OK, CaptureFile_WriteTapeInfo(path_.c_str(), L"Second", L"3", L"4"));
  const std::vector<uint8_t> after = Read();
  int infoLists = 0;
  for (const Chunk& top : Children(after, 12, after.size())) infoLists += top.type == "INFO";
  EXPECT_EQ(1, infoLists);
  const std::vector<std::pair<std::string, std::string>> want = {
      {"IART", "Someone"}, {"TAPE", "Second"}, {"TCOD", "3"}, {"TCDO", "4"}, {"VMAJ", "3"}, {"VMIN", "0"}};
  EXPECT_EQ(want, Info(after));
}

TEST_F(CaptureTapeInfoTest, WithoutRoomTheFileStaysAsItWasAndALongNameIsLeftOut) {
  // A full super index (its entries in use plus the reserve fill it): nothing
  // to shrink and nothing after the header list.
  size_t moviAt = 0;
  AviShape full;
  full.superEntries = 1 + kAviSuperIndexReserve + 1;
  const std::vector<uint8_t> fullBytes = MakeAvi(full, &moviAt);
  Write(fullBytes);
  EXPECT_EQ(S_FALSE, CaptureFile_WriteTapeInfo(path_.c_str(), L"Tape", L"0", L"1"));
  EXPECT_EQ(fullBytes, Read());
  // Room for a short list only: a tape name too long for it drops TAPE and
  // the items after it; the movie data stay.
  AviShape small = full;
  small.junkAfterHeader = 40;
  const std::vector<uint8_t> smallBytes = MakeAvi(small, &moviAt);
  Write(smallBytes);
  EXPECT_EQ(S_OK, CaptureFile_WriteTapeInfo(path_.c_str(), std::wstring(500, L'x').c_str(), L"0", L"1"));
  const std::vector<uint8_t> after = Read();
  ASSERT_EQ(smallBytes.size(), after.size());
  EXPECT_EQ(0, std::memcmp(smallBytes.data() + moviAt, after.data() + moviAt, after.size() - moviAt));
  EXPECT_TRUE(Info(after).empty());
}

TEST_F(CaptureTapeInfoTest, FilesThatCannotBeStampedAreRefused) {
  EXPECT_EQ(QZ_E_FILEMISSING, CaptureFile_WriteTapeInfo(L"Z:\\no\\such\\file.avi", L"T", L"0", L"1"));
  Write(std::vector<uint8_t>{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'});
  EXPECT_EQ(E_INVALIDARG, CaptureFile_WriteTapeInfo(path_.c_str(), L"T", L"0", L"1"));
  // The file is held open elsewhere without sharing: it cannot be opened for the stamp.
  size_t moviAt = 0;
  Write(MakeAvi(AviShape{}, &moviAt));
  HANDLE held = CreateFileW(path_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, held);
  EXPECT_EQ(QZ_E_FILEMISSING, CaptureFile_WriteTapeInfo(path_.c_str(), L"T", L"0", L"1"));
  CloseHandle(held);
}

// For the peer check: every "*.avi" of the folder without "_stamped" gets a
// stamped copy "<name>_stamped.avi" (ffmpeg's own files come from the
// fixture script; the one built here is added).
TEST_F(CaptureTapeInfoTest, PeerFilesAreStamped) {
  const char* dir = std::getenv("TAVRO_TAPEINFO_PEER_DIR");
  if (!dir || !*dir) GTEST_SKIP() << "TAVRO_TAPEINFO_PEER_DIR not set";
  wchar_t wide[MAX_PATH];
  MultiByteToWideChar(CP_UTF8, 0, dir, -1, wide, MAX_PATH);
  const std::wstring folder = std::wstring(wide) + L"\\";
  size_t moviAt = 0;
  path_ = folder + L"crafted.avi";
  Write(MakeAvi(AviShape{}, &moviAt));
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((folder + L"*.avi").c_str(), &found);
  ASSERT_NE(INVALID_HANDLE_VALUE, find);
  int stamped = 0;
  do {
    std::wstring name = found.cFileName;
    if (name.find(L"_stamped") != std::wstring::npos) continue;
    const std::wstring copy = folder + name.substr(0, name.size() - 4) + L"_stamped.avi";
    ASSERT_TRUE(CopyFileW((folder + name).c_str(), copy.c_str(), FALSE));
    EXPECT_EQ(S_OK, CaptureFile_WriteTapeInfo(copy.c_str(), L"Tape 12", L"36000000", L"72000000"));
    ++stamped;
  } while (FindNextFileW(find, &found));
  FindClose(find);
  path_.clear();  // the crafted file stays for the check
  EXPECT_GE(stamped, 2);
}

}  // namespace
