#include "kernel/fileio/dvcodecservice.h"

#include <atomic>

namespace {
std::atomic<IQzDVCodecService*> g_service{nullptr};
}  // namespace

void QzFio_SetDVCodecService(IQzDVCodecService* service) { g_service.store(service); }
IQzDVCodecService* QzFio_GetDVCodecService() { return g_service.load(); }
