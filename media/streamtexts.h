// The short texts that describe a media stream: its attributes ("320x240x32"
// for video, "44100 Hz, 16 Bit, Stereo" for audio) and a length in the
// form "h:mm:ss.mmm".
#pragma once

#include <cstdint>
#include <string>

struct MediaStream;

// Empty for a stream whose attributes are not known.
std::wstring MediaStream_GetAttributesText(const MediaStream* stream);
std::wstring Media_LengthText(int64_t time);
