// The DVD multiplexer: the pack header's bytes and the elapsed-time code;
// a stream of made-up pictures and sound through it gives 2,048-byte packs
// at the DVD's mux rate with a navigation pack at every group start, the
// video and sound bytes back in order, every picture in before its time,
// buffers that never overflow, and navigation packs whose addresses, ends,
// times, reference ends, audio sync and search pointers match the units.
// Seeded picture sizes (the failure names its seed).
#include "disc/mpeg/dvdmultiplexer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "disc/mpeg/navigationpackets.h"
#include "disc/mpeg/readstreambuffer.h"
#include "mpeg2/intraencoder.h"

namespace {

struct VectorSink final : IQzDvdMuxSink {
  std::vector<uint8_t> bytes;
  HRESULT Append(const uint8_t* data, size_t n) override {
    bytes.insert(bytes.end(), data, data + n);
    return S_OK;
  }
  HRESULT Overwrite(int64_t offset, const uint8_t* data, size_t n) override {
    if (offset < 0 || size_t(offset) + n > bytes.size()) return E_FAIL;
    std::copy(data, data + n, bytes.begin() + offset);
    return S_OK;
  }
};

int64_t Scr(const uint8_t* p) {
  const uint64_t base = uint64_t(p[4] >> 3 & 7) << 30 | uint64_t(p[4] & 3) << 28 | uint64_t(p[5]) << 20 |
                        uint64_t(p[6] >> 3) << 15 | uint64_t(p[6] & 3) << 13 | uint64_t(p[7]) << 5 | (p[8] >> 3);
  const uint64_t ext = uint64_t(p[8] & 3) << 7 | (p[9] >> 1);
  return int64_t(base * 300 + ext);
}
int64_t Pts(const uint8_t* p) {
  return (int64_t(p[0] >> 1 & 7) << 30 | int64_t(p[1]) << 22 | int64_t(p[2] >> 1) << 15 | int64_t(p[3]) << 7 |
          (p[4] >> 1)) * 300;
}

TEST(DvdMultiplexer, PackHeadersAndElapsedTimes) {
  uint8_t pack[14];
  DvdMux_PutPackHeader(pack, 0);
  const uint8_t zero[14] = {0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04, 0x00, 0x04, 0x01, 0x01, 0x89, 0xC3, 0xF8};
  EXPECT_TRUE(std::equal(pack, pack + 14, zero));
  DvdMux_PutPackHeader(pack, 43885);
  const uint8_t onePack[6] = {0x44, 0x00, 0x04, 0x04, 0x94, 0xAB};
  EXPECT_TRUE(std::equal(pack + 4, pack + 10, onePack));
  EXPECT_EQ(Scr(pack), 43885);

  const struct {
    int64_t ticks;
    bool ntsc;
    uint32_t code;
  } kTimes[] = {
      {0, false, 0x00000040},
      {(3723LL * 27000000) + 4 * 1080000, false, 0x01020344},  // 1:02:03 frame 4
      {27027000LL * 59 + 29 * 900900, true, 0x000059E9},       // 0:00:59 frame 29, NTSC
      {-5, true, 0x000000C0},
  };
  for (const auto& t : kTimes) EXPECT_EQ(DvdMux_ElapsedTime(t.ticks, t.ntsc), t.code) << t.ticks;
}

struct Muxed {
  std::vector<uint8_t> video, audio, file;
  std::unique_ptr<CQzDvdMultiplexer> mux;
};

// `pictures` made-up pictures (a start code, then the seed's bytes) with
// the sound of each picture's period after it.
Muxed MuxMadeUp(unsigned seed, int pictures, int group, double rate, size_t smallest, size_t largest) {
  Muxed m;
  VectorSink sink;
  QzDvdMuxSettings s;
  s.frameRate = rate;
  s.sampleRate = 48000;
  s.channels = 2;
  m.mux = std::make_unique<CQzDvdMultiplexer>(s, &sink);
  std::mt19937 random(seed);
  std::uniform_int_distribution<size_t> size(smallest, largest);
  int64_t samples = 0;
  for (int f = 0; f < pictures; ++f) {
    std::vector<uint8_t> picture(size(random));
    for (uint8_t& b : picture) b = uint8_t(random() | 1);  // no start codes inside
    picture[0] = 0, picture[1] = 0, picture[2] = 1, picture[3] = f % group == 0 ? 0xB3 : 0x00;
    EXPECT_EQ(m.mux->AddVideo(picture.data(), picture.size(), true, f % group == 0), S_OK);
    m.video.insert(m.video.end(), picture.begin(), picture.end());
    const int64_t until = int64_t((f + 1) * 48000 / rate + 0.5);
    std::vector<uint8_t> sound(size_t(until - samples) * 4);
    for (uint8_t& b : sound) b = uint8_t(random());
    samples = until;
    EXPECT_EQ(m.mux->AddAudio(sound.data(), sound.size()), S_OK);
    m.audio.insert(m.audio.end(), sound.begin(), sound.end());
  }
  const uint8_t end[4] = {0, 0, 1, 0xB7};
  EXPECT_EQ(m.mux->AddVideo(end, 4, false, false), S_OK);
  m.video.insert(m.video.end(), end, end + 4);
  EXPECT_EQ(m.mux->Finish(), S_OK);
  m.file = sink.bytes;
  return m;
}

// When picture `n` is shown: a frame period after the one before, or with
// film (shown through 3:2 pulldown) after three fields and two in turn, in
// whole 90 kHz ticks.
int64_t ShownAt(double rate, int n) {
  if (std::fabs(rate - 24000.0 / 1001.0) > 0.01) return kDvdVideoStart + n * int64_t(std::llround(27000000.0 / rate));
  int64_t fields = 0;
  for (int i = 0; i < n; ++i) fields += i % 2 == 0 ? 3 : 2;
  return kDvdVideoStart + fields * 450450 / 300 * 300;
}

TEST(DvdMultiplexer, UnitsStartWithNavigationPacksAndCarryTheStreams) {
  const struct {
    double rate;
    int group;
    size_t smallest, largest;
  } kCases[] = {{25.0, 12, 30000, 45000},
                {30000.0 / 1001.0, 15, 25000, 36000},
                {25.0, 12, 200, 70000},
                {24000.0 / 1001.0, 15, 25000, 36000}};
  for (unsigned seed : {116u, 2116u}) {
    for (const auto& c : kCases) {
      const int pictures = c.group * 5 + 3;
      Muxed m = MuxMadeUp(seed, pictures, c.group, c.rate, c.smallest, c.largest);
      SCOPED_TRACE(testing::Message() << "seed " << seed << " rate " << c.rate << " sizes " << c.largest);
      ASSERT_EQ(m.file.size() % kDvdPackBytes, 0u);
      const std::vector<DvdVobu>& units = m.mux->Units();
      ASSERT_EQ(units.size(), 6u);
      EXPECT_EQ(m.mux->LatePictures(), 0);
      const size_t sectors = m.file.size() / kDvdPackBytes;
      std::vector<uint8_t> video, audio;
      std::vector<size_t> navSectors;
      std::vector<std::pair<size_t, int64_t>> audioPacks;  // sector, time of its first sample
      std::map<size_t, int64_t> firstVideoPts;  // by unit
      int64_t lastScr = -1;
      const int64_t packTicks = int64_t(kDvdPackBytes) * kDvdClock / (int64_t(kDvdMuxRateUnits) * 50);
      for (size_t s = 0; s < sectors; ++s) {
        const uint8_t* p = m.file.data() + s * kDvdPackBytes;
        ASSERT_TRUE(p[0] == 0 && p[1] == 0 && p[2] == 1 && p[3] == 0xBA) << "sector " << s;
        EXPECT_TRUE(p[10] == 0x01 && p[11] == 0x89 && p[12] == 0xC3 && p[13] == 0xF8) << "sector " << s;
        const int64_t scr = Scr(p);
        EXPECT_GE(scr, lastScr + (lastScr < 0 ? 0 : packTicks)) << "sector " << s;
        lastScr = scr;
        if (p[14] == 0 && p[15] == 0 && p[16] == 1 && p[17] == 0xBB) {
          navSectors.push_back(s);
          continue;
        }
        // One packet, then padding to the pack's end.
        size_t at = 14;
        ASSERT_TRUE(p[at] == 0 && p[at + 1] == 0 && p[at + 2] == 1) << "sector " << s;
        const uint8_t id = p[at + 3];
        const size_t length = size_t(p[at + 4]) << 8 | p[at + 5];
        const size_t headerData = p[at + 8];
        const uint8_t* payload = p + at + 9 + headerData;
        const size_t payloadBytes = length - 3 - headerData;
        if (p[at + 7] & 0x80) {
          const int64_t pts = Pts(p + at + 9);
          if (id == 0xBD) audioPacks.push_back({s, pts});
          if (id == 0xE0 && !navSectors.empty() && !firstVideoPts.count(navSectors.size() - 1))
            firstVideoPts[navSectors.size() - 1] = pts;
        }
        if (id == 0xE0) {
          video.insert(video.end(), payload, payload + payloadBytes);
        } else {
          ASSERT_EQ(id, 0xBD) << "sector " << s;
          ASSERT_EQ(payload[0], 0xA0);
          audio.insert(audio.end(), payload + 7, payload + payloadBytes);
        }
        at += 6 + length;
        if (at < kDvdPackBytes) {
          EXPECT_EQ(p[at + 3], 0xBE) << "padding at sector " << s;
          EXPECT_EQ(at + 6 + (size_t(p[at + 4]) << 8 | p[at + 5]), kDvdPackBytes) << "sector " << s;
        }
      }
      EXPECT_TRUE(video == m.video) << "the video bytes in order";
      EXPECT_TRUE(audio == m.audio) << "the sound bytes in order";
      ASSERT_EQ(navSectors.size(), units.size());
      EXPECT_EQ(navSectors.front(), 0u);
      for (size_t u = 0; u < units.size(); ++u) {
        const DvdVobu& unit = units[u];
        EXPECT_EQ(unit.sector, navSectors[u]);
        EXPECT_EQ(unit.lastSector, u + 1 < units.size() ? navSectors[u + 1] - 1 : sectors - 1);
        EXPECT_EQ(firstVideoPts[u], unit.start) << "unit " << u << " starts with its group's first picture";
        EXPECT_EQ(unit.start, ShownAt(c.rate, int(u) * c.group)) << "unit " << u;
        EXPECT_EQ(unit.end, ShownAt(c.rate, std::min(int(u + 1) * c.group, pictures))) << "unit " << u;
        // The navigation pack as the library's readers take it.
        const uint8_t* nav = m.file.data() + unit.sector * kDvdPackBytes;
        EXPECT_EQ(Scr(nav), unit.scr);
        auto pciIn = std::make_unique<CQzMpegReadMemoryStream>(nav + 45, kMpegPciBytes);
        auto dsiIn = std::make_unique<CQzMpegReadMemoryStream>(nav + 1031, kMpegDsiBytes);
        MPEG_PCI_PACKET pci;
        MPEG_DSI_PACKET dsi;
        ASSERT_EQ(Mpeg_ReadPci(pciIn.get(), &pci), S_OK);
        ASSERT_EQ(Mpeg_ReadDsi(dsiIn.get(), &dsi), S_OK);
        EXPECT_EQ(pci.packAddress, unit.sector);
        EXPECT_EQ(dsi.packAddress, unit.sector);
        EXPECT_EQ(int64_t(pci.vobuStart) * 300, unit.start);
        EXPECT_EQ(int64_t(pci.vobuEnd) * 300, u + 1 < units.size() ? units[u + 1].start : unit.end);
        EXPECT_EQ(pci.sequenceEnd != 0, u + 1 == units.size());
        EXPECT_EQ(dsi.vobuEnd, unit.lastSector - unit.sector);
        EXPECT_EQ(int64_t(dsi.clockReference) * 300, unit.scr / 300 * 300);
        EXPECT_GT(dsi.firstReference, 0u);
        EXPECT_GT(dsi.secondReference, dsi.firstReference - 1);
        EXPECT_GE(dsi.thirdReference, dsi.secondReference);
        EXPECT_LE(dsi.thirdReference, dsi.vobuEnd);
        EXPECT_EQ(int64_t(dsi.vobVideoStart) * 300, units.front().start);
        EXPECT_EQ(int64_t(dsi.vobVideoEnd) * 300, units.back().end);
        EXPECT_EQ(dsi.search[20], u + 1 < units.size() ? (units[u + 1].sector - unit.sector) | 0x80000000 : 0x3FFFFFFFu);
        EXPECT_EQ(dsi.search[0], u + 1 < units.size() ? (units[u + 1].sector - unit.sector) | 0x80000000 : 0xBFFFFFFFu);
        EXPECT_EQ(dsi.search[21], u > 0 ? (unit.sector - units[u - 1].sector) | 0x80000000 : 0x3FFFFFFFu);
        EXPECT_EQ(dsi.search[41], u > 0 ? (unit.sector - units[u - 1].sector) | 0x80000000 : 0xBFFFFFFFu);
        // Half a second on: the unit that shows it (a group is about half a second).
        const int64_t halfOn = unit.start + 13500000;
        uint32_t expected = 0x3FFFFFFF;
        for (const DvdVobu& v : units)
          if (v.start <= halfOn && v.end > halfOn) expected = (v.sector - unit.sector) | 0x80000000;
        EXPECT_EQ(dsi.search[19], expected) << "unit " << u;
        EXPECT_EQ(dsi.search[1], 0x3FFFFFFFu) << "two minutes on lies past the end";
        EXPECT_EQ(dsi.search[40], 0x3FFFFFFFu) << "two minutes back lies before the start";
        // The last sound pack whose first sample is due at or before the
        // unit's start: ahead of the navigation pack counted on, behind it back.
        int64_t syncSector = -1;
        for (const auto& a : audioPacks)
          if (a.second <= unit.start) syncSector = int64_t(a.first);
        const uint16_t sync = syncSector < 0 ? 0
                              : uint32_t(syncSector) < unit.sector
                                  ? uint16_t((unit.sector - uint32_t(syncSector)) | 0x8000)
                                  : uint16_t(uint32_t(syncSector) - unit.sector);
        EXPECT_EQ(dsi.audioSync[0], sync) << "unit " << u;
        const uint32_t elapsed = DvdMux_ElapsedTime(unit.start - units.front().start, c.rate != 25.0);
        EXPECT_EQ(pci.cellElapsed, elapsed);
        EXPECT_EQ(dsi.cellElapsed, elapsed);
      }
    }
  }
}

// Fifteen seconds of units of 0.48 s (groups of 12 at 25 fps), every one
// with video: the far search entries (10 s and more) mark that the walk to
// them passed a unit with video (forward, one that starts at or after the
// entry before's 7.5 s; backward, any unit before the one found), the near
// ones never do, and an entry that finds no unit stays 0x3FFFFFFF.
TEST(DvdMultiplexer, TheFarSearchEntriesMarkTheUnitsPassedOnTheWay) {
  Muxed m = MuxMadeUp(116u, 12 * 31, 12, 25.0, 2000, 4000);
  const std::vector<DvdVobu>& units = m.mux->Units();
  ASSERT_EQ(units.size(), 31u);
  const int64_t tenSeconds = 270000000;
  int forwardFound = 0, backwardFound = 0;
  for (size_t u = 0; u < units.size(); ++u) {
    SCOPED_TRACE(testing::Message() << "unit " << u);
    auto dsiIn = std::make_unique<CQzMpegReadMemoryStream>(m.file.data() + units[u].sector * kDvdPackBytes + 1031,
                                                           kMpegDsiBytes);
    MPEG_DSI_PACKET dsi;
    ASSERT_EQ(Mpeg_ReadDsi(dsiIn.get(), &dsi), S_OK);
    // Entry 4 (10 s on) and entry 37 (10 s back).
    const bool ahead = units[u].start + tenSeconds < units.back().end;
    const bool behind = units[u].start - tenSeconds >= units.front().start;
    if (ahead) {
      ++forwardFound;
      EXPECT_EQ(dsi.search[4] & 0xC0000000u, 0xC0000000u);
    } else {
      EXPECT_EQ(dsi.search[4], 0x3FFFFFFFu);
    }
    if (behind) {
      ++backwardFound;
      // 10 s back lies in unit u - 21 (10 / 0.48 = 20.8): a unit before it was passed only from unit 22 on.
      EXPECT_EQ(dsi.search[37] & 0xC0000000u, u >= 22 ? 0xC0000000u : 0x80000000u);
    } else {
      EXPECT_EQ(dsi.search[37], 0x3FFFFFFFu);
    }
    for (int entry : {5, 19, 22, 36}) {
      if (dsi.search[entry] != 0x3FFFFFFFu) EXPECT_EQ(dsi.search[entry] & 0x40000000u, 0u) << "entry " << entry;
    }
  }
  EXPECT_GT(forwardFound, 5);
  EXPECT_GT(backwardFound, 5);
}

// Our encoder's DVD stream (720 x 576 at 8 Mbit/s, pictures of seeded
// detail that changes every group) with 16-bit stereo LPCM: ten seconds in
// which every picture comes in before its time.
TEST(DvdMultiplexer, OurEncodersDvdStreamComesInOnTime) {
  Mpeg2StreamSettings s;
  s.width = 720, s.height = 576, s.bitRate = 8000000, s.vbvBufferBits = 1835008, s.groupLength = 12;
  for (unsigned seed : {116u, 2116u}) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    Mpeg2IntraEncoder encoder;
    ASSERT_TRUE(encoder.Start(s));
    VectorSink sink;
    QzDvdMuxSettings m;
    m.sampleRate = 48000, m.channels = 2;
    CQzDvdMultiplexer mux(m, &sink);
    std::mt19937 random(seed);
    std::vector<uint8_t> bgr(size_t(720) * 576 * 3), coded, sound(1920 * 4, 0x40);
    for (int f = 0; f < 250; ++f) {
      if (f % 12 == 0) {
        const int detail = int(random() % 60);
        for (uint8_t& b : bgr) b = uint8_t(16 + random() % uint32_t(2 * detail + 1));
      }
      coded.clear();
      ASSERT_TRUE(encoder.EncodeFrame(bgr.data(), 720 * 3, 24, &coded));
      ASSERT_EQ(mux.AddVideo(coded.data(), coded.size(), true, f % 12 == 0), S_OK);
      ASSERT_EQ(mux.AddAudio(sound.data(), sound.size()), S_OK);
    }
    coded.clear();
    encoder.Finish(&coded);
    ASSERT_EQ(mux.AddVideo(coded.data(), coded.size(), false, false), S_OK);
    ASSERT_EQ(mux.Finish(), S_OK);
    EXPECT_EQ(mux.LatePictures(), 0);
    EXPECT_EQ(mux.Units().size(), 21u);
  }
}

TEST(DvdMultiplexer, TheServiceRefusesWhatADvdCannotCarry) {
  VectorSink sink;
  IQzDvdMultiplexer* mux = nullptr;
  const struct {
    double rate;
    int32_t sampleRate, channels;
    HRESULT hr;
  } kCases[] = {{25.0, 48000, 2, S_OK},      {30000.0 / 1001.0, 0, 0, S_OK}, {24.0, 48000, 2, S_OK}, {50.0, 48000, 2, E_INVALIDARG},
                {25.0, 44100, 2, E_INVALIDARG}, {25.0, 48000, 9, E_INVALIDARG}, {25.0, 96000, 2, S_OK}};
  for (const auto& c : kCases) {
    QzDvdMuxSettings s;
    s.frameRate = c.rate, s.sampleRate = c.sampleRate, s.channels = c.channels;
    EXPECT_EQ(DiscMpeg_DvdMuxService()->CreateMultiplexer(s, &sink, &mux), c.hr) << c.rate << " " << c.sampleRate;
    if (mux) mux->Destroy(), mux = nullptr;
  }
  QzDvdMuxSettings silent;
  ASSERT_EQ(DiscMpeg_DvdMuxService()->CreateMultiplexer(silent, &sink, &mux), S_OK);
  const uint8_t bytes[4] = {1, 2, 3, 4};
  EXPECT_EQ(mux->AddAudio(bytes, 4), E_UNEXPECTED) << "no sound track";
  mux->Destroy();
}

}  // namespace
