/*
 * Tests the chunk layer by writing nested chunks, comparing raw bytes and offsets, and reading
 * them back by header, search and count. Most tests use the 168-byte file from WriteSample(): the
 * header at 0, chunk A at 40, a list at 72, and in it chunk B at 112 and an empty chunk A at 144.
 * Chunks opened with a Prepare call are closed from the inside out with CompleteChunk, the file
 * header last. Reads and searches move the handle's one position, so a test restores it before
 * starting again elsewhere.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "kernel/fileio/qzfilehandle.h"
#include "kernel/fileio/qzriff64.h"
#include "kernel/tests/scratchfile.h"

namespace {

constexpr GUID kForm = {0x46C429EF, 0x904A, 0x11D2, {0x87, 0x22, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A}};
constexpr GUID kChunkA = {0x1, 0x2, 0x3, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr GUID kChunkB = {0x9, 0x8, 0x7, {8, 7, 6, 5, 4, 3, 2, 1}};
constexpr GUID kListType = {0x4D6C0747, 0x2316, 0x11D2, {0x86, 0xB0, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A}};

// Copying with memcpy works at any alignment. The value is taken in the machine's byte order,
// which is little-endian on Windows.
uint64_t U64At(const std::vector<uint8_t>& bytes, size_t at) {
  uint64_t v = 0;
  std::memcpy(&v, bytes.data() + at, sizeof(v));
  return v;
}

int64_t Position(HANDLE h) {
  // If no location is stored, -1 is returned, which matches no expected position.
  int64_t at = -1;
  riff64_SaveLocation(h, &at);
  return at;
}

// header, chunk A (5 bytes), list { chunk B (8 bytes), chunk A (0 bytes) }
class Riff64Test : public ::testing::Test {
 protected:
  void WriteSample() {
    HANDLE h = file.handle();
    // The sizes are given as 0 here because they are not known yet; completing the chunk at offset
    // 0 fills in the total at the end.
    ASSERT_EQ(riff64_WriteFileID(h, kForm, 0, 0), S_OK);
    int64_t written = 0;
    ASSERT_EQ(riff64_WriteChunk(h, kChunkA, "hello", 5, &written), S_OK);
    EXPECT_EQ(written, 32);  // 24 + 5 + 3 padding
    int64_t list = 0, chunk = 0;
    // The returned start, 40 + 32 = 72, must be kept, since CompleteChunk needs it to find the
    // list again.
    ASSERT_EQ(riff64_PrepareList(h, kListType, &list), S_OK);
    EXPECT_EQ(list, 72);
    ASSERT_EQ(riff64_PrepareChunk(h, kChunkB, &chunk), S_OK);
    const uint64_t payload = 0x1122334455667788ull;
    ASSERT_EQ(QzFileHandle_Write(h, &payload, sizeof(payload)), S_OK);
    // Chunk B is closed before the next chunk is written; the list has to wait until its last
    // chunk is in, because its size covers them both. Each call leaves the position where writing
    // can go on.
    ASSERT_EQ(riff64_CompleteChunk(h, chunk), S_OK);
    ASSERT_EQ(riff64_WriteChunk(h, kChunkA, nullptr, 0, nullptr), S_OK);
    ASSERT_EQ(riff64_CompleteChunk(h, list), S_OK);
    // The header keeps its size at offset 16 as a chunk does, so the same call closes the file
    // from offset 0.
    ASSERT_EQ(riff64_CompleteChunk(h, 0), S_OK);
  }
  ScratchFile file;
};

TEST_F(Riff64Test, WritesTheLayoutWithSizesAndPadding) {
  WriteSample();
  const std::vector<uint8_t> bytes = file.Bytes();
  ASSERT_EQ(bytes.size(), 40u + 32u + 24u + 16u + 32u + 24u);
  EXPECT_EQ(std::memcmp(bytes.data(), &kRiff64FileGuid, 16), 0);
  EXPECT_EQ(U64At(bytes, 16), bytes.size());  // the whole file
  EXPECT_EQ(std::memcmp(bytes.data() + 24, &kForm, 16), 0);
  EXPECT_EQ(U64At(bytes, 56), 29u);  // chunk size counts its header, not the padding
  EXPECT_EQ(std::memcmp(bytes.data() + 64, "hello\0\0\0", 8), 0);
  EXPECT_EQ(std::memcmp(bytes.data() + 72, &kRiff64ListGuid, 16), 0);
  // The list starts at 72, so its size is at 88. It counts its own header, the type, and both
  // chunks: 96.
  EXPECT_EQ(U64At(bytes, 88), 24u + 16u + 32u + 24u);
  EXPECT_EQ(U64At(bytes, 112 + 16), 32u);
}

TEST_F(Riff64Test, ReadsBackHeadersFindsAndCounts) {
  WriteSample();
  HANDLE h = file.handle();
  int64_t total = 0;
  GUID form{};
  ASSERT_EQ(riff64_ReadFileID(h, &total, &form), S_OK);
  EXPECT_EQ(form, kForm);
  // The total leaves out the 40 header bytes: 168 - 40 = 128.
  EXPECT_EQ(total, 32 + 96);
  EXPECT_EQ(Position(h), 40);

  // The search takes this as its limit and lowers it by what it passes, so the same variable can
  // bound a further search.
  int64_t left = total, size = 0;
  ASSERT_EQ(riff64_FindListChunk(h, kListType, &size, &left), S_OK);
  EXPECT_EQ(size, 56);          // the list's chunks, without the type
  EXPECT_EQ(left, 56);          // 128 - 32 (chunk A) - 24 (header) - 16 (type)
  EXPECT_EQ(Position(h), 112);  // after the type

  int64_t count = 0;
  ASSERT_EQ(riff64_GetNumListEntries(h, &count, size), S_OK);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(Position(h), 112);  // unchanged

  int64_t inList = size, chunkSize = 0;
  // The position is at the list's first chunk. The search passes chunk B and stops after the
  // header of the empty chunk A, not at the chunk A outside the list.
  ASSERT_EQ(riff64_FindChunkHeader(h, kChunkA, &chunkSize, &inList), S_OK);
  EXPECT_EQ(chunkSize, 0);
  EXPECT_EQ(inList, 0);  // 56 - 32 (chunk B) - 24

  ASSERT_EQ(riff64_RestoreLocation(h, 40), S_OK);
  GUID guid{};
  ASSERT_EQ(riff64_ReadChunkHeader(h, &guid, &size), S_OK);
  EXPECT_EQ(guid, kChunkA);
  EXPECT_EQ(size, 5);
  char text[5];
  ASSERT_EQ(riff64_ReadData(h, text, 5), S_OK);
  EXPECT_EQ(std::memcmp(text, "hello", 5), 0);
  // The payload of chunk A starts at 64. Skipping its 5 bytes must also pass the 3 bytes of
  // padding, or the next header would be read from 69 and not 72.
  ASSERT_EQ(riff64_RestoreLocation(h, 64), S_OK);
  int64_t skipped = 0;
  ASSERT_EQ(riff64_SkipChunk(h, 5, &skipped), S_OK);
  EXPECT_EQ(skipped, 8);
  EXPECT_EQ(Position(h), 72);
}

TEST_F(Riff64Test, SearchesStopWithinTheirBytesAndAtTheEnd) {
  WriteSample();
  HANDLE h = file.handle();
  int64_t total = 0, size = 0;
  GUID form{};
  ASSERT_EQ(riff64_ReadFileID(h, &total, &form), S_OK);
  // The limit ends exactly where the list begins, so using it up is reported as not found and not
  // as damage.
  int64_t left = 32;  // only chunk A
  EXPECT_EQ(riff64_FindChunkHeader(h, kChunkB, &size, &left), QZ_E_CHUNKNOTFOUND);
  // Chunk B sits inside the list: a top-level search without bounds passes the
  // list and ends at the end of the file.
  ASSERT_EQ(riff64_RestoreLocation(h, 40), S_OK);
  EXPECT_EQ(riff64_FindChunkHeader(h, kChunkB, &size, nullptr), QZ_E_CHUNKNOTFOUND);
  ASSERT_EQ(riff64_RestoreLocation(h, 40), S_OK);
  // The file's only list has another type, so the search passes it and runs to the end. A chunk's
  // GUID is not taken for a list type.
  EXPECT_EQ(riff64_FindListChunk(h, kChunkB, &size, nullptr), QZ_E_CHUNKNOTFOUND);
  ASSERT_EQ(riff64_RestoreLocation(h, file.Bytes().size()), S_OK);
  GUID guid{};
  // No bytes remain for a header, which has a result of its own, so a reader can tell the end from
  // a damaged chunk.
  EXPECT_EQ(riff64_ReadChunkHeader(h, &guid, &size), QZ_E_CHUNKEND);
}

TEST_F(Riff64Test, ImpossibleSizesAreRefused) {
  WriteSample();
  HANDLE h = file.handle();
  std::vector<uint8_t> bytes = file.Bytes();
  struct Case {
    const char* what;
    // Offset 56 is the size field of chunk A: its start at 40 plus 16.
    size_t at;
    uint64_t value;
  };
  // A header alone takes 24 bytes, so 23 is one too few, and a size of 0 would never move a reader
  // forward. The last value is -16 when read as a signed number.
  const Case cases[] = {
      {"chunk size below its header", 56, 23},
      {"chunk size of zero", 56, 0},
      {"chunk size past every bound", 56, 0xFFFFFFFFFFFFFFF0ull},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> broken = bytes;
    std::memcpy(broken.data() + c.at, &c.value, sizeof(c.value));
    file.SetBytes(broken);
    // The read in the previous case moved the position, so it is set back to chunk A each time.
    ASSERT_EQ(riff64_RestoreLocation(h, 40), S_OK);
    GUID guid{};
    int64_t size = 0;
    EXPECT_EQ(riff64_ReadChunkHeader(h, &guid, &size), QZ_E_BADCHUNK) << c.what;
  }
  // A list entry longer than the list: counting and searching refuse it.
  std::vector<uint8_t> broken = bytes;
  // Chunk B now claims 224 bytes although the list has only 56 for its chunks.
  const uint64_t tooLong = 24 + 200;
  std::memcpy(broken.data() + 112 + 16, &tooLong, sizeof(tooLong));
  file.SetBytes(broken);
  ASSERT_EQ(riff64_RestoreLocation(h, 112), S_OK);
  int64_t count = 0, size = 0, left = 56;
  EXPECT_EQ(riff64_GetNumListEntries(h, &count, 56), QZ_E_BADCHUNK);
  // A failed count also restores the position, which the search below relies on to start at the
  // same chunk.
  EXPECT_EQ(Position(h), 112);
  EXPECT_EQ(riff64_FindChunkHeader(h, kChunkA, &size, &left), QZ_E_BADCHUNK);

  // Not a chunked file at all, and a file too short for its header.
  file.SetBytes(std::vector<uint8_t>(64, 0x5A));
  GUID form{};
  int64_t total = 0;
  EXPECT_EQ(riff64_ReadFileID(h, &total, &form), QZ_E_BADCHUNK);
  // Thirty bytes end inside the form GUID, which takes offsets 24 to 39.
  file.SetBytes(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 30));
  EXPECT_EQ(riff64_ReadFileID(h, &total, &form), QZ_E_BADCHUNK);
}

TEST_F(Riff64Test, UpdateSizeAndArgumentChecks) {
  WriteSample();
  HANDLE h = file.handle();
  ASSERT_EQ(riff64_RestoreLocation(h, 50), S_OK);
  // The argument is added to the stored total, 168 + 16 = 184, without writing any data, and the
  // position stays at 50.
  ASSERT_EQ(riff64_UpdateRIFFSize(h, 16), S_OK);
  EXPECT_EQ(Position(h), 50);
  EXPECT_EQ(U64At(file.Bytes(), 16), 168u + 16u);
  EXPECT_EQ(riff64_WriteFileID(h, kForm, 1, 0), E_INVALIDARG);
  EXPECT_EQ(riff64_CompleteChunk(h, -8), E_INVALIDARG);
  // Null data is refused for 4 bytes, while WriteSample() passes null with a size of 0 for its
  // empty chunk.
  EXPECT_EQ(riff64_WriteChunk(h, kChunkA, nullptr, 4, nullptr), E_INVALIDARG);
  EXPECT_EQ(riff64_ReadData(h, nullptr, 4), E_INVALIDARG);
  EXPECT_EQ(riff64_SkipChunk(h, -1, nullptr), E_INVALIDARG);
  EXPECT_EQ(riff64_RestoreLocation(h, -1), E_INVALIDARG);
  // Handle and pointers are all bad here, and the result is E_POINTER, so the pointers take
  // precedence. With good pointers the bad handle below gives E_INVALIDARG.
  EXPECT_EQ(riff64_ReadChunkHeader(nullptr, nullptr, nullptr), E_POINTER);
  int64_t size = 0;
  GUID guid{};
  EXPECT_EQ(riff64_ReadChunkHeader(INVALID_HANDLE_VALUE, &guid, &size), E_INVALIDARG);
}

TEST_F(Riff64Test, ThirtyTwoBitForm) {
  HANDLE h = file.handle();
  const DWORD form = 0x4C444555;  // "UEDL"
  // The size of 4 covers the form code. Adding 8 below makes 12, the 0x0C in the expected bytes:
  // the 20 bytes of the file without the RIFF mark and the size field itself.
  ASSERT_EQ(riff_WriteFileID(h, form, 4), S_OK);
  DWORD at = 0;
  ASSERT_EQ(riff_SaveLocation(h, &at), S_OK);
  EXPECT_EQ(at, 12u);
  ASSERT_EQ(QzFileHandle_Write(h, "abcdefgh", 8), S_OK);
  ASSERT_EQ(riff_UpdateRIFFSize(h, 8), S_OK);
  ASSERT_EQ(riff_SaveLocation(h, &at), S_OK);
  EXPECT_EQ(at, 20u);
  ASSERT_EQ(riff_RestoreLocation(h, 12), S_OK);
  const std::vector<uint8_t> bytes = file.Bytes();
  ASSERT_EQ(bytes.size(), 20u);
  EXPECT_EQ(std::memcmp(bytes.data(), "RIFF\x0C\0\0\0UEDLabcdefgh", 20), 0);
}

// The same calls with a buffer attached write the same bytes and read the same answers.
TEST_F(Riff64Test, BufferedHandleGivesTheSameFile) {
  WriteSample();
  const std::vector<uint8_t> plain = file.Bytes();
  // A buffer of 16 is smaller than a 24-byte chunk header and 40 matches the file header, so
  // headers are split in different places. CompleteChunk must also go back to sizes that may have
  // left the buffer already.
  for (DWORD capacity : {16u, 40u, 64u, 0u}) {
    // Emptied first, so bytes from the previous round cannot make the comparison pass.
    file.SetBytes({});
    ASSERT_EQ(QzFileHandle_BeginBuffered(file.handle(), capacity), S_OK) << capacity;
    WriteSample();
    ASSERT_EQ(QzFileHandle_EndBuffered(file.handle()), S_OK);
    EXPECT_EQ(file.Bytes(), plain) << "buffer of " << capacity;
    ASSERT_EQ(QzFileHandle_BeginBuffered(file.handle(), capacity), S_OK);
    int64_t total = 0, size = 0, count = 0;
    GUID form{};
    ASSERT_EQ(riff64_ReadFileID(file.handle(), &total, &form), S_OK);
    ASSERT_EQ(riff64_FindListChunk(file.handle(), kListType, &size, &total), S_OK);
    ASSERT_EQ(riff64_GetNumListEntries(file.handle(), &count, size), S_OK);
    EXPECT_EQ(count, 2) << capacity;
    ASSERT_EQ(QzFileHandle_EndBuffered(file.handle()), S_OK);
  }
}

}  // namespace
