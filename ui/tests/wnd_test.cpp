#include "ui/wnd.h"

#include <gtest/gtest.h>

#include <vector>

#include "kernel/vocabulary/results.h"
#include "ui/dialog.h"

namespace {

constexpr wchar_t kClassName[] = L"TavroToolkitTestWindow";

// Registers the toolkit class for the test and takes it back.
class ToolkitClass {
 public:
  ToolkitClass() {
    WNDCLASSW wc{};
    wc.lpszClassName = kClassName;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    registered_ = SUCCEEDED(Toolkit_RegisterWindowClass(&wc));
  }
  ~ToolkitClass() {
    if (registered_) Toolkit_UnregisterWindowClass(kClassName);
  }
  bool registered_;
};

class Recorder : public CQzWnd {
 public:
  LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    seen.push_back(message);
    return CQzWnd::WindowProc(window, message, wParam, lParam);
  }
  bool Saw(UINT message) const {
    for (UINT m : seen)
      if (m == message) return true;
    return false;
  }
  std::vector<UINT> seen;
};

TEST(ToolkitWindow, BindsAtCreateAndUnbindsAtDestroy) {
  ToolkitClass cls;
  ASSERT_TRUE(cls.registered_);
  Recorder w;
  ASSERT_EQ(S_OK, w.Create(0, kClassName, L"", WS_POPUP, 0, 0, 50, 40, nullptr, nullptr));
  const HWND window = w.Window();
  ASSERT_NE(nullptr, window);
  EXPECT_EQ(&w, CQzWnd::FromHandle(window));
  EXPECT_EQ(nullptr, CQzWnd::FromHandle(nullptr));
  // Messages before WM_CREATE go to the default procedure, not the object.
  ASSERT_FALSE(w.seen.empty());
  EXPECT_EQ(static_cast<UINT>(WM_CREATE), w.seen.front());
  EXPECT_FALSE(w.Saw(WM_NCCREATE));
  SendMessageW(window, WM_APP, 0, 0);
  EXPECT_TRUE(w.Saw(WM_APP));
  EXPECT_EQ(0, w.Destroy());
  EXPECT_TRUE(w.Saw(WM_DESTROY));
  EXPECT_EQ(nullptr, w.Window());
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(0, w.Destroy());  // nothing left to destroy
  EXPECT_EQ(QZ_E_NOWINDOW, w.Create(0, L"NoSuchClassAnywhere", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr));
  EXPECT_EQ(nullptr, w.Window());
}

TEST(ToolkitWindow, DisregardedObjectGetsNoMoreMessagesNotEvenDestroy) {
  ToolkitClass cls;
  Recorder w;
  ASSERT_EQ(S_OK, w.Create(0, kClassName, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  const HWND window = w.Window();
  QzWnd_DisregardFutureMsgs(window);
  QzWnd_DisregardFutureMsgs(nullptr);
  w.seen.clear();
  SendMessageW(window, WM_APP, 0, 0);
  DestroyWindow(window);
  EXPECT_TRUE(w.seen.empty());
  EXPECT_EQ(window, w.Window());  // kept: WM_DESTROY never arrived
}

TEST(ToolkitWindow, DestroyHandsTheFocusBackToTheOwner) {
  ToolkitClass cls;
  Recorder owner, popup;
  ASSERT_EQ(S_OK, owner.Create(0, kClassName, L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr));
  ASSERT_EQ(S_OK, popup.Create(0, kClassName, L"", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, owner.Window(), nullptr));
  EXPECT_EQ(owner.Window(), popup.Owner());
  SetFocus(popup.Window());
  if (GetFocus() == popup.Window()) {
    popup.Destroy();
    EXPECT_EQ(owner.Window(), GetFocus());
    EXPECT_EQ(nullptr, popup.Owner());
  }
  // With the focus elsewhere the owner field stays.
  Recorder other;
  ASSERT_EQ(S_OK, other.Create(0, kClassName, L"", WS_CHILD, 0, 0, 20, 20, owner.Window(), nullptr));
  SetFocus(owner.Window());
  other.Destroy();
  EXPECT_EQ(owner.Window(), other.Owner());
  owner.Destroy();
}

TEST(ToolkitWindow, ForwardSkipsMissingObjectsAndWindows) {
  ToolkitClass cls;
  Recorder a, b, unbound;
  ASSERT_EQ(S_OK, a.Create(0, kClassName, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr));
  ASSERT_EQ(S_OK, b.Create(0, kClassName, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr));
  CQzWnd* objects[] = {&a, nullptr, &unbound, &b};
  QzWnd_ForwardMsg(nullptr, WM_APP + 3, 0, 0, objects, 4);
  EXPECT_TRUE(a.Saw(WM_APP + 3));
  EXPECT_TRUE(b.Saw(WM_APP + 3));
  EXPECT_TRUE(unbound.seen.empty());
  a.Destroy();
  b.Destroy();
}

TEST(ToolkitControl, SubclassesAndPutsTheProcedureBack) {
  struct Edit : CQzCtl {
    LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
      if (message == WM_APP) ++apps;
      if (message == WM_DESTROY) ++destroys;
      return CQzCtl::WindowProc(window, message, wParam, lParam);
    }
    int apps = 0, destroys = 0;
  };
  Edit created;
  ASSERT_EQ(S_OK, created.CreateEx(L"Edit", L"text", WS_POPUP, 0, 0, 0, 50, 20, nullptr, nullptr, nullptr));
  EXPECT_TRUE(created.CreatedItself());
  EXPECT_EQ(&created, CQzCtl::FromControl(created.Window()));
  SendMessageW(created.Window(), WM_APP, 0, 0);
  wchar_t text[16] = {};
  GetWindowTextW(created.Window(), text, 16);  // the control's own procedure still answers
  EXPECT_STREQ(L"text", text);
  DestroyWindow(created.Window());
  EXPECT_EQ(1, created.apps);
  EXPECT_EQ(1, created.destroys);
  EXPECT_EQ(nullptr, created.Window());

  HWND plain = CreateWindowExW(0, L"Edit", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  const LONG_PTR original = GetWindowLongPtrW(plain, GWLP_WNDPROC);
  {
    Edit attached;
    attached.Subclass(plain);
    EXPECT_NE(original, GetWindowLongPtrW(plain, GWLP_WNDPROC));
    attached.Unsubclass();
    EXPECT_EQ(original, GetWindowLongPtrW(plain, GWLP_WNDPROC));
    EXPECT_EQ(nullptr, GetPropW(plain, L"QzCtl"));
  }
  DestroyWindow(plain);
  EXPECT_EQ(E_OUTOFMEMORY, created.CreateEx(L"NoSuchControlClass", L"", 0, 0, 0, 0, 1, 1, nullptr, nullptr, nullptr));
}

// ---- dialogs ----

// An in-memory dialog template with one push button (id 100).
class MemoryTemplate {
 public:
  explicit MemoryTemplate(DWORD style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU) {
    Add<DLGTEMPLATE>(DLGTEMPLATE{style, 0, 1, 10, 10, 120, 60});
    Add<WORD>(0);  // no menu
    Add<WORD>(0);  // default class
    Add<WORD>(0);  // no title
    Align();
    Add<DLGITEMTEMPLATE>(DLGITEMTEMPLATE{WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, 5, 5, 40, 14, 100});
    Add<WORD>(0xFFFF);
    Add<WORD>(0x0080);  // button class
    Add<WORD>(0);       // no text
    Add<WORD>(0);       // no creation data
  }
  const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(data_.data()); }

 private:
  template <class T>
  void Add(const T& value) {
    const size_t at = bytes_;
    bytes_ += sizeof(T);
    data_.resize((bytes_ + 3) / 4 + 1);
    memcpy(reinterpret_cast<char*>(data_.data()) + at, &value, sizeof(T));
  }
  void Align() { bytes_ = (bytes_ + 3) & ~size_t{3}; }
  std::vector<DWORD> data_ = std::vector<DWORD>(1);
  size_t bytes_ = 0;
};

// Posts a message to itself on WM_INITDIALOG; counts what reaches it.
class ScriptedDialog : public CQzDialog {
 public:
  INT_PTR DlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_INITDIALOG) {
      for (const MSG& m : script) PostMessageW(dialog, m.message, m.wParam, m.lParam);
      return TRUE;
    }
    if (message == WM_APP) {
      PostMessageW(dialog, WM_APP + 1, 0, 0);  // queued before the end message: still delivered
      End(dialog, 55);
      ++endCalls;
      return TRUE;
    }
    if (message == WM_APP + 1) ++afterEnd;
    return CQzDialog::DlgProc(dialog, message, wParam, lParam);
  }
  BOOL LoopFilter(MSG* message, int phase) override {
    ++filterCalls;
    return CQzDialog::LoopFilter(message, phase);
  }
  std::vector<MSG> script;
  int endCalls = 0, afterEnd = 0, filterCalls = 0;
};

MSG Post(UINT message, WPARAM wParam = 0) {
  MSG m{};
  m.message = message;
  m.wParam = wParam;
  return m;
}

TEST(ToolkitDialog, ModalDialogsEndOnTheirCommandsAndClose) {
  const MemoryTemplate t;
  struct Case {
    std::vector<MSG> script;
    INT_PTR result;
  } cases[] = {
      {{Post(WM_COMMAND, IDOK)}, IDOK},
      {{Post(WM_COMMAND, IDCANCEL)}, IDCANCEL},
      {{Post(WM_COMMAND, IDYES)}, IDYES},
      {{Post(WM_COMMAND, IDNO)}, IDNO},
      {{Post(WM_COMMAND, IDABORT), Post(WM_COMMAND, IDRETRY), Post(WM_COMMAND, IDOK)}, IDOK},  // Abort does not end it
      {{Post(WM_CLOSE)}, 0},
  };
  for (const Case& c : cases) {
    ScriptedDialog d;
    d.script = c.script;
    EXPECT_FALSE(ModalDialogStack_IsAnyRunning());
    EXPECT_EQ(c.result, d.DoModalIndirect(t.Get(), nullptr));
    EXPECT_EQ(QZDLG_MODAL, d.Mode());
    EXPECT_EQ(nullptr, d.Window());
    EXPECT_FALSE(ModalDialogStack_IsAnyRunning());
  }
}

TEST(ToolkitDialog, PlainDialogIsEndedOnlyByDestroying) {
  const MemoryTemplate t(WS_POPUP);
  CQzDialog d;
  ASSERT_EQ(S_OK, d.CreateIndirect(t.Get(), nullptr, 42));
  EXPECT_EQ(42, GetWindowLongPtrW(d.Window(), GWLP_ID));
  EXPECT_EQ(-1, d.TemplateId());
  EXPECT_FALSE(d.End(d.Window(), 1));
  SendMessageW(d.Window(), WM_COMMAND, IDOK, 0);
  EXPECT_NE(nullptr, d.Window());
  d.Destroy();
  EXPECT_EQ(nullptr, d.Window());
  EXPECT_EQ(E_INVALIDARG, d.CreateIndirect(nullptr, nullptr, 0));
  EXPECT_EQ(QZ_E_NODIALOG, d.Create(0x7ABC, nullptr, 0));
}

TEST(ToolkitDialog, ModelessLoopRunsUntilItsEndMessageIsTaken) {
  ToolkitClass cls;
  Recorder owner;
  ASSERT_EQ(S_OK, owner.Create(0, kClassName, L"", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr));
  const MemoryTemplate t;
  ScriptedDialog d;
  d.script = {Post(WM_APP)};
  EXPECT_EQ(S_OK, d.RunModelessIndirect(t.Get(), owner.Window(), nullptr));
  EXPECT_EQ(1, d.endCalls);
  EXPECT_EQ(1, d.afterEnd);  // the loop went on after End until message 1563 came
  EXPECT_TRUE(d.EndRequested());
  EXPECT_EQ(nullptr, d.Window());
  EXPECT_TRUE(IsWindowEnabled(owner.Window()));
  owner.Destroy();
}

// Thousands of windows, controls and dialogs made and destroyed leave the
// process with the GDI and USER objects it had before.
TEST(ToolkitLifetime, WindowsAndDialogsFreeEverything) {
  ToolkitClass cls;
  const MemoryTemplate t;
  const DWORD gdiBefore = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  const DWORD userBefore = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
  constexpr int kRounds = 1000;  // three windows each
  int windows = 0;
  for (int i = 0; i < kRounds; ++i) {
    Recorder parent;
    ASSERT_EQ(S_OK, parent.Create(0, kClassName, L"", WS_OVERLAPPEDWINDOW, 0, 0, 80, 60, nullptr, nullptr)) << i;
    CQzCtl edit;
    ASSERT_EQ(S_OK, edit.CreateEx(L"Edit", L"x", WS_CHILD, 0, 0, 0, 20, 10, parent.Window(), nullptr, nullptr));
    CQzDialog child;
    ASSERT_EQ(S_OK, child.CreateIndirect(t.Get(), parent.Window(), 7)) << i;
    windows += IsWindow(child.Window()) ? 1 : 0;
    child.Destroy();
    parent.Destroy();
    EXPECT_EQ(nullptr, edit.Window());
    if (i % 20 == 0) {
      ScriptedDialog modal;
      modal.script = {Post(WM_COMMAND, IDOK)};
      ASSERT_EQ(IDOK, modal.DoModalIndirect(t.Get(), nullptr));
    }
  }
  EXPECT_EQ(kRounds, windows);
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  EXPECT_EQ(gdiBefore, GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS));
  EXPECT_EQ(userBefore, GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS));
}

}  // namespace
