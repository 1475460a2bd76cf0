// A skin's description through start-ups of tavro.exe: the framework
// preference file names a skin in the skins folder beside the program. The
// skin's Skyns.xml blends a named colour and gives it to the button-face
// colour element; what the frame's window shows (asked of the program)
// then has that colour wherever a run without a skin shows the system's
// button face, as a folder and as an archive alike; the empty name brings
// the built-in look back pixel for pixel; and a description with mistakes
// opens the error log listing each of them with its line, and a colour
// whose text is refused leaves the built-in look as it was.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "shell/tests/journeys/skins/skinfiles.h"

namespace journey {
namespace {

// Starts the program, answers the skin's error box (its text kept) when one
// is expected, and reads the frame once it idles and holds still.
void SkinFileJourneyRunProgram(bool expectBox, std::wstring* boxText, Picture* picture) {
  RunningProgram program;
  program.AllowBoxes(true);
  ASSERT_TRUE(program.Start(L"")) << program.Failure();
  if (expectBox) {
    HWND box = nullptr;
    ASSERT_TRUE(program.WaitUntil([&] { return (box = program.OpenBox()) != nullptr; })) << program.Failure();
    *boxText = SkinProblemsText(program, box);
    program.ClickBoxButton(box, IDOK);
  }
  ASSERT_TRUE(program.WaitForStatus(L"Idle")) << program.Failure();
  EXPECT_EQ(nullptr, program.OpenBox()) << Narrow(program.BoxText(program.OpenBox()));
  ASSERT_TRUE(SettledFramePicture(program, picture)) << program.Failure();
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// The skin: a quarter of red blended into blue (t = 64, w = 191) for the
// button face, by a named colour.
const char kDescription[] =
    "<?xml version=\"1.0\"?>\n"
    "<Skyns version=\"1.0\">\n"
    "  <SKYN-INFO><NAME>Journey colours</NAME></SKYN-INFO>\n"
    "  <SKYN-COLOR-LIST>\n"
    "    <SKYN-COLOR name=\"Journey.Face\"><BLEND>0.25</BLEND><COLOR1>#FF0000</COLOR1>"
    "<COLOR2>0, 0, 255</COLOR2></SKYN-COLOR>\n"
    "  </SKYN-COLOR-LIST>\n"
    "  <SKYN-LIST>\n"
    "    <SKYN type=\"Color\" name=\"System.Color.ButtonFace\"><COLOR>Journey.Face</COLOR></SKYN>\n"
    "  </SKYN-LIST>\n"
    "</Skyns>\n";
const uint32_t kSkinFace = 0x4000BF;  // red 64, green 0, blue 191

const char kMistakes[] =
    "<Skyns>\n"
    "<SKYN-LIST>\n"
    "<BOGUS/>\n"
    "<SKYN type=\"Color\" name=\"System.Color.ButtonFace\"><COLOR>256, 0, 0</COLOR></SKYN>\n"
    "<SKYN type=\"Color\" name=\"No.Such.Color\"><COLOR>#FFFFFF</COLOR></SKYN>\n"
    "</SKYN-LIST>\n"
    "</Skyns>\n";

TEST(SkinFileJourney, TheSkinsColoursReachTheFrameAndTheEmptyNameBringsTheBuiltInLookBack) {
  const std::wstring skins = SkinsFolder();
  CreateDirectoryW(skins.c_str(), nullptr);
  const std::wstring folder = skins + L"Journey Colours";
  CreateDirectoryW(folder.c_str(), nullptr);
  ASSERT_TRUE(WriteBytes(folder + L"\\Skyns.xml", kDescription));
  ASSERT_TRUE(WriteBytes(skins + L"Journey Colours.zip", StoredZip("Skyns.xml", kDescription)));
  const std::wstring mistakes = skins + L"Journey Mistakes";
  CreateDirectoryW(mistakes.c_str(), nullptr);
  ASSERT_TRUE(WriteBytes(mistakes + L"\\Skyns.xml", kMistakes));

  SkinPreference preference;
  std::wstring box;
  Picture plain, folderRun, archiveRun, mistakesRun, plainAgain;
  ASSERT_TRUE(preference.Name(""));
  ASSERT_NO_FATAL_FAILURE(SkinFileJourneyRunProgram(false, nullptr, &plain));
  ASSERT_TRUE(preference.Name("Journey Colours"));
  ASSERT_NO_FATAL_FAILURE(SkinFileJourneyRunProgram(false, nullptr, &folderRun));
  ASSERT_TRUE(preference.Name("Journey Colours.zip"));
  ASSERT_NO_FATAL_FAILURE(SkinFileJourneyRunProgram(false, nullptr, &archiveRun));
  ASSERT_TRUE(preference.Name("Journey Mistakes"));
  ASSERT_NO_FATAL_FAILURE(SkinFileJourneyRunProgram(true, &box, &mistakesRun));
  ASSERT_TRUE(preference.Name(""));
  ASSERT_NO_FATAL_FAILURE(SkinFileJourneyRunProgram(false, nullptr, &plainAgain));

  // Where the built-in look shows the button face, the skin's face shows.
  const uint32_t face = SystemColour(COLOR_BTNFACE);
  ASSERT_NE(face, kSkinFace);
  ASSERT_EQ(plain.width, folderRun.width);
  ASSERT_EQ(plain.height, folderRun.height);
  size_t faces = 0, skinned = 0, skinColoured = 0;
  for (size_t i = 0; i < plain.pixels.size(); ++i) {
    const POINT at{static_cast<LONG>(i % static_cast<size_t>(plain.width)),
                   static_cast<LONG>(i / static_cast<size_t>(plain.width))};
    if (PtInRect(&plain.changing, at)) continue;
    skinColoured += folderRun.pixels[i] == kSkinFace;
    if (plain.pixels[i] != face) continue;
    ++faces;
    skinned += folderRun.pixels[i] == kSkinFace;
  }
  std::printf("[ NOTE     ] %zu of %zu pixels show the button face; %zu of them the skin's, %zu in all\n", faces,
              plain.pixels.size(), skinned, skinColoured);
  ASSERT_GT(faces, plain.pixels.size() / 20) << "the frame shows too little of the button face to compare";
  // The toolbars, pane headers and panes take the skin's face; the frame's
  // own background and the splitters keep the system's.
  EXPECT_GT(skinned, faces / 2);
  EXPECT_EQ(skinned, skinColoured) << "the skin's face shows only where the face was: "
                                   << Differences(plain, folderRun);
  EXPECT_EQ(0, std::count(plain.pixels.begin(), plain.pixels.end(), kSkinFace));
  EXPECT_TRUE(folderRun == archiveRun) << "the archive and the folder give one look: " << Differences(folderRun, archiveRun);
  EXPECT_TRUE(plain == plainAgain) << "the empty name brings the built-in look back: " << Differences(plain, plainAgain);

  // Each mistake is one line of the error log; the rejected colour changes nothing.
  for (const wchar_t* line : {L"Unable to parse node <BOGUS> on line 3.",
                              L"Unexpected value for <COLOR> node: '256, 0, 0' (Line 4)",
                              L"Skin 'No.Such.Color' : Unable to set color."}) {
    EXPECT_NE(std::wstring::npos, box.find(line)) << Narrow(line) << "\n" << Narrow(box);
  }
  EXPECT_TRUE(mistakesRun == plain) << "a refused colour leaves the built-in look: " << Differences(plain, mistakesRun);

  DeleteFileW((folder + L"\\Skyns.xml").c_str());
  RemoveDirectoryW(folder.c_str());
  DeleteFileW((mistakes + L"\\Skyns.xml").c_str());
  RemoveDirectoryW(mistakes.c_str());
  DeleteFileW((skins + L"Journey Colours.zip").c_str());
}

}  // namespace
}  // namespace journey
