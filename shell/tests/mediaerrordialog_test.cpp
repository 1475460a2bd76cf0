// The media-error dialog (a media file that is there but did not open) as
// the user meets it: the error text's field grows for a long text and what
// lies below it moves down with it, the path and the first choice show, and
// each choice ends the dialog with its answer (a replacement only once one
// was chosen in the open dialog).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "shell/files/filedialog/filedialog.h"
#include "shell/files/missingmediadialog.h"

namespace {

constexpr wchar_t kMediaErrorFailedPath[] = L"C:\\media\\damaged clip.avi";

// What the dialog showed when it opened.
struct MediaErrorSeen {
  bool opened = false;
  std::wstring path;
  bool replaceTicked = false;
  int textNeeds = 0;     // the error text's height in its field's font, pixels
  int textHeight = 0;    // the field's height
  int belowGap = 1;      // the question's top minus the field's bottom (>= 0: nothing overlaps)
  bool buttonsInside = false;  // OK and Cancel lie in the dialog's client area
};

MediaErrorSeen g_mediaErrorSeen;
std::function<void(HWND)> g_mediaErrorAct;

int MediaErrorTextNeeds(HWND field, const std::wstring& text) {
  RECT area{};
  GetClientRect(field, &area);
  HDC dc = GetDC(field);
  HGDIOBJ was = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(field, WM_GETFONT, 0, 0)));
  RECT measured{0, 0, area.right, 0};
  DrawTextW(dc, text.c_str(), -1, &measured, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, was);
  ReleaseDC(field, dc);
  return measured.bottom;
}

RECT MediaErrorRect(HWND dialog, int id) {
  RECT r{};
  GetWindowRect(GetDlgItem(dialog, id), &r);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

BOOL CALLBACK FindMediaErrorDialog(HWND window, LPARAM found) {
  if (!IsWindowVisible(window) || !GetDlgItem(window, kMediaErrorReplaceControl)) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

void CALLBACK ActInMediaErrorDialog(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND dialog = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindMediaErrorDialog, reinterpret_cast<LPARAM>(&dialog));
  if (!dialog) return;
  KillTimer(nullptr, timer);
  g_mediaErrorSeen.opened = true;
  wchar_t text[MAX_PATH] = {};
  GetDlgItemTextW(dialog, kMediaErrorPathControl, text, MAX_PATH);
  g_mediaErrorSeen.path = text;
  g_mediaErrorSeen.replaceTicked = IsDlgButtonChecked(dialog, kMediaErrorReplaceControl) == BST_CHECKED;
  HWND field = GetDlgItem(dialog, kMediaErrorTextControl);
  std::wstring why(GetWindowTextLengthW(field) + 1, L'\0');
  GetWindowTextW(field, why.data(), static_cast<int>(why.size()));
  why.resize(wcslen(why.c_str()));
  g_mediaErrorSeen.textNeeds = MediaErrorTextNeeds(field, why);
  const RECT fieldRect = MediaErrorRect(dialog, kMediaErrorTextControl);
  g_mediaErrorSeen.textHeight = fieldRect.bottom - fieldRect.top;
  g_mediaErrorSeen.belowGap = MediaErrorRect(dialog, kMediaErrorQuestionControl).top - fieldRect.bottom;
  RECT client{};
  GetClientRect(dialog, &client);
  g_mediaErrorSeen.buttonsInside = true;
  for (int id : {IDOK, IDCANCEL}) {
    const RECT r = MediaErrorRect(dialog, id);
    g_mediaErrorSeen.buttonsInside = g_mediaErrorSeen.buttonsInside && r.top >= fieldRect.bottom && r.bottom <= client.bottom;
  }
  g_mediaErrorAct(dialog);
}

void ChooseInMediaErrorDialog(HWND dialog, int radio) {
  if (radio) CheckRadioButton(dialog, kMediaErrorReplaceControl, kMediaErrorIgnoreAllControl, radio);
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(radio ? IDOK : IDCANCEL, BN_CLICKED), 0);
}

// The open dialog's answer for the replacement: the file, or a cancel (the
// question then stays and is cancelled in turn).
class MediaErrorReplacement final : public IFileDialogAnswers {
 public:
  explicit MediaErrorReplacement(std::wstring path) : path_(std::move(path)) {}
  HRESULT Choose(FileDialogKind kind, wchar_t* path, int capacity) override {
    kind_ = kind;
    lstrcpynW(path, path_.c_str(), capacity);
    return S_OK;
  }
  FileDialogKind kind_ = FILEDIALOG_OPEN_PROJECT;

 private:
  std::wstring path_;
};

TEST(MediaErrorDialogTest, TheTextFitsItsFieldAndEachChoiceEndsWithItsAnswer) {
  std::wstring longText;
  for (int i = 0; i < 12; ++i) longText += L"The file's header names a format that no reader installed here takes. ";
  struct Case {
    const char* name;
    std::wstring why;
    int radio;                // 0: Cancel
    const wchar_t* replaced;  // the open dialog's choice, or null when it is not asked
    int answer;
  };
  const Case cases[] = {
      {"leave offline", L"An error occurred while opening the media file.", kMediaErrorLeaveControl, nullptr,
       kMediaErrorLeaveOffline},
      {"a long text, ignore all", longText, kMediaErrorIgnoreAllControl, nullptr, kMediaErrorIgnoreAll},
      {"a replacement", L"An error occurred while opening the media file.", kMediaErrorReplaceControl,
       L"C:\\media\\good clip.avi", kMediaErrorReplaced},
      {"cancel", longText, 0, nullptr, kMediaErrorCancel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_mediaErrorSeen = MediaErrorSeen{};
    g_mediaErrorAct = [&](HWND dialog) { ChooseInMediaErrorDialog(dialog, c.radio); };
    MediaErrorReplacement replacement(c.replaced ? c.replaced : L"");
    IFileDialogAnswers* before = FileDialog_InstallAnswers(&replacement);
    wchar_t path[MAX_PATH];
    lstrcpynW(path, kMediaErrorFailedPath, MAX_PATH);
    SetTimer(nullptr, 0, 30, &ActInMediaErrorDialog);
    const int answer = MissingMediaDialogs().AskMediaError(c.why.c_str(), path, MAX_PATH);
    FileDialog_InstallAnswers(before);
    ASSERT_TRUE(g_mediaErrorSeen.opened);
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(g_mediaErrorSeen.path, kMediaErrorFailedPath);
    EXPECT_TRUE(g_mediaErrorSeen.replaceTicked);
    EXPECT_GE(g_mediaErrorSeen.textHeight, g_mediaErrorSeen.textNeeds) << "the error text is cut";
    EXPECT_GE(g_mediaErrorSeen.belowGap, 0) << "the question lies over the text";
    EXPECT_TRUE(g_mediaErrorSeen.buttonsInside);
    EXPECT_EQ(std::wstring(path), c.replaced ? c.replaced : kMediaErrorFailedPath);
    if (c.replaced) {
      EXPECT_EQ(replacement.kind_, FILEDIALOG_REPLACE_MEDIA);
    }
  }
}

}  // namespace
