/*
 * Tells whether an open file is an audio proxy and still matches its source. The check goes from
 * the Wave64 form id to the stamp chunk, then compares version, write time and audio format.
 */
#include "media/readers/audioproxystamp.h"

#include "kernel/fileio/qzriff64.h"

const GUID kAudioProxyStampChunk = {0x1d185a19, 0xdd87, 0x11d3, {0x81, 0x02, 0x00, 0xc0, 0x4f, 0x60, 0xc0, 0xfa}};
const GUID kWave64Form = {0x65766177, 0xacf3, 0x11d3, {0x8c, 0xd1, 0x00, 0xc0, 0x4f, 0x8e, 0xdb, 0x8a}};

HRESULT AudioProxy_Validate(HANDLE file, uint16_t channels, uint32_t rate, uint16_t bits, const FILETIME& sourceWrite) {
  int64_t size = 0;
  GUID form{};
  HRESULT hr = riff64_ReadFileID(file, &size, &form);
  // These two answers mean only a foreign file; other errors go back unchanged.
  if (FAILED(hr)) return hr == QZ_E_BADCHUNK || hr == QZ_E_CHUNKEND ? QZ_E_NOTPROXY : hr;
  if (form != kWave64Form) return QZ_E_NOTPROXY;
  int64_t payload = 0;
  hr = riff64_FindChunkHeader(file, kAudioProxyStampChunk, &payload, nullptr);
  if (FAILED(hr)) return hr == QZ_E_CHUNKNOTFOUND || hr == QZ_E_CHUNKEND ? QZ_E_NOTPROXY : hr;
  // A longer payload passes, and only its first 20 bytes are read.
  if (payload < int64_t(sizeof(AudioProxyStamp))) return QZ_E_NOTPROXY;
  AudioProxyStamp stamp{};
  hr = riff64_ReadData(file, &stamp, sizeof(stamp));
  if (FAILED(hr)) return QZ_E_NOTPROXY;
  if (stamp.version != kAudioProxyStampVersion) return QZ_E_NOTPROXY;
  const bool same = CompareFileTime(&stamp.sourceWrite, &sourceWrite) == 0 && stamp.channels == channels &&
                    stamp.sampleRate == rate && stamp.bitsPerSample == bits;
  return same ? S_OK : QZ_S_PROXYSTALE;
}
