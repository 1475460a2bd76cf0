// File > Render As's Delete button: offered for a template of the user's
// only, it asks first; Yes takes the template out of the list and out of the
// settings for good (a restarted program no longer lists it), No keeps it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/render/storedtemplate.h"

namespace journey {
namespace {

constexpr int kTemplateDeleteRenderAsFormat = 1076, kTemplateDeleteRenderAsTemplate = 1071, kTemplateDeleteRenderAsDelete = 1054;
constexpr WPARAM kTemplateDeleteFileRenderAs = 32134;  // File > Render As...
constexpr wchar_t kTemplateDeleteBuiltIn[] = L"48,000 Hz, 16 Bit, Stereo, PCM";
constexpr wchar_t kTemplateDeleteMine[] = L"Journey Deleted Template";


// Compares whole names, case included, against what the template box holds at the moment of the
// call.
bool TemplateDeleteLists(HWND dialog, const std::wstring& name) {
  const std::vector<std::wstring> items = ComboItems(GetDlgItem(dialog, kTemplateDeleteRenderAsTemplate));
  return std::find(items.begin(), items.end(), name) != items.end();
}

// The program on the tone, its Render As dialog open on the wave format.
std::string TemplateDeleteOpenRenderAs(RunningProgram& program, HWND* dialog) {
  // An empty string means success. Any other result is the reason, which the test's ASSERT_EQ
  // against "" then prints.
  if (!program.Start(Quoted(MediaFolder() + L"tone.wav"))) return "no start: " + program.Failure();
  if (!program.WaitForStatus(L"Init Complete") || !program.WaitForStatus(L"Idle")) return program.Failure();
  program.AllowBoxes(true);
  PostMessageW(program.Frame(), WM_COMMAND, kTemplateDeleteFileRenderAs, 0);
  // The command is posted, so the dialog is not yet open when PostMessageW returns. The title
  // check keeps some other box from being taken for it, and *dialog is set again on each look.
  if (!program.WaitUntil([&] {
        *dialog = program.OpenBox();
        return *dialog && WindowText(*dialog) == L"Render As";
      }))
    return "no Render As dialog: " + program.Failure();
  std::string seen;
  if (!ChooseItem(*dialog, kTemplateDeleteRenderAsFormat, L".wav", &seen)) return "no wave format: " + seen;
  return "";
}

// Cancel comes first, and the wait lets the dialog go before boxes are disallowed again. The
// answer to the save question must be in place before Close, which may raise it: IDNO leaves the
// project unsaved, and 0 is returned for other texts.
std::string TemplateDeleteCloseWithoutSaving(RunningProgram& program, HWND dialog) {
  program.ClickBoxButton(dialog, IDCANCEL);
  if (!program.WaitUntil([&] { return program.OpenBox() == nullptr; })) return "the dialog stayed: " + program.Failure();
  program.AllowBoxes(false);
  program.AnswerBoxes([](const std::wstring& t) { return t.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  const DWORD exit = program.Close();
  return exit == 0 ? "" : "the program ended with " + std::to_string(exit) + ": " + program.Failure();
}

struct TemplateDeleteDeleteCase {
  const char* name;
  int answer;        // the button clicked in the question box
  bool listedAfter;  // the template in the list then and after a restart
};

// For IDYES the name must be missing from the list in the same dialog and after the restart; for
// IDNO it must be there both times.
const TemplateDeleteDeleteCase kTemplateDeleteDeleteCases[] = {
    {"YesDeletesForGood", IDYES, false},
    {"NoKeepsIt", IDNO, true},
};

class TemplateDeleteJourney : public ::testing::TestWithParam<TemplateDeleteDeleteCase> {};

TEST_P(TemplateDeleteJourney, AsksThenDeletesTheUsersTemplate) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const TemplateDeleteDeleteCase& c = GetParam();
  // Stored before the first program starts, so that the program can find it among its settings.
  // Being declared first, it is also destroyed last, after both programs are done with it.
  StoredTemplate mine(kTemplateDeleteBuiltIn, kTemplateDeleteMine, [](QZTEMPLATE* t) { lstrcpynW(t->description, L"the user's copy", kQzTemplateDescriptionChars); });
  ASSERT_TRUE(mine.Stored());
  {
    // The inner block ends this program's lifetime before the second one is started.
    RunningProgram program;
    HWND dialog = nullptr;
    ASSERT_EQ(TemplateDeleteOpenRenderAs(program, &dialog), "");
    std::string seen;
    HWND del = GetDlgItem(dialog, kTemplateDeleteRenderAsDelete);
    ASSERT_TRUE(del);
    // The same button is looked at under both selections: first disabled for the built-in
    // template, then enabled for the user's. The second choice also makes the user's template the
    // one that Delete acts on.
    ASSERT_TRUE(ChooseItem(dialog, kTemplateDeleteRenderAsTemplate, kTemplateDeleteBuiltIn, &seen)) << seen;
    EXPECT_FALSE(IsWindowEnabled(del)) << "Delete offered for a built-in template";
    ASSERT_TRUE(ChooseItem(dialog, kTemplateDeleteRenderAsTemplate, kTemplateDeleteMine, &seen)) << seen;
    EXPECT_TRUE(IsWindowEnabled(del)) << "Delete not offered for the user's template";
    program.ClickBoxButton(dialog, kTemplateDeleteRenderAsDelete);
    HWND question = nullptr;
    std::wstring text;
    // The Render As dialog is itself a box, so OpenBox may still return it until the question
    // appears; comparing with dialog skips it. The last text read stays in the outer variable for
    // the failure message.
    ASSERT_TRUE(program.WaitUntil([&] {
      question = program.OpenBox();
      text = question && question != dialog ? program.BoxText(question) : L"";
      return text.find(L"Delete the template") != std::wstring::npos;
    })) << "no question; " << Narrow(text) << " " << program.Failure();
    EXPECT_NE(text.find(kTemplateDeleteMine), std::wstring::npos) << Narrow(text);
    program.ClickBoxButton(question, c.answer);
    // The list is read after the question has closed and the Render As dialog is the open box
    // again, so the answer has been taken by then.
    ASSERT_TRUE(program.WaitUntil([&] { return program.OpenBox() == dialog; })) << program.Failure();
    EXPECT_EQ(TemplateDeleteLists(dialog, kTemplateDeleteMine), c.listedAfter);
    EXPECT_TRUE(TemplateDeleteLists(dialog, kTemplateDeleteBuiltIn));
    ASSERT_EQ(TemplateDeleteCloseWithoutSaving(program, dialog), "");
  }
  // A new process has no list left over from the first, so what it shows comes from what was
  // stored.
  RunningProgram again;
  HWND dialog = nullptr;
  ASSERT_EQ(TemplateDeleteOpenRenderAs(again, &dialog), "");
  EXPECT_EQ(TemplateDeleteLists(dialog, kTemplateDeleteMine), c.listedAfter) << "after a restart";
  ASSERT_EQ(TemplateDeleteCloseWithoutSaving(again, dialog), "");
}

// The case's name becomes the test's suffix, as in
// Journeys/TemplateDeleteJourney.AsksThenDeletesTheUsersTemplate/NoKeepsIt, so names must be
// unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(Journeys, TemplateDeleteJourney, ::testing::ValuesIn(kTemplateDeleteDeleteCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace journey
