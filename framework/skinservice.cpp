#include "framework/skinservice.h"

#include "kernel/base/qzservice.h"

namespace {
QzService<IQzSkinService> g_service;  // none: the framework draws unskinned
}  // namespace

IQzSkinService* QzSkinService_Install(IQzSkinService* service) { return g_service.Install(service); }

IQzSkinService* QzSkinService_Get() { return g_service.Installed(); }
