#include "video/layers/aspectcorrection.h"

#include <cmath>

namespace {

constexpr double kAspectCorrectionRoundSlack = 1.5e-8;
constexpr int32_t kAspectCorrectionLargestSide = 2047;
// A source whose display aspect lies within this share of the output's.
constexpr double kAspectCorrectionWidestRatio = 1.04;
constexpr double kAspectCorrectionNarrowestRatio = 0.96;
// Rows are added when the source is short of the output's height by less
// than this share of it.
constexpr double kAspectCorrectionMostPadding = 0.02;
// A reader this close to full size keeps the rows it adds in field order.
constexpr double kAspectCorrectionFullSizeSlack = 0.01;
constexpr int32_t kAspectCorrectionUpperFirst = 1, kAspectCorrectionLowerFirst = 2;

int32_t RoundToInt(double v) { return static_cast<int32_t>(std::floor(v + 0.5 + kAspectCorrectionRoundSlack)); }

bool IsInterlaced(int32_t order) {
  return order == kAspectCorrectionUpperFirst || order == kAspectCorrectionLowerFirst;
}

// The top row made even (the fields keep their parity) when the two orders
// are equal or the output has no fields, else odd, interlaced media then
// taking the output's order (progressive media stays progressive; interlaced
// media in a progressive output keeps its fields for their deinterlacing).
int32_t KeepFieldParity(int32_t top, AspectCorrection* out, int32_t outputOrder) {
  if (out->mediaFieldOrder == outputOrder || !IsInterlaced(outputOrder)) return top & ~1;
  if (IsInterlaced(out->mediaFieldOrder)) out->mediaFieldOrder = outputOrder;
  return top | 1;
}

}  // namespace

bool AspectCorrection_Compute(const AspectCorrectionInput& in, AspectCorrection* out) {
  if (!out) return false;
  *out = AspectCorrection{};
  out->reader = in.reader;
  out->crop = RECT{0, 0, in.reader.cx, in.reader.cy};
  out->mediaFieldOrder = in.mediaFieldOrder;
  const double s = in.readerScale > 0.0 ? in.readerScale : 1.0;
  if (in.reader.cx <= 0 || in.reader.cy <= 0 || in.output.cx <= 0 || in.output.cy <= 0) return false;
  if (!(in.mediaPixelAspect > 0.0) || !(in.outputPixelAspect > 0.0)) return false;
  if (RoundToInt(in.reader.cx / s) > kAspectCorrectionLargestSide ||
      RoundToInt(in.reader.cy / s) > kAspectCorrectionLargestSide)
    return false;

  const double mediaDisplay = in.reader.cx * in.mediaPixelAspect / in.reader.cy;
  const double outputDisplay = in.output.cx * in.outputPixelAspect / in.output.cy;
  const double r = mediaDisplay / outputDisplay;
  if (r > 1.0 && r < kAspectCorrectionWidestRatio) {
    const double shortBy = in.output.cy - in.reader.cy / s;
    if (shortBy > 0.0 && shortBy < kAspectCorrectionMostPadding * in.output.cy) {
      const int32_t count = RoundToInt(s * in.output.cy) - in.reader.cy;
      int32_t top = count / 2;
      if (std::fabs(s - 1.0) <= kAspectCorrectionFullSizeSlack)
        top = KeepFieldParity(top, out, in.outputFieldOrder);
      if (top > count) top = count;
      out->rowsAbove = top;
      out->rowsBelow = count - top;
      out->reader.cy += count;
    } else {
      const int32_t kept = RoundToInt(outputDisplay * in.reader.cy / in.mediaPixelAspect);
      if (kept > 0 && kept < in.reader.cx) {
        const int32_t left = (in.reader.cx - kept) / 2;
        out->crop = RECT{left, 0, left + kept, in.reader.cy};
        out->changed = 1;
        out->reader.cx = kept;
      }
    }
  } else if (r > kAspectCorrectionNarrowestRatio && r < 1.0) {
    const int32_t kept = RoundToInt(in.reader.cx * in.mediaPixelAspect / outputDisplay);
    if (kept > 0 && kept < in.reader.cy) {
      int32_t top = (in.reader.cy - kept) / 2;
      if (IsInterlaced(in.outputFieldOrder) && IsInterlaced(out->mediaFieldOrder))
        top = KeepFieldParity(top, out, in.outputFieldOrder);
      if (top + kept > in.reader.cy) top = in.reader.cy - kept;
      out->crop = RECT{0, top, in.reader.cx, top + kept};
      out->changed = 1;
      out->reader.cy = kept;
    }
  }
  if (IsInterlaced(in.outputFieldOrder) && IsInterlaced(out->mediaFieldOrder) &&
      out->mediaFieldOrder != in.outputFieldOrder) {
    out->lineShift = out->mediaFieldOrder == kAspectCorrectionUpperFirst ? -1 : 1;
    out->mediaFieldOrder = in.outputFieldOrder;
  }
  return out->changed || out->lineShift || out->rowsAbove || out->rowsBelow;
}
