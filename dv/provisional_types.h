// Placeholder for the shared DV types until the codec context lands.
#pragma once
#include <cstdint>
struct alignas(16) DVMacroblockBuffer { int32_t block[6][64]; };
