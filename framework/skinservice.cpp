#include "framework/skinservice.h"

#include <atomic>

namespace {
std::atomic<IQzSkinService*> g_service{nullptr};
}  // namespace

IQzSkinService* QzSkinService_Install(IQzSkinService* service) { return g_service.exchange(service); }

IQzSkinService* QzSkinService_Get() { return g_service.load(); }
