#include "shell/tests/journeys/peers/mpeg2decpeer.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "shell/tests/journeys/peers/framepeer.h"

namespace journey {
namespace {

constexpr double kMpeg2decIdenticalPsnr = 100.0;

std::string Mpeg2decPeerText(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// The first line of `text`, without its end.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find_first_of("\r\n")); }

// One picture of mpeg2dec's pgm output: its header (the coded width, and the
// coded height and a half for the chroma rows below the luma), then the luma
// rows, then rows of the two chroma planes side by side. False at the end.
bool ReadPgmPicture(FILE* f, int* codedWidth, int* rows, std::vector<uint8_t>* samples) {
  int maxValue = 0;
  if (std::fscanf(f, "P5 %d %d %d", codedWidth, rows, &maxValue) != 3 || maxValue != 255 || *codedWidth <= 0 ||
      *rows <= 0)
    return false;
  std::fgetc(f);  // the one blank before the samples
  samples->resize(size_t(*codedWidth) * size_t(*rows));
  return std::fread(samples->data(), 1, samples->size(), f) == samples->size();
}

}  // namespace

std::string CheckMpeg2decDecode(const std::wstring& file, const std::string& container, int width, int height,
                                int pictures, double minPsnr, const std::wstring& work, Mpeg2decDecode* decode) {
  *decode = Mpeg2decDecode{};
  std::vector<std::string> arguments = {"-c", "exec mpeg2dec \"$@\" > \"$0\""};
  const std::wstring pgm = work + L"mpeg2dec.pgm", raw = work + L"mpeg2dec_ffmpeg.yuv";
  arguments.push_back(UnixPath(pgm));
  if (container == "mpeg") {
    arguments.push_back("-s");
  } else if (container == "mpegts") {
    // The transport stream's video by its packet id, as ffprobe finds it.
    RunHostProgram("ffprobe",
                   {"-v", "error", "-select_streams", "v:0", "-show_entries", "stream=id", "-of",
                    "default=noprint_wrappers=1:nokey=1", UnixPath(file)},
                   work);
    const std::string pid = FirstLine(Mpeg2decPeerText(work + L"peer.log"));
    if (pid.empty()) return "ffprobe finds no video stream's packet id";
    arguments.insert(arguments.end(), {"-t", pid});
  }
  arguments.insert(arguments.end(), {"-o", "pgmpipe", UnixPath(file)});
  const DWORD status = RunHostProgram("sh", arguments, work);
  // What mpeg2dec says beyond its banner, its count and its progress (lines
  // ended by a carriage return or an erase, on a long decode) is a complaint.
  std::string text = Mpeg2decPeerText(work + L"peer.log");
  for (char& ch : text)
    if (ch == '\r' || ch == '\x1b') ch = '\n';
  std::istringstream said(text);
  std::string words;
  int counted = -1;
  for (std::string line; std::getline(said, line);) {
    if (line.empty() || line.rfind("libmpeg2-", 0) == 0 || line == "[K") continue;
    if (line.rfind("[K", 0) == 0) line = line.substr(2);
    int n = 0;
    float seconds = 0;
    if (std::sscanf(line.c_str(), "%d frames decoded in", &n) == 1 && line.find(" decoded in ") != std::string::npos) {
      counted = n;
      continue;
    }
    if (std::sscanf(line.c_str(), "%d frames in %f sec", &n, &seconds) == 2) continue;
    if (line.empty()) continue;
    words += line + "\n";
  }
  std::string failure;
  if (status != 0) failure += "mpeg2dec ended with " + std::to_string(status) + "; ";
  if (!words.empty()) failure += "mpeg2dec says: " + words;

  const DWORD decoded = RunHostProgram("ffmpeg",
                                       {"-hide_banner", "-nostdin", "-v", "error", "-i", UnixPath(file), "-map", "0:v:0",
                                        "-f", "rawvideo", "-pix_fmt", "yuv420p", "-y", UnixPath(raw)},
                                       work);
  if (decoded != 0) failure += "ffmpeg's decode failed: " + Mpeg2decPeerText(work + L"peer.log");

  FILE* ours = _wfopen(pgm.c_str(), L"rb");
  FILE* theirs = _wfopen(raw.c_str(), L"rb");
  const size_t lumaSize = size_t(width) * size_t(height), chromaSize = lumaSize / 4;
  std::vector<uint8_t> picture, reference(lumaSize + 2 * chromaSize);
  double lowest = kMpeg2decIdenticalPsnr;
  int codedWidth = 0, rows = 0;
  while (ours && theirs && failure.empty() && ReadPgmPicture(ours, &codedWidth, &rows, &picture)) {
    const int codedHeight = rows * 2 / 3;
    if (codedWidth < width || codedHeight < height) {
      failure += "mpeg2dec's pictures are " + std::to_string(codedWidth) + " x " + std::to_string(codedHeight);
      break;
    }
    if (std::fread(reference.data(), 1, reference.size(), theirs) != reference.size()) {
      failure += "ffmpeg gave fewer pictures than mpeg2dec's " + std::to_string(decode->pictures + 1);
      break;
    }
    // The squared differences over the luma, then each chroma plane (the
    // shown size of the coded one: its first rows and columns).
    double squares = 0;
    auto add = [&](const uint8_t* plane, int planeStride, const uint8_t* peer, int w, int h) {
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const double d = double(plane[size_t(y) * size_t(planeStride) + size_t(x)]) - peer[size_t(y) * size_t(w) + size_t(x)];
          squares += d * d;
        }
    };
    const uint8_t* chromaRows = picture.data() + size_t(codedWidth) * size_t(codedHeight);
    add(picture.data(), codedWidth, reference.data(), width, height);
    add(chromaRows, codedWidth, reference.data() + lumaSize, width / 2, height / 2);
    add(chromaRows + codedWidth / 2, codedWidth, reference.data() + lumaSize + chromaSize, width / 2, height / 2);
    const double mse = squares / double(reference.size());
    const double psnr = mse > 0 ? std::min(kMpeg2decIdenticalPsnr, 10.0 * std::log10(255.0 * 255.0 / mse))
                                : kMpeg2decIdenticalPsnr;
    if (psnr < minPsnr)
      failure += "picture " + std::to_string(decode->pictures) + " at " + std::to_string(psnr) + " dB; ";
    lowest = std::min(lowest, psnr);
    ++decode->pictures;
  }
  if (ours) std::fclose(ours);
  if (theirs) std::fclose(theirs);
  DeleteFileW(pgm.c_str());
  DeleteFileW(raw.c_str());
  decode->lowestPsnr = lowest;
  if (failure.empty() && (decode->pictures != pictures || counted != pictures))
    failure = "mpeg2dec gave " + std::to_string(decode->pictures) + " pictures and counted " + std::to_string(counted) +
              ", want " + std::to_string(pictures);
  return failure;
}

}  // namespace journey
