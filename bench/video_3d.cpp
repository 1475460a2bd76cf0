// A 3-D compositing parent at 1080p: 4 and 16 full-HD layer pictures placed
// in 3-D (turned, staggered in depth, some crossing each other, every other
// one translucent), filed in the layer BSP, walked into the scene graph and
// drawn by the anti-aliased scanline renderer into a 1080p 8-bit frame. One
// thread and all threads; frames per second of the fastest and the median
// frame. Each figure in four ways: the scene made anew every frame (a new
// context: its scene graph, renderer and shaders), the scene kept from frame
// to frame with the layers still (filed once), kept while the layers turn a
// little every frame (filed every frame), and kept and still with the
// layers area sampled (as at high quality).
//
// Usage: video_3d [seconds per figure]
#include <omp.h>
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/benchutil.h"
#include "kernel/dib/qzpixeltype.h"
#include "video/scene3d/scene3d.h"
#include "video/scene3d/shadersupport.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

std::vector<uint8_t> Picture(int seed, double alpha) {
  std::vector<uint8_t> p(static_cast<size_t>(kWidth) * kHeight * 4);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      uint8_t* q = &p[(static_cast<size_t>(y) * kWidth + x) * 4];
      const bool check = ((x / 96) + (y / 96) + seed) & 1;
      q[0] = static_cast<uint8_t>(((x * 255) / kWidth) * alpha);
      q[1] = static_cast<uint8_t>((check ? 200 : 60) * alpha);
      q[2] = static_cast<uint8_t>(((y * 255) / kHeight + seed * 40) % 256 * alpha);
      q[3] = static_cast<uint8_t>(255 * alpha);
    }
  return p;
}

enum class Way { kMadeEveryFrame, kKeptStill, kKeptMoving, kKeptAreaSampled };
const char* const kWayNames[] = {"made every frame", "kept, still", "kept, moving", "kept, area sampled"};

QZMATRIXDP Layout(int i, int count, double extraTurn = 0.0) {
  QZMATRIXDP frame, scale, turn, tilt, move, m;
  Scene3D_FullFrameMatrix(&frame, kWidth, kHeight, 1.0);
  const double s = count <= 4 ? 0.55 : 0.4;
  SceneMatrix_Scale(&scale, s, s, 1);
  SceneMatrix_Rotation(&turn, 1, (i % 2 ? 25.0 : -25.0) * 3.14159265358979 / 180 + extraTurn);
  SceneMatrix_Rotation(&tilt, 0, ((i % 3) - 1) * 10.0 * 3.14159265358979 / 180);
  const int columns = count <= 4 ? 2 : 4;
  const double x = ((i % columns) - (columns - 1) / 2.0) * (count <= 4 ? 1.3 : 0.85);
  const double y = ((i / columns) - ((count + columns - 1) / columns - 1) / 2.0) * (count <= 4 ? 0.9 : 0.55);
  SceneMatrix_Translation(&move, x, y, -0.3 * (i % 3));
  SceneMatrix_Identity(&m);
  for (const QZMATRIXDP* f : {&move, &tilt, &turn, &scale, &frame}) SceneMatrix_Concatenate(&m, &m, f);
  return m;
}

void Run(int count, int threads, double seconds, const std::vector<std::vector<uint8_t>>& pictures, Way way,
         IUnknown* support) {
  std::vector<Scene3DLayer> layers(count);
  for (int i = 0; i < count; ++i) {
    Scene3DLayer& l = layers[i];
    l = Scene3DLayer{};
    l.matrix = Layout(i, count);
    l.pixels = pictures[i % pictures.size()].data();
    l.stride = kWidth * 4;
    l.pixelType = QZPIXEL_BGRA32;
    l.width = kWidth;
    l.height = kHeight;
    l.key = i;
  }
  std::vector<uint8_t> frame(static_cast<size_t>(kWidth) * kHeight * 4);
  const Scene3DTarget target{frame.data(), kWidth, kHeight, kWidth * 4, QZPIXEL_BGRA32, 1.0, FALSE};
  Scene3DContext kept;
  if (way == Way::kKeptAreaSampled) kept.SetAreaSampling(support, TRUE);
  const Scene3DCamera camera = Scene3D_DefaultCamera(0);
  omp_set_num_threads(threads);
  std::vector<double> times;
  HRESULT hr = S_OK;
  int n = 0;
  int32_t polygons = 0;
  auto once = [&]() {
    if (way == Way::kKeptMoving) {
      ++n;
      for (int i = 0; i < count; ++i) layers[i].matrix = Layout(i, count, 0.001 * (n % 50));
    }
    if (way == Way::kMadeEveryFrame) {
      Scene3DContext made;
      const HRESULT result = made.Render(layers.data(), count, camera, nullptr, 0, 1, target);
      polygons = made.FiledPolygons();
      return result;
    }
    const HRESULT result = kept.Render(layers.data(), count, camera, nullptr, 0, 1, target);
    polygons = kept.FiledPolygons();
    return result;
  };
  for (int i = 0; i < 2; ++i) hr = once();
  const double start = bench::WallSeconds();
  do {
    const double t0 = bench::WallSeconds();
    hr = once();
    times.push_back(bench::WallSeconds() - t0);
  } while (bench::WallSeconds() - start < seconds || times.size() < 5);
  std::sort(times.begin(), times.end());
  std::printf("3-D parent %2d layers 1080p %2d thread%s %-19s %7.1f fps best  %7.1f fps median  (%d polygons, hr %08lx)\n",
              count, threads, threads == 1 ? " " : "s", kWayNames[static_cast<int>(way)], 1.0 / times.front(),
              1.0 / times[times.size() / 2], polygons, static_cast<unsigned long>(hr));
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
  std::vector<std::vector<uint8_t>> pictures;
  for (int i = 0; i < 4; ++i) pictures.push_back(Picture(i, i % 2 ? 0.8 : 1.0));
  IUnknown* support = nullptr;
  if (FAILED(ShaderSupport_Create(&support))) return 1;
  const int all = omp_get_num_procs();
  for (int count : {4, 16})
    for (int threads : {1, all})
      for (Way way : {Way::kMadeEveryFrame, Way::kKeptStill, Way::kKeptMoving, Way::kKeptAreaSampled})
        Run(count, threads, seconds, pictures, way, support);
  support->Release();
  return 0;
}
