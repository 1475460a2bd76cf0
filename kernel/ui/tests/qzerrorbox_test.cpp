#include "kernel/ui/qzerrorbox.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "kernel/vocabulary/results.h"
#include "kernel/ui/qzpluginproblems.h"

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

// An operation text that shows the code gets its eight digits, and the
// subject its place after them; without a subject the place stays empty and
// the subject is not added below.
TEST_F(ErrorBox, AnOperationTextShowsTheCodeWhereItAsksForIt) {
  const struct {
    const char* name;
    HRESULT code;
    const wchar_t* subject;
    const wchar_t* shown;
  } cases[] = {
      {"a failure code and a name", QzFail(0x32), L"Take.wav",
       L"Renaming failed (8004E032): Take.wav\r\n\r\nError 0x8004E032"},
      {"no name", QzFail(0x0D), nullptr, L"Renaming failed (8004E00D): \r\n\r\nError 0x8004E00D"},
      {"a system code", HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), L"a.wav", L"Renaming failed (80070005): a.wav"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QzErrorHandler_MsgBox(nullptr, MB_OK, 103, c.code, c.subject, 0);
    EXPECT_EQ(0u, box.text.find(c.shown)) << std::string(box.text.begin(), box.text.end());
  }
}

// A table taken back leaves the code to the next source of its text (an
// earlier table, else the bare number); one never registered is S_FALSE.
TEST_F(ErrorBox, AnErrorTableTakenBackNoLongerGivesItsText) {
  static const QZERRORTABLEENTRY table[] = {{QzFail(0xED), 102}};
  ASSERT_EQ(S_OK, QzErrorHandler_AddErrorTable(nullptr, table, 1));
  QzErrorHandler_MsgBox(nullptr, MB_OK, 0, QzFail(0xED), nullptr, 0);
  EXPECT_EQ(L"Error text for a test code", box.text);
  EXPECT_EQ(S_OK, QzErrorHandler_RemoveErrorTable(table));
  QzErrorHandler_MsgBox(nullptr, MB_OK, 0, QzFail(0xED), nullptr, 0);
  EXPECT_EQ(L"Error 0x8004E0ED", box.text);
  EXPECT_EQ(S_FALSE, QzErrorHandler_RemoveErrorTable(table));
  EXPECT_EQ(E_INVALIDARG, QzErrorHandler_RemoveErrorTable(nullptr));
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

TEST_F(ErrorBox, PlainTextsGoThroughTheSameBoxUnderTheirOwnOrTheErrorCaption) {
  QzErrorHandler_MsgBox(nullptr, MB_OK, 0, E_FAIL, nullptr, 0);
  const std::wstring errorCaption = box.caption;
  box.shown = 0;
  EXPECT_EQ(IDRETRY, QzErrorHandler_ShowText(nullptr, L"Format plug-in", L"cannot be used", MB_OK | MB_ICONWARNING));
  EXPECT_EQ(1, box.shown);
  EXPECT_EQ(L"Format plug-in", box.caption);
  EXPECT_EQ(L"cannot be used", box.text);
  EXPECT_EQ(static_cast<UINT>(MB_OK | MB_ICONWARNING), box.style);
  QzErrorHandler_ShowText(nullptr, nullptr, nullptr, MB_OK);
  EXPECT_EQ(2, box.shown);
  EXPECT_EQ(errorCaption, box.caption);
  EXPECT_EQ(L"", box.text);
  EXPECT_EQ(0, QzErrorHandler_DetailsCount());  // no details taken
}

// A file-format plug-in that answers only its name and whether it can be used.
class ProblemPlugin final : public IQzReadFileClass {
 public:
  explicit ProblemPlugin(HRESULT accessible) : accessible_(accessible) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetClassId(GUID* classId) override {
    *classId = GUID{};
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetName(wchar_t* buffer, int32_t capacity) override {
    return wcsncpy_s(buffer, capacity, L"Odd Format", _TRUNCATE) == 0 ? S_OK : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE GetExtensions(wchar_t* buffer, int32_t capacity) override {
    return wcsncpy_s(buffer, capacity, L".odd", _TRUNCATE) == 0 ? S_OK : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE Probe(const BYTE*, uint32_t, int64_t, const wchar_t*, int32_t* confidence) override {
    *confidence = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateReader(IQzReadFile** reader) override {
    *reader = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE CheckAccessible() override { return accessible_; }

 private:
  HRESULT accessible_;
};

// The box about an unusable plug-in goes through the installed box under the
// plug-in's name and names its code; a usable one (or none) shows nothing.
TEST_F(ErrorBox, PluginProblemsShowThroughTheInstalledBox) {
  ProblemPlugin usable(S_OK), broken(QzFail(0x31));
  QzFio_DisclosePluginProblems(&usable, nullptr);
  QzFio_DisclosePluginProblems(nullptr, nullptr);
  EXPECT_EQ(0, box.shown);
  QzFio_DisclosePluginProblems(&broken, nullptr);
  EXPECT_EQ(1, box.shown);
  EXPECT_EQ(L"Odd Format", box.caption);
  EXPECT_NE(box.text.find(L"\"Odd Format\""), std::wstring::npos) << box.text;
  EXPECT_NE(box.text.find(L"0x8004E031"), std::wstring::npos) << box.text;
  EXPECT_EQ(static_cast<UINT>(MB_OK | MB_ICONWARNING), box.style);
}

}  // namespace
