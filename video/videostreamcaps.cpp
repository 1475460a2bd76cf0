/*
 * Asks a replaceable query for a stream's capability word and tests one bit, with a null stream or
 * a failed query counting as FALSE.
 */
#include "video/videostreamcaps.h"

#include "kernel/base/qzservice.h"

namespace {
// Without an installed engine no video source can be made (E_NOTIMPL).
class QuietCapabilities final : public IVideoSourceCapabilities {
 public:
  HRESULT Capabilities(MediaStream*, DWORD*) override { return E_NOTIMPL; }
};
QzService<IVideoSourceCapabilities, QuietCapabilities> g_query;
constexpr DWORD kCanCopyPart = 0x10;
}  // namespace

BOOL VideoEngine_CanCopyStreamPart(MediaStream* stream) {
  if (!stream) return FALSE;
  DWORD capabilities = 0;
  if (FAILED(g_query->Capabilities(stream, &capabilities))) return FALSE;
  return (capabilities & kCanCopyPart) != 0;
}

// The interface's protected destructor prevents deletion through this pointer, so the query's
// lifetime stays with the installer.
void VideoStream_InstallCapabilityQuery(IVideoSourceCapabilities* query) { g_query.Install(query); }
