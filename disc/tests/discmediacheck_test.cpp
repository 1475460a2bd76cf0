// The capacity check before a CD burn, over an image recorder: its disc's
// state decides the capacity, the boxes are answered by a scripted box.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "disc/drivelib/discmediacheck.h"
#include "disc/tests/imagedisc.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/vocabulary/discresults.h"

namespace {

// Answers each box with the next of its answers (then OK) and keeps what it
// was shown; after the first box, when told, it puts a disc in the recorder.
class ScriptedBox final : public IQzErrorBox {
 public:
  int Show(HWND, const wchar_t*, const wchar_t* text, UINT style) override {
    shown.push_back({text ? text : L"", style});
    if (!insertInto.empty()) {
      ImageRecorderState state;
      ImageRecorder_WriteState(insertInto, state);
      insertInto.clear();
    }
    const size_t n = shown.size() - 1;
    return n < answers.size() ? answers[n] : IDOK;
  }
  struct Box {
    std::wstring text;
    UINT style;
  };
  std::vector<Box> shown;
  std::vector<int> answers;
  std::wstring insertInto;
};

class BoxScope {
 public:
  explicit BoxScope(IQzErrorBox* box) : previous_(QzErrorHandler_InstallBox(box)) {}
  ~BoxScope() { QzErrorHandler_InstallBox(previous_); }

 private:
  IQzErrorBox* previous_;
};

constexpr int64_t kFourGiB = int64_t(1) << 32;
constexpr int64_t kUnknownSectors = 359998;

void WriteDisc(const std::wstring& folder, const char* text) {
  std::ofstream(ImageRecorder_DiscFile(folder, kImageRecorderStateFile).c_str(), std::ios::binary) << text;
}

TEST(DiscMediaCheck, TheEstimateIsCheckedAgainstTheDiscsSectors) {
  const struct {
    const char* state;
    bool videoCd;
    int64_t bytes;
    HRESULT result;
  } kCases[] = {
      {"media=cd-r\nblank=1\nsectors=unknown\n", false, kUnknownSectors * 2048, S_OK},
      {"media=cd-r\nblank=1\nsectors=unknown\n", false, kUnknownSectors * 2048 + 1, E_ABORT},
      {"media=cd-r\nblank=1\nsectors=1000\n", true, 1000 * 2324, S_OK},
      {"media=cd-r\nblank=1\nsectors=1000\n", true, 1000 * 2324 + 1, E_ABORT},
      {"media=cd-r\nblank=1\nsectors=1000\n", false, 1000 * 2048, S_OK},
      {"media=cd-r\nblank=1\nsectors=1000\n", false, 1000 * 2048 + 1, E_ABORT},
      {"media=cd-rw\nblank=0\nsectors=1000\n", false, 1000 * 2048, S_OK},
      {"media=cd-r\nblank=1\nsectors=1000\n", false, -1, S_OK},
      // A used write-once disc has no room: only "no estimate" passes, with the library's answer.
      {"media=cd-r\nblank=0\nsectors=1000\n", false, 1, E_ABORT},
      {"media=cd-r\nblank=0\nsectors=1000\n", false, -1, QZ_E_DISC_MEDIUMUNUSABLE},
      // 4 GiB and more are refused even where the 32-bit capacity wraps past them.
      {"media=cd-r\nblank=1\nsectors=3000000\n", false, kFourGiB, E_ABORT},
      {"media=cd-r\nblank=1\nsectors=3000000\n", false, kFourGiB + 1, E_ABORT},
  };
  const std::wstring folder = disctest::FreshFolder(L"capacity");
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.state) + " bytes " + std::to_string(c.bytes) + (c.videoCd ? " video cd" : ""));
    WriteDisc(folder, c.state);
    ScriptedBox box;
    const BoxScope scope(&box);
    EXPECT_EQ(DiscMedia_CheckCdCapacity(nullptr, folder, c.videoCd, c.bytes), c.result);
    if (c.result == E_ABORT) {
      ASSERT_EQ(box.shown.size(), 1u);
      EXPECT_NE(box.shown[0].text.find(L"too large for the CD-R"), std::wstring::npos);
      EXPECT_EQ(box.shown[0].style & MB_ICONMASK, UINT(MB_ICONSTOP));
    } else {
      EXPECT_TRUE(box.shown.empty());
    }
  }
}

TEST(DiscMediaCheck, NoRecorderGivenPassesWithoutLooking) {
  ScriptedBox box;
  const BoxScope scope(&box);
  EXPECT_EQ(DiscMedia_CheckCdCapacity(nullptr, L"", false, kFourGiB * 2), S_OK);
  EXPECT_TRUE(box.shown.empty());
}

TEST(DiscMediaCheck, WithoutADiscTheUserIsAskedUntilOneIsInOrHeGivesUp) {
  const std::wstring folder = disctest::FreshFolder(L"capacity no disc");
  {
    WriteDisc(folder, "media=none\n");
    ScriptedBox box;
    box.answers = {IDOK, IDCANCEL};
    const BoxScope scope(&box);
    EXPECT_EQ(DiscMedia_CheckCdCapacity(nullptr, folder, false, 2048), QZ_E_DISC_NOMEDIUM);
    ASSERT_EQ(box.shown.size(), 2u) << "OK without a disc asks again";
    EXPECT_NE(box.shown[1].text.find(L"insert a writable disc"), std::wstring::npos);
    EXPECT_EQ(box.shown[1].style, UINT(MB_OKCANCEL | MB_ICONEXCLAMATION));
  }
  {
    WriteDisc(folder, "media=none\n");
    ScriptedBox box;
    box.insertInto = folder;
    const BoxScope scope(&box);
    EXPECT_EQ(DiscMedia_CheckCdCapacity(nullptr, folder, false, 2048), S_OK);
    EXPECT_EQ(box.shown.size(), 1u) << "the inserted disc is checked";
  }
}

}  // namespace
