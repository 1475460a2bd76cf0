#include "framework/skinservice.h"

#include "kernel/base/qzservice.h"

namespace {
QzService<IQzSkinService> g_service;  // none: the framework draws unskinned
}  // namespace

IQzSkinService* QzSkinService_Install(IQzSkinService* service) { return g_service.Install(service); }

IQzSkinService* QzSkinService_Get() { return g_service.Installed(); }

namespace {
QzService<IQzDialogSkinService> g_dialogService;  // none: dialogs are not skinned
}  // namespace

IQzDialogSkinService* QzDialogSkinService_Install(IQzDialogSkinService* service) {
  return g_dialogService.Install(service);
}

IQzDialogSkinService* QzDialogSkinService_Get() { return g_dialogService.Installed(); }

IQzDialogSkin* QzDialogSkin_Create() {
  IQzDialogSkinService* service = g_dialogService.Installed();
  // Null covers both no service and a service that made no skin; the caller simply goes unskinned.
  return service ? service->CreateDialogSkin() : nullptr;
}
