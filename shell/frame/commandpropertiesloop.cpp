#include "shell/frame/commandpropertiesloop.h"

#include "render/cmdtemplates/commandpropertiesdlg.h"
#include "shell/frame/mainloop.h"
#include "shell/frame/modalloop.h"

namespace {

class ProgramCommandPropertiesLoop final : public ICommandPropertiesLoop {
 public:
  void Run(HWND dialog, HWND owner) override {
    const HWND previous = App_GetModelessDialog();
    App_SetModelessDialog(dialog);
    App_RunModalLoop(dialog, FALSE, FALSE, nullptr, nullptr, owner);
    App_SetModelessDialog(previous);
  }
};

ProgramCommandPropertiesLoop g_commandPropertiesLoop;

}  // namespace

ICommandPropertiesLoop* CommandPropertiesLoop_Service() { return &g_commandPropertiesLoop; }
