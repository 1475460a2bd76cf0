#include "kernel/fileio/mpeg2codecservice.h"

#include "kernel/base/qzservice.h"

namespace {
// No quiet codec: without one installed the MPEG-2 class answers QZ_E_NOCODEC.
QzService<IQzMpeg2CodecService> g_mpeg2CodecServiceService;
}  // namespace

void QzFio_InstallMpeg2Codec(IQzMpeg2CodecService* service) { g_mpeg2CodecServiceService.Install(service); }
IQzMpeg2CodecService* QzFio_GetMpeg2CodecService() { return g_mpeg2CodecServiceService.Installed(); }
