// The modeless rename box driven by typed characters and keys: which ending
// applies the text (once), the length limit, that the box closes itself, and
// its refusals.
#include "ui/renameinplace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/tests/uitestwindows.h"

namespace {

// Sends characters and keys straight to the edit control that RenameInPlace_Begin puts in a parent
// window, then checks which texts reached the apply callback and that the control is gone. Each
// case of the first test gets a new parent and an empty list, and Pump empties the message queue
// before the results are read. The second test passes one bad argument at a time and expects no
// edit control afterwards.
constexpr wchar_t kRenameInPlaceParentClass[] = L"TavroRenameInPlaceParent";
const RECT kNameBox{20, 10, 180, 30};

void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void Type(HWND edit, const wchar_t* text) {
  for (const wchar_t* c = text; *c; ++c) SendMessageW(edit, WM_CHAR, *c, 1);
}

void PressKey(HWND edit, WPARAM key) {
  SendMessageW(edit, WM_KEYDOWN, key, 1);
  // A sent key-down never passes through TranslateMessage, so the character it would produce is
  // sent by hand; 27 is Escape.
  SendMessageW(edit, WM_CHAR, key == VK_RETURN ? L'\r' : 27, 1);
  SendMessageW(edit, WM_KEYUP, key, 0xC0000001);
}

enum class End { Enter, Escape, FocusElsewhere };

TEST(RenameInPlace, TheEndingDecidesWhetherTheTextIsAppliedAndTheBoxClosesItself) {
  const struct {
    const char* what;
    const wchar_t* typed;
    int maxChars;
    End end;
    // The whole list is compared, so a text applied twice fails as surely as one not applied;
    // empty means the callback must not run.
    std::vector<std::wstring> applied;
  } kCases[] = {
      {"Enter applies it", L"Bass", 20, End::Enter, {L"Bass"}},
      {"Escape withdraws it", L"Bass", 20, End::Escape, {}},
      {"losing the focus applies it", L"Bass", 20, End::FocusElsewhere, {L"Bass"}},
      {"typing stops at the limit", L"Drums and more", 5, End::Enter, {L"Drums"}},
  };
  for (const auto& c : kCases) {
    PopupParent parent(kRenameInPlaceParentClass);
    std::vector<std::wstring> applied;
    ASSERT_EQ(S_OK, RenameInPlace_Begin(parent.Window(), kNameBox, L"Take 1", c.maxChars, nullptr,
                                        [&](const wchar_t* text) { applied.emplace_back(text); }))
        << c.what;
    HWND edit = FindWindowExW(parent.Window(), nullptr, L"EDIT", nullptr);
    ASSERT_NE(nullptr, edit) << c.what;
    EXPECT_EQ(edit, GetFocus()) << c.what;
    wchar_t shown[32] = {};
    GetWindowTextW(edit, shown, 32);
    EXPECT_STREQ(L"Take 1", shown) << c.what;
    // Start values that differ from the expected 0 and 6, so a message that writes nothing fails
    // the checks.
    DWORD selStart = 1, selEnd = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&selStart), reinterpret_cast<LPARAM>(&selEnd));
    EXPECT_EQ(0u, selStart) << c.what;
    EXPECT_EQ(6u, selEnd) << c.what;  // typing replaces the whole name
    Type(edit, c.typed);
    if (c.end == End::Enter) PressKey(edit, VK_RETURN);
    if (c.end == End::Escape) PressKey(edit, VK_ESCAPE);
    if (c.end == End::FocusElsewhere) SetFocus(parent.Window());
    // Handles whatever closing left in the queue; without it the box could still exist at the next
    // check.
    Pump();
    EXPECT_FALSE(IsWindow(edit)) << c.what << ": the box is still open";
    EXPECT_EQ(c.applied, applied) << c.what;
  }
}

TEST(RenameInPlace, RefusesWhatItCannotShow) {
  PopupParent parent(kRenameInPlaceParentClass);
  const auto apply = [](const wchar_t*) {};
  EXPECT_EQ(E_POINTER, RenameInPlace_Begin(nullptr, kNameBox, L"x", 10, nullptr, apply));
  EXPECT_EQ(E_POINTER, RenameInPlace_Begin(parent.Window(), kNameBox, L"x", 10, nullptr, nullptr));
  // Left equals right, so the box is 20 high but has no width.
  EXPECT_EQ(E_INVALIDARG, RenameInPlace_Begin(parent.Window(), RECT{10, 10, 10, 30}, L"x", 10, nullptr, apply));
  EXPECT_EQ(E_INVALIDARG, RenameInPlace_Begin(parent.Window(), kNameBox, L"x", 0, nullptr, apply));
  EXPECT_EQ(nullptr, FindWindowExW(parent.Window(), nullptr, L"EDIT", nullptr));
}

}  // namespace
