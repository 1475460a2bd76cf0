/*
 * Sets the system wait cursor and returns the one it replaced as an untyped pointer, which Restore
 * takes back.
 */
#include "shell/app/waitcursormodelservice.h"

#include <windows.h>

namespace {

class ShellWaitCursor final : public IModelWaitCursor {
 public:
  void* Show() override { return SetCursor(LoadCursorW(nullptr, IDC_WAIT)); }
  void Restore(void* previous) override { SetCursor(static_cast<HCURSOR>(previous)); }
};

}  // namespace

IModelWaitCursor* WaitCursor_ModelService() {
  static ShellWaitCursor cursor;
  return &cursor;
}
