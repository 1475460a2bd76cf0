#include "shell/frame/prefssheetloop.h"

#include <commctrl.h>
#include <prsht.h>

#include "prefs/sheetloop.h"
#include "shell/frame/modalloop.h"

namespace {

// The custom-dialog messages of the modal loop are the sheet's own: it is
// asked whether a message is one of its dialog keys and, after each pass,
// for its current page (none once OK or Cancel ended it).
static_assert(kModalMsgIsDialogMessage == PSM_ISDIALOGMESSAGE);
static_assert(kModalMsgKeepRunning == PSM_GETCURRENTPAGEHWND);

class ProgramSheetLoop final : public IPrefsSheetLoop {
 public:
  int Run(HWND sheet, HWND, HWND focusAfter) override {
    if (!sheet || !IsWindow(sheet)) return -1;
    return App_RunModalLoop(sheet, FALSE, TRUE, nullptr, nullptr, focusAfter) == -1 ? -1 : 0;
  }
};

ProgramSheetLoop g_loop;

}  // namespace

IPrefsSheetLoop* PrefsSheetLoop_Service() { return &g_loop; }
