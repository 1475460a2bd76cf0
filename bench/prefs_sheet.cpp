// The Preferences sheet's speed as a user feels it: the sheet opened (until
// its first page is up and the sheet's message loop runs), each page shown the
// first time and again, and one keystroke of the Internal page's filter over
// every named preference (the list refilled). Medians of several opens (of
// the first showing also page by page), on the program's own dialogs and
// strings.
// Usage: prefs_sheet.exe [opens]
#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <algorithm>
#include <cstdio>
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

double Ms(double from) { return (bench::WallSeconds() - from) * 1000.0; }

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
      const double start = bench::WallSeconds();
      PropSheet_SetCurSel(sheet, nullptr, i);
      UpdateWindow(sheet);
      (pass == 0 ? run.firstShow : run.againShow).push_back(Ms(start));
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
  const int opens = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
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
    run.calledAt = bench::WallSeconds();
    PrefsSheet_Show(nullptr, live.get(), 0);
    SetShift(false);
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
  return 0;
}
