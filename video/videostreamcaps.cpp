#include "video/videostreamcaps.h"

namespace {
VideoSourceCapabilities g_query;
constexpr DWORD kCanCopyPart = 0x10;
}  // namespace

BOOL VideoEngine_CanCopyStreamPart(MediaStream* stream) {
  if (!stream || !g_query) return FALSE;
  DWORD capabilities = 0;
  if (FAILED(g_query(stream, &capabilities))) return FALSE;
  return (capabilities & kCanCopyPart) != 0;
}

void VideoStream_SetCapabilityQuery(VideoSourceCapabilities query) { g_query = query; }
