#include "kernel/fileio/dvcodecservice.h"

#include "kernel/base/qzservice.h"

namespace {
// No quiet codec: without one installed the readers answer QZ_E_NOCODEC.
QzService<IQzDVCodecService> g_service;
}  // namespace

void QzFio_InstallDVCodec(IQzDVCodecService* service) { g_service.Install(service); }
IQzDVCodecService* QzFio_GetDVCodecService() { return g_service.Installed(); }
