// The Preferences sheet's speed as a user feels it: the sheet opened (until
// its first page is up and the sheet's message loop runs), each page shown the
// first time and again, and one keystroke of the Internal page's filter over
// every named preference (the list refilled). Medians of several opens (of
// the first showing also page by page), on the program's own dialogs and
// strings. With --phases, the first showing of each page is split into the
// making of its windows (by window class), the page's own initialisation and
// the first paint, timed through window hooks on the first open (the hooks
// add their own cost, so those figures are for comparing parts, not goals);
// each showing is marked for a trace of the requests to Wine's server
// (wineserver -d1, or WINEDEBUG=+debugstr: a request is a round trip, the
// main cost).
// --marks: the marks alone, without the hooks (and their own requests).
// Usage: prefs_sheet.exe [opens] [--phases | --marks]
#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/benchutil.h"
#include "framework/appprefs.h"
#include "prefs/pages/prefsids.h"
#include "prefs/prefsheet.h"
#include "prefs/table/prefstable.h"
#include "prefs/validate/appprefsvalidate.h"

namespace {

constexpr double kOpenGoalMs = 250, kSwitchGoalMs = 50, kFilterGoalMs = 30;
constexpr UINT_PTR kTimerId = 1;
const wchar_t kFilterKeys[] = L"path";

struct Run {
  double calledAt = 0;
  double openMs = -1;
  std::vector<double> firstShow, againShow;
  std::vector<std::wstring> titles;  // of the pages shown, in the order of firstShow
  std::vector<double> filterKeys;
  bool done = false;
};
Run* g_run = nullptr;
bool g_marks = false;  // each showing marked for a trace of the server's requests

double Ms(double from) { return (bench::WallSeconds() - from) * 1000.0; }

// Where one first showing of a page goes, gathered by the hooks.
struct Phases {
  std::map<std::wstring, double> createMs;  // by window class: from its creation to the next window's
  std::map<std::wstring, int> created;
  double initMs = 0;   // WM_INITDIALOG of the page
  double paintMs = 0;  // WM_PAINT, WM_ERASEBKGND, WM_NCPAINT and what they send
  double otherMs = 0;  // the rest of the showing
  double totalMs = 0;
};

struct PhaseHooks {
  bool on = false;
  HHOOK cbt = nullptr, call = nullptr, ret = nullptr;
  Phases* phases = nullptr;
  std::wstring lastClass;
  double lastCreate = 0;
  int depth = 0;  // paints and initialisations nest: only the outermost counts
  double outerStart = 0;
  UINT outerMessage = 0;
} g_hooks;

bool IsTimedMessage(UINT message) {
  return message == WM_INITDIALOG || message == WM_PAINT || message == WM_ERASEBKGND || message == WM_NCPAINT;
}

void CloseCreation() {
  if (!g_hooks.phases || g_hooks.lastClass.empty()) return;
  g_hooks.phases->createMs[g_hooks.lastClass] += Ms(g_hooks.lastCreate);
  g_hooks.lastClass.clear();
}

LRESULT CALLBACK CbtHook(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND && g_hooks.phases) {
    CloseCreation();
    wchar_t name[64] = {};
    GetClassNameW(reinterpret_cast<HWND>(wParam), name, 64);
    g_hooks.lastClass = name;
    g_hooks.lastCreate = bench::WallSeconds();
    ++g_hooks.phases->created[name];
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK CallHook(int code, WPARAM wParam, LPARAM lParam) {
  const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
  if (code == HC_ACTION && g_hooks.phases && IsTimedMessage(message->message) && g_hooks.depth++ == 0) {
    if (message->message == WM_INITDIALOG) CloseCreation();
    g_hooks.outerStart = bench::WallSeconds();
    g_hooks.outerMessage = message->message;
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK ReturnHook(int code, WPARAM wParam, LPARAM lParam) {
  const auto* message = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
  if (code == HC_ACTION && g_hooks.phases && IsTimedMessage(message->message) && g_hooks.depth > 0 && --g_hooks.depth == 0) {
    (g_hooks.outerMessage == WM_INITDIALOG ? g_hooks.phases->initMs : g_hooks.phases->paintMs) += Ms(g_hooks.outerStart);
    // What the dialog made before its initialisation is counted; what follows is not a creation.
    g_hooks.lastClass.clear();
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

void HookPhases() {
  const DWORD thread = GetCurrentThreadId();
  g_hooks.cbt = SetWindowsHookExW(WH_CBT, CbtHook, nullptr, thread);
  g_hooks.call = SetWindowsHookExW(WH_CALLWNDPROC, CallHook, nullptr, thread);
  g_hooks.ret = SetWindowsHookExW(WH_CALLWNDPROCRET, ReturnHook, nullptr, thread);
}

void UnhookPhases() {
  for (HHOOK* hook : {&g_hooks.cbt, &g_hooks.call, &g_hooks.ret}) {
    if (*hook) UnhookWindowsHookEx(*hook);
    *hook = nullptr;
  }
}

std::vector<Phases> g_pagePhases;

void SetShift(bool down) {
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  keys[VK_SHIFT] = keys[VK_LSHIFT] = down ? 0x80 : 0;
  SetKeyboardState(keys);
}

// Runs once the sheet's own message loop dispatches: the sheet is up.
void CALLBACK OnSheetRunning(HWND, UINT, UINT_PTR, DWORD) {
  KillTimer(nullptr, kTimerId);
  Run& run = *g_run;
  HWND sheet = PrefsSheet_OpenSheet();
  if (!sheet) return;
  run.openMs = Ms(run.calledAt);
  HWND tabs = PropSheet_GetTabControl(sheet);
  const int pages = tabs ? TabCtrl_GetItemCount(tabs) : 0;
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 1; i < pages; ++i) {
      Phases phases;
      const bool timed = pass == 0 && g_hooks.on;
      if (timed) g_hooks.phases = &phases;
      // Marks for a trace of the window server's requests: the debug output
      // (WINEDEBUG=+debugstr) and a global atom looked up by name, which the
      // server's own trace (wineserver -d1) shows as find_atom.
      if (g_marks) {
        OutputDebugStringA(pass == 0 ? "prefs-bench: first show\n" : "prefs-bench: shown again\n");
        GlobalFindAtomW(pass == 0 ? L"prefs-bench first show" : L"prefs-bench shown again");
      }
      const double start = bench::WallSeconds();
      PropSheet_SetCurSel(sheet, nullptr, i);
      UpdateWindow(sheet);
      (pass == 0 ? run.firstShow : run.againShow).push_back(Ms(start));
      if (timed) {
        CloseCreation();
        g_hooks.phases = nullptr;
        phases.totalMs = run.firstShow.back();
        double made = 0;
        for (const auto& [name, ms] : phases.createMs) made += ms;
        phases.otherMs = phases.totalMs - made - phases.initMs - phases.paintMs;
        g_pagePhases.push_back(phases);
      }
      if (pass == 0) {
        wchar_t title[64] = {};
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = title;
        item.cchTextMax = 64;
        TabCtrl_GetItem(tabs, i, &item);
        run.titles.emplace_back(title);
      }
    }
  }
  // The Internal page is the last tab; its filter takes the keys one by one.
  PropSheet_SetCurSel(sheet, nullptr, pages - 1);
  HWND page = PropSheet_GetCurrentPageHwnd(sheet);
  HWND filter = page ? GetDlgItem(page, IDC_PREFS_FILTER) : nullptr;
  if (filter) {
    wchar_t typed[16] = {};
    for (size_t k = 0; kFilterKeys[k]; ++k) {
      typed[k] = kFilterKeys[k];
      const double start = bench::WallSeconds();
      SetWindowTextW(filter, typed);  // EN_CHANGE: the page refills its rows
      UpdateWindow(page);
      run.filterKeys.push_back(Ms(start));
    }
  }
  run.done = true;
  PostMessageW(sheet, WM_COMMAND, IDCANCEL, 0);
}

double Median(std::vector<double> values) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double Worst(const std::vector<double>& values) { return values.empty() ? -1 : *std::max_element(values.begin(), values.end()); }

}  // namespace

int main(int argc, char** argv) {
  int opens = 5;
  for (int a = 1; a < argc; ++a) {
    if (std::strcmp(argv[a], "--phases") == 0) {
      g_hooks.on = g_marks = true;
    } else if (std::strcmp(argv[a], "--marks") == 0) {
      g_marks = true;  // the marks without the hooks: the requests as a user's showing makes them
    } else {
      opens = std::max(1, std::atoi(argv[a]));
    }
  }
  if (g_marks) opens = 1;  // the hooks' cost would colour the medians, the marks' trace be too long
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  auto live = std::make_unique<AppPrefs>(AppPrefs_Defaults());
  AppPrefs_Validate(live.get());
  std::vector<double> open, first, again, keys;
  std::vector<std::wstring> titles;
  std::vector<std::vector<double>> firstByPage;
  for (int i = 0; i < opens; ++i) {
    Run run;
    g_run = &run;
    SetShift(true);  // the Internal page is in the sheet
    SetTimer(nullptr, kTimerId, USER_TIMER_MINIMUM, &OnSheetRunning);
    if (g_hooks.on) HookPhases();
    run.calledAt = bench::WallSeconds();
    PrefsSheet_Show(nullptr, live.get(), 0);
    SetShift(false);
    UnhookPhases();
    if (!run.done) {
      std::printf("the sheet did not open\n");
      return 1;
    }
    open.push_back(run.openMs);
    // The first open of the process builds every page the first time; later ones again.
    first.insert(first.end(), run.firstShow.begin(), run.firstShow.end());
    again.insert(again.end(), run.againShow.begin(), run.againShow.end());
    keys.insert(keys.end(), run.filterKeys.begin(), run.filterKeys.end());
    if (titles.empty()) {
      titles = run.titles;
      firstByPage.resize(titles.size());
    }
    for (size_t p = 0; p < run.firstShow.size() && p < firstByPage.size(); ++p) firstByPage[p].push_back(run.firstShow[p]);
    if (i == 0) std::printf("first open (cold): %.1f ms\n", run.openMs);
  }
  int named = 0;
  for (int i = 0; i < AppPrefs_TableSize(); ++i) named += AppPrefs_Table()[i].name ? 1 : 0;
  std::printf("%d opens, %d named preferences on the Internal page\n",
              opens, named);
  std::printf("%-40s median %8.1f ms  worst %8.1f ms  goal %.0f ms\n", "sheet open", Median(open), Worst(open), kOpenGoalMs);
  std::printf("%-40s median %8.1f ms  worst %8.1f ms  goal %.0f ms\n", "page shown the first time", Median(first), Worst(first),
              kSwitchGoalMs);
  for (size_t p = 0; p < titles.size(); ++p) {
    std::printf("  %-38ls median %8.1f ms  worst %8.1f ms\n", titles[p].c_str(), Median(firstByPage[p]), Worst(firstByPage[p]));
  }
  std::printf("%-40s median %8.1f ms  worst %8.1f ms  goal %.0f ms\n", "page shown again", Median(again), Worst(again),
              kSwitchGoalMs);
  std::printf("%-40s median %8.1f ms  worst %8.1f ms  goal %.0f ms\n", "one filter keystroke", Median(keys), Worst(keys),
              kFilterGoalMs);
  if (g_hooks.on) {
    std::printf("\nfirst showing by phase (with the hooks' cost), ms:\n");
    for (size_t p = 0; p < g_pagePhases.size() && p < titles.size(); ++p) {
      const Phases& ph = g_pagePhases[p];
      double made = 0;
      int windows = 0;
      for (const auto& [name, ms] : ph.createMs) made += ms;
      for (const auto& [name, count] : ph.created) windows += count;
      std::printf("  %-34ls total %6.1f  windows %3d made %6.1f  init %5.1f  paint %5.1f  rest %5.1f\n", titles[p].c_str(),
                  ph.totalMs, windows, made, ph.initMs, ph.paintMs, ph.otherMs);
      for (const auto& [name, ms] : ph.createMs) {
        std::printf("      %-30ls %3d made in %6.2f ms (%.2f each)\n", name.c_str(), ph.created.at(name), ms,
                    ms / ph.created.at(name));
      }
    }
  }
  return 0;
}
