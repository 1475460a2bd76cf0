#include "kernel/ui/qzerrorbox.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "kernel/qzresult.h"

namespace {

// Keeps the last box and answers Retry.
struct Box final : IQzErrorBox {
  int Show(HWND, const wchar_t* shownCaption, const wchar_t* shownText, UINT shownStyle) override {
    ++shown;
    caption = shownCaption;
    text = shownText;
    style = shownStyle;
    return IDRETRY;
  }
  int shown = 0;
  std::wstring caption, text;
  UINT style = 0;
};

class ErrorBox : public ::testing::Test {
 protected:
  void SetUp() override {
    QzErrorHandler_InstallBox(&box);
    QzErrorHandler_DetailsInit();
  }
  void TearDown() override { QzErrorHandler_InstallBox(nullptr); }
  Box box;
};

TEST_F(ErrorBox, ShowsOperationCodeTextAndDetailsThenClearsThem) {
  static const QZERRORTABLEENTRY table[] = {{QZ_E_MALFORMED, 102}};
  ASSERT_EQ(S_OK, QzErrorHandler_AddErrorTable(nullptr, table, 1));
  QzErrorHandler_DetailsAddString(QZ_E_MALFORMED, L"line 3");
  QzErrorHandler_DetailsAddString(QZ_E_MALFORMED, L"line 9");
  EXPECT_EQ(IDRETRY, QzErrorHandler_MsgBox(nullptr, MB_RETRYCANCEL, 100, QZ_E_MALFORMED, L"C:\\a.tav", 0));
  EXPECT_EQ(1, box.shown);
  EXPECT_EQ(L"Opening C:\\a.tav failed\r\n\r\nError text for a test code\r\n\r\nline 3\r\nline 9", box.text);
  EXPECT_EQ(static_cast<UINT>(MB_RETRYCANCEL | MB_ICONERROR), box.style);
  EXPECT_EQ(0, QzErrorHandler_DetailsCount());
}

TEST_F(ErrorBox, CancelIsNotAnError) {
  EXPECT_EQ(IDCANCEL, QzErrorHandler_MsgBox(nullptr, MB_OK, 0, QZ_E_CANCELLED, nullptr, 0));
  EXPECT_EQ(0, box.shown);
}

TEST_F(ErrorBox, PendingErrorAndDetailsBelongToTheirThread) {
  QzErrorHandler_SetLastError(QzFail(0xEE));
  std::thread other([] {
    EXPECT_EQ(S_OK, QzErrorHandler_GetLastError());
    QzErrorHandler_DetailsAddString(E_FAIL, L"other thread");
  });
  other.join();
  EXPECT_EQ(0, QzErrorHandler_DetailsCount());
  QzErrorHandler_MsgBox(nullptr, MB_OK, 0, S_OK, nullptr, QZERRBOX_PENDING);
  EXPECT_EQ(1, box.shown);
  EXPECT_EQ(L"Error 0x8004E0EE", box.text);
  EXPECT_EQ(S_OK, QzErrorHandler_GetLastError());
}

}  // namespace
