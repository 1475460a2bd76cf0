#include <gtest/gtest.h>

#include "kernel/fileio/qzfilehandle.h"
#include "kernel/tests/scratchfile.h"
#include "persistence/filestream.h"

namespace {

LARGE_INTEGER Offset(int64_t v) {
  LARGE_INTEGER li;
  li.QuadPart = v;
  return li;
}

class FileStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<uint8_t> bytes(64);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
    file.SetBytes(bytes);
    ASSERT_EQ(stream.SetHandle(file.handle()), S_OK);
  }
  int64_t FilePosition() {
    int64_t at = -1;
    QzFileHandle_Tell(file.handle(), &at);
    return at;
  }
  ScratchFile file;
  IQzFileStream stream;
};

TEST_F(FileStreamTest, WindowConfinesReadsAndSeeks) {
  ASSERT_EQ(stream.SetWindow(TRUE, FALSE, 16, 8), S_OK);
  ULARGE_INTEGER at{};
  ASSERT_EQ(stream.Seek(Offset(0), STREAM_SEEK_SET, &at), S_OK);
  EXPECT_EQ(at.QuadPart, 0u);  // relative to the window start
  EXPECT_EQ(FilePosition(), 16);
  uint8_t buffer[16] = {};
  ULONG got = 0;
  EXPECT_EQ(stream.Read(buffer, 16, &got), S_FALSE);  // cut at the window end
  EXPECT_EQ(got, 8u);
  EXPECT_EQ(buffer[0], 16);
  EXPECT_EQ(buffer[7], 23);
  EXPECT_EQ(stream.Read(buffer, 1, &got), S_FALSE);  // at the end: nothing
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(stream.Seek(Offset(9), STREAM_SEEK_SET, nullptr), STG_E_INVALIDFUNCTION);
  EXPECT_EQ(stream.Seek(Offset(-9), STREAM_SEEK_CUR, nullptr), STG_E_INVALIDFUNCTION);
  EXPECT_EQ(stream.Seek(Offset(1), STREAM_SEEK_END, nullptr), STG_E_INVALIDFUNCTION);
  ASSERT_EQ(stream.Seek(Offset(-2), STREAM_SEEK_END, &at), S_OK);
  EXPECT_EQ(at.QuadPart, 6u);
  // Outside the window (moved there by chunk I/O): reads are refused.
  QzFileHandle_Seek(file.handle(), 40, FILE_BEGIN, nullptr);
  EXPECT_EQ(stream.Read(buffer, 1, &got), STG_E_ACCESSDENIED);
  STATSTG stat{};
  ASSERT_EQ(stream.Stat(&stat, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(stat.type, static_cast<DWORD>(STGTY_STREAM));
  EXPECT_EQ(stat.grfMode, 2u);
  EXPECT_EQ(stat.cbSize.QuadPart, 8u);
  EXPECT_EQ(stream.SetWindow(TRUE, FALSE, 0, 4), E_INVALIDARG);  // already on
  ASSERT_EQ(stream.SetWindow(FALSE, FALSE, 0, 0), S_OK);
  ASSERT_EQ(stream.Stat(&stat, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(stat.cbSize.QuadPart, 0u);
}

TEST_F(FileStreamTest, EmptyWindowAndGuard) {
  ASSERT_EQ(stream.SetWindow(TRUE, FALSE, 10, 0), S_OK);
  QzFileHandle_Seek(file.handle(), 10, FILE_BEGIN, nullptr);
  uint8_t b = 0;
  ULONG got = 5;
  EXPECT_EQ(stream.Read(&b, 1, &got), S_FALSE);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(stream.Seek(Offset(1), STREAM_SEEK_SET, nullptr), STG_E_INVALIDFUNCTION);
  stream.SetWindow(FALSE, FALSE, 0, 0);

  ASSERT_EQ(stream.SetWindow(FALSE, TRUE, 32, 0), S_OK);
  ULARGE_INTEGER at{};
  ASSERT_EQ(stream.Seek(Offset(0), STREAM_SEEK_SET, &at), S_OK);
  EXPECT_EQ(FilePosition(), 32);
  EXPECT_EQ(at.QuadPart, 0u);
  EXPECT_EQ(stream.Seek(Offset(-1), STREAM_SEEK_CUR, nullptr), STG_E_INVALIDFUNCTION);
  ULONG put = 0;
  ASSERT_EQ(stream.Write("zz", 2, &put), S_OK);
  EXPECT_EQ(put, 2u);
  QzFileHandle_Seek(file.handle(), 8, FILE_BEGIN, nullptr);
  EXPECT_EQ(stream.Write("x", 1, &put), STG_E_ACCESSDENIED);  // before the guard
  STATSTG stat{};
  stream.Stat(&stat, STATFLAG_NONAME);
  EXPECT_EQ(stat.cbSize.QuadPart, 0u);
  EXPECT_EQ(file.Bytes()[32], 'z');
  EXPECT_EQ(file.Bytes()[8], 8);
}

TEST_F(FileStreamTest, WritesPastTheWindowLengthenIt) {
  ASSERT_EQ(stream.SetWindow(TRUE, FALSE, 60, 0), S_OK);
  QzFileHandle_Seek(file.handle(), 60, FILE_BEGIN, nullptr);
  ASSERT_EQ(stream.Write("abcdefgh", 8, nullptr), S_OK);
  EXPECT_EQ(stream.WindowLength(), 8);
  ULARGE_INTEGER at{};
  ASSERT_EQ(stream.Seek(Offset(0), STREAM_SEEK_END, &at), S_OK);
  EXPECT_EQ(at.QuadPart, 8u);
}

TEST_F(FileStreamTest, RefusalsWithoutHandleOrBuffer) {
  IQzFileStream empty;
  uint8_t b = 0;
  EXPECT_EQ(empty.Read(&b, 1, nullptr), STG_E_READFAULT);
  EXPECT_EQ(empty.Write(&b, 1, nullptr), STG_E_WRITEFAULT);
  EXPECT_EQ(empty.SetHandle(nullptr), E_INVALIDARG);
  EXPECT_EQ(empty.SetHandle(INVALID_HANDLE_VALUE), E_INVALIDARG);
  EXPECT_EQ(stream.Read(nullptr, 1, nullptr), STG_E_INVALIDPOINTER);
  EXPECT_EQ(stream.Write(nullptr, 1, nullptr), STG_E_INVALIDPOINTER);
  EXPECT_EQ(stream.CopyTo(nullptr, ULARGE_INTEGER{}, nullptr, nullptr), STG_E_INVALIDPOINTER);
  ULARGE_INTEGER all;
  all.QuadPart = 0x7FFFFFFFFFFFFFFFull;
  EXPECT_EQ(stream.CopyTo(&empty, all, nullptr, nullptr), E_UNEXPECTED);
  EXPECT_EQ(stream.SetSize(ULARGE_INTEGER{}), E_NOTIMPL);
  EXPECT_EQ(stream.Revert(), E_NOTIMPL);
  EXPECT_EQ(stream.Commit(0), S_OK);
  IStream* clone = reinterpret_cast<IStream*>(1);
  EXPECT_EQ(stream.Clone(&clone), E_NOTIMPL);
  EXPECT_EQ(clone, nullptr);
  void* out = nullptr;
  EXPECT_EQ(stream.QueryInterface(IID_IStream, &out), S_OK);
  EXPECT_EQ(out, static_cast<IStream*>(&stream));
  stream.Release();
  EXPECT_EQ(stream.QueryInterface(IID_IDispatch, &out), E_NOINTERFACE);
  EXPECT_EQ(stream.QueryInterface(IID_IUnknown, nullptr), E_POINTER);
}

TEST_F(FileStreamTest, CopyToAnotherStreamAndLifetime) {
  ScratchFile target;
  IQzFileStream* other = IQzFileStream::Create(target.handle());
  ASSERT_NE(other, nullptr);
  ULARGE_INTEGER count, read{}, written{};
  count.QuadPart = 0x100000010ull;  // the low 32 bits: 16
  ASSERT_EQ(stream.CopyTo(other, count, &read, &written), S_OK);
  EXPECT_EQ(read.QuadPart, 16u);
  EXPECT_EQ(written.QuadPart, 16u);
  EXPECT_EQ(target.Bytes().size(), 16u);
  EXPECT_EQ(other->AddRef(), 2u);
  EXPECT_EQ(other->Release(), 1u);
  EXPECT_EQ(other->Release(), 0u);  // freed
  EXPECT_NE(GetFileType(target.handle()), static_cast<DWORD>(FILE_TYPE_UNKNOWN));  // the handle stays open
}

}  // namespace
