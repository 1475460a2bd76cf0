/*
 * Writes PCM audio into DV frame buffers and reads it back with independent offset arithmetic, so
 * a placement error in the writers cannot cancel out. PackAt fetches the four data bytes of an
 * audio block's pack and Sample16 undoes the shuffle for one sample. The first tests call the
 * frame functions directly. The later ones go through a writer object, which must be created for a
 * video format and given its streams before it can write a frame.
 */
#include <gtest/gtest.h>

#include <vector>

#include "dv/audiowrite.h"
#include "kernel/vocabulary/results.h"

namespace {

// A sequence is 12,000 bytes. Its first audio block follows six 80-byte blocks (480), and the next
// ones come 1,280 bytes apart. The 3 skips the block ID, so p[0] is the pack's type and p[1] to
// p[4] its data, low byte first.
uint32_t PackAt(const uint8_t* frame, int seq, int block) {
  const uint8_t* p = frame + 12000 * seq + 480 + 1280 * block + 3;
  return p[1] | (p[2] << 8) | (p[3] << 16) | (uint32_t(p[4]) << 24);
}

// Sample n of an area read back through the audio shuffle (16-bit).
int16_t Sample16(const uint8_t* frame, int area, int S, int n) {
  // With S = 5, sample 44 gives d = (14 + 4) % 5 = 3, b = 6 + 44 / 15 = 8 and byte offset 8.
  // Sample 45 returns to sequence 0, block 0, two bytes further on. Samples are stored high byte
  // first.
  const int per = S == 6 ? 54 : 45;
  const int d = (n / 3 + 2 * (n % 3)) % S, b = 3 * (n % 3) + (n % per) / (per / 3);
  const uint8_t* p = frame + 12000 * (area * S + d) + 480 + 1280 * b + 8 + 2 * (n / per);
  return int16_t((p[0] << 8) | p[1]);
}

TEST(DVAudioWriting, WriteFrame16CutsToTheMaximumAndStatesTheCount) {
  std::vector<int16_t> samples(1700);
  // Steps of 37 make the first 1,620 values all different (-30000 to 29903), so a sample read from
  // the wrong place cannot match.
  for (int i = 0; i < 1700; ++i) samples[i] = int16_t(i * 37 - 30000);
  DVAudioFrameInput in = {};
  in.rate = 48000;
  in.samples = samples.data();
  in.available = 1700;
  in.stride = 2;
  std::vector<uint8_t> frame(120000, 0xEE);
  ASSERT_EQ(S_OK, DVAudio_WriteFrame16(&in, nullptr, frame.data(), 120000));
  EXPECT_EQ(in.samplesWritten, 1620);
  // The low six bits hold the count above the 1,580 minimum of a 48 kHz 525-line frame: 1620 -
  // 1580 = 40.
  EXPECT_EQ(in.sourceWritten & 63, 40u);
  // The source pack sits in block 3 of even sequences and block 0 of odd ones; the control pack
  // (0x51) is in the block after it.
  EXPECT_EQ(PackAt(frame.data(), 0, 3), in.sourceWritten);
  EXPECT_EQ(PackAt(frame.data(), 1, 0), in.sourceWritten);
  EXPECT_EQ(frame[480 + 1280 * 4 + 3], 0x51);
  for (int n : {0, 1, 44, 45, 1000, 1619}) EXPECT_EQ(Sample16(frame.data(), 0, 5, n), samples[n]) << n;
  EXPECT_EQ((PackAt(frame.data(), 5, 0) >> 8) & 15, 15u);  // second area: no audio
  EXPECT_EQ(E_INVALIDARG, DVAudio_WriteFrame16(&in, nullptr, frame.data(), 100000));
  EXPECT_EQ(E_INVALIDARG, DVAudio_WriteFrame16(nullptr, nullptr, frame.data(), 120000));
  in.rate = 22050;
  EXPECT_EQ(E_INVALIDARG, DVAudio_WriteFrame16(&in, nullptr, frame.data(), 120000));
  // The rate is restored so that the split flag alone causes the next refusal.
  in.rate = 48000;
  in.flags = DVAUDIO_IN_SPLITSTEREO;
  EXPECT_EQ(E_INVALIDARG, DVAudio_WriteFrame16(&in, nullptr, frame.data(), 120000));
}

TEST(DVAudioWriting, SilentFrameStatesItsCount) {
  std::vector<uint8_t> frame(144000, 0x33);
  const uint32_t noAudio = 0xC0E00F40;  // PC2 audio mode 15
  ASSERT_EQ(S_OK, DVAudio_WriteSilentFrame(frame.data(), 7, 0, 48000, 1896, 6, noAudio, 0xFFA0FF3F, noAudio, 0xFFA0FF3F));
  // The low six bits of noAudio are zero, so the 24 is put in by the function; the control pack
  // comes back unchanged.
  EXPECT_EQ(PackAt(frame.data(), 0, 3) & 63, 24u);
  EXPECT_EQ(PackAt(frame.data(), 11, 1), 0xFFA0FF3Fu);
  EXPECT_EQ(frame[480 + 8], 0);
  EXPECT_EQ(DV_E_UNSUPPORTED, DVAudio_WriteSilentFrame(frame.data(), 0, 0, 22050, 0, 6, 0, 0, 0, 0));
}

BITMAPINFOHEADER DvFormat(LONG lines) {
  BITMAPINFOHEADER b = {};
  b.biSize = sizeof b;
  b.biWidth = 720;
  b.biHeight = lines;
  b.biCompression = mmioFOURCC('d', 'v', 's', 'd');
  return b;
}

WAVEFORMATEX Pcm(DWORD rate, WORD channels) {
  WAVEFORMATEX w = {};
  w.wFormatTag = WAVE_FORMAT_PCM;
  w.nChannels = channels;
  w.nSamplesPerSec = rate;
  w.wBitsPerSample = 16;
  w.nBlockAlign = WORD(2 * channels);
  w.nAvgBytesPerSec = rate * w.nBlockAlign;
  return w;
}

TEST(DVAudioWriting, WriterRefusesWhatItCannotCarry) {
  DVAudioWriter* w = nullptr;
  BITMAPINFOHEADER bad = DvFormat(486);
  EXPECT_EQ(DV_E_UNSUPPORTED, DVAudioWriter_Create(&bad, 0, &w));
  EXPECT_EQ(w, nullptr);
  BITMAPINFOHEADER ntsc = DvFormat(480);
  ASSERT_EQ(S_OK, DVAudioWriter_Create(&ntsc, DVAUDIOWRITER_UNLOCKED, &w));
  const WAVEFORMATEX w44 = Pcm(44100, 2), w48 = Pcm(48000, 2), w32 = Pcm(32000, 2), m32 = Pcm(32000, 1);
  // A result of 1 means refusal, as the fifth channel below shows: AddStream then fails for the
  // same format.
  EXPECT_EQ(1, DVAudioWriter_CanAdd(w, &w44, 0));
  EXPECT_EQ(1, DVAudioWriter_CanAdd(w, &w48, DVAUDIOMODE_12BIT));
  int index = -1;
  EXPECT_EQ(S_OK, DVAudioWriter_AddStream(w, &w32, DVAUDIOMODE_12BIT, &index));
  EXPECT_EQ(index, 0);
  // One stereo and two mono streams fill the four channels of 12-bit mode.
  EXPECT_EQ(S_OK, DVAudioWriter_AddStream(w, &m32, DVAUDIOMODE_12BIT, &index));
  EXPECT_EQ(S_OK, DVAudioWriter_AddStream(w, &m32, DVAUDIOMODE_12BIT, &index));
  EXPECT_EQ(1, DVAudioWriter_CanAdd(w, &m32, DVAUDIOMODE_12BIT));  // a fifth channel
  EXPECT_EQ(E_UNEXPECTED, DVAudioWriter_AddStream(w, &m32, DVAUDIOMODE_12BIT, &index));
  EXPECT_EQ(w->layout[1], 0x900u);
  EXPECT_EQ(w->layout[2], 0xA00u);
  EXPECT_EQ(0, DVAudioWriter_Free(w));
  EXPECT_EQ(1, DVAudioWriter_Free(nullptr));
}

TEST(DVAudioWriting, WriterPadsOnlyWhenAsked) {
  DVAudioWriter* w = nullptr;
  BITMAPINFOHEADER ntsc = DvFormat(480);
  ASSERT_EQ(S_OK, DVAudioWriter_Create(&ntsc, 0, &w));
  const WAVEFORMATEX mono = Pcm(48000, 1);
  DVAudioWriterStreams st = {};
  std::vector<uint8_t> frame(120000, 0);
  EXPECT_EQ(E_UNEXPECTED, DVAudioWriter_WriteFrame(w, 0, frame.data(), &st));
  ASSERT_EQ(S_OK, DVAudioWriter_AddStream(w, &mono, 0, nullptr));
  ASSERT_EQ(S_OK, DVAudioWriter_AddStream(w, &mono, 0, nullptr));
  EXPECT_EQ(w->layout[0], 0x400u);
  EXPECT_EQ(w->layout[1], 0x800u);
  int total = 0;
  ASSERT_EQ(S_OK, DVAudioWriter_SamplesInNext(w, 5, &total));
  // Five frames of 48000 x 1001 / 30000 = 1601.6 samples make 8,008, which whole frames reach only
  // with unequal counts.
  EXPECT_EQ(total, 8008);
  std::vector<int16_t> left(1500, 1000), right(1500, -1000);
  st.count = 2;
  st.entry[0] = {0, left.data(), 1500, 0, 0, 0};
  st.entry[1] = {1, right.data(), 1500, 0, 0, 0};
  EXPECT_EQ(DV_E_TOOFEWSAMPLES, DVAudioWriter_WriteFrame(w, 0, frame.data(), &st));
  ASSERT_EQ(S_OK, DVAudioWriter_WriteFrame(w, DVAUDIOWRITE_PAD, frame.data(), &st));
  EXPECT_EQ(st.entry[0].written, 1500);
  // The first frame takes 1,600 samples, so 1,500 supplied leave 100 to pad. Without the pad flag
  // the same input is refused.
  EXPECT_EQ(st.entry[0].padded, 100);
  EXPECT_EQ(Sample16(frame.data(), 0, 5, 1499), 1000);
  EXPECT_EQ(Sample16(frame.data(), 1, 5, 1499), -1000);
  EXPECT_EQ(Sample16(frame.data(), 1, 5, 1550), 0);
  // Two calls had streams to write, but the refused one did not advance the index.
  EXPECT_EQ(w->index, 1);
  st.entry[1].stream = 3;
  EXPECT_EQ(E_INVALIDARG, DVAudioWriter_WriteFrame(w, DVAUDIOWRITE_PAD, frame.data(), &st));
  DVAudioWriter_Free(w);
}

}  // namespace
