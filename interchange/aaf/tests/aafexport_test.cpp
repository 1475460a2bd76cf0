// The export from a project: both flavours import back with the same
// events, overlaps become dissolves cut in the middle, a looped event one
// clip per pass, the log says what the file cannot carry, a failed write
// or a read-only target leaves the earlier file as it was, and damaged
// exported files do not harm the import.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include "interchange/aaf/aafexport.h"
#include "interchange/aaf/aafexportbuild.h"
#include "interchange/aaf/aafexporter.h"
#include "interchange/aaf/aafimport.h"
#include "interchange/aaf/tests/aaffixture.h"
#include "framework/appprefs.h"
#include "framework/timeformat.h"
#include "kernel/aafstore/aafstore.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "model/automation/automationenvelopes.h"
#include "model/core/envelope.h"
#include "model/core/event.h"
#include "model/core/projectaccessors.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "persistence/tests/undo_fixture.h"

namespace {

using aaftest::EffectSpec;
using aaftest::Fixture;

// Binary mode keeps the carriage returns, which the log checks look for. A file that cannot be
// opened reads as an empty text, not as a failure.
std::string ReadText(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteText(const std::wstring& path, const std::string& text) {
  std::ofstream(path.c_str(), std::ios::binary | std::ios::trunc) << text;
}

// Null objects and absent properties both give the shared empty list, so lookups such as an
// optional Strong() can be nested and looped over without a check at each step. The list is static
// because a reference to it leaves the function. Code that indexes the result still has to assert
// its size first.
const std::vector<AafObject*>& Items(const AafObject* o, uint16_t pid) {
  static const std::vector<AafObject*> kNone;
  const std::vector<AafObject*>* list = o ? o->Collection(pid) : nullptr;
  return list ? *list : kNone;
}

// The composition mob of an exported file (the last one, as the file lists them).
const AafObject* TheComposition(const AafStore& store) {
  const AafObject* composition = nullptr;
  for (const AafObject* mob : Items(store.Header()->Strong(aaf::kPidContent), aaf::kPidMobs))
    if (mob->Is(aaf::kCompositionMob)) composition = mob;
  return composition;
}

// Writes what the output is given up to a byte limit, then fails as a full disk does.
struct FullDisk : AAF::IExportOutput {
  explicit FullDisk(DWORD limit) : left(limit) {}
  bool Write(HANDLE file, const uint8_t* bytes, DWORD count, DWORD* written) override {
    // Passes on as much as still fits, so the failing write can be a partial one: with a limit of
    // 10000 and writes of 4096 bytes, the third puts 1808 bytes in the file and answers false
    // because *written is less than count. Once left is 0, WriteFile is not called any more.
    const DWORD n = std::min(count, left);
    *written = 0;
    if (n && !WriteFile(file, bytes, n, written, nullptr)) return false;
    left -= *written;
    return *written == count;
  }
  DWORD left;
};

// Projects are filled by importing a file made with aaftest::Fixture, then exported with Export().
// The result is judged in two ways: imported again into the same project, or opened as bare
// objects through AafStore. An import appends its tracks, so the new ones are at the end of
// Tracks(), and tests that export again mute them to keep them out of the next file.
class AafExportTest : public UndoTest {
 protected:
  std::wstring File(const wchar_t* name) const { return folder_.Path() + L"\\" + name; }
  std::vector<QZTRACK*> Tracks() {
    std::vector<QZTRACK*> out;
    for (int i = 0; project->tracks && i < project->tracks->count; ++i) out.push_back(TrackAt(i));
    return out;
  }
  static std::vector<QZEVENT*> Events(QZTRACK* track) {
    std::vector<QZEVENT*> out;
    for (int i = 0; track->events && i < track->events->count; ++i) out.push_back(*QzList_Item<QZEVENT*>(track->events, i));
    return out;
  }
  std::wstring WriteWave(const wchar_t* name, int channels) {
    const std::wstring path = File(name);
    const std::vector<uint8_t> wave = aaftest::WaveBytes(channels, 48000, 96000);
    std::ofstream(path.c_str(), std::ios::binary).write(reinterpret_cast<const char*>(wave.data()), wave.size());
    return path;
  }
  // A timeline of two picture tracks (cuts, an overlap, half speed) and two
  // stereo sound tracks (a fade-in, gains, a pan), imported into the project.
  void BuildTimeline() {
    const std::wstring tone = WriteWave(L"tone.wav", 2);
    Fixture f;
    const auto picture = f.AddFileMaster(L"Picture", L"", 0, true, 30, 1, 1000);
    const auto sound = f.AddFileMaster(L"Tone", aaftest::FileUrl(tone), 2, false, 48000, 1, 96000);
    f.AddComposition(L"Cut");
    const EffectSpec half{aaf::kOpVideoSpeedControl, L"Video Speed Control", aaf::kParamSpeedRatio, 1, 2};
    // In frames, the first clip lies at 0 to 30 and the half-speed one starts at 45, after the
    // filler. The slot has no overlap, which leaves its first event free for the loop tests to
    // lengthen.
    f.AddPictureSlot(30, 1).Clip(picture, 1, 30, 0).Filler(15).Clip(picture, 1, 20, 0, {half});
    // A transition lies over the end of the clip before it and the start of the one after. With 12
    // frames, the first clip covers 6 to 30 and the second 18 to 48, which the import turns into
    // two overlapping events.
    f.AddPictureSlot(30, 1).Filler(6).Clip(picture, 1, 24, 6).Transition(12, 6, aaf::kOpVideoDissolve, L"Dissolve").Clip(picture, 1, 30, 0);
    const EffectSpec quiet{aaf::kOpMonoAudioGain, L"Mono Audio Gain", aaf::kParamAmplitude, 1, 2};
    const EffectSpec pan{aaf::kOpMonoAudioPan, L"Mono Audio Pan", aaf::kParamPan, 1, 4};
    // One slot per channel with the same timing; the import joins each pair into one stereo track.
    // The transition covers the whole filler of 4800 before it, so it becomes a fade-in of 0.1 s
    // on a clip that starts at 24000, or half a second.
    for (uint32_t slot = 1; slot <= 2; ++slot)
      f.AddSoundSlot(48000, 1, {pan}).Filler(24000).Filler(4800).Transition(4800, 0, aaf::kOpMonoAudioDissolve, L"Fade")
          .Clip(sound, slot, 36000, 12000, {quiet});
    for (uint32_t slot = 1; slot <= 2; ++slot) f.AddSoundSlot(48000, 1).Clip(sound, slot, 12000, 0).Filler(12000).Clip(sound, slot, 24000, 48000);
    const std::wstring path = File(L"timeline.aaf");
    ASSERT_EQ(f.Save(path), S_OK);
    ASSERT_EQ(AAF_ImportFile(project, path.c_str()), S_OK);
    ASSERT_EQ(Tracks().size(), 4u);
  }
  // The media record of the file as a reader leaves it: online, one sound stream of the channels.
  void OpenAs(const std::wstring& file, int channels) {
    QZMEDIA* media = nullptr;
    ASSERT_EQ(project->mediaList.FindByPath(file.c_str(), &media), S_OK);
    // Sets by hand what opening the media would have found. The channel count matters most, as the
    // export tells mono from stereo media by it. A sound stream that is already there is changed
    // in place, and one is added only when there is none. The length is two seconds in 100-ns
    // units.
    media->flags &= ~QZMEDIA_F_OFFLINE;
    if (!media->FindStream(kMediaStreamAudio)) ASSERT_NE(media->AddStream(kMediaStreamAudio, 2 * 10000000), nullptr);
    MediaStream* stream = media->FindStream(kMediaStreamAudio);
    stream->channels = channels;
    stream->sampleRate = 48000;
    stream->length = 2 * 10000000;
  }
  HRESULT Export(const std::wstring& path, bool legacy = false, bool embed = false, AAF::IExportOutput* output = nullptr) {
    AAFExportOptions options{embed, legacy, output};
    return AAFExport_Run(project, path.c_str(), options);
  }
};

// Besides the timeline's cuts, overlap, fades, gains, pan and half speed, a
// picture event at double speed and one looping through its first pass and
// two and a half periods: the loop comes back as its four passes, end to end
// over the event's span, from the same media.
TEST_F(AafExportTest, BothFlavoursImportBackWithTheSameEventsRatesGainsAndPan) {
  // A fatal assertion in a helper only returns from the helper, so this wrapper is needed to end
  // the test before it uses tracks that were not built.
  ASSERT_NO_FATAL_FAILURE(BuildTimeline());
  QZEVENT* looped = Events(Tracks()[1])[0];
  looped->flags |= QZEVENT_F_LOOP;
  // Three and a half take lengths make four passes, the last of half length, which is where
  // kLoopPasses comes from. The product is evaluated from the left, so integer division does not
  // turn 7 / 2 into 3.
  looped->length = looped->activeTake->length * 7 / 2;
  QZEVENT* afterLoop = Events(Tracks()[1])[1];
  // The next event moves to one second past the loop's end. Left in place it would lie under the
  // lengthened event, and the export would turn the overlap into a dissolve.
  afterLoop->start = looped->start + looped->length + 10000000;
  Events(Tracks()[0]).back()->rate = 2.0;
  constexpr size_t kLoopPasses = 4;
  for (const bool legacy : {false, true}) {
    SCOPED_TRACE(legacy ? "legacy" : "edit protocol");
    const std::wstring path = File(legacy ? L"legacy.aaf" : L"protocol.aaf");
    ASSERT_EQ(Export(path, legacy), S_OK);
    std::vector<QZTRACK*> before = Tracks();
    const size_t had = before.size();
    // In the second round the project also holds the four muted tracks imported in the first, so
    // the comparison keeps just the original four.
    before.resize(4);
    ASSERT_EQ(AAF_ImportFile(project, path.c_str()), S_OK);
    const std::vector<QZTRACK*> all = Tracks();
    ASSERT_EQ(all.size(), had + 4);
    for (size_t t = 0; t < 4; ++t) {
      QZTRACK* a = before[t];
      QZTRACK* b = all[all.size() - 4 + t];
      ASSERT_EQ(a->type, b->type) << "track " << t;
      std::vector<QZEVENT*> ea = Events(a), eb = Events(b);
      // A frame of the project's rate, a sample of its audio (or a frame when legacy counts audio in frames).
      const int64_t unit = a->type == QZTRACK_VIDEO || legacy ? int64_t{10000000} * 1001 / 30000 + 1 : int64_t{10000000} / 44100 + 1;
      // The looped event has no single counterpart. Its passes are checked against the first four
      // events of the new track, then both sides drop them so that the remaining events can be
      // compared index by index.
      if (!ea.empty() && ea[0] == looped) {
        ASSERT_GE(eb.size(), kLoopPasses);
        // The variable follows the passes as they were read, so each one is held to its neighbour;
        // the comparison after the loop then holds the sum to the event's own end.
        int64_t end = looped->start;
        for (size_t p = 0; p < kLoopPasses; ++p) {
          SCOPED_TRACE(p);
          EXPECT_NEAR(static_cast<double>(eb[p]->start), static_cast<double>(end), 2.0 * unit) << "the passes end to end";
          end = eb[p]->start + eb[p]->length;
          EXPECT_DOUBLE_EQ(eb[p]->rate, looped->rate);
          ASSERT_TRUE(eb[p]->activeTake);
          EXPECT_EQ(eb[p]->activeTake->media, looped->activeTake->media);
          // Only the first pass starts at the take's offset. Each later one starts again at the
          // beginning of the media, hence offset 0.
          EXPECT_NEAR(static_cast<double>(eb[p]->activeTake->offset), p ? 0.0 : static_cast<double>(looped->activeTake->offset),
                      2.0 * unit);
        }
        EXPECT_NEAR(static_cast<double>(end), static_cast<double>(looped->start + looped->length), 2.0 * unit);
        EXPECT_NEAR(static_cast<double>(eb[kLoopPasses - 1]->length), static_cast<double>(looped->activeTake->length / 2),
                    2.0 * unit) << "half a period last";
        ea.erase(ea.begin());
        eb.erase(eb.begin(), eb.begin() + kLoopPasses);
      }
      ASSERT_EQ(ea.size(), eb.size()) << "track " << t;
      for (size_t i = 0; i < ea.size(); ++i) {
        // A start may be off by one unit, a length by two, since both of its ends are rounded. The
        // unit is 333667 for a frame (10000000 * 1001 / 30000 cut to 333666, plus 1) and 227 for a
        // sample (10000000 / 44100 cut to 226, plus 1).
        EXPECT_NEAR(static_cast<double>(ea[i]->start), static_cast<double>(eb[i]->start), unit) << t << "/" << i;
        EXPECT_NEAR(static_cast<double>(ea[i]->length), static_cast<double>(eb[i]->length), 2.0 * unit) << t << "/" << i;
        EXPECT_DOUBLE_EQ(ea[i]->rate, eb[i]->rate) << t << "/" << i;
        EXPECT_NEAR(static_cast<double>(ea[i]->fade.fadeIn), static_cast<double>(eb[i]->fade.fadeIn), 2.0 * unit);
        EXPECT_NEAR(ea[i]->fade.gain, eb[i]->fade.gain, 1e-6) << t << "/" << i;
        ASSERT_TRUE(ea[i]->activeTake && eb[i]->activeTake);
        EXPECT_NEAR(static_cast<double>(ea[i]->activeTake->offset), static_cast<double>(eb[i]->activeTake->offset),
                    2.0 * unit);
        EXPECT_EQ(ea[i]->activeTake->media, eb[i]->activeTake->media) << "the same media record";
      }
      if (a->type == QZTRACK_AUDIO) {
        EXPECT_NEAR(a->audio.volume, b->audio.volume, 1e-6);
        EXPECT_NEAR(a->audio.params[0], b->audio.params[0], 1e-6);
      }
    }
    // The next flavour exports the original tracks only.
    for (size_t t = had; t < all.size(); ++t) all[t]->flags |= QZTRACK_F_MUTE;
  }
}

// Volume and pan envelopes of a sound track go out as varying parameters (pan
// as the file counts it, 0 left to 1 right) and come back as the same points (times within a sample of the project's
// rate, a frame where the legacy flavour counts sound in frames).
TEST_F(AafExportTest, TrackEnvelopesComeBackAsTheSamePoints) {
  ASSERT_NO_FATAL_FAILURE(BuildTimeline());
  // The preferences are global and another test here switches both of these on. This one needs the
  // envelopes kept on the track, and sound counted in samples for the edit protocol flavour.
  g_appPrefs.general.aafClipBasedEnvelopes = 0;
  g_appPrefs.general.aafFrameUnitsForAudio = 0;
  QZTRACK* plain = Tracks()[3];
  ASSERT_EQ(plain->type, QZTRACK_AUDIO);
  struct Point {
    int64_t time;
    float value;
  };
  const std::vector<Point> volume = {{0, 1.0f}, {5000000, 0.5f}, {7500000, 1.5f}, {10000000, 0.25f}};
  const std::vector<Point> pan = {{0, 0.0f}, {2500000, -0.5f}, {10000000, 0.75f}};
  for (const auto& [key, points] : {std::make_pair(kEnvVolume, volume), std::make_pair(kEnvPan, pan)}) {
    ASSERT_EQ(EnvelopeList_CreateTyped(project, &plain->envelopes, QZTRACK_AUDIO, key, nullptr), S_OK);
    Envelope* envelope = EnvelopeList_Find(&plain->envelopes, key);
    ASSERT_NE(envelope, nullptr);
    // A new envelope already has its first point, so that one is set in place and only the others
    // are inserted. Inserting the first too would leave one point too many for the count compared
    // after the import.
    ASSERT_EQ(Envelope_SetPointValue(envelope, 0, points[0].value), S_OK);
    for (size_t i = 1; i < points.size(); ++i)
      ASSERT_GE(Envelope_InsertPoint(&plain->envelopes, envelope, points[i].time, points[i].value, TRUE), 0);
  }
  for (const bool legacy : {false, true}) {
    SCOPED_TRACE(legacy ? "legacy" : "edit protocol");
    const std::wstring path = File(legacy ? L"envelopes-legacy.aaf" : L"envelopes.aaf");
    ASSERT_EQ(Export(path, legacy), S_OK);
    if (!legacy) {
      // In the file pan runs from 0 left to 1 right: the envelope's -0.5 (right of centre) is 0.75.
      AafStore store;
      ASSERT_EQ(store.Open(path.c_str()), S_OK);
      std::vector<double> panValues;
      // Goes through the whole object tree, so the depth at which a parameter sits below its slot
      // does not matter. It is a std::function so that the lambda can call itself through the
      // captured reference.
      std::function<void(const AafObject*)> visit = [&](const AafObject* o) {
        GUID parameter{};
        if (o->Is(aaf::kVaryingValue) && o->Auid(aaf::kPidParameterDef, &parameter) && aaf::Same(parameter, aaf::kParamPan)) {
          for (const AafObject* point : Items(o, aaf::kPidPointList)) {
            std::vector<uint8_t> value;
            int32_t num = 0, den = 1;
            if (point->Indirect(aaf::kPidPointValue, &value) && value.size() >= 8) {
              std::memcpy(&num, value.data(), 4);
              std::memcpy(&den, value.data() + 4, 4);
              panValues.push_back(static_cast<double>(num) / den);
            }
          }
        }
        for (const AafProperty& p : o->properties)
          for (const AafObject* child : p.objects) visit(child);
      };
      visit(store.Header());
      ASSERT_EQ(panValues.size(), 2 * pan.size()) << "the stereo track's two slots";
      // The two slots are visited one after the other, so indices 0 to 2 belong to the first
      // channel and 3 to 5 to the second, and the remainder by 3 finds the point. The values
      // expected in each are 0.5, 0.75 and 0.125.
      for (size_t i = 0; i < panValues.size(); ++i)
        EXPECT_NEAR(panValues[i], (1 - pan[i % pan.size()].value) / 2, 1e-6) << "pan point " << i;
    }
    const size_t had = Tracks().size();
    ASSERT_EQ(AAF_ImportFile(project, path.c_str()), S_OK);
    ASSERT_EQ(Tracks().size(), had + 4);
    QZTRACK* back = Tracks().back();
    for (const auto& [key, points] : {std::make_pair(kEnvVolume, volume), std::make_pair(kEnvPan, pan)}) {
      const Envelope* envelope = EnvelopeList_Find(&back->envelopes, key);
      ASSERT_NE(envelope, nullptr) << "envelope " << key;
      ASSERT_EQ(Envelope_PointCount(envelope), static_cast<int32_t>(points.size())) << "envelope " << key;
      for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_NEAR(static_cast<double>(Envelope_Points(envelope)[i].time), static_cast<double>(points[i].time),
                    legacy ? 10000000.0 * 1001 / 30000 + 1 : 10000000.0 / 44100 + 1)
            << "envelope " << key << " point " << i;
        EXPECT_NEAR(Envelope_Points(envelope)[i].value, points[i].value, 1e-6) << "envelope " << key << " point " << i;
      }
    }
    EXPECT_FLOAT_EQ(back->audio.volume, 1.0f);
    for (size_t t = had; t < Tracks().size(); ++t) Tracks()[t]->flags |= QZTRACK_F_MUTE;
  }
}

// A track volume other than 1 beside a volume envelope: the track's gain
// effect has both, a constant amplitude of the volume and a varying one of
// the envelope's points, on each channel's slot.
TEST_F(AafExportTest, TrackVolumeAndVolumeEnvelopeGiveAConstantAndAVaryingAmplitude) {
  ASSERT_NO_FATAL_FAILURE(BuildTimeline());
  // With this setting on, the track's volume goes into the clips instead, as the test of the
  // preferences shows, and the slot would have no track gain to look at.
  g_appPrefs.general.aafClipBasedEnvelopes = 0;
  QZTRACK* plain = Tracks()[3];
  ASSERT_EQ(plain->type, QZTRACK_AUDIO);
  plain->audio.volume = 0.5f;
  ASSERT_EQ(EnvelopeList_CreateTyped(project, &plain->envelopes, QZTRACK_AUDIO, kEnvVolume, nullptr), S_OK);
  Envelope* envelope = EnvelopeList_Find(&plain->envelopes, kEnvVolume);
  ASSERT_NE(envelope, nullptr);
  ASSERT_GE(Envelope_InsertPoint(&plain->envelopes, envelope, 5000000, 0.25f, TRUE), 0);
  const int32_t points = Envelope_PointCount(envelope);
  const std::wstring path = File(L"volume.aaf");
  ASSERT_EQ(Export(path), S_OK);
  AafStore store;
  ASSERT_EQ(store.Open(path.c_str()), S_OK);
  const AafObject* composition = TheComposition(store);
  ASSERT_NE(composition, nullptr);
  const std::vector<AafObject*>& slots = Items(composition, aaf::kPidSlots);
  // Slot 0 is the one picture slot, which nests both picture tracks; 1 to 4 are the channels of
  // the two stereo tracks, and 5 is the time code. The loop below therefore reads 3 and 4 for the
  // second sound track.
  ASSERT_EQ(slots.size(), 6u);
  for (size_t channel = 3; channel <= 4; ++channel) {
    SCOPED_TRACE(channel);
    std::vector<double> constants;
    std::vector<size_t> varying;
    // Amplitude parameters are sorted by class: a constant one is kept as its number, a varying
    // one as its count of points. Finding exactly one of each in a slot shows that the volume is
    // neither dropped beside the envelope nor written twice.
    std::function<void(const AafObject*)> visit = [&](const AafObject* o) {
      GUID parameter{};
      if (o->Auid(aaf::kPidParameterDef, &parameter) && aaf::Same(parameter, aaf::kParamAmplitude)) {
        std::vector<uint8_t> value;
        if (o->Is(aaf::kConstantValue) && o->Indirect(aaf::kPidConstantValue, &value) && value.size() == 8) {
          int32_t num = 0, den = 1;
          std::memcpy(&num, value.data(), 4);
          std::memcpy(&den, value.data() + 4, 4);
          constants.push_back(static_cast<double>(num) / den);
        }
        if (o->Is(aaf::kVaryingValue)) varying.push_back(Items(o, aaf::kPidPointList).size());
      }
      for (const AafProperty& p : o->properties)
        for (const AafObject* child : p.objects) visit(child);
    };
    visit(slots[channel]);
    ASSERT_EQ(constants.size(), 1u);
    EXPECT_DOUBLE_EQ(constants[0], 0.5);
    ASSERT_EQ(varying.size(), 1u);
    EXPECT_EQ(varying[0], static_cast<size_t>(points));
  }
}

// Inside the composition: the clip at half speed is the input sequence of
// its speed effect, each sound slot's clips read their channel's slot of the
// master (with and without a gain effect), and varying values interpolate
// linearly.
TEST_F(AafExportTest, SpeedClipsAreNestedChannelsReadTheirSlotAndVaryingValuesAreLinear) {
  ASSERT_NO_FATAL_FAILURE(BuildTimeline());
  g_appPrefs.general.aafClipBasedEnvelopes = 0;
  QZTRACK* gained = Tracks()[2];
  ASSERT_EQ(EnvelopeList_CreateTyped(project, &gained->envelopes, QZTRACK_AUDIO, kEnvVolume, nullptr), S_OK);
  Envelope* envelope = EnvelopeList_Find(&gained->envelopes, kEnvVolume);
  ASSERT_NE(envelope, nullptr);
  ASSERT_GE(Envelope_InsertPoint(&gained->envelopes, envelope, 5000000, 0.25f, TRUE), 0);
  const std::wstring path = File(L"inside.aaf");
  ASSERT_EQ(Export(path), S_OK);
  AafStore store;
  ASSERT_EQ(store.Open(path.c_str()), S_OK);
  const AafObject* composition = TheComposition(store);
  ASSERT_NE(composition, nullptr);
  const std::vector<AafObject*>& slots = Items(composition, aaf::kPidSlots);
  ASSERT_EQ(slots.size(), 6u);
  struct Seen {
    std::vector<uint32_t> sourceSlots;
    int speedGroups = 0, nestedSpeedClips = 0, varying = 0, linear = 0, clipsUnderGain = 0;
  };
  // The underGain flag travels down the recursion by value: once a gain group is met, it is true
  // for everything inside that group and nothing beside it. This is how a clip is known to lie
  // under an effect several levels above.
  std::function<void(const AafObject*, Seen*, bool)> visit = [&](const AafObject* o, Seen* seen, bool underGain) {
    uint32_t sourceSlot = 0;
    if (o->Is(aaf::kSourceClip) && o->U32(aaf::kPidSourceSlotId, &sourceSlot)) {
      seen->sourceSlots.push_back(sourceSlot);
      seen->clipsUnderGain += underGain;
    }
    GUID def{};
    bool gain = underGain;
    if (o->Is(aaf::kOperationGroup) && o->WeakAuid(aaf::kPidOperation, &def)) {
      gain = gain || aaf::Same(def, aaf::kOpMonoAudioGain);
      if (aaf::Same(def, aaf::kOpVideoSpeedControl)) {
        ++seen->speedGroups;
        const std::vector<AafObject*>& inputs = Items(o, aaf::kPidInputSegments);
        // Counts only the exact nesting of group, one input sequence and one source clip. A clip
        // given as the input directly, or a sequence with filler in it, leaves the count at 0.
        if (inputs.size() == 1 && inputs[0]->Is(aaf::kSequence)) {
          const std::vector<AafObject*>& parts = Items(inputs[0], aaf::kPidComponents);
          seen->nestedSpeedClips += parts.size() == 1 && parts[0]->Is(aaf::kSourceClip);
        }
      }
    }
    if (o->Is(aaf::kVaryingValue)) {
      ++seen->varying;
      GUID interpolation{};
      seen->linear += o->WeakAuid(aaf::kPidInterpolation, &interpolation) && aaf::Same(interpolation, aaf::kInterpolationLinear);
    }
    for (const AafProperty& p : o->properties)
      for (const AafObject* child : p.objects) visit(child, seen, gain);
  };
  Seen picture;
  visit(slots[0], &picture, false);
  EXPECT_EQ(picture.speedGroups, 1);
  EXPECT_EQ(picture.nestedSpeedClips, 1) << "the half-speed clip alone in its effect's input sequence";
  int varying = 0;
  for (size_t i = 1; i <= 4; ++i) {
    SCOPED_TRACE(i);
    Seen sound;
    visit(slots[i], &sound, false);
    // Slots 1 and 3 hold the first channel of their track and 2 and 4 the second, so an odd index
    // expects source slot 1 and an even one slot 2.
    const uint32_t channel = i % 2 ? 1 : 2;
    ASSERT_FALSE(sound.sourceSlots.empty());
    for (const uint32_t s : sound.sourceSlots) EXPECT_EQ(s, channel) << "the clip reads its channel's slot of the master";
    // The first stereo track's clips are under its gain effects, the second's under none.
    EXPECT_EQ(sound.clipsUnderGain > 0, i <= 2);
    EXPECT_EQ(sound.varying > 0, i <= 2) << "the first track's volume envelope";
    EXPECT_EQ(sound.linear, sound.varying) << "every varying value interpolates linearly";
    varying += sound.varying;
  }
  EXPECT_GE(varying, 2) << "the volume envelope on both channels";
}

// Looks at the exported objects themselves, since importing them back would hide how a dissolve,
// its cut point and the loop passes are laid out.
TEST_F(AafExportTest, OverlapsBecomeDissolvesCutInTheMiddleAndALoopOneClipPerPass) {
  ASSERT_NO_FATAL_FAILURE(BuildTimeline());
  // The first clip loops: its first pass and two and a half more.
  // The import put the file's last picture slot first: the cuts are the second track.
  QZEVENT* looped = Events(Tracks()[1])[0];
  looped->flags |= QZEVENT_F_LOOP;
  looped->length = looped->activeTake->length * 7 / 2;
  QZEVENT* after = Events(Tracks()[1])[1];
  after->start = looped->start + looped->length + 10000000;
  const std::wstring path = File(L"loop.aaf");
  ASSERT_EQ(Export(path), S_OK);
  AafStore store;
  ASSERT_EQ(store.Open(path.c_str()), S_OK);
  const AafObject* composition = TheComposition(store);
  ASSERT_NE(composition, nullptr);
  const std::vector<AafObject*>& slots = Items(composition, aaf::kPidSlots);
  ASSERT_EQ(slots.size(), 6u);
  const std::vector<AafObject*>& video = Items(slots[0]->Strong(aaf::kPidSegment), aaf::kPidScopeSlots);
  ASSERT_EQ(video.size(), 2u);
  // The last project video track first: the overlap's (the first) is second.
  std::vector<const AafObject*> parts(Items(video[1], aaf::kPidComponents).begin(), Items(video[1], aaf::kPidComponents).end());
  ASSERT_EQ(parts.size(), 4u) << "filler, clip, dissolve, clip";
  EXPECT_TRUE(parts[1]->Is(aaf::kSourceClip));
  ASSERT_TRUE(parts[2]->Is(aaf::kTransition));
  int64_t length = 0, cut = 0, first = 0;
  parts[2]->I64(aaf::kPidComponentLength, &length);
  parts[2]->I64(aaf::kPidCutPoint, &cut);
  parts[1]->I64(aaf::kPidComponentLength, &first);
  // The overlap was 12 frames at 30 a second and is counted here at the project's rate, so the
  // check leaves room for rounding. For a length of 12 the cut falls at 6.
  EXPECT_GT(length, 10);
  EXPECT_EQ(cut, length / 2);
  EXPECT_NEAR(first, 24, 1) << "the first clip reaches through the overlap";
  int clips = 0, groups = 0;
  // The plain clip's four passes stand in the sequence as separate source clips. The half-speed
  // clip is counted as a group because only the sequence's own components are looked at, not what
  // they contain.
  for (const AafObject* c : Items(video[0], aaf::kPidComponents)) {
    clips += c->Is(aaf::kSourceClip) ? 1 : 0;
    groups += c->Is(aaf::kOperationGroup) ? 1 : 0;
  }
  EXPECT_EQ(clips, 4) << "four passes of the loop";
  EXPECT_EQ(groups, 1) << "the clip at half speed inside its speed effect";
  uint32_t physical = 0;
  // The number runs through all sound slots and does not restart for each track: 1 and 2 for the
  // first stereo pair, 3 and 4 for the second.
  for (size_t i = 1; i <= 4; ++i) {
    ASSERT_TRUE(slots[i]->U32(aaf::kPidPhysicalTrackNumber, &physical));
    EXPECT_EQ(physical, i);
  }
  std::wstring name;
  slots[5]->String(aaf::kPidSlotName, &name);
  EXPECT_EQ(name, L"timecode");
}

TEST_F(AafExportTest, TheLogNamesMixedTracksAndStretchedAudio) {
  const std::wstring mono = WriteWave(L"mono.wav", 1), stereo = WriteWave(L"stereo.wav", 2);
  Fixture f;
  const auto m = f.AddFileMaster(L"Mono", aaftest::FileUrl(mono), 1, false, 48000, 1, 96000);
  const auto s = f.AddFileMaster(L"Stereo", aaftest::FileUrl(stereo), 2, false, 48000, 1, 96000);
  f.AddComposition(L"Mixed");
  f.AddSoundSlot(48000, 1).Clip(m, 1, 24000, 0).Clip(s, 1, 24000, 0);
  f.AddSoundSlot(48000, 1).Filler(48000).Clip(s, 1, 24000, 0).Clip(s, 1, 48000, 24000);
  const std::wstring source = File(L"mixed.aaf");
  ASSERT_EQ(f.Save(source), S_OK);
  ASSERT_EQ(AAF_ImportFile(project, source.c_str()), S_OK);
  ASSERT_EQ(Tracks().size(), 2u);
  // The files as a reader would have opened them: one and two channels.
  ASSERT_NO_FATAL_FAILURE(OpenAs(mono, 1));
  ASSERT_NO_FATAL_FAILURE(OpenAs(stereo, 2));
  const std::vector<QZEVENT*> stretched = Events(Tracks()[1]);
  ASSERT_EQ(stretched.size(), 2u);
  // Sound goes out at normal speed, so length and media no longer match. The first event lasts 0.5
  // s (24000 samples) and at rate 2 uses 1 s of media, too much, which is trimmed; the second
  // lasts 1 s and at 0.5 uses only 0.5 s, and filler makes up the rest. Together they call for
  // both messages.
  stretched[0]->rate = 2.0;
  stretched[1]->rate = 0.5;
  const std::wstring path = File(L"mixed out.aaf");
  ASSERT_EQ(Export(path), S_OK);
  const std::string log = ReadText(AAF::ExportLogPath(path.c_str()));
  EXPECT_NE(log.find("Cannot export track 1 because it has both mono and stereo media"), std::string::npos) << log;
  EXPECT_EQ(log.find("Cannot export track 2 because"), std::string::npos) << log;
  EXPECT_NE(log.find("(Track: 2, Position: "), std::string::npos) << log;
  EXPECT_NE(log.find("trimmed to match the original stretch duration.\r\n\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("with filler added to match the original stretch duration.\r\n\r\n"), std::string::npos) << log;
  AafStore store;
  ASSERT_EQ(store.Open(path.c_str()), S_OK);
  for (const AafObject* mob : Items(store.Header()->Strong(aaf::kPidContent), aaf::kPidMobs))
    if (mob->Is(aaf::kCompositionMob)) EXPECT_EQ(Items(mob, aaf::kPidSlots).size(), 2u + 1u) << "only the stereo track";
}

TEST_F(AafExportTest, EmbeddingPutsTheFileInsideAndReferencingGivesALocatorPerChannel) {
  ASSERT_NO_FATAL_FAILURE(BuildTimeline());
  const std::string wave = ReadText(File(L"tone.wav"));
  for (const bool embed : {true, false}) {
    SCOPED_TRACE(embed ? "embedded" : "referenced");
    const std::wstring path = File(embed ? L"embedded.aaf" : L"referenced.aaf");
    ASSERT_EQ(Export(path, false, embed), S_OK);
    AafStore store;
    ASSERT_EQ(store.Open(path.c_str()), S_OK);
    const AafObject* content = store.Header()->Strong(aaf::kPidContent);
    int waveSources = 0, locators = 0;
    size_t toneSlots = 0;
    for (const AafObject* mob : Items(content, aaf::kPidMobs)) {
      std::wstring name;
      if (mob->Is(aaf::kMasterMob) && mob->String(aaf::kPidMobName, &name)) {
        for (wchar_t& c : name) c = towlower(c);
        if (name.find(L"tone") != std::wstring::npos) toneSlots = Items(mob, aaf::kPidSlots).size();
      }
      const AafObject* d = mob->Is(aaf::kSourceMob) ? mob->Strong(aaf::kPidEssenceDescription) : nullptr;
      if (!d || !d->Is(aaf::kWAVEDescriptor)) continue;
      ++waveSources;
      for (const AafObject* locator : Items(d, aaf::kPidLocators)) {
        ++locators;
        std::wstring url;
        EXPECT_TRUE(locator->Is(aaf::kNetworkLocator));
        EXPECT_TRUE(locator->String(aaf::kPidUrl, &url));
        EXPECT_EQ(_wcsicmp(url.c_str(), File(L"tone.wav").c_str()), 0) << "the locator names the file";
      }
    }
    EXPECT_EQ(toneSlots, embed ? 1u : 2u) << "the stereo file's master: one slot embedded, one per channel referenced";
    const std::vector<AafObject*>& essence = Items(content, aaf::kPidEssenceDataSet);
    if (embed) {
      EXPECT_EQ(waveSources, 1);
      EXPECT_EQ(locators, 0);
      ASSERT_EQ(essence.size(), 1u);
      std::vector<uint8_t> bytes;
      // The embedded stream must equal the file byte for byte, header included, so that a reader
      // can get the channels and rate back out of it.
      ASSERT_EQ(store.ReadStream(*essence[0], aaf::kPidEssenceStream, &bytes), S_OK);
      EXPECT_EQ(std::string(bytes.begin(), bytes.end()), wave);
    } else {
      EXPECT_EQ(waveSources, 2) << "one per channel";
      EXPECT_EQ(locators, 2);
      EXPECT_TRUE(essence.empty());
    }
  }
}

TEST_F(AafExportTest, AFailedWriteOrAReadOnlyTargetLeavesTheEarlierFile) {
  ASSERT_NO_FATAL_FAILURE(BuildTimeline());
  const std::wstring path = File(L"earlier.aaf");
  WriteText(path, "the earlier export");
  FullDisk full(10000);
  EXPECT_EQ(Export(path, false, false, &full), QZ_E_WRITEFAILED);
  EXPECT_EQ(ReadText(path), "the earlier export");
  EXPECT_EQ(GetFileAttributesW((path + L".exporting~").c_str()), INVALID_FILE_ATTRIBUTES) << "no partial file";
  const std::string log = ReadText(AAF::ExportLogPath(path.c_str()));
  EXPECT_NE(log.find("writing stopped after 10000 of "), std::string::npos) << log;

  // Cancelled by the user before any media, after the first, or at the last
  // check (between the timeline's tracks): nothing is written.
  struct Stop {
    // The asked field counts the checks made, allowed is how many of them answer no before a
    // cancel, and lastPercent stays at -1 until progress is reported.
    int asked = 0, allowed = 0, lastPercent = -1;
  };
  auto run = [&](const std::wstring& target, Stop* stop) {
    AAFExportOptions options{FALSE, FALSE, nullptr};
    options.cancelled = [](void* context) {
      auto* s = static_cast<Stop*>(context);
      // The count is compared before it grows: with allowed 0 the first check cancels, with 1 the
      // second. The context pointer carries the state because lambdas passed as plain function
      // pointers cannot capture.
      return s->asked++ >= s->allowed;
    };
    options.progress = [](void* context, int percent) { static_cast<Stop*>(context)->lastPercent = percent; };
    options.jobContext = stop;
    return AAFExport_Run(project, target.c_str(), options);
  };
  // A first run that is never cancelled counts the checks. The project does not change between the
  // runs, so allowing checks - 1 of them stops the export exactly at its last one.
  Stop whole{0, 1 << 30, -1};
  ASSERT_EQ(run(File(L"counted.aaf"), &whole), S_OK);
  const int checks = whole.asked;
  ASSERT_GT(checks, static_cast<int>(Tracks().size())) << "each media and each track is a check";
  for (const int allowed : {0, 1, checks - 1}) {
    SCOPED_TRACE(allowed);
    Stop stop{0, allowed, -1};
    EXPECT_EQ(run(path, &stop), QZ_E_CANCELLED);
    EXPECT_EQ(ReadText(path), "the earlier export");
    EXPECT_EQ(GetFileAttributesW((path + L".exporting~").c_str()), INVALID_FILE_ATTRIBUTES) << "no partial file";
    // Cancelled at the first check, the run has no share of the work to report; cancelled later,
    // it must have reported something between 0 and 100, both excluded, as 100 would mean a
    // finished export.
    EXPECT_EQ(stop.lastPercent > 0 && stop.lastPercent < 100, allowed >= 1) << stop.lastPercent;
  }

  ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(Export(path), AAF_S_NOTOVERWRITTEN);
  EXPECT_EQ(ReadText(path), "the earlier export");
  EXPECT_EQ(ReadText(AAF::ExportLogPath(path.c_str())), "") << "a new, empty log";
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_NE(AAFExport_OverwriteText(path.c_str()).find(L"because it's either Read-only"), std::wstring::npos);

  // A project without tracks: the media mobs and no composition.
  for (QZTRACK* t : Tracks()) t->flags |= QZTRACK_F_MUTE;
  // Muted tracks are not exported, so muting every one acts as a project without tracks. Media
  // stays in the project's list all the same, hence the two master mobs, for the picture and the
  // tone.
  ASSERT_EQ(Export(path), S_OK);
  AafStore store;
  ASSERT_EQ(store.Open(path.c_str()), S_OK);
  int masters = 0, compositions = 0;
  for (const AafObject* mob : Items(store.Header()->Strong(aaf::kPidContent), aaf::kPidMobs)) {
    masters += mob->Is(aaf::kMasterMob);
    compositions += mob->Is(aaf::kCompositionMob);
  }
  EXPECT_EQ(masters, 2);
  EXPECT_EQ(compositions, 0);
}

// Referenced sound gets the descriptor of its file's kind; a tape name
// gives a tape mob that the file source mobs lead to.
TEST_F(AafExportTest, DescriptorsFollowTheFileKindAndATapeNameGivesATapeMob) {
  const std::wstring aiff = File(L"take.aif"), mp3 = File(L"take.mp3");
  WriteText(aiff, "FORM");
  WriteText(mp3, "ID3");
  Fixture f;
  const auto a = f.AddFileMaster(L"Aiff", aaftest::FileUrl(aiff), 2, false, 48000, 1, 96000);
  const auto m = f.AddFileMaster(L"Mp3", aaftest::FileUrl(mp3), 2, false, 48000, 1, 96000);
  f.AddComposition(L"Kinds");
  f.AddSoundSlot(48000, 1).Clip(a, 1, 24000, 0).Clip(m, 1, 24000, 0);
  const std::wstring source = File(L"kinds.aaf");
  ASSERT_EQ(f.Save(source), S_OK);
  ASSERT_EQ(AAF_ImportFile(project, source.c_str()), S_OK);
  QZMEDIA* media = nullptr;
  ASSERT_EQ(project->mediaList.FindByPath(aiff.c_str(), &media), S_OK);
  ASSERT_EQ(media->SetTapeName(L"Reel 7"), S_OK);
  const std::wstring path = File(L"kinds out.aaf");
  ASSERT_EQ(Export(path), S_OK);
  AafStore store;
  ASSERT_EQ(store.Open(path.c_str()), S_OK);
  // Filled in the first pass over the mobs and compared in the second. With two passes, the order
  // in which the file lists tape and file mobs does not matter. The 32 bytes are the size of a mob
  // id.
  std::vector<uint8_t> tapeId(32);
  int tapes = 0;
  const std::vector<AafObject*>& mobs = Items(store.Header()->Strong(aaf::kPidContent), aaf::kPidMobs);
  for (const AafObject* mob : mobs) {
    const AafObject* d = mob->Is(aaf::kSourceMob) ? mob->Strong(aaf::kPidEssenceDescription) : nullptr;
    if (!d || !d->Is(aaf::kTapeDescriptor)) continue;
    std::wstring name;
    mob->String(aaf::kPidMobName, &name);
    EXPECT_EQ(name, L"Reel 7");
    mob->MobId(aaf::kPidMobId, tapeId.data());
    ++tapes;
  }
  EXPECT_EQ(tapes, 1);
  int aifc = 0, wave = 0, toTape = 0;
  for (const AafObject* mob : mobs) {
    const AafObject* d = mob->Is(aaf::kSourceMob) ? mob->Strong(aaf::kPidEssenceDescription) : nullptr;
    if (!d || d->Is(aaf::kTapeDescriptor)) continue;
    std::wstring url;
    ASSERT_FALSE(Items(d, aaf::kPidLocators).empty());
    Items(d, aaf::kPidLocators)[0]->String(aaf::kPidUrl, &url);
    if (d->Is(aaf::kAIFCDescriptor)) {
      ++aifc;
      EXPECT_EQ(url, aiff);
      std::vector<uint8_t> ref(32);
      // The first slot of a file source mob holds a source clip, and its source id names the mob
      // the file was made from. The .aif record was given the tape name, so both of its mobs, one
      // per channel, must carry the tape's id here.
      Items(mob, aaf::kPidSlots)[0]->Strong(aaf::kPidSegment)->MobId(aaf::kPidSourceId, ref.data());
      toTape += ref == tapeId;
    } else if (d->Is(aaf::kWAVEDescriptor)) {
      ++wave;
      EXPECT_EQ(url, mp3);
    }
  }
  EXPECT_EQ(aifc, 2) << "an AIFC descriptor per channel of the .aif file";
  EXPECT_EQ(wave, 2) << "a WAVE descriptor per channel of the .mp3 file";
  EXPECT_EQ(toTape, 2) << "the .aif file's source mobs lead to its tape";
}

// The two export preferences: audio counted in frames, and track volume
// folded into the clips' gain; and the time code's drop flag from the time
// display format.
TEST_F(AafExportTest, FramesForAudioAndFoldedVolumeFollowThePreferences) {
  const std::wstring tone = WriteWave(L"tone.wav", 1);
  Fixture f;
  const auto sound = f.AddFileMaster(L"Tone", aaftest::FileUrl(tone), 1, false, 48000, 1, 96000);
  f.AddComposition(L"Second");
  const EffectSpec quiet{aaf::kOpMonoAudioGain, L"Mono Audio Gain", aaf::kParamAmplitude, 1, 2};
  f.AddSoundSlot(48000, 1).Filler(48000).Clip(sound, 1, 24000, 0, {quiet});
  const std::wstring source = File(L"second.aaf");
  ASSERT_EQ(f.Save(source), S_OK);
  ASSERT_EQ(AAF_ImportFile(project, source.c_str()), S_OK);
  ASSERT_NO_FATAL_FAILURE(OpenAs(tone, 1));
  QZTRACK* track = Tracks()[0];
  track->audio.volume = 2.0f;
  // The time format is global. It is put back right after the export and before the result is
  // asserted, because a failed assertion leaves the test at once and would keep drop-frame for the
  // tests that follow.
  const QZTIMESETTINGS savedFormat = App_TimeFormat;
  App_TimeFormat.timeFormat = QZTIMEFORMAT_SMPTE_DROP;
  g_appPrefs.general.aafFrameUnitsForAudio = 1;
  g_appPrefs.general.aafClipBasedEnvelopes = 1;
  const std::wstring path = File(L"frames.aaf");
  const HRESULT exported = Export(path);
  App_TimeFormat = savedFormat;
  ASSERT_EQ(exported, S_OK);
  AafStore store;
  ASSERT_EQ(store.Open(path.c_str()), S_OK);
  const AafObject* composition = TheComposition(store);
  ASSERT_NE(composition, nullptr);
  const std::vector<AafObject*>& slots = Items(composition, aaf::kPidSlots);
  ASSERT_EQ(slots.size(), 2u) << "one sound slot and the time code";
  int32_t num = 0, den = 0;
  ASSERT_TRUE(slots[0]->Rational(aaf::kPidEditRate, &num, &den));
  const double rate = static_cast<double>(num) / den;
  EXPECT_LT(rate, 99.0) << "sound counted in frames";
  const AafObject* segment = slots[0]->Strong(aaf::kPidSegment);
  ASSERT_TRUE(segment && segment->Is(aaf::kSequence)) << "no track gain: the volume went into the clip";
  const std::vector<AafObject*>& parts = Items(segment, aaf::kPidComponents);
  ASSERT_EQ(parts.size(), 2u);
  int64_t filler = 0;
  parts[0]->I64(aaf::kPidComponentLength, &filler);
  // One second is the frame it falls in: 29 at 29.97 frames a second, not sample 44,100.
  EXPECT_EQ(filler, static_cast<int64_t>(std::floor(rate + 0.00001))) << rate;
  ASSERT_TRUE(parts[1]->Is(aaf::kOperationGroup));
  const std::vector<AafObject*>& params = Items(parts[1], aaf::kPidParameters);
  // One parameter only: the track's volume is multiplied into the clip's amplitude and not added
  // as a second one. The product of 0.5 and 2 is 1, and the effect is still written although it
  // changes nothing.
  ASSERT_EQ(params.size(), 1u);
  std::vector<uint8_t> value;
  ASSERT_TRUE(params[0]->Indirect(aaf::kPidConstantValue, &value));
  ASSERT_EQ(value.size(), 8u);
  int32_t gainNum = 0, gainDen = 0;
  std::memcpy(&gainNum, value.data(), 4);
  std::memcpy(&gainDen, value.data() + 4, 4);
  EXPECT_DOUBLE_EQ(static_cast<double>(gainNum) / gainDen, 1.0) << "the clip's 0.5 times the track's 2";
  const AafObject* timecode = slots[1]->Strong(aaf::kPidSegment);
  uint8_t drop = 0;
  ASSERT_TRUE(timecode && timecode->U8(aaf::kPidTimecodeDrop, &drop));
  EXPECT_EQ(drop, 1);
}

// The expected count is one for the first pass plus the rest of the length in loop periods,
// rounded up, where a period is the source start plus the first pass. A length of 350 with a pass
// of 100 leaves 250, or 2.5 periods, so 4. With source start 50 the period is 150, and 475 - 100
// is 2.5 periods again. 300 gives exactly 3, and 301 already 4. An event that is not looped, or
// has length 0, counts 1.
TEST(AafExportLoop, PassesCountAPartialLastPass) {
  struct Case {
    int64_t length, firstPass, sourceStart;
    double rate;
    bool looped;
    int passes;
  } const cases[] = {
      {100, 100, 0, 1.0, false, 1}, {100, 100, 0, 1.0, true, 1},  {350, 100, 0, 1.0, true, 4},
      {300, 100, 0, 1.0, true, 3},  {301, 100, 0, 1.0, true, 4},  {100 + 2 * 150 + 75, 100, 50, 1.0, true, 4},
      {0, 0, 0, 1.0, true, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AAF::ExportBuild_LoopCount(c.length, c.firstPass, c.sourceStart, c.rate, c.looped), c.passes)
        << c.length << " " << c.firstPass << " " << c.sourceStart;
}

// Exported files with damage of each seed: the import reads what it can or
// says the file is damaged, and never changes the project on failure.
TEST_F(AafExportTest, DamagedExportsAreReadOrRefusedBySeed) {
  ASSERT_NO_FATAL_FAILURE(BuildTimeline());
  const std::wstring valid = File(L"valid.aaf");
  ASSERT_EQ(Export(valid), S_OK);
  const std::string text = ReadText(valid);
  const std::vector<uint8_t> bytes(text.begin(), text.end());
  for (QZTRACK* t : Tracks()) t->flags |= QZTRACK_F_MUTE;
  const std::wstring damaged = File(L"damaged.aaf");
  int failed = 0;
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> copy = bytes;
    // Every tenth seed cuts the file to a whole number of 4096-byte blocks, fewer than it has and
    // possibly none. The others flip one to four single bits, all past the first 512 bytes, so the
    // header that marks a compound file stays whole and the damage reaches the code that reads
    // what follows it.
    if (seed % 10 == 0) copy.resize((random() % (copy.size() / 4096)) * 4096);
    else
      for (int n = 1 + static_cast<int>(random() % 4); n > 0; --n) copy[512 + random() % (copy.size() - 512)] ^= 1u << (random() % 8);
    std::ofstream(damaged.c_str(), std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(copy.data()), copy.size());
    // Taken anew for each seed, since an import that succeeds adds to the project, and a later
    // failure must be compared with that state and not with the first.
    const std::string stored = Stored();
    const HRESULT hr = AAF_ImportFile(project, damaged.c_str());
    if (FAILED(hr)) {
      ++failed;
      // Damage may lead to these two answers only, so a failure passed up from some inner layer
      // with another code stops the test and prints its seed.
      ASSERT_TRUE(hr == AAF_E_DAMAGED || hr == AAF_E_NOTOPENED) << "seed " << seed << ": 0x" << std::hex << hr;
      ASSERT_EQ(Stored(), stored) << "seed " << seed << " changed the project";
    }
  }
  // Of the 300 seeds 30 cut the file, so more than 30 failures means that some of the flipped bits
  // were refused as well.
  EXPECT_GT(failed, 30);
}

}  // namespace
