/*
 * Answers the video service calls without rendering, queueing or caching: creation and both Init
 * calls return E_NOTIMPL, and the service object and renderer are null, which callers have to test
 * for.
 */
#include "video/renderservices.h"

struct CVideoServices::Job {};

CVideoServices::CVideoServices() = default;
CVideoServices::~CVideoServices() { Shutdown(); }
HRESULT CVideoServices::Init() { return E_NOTIMPL; }
HRESULT CVideoServices::InitWithOps(const RendererSubFrameOps*) { return E_NOTIMPL; }
IQzReadVideoStream* CVideoServices::GetClipboardStream() { return nullptr; }
void CVideoServices::SetTrackCacheSize(int32_t, int32_t, int32_t) {}
void CVideoServices::ConfigureThreads(int32_t, int32_t) {}
void CVideoServices::SetThreadCount(int32_t) {}
int32_t CVideoServices::GetThreadCount() { return threadCount_; }
CRenderer* CVideoServices::AcquireRenderer(const RendererSettings&) { return nullptr; }
int32_t CVideoServices::AddRendererUse(CRenderer*, int32_t) { return -1; }
void CVideoServices::QueueRender(CRenderer*, const VideoFrameRequest&) {}
// Agrees with FindFrame, which finds no frame for any hash, so each request counts as still to be
// rendered.
bool CVideoServices::NeedsRender(CRenderer*, const VideoFrameRequest&) { return true; }
HRESULT CVideoServices::FindFrame(IHash*, CImageBuffer** out) {
  // Cleared so that the caller is not left with an old pointer beside kFrameNotFound.
  if (out) *out = nullptr;
  return kFrameNotFound;
}
int32_t CVideoServices::GetLookAheadCount() { return 0; }
void CVideoServices::Shutdown() {}

HRESULT CreateVideoServices() { return E_NOTIMPL; }
CVideoServices* GetVideoServices() { return nullptr; }
void ShutdownVideoServices() {}
void DestroyVideoServices() {}
// Success here does not mean that a service object exists; GetVideoServices still returns null.
HRESULT VideoServices_Start() { return S_OK; }
void VideoServices_Stop() {}
void VideoServices_ApplyPreferences(bool) {}
