/*
 * Serves a PCM WAV file through the read-buffer interface, reordering its bytes as they are asked
 * for. OpenWav walks the RIFF chunks once and fixes what Read relies on: the data offset, the
 * channel count, the input and output sample sizes and the output length. Positions, counts and
 * lengths given to callers are in output bytes, which differ from file bytes for 32-bit input.
 * Mpeg_OpenWavLpcm joins an opened buffer to a reader and passes it the header description that
 * OpenWav filled in.
 */
#include "disc/mpeg/wavsource.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr uint32_t kFmtLeast = 14, kFmtRead = 18;
constexpr uint32_t kNoField = ~0u;  // the LPCM header's fields a WAV does not give
constexpr uint32_t kFramesPerGroup = 2;

}  // namespace

CQzMpegReadStreamBufferWav::~CQzMpegReadStreamBufferWav() {
  if (file_) mmioClose(file_, 0);
}

HRESULT CQzMpegReadStreamBufferWav::OpenWav(const wchar_t* path) {
  if (!path) return E_POINTER;
  if (file_) return E_FAIL;
  // The handle stays in file_ even when a later check fails: the destructor closes it, and another
  // OpenWav on this object is refused.
  file_ = mmioOpenW(const_cast<wchar_t*>(path), nullptr, MMIO_READ | MMIO_ALLOCBUF | MMIO_DENYNONE);
  if (!file_) return E_FAIL;
  MMCKINFO riff{}, chunk{};
  riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
  if (mmioDescend(file_, &riff, nullptr, MMIO_FINDRIFF) != MMSYSERR_NOERROR) return E_FAIL;
  chunk.ckid = mmioFOURCC('f', 'm', 't', ' ');
  if (mmioDescend(file_, &chunk, &riff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR) return E_FAIL;
  if (chunk.cksize < kFmtLeast) return E_FAIL;
  WAVEFORMATEX format{};
  // Set before the read, since a 14-byte chunk ends ahead of wBitsPerSample and keeps this 16,
  // while a chunk of 16 bytes or more overwrites it.
  if (chunk.cksize < kFmtRead) format.wBitsPerSample = 16, format.cbSize = 0;
  const LONG want = LONG(std::min<DWORD>(chunk.cksize, kFmtRead));
  if (mmioRead(file_, reinterpret_cast<HPSTR>(&format), want) != want) return E_FAIL;
  if (format.wFormatTag != WAVE_FORMAT_PCM || format.nChannels == 0) return E_FAIL;
  uint32_t quantisation = 0;
  switch (format.wBitsPerSample) {
    case 16:
      inputSampleBytes_ = outputSampleBytes_ = 2;
      break;
    case 20:
      return E_NOTIMPL;
    case 24:
      quantisation = 2, inputSampleBytes_ = outputSampleBytes_ = 3;
      break;
    case 32:
      quantisation = 2, inputSampleBytes_ = 4, outputSampleBytes_ = 3;
      break;
    default:
      return E_FAIL;
  }
  if (format.nSamplesPerSec != 48000 && format.nSamplesPerSec != 96000) return E_FAIL;
  description_ = MpegLpcmHeader();
  description_.frameHeaders = description_.firstAccessUnit = description_.frameNumber = kNoField;
  description_.rangeX = description_.rangeY = kNoField;
  description_.quantisation = quantisation;
  description_.frequency = format.nSamplesPerSec == 96000 ? 1 : 0;
  description_.channelsLessOne = format.nChannels - 1u;
  channels_ = format.nChannels;
  // Leaves the fmt chunk so that the search goes on from the chunk after it; a data chunk is
  // therefore found only behind fmt.
  if (mmioAscend(file_, &chunk, 0) != MMSYSERR_NOERROR) return E_FAIL;
  chunk = MMCKINFO{};
  chunk.ckid = mmioFOURCC('d', 'a', 't', 'a');
  if (mmioDescend(file_, &chunk, &riff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR) return E_FAIL;
  dataOffset_ = chunk.dwDataOffset;
  // Multiplied in 64 bits before dividing: 4000 data bytes of 32-bit samples give 3 * 4000 / 4 =
  // 3000 output bytes.
  outputLength_ = uint64_t(outputSampleBytes_) * chunk.cksize / inputSampleBytes_;
  if (uint32_t(format.nChannels) * format.wBitsPerSample % 8 != 0) return E_FAIL;
  inputFrameBytes_ = uint32_t(format.nChannels) * format.wBitsPerSample / 8;
  return S_OK;
}

HRESULT CQzMpegReadStreamBufferWav::Read(uint8_t* destination, uint64_t position, uint32_t count,
                                         uint32_t* delivered) {
  *delivered = 0;
  if (!file_) return E_FAIL;
  // An object without a known data chunk has length 0 and leaves here, before outGroup could be 0
  // in the divisions below.
  if (position >= outputLength_) return MPEG_E_END_OF_DATA;
  count = uint32_t(std::min<uint64_t>(count, outputLength_ - position));
  const uint32_t samples = kFramesPerGroup * channels_;
  const uint32_t outGroup = samples * outputSampleBytes_, inGroup = samples * inputSampleBytes_;
  std::vector<uint8_t> in(inGroup), out(outGroup);
  // For 32-bit stereo a group is 16 bytes in and 12 out, so position 30 is byte 6 of group 2, read
  // from 32 bytes into the data.
  uint64_t group = position / outGroup;
  uint32_t skip = uint32_t(position % outGroup);
  while (*delivered < count) {
    if (mmioSeek(file_, LONG(dataOffset_ + group * inGroup), SEEK_SET) < 0) return E_FAIL;
    const LONG got = mmioRead(file_, reinterpret_cast<HPSTR>(in.data()), LONG(inGroup));
    if (got < 0) return E_FAIL;
    if (got == 0 && *delivered == 0) return MPEG_E_END_OF_DATA;
    std::fill(in.begin() + got, in.end(), uint8_t(0));  // missing input reads as 0
    for (uint32_t s = 0; s < samples; ++s) {
      const uint8_t* sample = in.data() + s * inputSampleBytes_;
      // WAV samples are little-endian, so the last byte is the most significant. In 24-bit stereo,
      // sample 1 with the value 0x123456 puts 0x12 in out[2], 0x34 in out[3] and 0x56 in out[9].
      out[2 * s] = sample[inputSampleBytes_ - 1];
      out[2 * s + 1] = sample[inputSampleBytes_ - 2];
      if (outputSampleBytes_ == 3) out[2 * samples + s] = sample[inputSampleBytes_ - 3];
    }
    const uint32_t n = std::min(outGroup - skip, count - *delivered);
    std::memcpy(destination + *delivered, out.data() + skip, n);
    *delivered += n;
    skip = 0;
    ++group;
    // Input that ends early yields one group of zeros and then stops, so S_OK can come with fewer
    // bytes than asked for.
    if (got == 0) break;
  }
  return S_OK;
}

// An empty source counts as 100, which also avoids dividing by 0. With 3000 output bytes, bit
// position 12000 is byte 1500 and gives 50.
HRESULT CQzMpegReadStreamBufferWav::Progress(uint32_t* percent) {
  if (!percent) return E_POINTER;
  *percent = outputLength_ == 0 ? 100u : uint32_t(std::min<uint64_t>(BitPosition() / 8, outputLength_) * 100 / outputLength_);
  return S_OK;
}

HRESULT Mpeg_OpenWavLpcm(const wchar_t* path, CQzMpegPCMAudioStreamReader** reader) {
  if (!reader) return E_POINTER;
  *reader = nullptr;
  auto* wav = new (std::nothrow) CQzMpegReadStreamBufferWav();
  if (!wav) return E_OUTOFMEMORY;
  const HRESULT hr = wav->OpenWav(path);
  if (FAILED(hr)) {
    // Until a reader has been made, the buffer is this function's to release; both failure paths
    // do so and leave *reader null.
    wav->SelfDelete();
    return hr;
  }
  auto* made = new (std::nothrow) CQzMpegPCMAudioStreamReader(wav, Mpeg_LpcmSubStream(0));
  if (!made) {
    wav->SelfDelete();
    return E_OUTOFMEMORY;
  }
  made->SetHeader(wav->Description());
  *reader = made;
  return S_OK;
}
