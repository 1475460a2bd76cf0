// Pictures with much fine detail, where DV coding is expensive: generated with
// integer arithmetic only, so that every machine makes the same bytes.
#pragma once

#include <cstdint>
#include <vector>

enum class DVDetailKind { Noisy, ZonePlate, Fractal, Checkerboard };

constexpr DVDetailKind kDVDetailKinds[] = {DVDetailKind::Noisy, DVDetailKind::ZonePlate, DVDetailKind::Fractal,
                                           DVDetailKind::Checkerboard};

const char* DVDetailKindName(DVDetailKind kind);

// A 720-pixel-wide picture of `rows` lines, 3 (BGR) or 4 (BGRA) bytes a pixel;
// `variant` moves the content (another noise, another phase or another window).
std::vector<uint8_t> DVDetailPicture(DVDetailKind kind, int rows, int bytesPerPixel, unsigned variant);

// FNV-1a of a byte range.
uint64_t DVHashBytes(const uint8_t* data, size_t size, uint64_t hash = 0xCBF29CE484222325ull);
