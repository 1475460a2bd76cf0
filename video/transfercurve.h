// The transfer curve of the anti-aliasing buffer.
//
// Not built here (see NOT-DONE.md): the anti-aliasing buffer itself (a kernel
// class this machine does not have).
#pragma once

#include <cstdint>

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
