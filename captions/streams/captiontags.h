// The tags of caption data records: the ASCII characters in memory order,
// "6081" for field 1 and "6082" for field 2.
#pragma once

#include <cstdint>

constexpr uint32_t kCaptionTagField1 = '6' | ('0' << 8) | ('8' << 16) | ('1' << 24);
constexpr uint32_t kCaptionTagField2 = '6' | ('0' << 8) | ('8' << 16) | ('2' << 24);
