// The question box with its check box, answered by clicks on its buttons as a
// user answers it; the answers kept in the settings store.
#include "kernel/ui/qzmsgboxcheck.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/ui/qzerrorbox.h"

namespace {

// What the next boxes get: the check box ticked or not, then a button (or Escape).
struct Answerer {
  bool tick = false;
  int press = IDYES;  // IDCANCEL: Escape
  int boxes = 0;
  std::wstring text, checkText, caption;
  std::vector<int> buttons;
};
// Global because a timer callback gets no pointer of its own. The tests set it before a box opens
// and read it after the box has closed; the ticks come on the same thread, so no lock is needed.
Answerer g_answer;

// Returning FALSE ends the enumeration at the first visible window of the system's dialog class.
// With none found the caller's handle stays null and a later tick looks again.
BOOL CALLBACK FindDialog(HWND window, LPARAM found) {
  wchar_t name[32] = {};
  GetClassNameW(window, name, 32);
  if (lstrcmpW(name, L"#32770") == 0 && IsWindowVisible(window)) {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}

// Posted, not sent: the box's loop handles the clicks after the timer callback has returned, in
// the order they were posted. A button counts a click only when press and release both fall inside
// it, hence the same client point twice.
void PostClick(HWND window) {
  PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
  PostMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
}

// Runs inside the box's own message loop.
void CALLBACK AnswerBox(HWND, UINT, UINT_PTR, DWORD) {
  HWND dialog = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), &FindDialog, reinterpret_cast<LPARAM>(&dialog));
  // The timer goes on ticking while the box closes. Without the mark a second tick would click the
  // check box again and undo the tick. The mark belongs to the window, so the next box starts
  // without it.
  if (!dialog || GetPropW(dialog, L"answered")) return;
  SetPropW(dialog, L"answered", reinterpret_cast<HANDLE>(1));
  ++g_answer.boxes;
  g_answer.buttons.clear();
  wchar_t text[512] = {};
  GetWindowTextW(dialog, text, 512);
  g_answer.caption = text;
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t name[32] = {};
    GetClassNameW(child, name, 32);
    GetWindowTextW(child, text, 512);
    const LONG style = GetWindowLongW(child, GWL_STYLE);
    // Statics without text, such as one holding an icon, must not replace the message.
    if (lstrcmpiW(name, L"Static") == 0 && *text) g_answer.text = text;
    if (lstrcmpiW(name, L"Button") != 0) continue;
    // Button types are numbers within the mask, not separate flags, so the masked value is
    // compared whole.
    if ((style & BS_TYPEMASK) == BS_AUTOCHECKBOX) {
      g_answer.checkText = text;
      // Queued ahead of the answering click or key below, so the box is ticked before it closes.
      if (g_answer.tick) PostClick(child);
    } else {
      g_answer.buttons.push_back(GetDlgCtrlID(child));
    }
  }
  if (g_answer.press == IDCANCEL && !GetDlgItem(dialog, IDCANCEL)) return;
  if (g_answer.press == IDCANCEL) {
    PostMessageW(GetDlgItem(dialog, IDCANCEL), WM_KEYDOWN, VK_ESCAPE, 1);
    return;
  }
  if (HWND button = GetDlgItem(dialog, g_answer.press)) PostClick(button);
}

class QuestionBox : public ::testing::Test {
 protected:
  void SetUp() override {
    // With no box installed the system's own is shown, which the timer can answer.
    previous_ = QzErrorHandler_InstallBox(nullptr);
    // Answers left by a run that broke off would otherwise suppress the first question.
    QzMetric_DeleteUserMetrics(kProduct, 1);
    ASSERT_EQ(QzMetric_Open(kProduct, 1, L"Questions", &key_), S_OK);
    g_answer = Answerer{};
    // Without a window the system picks the id, which KillTimer needs. Ticks arrive only while
    // this thread dispatches messages, as it does inside a box.
    timer_ = SetTimer(nullptr, 0, 20, &AnswerBox);
  }
  void TearDown() override {
    KillTimer(nullptr, timer_);
    QzMetric_Close(key_);
    QzMetric_DeleteUserMetrics(kProduct, 1);
    QzErrorHandler_InstallBox(previous_);
  }
  // A nonzero remembered is the one answer that may be kept; 0 lets either yes or no be kept.
  int Ask(UINT style, int remembered) {
    return QzMsgBox_AskOnce(nullptr, key_, kQuestion, L"Remove", L"The envelopes will be destroyed. Continue?", style,
                            L"Do not show this message again", remembered);
  }
  static constexpr const wchar_t* kProduct = L"Tavro Question Box Tests";
  static constexpr int kQuestion = 7;
  HQZMETRIC key_ = nullptr;
  IQzErrorBox* previous_ = nullptr;
  UINT_PTR timer_ = 0;
};

TEST_F(QuestionBox, ShowsItsTextCheckBoxAndTheButtonsOfItsStyle) {
  struct Case {
    UINT style;
    std::vector<int> buttons;
    int press;
  };
  const Case cases[] = {
      {MB_YESNO | MB_ICONWARNING, {IDYES, IDNO}, IDNO},
      {MB_YESNOCANCEL, {IDYES, IDNO, IDCANCEL}, IDCANCEL},
      {MB_OKCANCEL | MB_ICONQUESTION, {IDOK, IDCANCEL}, IDOK},
      {MB_OK, {IDOK}, IDOK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    g_answer.press = c.press;
    BOOL checked = TRUE;  // ticked at first: a click clears it
    g_answer.tick = true;
    const int answer = QzMsgBox_CustomCheck(nullptr, L"Caption", L"Some text", c.style, L"Tick me", &checked);
    EXPECT_EQ(answer, c.press);
    EXPECT_EQ(g_answer.buttons, c.buttons);
    EXPECT_EQ(g_answer.caption, L"Caption");
    EXPECT_EQ(g_answer.text, L"Some text");
    EXPECT_EQ(g_answer.checkText, L"Tick me");
    EXPECT_FALSE(checked);
  }
}

TEST_F(QuestionBox, ATickedAnswerIsKeptAndUsedWithoutAsking) {
  struct Case {
    const char* what;
    UINT style;
    bool tick;
    int press;
    int remembered;
    bool kept;
  };
  const Case cases[] = {
      {"ticked yes", MB_YESNO, true, IDYES, IDYES, true},
      {"yes without the tick", MB_YESNO, false, IDYES, IDYES, false},
      {"ticked no, only yes is kept", MB_YESNO, true, IDNO, IDYES, false},
      {"ticked no, any answer kept", MB_YESNO, true, IDNO, 0, true},
      {"ticked cancel", MB_YESNOCANCEL, true, IDCANCEL, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QzMsgBox_ForgetAnswer(key_, kQuestion);
    g_answer.boxes = 0;
    g_answer.tick = c.tick;
    g_answer.press = c.press;
    EXPECT_EQ(Ask(c.style, c.remembered), c.press);
    EXPECT_EQ(g_answer.boxes, 1);
    // The second time: the kept answer without a box, or the question again.
    g_answer.tick = false;
    // The other button is set up, so a kept answer can't be mistaken for a new one. After a ticked
    // no with remembered 0, press becomes IDYES: the kept IDNO must come back with boxes still 1.
    // After an unticked yes, the second box gives IDNO and boxes is 2.
    g_answer.press = c.press == IDYES ? IDNO : IDYES;
    const int again = Ask(c.style, c.remembered);
    EXPECT_EQ(g_answer.boxes, c.kept ? 1 : 2);
    EXPECT_EQ(again, c.kept ? c.press : g_answer.press);
    EXPECT_EQ(QzDoesMetricExist(key_, kQuestion) != FALSE, c.kept);
  }
  // Forgotten, the question is asked again.
  QzMsgBox_ForgetAnswer(key_, kQuestion);
  g_answer.boxes = 0;
  g_answer.press = IDNO;
  EXPECT_EQ(Ask(MB_YESNO, 0), IDNO);
  EXPECT_EQ(g_answer.boxes, 1);
}

// Unattended runs install a box in place of the system's: the question goes there and nothing is kept.
TEST_F(QuestionBox, AnInstalledBoxTakesTheQuestionAndNothingIsKept) {
  struct Quiet final : IQzErrorBox {
    int Show(HWND, const wchar_t*, const wchar_t* text, UINT style) override {
      ++shown;
      seen = text;
      seenStyle = style;
      return IDYES;
    }
    int shown = 0;
    std::wstring seen;
    UINT seenStyle = 0;
  } quiet;
  QzErrorHandler_InstallBox(&quiet);
  EXPECT_EQ(Ask(MB_YESNO | MB_ICONWARNING, IDYES), IDYES);
  EXPECT_EQ(Ask(MB_YESNO | MB_ICONWARNING, IDYES), IDYES);
  // The installed box is a local of this test and is gone before TearDown runs, so it is taken out
  // here.
  QzErrorHandler_InstallBox(nullptr);
  EXPECT_EQ(quiet.shown, 2);
  EXPECT_EQ(quiet.seen, L"The envelopes will be destroyed. Continue?");
  EXPECT_EQ(quiet.seenStyle, static_cast<UINT>(MB_YESNO | MB_ICONWARNING));
  EXPECT_EQ(g_answer.boxes, 0);
  EXPECT_FALSE(QzDoesMetricExist(key_, kQuestion));
}

}  // namespace
