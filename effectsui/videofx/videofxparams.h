// A parameter of the host's own plug-ins as numbers: how many a kind holds
// and reading or writing them at a time (at the keyframe there when the
// parameter has keys, its one value otherwise).
#pragma once

#include <windows.h>

#include <cstdint>

class CPlumePlugInParameter;

constexpr int kVideoFxParamMaxValues = 4;

struct VideoFxParamShape {
  bool ints;
  int count;  // 0: a kind shown and keyed by nothing here
};
VideoFxParamShape VideoFxParam_Shape(int32_t kind);
HRESULT VideoFxParam_Get(CPlumePlugInParameter* param, int64_t time, double* values);
HRESULT VideoFxParam_Set(CPlumePlugInParameter* param, int64_t time, const double* values);
