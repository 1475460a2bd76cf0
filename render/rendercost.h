#pragma once
// What a render's frames cost along its range, so that the progress boxes'
// time estimate (render/renderestimate.h) can weigh the frames not yet
// rendered by their cost rather than count them alike. At each time the cost
// of a frame is the output frame's (its encode and conversion) and each
// playing video event's: its source's pixels a frame, and for a coded file
// the bytes read a frame, weighed by the kind of source (a long-GOP file's
// entropy decoding grows with its bit rate, an intra file's far less, a
// still is decoded once, generated media is drawn). The model is relative:
// the estimate calibrates it by the time the frames already done took, and
// can weigh its two parts anew: the output frame's, the same for every
// frame, and the sources' (render/renderestimate.h).
#include <cstdint>
#include <vector>

struct QZPROJECT;
struct QZEVENT;
struct RenderRequest;

// The cost done by a fraction of the range: all 0 to 1, cumulative.
struct RenderCostPoint {
  double fraction;      // of the range's time
  double cost;          // of the whole range's cost
  double sources = 0.0;  // of the whole range's layers' cost (0 throughout: none known)
};

// The points at the range's ends and at every edge of an event inside it, in
// time order; the cost between two points grows evenly. Empty: every frame
// costs the same.
struct RenderCostProfile {
  std::vector<RenderCostPoint> points;
};

// The two parts of the cost done at a fraction: the frames' share (the
// fraction itself) and the layers' share of their whole.
struct RenderCostParts {
  double frames;
  double sources;
};

// A frame's cost (in the model's units, output pixels) of the output of the
// size, and of the event's layer in it (0 for an event with no video stream).
double RenderCost_OutputFrame(int outputWidth, int outputHeight);
double RenderCost_LayerFrame(const QZEVENT* event);

// The profile of the project's video tracks from `start` to `end` (100-ns
// units) at the output size: the unmuted tracks (the soloed ones while any
// is soloed) and their unmuted events. Caller holds the project as a render
// request's build does.
RenderCostProfile RenderCost_Profile(QZPROJECT* project, int64_t start, int64_t end, int outputWidth,
                                     int outputHeight);
// The profile of a built request's range and output; empty when it renders no video.
RenderCostProfile RenderCost_RequestProfile(const RenderRequest* request);

// The share of the whole cost done at `fraction` of the range; `fraction`
// itself without a profile.
double RenderCost_DoneAt(const RenderCostProfile* profile, double fraction);
// The parts done at `fraction`; the sources' share is the fraction itself
// without a profile.
RenderCostParts RenderCost_PartsAt(const RenderCostProfile* profile, double fraction);
