/*
 * Holds the disc library's program-stream readers against ffprobe and ffmpeg run on the same file,
 * and gathers what differs into a text that stays empty on agreement. The video check takes one
 * reader through a fixed course: a walk over the pictures, a scan of the packets beneath them, the
 * loaded times, then the seeks. The first walk needs the reader as it was opened; the later steps
 * set their own place in the file. The sound check compares two byte streams whole.
 */
#include "shell/tests/journeys/peers/programstreamindex.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "disc/mpeg/demuxbuffer.h"
#include "disc/mpeg/openstreams.h"
#include "shell/tests/journeys/peers/framepeer.h"

namespace journey {
namespace {

// The reader's times run at 27 MHz and ffprobe's at 90 kHz: 27,000,000 / 90,000 = 300, so 900,900
// becomes 3,003.
constexpr int64_t kTicksPer90k = 300;
constexpr unsigned kSeekSeeds[] = {216u, 1116u};
constexpr int kSeeksPerSeed = 4;

// Presentation times in 90 kHz ticks. (The renders stamp no decoding
// times: ffprobe makes its own up, a frame early, so they are not compared.)
using Stamps = std::vector<int64_t>;

Stamps ProbedPackets(const std::wstring& file, const std::wstring& work) {
  const std::wstring listed = work + L"psindex_packets.txt";
  // A list left by an earlier run must not stand in for this one: when ffprobe writes nothing the
  // result is empty, and Check reports that.
  DeleteFileW(listed.c_str());
  RunHostProgram("ffprobe",
                 {"-v", "error", "-select_streams", "v:0", "-show_entries", "packet=pts", "-of", "csv=p=0", "-o",
                  UnixPath(listed), UnixPath(file)},
                 work);
  std::ifstream in(UnixPath(listed));
  Stamps stamps;
  std::string line;
  while (std::getline(in, line)) {
    int64_t pts = 0;
    std::istringstream fields(line);
    // ffprobe prints N/A for a packet without a time; it does not parse and is skipped, as
    // IndexedPackets skips a negative pts. Both lists must drop the same packets to stay aligned.
    if (fields >> pts) stamps.push_back(pts);
  }
  return stamps;
}

Stamps IndexedPackets(CQzMpegVideoStreamReader* reader) {
  auto* demux = static_cast<CQzMpegReadStreamBufferMux*>(reader->Buffer());
  CQzMpegFileReader* file = demux->FileReader();
  // The picture walk has moved the source, so the scan starts again from bit 0.
  file->Source()->SetBitPosition(0, false);
  Stamps stamps;
  MPEG_PES_HEADER h;
  while (SUCCEEDED(file->FindPacket(&h, demux->Code(), demux->SubStream(), CQzMpegFileReader::kNoCountLimit, false))) {
    if (h.pts >= 0) stamps.push_back(h.pts / kTicksPer90k);
    // Goes on behind the packet, so its payload is not searched for headers. Positions count bits
    // and lengths count bytes: a packet of 2,048 bytes at bit 0 puts the next search at bit
    // 16,384.
    file->Source()->SetBitPosition(h.startPosition + uint64_t(h.totalLength) * 8, false);
  }
  return stamps;
}

std::string Check(CQzMpegVideoStreamReader* reader, const std::wstring& file, const std::wstring& work,
                  int probedFrames) {
  std::ostringstream why;
  MpegPictureFound picture;
  int pictures = 0, intra = 0;
  HRESULT hr;
  while (SUCCEEDED(hr = reader->NextPicture(&picture))) {
    ++pictures;
    intra += picture.codingType == 1;
  }
  // Any failure ends the walk, so the code tells a stream read to its end from one that broke off.
  if (hr != MPEG_E_END_OF_DATA) why << "the walk ended in " << std::hex << hr << std::dec << "; ";
  if (pictures != probedFrames || intra != pictures)
    why << pictures << " pictures (" << intra << " I) where ffprobe decodes " << probedFrames << "; ";
  const Stamps probed = ProbedPackets(file, work), indexed = IndexedPackets(reader);
  // An empty probe fails by itself, or two empty lists would pass as agreement.
  if (probed.empty() || probed != indexed)
    why << "the index holds " << indexed.size() << " stamped packets, ffprobe " << probed.size() << " (or they differ); ";
  // The first time and the duration are asked for only once this succeeds; a failure ends the
  // check but keeps the differences found so far.
  if (FAILED(hr = reader->LoadTimes())) return why.str() + "LoadTimes failed";
  if (!probed.empty() && reader->FirstPresentationTime() != probed.front() * kTicksPer90k)
    why << "first presentation " << reader->FirstPresentationTime() << "; ";
  if (reader->DurationFrames() != uint64_t(probedFrames)) why << "duration " << reader->DurationFrames() << " frames; ";
  // Every picture is an I-picture: a seek lands on the frame asked for, and
  // the walk from there counts the frames that follow it.
  for (unsigned seed : kSeekSeeds) {
    for (int frame : SeededFrames(seed, probedFrames, kSeeksPerSeed)) {
      uint32_t found = 0;
      hr = reader->SeekToFrame(uint32_t(frame), &found);
      int rest = 0;
      while (SUCCEEDED(reader->NextPicture(&picture))) ++rest;
      // The frame landed on is counted too: of 60 frames, a seek to 57 leaves 57, 58 and 59, which
      // is 60 - 57 = 3. hr is still the seek's result, as the walk does not store its own.
      if (FAILED(hr) || found != uint32_t(frame) || rest != probedFrames - frame)
        why << "seed " << seed << ": a seek to " << frame << " found " << found << " with " << rest << " after; ";
    }
  }
  return why.str();
}

}  // namespace

std::string CheckProgramStreamIndex(const std::wstring& file, const std::wstring& work, int probedFrames) {
  CQzMpegVideoStreamReader* reader = nullptr;
  const HRESULT hr = Mpeg_OpenVideo(file.c_str(), &reader, 0, false);
  if (FAILED(hr)) {
    std::ostringstream why;
    why << "the program-stream reader does not open it: " << std::hex << hr;
    return why.str();
  }
  std::string why = Check(reader, file, work, probedFrames);
  reader->Release();
  return why;
}

// Has ffmpeg decode the sound into a raw file, then drains the LPCM reader into memory and
// compares the two. No bytes are swapped here, so the reader must hand out its samples big-endian
// as well.
std::string CheckProgramStreamLpcm(const std::wstring& file, const std::wstring& work) {
  const std::wstring decoded = work + L"psindex_lpcm.raw";
  DeleteFileW(decoded.c_str());
  RunHostProgram("ffmpeg",
                 {"-hide_banner", "-nostdin", "-v", "error", "-i", UnixPath(file), "-map", "0:a:0", "-c:a", "pcm_s16be",
                  "-f", "s16be", "-y", UnixPath(decoded)},
                 work);
  std::ifstream in(UnixPath(decoded), std::ios::binary);
  const std::vector<char> theirs((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  CQzMpegPCMAudioStreamReader* reader = nullptr;
  HRESULT hr = Mpeg_OpenLpcm(file.c_str(), &reader, 0);
  if (FAILED(hr)) {
    std::ostringstream why;
    why << "the LPCM reader does not open it: " << std::hex << hr;
    return why.str();
  }
  std::ostringstream why;
  // A wrong layout is noted but does not stop the comparison, so one message can tell of both.
  if (reader->Channels() != 2 || reader->SampleRate() != 48000 || reader->BitsPerSample() != 16)
    why << reader->Channels() << " channels at " << reader->SampleRate() << " Hz, " << reader->BitsPerSample()
        << " bits; ";
  std::vector<char> ours;
  char block[65536];
  for (;;) {
    uint32_t got = 0;
    hr = reader->Read(reinterpret_cast<uint8_t*>(block), sizeof block, &got);
    // Bytes are kept before the result is looked at, so what a failing last read still delivered
    // counts.
    ours.insert(ours.end(), block, block + got);
    if (FAILED(hr) || got == 0) break;
  }
  reader->Release();
  if (theirs.empty() || ours != theirs)
    why << "the reader gives " << ours.size() << " bytes of sound, ffmpeg's decode " << theirs.size()
        << " (or they differ)";
  return why.str();
}

}  // namespace journey
