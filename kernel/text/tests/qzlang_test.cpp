/*
 * Tests lookup by language, fallback, cutting, token expansion and the current language. The
 * fixture opens three languages on the program's own string tables, so the expected texts depend
 * on the resources linked into the test program.
 */
#include "kernel/text/qzlang.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const LCID kEnglish = MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT);
const LCID kGerman = MAKELCID(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), SORT_DEFAULT);
const LCID kFrench = MAKELCID(MAKELANGID(LANG_FRENCH, SUBLANG_FRENCH), SORT_DEFAULT);

class Languages : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(S_OK, QzLang_Open(nullptr, kEnglish, &english));
    ASSERT_EQ(S_OK, QzLang_Open(nullptr, kGerman, &german));
    ASSERT_EQ(S_OK, QzLang_Open(nullptr, kFrench, &french));
  }
  void TearDown() override {
    QzLang_Close(english);
    QzLang_Close(german);
    QzLang_Close(french);
  }
  // A failed ASSERT in SetUp skips the test body but not TearDown, so the handles need a defined
  // value from the start.
  HQZLANG english = nullptr, german = nullptr, french = nullptr;
};

TEST_F(Languages, GetStringPicksTheLanguageAndFallsBack) {
  EXPECT_STREQ(L"One", QzGetString(english, 1));
  EXPECT_STREQ(L"Eins", QzGetString(german, 1));
  // "$d" comes back untouched, since only "$(Name)" is a token.
  EXPECT_STREQ(L"Spur $d", QzGetString(german, 16931));
  EXPECT_STREQ(L"One", QzGetString(french, 1));  // no French table
  // Windows stores strings in blocks of 16, so id 17 is entry 1 of block 17 / 16 + 1 = 2.
  EXPECT_STREQ(L"Seventeen in block two", QzGetString(german, 17));
  EXPECT_STREQ(L"", QzGetString(english, 2));
  EXPECT_STREQ(L"", QzGetString(english, 60000));
  EXPECT_EQ(kGerman, QzLang_GetLCID(german));
}

TEST_F(Languages, LoadStringCutsTerminatesAndReportsMissingAsZero) {
  wchar_t buffer[8];
  EXPECT_EQ(3, QzLoadString(english, 1, buffer, 8));
  EXPECT_STREQ(L"One", buffer);
  // The result counts the characters copied, not the length of the full text.
  EXPECT_EQ(7, QzLoadString(english, 17, buffer, 8));
  EXPECT_STREQ(L"Sevente", buffer);
  EXPECT_EQ(0, QzLoadString(english, 2, buffer, 8));
  EXPECT_STREQ(L"", buffer);
  // With room for the terminator only, 0 is returned although the id has a text.
  EXPECT_EQ(0, QzLoadString(english, 1, buffer, 1));
  EXPECT_STREQ(L"", buffer);
}

TEST_F(Languages, TokensExpandAndUnknownTokensStay) {
  ASSERT_EQ(S_OK, QzLang_DefineToken(L"AppName", L"Tavro"));
  EXPECT_STREQ(L"Dropped on Tavro at $(Unknown)", QzGetString(english, 101));
  const wchar_t* before = QzGetString(english, 101);
  ASSERT_EQ(S_OK, QzLang_DefineToken(L"AppName", L"Tavro Pro"));
  EXPECT_STREQ(L"Dropped on Tavro Pro at $(Unknown)", QzGetString(english, 101));
  EXPECT_STREQ(L"Dropped on Tavro at $(Unknown)", before);  // earlier texts stay valid
  EXPECT_EQ(E_INVALIDARG, QzLang_DefineToken(L"", L"x"));
}

TEST_F(Languages, NullLanguageMeansTheCurrentOne) {
  QzLang_SetCurrent(german);
  EXPECT_STREQ(L"Eins", QzGetString(nullptr, 1));
  // The current language outlives the test, and TearDown is about to close this handle.
  QzLang_SetCurrent(nullptr);
}

}  // namespace
