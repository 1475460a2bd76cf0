/*
 * Tests the texts made for HRESULT codes and the list of detail lines, which keeps its state
 * between calls until it is taken.
 */
#include "kernel/text/qzerrortext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/vocabulary/results.h"

namespace {

TEST(ErrorText, UnknownOwnCodesAndSystemCodesHaveTexts) {
  wchar_t text[64];
  ASSERT_EQ(S_OK, QzErrorHandler_GetHresultString(QzFail(0xEE), text, 64));
  // A code without a text of its own still succeeds and shows its number in hex.
  EXPECT_STREQ(L"Error 0x8004E0EE", text);
  EXPECT_EQ(L"Error 0x8004E0EE", QzErrorHandler_CodeText(QzFail(0xEE)));
  ASSERT_EQ(S_OK, QzErrorHandler_GetHresultString(E_OUTOFMEMORY, text, 64));
  // Checks only that there is a text, not its wording.
  EXPECT_GT(wcslen(text), 0u);
  // Six leaves five characters and the terminator, exactly "Error".
  EXPECT_EQ(STRSAFE_E_INSUFFICIENT_BUFFER, QzErrorHandler_GetHresultString(QzFail(0xEE), text, 6));
  EXPECT_STREQ(L"Error", text);
}

TEST(ErrorText, DetailLinesAreTakenInTheirOrderOnce) {
  QzErrorHandler_DetailsInit();
  QzErrorHandler_DetailsAddString(E_FAIL, L"first");
  QzErrorHandler_DetailsAddString(QZ_E_MALFORMED, L"second");
  EXPECT_EQ(2, QzErrorHandler_DetailsCount());
  EXPECT_EQ((std::vector<std::wstring>{L"first", L"second"}), QzErrorHandler_DetailsTake());
  EXPECT_EQ(0, QzErrorHandler_DetailsCount());
  EXPECT_TRUE(QzErrorHandler_DetailsTake().empty());
  QzErrorHandler_DetailsAddString(QZ_E_MALFORMED, L"third");
  QzErrorHandler_DetailsAddString(S_FALSE, L"fourth");
  // Only the lines added since the last take come back, and a success code such as S_FALSE is kept
  // too.
  EXPECT_EQ((std::vector<QzErrorDetail>{{QZ_E_MALFORMED, L"third"}, {S_FALSE, L"fourth"}}),
            QzErrorHandler_DetailsTakeWithCodes());
  EXPECT_EQ(0, QzErrorHandler_DetailsCount());
}

}  // namespace
