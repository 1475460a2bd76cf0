// Envelope evaluation: the segment rule, the six curve shapes and the scoped
// reader that the engines use on their threads.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/base/qzlist.h"
#include "model/core/envelope.h"

// Index of the last point at or before `time`; 0 before the second point; -1 for an empty list.
int32_t EnvelopePoints_IndexAtTime(const tQZLIST* points, int64_t time);
int32_t EnvelopePoints_IndexAtTime(const tQZENVELOPE_PT* points, int32_t count, int64_t time);
// Same lookup starting from a hint (an index found before); fast for increasing times.
int32_t EnvelopePoints_IndexAtTimeFrom(const tQZENVELOPE_PT* points, int32_t count, int64_t time,
                                       int32_t hint);

// Value of the segment starting at point i at `time`. `limit` >= 0 ends the
// segment there when the next point lies at or after it. `outIndex` gets i
// when the value stays constant from point i on, else -1.
float EnvelopePoints_SegmentValue(const tQZENVELOPE_PT* points, int32_t count, int32_t i,
                                  int64_t time, int64_t limit, int32_t* outIndex);

// The general evaluator; `defaultValue` is returned for an empty list.
float EnvelopePoints_ValueAtTime(const tQZLIST* points, int64_t time, int64_t limit = -1,
                                 float defaultValue = 0.0f, int32_t* outIndex = nullptr);
float EnvelopePoints_ValueAtTime(const tQZENVELOPE_PT* points, int32_t count, int64_t time,
                                 int64_t limit, float defaultValue, int32_t* outIndex);

// Evaluators on an envelope's edit list (user interface thread).
int32_t Envelope_PointIndexAtTime(const Envelope* envelope, int64_t time);
float Envelope_ValueAtTime(const Envelope* envelope, int64_t time, int64_t limit = -1);
// The clamped evaluator used for drawing: the segment at `index`, limited to the range.
float Envelope_ValueAtIndex(const Envelope* envelope, int32_t index, int64_t time);

// Curve codes and spline shape numbers.
int32_t EnvelopeCurve_ToShape(int32_t curve);
int32_t EnvelopeShape_ToCurve(int32_t shape);
// The shape function s(x) of a shape number.
double CurveShape_Apply(double x, int32_t shape);

// Scoped read access to an envelope's engine list under the envelope's lock.
// Lives on the reader's stack; a proxy built on null holds no list.
class QZEnvelopeReadProxy {
 public:
  explicit QZEnvelopeReadProxy(Envelope* envelope);
  virtual ~QZEnvelopeReadProxy();
  QZEnvelopeReadProxy(const QZEnvelopeReadProxy&) = delete;
  QZEnvelopeReadProxy& operator=(const QZEnvelopeReadProxy&) = delete;

  // Value at `time`; `limit` -1 for none. The envelope's default without a list.
  float GetValueAt(int64_t time, int64_t limit = -1);
  float GetValueAt(int64_t time, int64_t limit, int32_t* outIndex);

  int32_t GetCount() const { return points_ ? points_->count : 0; }
  const tQZENVELOPE_PT* GetPoint(int32_t i) const {
    return (points_ && i >= 0 && i < points_->count) ? QzList_Item<tQZENVELOPE_PT>(points_, i)
                                                     : nullptr;
  }
  Envelope* GetEnvelope() const { return envelope_; }

 private:
  tQZLIST* points_;
  Envelope* envelope_;
  int32_t hint_ = 0;  // segment of the last lookup
};
