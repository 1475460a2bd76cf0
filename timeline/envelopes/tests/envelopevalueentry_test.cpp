// The value typed for an envelope point: the unit each envelope is read in,
// the text the box opens with read back to the same value, a table of typed
// texts, and seeded mutations of good texts that never give a value outside
// the envelope's range.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "model/core/envelope.h"
#include "timeline/envelopes/envelopevalueentry.h"

namespace {

// Checks the functions behind the box in which a point's value is typed. EnvelopeEntry_Unit picks
// decibels, percent or the parameter's own number, EnvelopeEntry_FormatValue writes the opening
// text in that unit, and EnvelopeEntry_ParseValue turns text back into a value held within the
// envelope's minimum and maximum. The envelopes are built on the stack without points, since type
// key, range and flags are what the cases vary. Text without a number is refused, whereas a number
// out of range is accepted and limited.
constexpr uint32_t kEntryTestVolumePlugIn = 0x40;
// Tested on an effect parameter key, where this flag changes the unit to percent.
constexpr uint32_t kEntryTestPanPlugIn = 0x80;

// Fills an envelope that belongs to no list and owns no points, so it can be copied into the case
// tables by value and needs no destroying.
Envelope Shaped(int32_t key, float minimum, float maximum, uint32_t flags = 0) {
  Envelope e{};
  e.typeKey = key;
  e.minimum = minimum;
  e.maximum = maximum;
  e.flags = flags;
  e.paramType = 1;
  e.paramIndex = -1;
  e.paramUnit[0] = 0;
  return e;
}

// Bus sends are tested at both ends of their range, 3 and 28, with 29 just beyond it already read
// as percent. Key 301 appears twice: plain it is a parameter, with the volume flag it is in
// decibels, so the flag wins over the key.
TEST(EnvelopeValueEntry, EachEnvelopeIsReadInItsUnit) {
  struct Case {
    const char* name;
    Envelope envelope;
    EnvelopeEntryUnit unit;
  } cases[] = {
      {"volume", Shaped(kEnvVolume, 0, 2), EnvelopeEntryUnit::kDecibels},
      {"pan", Shaped(kEnvPan, -1, 1), EnvelopeEntryUnit::kPercent},
      {"first bus send", Shaped(3, 0, 2), EnvelopeEntryUnit::kDecibels},
      {"last bus send", Shaped(28, 0, 2), EnvelopeEntryUnit::kDecibels},
      {"composite level", Shaped(29, 0, 1), EnvelopeEntryUnit::kPercent},
      {"FX send", Shaped(64, 0, 2), EnvelopeEntryUnit::kDecibels},
      {"effect parameter", Shaped(301, 0, 1), EnvelopeEntryUnit::kParameter},
      {"volume plug-in", Shaped(301, 0, 2, kEntryTestVolumePlugIn), EnvelopeEntryUnit::kDecibels},
      {"pan plug-in", Shaped(302, -1, 1, kEntryTestPanPlugIn), EnvelopeEntryUnit::kPercent},
  };
  for (const Case& c : cases) EXPECT_EQ(EnvelopeEntry_Unit(&c.envelope), c.unit) << c.name;
}

// Decibels become a gain by 10^(tenths / 200): -3.5 dB is -35 tenths, 10^-0.175, about 0.668. +20
// dB would be a gain of 10 and is limited to the maximum 2, and 250 % would be 2.5 and is limited
// to 1.
TEST(EnvelopeValueEntry, TypedTextsGiveTheirValues) {
  const Envelope volume = Shaped(kEnvVolume, 0, 2);
  const Envelope pan = Shaped(kEnvPan, -1, 1);
  const Envelope parameter = Shaped(301, 0, 10);
  struct Case {
    const char* name;
    const Envelope* envelope;
    const wchar_t* text;
    HRESULT result;
    double value;
  } cases[] = {
      {"-6 dB is the gain of -60 tenths", &volume, L"-6", S_OK, std::pow(10.0, -60.0 / 200.0)},
      {"the unit typed after is ignored", &volume, L" -6.0 dB", S_OK, std::pow(10.0, -60.0 / 200.0)},
      {"a comma before the fraction", &volume, L"-3,5", S_OK, std::pow(10.0, -35.0 / 200.0)},
      {"0 dB is unity", &volume, L"0", S_OK, 1.0},
      {"above the top is the maximum", &volume, L"+20 dB", S_OK, 2.0},
      {"below the floor is silence", &volume, L"-90", S_OK, 0.0},
      {"percent of the pan", &pan, L"-25 %", S_OK, -0.25},
      {"percent beyond the range", &pan, L"250", S_OK, 1.0},
      {"a parameter's own number", &parameter, L"2.5 Hz", S_OK, 2.5},
      {"an exponent", &parameter, L"5e-1", S_OK, 0.5},
      {"no number", &volume, L"dB", E_INVALIDARG, 0},
      {"a sign alone", &pan, L"-", E_INVALIDARG, 0},
      {"empty", &parameter, L"", E_INVALIDARG, 0},
  };
  for (const Case& c : cases) {
    // Lies outside the three ranges used here, so a refused text that still writes to the output
    // is noticed below.
    float value = -123.0f;
    EXPECT_EQ(EnvelopeEntry_ParseValue(c.envelope, c.text, &value), c.result) << c.name;
    if (c.result == S_OK) EXPECT_NEAR(value, c.value, 1e-5) << c.name;
    else EXPECT_EQ(value, -123.0f) << c.name << ": a refused text wrote a value";
  }
}

TEST(EnvelopeValueEntry, TheTextTheBoxOpensWithReadsBackToTheValue) {
  const Envelope volume = Shaped(kEnvVolume, 0, 2);
  const Envelope pan = Shaped(kEnvPan, -1, 1);
  struct Case {
    const Envelope* envelope;
    float value;
    const wchar_t* text;
  } cases[] = {
      {&volume, 1.0f, L"0.0 dB"},
      {&volume, 0.5f, L"-6.0 dB"},
      {&pan, 0.25f, L"25 %"},
      {&pan, -1.0f, L"-100 %"},
  };
  for (const Case& c : cases) {
    wchar_t text[80];
    EnvelopeEntry_FormatValue(c.envelope, c.value, text, 80);
    EXPECT_STREQ(text, c.text);
    float back = 0;
    ASSERT_EQ(EnvelopeEntry_ParseValue(c.envelope, text, &back), S_OK) << c.value;
    // The text is rounded, so the way back is only close: 0.5 is -6.02 dB, shown as -6.0, which
    // reads back as about 0.5012. The tolerance has to cover that loss.
    EXPECT_NEAR(back, c.value, 0.006) << "the text " << testing::PrintToString(std::wstring(text));
  }
}

TEST(EnvelopeValueEntry, MutatedTextsNeverLeaveTheRange) {
  const Envelope volume = Shaped(kEnvVolume, 0, 2);
  const Envelope pan = Shaped(kEnvPan, -1, 1);
  const Envelope* envelopes[] = {&volume, &pan};
  // The third seed is far out of range: 1000 dB would be a gain of 10^50, more than a float can
  // hold, and must still end at the maximum.
  const std::wstring seeds[] = {L"-6.0 dB", L"25 %", L"1e3", L"-0,5"};
  const wchar_t alphabet[] = L"0123456789+-.,eE %dB\t";
  for (unsigned seed : {1u, 7u, 42u, 1234u, 99991u}) {
    // The standard fixes the output of mt19937 for a given seed, and the remainders below avoid
    // the library's own distributions, so a reported seed gives the same texts again.
    std::mt19937 random(seed);
    for (int round = 0; round < 400; ++round) {
      std::wstring text = seeds[random() % 4];
      const int edits = 1 + static_cast<int>(random() % 4);
      for (int i = 0; i < edits; ++i) {
        // May equal the length, which lets an insertion append. Erasing and replacing have no
        // character there, so those two cases check the position first.
        const size_t at = text.empty() ? 0 : random() % (text.size() + 1);
        // The 1 subtracted leaves out the terminating null of the alphabet. Inserted into a text,
        // it would cut off the rest when c_str() is read.
        const wchar_t c = alphabet[random() % (sizeof(alphabet) / sizeof(wchar_t) - 1)];
        switch (random() % 3) {
          case 0: text.insert(at, 1, c); break;
          case 1: if (at < text.size()) text.erase(at, 1); break;
          default: if (at < text.size()) text[at] = c; break;
        }
      }
      for (const Envelope* e : envelopes) {
        float value = 0;
        const HRESULT hr = EnvelopeEntry_ParseValue(e, text.c_str(), &value);
        // Only these two results are allowed, whatever the text looks like.
        ASSERT_TRUE(hr == S_OK || hr == E_INVALIDARG) << "seed " << seed;
        if (hr == S_OK) {
          // Tested before the limits because a NaN fails any ordered comparison; this way it is
          // reported as NaN and not as a value out of range.
          ASSERT_FALSE(std::isnan(value)) << "seed " << seed;
          ASSERT_GE(value, e->minimum) << "seed " << seed;
          ASSERT_LE(value, e->maximum) << "seed " << seed;
        }
      }
    }
  }
}

}  // namespace
