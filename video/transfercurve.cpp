/*
 * Derives the coefficients k1 to k4 from a power and owns two lookup tables; setting a power frees
 * them, so tables must be given after it.
 */
#include "video/transfercurve.h"

#include <cmath>

namespace {

constexpr double kTransferExponent = 1.8836103677749634;

}  // namespace

TransferCurve::TransferCurve() { SetPower(1.0f); }
TransferCurve::~TransferCurve() { FreeTables(); }

void TransferCurve::FreeTables() {
  delete[] tableA;
  delete[] tableB;
  tableA = tableB = nullptr;
}

void TransferCurve::SetTables(float* a, float* b, int32_t count) {
  FreeTables();
  tableA = a;
  tableB = b;
  tableCount = count;
}

void TransferCurve::SetPower(float p) {
  FreeTables();
  power = p;
  const float r = 1.0f / p;
  const float q = static_cast<float>(std::pow(static_cast<double>(r), kTransferExponent));
  k1 = static_cast<float>(0.03818376734852791 * std::pow(static_cast<double>(r), -0.9418051838874817));
  if (p < 1.0f) {
    const float big = static_cast<float>(std::pow(static_cast<double>(k1), static_cast<double>(p)));
    // k2 solves (1 + k2) * big - k2 = q * k1, so the scaled power meets the line of slope q at k1.
    k2 = (q * k1 - big) / (big - 1.0f);
    mode = 1;
  } else if (p > 1.0f) {
    const float t = q * k1;
    const float u = static_cast<float>(std::pow(static_cast<double>(t), static_cast<double>(r)));
    // Power 2 gives q about 0.271, k1 0.0733 and u 0.141, hence k2 about 0.0787 and k3 0.927.
    k2 = (k1 - u) / (u - 1.0f);
    k3 = 1.0f / (k2 + 1.0f);
    mode = 0;
  } else {
    k2 = 0.0f;
    k1 = 100.0f;
    mode = 1;
  }
  k4 = q;
}
