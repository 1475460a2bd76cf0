// The sound in the MPEG-2 writer's containers, read back byte by byte: a
// program stream's LPCM packs (2,048 bytes, whole 1/600 s frames, the time
// of their first sample, the sound's bytes in order) and a transport
// stream's Layer II units (one a frame, counted packets, the frames' times
// from a frame ahead of the pictures, the program map naming the stream).
// ffprobe's and ffmpeg's reading of the same files is the MPEG-2 journeys'.
#include "kernel/fileio/writers/mpegmux.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr size_t kPack = 2048, kTsPacket = 188;
constexpr int64_t kStart = QzMpegMuxer::kStartDelay;

std::wstring TempFile(const wchar_t* name) {
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  return std::wstring(folder) + name;
}

std::vector<uint8_t> ReadBack(const std::wstring& path) {
  std::vector<uint8_t> bytes;
  FILE* f = _wfopen(path.c_str(), L"rb");
  if (!f) return bytes;
  uint8_t block[65536];
  for (size_t n; (n = fread(block, 1, sizeof block, f)) > 0;) bytes.insert(bytes.end(), block, block + n);
  fclose(f);
  DeleteFileW(path.c_str());
  return bytes;
}

int64_t Pts(const uint8_t* p) {
  return int64_t(p[0] >> 1 & 7) << 30 | int64_t(p[1]) << 22 | int64_t(p[2] >> 1) << 15 | int64_t(p[3]) << 7 |
         int64_t(p[4] >> 1);
}

QzMpegAudioTrack Track(QzMpegAudioCoding coding, int32_t bitRate) {
  QzMpegAudioTrack track;
  track.coding = coding;
  track.sampleRate = 48000;
  track.channels = 2;
  track.bitRate = bitRate;
  return track;
}

// A picture's worth of bytes that hold no start code.
std::vector<uint8_t> Picture(size_t bytes, uint8_t fill) { return std::vector<uint8_t>(bytes, fill); }

TEST(MpegMuxSound, ProgramStreamCarriesLpcmInWholeFramesWithTheirTimes) {
  const std::wstring path = TempFile(L"mux_lpcm_test.mpg");
  const QzMpegAudioTrack track = Track(QzMpegAudioCoding::kLpcm, 0);
  std::vector<uint8_t> sound;
  {
    QzOutFile out;
    ASSERT_EQ(out.Create(path), S_OK);
    QzMpegMuxer muxer(QzMpegContainer::kProgram, 12000000, &out, track);
    // Ten pictures of 25 fps, each with its 1,920 sample frames of sound.
    for (int f = 0; f < 10; ++f) {
      ASSERT_EQ(muxer.AddPicture(Picture(5000 + size_t(f) * 300, 0x11), f * 3600), S_OK);
      std::vector<uint8_t> period(1920 * 4);
      for (size_t i = 0; i < period.size(); ++i) period[i] = uint8_t(sound.size() + i);
      sound.insert(sound.end(), period.begin(), period.end());
      ASSERT_EQ(muxer.AddAudio(period.data(), period.size()), S_OK);
    }
    ASSERT_EQ(muxer.Finish(), S_OK);
    ASSERT_EQ(out.Close(), S_OK);
  }
  const std::vector<uint8_t> file = ReadBack(path);
  ASSERT_GT(file.size(), kPack);
  // The system header names the sound stream and its buffer.
  ASSERT_EQ(file[14 + 3], 0xBB);
  EXPECT_EQ(file[14 + 5], 12);  // header length with the sound's entry
  EXPECT_EQ(file[14 + 9] >> 2, 1) << "audio bound";
  EXPECT_EQ(file[14 + 15], 0xBD);

  std::vector<uint8_t> carried;
  int64_t frames = 0;
  size_t packs = 0;
  for (size_t at = 0; at + 4 <= file.size();) {
    ASSERT_EQ(file[at + 2], 0x01) << "at " << at;
    if (file[at + 3] == 0xB9) break;
    ASSERT_EQ(file[at + 3], 0xBA) << "at " << at;
    size_t p = at + 14;
    if (file[p + 3] == 0xBB) p += 6 + (size_t(file[p + 4]) << 8 | file[p + 5]);
    const size_t length = size_t(file[p + 4]) << 8 | file[p + 5];
    if (file[p + 3] == 0xBD) {
      ++packs;
      ASSERT_EQ(file[p + 7] & 0x80, 0x80) << "a time stamp";
      EXPECT_EQ(Pts(file.data() + p + 9), kStart + frames * 90000 / 48000) << "pack " << packs;
      const uint8_t* lpcm = file.data() + p + 9 + file[p + 8];
      EXPECT_EQ(lpcm[0], 0xA0);
      EXPECT_EQ(lpcm[2] << 8 | lpcm[3], 4) << "the first frame right after the format bytes";
      EXPECT_EQ(lpcm[5], 0x01) << "16-bit, 48 kHz, two channels";
      const size_t payload = length - 3 - file[p + 8] - 7;
      EXPECT_EQ(lpcm[1], (payload + 319) / 320) << "frames that start in the pack";
      if (packs == 1 || carried.size() + payload < sound.size()) {
        EXPECT_EQ(payload % 320, 0u) << "whole frames";
      }
      carried.insert(carried.end(), lpcm + 7, lpcm + 7 + payload);
      frames += int64_t(payload / 4);
      // The pack is filled to its 2,048 bytes (a padding packet after the sound).
      const size_t end = p + 6 + length;
      if (end < at + kPack) {
        EXPECT_EQ(file[end + 3], 0xBE);
        EXPECT_EQ(end + 6 + (size_t(file[end + 4]) << 8 | file[end + 5]), at + kPack);
      }
      at += kPack;
    } else {
      ASSERT_EQ(file[p + 3], 0xE0) << "at " << at;
      at = p + 6 + length;
    }
  }
  EXPECT_EQ(carried, sound);
  EXPECT_GE(packs, sound.size() / 1920);
}

TEST(MpegMuxSound, TransportStreamCarriesEachLayer2FrameAsAUnitWithItsTime) {
  const std::wstring path = TempFile(L"mux_layer2_test.m2t");
  QzMpegAudioTrack track = Track(QzMpegAudioCoding::kLayer2, 384000);
  track.leadFrames = 1152;  // a frame ahead of the pictures
  std::vector<std::vector<uint8_t>> frames;
  {
    QzOutFile out;
    ASSERT_EQ(out.Create(path), S_OK);
    QzMpegMuxer muxer(QzMpegContainer::kTransport, 32000000, &out, track);
    for (int f = 0; f < 12; ++f) {
      ASSERT_EQ(muxer.AddPicture(Picture(9000, 0x22), f * 3600), S_OK);
      std::vector<uint8_t> frame(1152);
      for (size_t i = 0; i < frame.size(); ++i) frame[i] = uint8_t(f * 7 + int(i));
      frames.push_back(frame);
      ASSERT_EQ(muxer.AddAudio(frame.data(), frame.size()), S_OK);
    }
    ASSERT_EQ(muxer.Finish(), S_OK);
    ASSERT_EQ(out.Close(), S_OK);
  }
  const std::vector<uint8_t> file = ReadBack(path);
  ASSERT_EQ(file.size() % kTsPacket, 0u);
  std::vector<std::vector<uint8_t>> units;
  int counter = -1;
  bool mapped = false;
  for (size_t at = 0; at < file.size(); at += kTsPacket) {
    const uint8_t* p = file.data() + at;
    ASSERT_EQ(p[0], 0x47);
    const int pid = (p[1] & 0x1F) << 8 | p[2];
    if (pid == 0x0100 && p[5] == 0x02) {
      // The program map: video, then the sound as MPEG-1 audio on its PID.
      const uint8_t* entry = p + 5 + 12 + 5;
      EXPECT_EQ(entry[0], 0x03);
      EXPECT_EQ((entry[1] & 0x1F) << 8 | entry[2], 0x1100);
      mapped = true;
    }
    if (pid != 0x1100) continue;
    if (counter >= 0) {
      EXPECT_EQ(p[3] & 0x0F, (counter + 1) & 0x0F) << "packet at " << at;
    }
    counter = p[3] & 0x0F;
    size_t body = 4;
    if (p[3] & 0x20) body += 1 + p[4];
    if (p[1] & 0x40) units.emplace_back();
    ASSERT_FALSE(units.empty());
    units.back().insert(units.back().end(), p + body, p + kTsPacket);
  }
  EXPECT_TRUE(mapped);
  ASSERT_EQ(units.size(), frames.size());
  for (size_t i = 0; i < units.size(); ++i) {
    const std::vector<uint8_t>& u = units[i];
    ASSERT_GE(u.size(), 14u);
    EXPECT_EQ(u[3], 0xC0);
    EXPECT_EQ(size_t(u[4]) << 8 | u[5], 8 + frames[i].size()) << "unit " << i;
    EXPECT_EQ(Pts(u.data() + 9), kStart + (int64_t(i) - 1) * 2160) << "unit " << i;
    EXPECT_EQ(std::vector<uint8_t>(u.begin() + 14, u.end()), frames[i]) << "unit " << i;
  }
}

TEST(MpegMuxSound, SoundTheContainerCannotCarryIsRefused) {
  const std::wstring path = TempFile(L"mux_none_test.m2v");
  QzOutFile out;
  ASSERT_EQ(out.Create(path), S_OK);
  const QzMpegAudioTrack track = Track(QzMpegAudioCoding::kLpcm, 0);
  QzMpegMuxer muxer(QzMpegContainer::kElementary, 8000000, &out, track);
  const uint8_t sound[4] = {};
  EXPECT_EQ(muxer.AddAudio(sound, sizeof sound), E_UNEXPECTED);
  QzMpegMuxer wrong(QzMpegContainer::kTransport, 8000000, &out, track);  // LPCM in a transport stream
  EXPECT_EQ(wrong.AddAudio(sound, sizeof sound), E_UNEXPECTED);
  out.Close();
  DeleteFileW(path.c_str());
}

}  // namespace
