/*
 * Measures how the picture moves between frames, adds this up into a camera path, smooths the path
 * and renders frames as if the camera had followed the smooth one. An analysis is created, fed
 * with AddFrame, closed by Complete and then written out by FillResult; the size and settings come
 * from the first frame that passes the checks. RenderFrame works from the written block alone and
 * needs no analysis object. Measured motions stay in pixels of the reduced picture, while
 * corrections are kept in full-frame pixels.
 */
#include "kernel/stabilizer/qzstabilizer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "kernel/stabilizer/qzstabmotion.h"

using qzstab::Luma;
using qzstab::Pyramid;
using qzstab::Similarity;

namespace {

constexpr int kCoarseRange = 8, kFastCoarseRange = 12;  // pixels of the coarsest level
constexpr double kWidestWindowSigma = 40.0;             // frames, at a smoothing of 100 %
constexpr double kFixedOne = 65536.0;
constexpr int kFinishWords = 5;
constexpr double kPi = 3.14159265358979323846;

// The layer's part of the result block, after the program's header.
#pragma pack(push, 4)
struct BlockHead {
  uint32_t magic;
  uint32_t version;
  int32_t frameCount;
  int32_t width, height;
  int32_t interlaced;
  int32_t motionKind;
  int32_t factor;
};
struct BlockFrame {
  float a, b, tx, ty;
};
#pragma pack(pop)
// FillResult and RenderFrame copy these records byte for byte, so any change to their layout makes
// blocks already written unreadable unless the version changes too.
static_assert(sizeof(BlockHead) == 32 && sizeof(BlockFrame) == 16, "stored records");

// Only reported by IsInitialized; the analysis and render calls here don't consult it.
std::atomic<bool> g_initialized{false};

// 0 marks a code the layer can't handle, which callers turn into E_NOTIMPL.
int BytesPerPixel(int32_t code) { return code == kQzStabPixelBGRA32 ? 4 : code == kQzStabPixelBGR24 ? 3 : 0; }

// A Gaussian moving mean with the window truncated at the ends of the clip.
std::vector<double> Smooth(const std::vector<double>& values, double sigma) {
  // Written as a negation so that a NaN sigma also returns the values unsmoothed.
  if (!(sigma > 0.01) || values.size() < 2) return values;
  // At the widest sigma of 40 frames this reaches 120 frames to each side.
  const int reach = static_cast<int>(std::ceil(3 * sigma));
  std::vector<double> weights(reach + 1);
  for (int k = 0; k <= reach; ++k) weights[k] = std::exp(-0.5 * k * k / (sigma * sigma));
  const int n = static_cast<int>(values.size());
  std::vector<double> out(values.size());
  for (int i = 0; i < n; ++i) {
    double sum = 0, total = 0;
    for (int k = -reach; k <= reach; ++k) {
      const int j = i + k;
      if (j < 0 || j >= n) continue;
      sum += weights[std::abs(k)] * values[j];
      total += weights[std::abs(k)];
    }
    // Dividing by the weights actually used keeps the ends from sagging towards zero: a path that
    // is 5 everywhere stays 5 at its first frame. The total is never zero, since the frame itself
    // counts with weight 1.
    out[i] = sum / total;
  }
  return out;
}

}  // namespace

struct QzStabAnalysis {
  int64_t first = 0, count = 0;
  bool interlaced = false;
  bool started = false, complete = false;
  int width = 0, height = 0, pixelCode = 0, factor = 1, motionKind = 0, range = kCoarseRange;
  int32_t params[kQzStabParamWords] = {};
  std::vector<Similarity> motions;      // from the frame before, pixels of the reduced picture
  std::vector<Similarity> corrections;  // full-frame pixels
  Pyramid previous;
  int64_t previousIndex = -1;
};

HRESULT QzStabilizer_Init() {
  g_initialized = true;
  return S_OK;
}

void QzStabilizer_Shutdown() { g_initialized = false; }

BOOL QzStabilizer_IsInitialized() { return g_initialized ? TRUE : FALSE; }

QzStabAnalysis* QzStabilizer_CreateAnalysis(int64_t first, int64_t frameCount, BOOL interlaced) {
  // Refusing negative indices leaves -1 free to mean that no previous frame exists.
  if (frameCount < 1 || first < 0) return nullptr;
  auto* a = new (std::nothrow) QzStabAnalysis;
  if (!a) return nullptr;
  a->first = first;
  a->count = frameCount;
  a->interlaced = interlaced != FALSE;
  try {
    // One slot for each frame from the start, so a frame that is never measured keeps a default
    // Similarity and the path still has an entry for it.
    a->motions.assign(static_cast<size_t>(frameCount), Similarity{});
  } catch (const std::bad_alloc&) {
    delete a;
    return nullptr;
  }
  return a;
}

void QzStabilizer_DestroyAnalysis(QzStabAnalysis* analysis) { delete analysis; }

HRESULT QzStabilizer_AddFrame(QzStabAnalysis* a, const QzStabFrameDesc* frame, int64_t index) {
  if (!a || !frame || !frame->pixels || a->complete) return E_INVALIDARG;
  if (index < a->first || index >= a->first + a->count) return E_INVALIDARG;
  if (!BytesPerPixel(frame->pixelCode)) return E_NOTIMPL;
  // The upper 16 bits are the whole pixels; any fraction is dropped.
  const int width = frame->width16 >> 16, height = frame->height16 >> 16;
  if (width < 8 || height < 8) return E_INVALIDARG;
  // Motion kind, reduction and search range are fixed here, and the same parameter words in later
  // frames have no effect on them.
  if (!a->started) {
    a->started = true;
    a->width = width;
    a->height = height;
    a->pixelCode = frame->pixelCode;
    std::memcpy(a->params, frame->params, sizeof(a->params));
    a->motionKind = std::clamp(frame->params[kQzStabParamMotion], 0, 2);
    a->factor = qzstab::ReductionFor(width, frame->params[kQzStabParamAccuracy]);
    a->range = (frame->params[kQzStabParamFlags] & kQzStabFlagFastMotion) ? kFastCoarseRange : kCoarseRange;
  } else if (width != a->width || height != a->height) {
    return E_FAIL;
  }
  try {
    Luma luma;
    if (!qzstab::ReduceFrame(*frame, width, height, a->factor, &luma)) return E_NOTIMPL;
    Pyramid current;
    qzstab::BuildPyramid(std::move(luma), &current);
    // Only one earlier pyramid is kept. If frames arrive as 10, 11, 13, 14, then 11 and 14 are
    // measured but 13 is not. Slots count from the first index, so with first = 10 frame 14 goes
    // to slot 4.
    if (a->previousIndex >= 0 && a->previousIndex == index - 1)
      a->motions[static_cast<size_t>(index - a->first)] = qzstab::MeasureMotion(a->previous, current, a->motionKind, a->range);
    // Replaced only after the measurement, which needs both pictures. If memory runs out earlier,
    // the old picture and its index stay paired, so the next frame isn't measured against the
    // wrong one.
    a->previous = std::move(current);
    a->previousIndex = index;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT QzStabilizer_Complete(QzStabAnalysis* a, const int32_t finish[kFinishWords]) {
  if (!a || !finish) return E_INVALIDARG;
  if (!a->started) return E_FAIL;
  // A word of 32768 is 0.5 and gives a sigma of 20 frames; the clamp holds sigma between 0 and 40.
  const double shiftSigma = std::clamp(finish[2] / kFixedOne, 0.0, 1.0) * kWidestWindowSigma;
  // This sigma also smooths the zoom, which has no setting of its own.
  const double rollSigma = std::clamp(finish[3] / kFixedOne, 0.0, 1.0) * kWidestWindowSigma;
  const size_t n = a->motions.size();
  try {
    // The camera path: where content of the first frame shows in each frame.
    std::vector<double> tx(n), ty(n), roll(n), zoom(n);
    Similarity path;
    double lastRoll = 0;
    for (size_t i = 0; i < n; ++i) {
      // The first slot is skipped because the path starts at that frame. Pure shifts of 3 and then
      // 2 pixels make tx run 0, 3, 5.
      if (i > 0) path = qzstab::Compose(a->motions[i], path);
      tx[i] = path.tx;
      ty[i] = path.ty;
      // atan2 jumps from one end of its range to the other, which smoothing would take for a fast
      // spin. After 179 degrees, a reading of -179 is turned into 181.
      double r = std::atan2(path.b, path.a);
      while (r - lastRoll > kPi) r -= 2 * kPi;  // keep the roll continuous
      while (r - lastRoll < -kPi) r += 2 * kPi;
      roll[i] = lastRoll = r;
      // Smoothing the logarithm averages zooms as ratios, so 2 and 0.5 balance out to 1. The floor
      // keeps the logarithm finite when the scale collapses to zero.
      zoom[i] = std::log(std::max(1e-6, std::hypot(path.a, path.b)));
    }
    const std::vector<double> stx = Smooth(tx, shiftSigma), sty = Smooth(ty, shiftSigma);
    const std::vector<double> sroll = Smooth(roll, rollSigma), szoom = Smooth(zoom, rollSigma);
    a->corrections.assign(n, Similarity{});
    for (size_t i = 0; i < n; ++i) {
      const double rz = std::exp(zoom[i]), sz = std::exp(szoom[i]);
      // Rebuilds both transforms from their parts, with exp undoing the logarithm. Without
      // smoothing the two are equal and cancel out in the correction.
      const Similarity camera{rz * std::cos(roll[i]), rz * std::sin(roll[i]), tx[i], ty[i]};
      const Similarity smooth{sz * std::cos(sroll[i]), sz * std::sin(sroll[i]), stx[i], sty[i]};
      // The stabilized picture shows the smooth path: a point it shows at q
      // lies in the source frame at camera(smooth^-1(q)).
      Similarity k = qzstab::Compose(camera, qzstab::Inverse(smooth));
      // Only the shift depends on the picture size: 3 reduced pixels at a factor of 4 are 12 full
      // pixels, while a and b are plain ratios.
      k.tx *= a->factor;
      k.ty *= a->factor;
      a->corrections[i] = k;
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  // Set last, so after a failed allocation the result calls still refuse the analysis and Complete
  // can be called again on the untouched motions.
  a->complete = true;
  return S_OK;
}

uint32_t QzStabilizer_GetResultSize(const QzStabAnalysis* a) {
  if (!a || !a->complete) return 0;
  // For 300 frames this is 884 + 32 + 300 x 16 = 5716 bytes.
  return kQzStabHeaderBytes + sizeof(BlockHead) + static_cast<uint32_t>(a->corrections.size() * sizeof(BlockFrame));
}

HRESULT QzStabilizer_FillResult(const QzStabAnalysis* a, uint8_t* block, uint32_t size) {
  if (!a || !block) return E_INVALIDARG;
  const uint32_t needed = QzStabilizer_GetResultSize(a);
  if (!needed) return E_FAIL;
  if (size < needed) return E_INVALIDARG;
  BlockHead head{kQzStabBlockMagic,         kQzStabBlockVersion, static_cast<int32_t>(a->corrections.size()),
                 a->width,                  a->height,           a->interlaced ? 1 : 0,
                 a->motionKind,             a->factor};
  // Copied with memcpy because a byte pointer promises no alignment for the record.
  std::memcpy(block + kQzStabHeaderBytes, &head, sizeof(head));
  uint8_t* at = block + kQzStabHeaderBytes + sizeof(head);
  for (const Similarity& k : a->corrections) {
    const BlockFrame f{static_cast<float>(k.a), static_cast<float>(k.b), static_cast<float>(k.tx),
                       static_cast<float>(k.ty)};
    std::memcpy(at, &f, sizeof(f));
    at += sizeof(f);
  }
  return S_OK;
}

HRESULT QzStabilizer_GetMotion(const QzStabAnalysis* a, int64_t index, QzStabMotion* motion,
                               QzStabMotion* correction) {
  if (!a || !a->complete || index < a->first || index >= a->first + a->count) return E_FAIL;
  const size_t i = static_cast<size_t>(index - a->first);
  if (motion) {
    // Scaled to full-frame pixels here, unlike the correction below, which Complete has already
    // scaled.
    const Similarity& m = a->motions[i];
    *motion = {m.a, m.b, m.tx * a->factor, m.ty * a->factor};
  }
  if (correction) {
    const Similarity& k = a->corrections[i];
    *correction = {k.a, k.b, k.tx, k.ty};
  }
  return S_OK;
}

HRESULT QzStabilizer_RenderFrame(const QzStabFrameDesc* source, const QzStabFrameDesc* target,
                                 const uint8_t* block, uint32_t blockSize, int32_t field, int32_t frameIndex,
                                 int32_t width, int32_t height) {
  if (!source || !target || !block || !source->pixels || !target->pixels) return E_INVALIDARG;
  if (blockSize < kQzStabHeaderBytes + sizeof(BlockHead)) return E_INVALIDARG;
  BlockHead head{};
  std::memcpy(&head, block + kQzStabHeaderBytes, sizeof(head));
  // The size is worked out in 64 bits because frameCount comes from the block: 0x10000000 frames
  // of 16 bytes would wrap to 0 in 32 bits and pass the test.
  if (head.magic != kQzStabBlockMagic || head.version != kQzStabBlockVersion || head.frameCount < 1 ||
      blockSize < kQzStabHeaderBytes + sizeof(BlockHead) + static_cast<uint64_t>(head.frameCount) * sizeof(BlockFrame) ||
      head.width < 1 || head.height < 1)
    return E_INVALIDARG;
  const int bytes = BytesPerPixel(source->pixelCode);
  if (!bytes || target->pixelCode != source->pixelCode) return E_NOTIMPL;
  if (width < 1 || height < 1 || (source->width16 >> 16) < width || (source->height16 >> 16) < height ||
      (target->width16 >> 16) < width || (target->height16 >> 16) < height)
    return E_INVALIDARG;

  auto frameAt = [&](int i) {
    BlockFrame f{};
    // Frames outside the block use the first or last correction. This also lets the second field
    // of the last frame ask for the frame after it.
    i = std::clamp(i, 0, head.frameCount - 1);
    std::memcpy(&f, block + kQzStabHeaderBytes + sizeof(head) + static_cast<size_t>(i) * sizeof(f), sizeof(f));
    return f;
  };
  BlockFrame k = frameAt(frameIndex);
  const bool fields = target->fieldCode == kQzStabFieldUpperFirst || target->fieldCode == kQzStabFieldLowerFirst;
  if (fields && field == 1) {
    // The second field lies halfway to the next frame.
    const BlockFrame next = frameAt(frameIndex + 1);
    k = {(k.a + next.a) / 2, (k.b + next.b) / 2, (k.tx + next.tx) / 2, (k.ty + next.ty) / 2};
  }
  // Shifts are stored in pixels of the analysed size. A block made at a width of 1920 and rendered
  // at 960 turns a shift of 10 into 5.
  const double sx = static_cast<double>(width) / head.width, sy = static_cast<double>(height) / head.height;
  const double a = k.a, b = k.b, tx = k.tx * sx, ty = k.ty * sy;
  // Rotation and zoom turn about the middle of the pixel grid, which is 959.5 for a width of 1920.
  const double cx = (width - 1) / 2.0, cy = (height - 1) / 2.0;
  // The field code alone picks the rows; `field` only chooses the correction. Rows that are
  // stepped over keep what the target already held.
  const int firstRow = !fields ? 0 : target->fieldCode == kQzStabFieldUpperFirst ? 0 : 1;
  const int rowStep = fields ? 2 : 1;
  const auto* src = static_cast<const uint8_t*>(source->pixels);
  auto* dst = static_cast<uint8_t*>(target->pixels);
  const double maxX = width - 1, maxY = height - 1;
  for (int y = firstRow; y < height; y += rowStep) {
    uint8_t* out = dst + static_cast<ptrdiff_t>(y) * target->stride;
    // Works backwards from each target pixel to its place in the source, so the output has no
    // holes. One pixel to the right adds (a, b), so the inner loop only needs additions. Source
    // and target must not overlap, because source rows are still read after target rows are
    // written.
    double px = a * (0 - cx) - b * (y - cy) + cx + tx;
    double py = b * (0 - cx) + a * (y - cy) + cy + ty;
    for (int x = 0; x < width; ++x, px += a, py += b, out += bytes) {
      // Places outside the source are pulled to its border, so uncovered areas repeat the edge
      // pixels.
      const double fx = std::clamp(px, 0.0, maxX), fy = std::clamp(py, 0.0, maxY);
      const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
      // At the last column or row the neighbour is the pixel itself, which keeps the read inside
      // the picture; its weight is 0 there anyway.
      const int x1 = std::min(x0 + 1, width - 1), y1 = std::min(y0 + 1, height - 1);
      const double wx = fx - x0, wy = fy - y0;
      const uint8_t* r0 = src + static_cast<ptrdiff_t>(y0) * source->stride;
      const uint8_t* r1 = src + static_cast<ptrdiff_t>(y1) * source->stride;
      for (int c = 0; c < bytes; ++c) {
        // Blends the four surrounding pixels, alpha included: a wx of 0.25 between 100 and 200
        // gives 125. The 0.5 added below makes the truncating cast round to nearest.
        const double top = r0[x0 * bytes + c] + wx * (r0[x1 * bytes + c] - r0[x0 * bytes + c]);
        const double bottom = r1[x0 * bytes + c] + wx * (r1[x1 * bytes + c] - r1[x0 * bytes + c]);
        out[c] = static_cast<uint8_t>(std::clamp(top + wy * (bottom - top) + 0.5, 0.0, 255.0));
      }
    }
  }
  return S_OK;
}

HRESULT QzStabilizer_MeasureShift(const QzStabFrameDesc* from, const QzStabFrameDesc* to, int32_t accuracy,
                                  double* dx, double* dy) {
  if (!from || !to || !dx || !dy) return E_INVALIDARG;
  const int width = from->width16 >> 16, height = from->height16 >> 16;
  if (width != (to->width16 >> 16) || height != (to->height16 >> 16) || width < 8 || height < 8) return E_INVALIDARG;
  const int factor = qzstab::ReductionFor(width, accuracy);
  try {
    Luma a, b;
    if (!qzstab::ReduceFrame(*from, width, height, factor, &a) || !qzstab::ReduceFrame(*to, width, height, factor, &b))
      return E_NOTIMPL;
    Pyramid pa, pb;
    qzstab::BuildPyramid(std::move(a), &pa);
    qzstab::BuildPyramid(std::move(b), &pb);
    // The wide range applies whatever the flag words of the two descriptions say. The result is in
    // reduced pixels until it is multiplied by the factor, so 2.5 at a factor of 4 becomes 10.
    qzstab::MeasureShift(pa, pb, kFastCoarseRange, dx, dy);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  *dx *= factor;
  *dy *= factor;
  return S_OK;
}
