// Damaged files and the system decoders through the file-I/O manager: an AVI
// or WAV file our own reader refuses as damaged never reaches the system
// decoders, and files that stall the decoders stall a child process, not this
// one, so a valid compressed file still opens after them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/fileio/systemdecoders/decodedstream.h"
#include "kernel/fileio/systemdecoders/decodercheck.h"
#include "kernel/fileio/systemdecoders/mfcommon.h"
#include "kernel/fileio/systemdecoders/tests/damagedmedia.h"
#include "kernel/fileio/systemdecoders/tests/decoderfixtures.h"
#include "kernel/vocabulary/results.h"

namespace {

using decodertest::Fixture;

// Stalls are cut off after this in the tests (the program waits longer).
constexpr DWORD kShortGuardMs = 800;

std::wstring Scratch(const std::wstring& name) {
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  return std::wstring(folder) + L"tavro_stall_" + std::to_wstring(GetCurrentProcessId()) + L"_" + name;
}

class DecoderStall : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_DECODER_FIXTURES();
    ASSERT_EQ(S_OK, QzFileIOMgr_Create(0, &manager_));
    guard_ = QzMf_SetCallTimeout(kShortGuardMs);
    // Each run asks the checker afresh (the tests run repeated and shuffled).
    QzDecoderCheck_ForgetAnswers();
  }
  void TearDown() override {
    QzMf_SetCallTimeout(guard_);
    if (manager_) {
      manager_->Shutdown();
      manager_->Release();
    }
    for (const std::wstring& path : written_) DeleteFileW(path.c_str());
  }
  std::wstring Write(const std::wstring& name, const std::vector<uint8_t>& bytes) {
    static int counter = 0;  // a file a child may still hold is never written again
    const std::wstring path = Scratch(std::to_wstring(++counter) + name);
    written_.push_back(path);
    return decodertest::WriteAll(path, bytes) ? path : std::wstring();
  }
  HRESULT Open(const std::wstring& path, const GUID& only = GUID{}) {
    GUID classId = only;
    IQzReadFile* reader = nullptr;
    const HRESULT hr = manager_->OpenFileWithClass(path.c_str(), &reader, &classId, 0);
    if (reader) reader->Release();
    return hr;
  }
  // A valid film and a valid compressed tone open, in this process, after whatever came before.
  void ExpectCompressedFilesStillOpen() {
    QzMf_SetCallTimeout(guard_);
    EXPECT_EQ(S_OK, Open(Fixture(L"h264_aac.mp4")));
    EXPECT_EQ(S_OK, Open(Fixture(L"tone.aac")));
    QzMf_SetCallTimeout(kShortGuardMs);
  }

  IQzFileIOMgrForApp* manager_ = nullptr;
  DWORD guard_ = 0;
  std::vector<std::wstring> written_;
};

// The table of truncations and mutations of a DV AVI and a WAV: each answers
// through our own reader alone when that reader refuses it as damaged, no
// decoder call of this process stalls, and the compressed files open after.
TEST_F(DecoderStall, DamagedAviAndWavNeverReachTheSystemDecoders) {
  const LONG abandoned = QzMf_AbandonedCallCount();
  int refused = 0, opened = 0, toDecoders = 0;
  for (const wchar_t* source : {L"dv.avi", L"tone.wav"}) {
    const std::vector<uint8_t> original = decodertest::ReadAll(Fixture(source));
    ASSERT_FALSE(original.empty());
    for (const damagedmedia::Damage& damage : damagedmedia::Table(original.size(), damagedmedia::kTestSeeds)) {
      const std::wstring path = Write(source, damagedmedia::Apply(original, damage));
      ASSERT_FALSE(path.empty());
      const LONG asked = QzDecoderCheck_FilesAsked();
      const HRESULT hr = Open(path);
      const std::string what = decodertest::Narrow(source) + " " + damagedmedia::Describe(damage);
      EXPECT_NE(hr, QZ_E_DECODERSTALLED) << what;
      if (hr == QZ_E_MALFORMED) {
        ++refused;
        EXPECT_EQ(QzDecoderCheck_FilesAsked(), asked) << what << ": refused as damaged, yet given to the decoders";
      } else if (SUCCEEDED(hr)) {
        ++opened;
      }
      if (QzDecoderCheck_FilesAsked() != asked) ++toDecoders;
    }
  }
  EXPECT_GT(refused, 0);
  EXPECT_EQ(QzMf_AbandonedCallCount(), abandoned) << "a decoder call of this process stalled";
  ExpectCompressedFilesStillOpen();
  std::printf("%d refused as damaged, %d opened, %d given to the system decoders\n", refused, opened, toDecoders);
}

// The worst cases given to the system decoders' plug-in itself: DV films cut
// shorter than one frame stall Media Foundation under Wine, and four stalls in
// one process used to leave it unable to open anything. The stalls happen in
// children now; this process's decoders stay whole.
TEST_F(DecoderStall, StallsInTheDecodersNeverDisableLaterOpens) {
  const LONG abandoned = QzMf_AbandonedCallCount();
  bool lastStalled = false;
  for (const wchar_t* worst : {L"dv_cut_1.avi", L"dv_cut_2.avi", L"dv_cut_3.avi", L"dv_cut_4.avi", L"dv_cut_5.avi"}) {
    const LONG children = QzDecoderCheck_ChildCount();
    const HRESULT hr = Open(Fixture(worst), CLSID_QzMfFileClass);
    EXPECT_TRUE(FAILED(hr)) << decodertest::Narrow(worst);
    // A checker that stalled was ended: this file had a fresh one.
    if (lastStalled) {
      EXPECT_EQ(QzDecoderCheck_ChildCount(), children + 1) << decodertest::Narrow(worst);
    }
    lastStalled = hr == QZ_E_DECODERSTALLED;
    // The same file again: its answer is known, no checker is asked.
    const LONG asked = QzDecoderCheck_FilesAsked();
    EXPECT_EQ(Open(Fixture(worst), CLSID_QzMfFileClass), hr) << decodertest::Narrow(worst);
    EXPECT_EQ(QzDecoderCheck_FilesAsked(), asked);
  }
  EXPECT_EQ(QzMf_AbandonedCallCount(), abandoned) << "a decoder call of this process stalled";
  ExpectCompressedFilesStillOpen();
}

}  // namespace
