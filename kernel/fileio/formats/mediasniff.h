// Recognising compressed media and still images by their first bytes, for the
// plug-ins of the system decoders.
#pragma once

#include <windows.h>

#include <cstdint>

constexpr uint32_t kQzSniffBytes = 64;

// QZPROBE_* for a file the Media Foundation decoders read: CERTAIN for the
// signatures of MP4/MOV, Matroska/WebM, ID3-tagged audio, Ogg, FLAC and ASF;
// LIKELY for MPEG audio and ADTS frames and for RIFF AVI and WAVE (which our
// own readers take first when they can).
int32_t QzSniff_CompressedMedia(const uint8_t* head, uint32_t bytes);
// QZPROBE_* for a still the imaging codecs read: PNG, JPEG, GIF and TIFF by
// their signatures, BMP by its header's file size.
int32_t QzSniff_StillImage(const uint8_t* head, uint32_t bytes, int64_t fileSize);
// The container's name shown to the user ("MP4", "Matroska", ...).
const wchar_t* QzSniff_ContainerName(const uint8_t* head, uint32_t bytes);
// Up to `capacity` first bytes of the file; 0 when it cannot be read.
uint32_t QzSniff_ReadHead(const wchar_t* path, uint8_t* head, uint32_t capacity);
