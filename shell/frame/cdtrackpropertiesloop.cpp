/*
 * Runs the CD track properties dialog in the program's own modal loop, registered as the current
 * modeless dialog meanwhile.
 */
#include "shell/frame/cdtrackpropertiesloop.h"

#include "disc/cdtrackproperties.h"
#include "shell/frame/mainloop.h"
#include "shell/frame/modalloop.h"

namespace {

class ProgramCdTrackLoop final : public ICdTrackPropertiesLoop {
 public:
  void Run(HWND dialog, HWND owner) override {
    const HWND previous = App_GetModelessDialog();
    App_SetModelessDialog(dialog);
    App_RunModalLoop(dialog, FALSE, FALSE, nullptr, nullptr, owner);
    // Puts back the dialog registered before, so that nested dialogs work.
    App_SetModelessDialog(previous);
  }
};

ProgramCdTrackLoop g_cdTrackLoop;

}  // namespace

ICdTrackPropertiesLoop* CdTrackPropertiesLoop_Service() { return &g_cdTrackLoop; }
