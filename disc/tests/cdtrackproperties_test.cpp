#include "disc/cdtrackproperties.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>

#include "kernel/vocabulary/results.h"
#include "timeline/view/layout/timerulertext.h"
#include "ui/tests/dialogdriver.h"

namespace {

constexpr int64_t kSecond = 10000000;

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

std::wstring TimeText(QZTIMESETTINGS format, int64_t t, bool offset) {
  if (!offset) format.rulerOffset = 0;
  wchar_t text[64] = {};
  QzNanoTimeToText(&format, t, text, 64);
  return text;
}

TEST(CdTrackProperties, ATrackShowsItsValuesAndOkReadsTheTypedOnesBack) {
  CdTrackPropertiesRecord r = Track(false);
  std::wstring shownPosition, shownLength, shownIsrc;
  DialogDriver driver({
      [&](HWND d) {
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
  EXPECT_EQ(CdTrackProperties_Edit(nullptr, &r), S_OK);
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
  EXPECT_EQ(r.dialog, nullptr);
  EXPECT_EQ(CdTrackProperties_Window(), nullptr);
}

TEST(CdTrackProperties, AnIndexDisablesTheTrackControlsAndCancelAnswersCancelled) {
  CdTrackPropertiesRecord r = Track(true);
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
  EXPECT_EQ(CdTrackProperties_Edit(nullptr, &r), QZ_E_CANCELLED);
  EXPECT_TRUE(driver.finished());
  for (bool e : enabled) EXPECT_FALSE(e);
  EXPECT_TRUE(nameEnabled);
  EXPECT_TRUE(positionEnabled);
  EXPECT_STREQ(r.isrc, L"");
  EXPECT_EQ(r.length, 0);
}

TEST(CdTrackProperties, ASecondRequestClosesTheFirstWithCancel) {
  CdTrackPropertiesRecord first = Track(false), second = Track(false);
  HRESULT secondResult = S_OK;
  DialogDriver driver({
      [&](HWND d) {
        DialogDriver::Type(d, kCdDialogName, L"Typed");
      },
      [&](HWND) { secondResult = CdTrackProperties_Edit(nullptr, &second); },
  });
  EXPECT_EQ(CdTrackProperties_Edit(nullptr, &first), QZ_E_CANCELLED);
  EXPECT_TRUE(driver.finished());
  EXPECT_EQ(secondResult, QZ_E_CANCELLED);
  EXPECT_STREQ(second.name, L"Old");
  EXPECT_EQ(CdTrackProperties_Window(), nullptr);
}

}  // namespace
