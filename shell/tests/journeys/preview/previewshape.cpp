#include "shell/tests/journeys/preview/previewshape.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "preview/previewwindow/previewpicture.h"

namespace journey {
namespace {

// Codes above this in the engine's frame: a picture, not black.
constexpr uint8_t kLitCode = 40;
// The preview's picture against the engine's frame resampled to its size:
// the same picture within the two scalings' rounding (a stale or black
// frame differs by tens of codes).
constexpr double kMostMeanDifference = 2.0;

}  // namespace

std::string PreviewShape::Describe() const {
  char text[240];
  std::snprintf(text, sizeof text,
                "%s %d x %d (%.3f), %s (engine 0x%08lx, %s, mean difference %.2f; cursor %lld, shown %lld)",
                ok ? "picture" : "no picture", width, height, Aspect(),
                showsTheEngine ? "the engine's frame" : "not the engine's frame",
                static_cast<unsigned long>(engineResult), lit ? "a picture" : "black", meanDifference,
                static_cast<long long>(cursor), static_cast<long long>(shownPosition));
  return text;
}

PreviewShape ShapeOf(const std::vector<uint8_t>& record) {
  PreviewShape shape;
  PreviewPictureHeader head{};
  if (record.size() < sizeof head) return shape;
  std::memcpy(&head, record.data(), sizeof head);
  const size_t pixels = size_t(std::max(head.width, 0)) * size_t(std::max(head.height, 0));
  if (pixels == 0 || record.size() != sizeof head + 2 * pixels * sizeof(uint32_t)) return shape;
  shape.ok = true;
  shape.width = head.width;
  shape.height = head.height;
  const uint8_t* shown = record.data() + sizeof head;
  const uint8_t* engine = shown + pixels * sizeof(uint32_t);
  bool lit = false;
  double difference = 0;
  for (size_t i = 0; i < pixels * sizeof(uint32_t); ++i) {
    lit = lit || engine[i] > kLitCode;
    difference += std::abs(int(shown[i]) - int(engine[i]));
  }
  shape.meanDifference = difference / double(pixels * 3);
  shape.engineResult = head.engineResult;
  shape.lit = lit;
  shape.cursor = head.cursor;
  shape.shownPosition = head.shownPosition;
  shape.showsTheEngine = head.engineResult == S_OK && lit && shape.meanDifference <= kMostMeanDifference;
  return shape;
}

}  // namespace journey
