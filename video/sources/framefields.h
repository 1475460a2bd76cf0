// Field conversions of the event pipeline on pool buffers: interpolating
// between the two fields of one frame, the flicker filter, the conversion
// of an interlaced frame for a whole-frame or a field pass, and splitting a
// frame into its fields. Fields as shown (kernel/dib/qzdibfields.h): the
// field flag set names the upper field (shown rows 0, 2, ...). Each call
// takes the caller's use of the buffer passed in and gives one of the buffer
// it returns (null when a buffer cannot be had; the input is then gone too).
#pragma once

#include <windows.h>

#include <cstdint>

class CImageBuffer;
class CImageBufferPool;

// Field orders of media and outputs.
enum : int32_t {
  kFieldOrderProgressive = 0,
  kFieldOrderUpperFirst = 1,
  kFieldOrderLowerFirst = 2,
};
// Pass kinds of a sub-frame: a whole frame, or one of the output's two fields.
enum : int32_t {
  kPassWholeFrame = 1,
  kPassFirstField = 2,
  kPassSecondField = 3,
};

// Each row moves between itself and the mean of its neighbours: out = E x row
// + (1 - E) x (above + below) / 2 (the edge rows use their one neighbour
// twice), where the rows of the flagged field take E = 1 - amount and the
// others E = amount (amount 0 to 1). 8-bit channels with 14-bit weights,
// truncated; float channels in floats.
CImageBuffer* Frame_InterpolateFields(CImageBuffer* buffer, CImageBufferPool* pool, int32_t pixelType,
                                      double attribute, double amount, int fieldFlag);
// The flicker filter over the field a field pass shows (the upper field for
// pass kind 2, else the lower one).
CImageBuffer* Frame_InterlaceFilter(CImageBuffer* buffer, CImageBufferPool* pool, int32_t pixelType,
                                    double attribute, int32_t passKind);
// An interlaced frame for the pass: with field mode 1 in a whole-frame pass,
// or forced in a field pass, both fields blended; otherwise one field kept
// and the other made from it: the upper field for a whole-frame pass when
// the media's order is upper first, for pass kind 2 when the media's order
// is the output's, for pass kind 3 when it is not, for any other kind always.
CImageBuffer* Frame_ConvertFields(CImageBuffer* buffer, CImageBufferPool* pool, int32_t fieldMode, int32_t passKind,
                                  int force, int32_t pixelType, double attribute, int32_t mediaFieldOrder,
                                  int32_t outputFieldOrder);
// Two new buffers of the frame's size: the first keeps the field the flag
// names (flag 1: the upper one), the second the other; each with the other
// field made from it. The frame's use is taken. E_OUTOFMEMORY when either
// cannot be had (neither is then held).
HRESULT Frame_SplitFields(CImageBuffer** first, CImageBuffer** second, CImageBuffer* buffer, int fieldFlag,
                          CImageBufferPool* pool, int32_t pixelType, double attribute);
