// The words the error boxes give the program's own failure codes: every row
// of the table has its string, no value is listed twice (the later row would
// never be read), and once installed a listed code reads as words while a
// value whose meanings have nothing in common still shows its number.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "kernel/text/qzerrortext.h"
#include "kernel/text/qzlang.h"
#include "kernel/vocabulary/importresults.h"
#include "kernel/vocabulary/results.h"
#include "shell/startup/errortexts.h"

namespace {

std::string ErrorTextNarrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

TEST(ProgramErrorTexts, EveryRowHasItsStringAndItsOwnValue) {
  int count = 0;
  const QZERRORTABLEENTRY* table = ProgramErrorTexts_Table(&count);
  ASSERT_GT(count, 2);
  std::set<HRESULT> codes;
  std::set<UINT> strings;
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(FAILED(table[i].code)) << std::hex << table[i].code;
    EXPECT_TRUE(codes.insert(table[i].code).second) << "listed twice: " << std::hex << table[i].code;
    EXPECT_TRUE(strings.insert(table[i].stringId).second) << "string used twice: " << table[i].stringId;
    EXPECT_GT(lstrlenW(QzGetString(nullptr, table[i].stringId)), 10) << "no text for " << table[i].stringId;
  }
  EXPECT_EQ(0u, codes.count(QZ_E_CANCELLED)) << "a cancel shows no box";
}

TEST(ProgramErrorTexts, InstalledTheCodesReadAsWords) {
  struct Case {
    HRESULT code;
    const wchar_t* words;  // a part of its text; null: the number stays
  };
  const Case cases[] = {
      {QZ_E_NOPROJECT, L"No project is open"},
      {QZ_E_SAVEFAILED, L"could not be saved"},
      {QZ_E_NOTPROJECTFILE, L"not a file of the kind expected"},
      {QZ_E_NOTFOUND, L"could not be found"},
      {QZ_E_FILEMISSING, L"could not be found, opened or created"},
      {QZ_E_WRITEFAILED, L"could not be written"},
      {QZ_E_NEWERVERSION, L"newer version"},
      {QZ_E_NOREADER, L"No installed file format"},
      {SAVEAS_E_PATHTOOLONG, L"too long"},
      {QZ_E_SURFACEUNKNOWNOBJECT, L"control surface named a channel"},
      {QZ_E_SURFACEUNKNOWNTIMEBASE, L"time base"},
      {MPEG_E_BAD_SYNTAX, L"MPEG data are damaged"},
      {MPEG_E_END_OF_DATA, L"MPEG data ended"},
      {HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION), L"Another program holds the file open"},
      {QZ_E_NODIALOG, nullptr},  // a dialog, a skin's picture, an undo held while the transport plays
      {QZ_E_FAIL, nullptr},
  };
  // The program's services of an earlier test may have installed the table: it stays as it was found.
  const bool installedBefore = QzErrorHandler_CodeText(QZ_E_NOREADER).find(L"Error 0x") != 0;
  ProgramErrorTexts_Install();
  for (const Case& c : cases) {
    const std::wstring text = QzErrorHandler_CodeText(c.code);
    SCOPED_TRACE(ErrorTextNarrow(text));
    if (c.words) {
      EXPECT_NE(text.find(c.words), std::wstring::npos);
      EXPECT_EQ(text.find(L"Error 0x"), std::wstring::npos);
    } else {
      EXPECT_EQ(text.find(L"Error 0x"), 0u);
    }
  }
  ProgramErrorTexts_Uninstall();
  EXPECT_EQ(QzErrorHandler_CodeText(QZ_E_NOPROJECT), L"Error 0x8004E001");
  if (installedBefore) ProgramErrorTexts_Install();
}

}  // namespace
