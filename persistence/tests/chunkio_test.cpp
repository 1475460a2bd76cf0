#include <gtest/gtest.h>

#include "kernel/fileio/qzfilehandle.h"
#include "kernel/tests/scratchfile.h"
#include "persistence/chunkio.h"

namespace {

constexpr GUID kForm = {0x11, 0x22, 0x33, {1, 1, 1, 1, 1, 1, 1, 1}};
constexpr GUID kItem = {0x44, 0x55, 0x66, {2, 2, 2, 2, 2, 2, 2, 2}};
constexpr GUID kType = {0x77, 0x88, 0x99, {3, 3, 3, 3, 3, 3, 3, 3}};

HRESULT WriteBytes(IStream* stream, const char* text) {
  return stream->Write(text, static_cast<ULONG>(strlen(text)), nullptr);
}

// The walker and the chunk reader over a list of three payloads, one of
// which its reader does not consume: every entry is visited once, each
// reader sees exactly its payload.
TEST(ChunkIO, WriteListThenWalkItWithWindowedReads) {
  ScratchFile file;
  IQzFileStream stream(file.handle());
  HANDLE h = file.handle();
  ASSERT_EQ(riff64_WriteFileID(h, kForm, 0, 0), S_OK);
  const char* payloads[] = {"one", "twotwo", "threethreethree"};
  ASSERT_EQ(ChunkIO_WriteList(h, kType,
                              [&] {
                                for (const char* p : payloads) {
                                  HRESULT hr = ChunkIO_WriteChunk(h, kItem, [&] { return WriteBytes(&stream, p); });
                                  if (FAILED(hr)) return hr;
                                }
                                return S_OK;
                              }),
            S_OK);
  ASSERT_EQ(riff64_CompleteChunk(h, 0), S_OK);

  int64_t total = 0;
  GUID form{};
  ASSERT_EQ(riff64_ReadFileID(h, &total, &form), S_OK);
  ChunkIOListWalker top(h, total);
  ChunkIOEntry list{};
  ASSERT_EQ(top.Next(&list), S_OK);
  ASSERT_TRUE(list.isList);
  EXPECT_EQ(list.type, kType);
  ChunkIOListWalker items(h, list.size);
  ChunkIOEntry entry{};
  int index = 0;
  while (items.Next(&entry) == S_OK) {
    ASSERT_LT(index, 3);
    std::string text(64, '\0');
    ULONG got = 0;
    HRESULT hr = ChunkIO_ReadChunk(h, &stream, entry.size, nullptr, [&] {
      // The first reader leaves its payload unread; the others read past it.
      if (index == 0) return S_OK;
      return stream.Read(text.data(), 64, &got);
    });
    EXPECT_EQ(hr, index == 0 ? S_OK : S_FALSE);
    if (index > 0) {
      EXPECT_EQ(text.substr(0, got), payloads[index]);
    }
    ASSERT_EQ(items.Skip(entry), S_OK);
    ++index;
  }
  EXPECT_EQ(index, 3);
  EXPECT_EQ(items.Left(), 0);
  ASSERT_EQ(top.Skip(list), S_OK);
  EXPECT_EQ(top.Next(&list), S_FALSE);
}

TEST(ChunkIO, WalkerRefusesEntriesPastItsBytesButAcceptsAMissingLastPadding) {
  ScratchFile file;
  HANDLE h = file.handle();
  ASSERT_EQ(riff64_WriteChunk(h, kItem, "abcde", 5, nullptr), S_OK);  // 24 + 5 + 3
  riff64_RestoreLocation(h, 0);
  ChunkIOListWalker exact(h, 29);  // the bytes do not count the padding
  ChunkIOEntry entry{};
  ASSERT_EQ(exact.Next(&entry), S_OK);
  EXPECT_EQ(exact.Skip(entry), S_OK);
  EXPECT_EQ(exact.Left(), 0);

  riff64_RestoreLocation(h, 0);
  ChunkIOListWalker tooFew(h, 28, QZ_E_SHORTRECORD, E_FAIL);
  EXPECT_EQ(tooFew.Next(&entry), E_FAIL);

  riff64_RestoreLocation(h, 0);
  ChunkIOListWalker headerOnly(h, 20);
  EXPECT_EQ(headerOnly.Next(&entry), S_FALSE);  // not even a header fits

  riff64_RestoreLocation(h, 8);  // in the middle of the header: a huge size
  ChunkIOListWalker garbage(h, 100, QZ_E_SHORTRECORD, E_FAIL);
  EXPECT_EQ(garbage.Next(&entry), E_FAIL);

  riff64_RestoreLocation(h, 24);  // the payload read as a header: the file ends first
  ChunkIOListWalker cut(h, 100, QZ_E_SHORTRECORD, E_FAIL);
  EXPECT_EQ(cut.Next(&entry), QZ_E_SHORTRECORD);
}

TEST(ChunkIO, FailedOptionalListLeavesNothingBehind) {
  ScratchFile file;
  HANDLE h = file.handle();
  IQzFileStream stream(h);
  ASSERT_EQ(riff64_WriteChunk(h, kItem, "12345678", 8, nullptr), S_OK);
  HRESULT hr = ChunkIO_WriteListOrNothing(h, kType, [&] {
    WriteBytes(&stream, "partial");
    return E_OUTOFMEMORY;
  });
  EXPECT_EQ(hr, E_OUTOFMEMORY);
  int64_t at = 0;
  riff64_SaveLocation(h, &at);
  EXPECT_EQ(at, 32);
  ASSERT_EQ(ChunkIO_WriteChunk(h, kItem, [] { return E_ACCESSDENIED; }), E_ACCESSDENIED);
}

}  // namespace
