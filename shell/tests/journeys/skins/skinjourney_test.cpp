// The skin the preferences name, through start-ups of tavro.exe: the
// framework preference file names a skin in the skins folder beside the
// program, with "Show Skin Loading Errors" on. A name that is neither file
// nor folder and a damaged archive each get the error-log box over the
// frame, and the program goes on to idle with its built-in look; a sound
// archive and a sound folder load without a box, and what the frame shows
// (asked of the program) is what a run without a skin shows.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "shell/tests/journeys/skins/skinfiles.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

// Starts the program, answers the skin's error box when one is expected, and
// reads what the frame shows once it idles and holds still.
void RunWithSkin(bool expectBox, const wchar_t* boxText, Picture* picture) {
  RunningProgram program;
  program.AllowBoxes(true);
  ASSERT_TRUE(program.Start(L"")) << program.Failure();
  if (expectBox) {
    HWND box = nullptr;
    ASSERT_TRUE(program.WaitUntil([&] {
      box = program.OpenBox();
      return box && SkinProblemsText(program, box).find(boxText) != std::wstring::npos;
    })) << program.Failure() << (box ? Narrow(SkinProblemsText(program, box)) : std::string());
    program.ClickBoxButton(box, IDOK);
  }
  ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
  EXPECT_EQ(nullptr, program.OpenBox()) << Narrow(program.BoxText(program.OpenBox()));
  ASSERT_STEP(SettledFramePicture(program, picture), program);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

TEST(SkinJourney, TheNamedSkinLoadsAtStartUpAndBadOnesGetTheErrorLog) {
  const std::wstring skins = SkinsFolder();
  CreateDirectoryW(skins.c_str(), nullptr);
  const std::string description = "<Skyns></Skyns>\n";
  ASSERT_TRUE(WriteBytes(skins + L"Journey Skin.zip", StoredZip({{"Skyns.xml", description}})));
  CreateDirectoryW((skins + L"Journey Folder").c_str(), nullptr);
  ASSERT_TRUE(WriteBytes(skins + L"Journey Folder\\Skyns.xml", description));
  std::string damaged = StoredZip({{"Skyns.xml", description}});
  damaged.resize(damaged.size() - 22);  // no end record
  ASSERT_TRUE(WriteBytes(skins + L"Journey Damaged.zip", damaged));

  SkinPreference prefs;
  Picture plain, skinned;
  ASSERT_TRUE(prefs.Name(""));
  ASSERT_NO_FATAL_FAILURE(RunWithSkin(false, nullptr, &plain));
  ASSERT_FALSE(plain.pixels.empty());

  struct Case {
    const char* skin;
    bool box;
    const wchar_t* text;
  } cases[] = {
      {"Journey Skin.zip", false, nullptr},
      {"Journey Folder", false, nullptr},
      {"No Such Skin.zip", true, L"Specified skin file or folder is invalid"},
      {"Journey Damaged.zip", true, L"The skin could not be opened (Error code: 0x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.skin);
    ASSERT_TRUE(prefs.Name(c.skin));
    ASSERT_NO_FATAL_FAILURE(RunWithSkin(c.box, c.text, &skinned));
    // The skin replaces no built-in element, so the frame draws as without one.
    EXPECT_TRUE(skinned == plain) << Differences(plain, skinned);
  }
  DeleteFileW((skins + L"Journey Skin.zip").c_str());
  DeleteFileW((skins + L"Journey Damaged.zip").c_str());
  DeleteFileW((skins + L"Journey Folder\\Skyns.xml").c_str());
  RemoveDirectoryW((skins + L"Journey Folder").c_str());
}

}  // namespace
}  // namespace journey
