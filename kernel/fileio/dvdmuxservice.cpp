#include "kernel/fileio/dvdmuxservice.h"

#include "kernel/base/qzservice.h"

namespace {
// No quiet multiplexer: without one a DVD template's render answers QZ_E_NOCODEC.
QzService<IQzDvdMuxService> g_dvdMux;
}  // namespace

void QzFio_InstallDvdMux(IQzDvdMuxService* service) { g_dvdMux.Install(service); }
IQzDvdMuxService* QzFio_GetDvdMuxService() { return g_dvdMux.Installed(); }
