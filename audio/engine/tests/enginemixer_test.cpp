// The engine mixer against a mix worked out here from the formulas: event
// gains and fades, volume and pan envelopes of each curve shape, the pan laws,
// sends, buses, mute and solo, WAV media read through the file reader.
#include "audio/engine/enginemixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "audio/engine/signal/panlaw.h"
#include "audio/engine/tests/envelopeformulas.h"
#include "audio/engine/tests/fakeaudiostream.h"
#include "kernel/fileio/qzfileiomgr.h"

namespace {

// Ticks of 100 ns in a second, the unit of envelope point times and media offsets. Frame 9,000 at
// 48 kHz is 9,000 * 10,000,000 / 48,000 = 1,875,000.
constexpr int64_t kEngineMixerSecond = 10000000;
constexpr uint32_t kEngineMixerRate = 48000;
// Maps 16-bit samples to -1.0 up to just below 1.0: -32,768 becomes exactly -1.0.
constexpr double kEngineMixerScale16 = 32768.0;
// As an amplitude, -120 dB is 10^(-120/20), or one millionth of full scale.
constexpr double kMinus120Db = 1e-6;

// ---- media -------------------------------------------------------------

// A stereo 16-bit WAV file of a seeded noise-and-tone signal, opened through
// the file-I/O manager.
struct WaveMedia {
  // Stays empty until AddMedia has chosen a name; the destructor deletes a file only when it is
  // set.
  std::wstring path;
  std::vector<int16_t> pcm;  // interleaved stereo
  uint32_t rate = kEngineMixerRate;
  IQzReadFile* file = nullptr;
  IQzReadStream* stream = nullptr;
  IQzReadAudioStream* audio = nullptr;

  // Frames before the start or past the end read as silence. With 60,000 frames pcm holds 120,000
  // values, so frame 59,999 is the last one read and 60,000 gives 0.0.
  double Sample(int64_t frame, int channel) const {
    if (frame < 0 || frame * 2 >= int64_t(pcm.size())) return 0.0;
    return pcm[size_t(2 * frame + channel)] / kEngineMixerScale16;
  }
  // Lets go in the reverse order of opening, and deletes the file on disk last, after it has been
  // closed. Each pointer is tested because AddMedia may have stopped part way.
  ~WaveMedia() {
    if (audio) audio->Release();
    if (stream) stream->Release();
    if (file) {
      file->Close();
      file->Release();
    }
    if (!path.empty()) DeleteFileW(path.c_str());
  }
};

// Builds the plain 44-byte header and the samples. The RIFF size counts what follows it: 4 bytes
// of WAVE, 24 of the fmt chunk and 8 of the data header make the 36 added to the data. Two
// channels of 16 bits give 4 bytes a frame, hence rate * 4 bytes a second.
std::vector<uint8_t> WaveBytes(const std::vector<int16_t>& pcm, uint32_t rate) {
  const uint32_t dataBytes = uint32_t(pcm.size() * 2);
  std::vector<uint8_t> file;
  // Written byte by byte, lowest first, since WAV numbers are little-endian.
  auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) file.push_back(uint8_t(v >> (8 * i))); };
  auto put16 = [&](uint16_t v) { file.push_back(uint8_t(v)); file.push_back(uint8_t(v >> 8)); };
  auto tag = [&](const char* t) { for (int i = 0; i < 4; ++i) file.push_back(uint8_t(t[i])); };
  tag("RIFF"); put32(36 + dataBytes); tag("WAVE");
  tag("fmt "); put32(16); put16(1); put16(2); put32(rate); put32(rate * 4); put16(4); put16(16);
  tag("data"); put32(dataBytes);
  const uint8_t* p = reinterpret_cast<const uint8_t*>(pcm.data());
  file.insert(file.end(), p, p + dataBytes);
  return file;
}

// ---- the formulas ------------------------------------------------------

double EnvelopeAt(const std::vector<tQZENVELOPE_PT>& points, int64_t frame) {
  return EnvelopeValueAt(points, frame, kEngineMixerRate);
}

// 0 at 0, half power at one half, 1 at 1: the constant-power law's taper.
double PowerTaper(double t) { return 1.17157287525381 * t * t * t - 2.5857864376269 * t * t + 2.41421356237309 * t; }

// Pans one stereo frame (gain a on both sides) by the law.
void Pan(int32_t law, double x, double a, double l, double r, double* outL, double* outR) {
  // At the centre the constant-power law scales both sides by PowerTaper(0.5), about 0.7071, while
  // the adding law leaves both at full gain. With the adding law and x = -0.25, the left gets l +
  // 0.25 r and the right keeps 0.75 r.
  if (law == PANLAW_CONSTANT_POWER) {
    // The left side's share: 1 at x = -1, 0.5 at the centre, 0 at x = 1. The right side takes the
    // rest.
    const double u = 1.0 - (x + 1.0) / 2.0;
    *outL = a * PowerTaper(u) * l;
    *outR = a * PowerTaper(1.0 - u) * r;
    return;
  }
  // Adding channels: the far side's channel is fed into the near side.
  if (x < 0) {
    *outL = a * l - x * a * r;
    *outR = (x + 1.0) * a * r;
  } else {
    *outL = (1.0 - x) * a * l;
    *outR = a * r + x * a * l;
  }
}

// start, length and the fades count frames of the 48 kHz mix, while mediaFrame counts frames at
// the media's own rate. The tests fill these structs by position, so the order of the fields
// matters.
struct RefEvent {
  const WaveMedia* media;
  int64_t start, length, mediaFrame;
  double gain;
  int64_t fadeIn, fadeOut;
  int32_t inCurve, outCurve;
  bool muted;
};
// A send has its own gain and pan but no law; it is panned by its track's law. bus is an index
// into the bus list, never the master.
struct RefSend {
  int32_t bus;
  double gain, pan;
};
struct RefTrack {
  std::vector<RefEvent> events;
  double volume = 1.0, pan = 0.0;
  int32_t law = PANLAW_CONSTANT_POWER;
  std::vector<tQZENVELOPE_PT> volumePoints, panPoints;
  bool mute = false, solo = false;
  // Either MIXPLAN_MASTER or the index of a bus. Sends go out in addition to this output.
  int32_t output = MIXPLAN_MASTER;
  std::vector<RefSend> sends;
};
// A bus has no output field: it always goes to the master, so no bus feeds another and their order
// does not matter.
struct RefBus {
  double volume = 1.0, pan = 0.0;
  int32_t law = PANLAW_CONSTANT_POWER;
  bool mute = false;
};

// Gain of the event's frame k, counted from the event's start. The fade-in runs from 0 up to the
// event's gain and the fade-out multiplies by a factor from 1 down to 0, so where both cover a
// frame they combine.
double EventGain(const RefEvent& e, int64_t k) {
  double g = e.gain;
  if (e.fadeIn > 0 && k < e.fadeIn) g = Shape(e.inCurve, 0.0, e.gain, double(k) / e.fadeIn);
  // A length of 30,000 with a fade-out of 6,000 starts fading at 24,000, and k = 27,000 is half
  // way along the curve.
  const int64_t outStart = e.length - e.fadeOut;
  if (e.fadeOut > 0 && k >= outStart) g *= Shape(e.outCurve, 1.0, 0.0, double(k - outStart) / e.fadeOut);
  return g;
}

// The whole mix, frame by frame, in double.
std::vector<double> ReferenceMix(const std::vector<RefTrack>& tracks, const std::vector<RefBus>& buses, int64_t frames) {
  std::vector<double> master(size_t(2 * frames), 0.0);
  std::vector<std::vector<double>> bus(buses.size(), std::vector<double>(size_t(2 * frames), 0.0));
  // Must be known for the whole project before the first track is mixed, since a solo on a later
  // track silences the earlier ones.
  bool anySolo = false;
  for (const RefTrack& t : tracks) anySolo |= t.solo;
  for (const RefTrack& t : tracks) {
    // Mute wins over solo, yet a muted track's solo still counts in anySolo. If it is the only
    // soloed track, the mix is silent.
    if (t.mute || (anySolo && !t.solo)) continue;
    for (int64_t n = 0; n < frames; ++n) {
      double l = 0, r = 0;
      for (const RefEvent& e : t.events) {
        const int64_t k = n - e.start;
        // The event covers k from 0 to length - 1, so two events that meet end to end never both
        // sound on one frame.
        if (e.muted || k < 0 || k >= e.length) continue;
        const double g = EventGain(e, k);
        // Events that overlap simply add up; a crossfade is nothing more than one's fade-out over
        // the other's fade-in.
        l += g * e.media->Sample(e.mediaFrame + k, 0);
        r += g * e.media->Sample(e.mediaFrame + k, 1);
      }
      const double volume = t.volume * EnvelopeAt(t.volumePoints, n);
      // Pan envelopes keep pan with the opposite sign.
      const double x = t.panPoints.empty() ? t.pan : std::clamp(-EnvelopeAt(t.panPoints, n) + t.pan, -1.0, 1.0);
      double ol, orr;
      Pan(t.law, x, volume, l, r, &ol, &orr);
      std::vector<double>& out = t.output == MIXPLAN_MASTER ? master : bus[size_t(t.output)];
      out[size_t(2 * n)] += ol;
      out[size_t(2 * n + 1)] += orr;
      for (const RefSend& s : t.sends) {
        // Taken after the track's volume and envelope but before its pan: l and r are still
        // unpanned here, and only the send's own pan applies.
        Pan(t.law, s.pan, volume * s.gain, l, r, &ol, &orr);
        bus[size_t(s.bus)][size_t(2 * n)] += ol;
        bus[size_t(s.bus)][size_t(2 * n + 1)] += orr;
      }
    }
  }
  // Runs after all tracks, when each bus has received its outputs and sends. A muted bus drops
  // everything routed to it, but a track's direct output to the master is untouched.
  for (size_t b = 0; b < buses.size(); ++b) {
    if (buses[b].mute) continue;
    for (int64_t n = 0; n < frames; ++n) {
      double ol, orr;
      Pan(buses[b].law, buses[b].pan, buses[b].volume, bus[b][size_t(2 * n)], bus[b][size_t(2 * n + 1)], &ol, &orr);
      master[size_t(2 * n)] += ol;
      master[size_t(2 * n + 1)] += orr;
    }
  }
  return master;
}

// The division rounds down to a whole tick: frame 26,000 becomes 5,416,666. The reference and the
// engine get the same points, so the rounding moves both alike.
tQZENVELOPE_PT EngineMixerPoint(int64_t frame, float value, int32_t curve) {
  tQZENVELOPE_PT p = {};
  p.time = frame * kEngineMixerSecond / kEngineMixerRate;
  p.value = value;
  p.curve = curve;
  return p;
}

// ---- the fixture -------------------------------------------------------

class EngineMixerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DiskReaderSettings s;
    // 16,384 bytes are 4,096 stereo 16-bit frames; the pool has room for at least 64 such blocks.
    s.bufferBytes = 16384;
    s.poolMinBytes = 16384 * 64;
    ASSERT_EQ(S_OK, DiskReader_Create(DISKREADER_MODE_RENDER, &s, &reader));
    ASSERT_EQ(S_OK, QzFileIOMgr_Create(0, &manager));
  }
  // The order matters: the reader drops its blocks of each stream while the stream is alive, then
  // the media go, then the envelopes and the reader. The manager that opened the files goes last.
  void TearDown() override {
    for (auto& m : media) DiskReader_Purge(reader, m->audio);
    media.clear();
    for (Envelope* e : envelopes) Envelope_Destroy(e);
    DiskReader_Destroy(&reader);
    manager->Shutdown();
    manager->Release();
  }

  // The fixture owns the result. The pointer stays valid until TearDown even when more media are
  // added, because the vector moves the owning pointers and not the objects.
  const WaveMedia* AddMedia(uint32_t rate, int64_t frames, uint32_t seed) {
    auto m = std::make_unique<WaveMedia>();
    m->rate = rate;
    std::mt19937 rng(seed);
    // Noise up to 6,000 and a tone of 12,000 peak at 18,000, so the sum never overflows 16 bits.
    // The seed also shifts the tones: seed 1 gives 221 Hz on the left and 331 Hz on the right, so
    // channels and files cannot be mistaken for each other.
    std::uniform_int_distribution<int> noise(-6000, 6000);
    m->pcm.resize(size_t(2 * frames));
    for (int64_t f = 0; f < frames; ++f)
      for (int c = 0; c < 2; ++c)
        m->pcm[size_t(2 * f + c)] =
            int16_t(noise(rng) + 12000 * std::sin(2 * 3.14159265358979 * (220.0 + 110 * c + seed) * f / rate));
    wchar_t dir[MAX_PATH], path[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    // A zero third argument makes the call create the file to reserve the name. That empty file is
    // deleted, as the media uses the same name with .wav added.
    GetTempFileNameW(dir, L"tvm", 0, path);
    DeleteFileW(path);
    m->path = std::wstring(path) + L".wav";
    const std::vector<uint8_t> bytes = WaveBytes(m->pcm, rate);
    HANDLE h = CreateFileW(m->path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    EXPECT_NE(INVALID_HANDLE_VALUE, h);
    DWORD written = 0;
    WriteFile(h, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    // Opened with no sharing, so it must be closed before the manager can open the file.
    CloseHandle(h);
    EXPECT_EQ(S_OK, manager->OpenFile(m->path.c_str(), &m->file, 0));
    // When an open fails, the failure is recorded and audio stays null; tests that go on to use
    // the media assert on it first.
    if (m->file) {
      EXPECT_EQ(S_OK, m->file->OpenStream(&m->stream, QZSTREAM_AUDIO, 0, 0, nullptr));
    }
    if (m->stream) {
      EXPECT_EQ(S_OK, m->stream->QueryInterface(IID_IQzReadAudioStream, reinterpret_cast<void**>(&m->audio)));
    }
    media.push_back(std::move(m));
    return media.back().get();
  }

  // No points means no envelope, passed on as null. The fixture keeps the others until TearDown,
  // so a plan may hold plain pointers to them after this returns.
  Envelope* MakeEnvelope(const std::vector<tQZENVELOPE_PT>& points) {
    if (points.empty()) return nullptr;
    Envelope* e = nullptr;
    EXPECT_EQ(S_OK, Envelope_Create(&e, -4.0f, 4.0f, 1.0f, 0, int32_t(points.size()), points.data()));
    envelopes.push_back(e);
    return e;
  }

  // The engine's plan of the reference project.
  MixPlan PlanOf(const std::vector<RefTrack>& tracks, const std::vector<RefBus>& buses) {
    // The plan holds pointers to the fixture's envelopes and streams, so it must not be used after
    // TearDown. Buses are added in the reference's order, which lets bus indices be copied as they
    // stand.
    MixPlan plan;
    plan.format = MixPlan_Format(kEngineMixerRate);
    for (const RefBus& b : buses) plan.buses.push_back({float(b.volume), float(b.pan), b.law, b.mute});
    for (const RefTrack& t : tracks) {
      // Starts from the defaults so that plan fields with no counterpart in the reference hold
      // valid values.
      MixPlanTrack p = MixPlanTrack_Default();
      p.volume = float(t.volume);
      p.pan = float(t.pan);
      p.panLaw = t.law;
      p.volumeEnvelope = MakeEnvelope(t.volumePoints);
      p.panEnvelope = MakeEnvelope(t.panPoints);
      p.mute = t.mute;
      p.solo = t.solo;
      p.output = t.output;
      for (const RefSend& s : t.sends) p.sends.push_back({s.bus, float(s.gain), float(s.pan)});
      for (const RefEvent& e : t.events) {
        // start and length stay in mix frames, but the media offset becomes a time: media frame
        // 1,000 at 48 kHz is 208,333 ticks.
        MixPlanEvent pe = MixPlanEvent_Make(e.media->audio, e.start, e.length);
        // The media offset as the nearest 100-ns time of the frame.
        pe.mediaOffset = (e.mediaFrame * kEngineMixerSecond + e.media->rate / 2) / e.media->rate;
        // Narrowing to float costs a relative error of about 6e-8, well inside the 1e-6 the mixes
        // are held to.
        pe.gain = float(e.gain);
        pe.fadeIn = e.fadeIn;
        pe.fadeOut = e.fadeOut;
        pe.fadeInCurve = e.inCurve;
        pe.fadeOutCurve = e.outCurve;
        pe.muted = e.muted;
        p.events.push_back(pe);
      }
      plan.tracks.push_back(p);
    }
    return plan;
  }

  // The master mixed in blocks of `block` frames.
  std::vector<float> Mix(const MixPlan& plan, int32_t workers, int64_t frames, int32_t block = 1024,
                         HRESULT* result = nullptr) {
    EngineMixer* mixer = nullptr;
    // Prefilled with a value no mix here reaches, so a frame the mixer fails to write shows up as
    // a large error and not as silence.
    std::vector<float> out(size_t(2 * frames), -9.0f);
    HRESULT hr = EngineMixer::Create(&plan, reader, workers, &mixer);
    // Stops at the first failed block. The last block may be short: 48,000 frames in blocks of 777
    // end with one of 603.
    for (int64_t at = 0; SUCCEEDED(hr) && at < frames; at += block)
      hr = mixer->Render(MIXPLAN_MASTER, at, out.data() + 2 * at, int32_t(std::min<int64_t>(block, frames - at)), 2);
    delete mixer;
    // A caller that passes result judges the code itself; for the others anything but S_OK fails
    // the test.
    if (result) {
      *result = hr;
    } else {
      EXPECT_EQ(S_OK, hr);
    }
    return out;
  }

  // Largest difference of any sample on either channel. It walks the reference's length, so the
  // mix must be at least as long.
  static double MaxError(const std::vector<float>& mix, const std::vector<double>& ref) {
    double worst = 0;
    size_t at = 0;
    for (size_t i = 0; i < ref.size(); ++i)
      if (std::fabs(double(mix[i]) - ref[i]) > worst) worst = std::fabs(double(mix[i]) - ref[i]), at = i;
    // Index at is interleaved, so at / 2 is the frame and at % 2 the channel. Printed only on a
    // miss, to show where the mixes part.
    if (worst > kMinus120Db) printf("worst at frame %zu ch %zu: %.9f vs %.9f\n", at / 2, at % 2, mix[at], ref[at]);
    return worst;
  }

  DiskReader* reader = nullptr;
  IQzFileIOMgrForApp* manager = nullptr;
  std::vector<std::unique_ptr<WaveMedia>> media;
  std::vector<Envelope*> envelopes;
};

// One second of the mix.
constexpr int64_t kLength = 48000;

// Four tracks, a bus fed by a track's output and another's send, envelopes of
// every curve shape, fades and a crossfade, a muted track and a muted event.
void Project(const WaveMedia* a, const WaveMedia* b, const WaveMedia* c, std::vector<RefTrack>* tracks,
             std::vector<RefBus>* buses) {
  RefTrack t0;
  // Its fade-out begins at 30,000 - 6,000 = 24,000, just where the next event starts a fade-in of
  // the same 6,000 frames.
  t0.events.push_back({a, 0, 30000, 0, 0.8, 4000, 6000, 2, -4, false});
  t0.events.push_back({b, 24000, 24000, 1000, 1.1, 6000, 3000, 4, -2, false});  // crossfades with the first
  t0.volume = 0.7;
  t0.pan = -0.3;
  t0.volumePoints = {EngineMixerPoint(0, 0.5f, 1), EngineMixerPoint(9000, 1.2f, 2), EngineMixerPoint(17000, 0.3f, -2), EngineMixerPoint(26000, 1.0f, 4),
                     EngineMixerPoint(35000, 0.6f, -4), EngineMixerPoint(44000, 0.9f, 0)};
  RefTrack t1;
  // Goes only to the bus, and is panned twice: by the adding law here and by the constant-power
  // law on the bus.
  t1.events.push_back({c, 2000, 40000, 500, 0.9, 1000, 1000, 1, 1, false});
  t1.law = PANLAW_ADD_CHANNELS;
  t1.volume = 1.2;
  // The sign is turned when applied: the first point's 0.8 places the track at -0.8.
  t1.panPoints = {EngineMixerPoint(0, 0.8f, 1), EngineMixerPoint(20000, -0.6f, 1), EngineMixerPoint(30000, -0.6f, 1), EngineMixerPoint(42000, 0.2f, 1)};
  t1.volumePoints = {EngineMixerPoint(0, 1.0f, 1), EngineMixerPoint(30000, 0.4f, 4)};
  t1.output = 0;
  RefTrack t2;
  // Sounds from 10,000 to 29,999, past the last volume point at 25,000, so the envelope's value
  // after its end is checked too.
  t2.events.push_back({a, 10000, 20000, 3000, 1.0, 0, 2000, 1, 4, false});
  t2.events.push_back({b, 31000, 10000, 0, 1.0, 0, 0, 1, 1, true});  // a muted event
  t2.pan = 0.45;
  // The track still goes to the master as well, so this checks the direct path and the send
  // together.
  t2.sends.push_back({0, 0.5, -0.4});
  t2.volumePoints = {EngineMixerPoint(5000, 0.2f, 2), EngineMixerPoint(25000, 1.0f, 1)};
  RefTrack t3;
  // Covers 40,000 of the 48,000 frames at full gain, so a mute that failed could not go unnoticed.
  t3.events.push_back({c, 0, 40000, 0, 1.0, 0, 0, 1, 1, false});
  t3.mute = true;
  *tracks = {t0, t1, t2, t3};
  *buses = {RefBus{0.6, 0.2, PANLAW_CONSTANT_POWER, false}};
}

TEST_F(EngineMixerTest, TheMixOfWaveEventsNullsAgainstTheFormulasBelowMinus120Db) {
  const WaveMedia* a = AddMedia(kEngineMixerRate, 60000, 1);
  const WaveMedia* b = AddMedia(kEngineMixerRate, 60000, 2);
  const WaveMedia* c = AddMedia(kEngineMixerRate, 60000, 3);
  ASSERT_TRUE(a->audio && b->audio && c->audio);
  std::vector<RefTrack> tracks;
  std::vector<RefBus> buses;
  Project(a, b, c, &tracks, &buses);
  // Each change is a lambda without captures, so it can be kept as a plain function pointer.
  struct Case {
    const char* name;
    void (*change)(std::vector<RefTrack>&, std::vector<RefBus>&);
  } cases[] = {
      {"as made", [](std::vector<RefTrack>&, std::vector<RefBus>&) {}},
      {"bus track soloed", [](std::vector<RefTrack>& t, std::vector<RefBus>&) { t[1].solo = true; }},
      {"two soloed, the bus muted",
       [](std::vector<RefTrack>& t, std::vector<RefBus>& b) { t[0].solo = t[2].solo = true, b[0].mute = true; }},
      {"muted track soloed", [](std::vector<RefTrack>& t, std::vector<RefBus>&) { t[3].solo = true; }},
  };
  for (const Case& k : cases) {
    // Works on copies, so one case's solos and mutes do not carry over into the next.
    std::vector<RefTrack> t = tracks;
    std::vector<RefBus> b = buses;
    k.change(t, b);
    // For the last case the reference is all zeros: the only soloed track is itself muted, and the
    // engine must come out silent too.
    const std::vector<double> ref = ReferenceMix(t, b, kLength);
    const std::vector<float> mix = Mix(PlanOf(t, b), 3, kLength);
    EXPECT_LT(MaxError(mix, ref), kMinus120Db) << k.name;
  }
}

TEST_F(EngineMixerTest, MediaAt44100HzIsResampledIntoThe48kHzMix) {
  const WaveMedia* low = AddMedia(44100, 50000, 4);
  ASSERT_TRUE(low->audio);
  std::vector<RefTrack> tracks(1);
  // Length is in mix frames: 40,000 of them use 40,000 * 44,100 / 48,000 = 36,750 media frames,
  // within the file's 50,000.
  tracks[0].events.push_back({low, 1000, 40000, 0, 0.9, 2000, 2000, 1, 1, false});
  const std::vector<float> mix = Mix(PlanOf(tracks, {}), 2, kLength);
  // The 44.1 kHz signal's value at each 48 kHz frame, read from its tones:
  // the resampled noise is checked for level, the frames before the event for silence.
  for (int64_t n = 0; n < 1000; ++n) ASSERT_EQ(0.0f, mix[size_t(2 * n)]) << n;
  // The event ends at 1,000 + 40,000 = 41,000, and the resampler must leave no tail after it.
  for (int64_t n = 41000; n < kLength; ++n) ASSERT_EQ(0.0f, mix[size_t(2 * n)]) << n;
  double energyMix = 0, energySource = 0;
  // Stays clear of the fades, which end at 3,000 and begin again at 39,000, so the gain is
  // constant over the window.
  for (int64_t n = 5000; n < 35000; ++n) energyMix += double(mix[size_t(2 * n)]) * mix[size_t(2 * n)];
  // Mix frames 5,000 to 35,000 are the event's 4,000 to 34,000, which fall on media frames 3,675
  // to 31,237.
  const int64_t from = 4000 * 441 / 480, to = 34000 * 441 / 480;
  for (int64_t f = from; f < to; ++f) energySource += low->Sample(f, 0) * low->Sample(f, 0);
  // Mean power per frame on each side, because the same stretch of time holds 30,000 mix frames
  // but only 27,562 media frames.
  const double ratio = (energyMix / 30000) / (energySource / double(to - from));
  const double pan = PowerTaper(0.5);
  // Power goes with the square of the gain: 0.81 for the event times 0.5 for the centre pan gives
  // 0.405, with 0.0162 allowed either way.
  EXPECT_NEAR(0.9 * 0.9 * pan * pan, ratio, 0.02 * 0.81) << "level after resampling";
}

TEST_F(EngineMixerTest, OneAndEightWorkersGiveTheSameMixToTheBit) {
  const WaveMedia* a = AddMedia(kEngineMixerRate, 60000, 5);
  const WaveMedia* b = AddMedia(kEngineMixerRate, 60000, 6);
  // At 44.1 kHz, so that the resampler's output is part of the comparison.
  const WaveMedia* c = AddMedia(44100, 60000, 7);
  std::vector<RefTrack> tracks;
  std::vector<RefBus> buses;
  Project(a, b, c, &tracks, &buses);
  const MixPlan plan = PlanOf(tracks, buses);
  const std::vector<float> one = Mix(plan, 1, kLength);
  const std::vector<float> eight = Mix(plan, 8, kLength);
  ASSERT_EQ(one.size(), eight.size());
  // Compared as bytes, with no tolerance: float sums depend on their order, so tracks must be
  // added in the same order whichever worker finishes first.
  EXPECT_EQ(0, std::memcmp(one.data(), eight.data(), one.size() * sizeof(float)));
  // Block sizes of the caller do not change the chunks the tracks render in.
  const std::vector<float> odd = Mix(plan, 8, kLength, 777);
  EXPECT_EQ(0, std::memcmp(one.data(), odd.data(), one.size() * sizeof(float)));
}

// Seeded random projects: events with fades at random places, random gains,
// pans and routing; each mix nulls against the formulas and does not depend
// on the worker count.
TEST_F(EngineMixerTest, RandomProjectsNullAndDoNotDependOnTheWorkerCount) {
  const WaveMedia* m[3] = {AddMedia(kEngineMixerRate, 40000, 11), AddMedia(kEngineMixerRate, 40000, 12), AddMedia(kEngineMixerRate, 40000, 13)};
  const int64_t frames = 24000;
  // Fixed seeds, so a failing project comes up again on the next run.
  for (uint32_t seed : {101u, 202u, 303u, 404u}) {
    std::mt19937 rng(seed);
    // Both helpers draw from the one generator, so adding or moving a draw changes every value
    // after it.
    auto uni = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    auto pick = [&](int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t>(lo, hi)(rng); };
    // Fades pick from index 1 on and so never get curve 0; volume points may get any of the six.
    const int32_t curves[] = {0, 1, 2, -2, 4, -4};
    // May be none, in which case all tracks keep the master as output and have no sends.
    std::vector<RefBus> buses(size_t(pick(0, 2)));
    for (RefBus& b : buses) b = {uni(0.2, 1.0), uni(-1, 1), int32_t(pick(0, 1)), pick(0, 5) == 0};
    std::vector<RefTrack> tracks(size_t(pick(1, 6)));
    for (RefTrack& t : tracks) {
      for (int64_t at = pick(0, 3000); at < frames;) {
        const int64_t length = pick(100, 9000);
        // Each fade takes at most half the event, so the two never overlap.
        const int64_t in = pick(0, length / 2), out = pick(0, length / 2);
        // The highest media frame needed is 20,000 + 9,000 = 29,000, below the 40,000 in each
        // file, so no event runs off its media.
        t.events.push_back({m[pick(0, 2)], at, length, pick(0, 20000), uni(0.1, 1.0), in, out,
                            curves[pick(1, 5)], curves[pick(1, 5)], pick(0, 9) == 0});
        at += length - pick(0, std::min<int64_t>(length, 2000));  // overlaps make crossfades
      }
      t.volume = uni(0.1, 1.0);
      t.pan = uni(-1, 1);
      t.law = int32_t(pick(0, 1));
      t.mute = pick(0, 7) == 0;
      t.solo = pick(0, 9) == 0;
      // The second point lies at least 1,000 frames after the first, which keeps the points in
      // time order.
      if (pick(0, 1)) t.volumePoints = {EngineMixerPoint(0, float(uni(0, 1.0)), curves[pick(0, 5)]),
                                        EngineMixerPoint(pick(1000, frames), float(uni(0, 1.0)), 1)};
      if (!buses.empty()) {
        // -1 is the master, so with two buses the draw is -1, 0 or 1.
        t.output = int32_t(pick(-1, int64_t(buses.size()) - 1));
        if (pick(0, 1)) t.sends.push_back({int32_t(pick(0, int64_t(buses.size()) - 1)), uni(0, 1), uni(-1, 1)});
      }
    }
    const MixPlan plan = PlanOf(tracks, buses);
    const std::vector<float> one = Mix(plan, 1, frames);
    // Changes the worker count and the caller's block size at once; neither may alter a single
    // bit.
    const std::vector<float> many = Mix(plan, 8, frames, 500);
    EXPECT_EQ(0, std::memcmp(one.data(), many.data(), one.size() * sizeof(float))) << "seed " << seed;
    EXPECT_LT(MaxError(one, ReferenceMix(tracks, buses, frames)), kMinus120Db) << "seed " << seed;
  }
}

TEST_F(EngineMixerTest, BadPlansAndFailedReadsAreReported) {
  // Lives on the stack while the fixture's reader lives on until TearDown, so the reader is purged
  // of it before the test ends.
  FakeAudioStream stream(50000, kEngineMixerRate, 2);
  MixPlan plan;
  plan.format = MixPlan_Format(kEngineMixerRate);
  plan.tracks.push_back(MixPlanTrack_Default());
  plan.tracks[0].events.push_back(MixPlanEvent_Make(&stream, 0, 10000));
  EngineMixer* mixer = nullptr;
  struct Case {
    const char* name;
    void (*spoil)(MixPlan&);
  } bad[] = {
      {"output to a missing bus", [](MixPlan& p) { p.tracks[0].output = 0; }},
      {"send to the master", [](MixPlan& p) { p.buses.push_back(MixPlanBus_Default()), p.tracks[0].sends.push_back({-1, 1, 0}); }},
      {"pan law out of range", [](MixPlan& p) { p.tracks[0].panLaw = PANLAW_COUNT; }},
      {"event without media", [](MixPlan& p) { p.tracks[0].events[0].stream = nullptr; }},
      {"negative fade", [](MixPlan& p) { p.tracks[0].events[0].fadeIn = -1; }},
      {"not float stereo", [](MixPlan& p) { p.format.nChannels = 1; }},
  };
  for (const Case& k : bad) {
    // Spoils a copy of a valid plan in one respect, so a refusal can only come from that.
    MixPlan p = plan;
    k.spoil(p);
    EXPECT_EQ(E_INVALIDARG, EngineMixer::Create(&p, reader, 2, &mixer)) << k.name;
    // Nothing is handed out on failure, so there is no mixer to delete.
    EXPECT_EQ(nullptr, mixer) << k.name;
  }
  ASSERT_EQ(S_OK, EngineMixer::Create(&plan, reader, 2, &mixer));
  std::vector<float> out(2048 * 3);
  // The plan has no buses, so no index is valid; only the master can be rendered.
  EXPECT_EQ(E_INVALIDARG, mixer->Render(3, 0, out.data(), 1024, 2)) << "no such bus";
  EXPECT_EQ(E_INVALIDARG, mixer->Render(MIXPLAN_MASTER, 0, out.data(), 1024, 0));
  // One channel gets the mean of the pair; three get the pair and silence.
  std::vector<float> stereo(2048), mono(1024), three(3072);
  // The three renders start from frame 0 again, which must give the same samples each time for the
  // comparison below to hold.
  EXPECT_EQ(S_OK, mixer->Render(MIXPLAN_MASTER, 0, stereo.data(), 1024, 2));
  EXPECT_EQ(S_OK, mixer->Render(MIXPLAN_MASTER, 0, mono.data(), 1024, 1));
  EXPECT_EQ(S_OK, mixer->Render(MIXPLAN_MASTER, 0, three.data(), 1024, 3));
  // A stride of 97 checks 11 frames spread over the block, from 0 to 970.
  for (int f = 0; f < 1024; f += 97) {
    EXPECT_FLOAT_EQ(0.5f * (stereo[2 * f] + stereo[2 * f + 1]), mono[f]) << f;
    EXPECT_EQ(stereo[2 * f], three[3 * f]);
    EXPECT_EQ(stereo[2 * f + 1], three[3 * f + 1]);
    EXPECT_EQ(0.0f, three[3 * f + 2]);
  }
  delete mixer;
  // A read failure stops the mix with the failure rather than playing silence.
  DiskReader_Purge(reader, &stream);
  // Set after the purge: blocks already loaded would otherwise serve the read and the failure
  // would not be met.
  stream.failWith = E_ACCESSDENIED;
  // Creation still succeeds, since the failure comes only when the media is read.
  ASSERT_EQ(S_OK, EngineMixer::Create(&plan, reader, 4, &mixer));
  EXPECT_TRUE(FAILED(mixer->Render(MIXPLAN_MASTER, 0, out.data(), 1024, 2)));
  delete mixer;
  DiskReader_Purge(reader, &stream);
}

TEST_F(EngineMixerTest, TheNextChunksMediaIsRequestedBeforeItIsMixed) {
  // A reader of its own with small blocks. In the fixture's 4,096-frame blocks, frame 3,000 would
  // share a block with the first chunk, and finding it would say nothing about reading ahead.
  DiskReaderSettings s;
  s.bufferBytes = 4096;  // 1,024 stereo 16-bit frames a block
  s.poolMinBytes = 4096 * 64;
  DiskReader* small = nullptr;
  ASSERT_EQ(S_OK, DiskReader_Create(DISKREADER_MODE_PLAYBACK, &s, &small));
  FakeAudioStream stream(100000, kEngineMixerRate, 2);
  MixPlan plan;
  plan.format = MixPlan_Format(kEngineMixerRate);
  struct Case {
    const char* name;
    bool muted;
    int64_t mediaFrame;  // where the event's frame 3,000 (in the second chunk) reads
  } cases[] = {{"playing event", false, 3000}, {"offset into the media", false, 13000}, {"muted track", true, 3000}};
  for (const Case& k : cases) {
    // Clears what the case before loaded; a block left over would be found without having been
    // requested.
    DiskReader_Purge(small, &stream);
    plan.tracks = {MixPlanTrack_Default()};
    plan.tracks[0].mute = k.muted;
    plan.tracks[0].events = {MixPlanEvent_Make(&stream, 0, 50000)};
    // For media frame 13,000 the offset is 10,000 frames, or 2,083,333 ticks, so the event's frame
    // 3,000 reads there.
    plan.tracks[0].events[0].mediaOffset = (k.mediaFrame - 3000) * kEngineMixerSecond / kEngineMixerRate;
    EngineMixer* mixer = nullptr;
    ASSERT_EQ(S_OK, EngineMixer::Create(&plan, small, 1, &mixer));
    std::vector<float> out(2048);
    // Mixes the first chunk only, frames 0 to 2,047. Frame 3,000 belongs to the next, so its block
    // can only be there by reading ahead.
    ASSERT_EQ(S_OK, mixer->Render(MIXPLAN_MASTER, 0, out.data(), 1024, 2));
    mixer->GetPreroll()->Sync();  // the read-ahead's pass runs on its own thread
    // Found at once: requested by the mixer, whether or not its load has finished.
    ReadBuffer* found = DiskReader_FindBlock(1, small, &stream, 0, k.mediaFrame, 0);
    // A muted track must request nothing, so there the block has to be missing.
    EXPECT_EQ(!k.muted, found != nullptr) << k.name;
    if (found) {
      // Confirms that the load succeeded, then gives back the reference the find took.
      EXPECT_EQ(S_OK, DiskReader_WaitBlock(found)) << k.name;
      DiskReader_ReleaseBlock(found);
    }
    delete mixer;
  }
  // Purged while the stream still exists, and after the last mixer that used the reader is gone.
  DiskReader_Purge(small, &stream);
  DiskReader_Destroy(&small);
}

// A jump: the mix at the new place is a fresh start's there, and the
// read-ahead lets go of the old window and asks for the one around the new
// place.
TEST_F(EngineMixerTest, AJumpMixesAsAFreshStartAndMovesTheReadAheadWindow) {
  FakeAudioStream stream(10 * kEngineMixerRate, kEngineMixerRate, 2);
  MixPlan plan;
  plan.format = MixPlan_Format(kEngineMixerRate);
  plan.tracks = {MixPlanTrack_Default()};
  plan.tracks[0].events = {MixPlanEvent_Make(&stream, 0, 10 * kEngineMixerRate)};
  plan.live = true;  // played: the read-ahead's strobe would skip a pass right after the first
  // Frame 288,123 is no multiple of the 2,048-frame chunk, so the jump lands inside one.
  const int64_t jumpTo = 6 * kEngineMixerRate + 123;
  // How many others hold the block at this frame. The find adds a reference of its own, which is
  // subtracted; a block not in the reader counts as 0, the same as one nobody holds.
  auto references = [&](int64_t frame) {
    ReadBuffer* b = DiskReader_FindBlock(0, reader, &stream, 0, frame, UINT32_MAX);
    if (!b) return LONG(0);
    const LONG n = b->references - 1;
    DiskReader_ReleaseBlock(b);
    return n;
  };
  for (int32_t workers : {1, 4}) {
    std::vector<float> fresh(2048), first(2048), jumped(2048);
    EngineMixer* mixer = nullptr;
    ASSERT_EQ(S_OK, EngineMixer::Create(&plan, reader, workers, &mixer));
    // The yardstick: a mixer whose very first render is at the new place. It is deleted and the
    // reader purged, so the jumping mixer gains nothing from its blocks.
    ASSERT_EQ(S_OK, mixer->Render(MIXPLAN_MASTER, jumpTo, fresh.data(), 1024, 2));
    delete mixer;
    DiskReader_Purge(reader, &stream);
    ASSERT_EQ(S_OK, EngineMixer::Create(&plan, reader, workers, &mixer));
    ASSERT_EQ(S_OK, mixer->Render(MIXPLAN_MASTER, 0, first.data(), 1024, 2));
    // Waits for the read-ahead's pass, which runs on its own thread; without it the counts below
    // would depend on timing.
    mixer->GetPreroll()->Sync();
    // One second in lies far beyond the chunk just mixed, so only the read-ahead can be holding
    // it.
    EXPECT_GE(references(kEngineMixerRate), 1) << workers << " workers: held by the read-ahead before the jump";
    ASSERT_EQ(S_OK, mixer->Render(MIXPLAN_MASTER, jumpTo, jumped.data(), 1024, 2));
    mixer->GetPreroll()->Sync();
    EXPECT_EQ(0, std::memcmp(fresh.data(), jumped.data(), fresh.size() * sizeof(float))) << workers << " workers";
    EXPECT_EQ(0, references(kEngineMixerRate)) << workers << " workers: the old window is let go";
    // Half a second past the jump, again beyond what the render itself has read.
    EXPECT_GE(references(jumpTo + kEngineMixerRate / 2), 1) << workers << " workers: the new window is held";
    delete mixer;
    DiskReader_Purge(reader, &stream);
  }
}

}  // namespace
