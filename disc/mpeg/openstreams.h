// Opening a file as a stream reader: a program stream through its file
// reader and demultiplexing buffer, or a video elementary stream directly.
// A DVD title set's forms read its VOB files as one program stream.
#pragma once

#include <windows.h>

#include "disc/mpeg/ac3streamreader.h"
#include "disc/mpeg/audiostreamreader.h"
#include "disc/mpeg/pcmstreamreader.h"
#include "disc/mpeg/titlesetinput.h"
#include "disc/mpeg/videostreamreader.h"

// Whether the file starts with a pack header (00 00 01 BA).
bool Mpeg_IsProgramStreamFile(const wchar_t* path);
// Video stream `streamNumber` of a program stream, or a video elementary
// stream (00 00 01 B3 first); its headers scanned. E_FAIL for any other
// file, MPEG_E_NOT_FOUND when a program stream has no such stream.
HRESULT Mpeg_OpenVideo(const wchar_t* path, CQzMpegVideoStreamReader** reader, uint32_t streamNumber,
                       bool keepPacketLists);
// Linear PCM: a 48 or 96 kHz PCM WAV file, else sub-stream `streamNumber`
// of a program stream. E_FAIL for any other file.
HRESULT Mpeg_OpenLpcm(const wchar_t* path, CQzMpegPCMAudioStreamReader** reader, uint32_t streamNumber);
// MPEG audio stream `streamNumber` of a program stream, or an MPEG audio
// elementary stream (any file without a pack header), on a stable frame sync.
HRESULT Mpeg_OpenMpegAudio(const wchar_t* path, CQzMpegAudioStreamReader** reader, uint32_t streamNumber);
// AC-3: sub-stream `streamNumber` of a program stream, or an AC-3
// elementary stream (any file without a pack header), its first frame checked.
HRESULT Mpeg_OpenAc3(const wchar_t* path, CQzMpegDolbyAC3AudioStreamReader** reader, uint32_t streamNumber);
// Video stream 0 of a title set, its headers scanned; with an angle (1 the
// first, 0 none) the interleaved units of that camera angle.
HRESULT Mpeg_OpenVideoTitleSet(const MpegTitleSetDescription& description, CQzMpegVideoStreamReader** reader,
                               uint32_t angle, bool keepPacketLists);
HRESULT Mpeg_OpenLpcmTitleSet(const MpegTitleSetDescription& description, CQzMpegPCMAudioStreamReader** reader,
                              uint32_t streamNumber);
HRESULT Mpeg_OpenAc3TitleSet(const MpegTitleSetDescription& description, CQzMpegDolbyAC3AudioStreamReader** reader,
                             uint32_t streamNumber);
