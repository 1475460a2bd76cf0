#include "shell/tests/journeys/peers/framepeer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <set>
#include <sstream>

namespace journey {
namespace {

// The longest a peer program may take for one file.
constexpr DWORD kPeerTimeoutMs = 120000;
constexpr double kIdenticalPsnr = 100.0;
constexpr DWORD kPollMs = 50;

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

std::string FramePeerReadText(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// The filter text that picks the frames, in order, and restarts their times so
// that the two sides pair frame by frame.
std::string Select(const std::vector<int>& frames) {
  std::string text = "select='";
  for (size_t i = 0; i < frames.size(); ++i) text += (i ? "+eq(n," : "eq(n,") + std::to_string(frames[i]) + ")";
  // Both sides renumbered on one time base, so that the comparison pairs the
  // k-th chosen frame of each whatever their own time bases (N/TB rounds
  // differently in 1001/30000 and in 1/60000).
  return text + "',settb=1,setpts=N,format=yuv444p";
}

// `text` as one word of a shell command line, whatever it holds.
std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char ch : text) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return quoted + "'";
}

}  // namespace

std::string UnixPath(const std::wstring& path) {
  using ToUnix = char*(CDECL*)(const wchar_t*);
  // Wine's own export; through the generic function type, as the warning on
  // casts between function types asks.
  static const auto toUnix = reinterpret_cast<ToUnix>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (!toUnix) return "";
  char* unix = toUnix(path.c_str());
  if (!unix) return "";
  std::string out(unix);
  HeapFree(GetProcessHeap(), 0, unix);
  return out;
}

DWORD RunHostProgram(const char* program, const std::vector<std::string>& arguments, const std::wstring& work) {
  // Each run has a script and a status file of its own. A shell reads its
  // script as it runs it: the shell of the last run, still reading to the end
  // of its script after it said its program ended, would read the next run's
  // text from the middle (and run it, or stop on a broken quote) if the next
  // run wrote its script over the same file.
  static std::atomic<unsigned> runs{0};
  const std::wstring name = work + L"peer-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++runs);
  const std::wstring script = name + L".sh", status = name + L".status";
  DeleteFileW(status.c_str());
  std::string line = "exec >" + ShellQuoted(UnixPath(work + L"peer.log")) + " 2>&1\n" + program;
  for (const std::string& a : arguments) line += " " + ShellQuoted(a);
  const std::string done = UnixPath(status);
  line += "\necho $? > " + ShellQuoted(done + ".part") + " && mv " + ShellQuoted(done + ".part") + " " +
          ShellQuoted(done) + "\nexit\n";
  {
    std::ofstream out(script.c_str(), std::ios::binary | std::ios::trunc);
    out << line;
  }
  std::wstring command = L"sh \"" + Wide(UnixPath(script)) + L"\"";
  STARTUPINFOW si{sizeof(si)};
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(L"Z:\\bin\\sh", command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    DeleteFileW(script.c_str());
    return 0xDEAD;
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  const DWORD start = GetTickCount();
  while (GetFileAttributesW(status.c_str()) == INVALID_FILE_ATTRIBUTES) {
    if (GetTickCount() - start > kPeerTimeoutMs) return 0xDEAD;  // the script stays: its shell may still read it
    Sleep(kPollMs);
  }
  const DWORD code = static_cast<DWORD>(std::atoi(FramePeerReadText(status).c_str()));
  // A shell still reading an unlinked script reads it to its end.
  DeleteFileW(script.c_str());
  DeleteFileW(status.c_str());
  return code;
}

std::vector<int> SeededFrames(unsigned seed, int frames, int count) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> pick(0, std::max(0, frames - 1));
  std::set<int> chosen;
  while (static_cast<int>(chosen.size()) < std::min(count, frames)) chosen.insert(pick(random));
  return std::vector<int>(chosen.begin(), chosen.end());
}

namespace {

// The chosen frames of both sides compared, each side's picked frames taken
// on through `bothChain` (may be empty).
std::vector<FramePsnr> ComparedPicked(const std::wstring& rendered, const std::wstring& source,
                                      const std::string& sourceChain, const std::string& bothChain,
                                      const std::vector<int>& frames, const std::wstring& work, std::string* why) {
  // The filter's option text takes no ':' (the prefix's drive folder has one): the
  // statistics go to the host's own temporary folder, named for the work folder
  // (programs in other Wine prefixes run beside this one, and process ids repeat
  // from one prefix to the next).
  const std::string statsUnix =
      "/tmp/tavro-journey-psnr-" + std::to_string(std::hash<std::string>{}(UnixPath(work))) + ".txt";
  std::wstring stats = L"Z:" + Wide(statsUnix);
  std::replace(stats.begin(), stats.end(), L'/', L'\\');
  DeleteFileW(stats.c_str());
  const std::string pick = Select(frames) + (bothChain.empty() ? "" : "," + bothChain);
  const std::string graph = "[0:v]" + pick + "[r];[1:v]" + (sourceChain.empty() ? "" : sourceChain + ",") + pick +
                            "[s];[r][s]psnr=stats_file=" + statsUnix;
  const DWORD code = RunHostProgram(
      "ffmpeg", {"-hide_banner", "-nostdin", "-v", "error", "-i", UnixPath(rendered), "-i", UnixPath(source), "-lavfi", graph,
                 "-f", "null", "-"},
      work);
  const std::wstring log = work + L"peer.log";
  std::vector<FramePsnr> out;
  std::istringstream lines(FramePeerReadText(stats));
  std::string line;
  while (std::getline(lines, line)) {
    const size_t at = line.find("psnr_avg:");
    if (at == std::string::npos) continue;
    const std::string value = line.substr(at + 9, line.find(' ', at) - at - 9);
    const double psnr = value == "inf" ? kIdenticalPsnr : std::atof(value.c_str());
    const size_t index = out.size();
    out.push_back(FramePsnr{index < frames.size() ? frames[index] : -1, psnr});
  }
  if (out.size() != frames.size()) {
    *why = "ffmpeg (exit " + std::to_string(code) + ") compared " + std::to_string(out.size()) + " of " +
           std::to_string(frames.size()) + " frames: " + FramePeerReadText(log).substr(0, 600);
    out.clear();
  }
  return out;
}

}  // namespace

std::vector<FramePsnr> ComparedFrames(const std::wstring& rendered, const std::wstring& source,
                                      const std::string& sourceChain, const std::vector<int>& frames,
                                      const std::wstring& work, std::string* why) {
  return ComparedPicked(rendered, source, sourceChain, "", frames, work, why);
}

std::vector<FramePsnr> ComparedFields(const std::wstring& rendered, const std::wstring& source,
                                      const std::string& sourceChain, const char* field, const std::vector<int>& frames,
                                      const std::wstring& work, std::string* why) {
  return ComparedPicked(rendered, source, sourceChain, std::string("field=") + field, frames, work, why);
}

std::vector<std::vector<FramePsnr>> ComparedSeededFrames(const std::wstring& rendered, const std::wstring& source,
                                                         const std::string& sourceChain,
                                                         const std::vector<unsigned>& seeds, int frames, int count,
                                                         const std::wstring& work, std::string* why) {
  // Every seed's frames in one pass of the peer: it decodes both files once.
  std::vector<std::vector<int>> chosen;
  std::set<int> all;
  for (unsigned seed : seeds) {
    chosen.push_back(SeededFrames(seed, frames, count));
    all.insert(chosen.back().begin(), chosen.back().end());
  }
  const std::vector<int> together(all.begin(), all.end());
  const std::vector<FramePsnr> measured = ComparedFrames(rendered, source, sourceChain, together, work, why);
  if (measured.size() != together.size()) return {};
  std::vector<std::vector<FramePsnr>> out;
  for (const std::vector<int>& picked : chosen) {
    std::vector<FramePsnr> one;
    for (int frame : picked) {
      const auto at = std::lower_bound(together.begin(), together.end(), frame) - together.begin();
      one.push_back(measured[static_cast<size_t>(at)]);
    }
    out.push_back(std::move(one));
  }
  return out;
}

std::string ProbedVideo::Describe() const {
  return codec + " " + std::to_string(width) + "x" + std::to_string(height) + " " + rate + " " + fieldOrder + " " +
         std::to_string(frames) + " frames, interlaced " + std::to_string(interlaced) + ", top field first " +
         std::to_string(topFieldFirst);
}

std::vector<uint8_t> DecodedRgbFrame(const std::wstring& file, int frame, const std::wstring& work) {
  const std::wstring raw = work + L"decoded.rgb";
  DeleteFileW(raw.c_str());
  RunHostProgram("ffmpeg", {"-hide_banner", "-nostdin", "-v", "error", "-i", UnixPath(file), "-vf",
                            "select='eq(n," + std::to_string(frame) + ")'", "-frames:v", "1", "-f", "rawvideo",
                            "-pix_fmt", "rgb24", UnixPath(raw)},
                 work);
  std::ifstream in(raw.c_str(), std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

double RgbPsnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size() || a.empty()) return 0.0;
  double se = 0;
  for (size_t i = 0; i < a.size(); ++i) se += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
  return se == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 * double(a.size()) / se);
}

std::vector<uint8_t> RgbPixelsWithin(const std::vector<uint8_t>& rgb, int width,
                                     const std::function<bool(long x, long y)>& within) {
  std::vector<uint8_t> taken;
  const size_t rowBytes = size_t(width > 0 ? width : 0) * 3;
  for (size_t row = 0; rowBytes && (row + 1) * rowBytes <= rgb.size(); ++row)
    for (long x = 0; x < width; ++x)
      if (within(x, long(row))) {
        const auto pixel = rgb.begin() + ptrdiff_t(row * rowBytes + size_t(x) * 3);
        taken.insert(taken.end(), pixel, pixel + 3);
      }
  return taken;
}

ProbedVideo ProbeVideo(const std::wstring& file, const std::wstring& work) {
  ProbedVideo probed;
  const std::wstring output = work + L"probe.txt";
  DeleteFileW(output.c_str());
  RunHostProgram("ffprobe",
                 {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                  "stream=codec_name,width,height,r_frame_rate,field_order,nb_read_frames", "-of",
                  "default=noprint_wrappers=1", "-o", UnixPath(output), UnixPath(file)},
                 work);
  std::istringstream lines(FramePeerReadText(output));
  std::string line;
  while (std::getline(lines, line)) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "codec_name") probed.codec = value;
    else if (key == "width") probed.width = std::atoi(value.c_str());
    else if (key == "height") probed.height = std::atoi(value.c_str());
    else if (key == "r_frame_rate") probed.rate = value;
    else if (key == "field_order") probed.fieldOrder = value;
    else if (key == "nb_read_frames") probed.frames = std::atoi(value.c_str());
  }
  const std::wstring frame = work + L"probe_frame.txt";
  DeleteFileW(frame.c_str());
  RunHostProgram("ffprobe",
                 {"-v", "error", "-select_streams", "v:0", "-read_intervals", "%+#1", "-show_frames", "-show_entries",
                  "frame=interlaced_frame,top_field_first", "-of", "default=noprint_wrappers=1", "-o", UnixPath(frame),
                  UnixPath(file)},
                 work);
  std::istringstream frameLines(FramePeerReadText(frame));
  while (std::getline(frameLines, line)) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq);
    const int value = std::atoi(line.substr(eq + 1).c_str());
    if (key == "interlaced_frame" && probed.interlaced < 0) probed.interlaced = value;
    else if (key == "top_field_first" && probed.topFieldFirst < 0) probed.topFieldFirst = value;
  }
  return probed;
}

}  // namespace journey
