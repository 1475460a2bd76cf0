// A render's use of the project's active video context: from the making of
// a video stream to the end of the request, the context has the output's
// frame size, frame rate, pixel aspect and field order (the project's pixel
// format, compositing gamma, rotation and stereoscopic mode stay), and the
// Video Preview of the project follows it; the end of the last render gives
// the context, and the preview, the project's own format again, also after
// a failed or cancelled render. Nestable (a stream per view, requests
// queued behind one another). GUI thread. A request stretched to its frame
// gives the context the pixel aspect that makes the output's frame the
// project's shape: the project's picture fills it, squeezed or widened, with
// no bars of its own.
#pragma once

#include <windows.h>

#include <cstdint>

struct QZPROJECT;
struct RenderRequest;

// Puts the request's output format into the active context; the request
// counts the hold, which Render_EndVideoContexts (or Render_FreeRequest)
// ends.
HRESULT Render_BeginVideoContext(QZPROJECT* project, RenderRequest* request);
// Ends every hold the request took.
void Render_EndVideoContexts(RenderRequest* request);
// The pixel aspect the request's frames are made at: the output's, or for a
// request stretched to its frame the one that gives the output's frame the
// project's display aspect (the file keeps the output's). 0 for no request.
double Render_FramePixelAspect(QZPROJECT* project, const RenderRequest* request);

// What shows a project's frames takes its active context's format again
// and shows the frames a render makes (the Video Preview's; start-up
// installs it, null takes it back, and with none installed nothing follows).
// Returns the one it replaces.
struct IRenderPreviewFollower {
  virtual void FollowProjectFormat(QZPROJECT* project) = 0;
  // The render's thread: a frame made (uncompressed RGB of `header`, rows
  // bottom-up; `last` the render's last), and the end of a render's frames.
  virtual void ShowRenderedFrame(int64_t frame, const BITMAPINFOHEADER& header, const void* pixels, bool last) = 0;
  virtual void EndRenderedFrames() = 0;

 protected:
  ~IRenderPreviewFollower() = default;
};
IRenderPreviewFollower* Render_InstallPreviewFollower(IRenderPreviewFollower* follower);
// Hand a render's frame, and its end, to the installed follower (nothing
// without one).
void Render_ShowRenderedFrame(int64_t frame, const BITMAPINFOHEADER& header, const void* pixels, bool last);
void Render_EndRenderedFrames();
