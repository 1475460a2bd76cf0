// A keyframe row shown as its interpolation: each stretch between two
// keyframes is covered by the curve picture of the earlier keyframe's
// interpolation, stretched over the stretch (only the part in view when the
// stretch is cut by the row's edges). The pictures themselves belong to the
// effect windows' drawing code, which the program installs at start-up;
// without them a row keeps its plain fill. Used by the keyframe strips and by
// the keyframe lanes of video tracks, while "Draw Keyframe Gradients" is on.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

// Draws the part [from, to] (fractions of the whole picture) of the curve
// picture of `curve` (0 linear … 4 smooth, 1 hold) from picture set 0 or 1
// stretched into the rectangle.
class IKeyframeCurvePictures {
 public:
  virtual void Draw(HDC dc, const RECT& rect, double from, double to, int curve, int set) = 0;

 protected:
  ~IKeyframeCurvePictures() = default;
};

// Null takes the installed one back; returns the one it replaces.
IKeyframeCurvePictures* KeyframeCurvePictures_Install(IKeyframeCurvePictures* pictures);
IKeyframeCurvePictures* KeyframeCurvePictures_Installed();

struct KeyframeCurveKey {
  int64_t time;
  int32_t interpolation;
};

// Where a row lies in time and on screen: the time at its left and right
// edges, the end of what it shows keyframes for (the source's or the
// timeline's length), and the pixel column of a time.
struct KeyframeCurveRowMapping {
  int64_t leftTime;
  int64_t rightTime;
  int64_t extent;
  int (*timeToX)(const void* owner, int64_t time);
  const void* owner;
};

// Whether rows are shown as their interpolation ("Draw Keyframe Gradients")
// and the pictures are installed.
bool KeyframeCurves_Shown();

// Paints the row's stretches (keys in time order) into `row`: the hold
// picture before the first keyframe and after the last (up to the extent),
// and between two keyframes the earlier one's picture; the two picture sets
// take turns after every stretch that does not hold. A sharp keyframe's
// stretch shows the linear picture (sharp has none of its own). False, and
// nothing drawn, without installed pictures.
bool KeyframeCurves_PaintRow(HDC dc, const RECT& row, const std::vector<KeyframeCurveKey>& keys,
                             const KeyframeCurveRowMapping& mapping);
