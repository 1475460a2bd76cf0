/*
 * Paints a keyframe row as a series of curve pictures, drawn by an object that is installed from
 * outside and held as a plain pointer. The installer keeps ownership, so the object has to outlive
 * its installation. PaintRow walks the keys once, remembering the previous key's time and curve to
 * draw the stretch between them.
 */
#include "timeline/edit/keyframestrip/keyframecurvepaint.h"

#include <algorithm>

#include "timeline/edit/keyframestrip/keyframesource.h"
#include "timeline/view/paint/eventpaintsettings.h"

namespace {

IKeyframeCurvePictures* g_pictures = nullptr;

int PictureOf(int32_t interpolation) {
  // The upper bound leaves sharp out, so sharp and unknown values both get the linear picture.
  return interpolation >= kKeyframeLinear && interpolation < kKeyframeSharp ? interpolation : kKeyframeLinear;
}

double Fraction(int64_t part, int64_t whole) {
  return whole > 0 ? std::clamp(static_cast<double>(part) / static_cast<double>(whole), 0.0, 1.0) : 0.0;
}

}  // namespace

IKeyframeCurvePictures* KeyframeCurvePictures_Install(IKeyframeCurvePictures* pictures) {
  IKeyframeCurvePictures* before = g_pictures;
  g_pictures = pictures;
  return before;
}

IKeyframeCurvePictures* KeyframeCurvePictures_Installed() { return g_pictures; }

bool KeyframeCurves_Shown() { return g_pictures && g_eventPaintSettings.drawKeyframeGradients != 0; }

bool KeyframeCurves_PaintRow(HDC dc, const RECT& row, const std::vector<KeyframeCurveKey>& keys,
                             const KeyframeCurveRowMapping& m) {
  if (!g_pictures || !dc || !m.timeToX || row.right <= row.left) return false;
  const auto x = [&](int64_t t) { return std::clamp(m.timeToX(m.owner, t), static_cast<int>(row.left), static_cast<int>(row.right)); };
  const auto draw = [&](int left, int right, double from, double to, int picture, int set) {
    if (right > left) g_pictures->Draw(dc, RECT{left, row.top, right, row.bottom}, from, to, picture, set);
  };
  int set = 1;
  int64_t previous = 0;
  int32_t previousCurve = kKeyframeLinear;
  int64_t lastShown = -1;
  for (size_t j = 0; j < keys.size(); ++j) {
    const int64_t t = keys[j].time;
    const int64_t shown = std::clamp<int64_t>(t, 0, std::max<int64_t>(m.extent, 0));
    if (j == 0) {
      if (shown > m.leftTime) draw(row.left, x(shown), 0.0, 1.0, kKeyframeHold, set);
    } else {
      if (shown > m.leftTime && previous < m.rightTime && shown > previous) {
        // A stretch from 100 to 500 in a view of 200 to 400 is cut on both sides: it fills the row
        // with the picture's part from 0.25 to 0.75.
        const int64_t span = shown - previous;
        const bool cutLeft = previous < m.leftTime, cutRight = t > m.rightTime;
        draw(cutLeft ? static_cast<int>(row.left) : x(previous), cutRight ? static_cast<int>(row.right) : x(shown),
             cutLeft ? Fraction(m.leftTime - previous, span) : 0.0,
             cutRight ? Fraction(m.rightTime - previous, span) : 1.0, PictureOf(previousCurve), set);
      }
      if (previousCurve != kKeyframeHold) set ^= 1;
    }
    previous = t, previousCurve = keys[j].interpolation, lastShown = shown;
    // The first key past the extent still closes its stretch, which ends at the extent; later keys
    // have nothing to show.
    if (t > m.extent) break;
  }
  // lastShown is still -1 when there are no keys, and then nothing is drawn.
  if (lastShown >= 0 && lastShown < m.extent && lastShown < m.rightTime) {
    draw(lastShown <= m.leftTime ? static_cast<int>(row.left) : x(lastShown), x(m.extent), 0.0, 1.0, kKeyframeHold, set);
  }
  return true;
}
