// The validation of the preference block: the values the program must never
// trust as they were stored, and a seeded run over blocks of random bytes
// (every ranged field inside its range, a second validation changes nothing).
#include <gtest/gtest.h>

#include <shlobj.h>
#include <shlwapi.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>

#include "framework/appprefs.h"
#include "kernel/tests/debuglines.h"
#include "mediapool/prefs/prefsupport.h"
#include "prefs/table/prefstable.h"
#include "prefs/validate/appprefsvalidate.h"
#include "prefs/validate/audioeditordetect.h"
#include "prefs/validate/captureappdetect.h"
#include "prefs/validate/prefsfolders.h"

namespace {

// Gives each case its own heap copy of the defaults. A case damages a few fields of an otherwise
// valid block, so a failed check points at the rule for those fields, and nothing carries over
// from one case to the next.
std::unique_ptr<AppPrefs> Block() { return std::make_unique<AppPrefs>(AppPrefs_Defaults()); }

// One row of the table: set damages a fresh block before validation, and check reads the same
// block afterwards. The checks use EXPECT inside the lambda, so a failing row doesn't stop the
// rows after it.
struct EdgeCase {
  const char* name;
  std::function<void(AppPrefs&)> set;
  std::function<void(const AppPrefs&)> check;
};

TEST(AppPrefsValidate, ReplacesValuesOutOfTheirRules) {
  // Rows that set several fields test rules linking them. With a header of 16 the marks may be 16
  // - 4 = 12 high, so 40 becomes 12 and 12 stays; with a header of 3 the subtraction gives -1, and
  // the floor of 1 applies. The ring buffer time is derived from the buffering and the multiplier,
  // so its stored 1 doesn't survive. With at most 4 buses, a default of 9 comes down to 4.
  const EdgeCase cases[] = {
      {"recent files 0 becomes 1", [](AppPrefs& b) { b.startup.maxRecentFiles = 0; },
       [](const AppPrefs& b) { EXPECT_EQ(b.startup.maxRecentFiles, 1u); }},
      {"recent files 12 becomes 9", [](AppPrefs& b) { b.startup.maxRecentFiles = 12; },
       [](const AppPrefs& b) { EXPECT_EQ(b.startup.maxRecentFiles, 9u); }},
      {"meter range 65,536 becomes 32,768", [](AppPrefs& b) { b.general.meterRange = 65536; },
       [](const AppPrefs& b) { EXPECT_EQ(b.general.meterRange, 32768); }},
      {"meter range 8,388,608 stays", [](AppPrefs& b) { b.general.meterRange = 8388608; },
       [](const AppPrefs& b) { EXPECT_EQ(b.general.meterRange, 8388608); }},
      {"meter floor 1000 becomes 1024", [](AppPrefs& b) { b.general.defaultMeterFloor = 1000; },
       [](const AppPrefs& b) { EXPECT_EQ(b.general.defaultMeterFloor, 1024); }},
      {"meter floor 512 stays", [](AppPrefs& b) { b.general.defaultMeterFloor = 512; },
       [](const AppPrefs& b) { EXPECT_EQ(b.general.defaultMeterFloor, 512); }},
      {"meter floor 0 becomes 1024", [](AppPrefs& b) { b.general.defaultMeterFloor = 0; },
       [](const AppPrefs& b) { EXPECT_EQ(b.general.defaultMeterFloor, 1024); }},
      {"skin id 123 becomes 2", [](AppPrefs& b) { b.startup.skinId = 123; },
       [](const AppPrefs& b) { EXPECT_EQ(b.startup.skinId, 2u); }},
      {"skin id 15 becomes 9", [](AppPrefs& b) { b.startup.skinId = 15; },
       [](const AppPrefs& b) { EXPECT_EQ(b.startup.skinId, 9u); }},
      {"action safe 10.0 becomes 0.1", [](AppPrefs& b) { b.general.actionSafe = 10.0; },
       [](const AppPrefs& b) { EXPECT_DOUBLE_EQ(b.general.actionSafe, 0.1); }},
      {"action safe 0.5 stays", [](AppPrefs& b) { b.general.actionSafe = 0.5; },
       [](const AppPrefs& b) { EXPECT_DOUBLE_EQ(b.general.actionSafe, 0.5); }},
      {"title safe of 500 percent takes the default", [](AppPrefs& b) { b.general.titleSafe = 500.0; },
       [](const AppPrefs& b) { EXPECT_DOUBLE_EQ(b.general.titleSafe, AppPrefs_Defaults().general.titleSafe); }},
      {"ripple command 32189 becomes 32192", [](AppPrefs& b) { b.autoPostEditRippleCommand = 32189; },
       [](const AppPrefs& b) { EXPECT_EQ(b.autoPostEditRippleCommand, 32192); }},
      {"ripple command 32190 stays", [](AppPrefs& b) { b.autoPostEditRippleCommand = 32190; },
       [](const AppPrefs& b) { EXPECT_EQ(b.autoPostEditRippleCommand, 32190); }},
      {"version 407 becomes 408", [](AppPrefs& b) { b.startup.version = 407; },
       [](const AppPrefs& b) { EXPECT_EQ(b.startup.version, 408); }},
      {"envelope curve 3 takes the default", [](AppPrefs& b) { b.defaultEnvelopeCurveVideo = 3; },
       [](const AppPrefs& b) { EXPECT_EQ(b.defaultEnvelopeCurveVideo, AppPrefs_Defaults().defaultEnvelopeCurveVideo); }},
      {"envelope curve -2 (smooth) stays", [](AppPrefs& b) { b.defaultEnvelopeCurveAudio = -2; },
       [](const AppPrefs& b) { EXPECT_EQ(b.defaultEnvelopeCurveAudio, -2); }},
      {"track render thread delta -5 (fewer workers) stays", [](AppPrefs& b) { b.engine.trackRenderThreadDelta = -5; },
       [](const AppPrefs& b) { EXPECT_EQ(b.engine.trackRenderThreadDelta, -5); }},
      {"track render thread delta -1000 becomes -64", [](AppPrefs& b) { b.engine.trackRenderThreadDelta = -1000; },
       [](const AppPrefs& b) { EXPECT_EQ(b.engine.trackRenderThreadDelta, -64); }},
      {"dim attenuation -6 dB (a boost) becomes 0", [](AppPrefs& b) { b.engine.dimAttenuation = -6; },
       [](const AppPrefs& b) { EXPECT_EQ(b.engine.dimAttenuation, 0); }},
      {"dim attenuation 200 dB becomes 96", [](AppPrefs& b) { b.engine.dimAttenuation = 200; },
       [](const AppPrefs& b) { EXPECT_EQ(b.engine.dimAttenuation, 96); }},
      {"default horz zoom 500 becomes 120", [](AppPrefs& b) { b.defaultHorizontalZoom = 500; },
       [](const AppPrefs& b) { EXPECT_EQ(b.defaultHorizontalZoom, 120); }},
      {"default horz zoom -3 becomes 0", [](AppPrefs& b) { b.defaultHorizontalZoom = -3; },
       [](const AppPrefs& b) { EXPECT_EQ(b.defaultHorizontalZoom, 0); }},
      {"a scrub preview of 0 ms becomes 1", [](AppPrefs& b) { b.scrubLengthMs = 0; },
       [](const AppPrefs& b) { EXPECT_EQ(b.scrubLengthMs, 1); }},
      {"drag scroll rate 5000 becomes 1000", [](AppPrefs& b) { b.dragScrollRate = 5000; },
       [](const AppPrefs& b) { EXPECT_EQ(b.dragScrollRate, 1000); }},
      {"boolean -1 becomes 0", [](AppPrefs& b) { b.general.enableRecentFilesMenu = -1; },
       [](const AppPrefs& b) { EXPECT_EQ(b.general.enableRecentFilesMenu, 0); }},
      {"boolean 7 becomes 1", [](AppPrefs& b) { b.startup.enableAutoSave = 7; },
       [](const AppPrefs& b) { EXPECT_EQ(b.startup.enableAutoSave, 1); }},
      {"recorded plug-in change pause of 5 s becomes 1 s", [](AppPrefs& b) { b.automationRecordRateLimitMs = 5000; },
       [](const AppPrefs& b) { EXPECT_EQ(b.automationRecordRateLimitMs, 1000); }},
      {"recorded plug-in change pause of -7 becomes -1 (none)", [](AppPrefs& b) { b.automationRecordRateLimitMs = -7; },
       [](const AppPrefs& b) { EXPECT_EQ(b.automationRecordRateLimitMs, -1); }},
      {"quick fade above 2 s", [](AppPrefs& b) { b.audioQuickFadeLength = 30000000; },
       [](const AppPrefs& b) { EXPECT_EQ(b.audioQuickFadeLength, 20000000); }},
      {"grid below -65", [](AppPrefs& b) { b.editing.gridSpacing = -1000; },
       [](const AppPrefs& b) { EXPECT_EQ(b.editing.gridSpacing, -65); }},
      {"default track volume NaN", [](AppPrefs& b) { b.defaultTrackVolume = std::nanf(""); },
       [](const AppPrefs& b) { EXPECT_EQ(b.defaultTrackVolume, AppPrefs_Defaults().defaultTrackVolume); }},
      {"second buffer held below the first", [](AppPrefs& b) { b.engine.property10 = 300000; b.engine.property11 = 900000; },
       [](const AppPrefs& b) { EXPECT_EQ(b.engine.property11, 300000); }},
      {"ring buffer follows buffering and multiplier",
       [](AppPrefs& b) { b.engine.engineTime = 2000000; b.engine.circbufMultiplier = 3; b.engine.circbufTime = 1; },
       [](const AppPrefs& b) { EXPECT_EQ(b.engine.circbufTime, 3000000); }},
      {"scrub speed at least the playback bound", [](AppPrefs& b) { b.maxScrubSpeed = 1.0f; b.audioSpeedUpperBound = 6.0f; },
       [](const AppPrefs& b) { EXPECT_EQ(b.maxScrubSpeed, 6.0f); }},
      {"video quick fades forced off", [](AppPrefs& b) { b.videoQuickFadeOn = 1; b.videoQuickFadeLength = 5; },
       [](const AppPrefs& b) { EXPECT_EQ(b.videoQuickFadeOn, 0); EXPECT_EQ(b.videoQuickFadeLength, 0); }},
      {"group marks' mode 5 becomes 3", [](AppPrefs& b) { b.eventPaint.groupHeaderMode = 5; },
       [](const AppPrefs& b) { EXPECT_EQ(b.eventPaint.groupHeaderMode, 3); }},
      {"group marks' height 0 becomes 1", [](AppPrefs& b) { b.eventPaint.groupMarkHeight = 0; },
       [](const AppPrefs& b) { EXPECT_EQ(b.eventPaint.groupMarkHeight, 1); }},
      {"group marks held 4 below the header height",
       [](AppPrefs& b) { b.groupHeaderDesiredHeight = 16; b.eventPaint.groupMarkHeight = 40; },
       [](const AppPrefs& b) { EXPECT_EQ(b.eventPaint.groupMarkHeight, 12); }},
      {"group marks of a header lower than 5 are 1 high",
       [](AppPrefs& b) { b.groupHeaderDesiredHeight = 3; b.eventPaint.groupMarkHeight = 2; },
       [](const AppPrefs& b) { EXPECT_EQ(b.eventPaint.groupMarkHeight, 1); }},
      {"group marks' height 12 under a header of 16 stays",
       [](AppPrefs& b) { b.groupHeaderDesiredHeight = 16; b.eventPaint.groupMarkHeight = 12; },
       [](const AppPrefs& b) { EXPECT_EQ(b.eventPaint.groupMarkHeight, 12); }},
      {"most buses above the mixer's 26 become 26", [](AppPrefs& b) { b.maxBusCount = 40; },
       [](const AppPrefs& b) { EXPECT_EQ(b.maxBusCount, 26); }},
      {"a new project's buses held to the most buses",
       [](AppPrefs& b) { b.maxBusCount = 4; b.defaultBusCount = 9; },
       [](const AppPrefs& b) { EXPECT_EQ(b.maxBusCount, 4); EXPECT_EQ(b.defaultBusCount, 4); }},
      {"RAM preview held to its limit",
       [](AppPrefs& b) { b.general.autocalculateVideoMemory = 0; b.general.ramPreviewLimitMB = 100; b.video.maxVideoRamBufferMiB = 500; },
       [](const AppPrefs& b) { EXPECT_EQ(b.video.maxVideoRamBufferMiB, 100); }},
      {"RAM preview worked out once from the memory",
       [](AppPrefs& b) { b.general.autocalculateVideoMemory = 1; b.general.ramPreviewLimitMB = 4096; b.video.maxVideoRamBufferMiB = 7; },
       [](const AppPrefs& b) {
         // The expected figure is asked for at run time because it depends on the memory of the
         // machine running the test. The stored 7 has to be discarded, since the flag was set.
         EXPECT_EQ(b.video.maxVideoRamBufferMiB, static_cast<int32_t>(Prefs_DefaultMaxRamPreview()));
         // Validation clears the flag once it has worked the value out. If it stayed set, the next
         // validation would overwrite whatever the user had chosen since.
         EXPECT_EQ(b.general.autocalculateVideoMemory, 0);
       }},
  };
  for (const EdgeCase& c : cases) {
    // The row's name is added to any failure reported in this pass, including those raised inside
    // the check lambda, whose own position wouldn't say which row was running.
    SCOPED_TRACE(c.name);
    auto block = Block();
    c.set(*block);
    AppPrefs_Validate(block.get());
    c.check(*block);
  }
}

// The store keeps only the rows under the block's metrics: a row given a
// metric outside them would be shown and edited, and lost at the next start.
TEST(AppPrefsTable, EveryStoredRowHasAMetricTheStoreKeeps) {
  // The test walks the real table, so a newly added row is covered without a change here.
  for (int i = 0; i < AppPrefs_TableSize(); ++i) {
    const PrefRow& row = AppPrefs_Table()[i];
    // Rows without a size and rows flagged as outside the loop are exempt from the metric rule. A
    // row that should be stored must therefore have a size and lack this flag, or this test passes
    // over it.
    if (row.size == 0 || (row.flags & PREF_F_NOT_IN_LOOP)) continue;
    // Both ends of the metric range are inclusive: a row may use the first or the last metric
    // itself.
    EXPECT_GE(row.metricId, kFirstPrefMetric) << "row " << i;
    EXPECT_LE(row.metricId, kLastPrefMetric) << "row " << i;
  }
}

// The memory size is passed in, so these results are the same on any machine. The three sizes land
// on different limits: 256 / 4 = 64 meets the floor, 1024 / 4 = 256 is the smaller of its two
// candidates, and at 4096 the smaller candidate, 512, is cut to the ceiling of 350.
TEST(AppPrefsValidate, DefaultRamPreviewFollowsTheMemory) {
  EXPECT_EQ(Prefs_RamPreviewCapFor(256), 64u);    // a quarter, at least 64
  EXPECT_EQ(Prefs_RamPreviewCapFor(1024), 256u);  // min(256, 320)
  EXPECT_EQ(Prefs_RamPreviewCapFor(4096), 350u);  // capped memory 2,048: min(512, 832), at most 350
}

// Reads one field straight from the block's bytes, using the rule's offset and kind, and tells
// whether it lies between the rule's bounds, both included. It is a second reading of the rule
// table, separate from the validation, and the two tests below share it.
bool InRange(const AppPrefs& block, const PrefRangeRule& rule) {
  const auto* at = reinterpret_cast<const unsigned char*>(&block) + rule.offset;
  // Each kind is widened to double so that one comparison serves them all. A new rule kind needs
  // its own case in the switch, since the value would otherwise stay 0 and the field would be
  // judged by that.
  double value = 0;
  switch (rule.kind) {
    // The bytes are copied into a typed local rather than read through a cast pointer, which keeps
    // the read valid whatever the field's alignment or declared type.
    case kRuleI32: { int32_t v; memcpy(&v, at, 4); value = v; break; }
    case kRuleU32: { uint32_t v; memcpy(&v, at, 4); value = v; break; }
    // A double holds whole numbers exactly up to 2^53; a larger 64-bit value is rounded before it
    // is compared.
    case kRuleI64: { int64_t v; memcpy(&v, at, 8); value = static_cast<double>(v); break; }
    // NaN and the infinities are refused before the bounds are looked at, so a float field passes
    // only with a finite value, even under a rule with very wide bounds.
    case kRuleF32: { float v; memcpy(&v, at, 4); if (!std::isfinite(v)) return false; value = v; break; }
    case kRuleF64: { double v; memcpy(&v, at, 8); if (!std::isfinite(v)) return false; value = v; break; }
  }
  return value >= rule.low && value <= rule.high;
}

// Checks the rule table itself, before the seeded run relies on it: that run writes random bytes
// at each rule's offset, so a wrong offset or size there would damage a neighbouring field or
// memory past the block.
TEST(AppPrefsValidate, RulesNameFieldsOfTheirKind) {
  int count = 0;
  const PrefRangeRule* rules = AppPrefs_RangeRules(&count);
  // An empty or truncated table would let the loops over the rules pass without checking anything.
  // The assertion stops the test in that case.
  ASSERT_GT(count, 100);
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(rules[i].metricId);
    // The 64-bit integer and the double are the two kinds of 8 bytes; the other three take 4.
    // InRange copies by kind while the seeded run fills by size, so the two must agree for each
    // rule.
    const bool wide = rules[i].kind == kRuleI64 || rules[i].kind == kRuleF64;
    EXPECT_EQ(rules[i].size, wide ? 8u : 4u);
    // The last byte of the field must still lie inside the block. A field that ends exactly at the
    // block's end is allowed.
    EXPECT_LE(rules[i].offset + rules[i].size, sizeof(AppPrefs));
    // Equal bounds are allowed, which pins a field to a single value.
    EXPECT_LE(rules[i].low, rules[i].high);
    // The defaults keep their own rules.
    EXPECT_TRUE(InRange(AppPrefs_Defaults(), rules[i]));
  }
}

// Blocks of random bytes, and defaults with random values in the ranged
// fields (NaN and infinities among the floats): every rule holds afterwards,
// the special values too, and a second validation changes no byte. Seeds 1
// to 500 here, to 50,000 in the long run (bench/: prefs_long).
TEST(AppPrefsValidate, SeededRandomBlocksComeOutInRangeAndStable) {
#ifdef TAVRO_LONG_SEED_TABLES
  constexpr uint32_t kSeeds = 50000;
#else
  // The short run keeps the ordinary test quick. Seeds count up from 1, so the long run repeats
  // these same seeds before going on to new ones.
  constexpr uint32_t kSeeds = 500;
#endif
  int count = 0;
  const PrefRangeRule* rules = AppPrefs_RangeRules(&count);
  for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    // The generator is created anew for each seed, and the standard fixes the sequence mt19937
    // gives. A seed named in a failure can therefore be run alone and produces the same two
    // blocks.
    std::mt19937 random(seed);
    // Round 0 and round 1 draw from the same generator one after the other. To reproduce a failure
    // of round 1, round 0 has to run first, or the draws differ.
    for (int round = 0; round < 2; ++round) {
      auto block = Block();
      auto* bytes = reinterpret_cast<unsigned char*>(block.get());
      if (round % 2 == 0) {
        // Every byte is overwritten, including fields that have no range rule, text fields that
        // may end up without a terminator, and padding. Validation must cope with all of these.
        for (size_t i = 0; i < sizeof(AppPrefs); ++i) bytes[i] = static_cast<unsigned char>(random());
      } else {
        // The values are floats but also serve the double fields below. Widening keeps NaN and the
        // infinities as they are, so one table is enough.
        const float specials[] = {std::nanf(""), INFINITY, -INFINITY, -1e30f, 1e30f, 0.0f};
        for (int r = 0; r < count; ++r) {
          unsigned char* at = bytes + rules[r].offset;
          // About one float or double field in four gets a special value. The draw is made for
          // integer fields too, where it has no effect on the choice.
          const uint32_t pick = random() % 4;
          if ((rules[r].kind == kRuleF32) && pick == 0) {
            // The 6 is the number of entries in specials and has to change with it.
            memcpy(at, &specials[random() % 6], 4);
          } else if (rules[r].kind == kRuleF64 && pick == 0) {
            const double d = specials[random() % 6];
            memcpy(at, &d, 8);
          } else {
            // The field's bytes are random across its full width, so a 32-bit integer usually
            // falls far outside a narrow range and the rule has real work to do.
            for (uint32_t k = 0; k < rules[r].size; ++k) at[k] = static_cast<unsigned char>(random());
          }
        }
        // These three fields are set after the loop so that nothing overwrites them. Their rules
        // are more than a plain range, and random bytes would seldom come near the interesting
        // values. Action safe runs from 0 to 99999 / 7, about 14,286, so both values below 1 and
        // far larger ones occur.
        block->general.actionSafe = static_cast<double>(random() % 100000) / 7.0;
        block->startup.skinId = random();
        // Gives 32185 to 32194, a narrow band around the accepted commands, so that values just
        // below, among and just above them all turn up.
        block->autoPostEditRippleCommand = static_cast<int32_t>(32185 + random() % 10);
      }
      AppPrefs_Validate(block.get());
      // Every rule is checked again after the whole validation, which also catches a later step,
      // such as one that links two fields, pushing a field back out of its own range.
      for (int r = 0; r < count; ++r) {
        EXPECT_TRUE(InRange(*block, rules[r])) << "rule of metric " << rules[r].metricId << " round " << round;
      }
      // The checks from here on cover what a low and high bound can't express: single permitted
      // values, pairs of them, and fields limited by another field.
      EXPECT_EQ(block->startup.version, kAppPrefsVersion);
      EXPECT_TRUE(block->general.meterRange == 32768 || block->general.meterRange == 8388608);
      // A number ANDed with itself less one is 0 when it has a single bit set. 1024 & 1023 is 0
      // and passes; 1000 & 999 is 992 and fails.
      EXPECT_EQ(block->general.defaultMeterFloor & (block->general.defaultMeterFloor - 1), 0);
      EXPECT_LT(block->general.actionSafe, 1.0);
      // This limit is itself a preference that may just have been repaired, so the comparison uses
      // its value after validation. The two comparisons that follow work the same way.
      EXPECT_LE(block->video.maxVideoRamBufferMiB, block->general.ramPreviewLimitMB);
      EXPECT_LE(block->engine.property11, block->engine.property10);
      EXPECT_GE(block->maxScrubSpeed, block->audioSpeedUpperBound);
      const int32_t tag = block->engine.mixFormatTag, bits = block->engine.mixBitDepth;
      // The depth is judged by the tag: under tag 1 four depths are allowed, under any other tag
      // the tag must be 3 and the depth 32 or 64. So 64 bits with tag 1 fails, and so does 16 bits
      // with tag 3.
      EXPECT_TRUE(tag == 1 ? bits == 8 || bits == 16 || bits == 24 || bits == 32 : tag == 3 && (bits == 32 || bits == 64))
          << "mix format " << tag << " of " << bits << " bits";
      // The second validation works on a copy so that the first result stays available for
      // comparison.
      auto again = std::make_unique<AppPrefs>(*block);
      AppPrefs_Validate(again.get());
      // Comparing bytes covers the fields without a rule as well, and text behind a terminator. It
      // also treats a NaN left in such a field as unchanged, where comparing with == would call it
      // different from itself.
      EXPECT_EQ(memcmp(again.get(), block.get(), sizeof(AppPrefs)), 0) << "round " << round << " not stable";
    }
  }
}

// The mix format the mixer mixes in (Internal page, metrics 10110 and 10111):
// PCM of 8, 16, 24 or 32 bits or IEEE float of 32 or 64. Another tag is the
// float default; a depth the tag lacks is the next one up that holds it.
TEST(AppPrefsValidate, TheMixFormatIsOneTheMixerMixesIn) {
  // The stored pair goes in and the wanted pair comes out. Both halves are always given, because a
  // repaired tag can change which depths are allowed.
  struct Case {
    const char* name;
    int32_t tag, bits;
    int32_t wantedTag, wantedBits;
  };
  // The depth is judged against the repaired tag, not the stored one: tag 2 with 16 bits first
  // becomes float, which has no 16, and so ends at 32. Within a tag the depth moves up to the next
  // one available: PCM 20 gives 24 and float 33 gives 64. Above the deepest it comes down (PCM 40
  // gives 32), and below the smallest it goes up (float -5 gives 32).
  const Case cases[] = {
      {"float 32 stays", 3, 32, 3, 32},
      {"float 64 stays", 3, 64, 3, 64},
      {"PCM 8 stays", 1, 8, 1, 8},
      {"PCM 16 stays", 1, 16, 1, 16},
      {"PCM 24 stays", 1, 24, 1, 24},
      {"PCM 32 stays", 1, 32, 1, 32},
      {"tag 2 is float", 2, 32, 3, 32},
      {"tag 2 of 16 bits is float 32", 2, 16, 3, 32},
      {"tag 0 is float", 0, 64, 3, 64},
      {"tag 254 is float", 254, 32, 3, 32},
      {"PCM 20 holds in 24", 1, 20, 1, 24},
      {"PCM 12 holds in 16", 1, 12, 1, 16},
      {"PCM 9 holds in 16", 1, 9, 1, 16},
      {"PCM 40 is its deepest", 1, 40, 1, 32},
      {"PCM 3 is 8", 1, 3, 1, 8},
      {"float 24 holds in 32", 3, 24, 3, 32},
      {"float 33 holds in 64", 3, 33, 3, 64},
      {"float 99 is 64", 3, 99, 3, 64},
      {"float -5 is 32", 3, -5, 3, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto block = Block();
    // Both fields are set before the single validation, since they are repaired as a pair.
    block->engine.mixFormatTag = c.tag;
    block->engine.mixBitDepth = c.bits;
    AppPrefs_Validate(block.get());
    EXPECT_EQ(block->engine.mixFormatTag, c.wantedTag);
    EXPECT_EQ(block->engine.mixBitDepth, c.wantedBits);
  }
}

// Stored device and sync values a page cannot show come back as values it
// can: an unknown driver model is the default one (its name cleared) and a
// log line says so.
TEST(AppPrefsValidate, DeviceAndSyncValuesOutOfRangeBecomeUsable) {
  // Here the check returns a bool instead of using EXPECT itself, so the loop can report it with
  // the case's name.
  struct Case {
    const char* name;
    void (*damage)(AppPrefs*);
    bool (*usable)(const AppPrefs&);
    // Rows that leave this out get a null pointer from aggregate initialization, which the loop
    // reads as a demand that no such line is logged.
    const char* logged;  // the log line's text, or none
  };
  // Driver model 13 is the counterpart to 99 and -1: a known model keeps both its number and its
  // stored name. The other rows show that the repair isn't always the nearest bound: a delay of 0
  // becomes 10,000,000 and a smoothness of NaN becomes 0.
  const Case cases[] = {
      {"driver model 99", [](AppPrefs* b) { b->mixerDriverModel = 99; lstrcpyW(b->mixerDriverModelName, L"Gone"); },
       [](const AppPrefs& b) { return b.mixerDriverModel == 0 && b.mixerDriverModelName[0] == 0; },
       "driver model 99 is unknown"},
      {"driver model -1", [](AppPrefs* b) { b->mixerDriverModel = -1; }, [](const AppPrefs& b) { return b.mixerDriverModel == 0; },
       "driver model -1 is unknown"},
      {"driver model 13 is kept", [](AppPrefs* b) { b->mixerDriverModel = 13; lstrcpyW(b->mixerDriverModelName, L"M"); },
       [](const AppPrefs& b) { return b.mixerDriverModel == 13 && b.mixerDriverModelName[0] == L'M'; }},
      {"record channel 7", [](AppPrefs* b) { b->defaultRecordChannel = 7; }, [](const AppPrefs& b) { return b.defaultRecordChannel == 2; }},
      {"negative port", [](AppPrefs* b) { b->defaultMasterPort = -5; }, [](const AppPrefs& b) { return b.defaultMasterPort == 0; }},
      {"quarter frames 40", [](AppPrefs* b) { b->midiSync.quarterFrameAdjust = 40; },
       [](const AppPrefs& b) { return b.midiSync.quarterFrameAdjust == 16; }},
      {"input rate 9", [](AppPrefs* b) { b->midiSync.timeCodeInputFormat = 9; },
       [](const AppPrefs& b) { return b.midiSync.timeCodeInputFormat == 5; }},
      {"no delay", [](AppPrefs* b) { b->midiSync.syncDelay = 0; }, [](const AppPrefs& b) { return b.midiSync.syncDelay == 10000000; }},
      {"event gain curve 3", [](AppPrefs* b) { b->defaultFadeCurveAudio = 3; }, [](const AppPrefs& b) { return b.defaultFadeCurveAudio == 4; }},
      {"smoothness NaN", [](AppPrefs* b) { b->trackMotionSmoothness = std::numeric_limits<float>::quiet_NaN(); },
       [](const AppPrefs& b) { return b.trackMotionSmoothness == 0.0f; }},
  };
  DebugLines log;
  for (const Case& c : cases) {
    auto block = std::make_unique<AppPrefs>(AppPrefs_Defaults());
    c.damage(block.get());
    // One log serves all rows, so it is emptied just before each validation. Otherwise the line
    // from the first row would still be heard in the rows that expect silence.
    log.Clear();
    AppPrefs_Validate(block.get());
    EXPECT_TRUE(c.usable(*block)) << c.name;
    // Works in both directions: a row with a text must produce an "is unknown" line, and a row
    // without one must not.
    EXPECT_EQ(log.Heard("is unknown"), c.logged != nullptr) << c.name;
    if (c.logged) {
      // The fuller text includes the number, so the line must name the stored model and not its
      // replacement.
      EXPECT_TRUE(log.Heard(c.logged)) << c.name;
    }
  }
}

// The capture program's kind from its file name, and the own program found
// in the program's folder when the stored path names no file.
TEST(AppPrefsValidate, TheCaptureProgramsKindAndTheOwnProgramBesideTheProgram) {
  // The search looks beside the running program, which here is the test executable, so the test's
  // files are placed in that folder. The folder must be writable for the test to run.
  wchar_t folder[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, folder, MAX_PATH);
  *wcsrchr(folder, L'\\') = L'\0';
  const std::wstring other = std::wstring(folder) + L"\\othercapture.exe";
  // The capital extension and the number differ from the stored grabbo70.exe below, yet both count
  // as the own program: neither case nor that number decides the match.
  const std::wstring own = std::wstring(folder) + L"\\Grabbo60.EXE";
  // An ASSERT needs a function returning void, which this lambda is. A failure leaves only the
  // lambda; the test itself goes on and fails.
  auto make = [](const std::wstring& path) {
    // The file is left empty. Its name and its existence are enough for the cases below.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
  };
  make(other);
  struct Case {
    const char* name;
    std::wstring stored;
    bool ownThere;
    int kind;
    std::wstring after;
  };
  // A stored program that exists wins, even with the own one beside the test. One that is missing
  // gives way to the own program if that is there. If it isn't, the stored path is left as it was
  // and the kind still follows from its name, so the missing grabbo70.exe counts as own.
  const Case cases[] = {
      {"none, own absent", L"", false, kCaptureAppOther, L""},
      {"another program", other, false, kCaptureAppOther, other},
      {"a missing own program by name", L"C:\\gone\\grabbo70.exe", false, kCaptureAppOwn, L"C:\\gone\\grabbo70.exe"},
      {"none, own beside the program", L"", true, kCaptureAppOwn, own},
      {"a missing one, own beside", L"C:\\gone\\capture.exe", true, kCaptureAppOwn, own},
      {"another program, own beside", other, true, kCaptureAppOther, other},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The file is created or removed before every row, so the rows don't depend on their order.
    // Deleting a file that isn't there simply fails, and the result is not looked at.
    if (c.ownThere) make(own); else DeleteFileW(own.c_str());
    auto block = std::make_unique<AppPrefs>(AppPrefs_Defaults());
    // Copies at most the field's length including the terminator, so the stored path always ends
    // inside the field.
    lstrcpynW(block->video.captureApp, c.stored.c_str(), kAppPathChars);
    AppPrefs_Validate(block.get());
    EXPECT_EQ(block->video.captureAppKind, c.kind);
    EXPECT_STREQ(block->video.captureApp, c.after.c_str());
  }
  // These files lie next to the test executable. One left behind would be found by later
  // validations in the same folder.
  DeleteFileW(own.c_str());
  DeleteFileW(other.c_str());
}

// Each stored folder preference names an existing folder after validation:
// one that exists is kept, one that is gone (or empty, or longer than its
// field) takes the default of its kind, and the default folder exists.
TEST(AppPrefsValidate, StoredFoldersThatAreGoneTakeTheDefaultOfTheirKind) {
  wchar_t temp[MAX_PATH] = {}, documents[MAX_PATH] = {}, local[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  // The create flag makes the system folder exist on a fresh profile too, so the expected default
  // is a real path.
  ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, 0, documents)));
  ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, local)));
  // GetTempPathW returns its path with a trailing backslash, so names are appended directly. The
  // paths from SHGetFolderPathW have none, which is why a separator is added for the local folder
  // below.
  const std::wstring kept = std::wstring(temp) + L"prefsfolders kept";
  CreateDirectoryW(kept.c_str(), nullptr);
  // Neither this folder nor its parent is created, so the path can't be resolved even in part.
  const std::wstring gone = std::wstring(temp) + L"prefsfolders gone\\deeper";
  const std::wstring ownLocal = std::wstring(local) + L"\\Tavro Raz\\10.0";
  // Only the length matters: 400 is more than MAX_PATH (260), which makes the loop below fill the
  // field completely.
  const std::wstring tooLong(400, L'x');
  // A file is not a folder.
  const std::wstring file = std::wstring(temp) + L"prefsfolders file";
  CloseHandle(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));

  struct Case {
    const char* name;
    // Returns the field's place inside the given block, so the same row can write the field before
    // validation and read it after.
    wchar_t* (*field)(AppPrefs&);
    std::wstring stored;
    std::wstring after;
  };
  auto tempFolder = [](AppPrefs& b) { return b.startup.tempFolder; };
  auto projects = [](AppPrefs& b) { return b.startup.projectsFolder; };
  auto lastProject = [](AppPrefs& b) { return b.editing.lastProjectFolder; };
  auto lastMedia = [](AppPrefs& b) { return b.editing.lastMediaFolder; };
  auto discStreams = [](AppPrefs& b) { return b.makeMovie.discStreamFolder; };
  auto recordFolder = [](AppPrefs& b) { return b.recordPath; };
  auto prerenderFolder = [](AppPrefs& b) { return b.prerenderFolderPath; };
  // Two defaults appear: the local folder for temporary and prerender files, documents for the
  // others. Empty means different things by field: temporary files, projects and disc streams take
  // the default, while the record and prerender folders stay empty. Too long is treated like gone,
  // even for the prerender folder.
  const Case cases[] = {
      {"temporary files: kept", tempFolder, kept, kept},
      {"temporary files: gone", tempFolder, gone, ownLocal},
      {"temporary files: empty", tempFolder, L"", ownLocal},
      {"temporary files: a file", tempFolder, file, ownLocal},
      {"temporary files: longer than its field", tempFolder, tooLong, ownLocal},
      {"projects: kept", projects, kept, kept},
      {"projects: empty", projects, L"", documents},
      {"projects: gone", projects, gone, documents},
      {"last project folder: kept", lastProject, kept, kept},
      {"last project folder: gone", lastProject, gone, documents},
      {"last media folder: gone", lastMedia, gone, documents},
      {"last media folder: kept", lastMedia, kept, kept},
      {"disc streams: empty", discStreams, L"", documents},
      {"disc streams: a file", discStreams, file, documents},
      // New projects' folders: empty is the project's own folder and stays.
      {"record folder: kept", recordFolder, kept, kept},
      {"record folder: gone", recordFolder, gone, documents},
      {"record folder: a file", recordFolder, file, documents},
      {"record folder: empty", recordFolder, L"", L""},
      {"prerender folder: kept", prerenderFolder, kept, kept},
      {"prerender folder: gone", prerenderFolder, gone, ownLocal},
      {"prerender folder: longer than its field", prerenderFolder, tooLong, ownLocal},
      {"prerender folder: empty", prerenderFolder, L"", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto block = Block();
    wchar_t* field = c.field(*block);
    if (c.stored.size() >= MAX_PATH) {
      // Writes all 260 characters without a terminator, as a damaged store might hold. Copying
      // with lstrcpynW would instead cut the text to 259 and terminate it, and the case would no
      // longer be tested.
      wmemset(field, L'x', MAX_PATH);  // no terminator inside the field
    } else {
      lstrcpynW(field, c.stored.c_str(), MAX_PATH);
    }
    AppPrefs_Validate(block.get());
    EXPECT_STREQ(c.field(*block), c.after.c_str());
    if (!c.after.empty()) EXPECT_NE(GetFileAttributesW(c.field(*block)) & FILE_ATTRIBUTE_DIRECTORY, 0u);
  }
  DeleteFileW(file.c_str());
  // Removes the folder only if it is empty, so the files made by this test must not be placed in
  // it.
  RemoveDirectoryW(kept.c_str());
}

// A projects folder that exists but takes no file (here the system's process
// table, which no one writes in) becomes the project root (documents) when
// the legacy path behaviour is off, else the program's folder; one that
// takes a file is kept.
TEST(AppPrefsValidate, AProjectsFolderThatTakesNoFileBecomesOneThatDoes) {
  wchar_t temp[MAX_PATH] = {}, documents[MAX_PATH] = {}, program[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, 0, documents)));
  GetModuleFileNameW(nullptr, program, MAX_PATH);
  // Leaves the folder without its trailing backslash, which the expected value below adds again.
  PathRemoveFileSpecW(program);
  const wchar_t kReadOnly[] = L"Z:\\proc\\";
  // Under Wine, drive Z: usually stands for the host's root, where proc is the process table.
  // Where that path doesn't exist, or accepts files after all, there is nothing to test and the
  // test is skipped rather than failed.
  if (!PathIsDirectoryW(kReadOnly) || Folder_IsWritable(kReadOnly)) GTEST_SKIP() << "no folder that takes no file";
  const std::wstring kept = std::wstring(temp) + L"prefsfolders writable";
  CreateDirectoryW(kept.c_str(), nullptr);
  struct Case {
    const char* name;
    int32_t legacy;
    std::wstring stored, after;
  };
  // A replacement comes back with a trailing backslash. The folder that is kept comes back exactly
  // as stored, without one, so validation doesn't normalize a path it accepts.
  const Case cases[] = {
      {"legacy off: the project root", 0, kReadOnly, std::wstring(documents) + L"\\"},
      {"legacy on: the program's folder", 1, kReadOnly, std::wstring(program) + L"\\"},
      {"writable: kept", 0, kept, kept},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto block = Block();
    // The switch lives in another part of the block than the folder, and decides only which
    // replacement is taken. It must be set before validation.
    block->editing.legacyPathBehavior = c.legacy;
    lstrcpynW(block->startup.projectsFolder, c.stored.c_str(), MAX_PATH);
    AppPrefs_Validate(block.get());
    EXPECT_STREQ(block->startup.projectsFolder, c.after.c_str());
    // The replacement has to pass the same test that the stored folder failed; otherwise the next
    // validation would replace it again.
    EXPECT_TRUE(Folder_IsWritable(block->startup.projectsFolder));
  }
  RemoveDirectoryW(kept.c_str());
}

// The audio editor's kind from its file name, a stored editor that is gone
// cleared, and an editor found through its registered local server: the
// first registered release whose program exists wins.
TEST(AppPrefsValidate, TheAudioEditorsKindAndTheRegisteredEditorFoundWhenTheStoredOneIsGone) {
  // The two numbers are independent results drawn from the same file name: the kind, and whether
  // the release counts as recent.
  struct Named {
    const wchar_t* name;
    int kind;
    int recent;
  };
  // Case doesn't matter, and the extension must end the name, so TONMELD32.EXE.bak is another
  // program. The releases numbered 80, 90 and 100 are recent and 32 is not; 100 belongs with the
  // recent ones although as text it sorts before 32.
  const Named names[] = {
      {L"tonmeld90.exe", kAudioEditorOwn, 1}, {L"TONMELD32.EXE", kAudioEditorOwn, 0},
      {L"TonMXP32.exe", kAudioEditorOwnNoDirect, 0}, {L"Wavecrest80.EXE", kAudioEditorOwn, 1},
      {L"TONMELD100.EXE", kAudioEditorOwn, 1}, {L"other.exe", kAudioEditorOther, 0},
      {L"TONMELD32.EXE.bak", kAudioEditorOther, 0},
  };
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  for (const Named& n : names) {
    // The names are plain ASCII, so narrowing them character by character loses nothing in the
    // failure message.
    SCOPED_TRACE(testing::Message() << std::string(n.name, n.name + wcslen(n.name)));
    const std::wstring path = std::wstring(temp) + n.name;
    // The file must exist while validation runs. A stored editor that is missing would be cleared
    // or replaced, and its name would no longer be judged.
    CloseHandle(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    auto block = Block();
    lstrcpynW(block->startup.soundEditor, path.c_str(), MAX_PATH);
    AppPrefs_Validate(block.get());
    EXPECT_EQ(block->startup.audioEditorKind, n.kind);
    EXPECT_EQ(block->startup.audioEditorRecent, n.recent);
    // An existing editor keeps its path; the comparison ignores case.
    EXPECT_EQ(lstrcmpiW(block->startup.soundEditor, path.c_str()), 0);
    DeleteFileW(path.c_str());
  }

  // Two registered releases: the first one's program is gone, the second's is there.
  int count = 0;
  const wchar_t* const* ids = AudioEditor_ClassIds(&count);
  // The entries at index 3 and 4 are used below, so a list of another length stops the test before
  // it reads or registers anything.
  ASSERT_EQ(count, 13);
  const std::wstring found = std::wstring(temp) + L"TONMELD80.EXE";
  // The order is the point: the earlier entry names a program that doesn't exist, so the search
  // has to go past it and take the later one.
  const std::wstring registered[] = {std::wstring(temp) + L"gone\\TONMELD100.EXE", found};
  // A COM local server is registered under its class id, with the path of its program as the
  // default value of the LocalServer32 key.
  auto keyOf = [&](int i) { return std::wstring(L"CLSID\\") + ids[i] + L"\\LocalServer32"; };
  for (int i = 0; i < 2; ++i) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, keyOf(i + 3).c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // A null value name sets the key's default value. The size is in bytes and includes the
    // terminator, as REG_SZ requires.
    RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(registered[i].c_str()),
                   static_cast<DWORD>((registered[i].size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
  }
  CloseHandle(CreateFileW(found.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  auto block = Block();
  // The stored editor must be gone for the search to start, and its name isn't one of the known
  // ones, so the kind checked below can only come from the editor that was found.
  lstrcpyW(block->startup.soundEditor, L"C:\\gone\\editor.exe");
  AppPrefs_Validate(block.get());
  EXPECT_EQ(lstrcmpiW(block->startup.soundEditor, found.c_str()), 0);
  EXPECT_EQ(block->startup.audioEditorKind, kAudioEditorOwn);
  // The name TONMELD80.EXE is recent by the same rule as in the table above, so a found editor is
  // classified just like a stored one.
  EXPECT_EQ(block->startup.audioEditorRecent, 1);

  // Without its program the registered editor is not taken: the path is empty, the kind another program's.
  DeleteFileW(found.c_str());
  auto none = Block();
  // This name alone would make the editor an own one. Both registered programs are now missing
  // too, so the path is cleared, and the kind follows from the cleared path rather than the stored
  // name. The capture program differs here: a missing own one keeps its path and kind.
  lstrcpyW(none->startup.soundEditor, L"C:\\gone\\TONMELD32.EXE");
  AppPrefs_Validate(none.get());
  EXPECT_STREQ(none->startup.soundEditor, L"");
  EXPECT_EQ(none->startup.audioEditorKind, kAudioEditorOther);
  EXPECT_EQ(none->startup.audioEditorRecent, 0);
  // RegDeleteKeyW doesn't delete a key that still has subkeys, so LocalServer32 goes first and its
  // class id key after it. Entries left behind would be seen by other validations on this machine.
  for (int i = 0; i < 2; ++i) {
    RegDeleteKeyW(HKEY_CLASSES_ROOT, keyOf(i + 3).c_str());
    RegDeleteKeyW(HKEY_CLASSES_ROOT, (std::wstring(L"CLSID\\") + ids[i + 3]).c_str());
  }
}

}  // namespace
