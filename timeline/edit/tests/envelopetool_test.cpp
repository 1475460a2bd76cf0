// The envelope point clipboard: copy, cut, delete and paste of the points in
// the time selection, each one undo step that undo takes back byte for byte;
// and a seed table of damaged payloads, every one refused with an HRESULT.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "kernel/base/qzlist.h"
#include "model/core/envelope.h"
#include "persistence/tests/undo_fixture.h"
#include "persistence/undocommands.h"
#include "timeline/edit/clipboard/envelopetool.h"
#include "timeline/view/clipboard/eventclipboard.h"
#include "model/lifecycle/tracklifecycle.h"

namespace {

constexpr int64_t S = 10000000;

class EnvelopeClipboardTest : public UndoTest {
 protected:
  void SetUp() override {
    UndoTest::SetUp();
    QZTRACK* t = nullptr;
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&t, project, QZTRACK_AUDIO, -1, nullptr, FALSE)));
    track = t;
    ASSERT_EQ(EventClipboard_CreateList(&clipboard), S_OK);
  }
  void TearDown() override {
    EventClipboard_DestroyList(clipboard);
    UndoTest::TearDown();
  }
  void Volume(std::vector<std::pair<int64_t, float>> points, int32_t key = kEnvVolume, float minimum = 0.0f,
              float maximum = 2.0f) {
    std::vector<tQZENVELOPE_PT> raw;
    for (auto [t, v] : points) {
      tQZENVELOPE_PT p{};
      p.time = t;
      p.value = v;
      p.curve = kCurveLinear;
      raw.push_back(p);
    }
    ASSERT_EQ(EnvelopeList_Add(&track->envelopes, 0, kEnvelopeEndless, minimum, maximum, 1.0f, key,
                               static_cast<int32_t>(raw.size()), raw.data()),
              S_OK);
  }
  std::vector<std::pair<int64_t, float>> Points(int32_t key = kEnvVolume) {
    std::vector<std::pair<int64_t, float>> out;
    const Envelope* e = EnvelopeList_Find(&track->envelopes, key);
    for (int i = 0; e && i < Envelope_PointCount(e); ++i)
      out.push_back({Envelope_Points(e)[i].time, Envelope_Points(e)[i].value});
    return out;
  }
  int Steps() { return Undo_GetStepCount(project, kCmdEditUndo); }
  void ExpectUndoRestores(const std::string& before) {
    ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditUndo, 1)));
    EXPECT_TRUE(Stored() == before) << "undo did not restore the stored form";
  }

  QZTRACK* track = nullptr;
  tQZLIST* clipboard = nullptr;
};

using Pts = std::vector<std::pair<int64_t, float>>;

TEST_F(EnvelopeClipboardTest, CopyCutDeleteAndPasteAreOneStepEach) {
  Volume({{0, 1.0f}, {2 * S, 0.5f}, {3 * S, 1.5f}, {6 * S, 1.0f}});
  EnvelopeList* list = &track->envelopes;
  // An empty selection copies nothing and leaves the clipboard as it was.
  EXPECT_EQ(EnvelopePoints_Copy(list, 2 * S, 0, clipboard, FALSE), S_FALSE);
  EXPECT_EQ(clipboard->count, 0);

  std::string before = Stored();
  int steps = Steps();
  ASSERT_EQ(EnvelopePoints_Copy(list, 2 * S, 2 * S, clipboard, TRUE), S_OK);  // cut [2 s, 4 s]
  EXPECT_EQ(Points(), (Pts{{0, 1.0f}, {6 * S, 1.0f}}));
  EXPECT_EQ(Steps(), steps + 1);
  ExpectUndoRestores(before);

  // Paste twice, seamlessly, from 7 s: the points land at 7 s, 8 s, 9 s and 10 s.
  before = Stored();
  steps = Steps();
  ASSERT_EQ(EnvelopePoints_Paste(list, clipboard, 7 * S, 2), S_OK);
  EXPECT_EQ(Points(), (Pts{{0, 1.0f}, {2 * S, 0.5f}, {3 * S, 1.5f}, {6 * S, 1.0f}, {7 * S, 0.5f}, {8 * S, 1.5f},
                           {9 * S, 0.5f}, {10 * S, 1.5f}}));
  EXPECT_EQ(Steps(), steps + 1);
  ExpectUndoRestores(before);

  before = Stored();
  steps = Steps();
  ASSERT_EQ(EnvelopePoints_Delete(list, 2500000 * 10, 4 * S), S_OK);  // [2.5 s, 6.5 s]
  EXPECT_EQ(Points(), (Pts{{0, 1.0f}, {2 * S, 0.5f}}));
  EXPECT_EQ(Steps(), steps + 1);
  ExpectUndoRestores(before);
}

TEST_F(EnvelopeClipboardTest, PasteIntoAnotherRangeMapsTheValues) {
  Volume({{0, 1.0f}, {S, 2.0f}, {2 * S, 0.0f}});
  EnvelopeList* list = &track->envelopes;
  ASSERT_EQ(EnvelopePoints_Copy(list, S, S, clipboard, FALSE), S_OK);
  Volume({{0, 0.0f}}, kEnvPan, -1.0f, 1.0f);  // now the current envelope
  ASSERT_EQ(EnvelopePoints_Paste(list, clipboard, 5 * S, 1), S_OK);
  EXPECT_EQ(Points(kEnvPan), (Pts{{0, 0.0f}, {5 * S, 1.0f}, {6 * S, -1.0f}}));
}

// One valid payload of five points, then damaged in the ways of the table.
std::vector<uint8_t> ValidPayload() {
  EnvelopeClip clip;
  clip.head.typeKey = kEnvVolume;
  clip.head.paramType = 4;
  clip.head.minimum = 0.0f;
  clip.head.maximum = 2.0f;
  clip.head.defaultValue = 1.0f;
  clip.head.start = 10 * S;
  clip.head.length = 5 * S;
  for (int i = 0; i < 5; ++i) {
    tQZENVELOPE_PT p{};
    p.time = i * S;
    p.value = 0.25f * i;
    p.curve = kCurveLinear;
    clip.points.push_back(p);
  }
  return EnvelopeClip_Serialize(clip);
}

TEST_F(EnvelopeClipboardTest, DamagedPayloadsAreRefusedAndPasteNothing) {
  EnvelopeClip parsed;
  std::vector<uint8_t> good = ValidPayload();
  ASSERT_EQ(EnvelopeClip_Parse(good.data(), good.size(), &parsed), S_OK);
  ASSERT_EQ(parsed.points.size(), 5u);
  EXPECT_EQ(EnvelopeClip_Parse(nullptr, 0, &parsed), E_POINTER);

  // Each seed damages a copy in one way; every damaged payload must be refused.
  const uint32_t seeds[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 101, 202, 303, 404, 505, 606, 707, 808};
  for (uint32_t seed : seeds) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bad = good;
    const float nan = std::nanf("");
    const size_t point = sizeof(EnvelopeClipHead) + (random() % 5) * sizeof(tQZENVELOPE_PT);
    switch (seed % 8) {
      case 0: bad.resize(random() % bad.size()); break;                        // cut short
      case 1: bad.push_back(static_cast<uint8_t>(random())); break;            // a stray byte
      case 2: { int32_t n = static_cast<int32_t>(random() % 40) + 6; memcpy(bad.data() + 28, &n, 4); break; }  // count
      case 3: bad[static_cast<size_t>(random() % 8)] ^= static_cast<uint8_t>(1 + random() % 255); break;  // magic or version
      case 4: { int64_t t = -static_cast<int64_t>(1 + random() % S); memcpy(bad.data() + point, &t, 8); break; }
      case 5: { memcpy(bad.data() + point + 8, &nan, 4); break; }             // a value that is no number
      case 6: { float v = 3.0f + static_cast<float>(random() % 100); memcpy(bad.data() + point + 8, &v, 4); break; }
      case 7: {                                                                // times out of order
        const size_t second = sizeof(EnvelopeClipHead) + sizeof(tQZENVELOPE_PT);
        int64_t t = 4 * S + static_cast<int64_t>(random() % S);
        memcpy(bad.data() + second, &t, 8);
        break;
      }
    }
    EnvelopeClip out;
    const HRESULT hr = EnvelopeClip_Parse(bad.data(), bad.size(), &out);
    EXPECT_TRUE(FAILED(hr)) << "seed " << seed << " was accepted";
    // Through the clipboard the damaged payload changes nothing and opens no step.
    EventClipboard_Clear(clipboard);
    ClipEventBody* body = ClipEventBody_Create();
    ASSERT_NE(body, nullptr);
    body->pointClip = bad;
    ClipEventHead head{};
    head.kind = kClipItemEnvelope;
    ASSERT_EQ(EventClipboard_AppendEventItemWithBody(clipboard, head, nullptr, body), S_OK);
    if (EnvelopeList_Count(&track->envelopes) == 0) Volume({{0, 1.0f}});
    const std::string before = Stored();
    const int steps = Steps();
    EXPECT_EQ(EnvelopePoints_Paste(&track->envelopes, clipboard, 0, 1), kEnvelopeClipDamaged) << "seed " << seed;
    EXPECT_EQ(Steps(), steps) << "seed " << seed;
    EXPECT_TRUE(Stored() == before) << "seed " << seed;
  }
}

}  // namespace
