/*
 * Drives the real CD track dialog with scripted input and checks what it shows, what it writes
 * back to the record and which result it answers, and tests the ISRC parser on its own. The dialog
 * tests fill a record with Track(), queue their steps in a DialogDriver and then call Edit(),
 * which returns only once the dialog is gone. The driver therefore has to exist before Edit() is
 * called, and whatever a step sees is captured in locals and checked afterwards. The parser tests
 * need no window: one goes through a table of texts, the other through repeatable random mutations
 * of a valid code.
 */
#include "disc/cdtrackproperties.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <iterator>
#include <random>
#include <string>

#include "kernel/vocabulary/results.h"
#include "timeline/view/layout/timerulertext.h"
#include "ui/tests/dialogdriver.h"

namespace {

constexpr int64_t kSecond = 10000000;

// The 10-second ruler offset is there so that a position text made with it differs from one made
// without it. An index gets zero length and no ISRC, the values its test expects to find
// unchanged.
CdTrackPropertiesRecord Track(bool index) {
  CdTrackPropertiesRecord r;
  r.position = 4 * kSecond;
  r.length = index ? 0 : 30 * kSecond;
  wcscpy(r.name, L"Old");
  wcscpy(r.isrc, index ? L"" : L"USAAA0000001");
  r.isIndex = index;
  r.copyProtection = TRUE;
  r.format.timeFormat = kTimeFormatSeconds;
  r.format.sampleRate = 44100;
  r.format.frameRate = 30;
  r.format.rulerOffset = 10 * kSecond;
  return r;
}

// The format comes by value, so clearing its offset leaves the caller's record alone. Positions
// are compared with the offset, lengths without it, as a duration does not depend on where the
// ruler starts.
std::wstring TimeText(QZTIMESETTINGS format, int64_t t, bool offset) {
  if (!offset) format.rulerOffset = 0;
  wchar_t text[64] = {};
  QzNanoTimeToText(&format, t, text, 64);
  return text;
}

// The dialog's answer; a dialog that could not be made names the system's
// reason, so that a run that could not make windows says why.
HRESULT Edit(CdTrackPropertiesRecord* record) {
  // Clears the thread's last error first, so that a code left by some earlier call is not reported
  // as the reason.
  SetLastError(ERROR_SUCCESS);
  const HRESULT result = CdTrackProperties_Edit(nullptr, record);
  if (result == QZ_E_NOWINDOW) ADD_FAILURE() << "the dialog was not made, system error " << GetLastError();
  return result;
}

TEST(CdTrackProperties, ATrackShowsItsValuesAndOkReadsTheTypedOnesBack) {
  CdTrackPropertiesRecord r = Track(false);
  std::wstring shownPosition, shownLength, shownIsrc;
  DialogDriver driver({
      [&](HWND d) {
        // The shown texts are read in the first step, before the later steps type and click over
        // them.
        shownPosition = DialogDriver::TextOf(d, kCdDialogPosition);
        shownLength = DialogDriver::TextOf(d, kCdDialogLength);
        shownIsrc = DialogDriver::TextOf(d, kCdDialogIsrc);
        DialogDriver::Type(d, kCdDialogName, L"Overture");
      },
      [](HWND d) { DialogDriver::Type(d, kCdDialogIsrc, L"deA123456789XYZ"); },
      [](HWND d) { DialogDriver::Click(d, kCdDialogEmphasis); },
      [](HWND d) { DialogDriver::Click(d, kCdDialogCopyProtection); },
      [](HWND d) { DialogDriver::Click(d, IDOK); },
  });
  EXPECT_EQ(Edit(&r), S_OK);
  // Shows that the script ran to its end; without it a dialog that closed early could go
  // unnoticed.
  EXPECT_TRUE(driver.finished());
  EXPECT_EQ(shownPosition, TimeText(r.format, 4 * kSecond, true));
  EXPECT_EQ(shownLength, TimeText(r.format, 30 * kSecond, false));
  EXPECT_NE(shownPosition, TimeText(r.format, 4 * kSecond, false));  // the ruler offset shows
  EXPECT_EQ(shownIsrc, L"USAAA0000001");
  EXPECT_STREQ(r.name, L"Overture");
  EXPECT_STREQ(r.isrc, L"DEA123456789");  // upper case, 12 characters at most
  EXPECT_TRUE(r.preEmphasis);
  EXPECT_FALSE(r.copyProtection);
  EXPECT_EQ(r.position, 4 * kSecond);
  EXPECT_EQ(r.length, 30 * kSecond);
  // Once closed, the dialog leaves no window handle behind, neither in the record nor in the
  // module's own answer.
  EXPECT_EQ(r.dialog, nullptr);
  EXPECT_EQ(CdTrackProperties_Window(), nullptr);
}

TEST(CdTrackProperties, AnIndexDisablesTheTrackControlsAndCancelAnswersCancelled) {
  CdTrackPropertiesRecord r = Track(true);
  // These flags start at the opposite of what is expected below, so the test also fails if the
  // step that reads them never runs.
  bool enabled[4] = {true, true, true, true};
  bool nameEnabled = false, positionEnabled = false;
  DialogDriver driver({
      [&](HWND d) {
        int i = 0;
        for (int id : {kCdDialogIsrc, kCdDialogLength, kCdDialogCopyProtection, kCdDialogEmphasis})
          enabled[i++] = IsWindowEnabled(GetDlgItem(d, id)) != FALSE;
        nameEnabled = IsWindowEnabled(GetDlgItem(d, kCdDialogName)) != FALSE;
        positionEnabled = IsWindowEnabled(GetDlgItem(d, kCdDialogPosition)) != FALSE;
      },
      [](HWND d) { DialogDriver::Click(d, IDCANCEL); },
  });
  EXPECT_EQ(Edit(&r), QZ_E_CANCELLED);
  EXPECT_TRUE(driver.finished());
  for (bool e : enabled) EXPECT_FALSE(e);
  EXPECT_TRUE(nameEnabled);
  EXPECT_TRUE(positionEnabled);
  EXPECT_STREQ(r.isrc, L"");
  EXPECT_EQ(r.length, 0);
}

// The refused texts with a wrong character still have twelve characters, so the length alone
// cannot refuse them. Separators are dropped before counting: "us-s1z-99-00001" has fifteen
// characters, loses three hyphens and gives twelve, while "---" leaves nothing and counts as an
// empty code.
TEST(CdTrackPropertiesIsrc, TakesTwelveCodeCharactersOrNothing) {
  struct Case {
    const wchar_t* typed;
    const wchar_t* code;  // null: refused
  } const cases[] = {
      {L"", L""},
      {L"USS1Z9900001", L"USS1Z9900001"},
      {L"us-s1z-99-00001", L"USS1Z9900001"},  // the printed form, in lower case
      {L"DE A12 34 56789", L"DEA123456789"},
      {L"USS1Z990000", nullptr},     // eleven
      {L"USS1Z99000012", nullptr},   // thirteen
      {L"USS1Z99O0001", nullptr},    // a letter among the seven digits
      {L"US_1Z9900001", nullptr},    // not a letter or digit
      {L"US\u00C41Z9900001", nullptr},
      {L"---", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "typed " << testing::PrintToString(std::wstring(c.typed)));
    // Thirteen places hold twelve characters and the terminator. The starting text lets a refused
    // case show that nothing was written.
    wchar_t out[13] = L"unchanged";
    EXPECT_EQ(CdTrackProperties_ParseIsrc(c.typed, out, std::size(out)), c.code != nullptr);
    if (c.code) EXPECT_STREQ(out, c.code);
    else EXPECT_STREQ(out, L"unchanged") << "a refused text leaves the output alone";
  }
  wchar_t small[12] = {};
  EXPECT_FALSE(CdTrackProperties_ParseIsrc(L"USS1Z9900001", small, std::size(small))) << "no room for the terminator";
}

// Mutations of a good code (characters replaced, dropped, doubled): an
// accepted text always gives a code that parses to itself.
TEST(CdTrackPropertiesIsrc, MutatedCodesGiveOnlyWellFormedCodes) {
  const wchar_t alphabet[] = L"AZaz09-_ \u00E9\u0130";
  // Fixed seeds make mt19937 give the same sequence on each run, so a failure can be repeated from
  // the seed in the trace.
  for (unsigned seed : {1u, 7u, 42u, 1234u, 99991u}) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    int accepted = 0;
    for (int round = 0; round < 500; ++round) {
      std::wstring text = L"US-S1Z-99-00001";
      for (int m = 1 + int(random() % 3); m > 0; --m) {
        // The position may equal the text's length, which is valid for an insertion at the end but
        // not for replacing or erasing; those two cases check for it and then leave the text as it
        // is.
        const size_t at = random() % (text.size() + 1);
        // The size of the array counts its terminator, hence the one taken off: a null is never
        // put into the text.
        const wchar_t c = alphabet[random() % (std::size(alphabet) - 1)];
        switch (random() % 3) {
          case 0: if (at < text.size()) text[at] = c; break;
          case 1: if (at < text.size()) text.erase(at, 1); break;
          default: text.insert(at, 1, c); break;
        }
      }
      wchar_t code[13] = {}, again[13] = {};
      if (!CdTrackProperties_ParseIsrc(text.c_str(), code, std::size(code))) continue;
      ++accepted;
      const size_t n = wcslen(code);
      ASSERT_TRUE(n == 0 || n == 12) << testing::PrintToString(text);
      ASSERT_TRUE(CdTrackProperties_ParseIsrc(code, again, std::size(again)));
      ASSERT_STREQ(again, code);
      // The first five characters may be letters or digits, the seven from index 5 on must be
      // digits. An empty code skips the loop.
      for (size_t i = 5; i < n; ++i) ASSERT_TRUE(code[i] >= L'0' && code[i] <= L'9') << testing::PrintToString(text);
    }
    // Refused texts are skipped above, so without this a parser that refused everything would
    // pass.
    EXPECT_GT(accepted, 0) << "some mutations keep the code whole";
  }
}

// OK with an ISRC of the wrong form shows the dialog's message and keeps the
// dialog up; a good one typed over it then closes it.
TEST(CdTrackProperties, OkWithABadIsrcSaysSoAndStays) {
  CdTrackPropertiesRecord r = Track(false);
  std::wstring boxText;
  bool stayed = false;
  DialogDriver driver({
      [](HWND d) { DialogDriver::Type(d, kCdDialogIsrc, L"US12"); },
      [](HWND d) { DialogDriver::Click(d, IDOK); },
      [&](HWND d) {
        HWND dialog = CdTrackProperties_Window();
        // GetLastActivePopup answers the dialog itself when it has no popup open, which is why
        // equality means that no box came up.
        HWND box = GetLastActivePopup(dialog);
        ASSERT_NE(box, dialog) << "no message box";
        // The message is in one of the box's child windows. The texts of all of them are joined,
        // button captions included, so the check below searches for the sentence instead of
        // comparing the whole.
        for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
          wchar_t text[256] = {};
          GetWindowTextW(child, text, 256);
          boxText += text;
        }
        (void)d;
        // Posted, not sent, so that this step returns before the box handles its OK and closes.
        PostMessageW(box, WM_COMMAND, IDOK, 0);
      },
      [&](HWND d) {
        // Checks that the same dialog is still up after the box closed, then replaces the bad
        // code, as the next OK would otherwise be refused again.
        stayed = IsWindowVisible(d) && CdTrackProperties_Window() == d;
        DialogDriver::Type(d, kCdDialogIsrc, L"USS1Z9900001");
      },
      [](HWND d) { DialogDriver::Click(d, IDOK); },
  });
  EXPECT_EQ(Edit(&r), S_OK);
  EXPECT_TRUE(driver.finished());
  EXPECT_NE(boxText.find(L"The ISRC must be 12 characters"), std::wstring::npos) << testing::PrintToString(boxText);
  EXPECT_TRUE(stayed);
  EXPECT_STREQ(r.isrc, L"USS1Z9900001");
}

TEST(CdTrackProperties, ASecondRequestClosesTheFirstWithCancel) {
  // The second request is made from a step, while the first Edit() is still waiting. Both calls
  // answer cancelled, and the second record keeps its name. The second result starts as S_OK so
  // that a step that never ran is noticed.
  CdTrackPropertiesRecord first = Track(false), second = Track(false);
  HRESULT secondResult = S_OK;
  DialogDriver driver({
      [&](HWND d) {
        DialogDriver::Type(d, kCdDialogName, L"Typed");
      },
      [&](HWND) { secondResult = Edit(&second); },
  });
  EXPECT_EQ(Edit(&first), QZ_E_CANCELLED);
  EXPECT_TRUE(driver.finished());
  EXPECT_EQ(secondResult, QZ_E_CANCELLED);
  EXPECT_STREQ(second.name, L"Old");
  EXPECT_EQ(CdTrackProperties_Window(), nullptr);
}

}  // namespace
