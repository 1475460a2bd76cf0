// File > Properties' Video page as a user names a template: a frame size
// and rate that no template has, typed key by key, are named "Custom (...)"
// in the template box while the typing goes on; Save Template keeps them
// under that name, the program started again lists it and picks it for the
// same values typed, and Delete Template takes it away, after which the
// same values are named "Custom (...)" again. The settings of a built-in
// template are saved under a new name only when the user, asked, says so;
// the untitled name is refused with a word to rename.
#include <gtest/gtest.h>

#include <windows.h>
#include <prsht.h>

#include <algorithm>
#include <string>
#include <vector>

#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/prefs/prefsheetdriver.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr WPARAM kVideoTemplateFileProperties = 32141;  // File > Properties...
constexpr int kVideoTemplateBox = 1228, kVideoTemplateSave = 32791, kVideoTemplateDelete = 32805;
constexpr int kVideoTemplateWidth = 1504, kVideoTemplateHeight = 1507, kVideoTemplateRate = 1505;
constexpr int kVideoTemplateAspect = 1260;
constexpr size_t kVideoTemplateAspectCount = 6;  // 1, 10/11, 40/33, 59/54, 118/81, 4/3
constexpr wchar_t kVideoTemplateCustomName[] = L"Custom (1000x500, 25.000 fps)";

// File > Properties, then its Video page (the first) once it shows.
HWND VideoTemplateOpenPage(RunningProgram& program, HWND* sheet) {
  PostMessageW(program.Frame(), WM_COMMAND, kVideoTemplateFileProperties, 0);
  if (!program.WaitUntil([&] { return (*sheet = program.FindOwnWindow(L"Project Properties")) != nullptr; }))
    return nullptr;
  HWND page = nullptr;
  program.WaitUntil([&] {
    page = reinterpret_cast<HWND>(SendMessageW(*sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    return page && GetDlgItem(page, kVideoTemplateBox);
  });
  return page;
}

// The text typed key by key over what the field holds (the field given the
// focus as a Tab to it does, its text selected); the field is not left.
void VideoTemplateTypeInto(HWND page, HWND field, const std::wstring& text) {
  SendMessageW(page, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(field), TRUE);
  SendMessageW(field, EM_SETSEL, 0, -1);
  for (wchar_t ch : text) SendMessageW(field, WM_CHAR, ch, 1);
}

HWND VideoTemplateComboEdit(HWND page, int id) { return FindWindowExW(GetDlgItem(page, id), nullptr, L"Edit", nullptr); }

// 500 high, 1000 wide, 25 fps: the rate's field is still being typed in.
void VideoTemplateTypeFormat(HWND page) {
  VideoTemplateTypeInto(page, GetDlgItem(page, kVideoTemplateHeight), L"500");
  VideoTemplateTypeInto(page, GetDlgItem(page, kVideoTemplateWidth), L"1000");
  VideoTemplateTypeInto(page, VideoTemplateComboEdit(page, kVideoTemplateRate), L"25");
}

bool VideoTemplateListed(HWND page, const std::wstring& name) {
  const std::vector<std::wstring> items = ComboItems(GetDlgItem(page, kVideoTemplateBox));
  return std::find(items.begin(), items.end(), name) != items.end();
}

TEST(VideoTemplateJourney, TypedSettingsAreNamedSavedUnderThatNameListedAgainAndDeleted) {
  {
    RunningProgram program;
    ASSERT_STEP(program.StartIdle(L""),
                program);
    HWND sheet = nullptr;
    HWND page = VideoTemplateOpenPage(program, &sheet);
    ASSERT_NE(page, nullptr) << program.Failure();
    VideoTemplateTypeFormat(page);
    EXPECT_EQ(WindowText(GetDlgItem(page, kVideoTemplateBox)), kVideoTemplateCustomName) << "named while it is typed";
    ClickButton(program, page, kVideoTemplateSave);
    ASSERT_STEP(program.WaitUntil([&] { return VideoTemplateListed(page, kVideoTemplateCustomName); }), program) << "saved under the name shown";
    ASSERT_STEP(CloseSheet(program, sheet, IDCANCEL), program);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  RunningProgram again;
  ASSERT_STEP(again.StartIdle(L""), again);
  HWND sheet = nullptr;
  HWND page = VideoTemplateOpenPage(again, &sheet);
  ASSERT_NE(page, nullptr) << again.Failure();
  EXPECT_TRUE(VideoTemplateListed(page, kVideoTemplateCustomName)) << "the saved template is listed after a restart";
  VideoTemplateTypeFormat(page);
  HWND box = GetDlgItem(page, kVideoTemplateBox);
  EXPECT_EQ(ComboItem(box, static_cast<int>(SendMessageW(box, CB_GETCURSEL, 0, 0))), kVideoTemplateCustomName)
      << "the same values pick the saved template";
  ClickButton(again, page, kVideoTemplateDelete);
  ASSERT_STEP(again.WaitUntil([&] { return !VideoTemplateListed(page, kVideoTemplateCustomName); }), again) << "deleted";
  VideoTemplateTypeFormat(page);
  EXPECT_EQ(WindowText(box), kVideoTemplateCustomName) << "the name is free again";
  EXPECT_LT(SendMessageW(box, CB_GETCURSEL, 0, 0), 0) << "no template is chosen for the typed values";
  ASSERT_STEP(CloseSheet(again, sheet, IDCANCEL), again);
  EXPECT_EQ(again.Close(), 0u) << again.Failure();
}

// Save Template with `name` typed into the template box: the box the
// program shows (its text holding `words`) answered with `button`; false
// when no such box came or it did not go.
bool VideoTemplateSaveAnswered(RunningProgram& program, HWND page, const std::wstring& name, const std::wstring& words,
                               int button, std::string* why) {
  VideoTemplateTypeInto(page, VideoTemplateComboEdit(page, kVideoTemplateBox), name);
  ClickButton(program, page, kVideoTemplateSave);
  HWND box = BoxSaying(program, words);
  if (!box) return *why = "no box said \"" + Narrow(words) + "\"", false;
  program.ClickBoxButton(box, button);
  if (!program.WaitUntil([&] { return !IsWindow(box) || !IsWindowVisible(box); })) return *why = "the box stayed", false;
  return true;
}

TEST(VideoTemplateJourney, ABuiltInTemplatesSettingsAreSavedUnderANewNameOnlyWhenTheUserSaysSo) {
  constexpr wchar_t kCopy[] = L"Journey copy of a built-in";
  RunningProgram program;
  ASSERT_STEP(program.StartIdle(L""), program);
  program.AllowBoxes(true);
  HWND sheet = nullptr;
  HWND page = VideoTemplateOpenPage(program, &sheet);
  ASSERT_NE(page, nullptr) << program.Failure();
  HWND box = GetDlgItem(page, kVideoTemplateBox);
  const std::wstring builtIn = ComboItem(box, 0);
  ASSERT_FALSE(builtIn.empty());
  std::string why;
  ASSERT_TRUE(ChooseItem(page, kVideoTemplateBox, builtIn, &why)) << why;
  ASSERT_STEP(program.WaitUntil([&] { return SendMessageW(box, CB_GETCURSEL, 0, 0) == 0; }), program);
  // The pixel aspect box lists the presets' ratios, each once, and shows the template's.
  HWND aspect = GetDlgItem(page, kVideoTemplateAspect);
  const std::vector<std::wstring> ratios = ComboItems(aspect);
  EXPECT_EQ(ratios.size(), kVideoTemplateAspectCount) << "the presets' distinct ratios";
  EXPECT_NE(std::find(ratios.begin(), ratios.end(), L"1.3333 (HDV 1080)"), ratios.end());
  EXPECT_EQ(ComboItem(aspect, static_cast<int>(SendMessageW(aspect, CB_GETCURSEL, 0, 0))), L"1.0000 (Square)")
      << "the square pixels of " << Narrow(builtIn);
  // Another ratio picked: the settings are the template's no more.
  ASSERT_TRUE(ChooseItem(page, kVideoTemplateAspect, L"HDV 1080", &why)) << why;
  EXPECT_TRUE(program.WaitUntil([&] { return SendMessageW(box, CB_GETCURSEL, 0, 0) != 0; }))
      << "the template box still names " << Narrow(builtIn) << " for pixels of 4/3";
  ASSERT_TRUE(ChooseItem(page, kVideoTemplateBox, builtIn, &why)) << why;
  ASSERT_STEP(program.WaitUntil([&] { return SendMessageW(box, CB_GETCURSEL, 0, 0) == 0; }), program);

  EXPECT_TRUE(VideoTemplateSaveAnswered(program, page, L"Untitled", L"Rename the template before saving it", IDOK, &why))
      << why;
  EXPECT_FALSE(VideoTemplateListed(page, L"Untitled")) << "the untitled name is not saved";
  EXPECT_TRUE(VideoTemplateSaveAnswered(program, page, kCopy, L"identical to the built-in template " + builtIn,
                                        IDCANCEL, &why))
      << why;
  EXPECT_FALSE(VideoTemplateListed(page, kCopy)) << "saved though the user said Cancel";
  EXPECT_TRUE(VideoTemplateSaveAnswered(program, page, kCopy, L"identical to the built-in template " + builtIn, IDOK,
                                        &why))
      << why;
  EXPECT_TRUE(program.WaitUntil([&] { return VideoTemplateListed(page, kCopy); })) << "not saved though the user said OK";
  // The copy goes again, so that the store is as it was.
  if (VideoTemplateListed(page, kCopy)) {
    ClickButton(program, page, kVideoTemplateDelete);
    EXPECT_TRUE(program.WaitUntil([&] { return !VideoTemplateListed(page, kCopy); })) << "the copy is not deleted";
  }
  ASSERT_STEP(CloseSheet(program, sheet, IDCANCEL), program);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
