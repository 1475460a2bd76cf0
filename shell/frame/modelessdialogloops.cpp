#include "shell/frame/modelessdialogloops.h"

#include "disc/cdtrackproperties.h"
#include "render/cmdtemplates/commandpropertiesdlg.h"
#include "shell/frame/mainloop.h"
#include "shell/frame/modalloop.h"

namespace {

// One loop answers every dialog that asks for it: each asks with its own
// interface, and they ask the same.
class ProgramModelessDialogLoop final : public ICommandPropertiesLoop, public ICdTrackPropertiesLoop {
 public:
  void Run(HWND dialog, HWND owner) override {
    const HWND previous = App_GetModelessDialog();
    App_SetModelessDialog(dialog);
    App_RunModalLoop(dialog, FALSE, FALSE, nullptr, nullptr, owner);
    App_SetModelessDialog(previous);
  }
};

ProgramModelessDialogLoop g_modelessDialogLoop;

}  // namespace

ICommandPropertiesLoop* CommandPropertiesLoop_Service() { return &g_modelessDialogLoop; }
ICdTrackPropertiesLoop* CdTrackPropertiesLoop_Service() { return &g_modelessDialogLoop; }
