// A property pane's rows as a user edits them: a click on the value opens
// its editor, the typed number and Enter commit it; the spinner's arrows
// step it and Escape withdraws the edit.
#pragma once

#include <string>
#include <vector>

#include "ui/propgrid/propgriddouble.h"
#include "ui/propgrid/propgridnumbereditor.h"
#include "ui/tests/propgridtestkit.h"

struct PropertyPaneDriver {
  explicit PropertyPaneDriver(CQzPropertyCtl* pane) : grid(pane) {}
  CQzPCCH_Double* Number(int id) { return dynamic_cast<CQzPCCH_Double*>(grid->FindItemHandler(nullptr, id, 0)); }
  POINT ValueOf(int id) {
    const RECT& r = grid->FindItem(nullptr, id, 0)->rcValue;
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2 - grid->ScrollY()};
  }
  void Type(int id, const std::wstring& text) {
    HWND edit = nullptr;
    app.Play({
        [&] {
          const POINT p = ValueOf(id);
          PostClick(grid->Window(), p.x, p.y);
        },
        [&] {
          ASSERT_NE(Number(id)->Popup(), nullptr) << id;
          edit = Number(id)->Popup()->Edit();
          PostKey(edit, VK_DELETE);
          PostText(edit, text);
        },
        [&] { PostKey(edit, VK_RETURN); },
    });
  }
  // Spins the value `steps` times (up, or down when negative), then presses
  // Enter (or Escape when withdrawing); `during` is the value before the key.
  void Spin(int id, int steps, bool withdraw, double* during) {
    std::vector<ScriptApp::Step> script{[&] {
      const POINT p = ValueOf(id);
      PostClick(grid->Window(), p.x, p.y);
    }};
    const int count = steps < 0 ? -steps : steps;
    for (int i = 0; i < count; ++i)
      script.push_back([&, steps] {
        HWND spinner = Number(id)->Popup()->Spinner();
        RECT r;
        GetClientRect(spinner, &r);
        PostClick(spinner, r.right / 2, steps > 0 ? r.bottom / 4 : r.bottom * 3 / 4);
      });
    script.push_back([&, during, withdraw] {
      *during = Number(id)->Value();
      PostKeyToFocus(withdraw ? VK_ESCAPE : VK_RETURN);
    });
    app.Play(std::move(script));
  }
  // Closes `window` while a box over the open editor runs a loop of its own
  // (not the editor's, as a message box's is): the closes that reached the
  // window before that loop found nothing more to do, `most` at the utmost.
  static int CloseUnderABox(HWND window, int most) {
    PostMessageW(window, WM_CLOSE, 0, 0);
    int closes = 0;
    MSG m;
    while (closes < most && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_CLOSE && m.hwnd == window) ++closes;
      DispatchMessageW(&m);
    }
    return closes;
  }
  ScriptApp app;
  CQzPropertyCtl* grid;
};
