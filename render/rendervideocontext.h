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
// (the Video Preview's; start-up installs it, null takes it back, and with
// none installed nothing follows). Returns the one it replaces.
struct IRenderPreviewFollower {
  virtual void FollowProjectFormat(QZPROJECT* project) = 0;

 protected:
  ~IRenderPreviewFollower() = default;
};
IRenderPreviewFollower* Render_InstallPreviewFollower(IRenderPreviewFollower* follower);
