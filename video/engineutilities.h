// Small pieces of the render engine other parts lean on: whether the
// clipboard stream takes a DIB compression, the alias FourCCs mapped to the
// codes the caption-channel parser handles, the items of the project's two
// engine lists, and the transfer curve of the anti-aliasing buffer.
//
// Not built here (see NOT-DONE.md): drawing one video event's picture into a
// DIB (VideoEvent_DrawFrame), the anti-aliasing buffer itself (a kernel class
// this machine does not have) and the plug-in host's two small routines.
#pragma once

#include <windows.h>

#include <cstdint>

struct QZPROJECT;

// 1 when the clipboard stream cannot take a DIB of the compression; 0 for
// BI_RGB, BI_BITFIELDS, "QZGS" and "QZDB".
int DibCompression_IsUnsupported(DWORD compression);
// "V210" -> "v210"; "V422", "YUY2", "YUNV" -> "YUYV"; "Y422", "HDYC", "UYNV",
// "2vuy" -> "UYVY"; "IYUV" -> "I420"; any other code stays.
void VideoFourCC_Normalize(DWORD* fourCC);
// The project's engine lists (0 or 1): the count, and the 32-bit item value
// of list 0 or 1 at the index (0 outside the list).
int ProjectEngineLists_GetCountOf(const QZPROJECT* project, int list);
int32_t ProjectEngineLists_GetItem0(const QZPROJECT* project, int index);
int32_t ProjectEngineLists_GetItem1(const QZPROJECT* project, int index);

// The anti-aliasing buffer's transfer curve: the coefficients of a power
// curve and two lookup tables the kernel fills.
class TransferCurve {
 public:
  TransferCurve();
  ~TransferCurve();
  TransferCurve(const TransferCurve&) = delete;
  TransferCurve& operator=(const TransferCurve&) = delete;
  // Frees the tables, then computes the coefficients of the power.
  void SetPower(float power);
  void FreeTables();
  // Gives the curve tables (allocated with new[]; the curve frees them).
  void SetTables(float* a, float* b, int32_t count);

  uint8_t mode = 1;  // 1 for powers at or below 1, 0 above
  float power = 1.0f;
  float k1 = 100.0f;
  float k2 = 0.0f;
  float k3 = 0.0f;
  float k4 = 1.0f;
  int32_t tableCount = 0;
  float* tableA = nullptr;
  float* tableB = nullptr;
};
