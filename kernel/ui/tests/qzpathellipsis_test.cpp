// A path in a field too narrow for it, measured in the field's own font:
// whole when it fits, folders taken out of its middle when not, and cut at
// the end when even its file name is too wide; the text always fits. A plain
// text is cut at its end to the longest start that fits with "...", in the
// font the field has (a larger font keeps less).
#include "kernel/ui/qzpathellipsis.h"
#include "kernel/ui/qzstringellipsis.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class PathEllipsisTest : public ::testing::Test {
 protected:
  void SetUp() override {
    field_ = CreateWindowExW(0, L"EDIT", L"", WS_POPUP | ES_READONLY | ES_AUTOHSCROLL, 0, 0, 240, 24, nullptr, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(field_, nullptr);
    SendMessageW(field_, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  }
  void TearDown() override { DestroyWindow(field_); }

  // The text's width in the field's font, and the room the field has for it.
  int Width(const std::wstring& text) const {
    HDC dc = GetDC(field_);
    HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(field_, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, previous);
    ReleaseDC(field_, dc);
    return size.cx;
  }
  int Room() const {
    RECT client{};
    GetClientRect(field_, &client);
    const DWORD margins = static_cast<DWORD>(SendMessageW(field_, EM_GETMARGINS, 0, 0));
    return client.right - LOWORD(margins) - HIWORD(margins);
  }

  HWND field_ = nullptr;
};

TEST_F(PathEllipsisTest, APathFitsTheFieldWholeOrShortened) {
  const std::wstring longFolders = L"C:\\Media\\a folder with a long name\\another folder with a long name\\and one more\\";
  const std::wstring longName(120, L'n');
  const struct {
    const char* what;
    std::wstring path;
    bool whole;
    std::wstring ends;  // what the shown text ends with
  } cases[] = {
      {"a short path", L"C:\\a.wav", true, L"a.wav"},
      {"long folders", longFolders + L"take.wav", false, L"\\take.wav"},
      {"a file name wider than the field", L"C:\\" + longName + L".wav", false, L"..."},
      {"nothing", L"", true, L""},
  };
  for (const auto& c : cases) {
    const std::wstring shown = QzCalcPathEllipsis(field_, c.path.c_str());
    if (c.whole) {
      EXPECT_EQ(shown, c.path) << c.what;
      continue;
    }
    EXPECT_NE(shown, c.path) << c.what;
    EXPECT_NE(shown.find(L"..."), std::wstring::npos) << c.what;
    EXPECT_LE(Width(shown), Room()) << c.what << ": it fits";
    ASSERT_GE(shown.size(), c.ends.size()) << c.what;
    EXPECT_EQ(shown.substr(shown.size() - c.ends.size()), c.ends) << c.what;
  }
  QzSetPathWithEllipsis(field_, (longFolders + L"take.wav").c_str());
  wchar_t text[260] = {};
  GetWindowTextW(field_, text, 260);
  EXPECT_EQ(std::wstring(text), QzCalcPathEllipsis(field_, (longFolders + L"take.wav").c_str()));
}

TEST_F(PathEllipsisTest, ATextIsCutAtItsEndToTheLongestStartThatFitsInTheFieldsFont) {
  const std::wstring description = L"Take 7 of the second scene, recorded on the roof with the wind from the sea behind the";
  const std::wstring shown = QzCalcStringEllipsis(field_, description.c_str());
  ASSERT_GE(shown.size(), 4u);
  ASSERT_EQ(shown.substr(shown.size() - 3), L"...");
  const std::wstring kept = shown.substr(0, shown.size() - 3);
  EXPECT_EQ(description.compare(0, kept.size(), kept), 0) << "the start is kept";
  EXPECT_LE(Width(shown), Room());
  EXPECT_GT(Width(description.substr(0, kept.size() + 1) + L"..."), Room()) << "one more character would not fit";
  EXPECT_EQ(QzCalcStringEllipsis(field_, L"Take 7"), L"Take 7") << "a text that fits stays whole";
  EXPECT_EQ(QzCalcStringEllipsis(field_, L""), L"");
  // The same field in a font twice as high keeps less of the text.
  HFONT large = CreateFontW(-28, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma");
  ASSERT_NE(large, nullptr);
  SendMessageW(field_, WM_SETFONT, reinterpret_cast<WPARAM>(large), FALSE);
  const std::wstring inLarge = QzCalcStringEllipsis(field_, description.c_str());
  EXPECT_LT(inLarge.size(), shown.size());
  EXPECT_LE(Width(inLarge), Room());
  QzSetTextWithEllipsis(field_, description.c_str());
  wchar_t text[260] = {};
  GetWindowTextW(field_, text, 260);
  EXPECT_EQ(std::wstring(text), inLarge);
  SendMessageW(field_, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  DeleteObject(large);
}

}  // namespace
