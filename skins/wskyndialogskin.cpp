#include "skins/wskyndialogskin.h"

#include <new>

#include "skins/wskyndialoghandler.h"
#include "skins/wskynlook.h"
#include "skins/wskynmanager.h"

namespace {

class DialogSkin final : public IQzDialogSkin {
 public:
  INT_PTR DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    return handler_.DialogProc(Manager(), window, message, wParam, lParam);
  }
  BOOL HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    CQzWSkynManager* manager = Manager();
    return manager ? handler_.HandleMessage(manager, window, message, wParam, lParam, result) : FALSE;
  }
  void FindControls(HWND window) override {
    if (CQzWSkynManager* manager = Manager()) handler_.Attach(manager, window);
    else handler_.DetachAll();
  }

 private:
  static CQzWSkynManager* Manager() {
    CQzWSkynManager* manager = WSkyn_SkinLook()->Manager();
    return manager && manager->IsStarted() ? manager : nullptr;
  }
  CQzWSkynDialogHandler handler_;
};

class DialogSkinService final : public IQzDialogSkinService {
 public:
  IQzDialogSkin* CreateDialogSkin() override { return new (std::nothrow) DialogSkin(); }
};

}  // namespace

IQzDialogSkinService* WSkyn_DialogSkinService() {
  static DialogSkinService service;
  return &service;
}
