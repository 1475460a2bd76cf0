// A skin chosen while tavro.exe runs: the framework preference file is
// saved anew, as another program saves it, and the running program reads it
// again. A new skin name repaints the frame in the skin's colours without a
// restart; a skin whose description is not readable XML opens the error log
// with the reader's error and leaves the built-in look on the screen; a name
// that is neither file nor folder opens the error log (also with the log
// switched off) and keeps the skin that was showing; the empty name brings
// the built-in look back pixel for pixel.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "shell/tests/journeys/skins/skinfiles.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

// The skin gives the button face a colour no system scheme has.
const char kSkinChangeJourneyDescription[] =
    "<?xml version=\"1.0\"?>\n"
    "<Skyns version=\"1.0\">\n"
    "  <SKYN-LIST>\n"
    "    <SKYN type=\"Color\" name=\"System.Color.ButtonFace\"><COLOR>#20A040</COLOR></SKYN>\n"
    "  </SKYN-LIST>\n"
    "</Skyns>\n";
const uint32_t kSkinChangeJourneySkinFace = 0x20A040;

// Cut off in the middle of an element: not well-formed.
const char kUnreadable[] =
    "<?xml version=\"1.0\"?>\n"
    "<Skyns version=\"1.0\">\n"
    "  <SKYN-LIST>\n"
    "    <SKYN type=\"Color\" name=\"System.Color.ButtonFace\"><COLOR>#FF00";

// Saves the preference file naming the skin, then waits until the frame
// shows what `shows` accepts; the last picture read in *picture.
void ChooseAndWait(RunningProgram& program, SkinPreference& preference, const std::string& skin,
                   const std::function<bool(const Picture&)>& shows, Picture* picture) {
  ASSERT_TRUE(preference.Name(skin));
  const ULONGLONG end = GetTickCount64() + kStepTimeoutMs;
  do {
    ASSERT_STEP(SettledFramePicture(program, picture), program);
    if (shows(*picture)) return;
  } while (GetTickCount64() < end);
  ADD_FAILURE() << "the frame did not show the change to \"" << skin << "\"";
}

// Saves the preference naming the skin, waits for the error log's box and answers it; its text in *text.
void ChooseAndAnswerTheBox(RunningProgram& program, SkinPreference& preference, const std::string& skin,
                           std::wstring* text, bool showErrors = true) {
  ASSERT_TRUE(preference.Name(skin, showErrors));
  HWND box = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (box = program.OpenBox()) != nullptr; }), program);
  *text = SkinProblemsText(program, box);
  program.ClickBoxButton(box, IDOK);
  ASSERT_STEP(program.WaitUntil([&] { return program.OpenBox() == nullptr; }), program);
}

TEST(SkinChangeJourney, ASkinChosenWhileRunningRepaintsTheFrameAndABrokenOneKeepsTheBuiltInLook) {
  const std::wstring skins = SkinsFolder();
  CreateDirectoryW(skins.c_str(), nullptr);
  const std::wstring sound = skins + L"Journey Change", broken = skins + L"Journey Unreadable";
  CreateDirectoryW(sound.c_str(), nullptr);
  CreateDirectoryW(broken.c_str(), nullptr);
  ASSERT_TRUE(WriteBytes(sound + L"\\Skyns.xml", kSkinChangeJourneyDescription));
  ASSERT_TRUE(WriteBytes(broken + L"\\Skyns.xml", kUnreadable));

  SkinPreference preference;
  ASSERT_TRUE(preference.Name(""));
  RunningProgram program;
  program.AllowBoxes(true);
  ASSERT_STEP(program.Start(L""), program);
  ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
  Picture plain, skinned, afterBroken, afterMissing, plainAgain;
  ASSERT_STEP(SettledFramePicture(program, &plain), program);
  const uint32_t face = SystemColour(COLOR_BTNFACE);
  ASSERT_NE(face, kSkinChangeJourneySkinFace);
  const size_t faces = plain.Count(face);
  ASSERT_GT(faces, plain.pixels.size() / 20) << "the frame shows too little of the button face to compare";
  ASSERT_EQ(0u, plain.Count(kSkinChangeJourneySkinFace));

  // The skin named while running: the toolbars, pane headers and panes take its face.
  ASSERT_NO_FATAL_FAILURE(ChooseAndWait(
      program, preference, "Journey Change", [&](const Picture& p) { return p.Count(kSkinChangeJourneySkinFace) > faces / 2; },
      &skinned));
  std::printf("[ NOTE     ] %zu pixels showed the button face, %zu show the skin's after the change\n", faces,
              skinned.Count(kSkinChangeJourneySkinFace));
  EXPECT_EQ(nullptr, program.OpenBox()) << "a sound skin loads without a box";

  // A description that is not XML: the reader's error, and the built-in look.
  std::wstring text;
  ASSERT_NO_FATAL_FAILURE(ChooseAndAnswerTheBox(program, preference, "Journey Unreadable", &text));
  EXPECT_NE(std::wstring::npos, text.find(L"Unable to load XML for Skins (Error code: 0x")) << Narrow(text);
  ASSERT_NO_FATAL_FAILURE(ChooseAndWait(
      program, preference, "Journey Unreadable", [&](const Picture& p) { return p == plain; }, &afterBroken));
  EXPECT_TRUE(afterBroken == plain) << "the built-in look: " << Differences(plain, afterBroken);

  // Back to the sound skin, then a name of nothing, with the error log
  // switched off: a skin that does not load still says why, and the skin stays.
  ASSERT_NO_FATAL_FAILURE(ChooseAndWait(
      program, preference, "Journey Change", [&](const Picture& p) { return p == skinned; }, &skinned));
  ASSERT_NO_FATAL_FAILURE(ChooseAndAnswerTheBox(program, preference, "No Such Skin", &text, false));
  EXPECT_NE(std::wstring::npos, text.find(L"Specified skin file or folder is invalid")) << Narrow(text);
  ASSERT_STEP(SettledFramePicture(program, &afterMissing), program);
  EXPECT_TRUE(afterMissing == skinned) << "the skin showing stays: " << Differences(skinned, afterMissing);

  // The empty name: the built-in look, pixel for pixel.
  ASSERT_NO_FATAL_FAILURE(ChooseAndWait(
      program, preference, "", [&](const Picture& p) { return p == plain; }, &plainAgain));
  EXPECT_TRUE(plainAgain == plain) << Differences(plain, plainAgain);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();

  DeleteFileW((sound + L"\\Skyns.xml").c_str());
  RemoveDirectoryW(sound.c_str());
  DeleteFileW((broken + L"\\Skyns.xml").c_str());
  RemoveDirectoryW(broken.c_str());
}

}  // namespace
}  // namespace journey
