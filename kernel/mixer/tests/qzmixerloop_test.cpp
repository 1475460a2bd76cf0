/*
 * Checks how a looping transport maps play positions and cuts blocks, first by the built-in rules
 * and then by rules installed in their place. QZMixer_AdjustforLoop folds a position past the
 * loop's end back into the loop, and QZMixer_BoundbyLoop shortens a block that would run over that
 * end. The installed rules are shared state, so the test that sets them also clears them.
 */
#include "kernel/mixer/qzmixerloop.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t kRate = 48000;
// Loop times count in units of 100 ns, positions in frames: at 48000 a second the loop below
// covers frames 48000 to 144000, a lap of 96000.
constexpr int64_t kSecond = 10000000;

// A loop from 1 s to 3 s.
QzTransportLoop Loop(bool active = true) {
  QzTransportLoop loop = {};
  loop.loopStart = kSecond;
  loop.loopLength = 2 * kSecond;
  loop.active = active ? 1 : 0;
  return loop;
}

// Moves every position to 7 and halves every length.
struct OwnRules final : IQzMixerLoopRules {
  void Adjust(const QzTransportLoop*, uint32_t, int64_t, int64_t* position, int32_t) override { *position = 7; }
  void Bound(const QzTransportLoop*, uint32_t, int64_t, int64_t, int64_t* length, int32_t) override { *length /= 2; }
};

}  // namespace

TEST(MixerLoop, PositionsPastTheLoopsEndGoRoundFromItsStartAndBlocksStopAtTheEnd) {
  // Past the end, the mapped position is the start plus the distance past the end modulo a lap.
  // For 144000 + 288005 that leaves 5, hence 48005. A block at 143000 has 1000 frames left before
  // 144000.
  const QzTransportLoop loop = Loop();
  const struct {
    const char* name;
    int64_t playStart, position, length;
    int64_t mapped, bounded;
  } cases[] = {
      {"before the loop", 0, 10000, 1000, 10000, 1000},
      {"inside it", 0, 100000, 5000, 100000, 5000},
      {"a block across its end", 0, 143000, 5000, 143000, 1000},
      {"at its end", 0, 144000, 5000, 48000, 5000},
      {"half a lap past it", 0, 144000 + 48000, 100, 96000, 100},
      {"three laps on", 0, 144000 + 3 * 96000 + 5, 100, 48005, 100},
      {"a play that started after the loop", 150000, 200000, 5000, 200000, 5000},
  };
  for (const auto& c : cases) {
    int64_t position = c.position, length = c.length;
    QZMixer_AdjustforLoop(&loop, kRate, c.playStart, &position, 0);
    // Gets the position as it was before mapping, so bounding has to fold it too: at 144000 a full
    // 5000 frames fit, counted from 48000.
    QZMixer_BoundbyLoop(&loop, kRate, c.playStart, c.position, &length, 0);
    EXPECT_EQ(c.mapped, position) << c.name;
    EXPECT_EQ(c.bounded, length) << c.name;
  }
  const QzTransportLoop off = Loop(false);
  int64_t position = 150000, length = 5000;
  QZMixer_AdjustforLoop(&off, kRate, 0, &position, 0);
  QZMixer_BoundbyLoop(&off, kRate, 0, 143000, &length, 0);
  EXPECT_EQ(150000, position) << "an inactive loop";
  EXPECT_EQ(5000, length);
  int64_t start = 0, end = 0;
  EXPECT_TRUE(QZMixer_LoopFrames(&loop, kRate, &start, &end));
  EXPECT_EQ(48000, start);
  EXPECT_EQ(144000, end);
  EXPECT_FALSE(QZMixer_LoopFrames(&off, kRate, &start, &end));
}

TEST(MixerLoop, LoopRoutinesTakeThePlaceOfTheBuiltInRulesUntilCleared) {
  const QzTransportLoop loop = Loop();
  OwnRules rules;
  QZMixer_InstallLoopRules(&rules);
  int64_t position = 10, length = 1000;
  QZMixer_AdjustforLoop(&loop, kRate, 0, &position, 0);
  QZMixer_BoundbyLoop(&loop, kRate, 0, 10, &length, 0);
  EXPECT_EQ(7, position);
  EXPECT_EQ(500, length);
  // The rules object is local to this test, so it must be uninstalled before it goes out of scope.
  QZMixer_InstallLoopRules(nullptr);
  position = 144000;
  QZMixer_AdjustforLoop(&loop, kRate, 0, &position, 0);
  EXPECT_EQ(48000, position);
}
