/*
 * Holds stateless format checks, read access to the project's engine lists and the arithmetic
 * behind TransferCurve. FourCCs are compared as packed 32-bit codes, and list reads go through one
 * range-checked helper. The curve owns its two tables, and a new power frees them and computes new
 * coefficients.
 */
#include "video/engineutilities.h"

#include <cmath>

#include "kernel/base/qzlist.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/projectenginelists.h"

namespace {

// The first letter lands in the low byte: 'I', '4', '2', '0' gives 0x30323449. The uint8_t casts
// keep a negative char from spreading sign bits over the other letters.
constexpr DWORD Code(char a, char b, char c, char d) {
  return static_cast<DWORD>(static_cast<uint8_t>(a)) | static_cast<DWORD>(static_cast<uint8_t>(b)) << 8 |
         static_cast<DWORD>(static_cast<uint8_t>(c)) << 16 | static_cast<DWORD>(static_cast<uint8_t>(d)) << 24;
}

int32_t ItemOf(const QZPROJECT* project, int list, int index) {
  const ProjectEngineLists* lists = project ? Project_GetEngineLists(project) : nullptr;
  if (index < 0 || index >= ProjectEngineLists_GetCount(lists, list)) return 0;
  return *QzList_Item<int32_t>(lists->lists[list], index);
}

constexpr double kTransferExponent = 1.8836103677749634;

}  // namespace

int DibCompression_IsUnsupported(DWORD compression) {
  return compression == BI_RGB || compression == BI_BITFIELDS || compression == Code('Q', 'Z', 'G', 'S') ||
                 compression == Code('Q', 'Z', 'D', 'B')
             ? 0
             : 1;
}

void VideoFourCC_Normalize(DWORD* fourCC) {
  if (!fourCC) return;
  const DWORD c = *fourCC;
  if (c == Code('V', '2', '1', '0')) *fourCC = Code('v', '2', '1', '0');
  else if (c == Code('V', '4', '2', '2') || c == Code('Y', 'U', 'Y', '2') || c == Code('Y', 'U', 'N', 'V'))
    *fourCC = Code('Y', 'U', 'Y', 'V');
  else if (c == Code('Y', '4', '2', '2') || c == Code('H', 'D', 'Y', 'C') || c == Code('U', 'Y', 'N', 'V') ||
           c == Code('2', 'v', 'u', 'y'))
    *fourCC = Code('U', 'Y', 'V', 'Y');
  else if (c == Code('I', 'Y', 'U', 'V'))
    *fourCC = Code('I', '4', '2', '0');
}

int ProjectEngineLists_GetCountOf(const QZPROJECT* project, int list) {
  return ProjectEngineLists_GetCount(project ? Project_GetEngineLists(project) : nullptr, list);
}
int32_t ProjectEngineLists_GetItem0(const QZPROJECT* project, int index) { return ItemOf(project, 0, index); }
int32_t ProjectEngineLists_GetItem1(const QZPROJECT* project, int index) { return ItemOf(project, 1, index); }

TransferCurve::TransferCurve() { SetPower(1.0f); }
TransferCurve::~TransferCurve() { FreeTables(); }

void TransferCurve::FreeTables() {
  delete[] tableA;
  delete[] tableB;
  tableA = tableB = nullptr;
}

// The held tables are freed before the new pointers are stored, so a and b must not be the tables
// already held.
void TransferCurve::SetTables(float* a, float* b, int32_t count) {
  FreeTables();
  tableA = a;
  tableB = b;
  tableCount = count;
}

// p must be positive. k2 makes the straight and the curved part meet: below 1, (1 + k2) * x^p - k2
// equals q * x at x = k1. For p = 2, q is about 0.271, k1 0.0733, k2 0.0787 and k3 0.927.
void TransferCurve::SetPower(float p) {
  FreeTables();
  power = p;
  const float r = 1.0f / p;
  const float q = static_cast<float>(std::pow(static_cast<double>(r), kTransferExponent));
  k1 = static_cast<float>(0.03818376734852791 * std::pow(static_cast<double>(r), -0.9418051838874817));
  if (p < 1.0f) {
    const float big = static_cast<float>(std::pow(static_cast<double>(k1), static_cast<double>(p)));
    k2 = (q * k1 - big) / (big - 1.0f);
    mode = 1;
  } else if (p > 1.0f) {
    const float t = q * k1;
    const float u = static_cast<float>(std::pow(static_cast<double>(t), static_cast<double>(r)));
    k2 = (k1 - u) / (u - 1.0f);
    k3 = 1.0f / (k2 + 1.0f);
    mode = 0;
  } else {
    // At exactly 1 both formulas would give k2 = 0 as well; only k1 differs, 100 in place of the
    // computed 0.038.
    k2 = 0.0f;
    k1 = 100.0f;
    mode = 1;
  }
  k4 = q;
}
