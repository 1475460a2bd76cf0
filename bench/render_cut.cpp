// Render speed at a cut between two events of one H.264 file, against one
// event of the same file: a project of one video track rendered through the
// render core (all threads) to a template of the writers. Layout "one" plays
// the file from its start for the whole length; layout "cut" plays it from
// its start for the first half and, from the middle on, a second event of
// the same file from --second-from seconds of the media (so the two events
// read two places of one file); layout "fade" overlaps the two by a second
// either side of the middle, cross-faded, so that both are read for the
// same frames. Prints frames a second of wall time (from
// the request to the closed file) and what the system decoder did: the
// seeks and the pictures it decoded, per frame rendered.
// Usage: render_cut FILE OUT --layout one|cut|fade --template NAME --width W --height H --seconds S
//        [--second-from S] [--serial] [--render-threads N]
#include <windows.h>
#include <objbase.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/renderbench.h"
#include "dv/filecodecservice.h"
#include "framework/appprefs.h"
#include "kernel/fileio/dvcodecservice.h"
#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/fileio/systemdecoders/mfvideocursor.h"
#include "media/medialist.h"
#include "model/core/compositing.h"
#include "model/core/event.h"
#include "model/core/playbacksegments.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/projectlength.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/takeedit.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/mixer/audioproperties.h"
#include "model/video/videocontext.h"
#include "render/rendercore.h"
#include "shell/startup/programservices.h"
#include "video/compositing/framescenebuilder.h"
#include "video/frames/renderservices.h"

namespace {

using namespace renderbench;

double Seconds(const LARGE_INTEGER& since) {
  LARGE_INTEGER now{}, f{};
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&f);
  return double(now.QuadPart - since.QuadPart) / double(f.QuadPart);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: render_cut FILE OUT --layout one|cut|fade --template NAME --width W --height H --seconds S\n");
    return 2;
  }
  std::wstring templ = L"HD 1080-25p Motion JPEG";
  std::string layout = "cut";
  int width = 1920, height = 1080;
  double seconds = 20, secondFrom = 5, rate = 25;
  bool serial = false;
  for (int i = 3; i < argc; ++i) {
    if (!strcmp(argv[i], "--serial")) {
      serial = true;
      continue;
    }
    if (i + 1 >= argc) break;
    const char* value = argv[++i];
    if (!strcmp(argv[i - 1], "--render-threads")) g_appPrefs.video.maxRenderThreads = atoi(value);
    else if (!strcmp(argv[i - 1], "--template")) templ = Wide(value);
    else if (!strcmp(argv[i - 1], "--layout")) layout = value;
    else if (!strcmp(argv[i - 1], "--width")) width = atoi(value);
    else if (!strcmp(argv[i - 1], "--height")) height = atoi(value);
    else if (!strcmp(argv[i - 1], "--seconds")) seconds = atof(value);
    else if (!strcmp(argv[i - 1], "--second-from")) secondFrom = atof(value);
  }
  if (layout != "one" && layout != "cut" && layout != "fade") {
    fprintf(stderr, "--layout is one, cut or fade\n");
    return 2;
  }
  RenderServices services(serial);
  if (!services.Started()) return 1;
  QZPROJECT* project = Project_Create(TRUE, 0);
  project->audioProps->sampleRate = 48000;
  SetVideoFormat(project, width, height, rate, 1.0, QZFIELDWORD_PROGRESSIVE);
  QZTRACK* video = nullptr;
  Project_AddTrack(&video, project, QZTRACK_VIDEO, -1, L"Pictures", FALSE);
  const std::wstring file = Wide(argv[1]);
  const int64_t length = int64_t(seconds * kSecond), half = length / 2;
  // "fade" overlaps the two events by a second either side of the middle.
  const int64_t overlap = layout == "fade" ? kSecond : 0;
  if (overlap) g_appPrefs.autoCrossfade = 1;
  const bool built = layout == "one" ? AddClip(project, video, file, 0, length, 0)
                                     : AddClip(project, video, file, 0, half + overlap, 0) &&
                                           AddClip(project, video, file, half - overlap, length - half + overlap,
                                                   int64_t(secondFrom * kSecond) - overlap);
  if (!built) return 1;
  Track_RebuildPlaybackSegments(video, FALSE, FALSE);
  Project_UpdateCompositingHierarchy(project);
  Project_UpdateLength(project, TRUE, TRUE);

  RenderTarget target;
  RenderTarget_Init(&target);
  HRESULT hr = RenderTarget_ForPath(&target, project, Wide(argv[2]).c_str(), templ.c_str());
  if (FAILED(hr)) {
    fprintf(stderr, "no template: 0x%08lx\n", static_cast<unsigned long>(hr));
    return 1;
  }
  target.format->width = width;
  target.format->height = height;
  const int64_t seeks = QzMfVideoCursor_SeekCount(), decoded = QzMfVideoCursor_DecodedCount();
  LARGE_INTEGER start{};
  QueryPerformanceCounter(&start);
  RenderRequest* request = new RenderRequest{};
  hr = Render_BuildRequest(project, &target, request);
  if (hr == S_OK) hr = Render_CreateStreams(project, request);
  if (hr == S_OK) hr = Render_RunWriter(request, nullptr);
  Render_FreeRequest(request);
  delete request;
  const double whole = Seconds(start);
  RenderTarget_Free(&target);
  const double frames = std::floor(seconds * rate + 0.5);
  const int64_t madeSeeks = QzMfVideoCursor_SeekCount() - seeks;
  const int64_t madePictures = QzMfVideoCursor_DecodedCount() - decoded;
  printf("render_cut %s%s %ls %dx%d %.0f frames: %s, %.2f s, %.1f fps; decoder: %lld seeks, %lld pictures "
         "(%.2f a frame)\n",
         layout.c_str(), serial ? " (serial)" : "", templ.c_str(), width, height, frames, SUCCEEDED(hr) ? "ok" : "FAILED",
         whole, frames / whole, static_cast<long long>(madeSeeks), static_cast<long long>(madePictures),
         double(madePictures) / frames);
  if (FAILED(hr)) fprintf(stderr, "render failed: 0x%08lx\n", static_cast<unsigned long>(hr));
  Project_Destroy(project, TRUE, TRUE);
  return SUCCEEDED(hr) ? 0 : 1;
}
