// The checker's answers kept between runs: a file it passed opens in a later
// run without a child, a file that failed or changed is asked again, the
// answer file stays within its bound, and a damaged answer file gives only
// its whole lines.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "kernel/fileio/systemdecoders/decodercheck.h"
#include "kernel/fileio/systemdecoders/tests/damagedmedia.h"
#include "kernel/fileio/systemdecoders/tests/decoderfixtures.h"

namespace {

using decodertest::Fixture;

constexpr wchar_t kMark[] = L"|passed\n";

std::wstring Scratch(const std::wstring& name) {
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  return std::wstring(folder) + L"tavro_answers_" + std::to_wstring(GetCurrentProcessId()) + L"_" + name;
}

std::vector<uint8_t> Bytes(const std::wstring& text) {
  std::vector<uint8_t> bytes(text.size() * sizeof(wchar_t));
  std::memcpy(bytes.data(), text.data(), bytes.size());
  return bytes;
}

std::vector<std::wstring> KeysIn(const std::wstring& path) {
  const std::vector<uint8_t> bytes = decodertest::ReadAll(path);
  return QzDecoderCheck_ReadPassedKeys(bytes.data(), bytes.size());
}

// A run of the program as the answers see it: what this process learnt is
// gone, the answer file is read again.
void NextRun(const std::wstring& answers) {
  QzDecoderCheck_SetAnswerFile(nullptr);
  QzDecoderCheck_ForgetAnswers();
  QzDecoderCheck_SetAnswerFile(answers.c_str());
}

class DecoderAnswers : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_DECODER_FIXTURES();
    answers_ = Scratch(L"checks.dat");
    DeleteFileW(answers_.c_str());
    NextRun(answers_);
  }
  void TearDown() override {
    QzDecoderCheck_SetAnswerFile(nullptr);
    QzDecoderCheck_ForgetAnswers();
    DeleteFileW(answers_.c_str());
    for (const std::wstring& path : written_) DeleteFileW(path.c_str());
  }
  std::wstring Copy(const std::wstring& name, const std::vector<uint8_t>& bytes) {
    const std::wstring path = Scratch(name);
    written_.push_back(path);
    return decodertest::WriteAll(path, bytes) ? path : std::wstring();
  }
  // The answer and whether a child was asked for it.
  HRESULT Check(const std::wstring& path, bool* asked) {
    const LONG before = QzDecoderCheck_FilesAsked();
    const HRESULT hr = QzDecoderCheck_Run(path.c_str());
    *asked = QzDecoderCheck_FilesAsked() != before;
    return hr;
  }

  std::wstring answers_;
  std::vector<std::wstring> written_;
};

TEST_F(DecoderAnswers, APassIsKeptForTheNextRunAndAFailureOrAChangeIsAskedAgain) {
  const std::wstring film = Copy(L"film.mp4", decodertest::ReadAll(Fixture(L"h264_aac.mp4")));
  const std::wstring junk = Copy(L"junk.mp4", Bytes(L"not a film at all, only some text that no demuxer takes"));
  ASSERT_FALSE(film.empty());
  ASSERT_FALSE(junk.empty());
  bool asked = false;
  ASSERT_EQ(Check(film, &asked), S_OK);
  EXPECT_TRUE(asked);
  const HRESULT junkAnswer = Check(junk, &asked);
  ASSERT_TRUE(FAILED(junkAnswer)) << std::hex << junkAnswer;
  EXPECT_TRUE(asked);
  EXPECT_EQ(KeysIn(answers_).size(), 1u) << "only the pass is kept";

  NextRun(answers_);
  EXPECT_EQ(Check(film, &asked), S_OK);
  EXPECT_FALSE(asked) << "a pass of an earlier run starts a child";
  EXPECT_TRUE(FAILED(Check(junk, &asked)));
  EXPECT_TRUE(asked) << "a failure of an earlier run is not asked again";

  // The same path with another time of last change is another file.
  HANDLE file = CreateFileW(film.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  FILETIME written{};
  GetFileTime(file, nullptr, nullptr, &written);
  written.dwHighDateTime -= 1;
  ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &written));
  CloseHandle(file);
  NextRun(answers_);
  EXPECT_EQ(Check(film, &asked), S_OK);
  EXPECT_TRUE(asked) << "a changed file is taken on its earlier pass";
  EXPECT_EQ(KeysIn(answers_).size(), 2u);
}

TEST_F(DecoderAnswers, AnAnswerFilePastItsBoundKeepsTheNewestPasses) {
  const size_t written = kQzDecoderCheckKeptPasses + 88;
  std::wstring text;
  for (size_t i = 0; i < written; ++i) text += L"z:\\file " + std::to_wstring(i) + L"|1:2|3:4" + kMark;
  ASSERT_TRUE(decodertest::WriteAll(answers_, Bytes(text)));
  NextRun(answers_);
  const std::vector<std::wstring> kept = KeysIn(answers_);
  ASSERT_EQ(kept.size(), kQzDecoderCheckKeptPasses);
  EXPECT_EQ(kept.front(), L"z:\\file " + std::to_wstring(written - kQzDecoderCheckKeptPasses) + L"|1:2|3:4");
  EXPECT_EQ(kept.back(), L"z:\\file " + std::to_wstring(written - 1) + L"|1:2|3:4");
  // Within the bound the file is left as it is.
  const std::vector<uint8_t> before = decodertest::ReadAll(answers_);
  NextRun(answers_);
  EXPECT_EQ(decodertest::ReadAll(answers_), before);
}

// Truncations give exactly the lines wholly before the cut; mutations give
// every line they left untouched (with the line feeds either side of it) and
// never a key holding a line feed or a NUL.
TEST(AnswerFileKeys, DamagedFilesGiveOnlyTheirWholeLines) {
  std::vector<std::wstring> lines;
  std::wstring text;
  std::vector<size_t> ends;  // byte offset just past each line's feed
  for (int i = 0; i < 40; ++i) {
    lines.push_back(L"z:\\media\\clip " + std::to_wstring(i) + L".mp4|0:" + std::to_wstring(1000 + i) + L"|7:9");
    text += lines.back() + kMark;
    ends.push_back(text.size() * sizeof(wchar_t));
  }
  const std::vector<uint8_t> original = Bytes(text);
  for (const damagedmedia::Damage& damage : damagedmedia::Table(original.size(), damagedmedia::kTestSeeds)) {
    SCOPED_TRACE(damagedmedia::Describe(damage));
    const std::vector<uint8_t> bytes = damagedmedia::Apply(original, damage);
    const std::vector<std::wstring> keys = QzDecoderCheck_ReadPassedKeys(bytes.data(), bytes.size());
    for (const std::wstring& key : keys) {
      EXPECT_EQ(key.find(L'\n'), std::wstring::npos);
      EXPECT_EQ(key.find(L'\0'), std::wstring::npos);
    }
    if (damage.keep) {
      std::vector<std::wstring> whole;
      for (size_t i = 0; i < lines.size() && ends[i] <= damage.keep; ++i) whole.push_back(lines[i]);
      EXPECT_EQ(keys, whole);
      continue;
    }
    const std::set<std::wstring> got(keys.begin(), keys.end());
    for (size_t i = 0; i < lines.size(); ++i) {
      const size_t first = i == 0 ? 0 : ends[i - 1] - sizeof(wchar_t);
      bool touched = false;
      for (const auto& [offset, value] : damage.overwrites)
        touched |= offset >= first && offset < ends[i] && original[offset] != value;
      if (!touched) {
        EXPECT_TRUE(got.count(lines[i])) << "line " << i;
      }
    }
  }
}

}  // namespace
