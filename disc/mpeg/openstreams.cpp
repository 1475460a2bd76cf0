/*
 * Opens files and title sets as stream readers, choosing the path for a file mainly by its first
 * four bytes. Program streams and title sets go through a CQzMpegFileReader, whose factory methods
 * make the stream reader; elementary streams are read directly over a bit stream. On the
 * elementary path the new reader must first pass its own scan or probe, and is released if it does
 * not. A reader handed out belongs to the caller, who must release it.
 */
#include "disc/mpeg/openstreams.h"

#include <new>

#include "disc/mpeg/programstreamreader.h"
#include "disc/mpeg/wavsource.h"

namespace {

constexpr uint32_t kSequenceHeaderCode = 0x1B3;

// Reads the first four bytes as a big-endian number, so 00 00 01 BA gives 0x1BA. A file shorter
// than four bytes is no error: the code stays zero, which matches none of the codes tested here.
HRESULT FirstCode(const wchar_t* path, uint32_t* code) {
  *code = 0;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(GetLastError());
  uint8_t bytes[4] = {};
  DWORD read = 0;
  const BOOL ok = ::ReadFile(file, bytes, 4, &read, nullptr);
  // Closed before the result is looked at, so a failed read does not leak the handle. The opening
  // functions open the path again for themselves.
  CloseHandle(file);
  if (!ok) return E_FAIL;
  if (read == 4) *code = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
  return S_OK;
}

// A reader made by the file reader's factory `create` once `open` gave the
// file reader its source; the reader's buffer keeps its own reference to
// the file reader.
template <typename Reader, typename Open, typename Create>
HRESULT OpenThroughFileReader(bool keepPacketLists, Reader** reader, Open open, Create create) {
  CQzMpegFileReader* file = CQzMpegFileReader::Create(keepPacketLists);
  if (!file) return E_OUTOFMEMORY;
  HRESULT hr = open(file);
  if (SUCCEEDED(hr)) hr = create(file, reader);
  // Released on success and failure alike; after a success the reader's buffer keeps the file
  // reader alive.
  file->Release();
  return hr;
}

// Leaves checking and clearing `reader` to its callers, which do so before they look at the file;
// OpenInTitleSet does both itself.
template <typename Reader, typename Create>
HRESULT OpenInProgramStream(const wchar_t* path, bool keepPacketLists, Reader** reader, Create create) {
  return OpenThroughFileReader(
      keepPacketLists, reader,
      [path](CQzMpegFileReader* file) { return file->OpenFile(path, CQzMpegReadBitStream::kNoEnd); }, create);
}

template <typename Reader, typename Create>
HRESULT OpenInTitleSet(const MpegTitleSetDescription& description, bool keepPacketLists, Reader** reader,
                       Create create) {
  if (!reader) return E_POINTER;
  *reader = nullptr;
  // Capturing the description by reference is enough, because `open` runs before this call
  // returns.
  return OpenThroughFileReader(
      keepPacketLists, reader, [&description](CQzMpegFileReader* file) { return file->OpenTitleSet(description); },
      create);
}

}  // namespace

// A null path or a file that cannot be opened answers false too, just like a file with other
// content.
bool Mpeg_IsProgramStreamFile(const wchar_t* path) {
  uint32_t code = 0;
  return path && SUCCEEDED(FirstCode(path, &code)) && code == kMpegPackCode;
}

HRESULT Mpeg_OpenVideo(const wchar_t* path, CQzMpegVideoStreamReader** reader, uint32_t streamNumber,
                       bool keepPacketLists) {
  if (!path || !reader) return E_POINTER;
  *reader = nullptr;
  uint32_t code = 0;
  // The code is read once here and compared twice, with the pack header and then with the sequence
  // header.
  HRESULT hr = FirstCode(path, &code);
  if (FAILED(hr)) return hr;
  if (code == kMpegPackCode) {
    return OpenInProgramStream(path, keepPacketLists, reader, [streamNumber](CQzMpegFileReader* file, auto** out) {
      return file->CreateVideoReader(out, streamNumber);
    });
  }
  if (code != kSequenceHeaderCode) return E_FAIL;
  CQzMpegReadBitStream* stream = nullptr;
  hr = Mpeg_OpenReadBitStream(path, &stream);
  if (FAILED(hr)) return hr;
  auto* video = new (std::nothrow)
      CQzMpegVideoStreamReader(stream, Mpeg_VideoStreamCode(streamNumber), CQzMpegStreamReader::kNoEnd);
  if (!video) {
    // Without a reader nobody has taken over the stream, so it must be freed here. Once the reader
    // exists, the failure path releases only the reader.
    stream->SelfDelete();
    return E_OUTOFMEMORY;
  }
  hr = video->ScanVideoHeaders();
  if (FAILED(hr)) {
    video->Release();
    return hr;
  }
  *reader = video;
  return S_OK;
}

HRESULT Mpeg_OpenLpcm(const wchar_t* path, CQzMpegPCMAudioStreamReader** reader, uint32_t streamNumber) {
  if (!path || !reader) return E_POINTER;
  *reader = nullptr;
  const HRESULT wav = Mpeg_OpenWavLpcm(path, reader);
  // Any other failure only means that the WAV path did not take the file, so the program stream
  // test below gets its turn.
  if (SUCCEEDED(wav) || wav == E_NOTIMPL) return wav;  // a 20-bit WAV is one, not yet read
  if (!Mpeg_IsProgramStreamFile(path)) return E_FAIL;
  return OpenInProgramStream(path, false, reader, [streamNumber](CQzMpegFileReader* file, auto** out) {
    return file->CreateLpcmReader(out, streamNumber);
  });
}

HRESULT Mpeg_OpenMpegAudio(const wchar_t* path, CQzMpegAudioStreamReader** reader, uint32_t streamNumber) {
  if (!path || !reader) return E_POINTER;
  *reader = nullptr;
  uint32_t code = 0;
  HRESULT hr = FirstCode(path, &code);
  if (FAILED(hr)) return hr;
  if (code == kMpegPackCode) {
    return OpenInProgramStream(path, false, reader, [streamNumber](CQzMpegFileReader* file, auto** out) {
      return file->CreateAudioReader(out, streamNumber);
    });
  }
  // Any other first code is accepted at this point, since the file may not begin on an audio
  // frame; OpenAudio decides whether it holds MPEG audio.
  CQzMpegReadBitStream* stream = nullptr;
  hr = Mpeg_OpenReadBitStream(path, &stream);
  if (FAILED(hr)) return hr;
  auto* audio = new (std::nothrow) CQzMpegAudioStreamReader(stream, Mpeg_AudioStreamCode(streamNumber));
  if (!audio) {
    stream->SelfDelete();
    return E_OUTOFMEMORY;
  }
  hr = audio->OpenAudio();
  if (FAILED(hr)) {
    audio->Release();
    return hr;
  }
  *reader = audio;
  return S_OK;
}

HRESULT Mpeg_OpenAc3(const wchar_t* path, CQzMpegDolbyAC3AudioStreamReader** reader, uint32_t streamNumber) {
  if (!path || !reader) return E_POINTER;
  *reader = nullptr;
  // An unreadable file counts as no program stream and falls through to Mpeg_OpenReadBitStream,
  // which returns its own error.
  if (Mpeg_IsProgramStreamFile(path)) {
    return OpenInProgramStream(path, false, reader, [streamNumber](CQzMpegFileReader* file, auto** out) {
      return file->CreateAc3Reader(out, streamNumber);
    });
  }
  CQzMpegReadBitStream* stream = nullptr;
  HRESULT hr = Mpeg_OpenReadBitStream(path, &stream);
  if (FAILED(hr)) return hr;
  // The stream number plays no part for an elementary stream; sub-stream 0 is used whatever the
  // caller asked for.
  auto* ac3 = new (std::nothrow) CQzMpegDolbyAC3AudioStreamReader(stream, Mpeg_Ac3SubStream(0));
  if (!ac3) {
    stream->SelfDelete();
    return E_OUTOFMEMORY;
  }
  hr = ac3->ProbeAc3();
  if (FAILED(hr)) {
    ac3->Release();
    return hr;
  }
  *reader = ac3;
  return S_OK;
}

HRESULT Mpeg_OpenVideoTitleSet(const MpegTitleSetDescription& description, CQzMpegVideoStreamReader** reader,
                               uint32_t angle, bool keepPacketLists) {
  // The stream number is fixed at 0, and only this title set form passes on an angle.
  return OpenInTitleSet(description, keepPacketLists, reader,
                        [angle](CQzMpegFileReader* file, auto** out) { return file->CreateVideoReader(out, 0, angle); });
}

HRESULT Mpeg_OpenLpcmTitleSet(const MpegTitleSetDescription& description, CQzMpegPCMAudioStreamReader** reader,
                              uint32_t streamNumber) {
  // Audio readers are opened without packet lists; only the video functions let the caller ask for
  // them.
  return OpenInTitleSet(description, false, reader, [streamNumber](CQzMpegFileReader* file, auto** out) {
    return file->CreateLpcmReader(out, streamNumber);
  });
}

HRESULT Mpeg_OpenAc3TitleSet(const MpegTitleSetDescription& description, CQzMpegDolbyAC3AudioStreamReader** reader,
                             uint32_t streamNumber) {
  return OpenInTitleSet(description, false, reader, [streamNumber](CQzMpegFileReader* file, auto** out) {
    return file->CreateAc3Reader(out, streamNumber);
  });
}
