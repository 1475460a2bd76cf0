// mpeg2dec as a second decoder of an MPEG-2 render: the host's mpeg2dec
// decodes the file (through its program- or transport-stream demultiplexer
// when the file is one) and its pictures are compared with ffmpeg's decode
// of the same file, plane by plane. Two decoders that agree on every picture
// say the stream keeps to the syntax, not only to what one decoder forgives.
#pragma once

#include <string>

namespace journey {

struct Mpeg2decDecode {
  int pictures = 0;          // the pictures mpeg2dec gave
  double lowestPsnr = 0.0;   // dB over Y, U and V of its pictures against ffmpeg's; 100 for identical pictures
};

// mpeg2dec's decode of `file`, whose container is ffprobe's format name
// ("mpeg" a program stream, "mpegts" a transport stream, else an elementary
// stream), pictures of width x height. "" when mpeg2dec says nothing beyond
// its banner and count, gives `pictures` pictures, and each picture is within
// `minPsnr` dB of ffmpeg's decode of the same picture; else what went wrong.
// Its figures go to `decode`.
std::string CheckMpeg2decDecode(const std::wstring& file, const std::string& container, int width, int height,
                                int pictures, double minPsnr, const std::wstring& work, Mpeg2decDecode* decode);

}  // namespace journey
