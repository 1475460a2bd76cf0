// CD extraction's items, names and rips on the image recorders' discs.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "disc/drivelib/cdafile.h"
#include "disc/drivelib/daex.h"
#include "disc/drivelib/imagerecorder.h"
#include "disc/drivelib/wholefile.h"
#include "kernel/vocabulary/discresults.h"

namespace {

// Makes rip items and writes an item's audio into a WAV file. Items come from the block's picked
// tracks or from a CD track file matched against the discs in the drives; either way the drive,
// sector range and index points are copied in, so a rip needs only the item. The title tag set
// there also feeds the automatic name. A rip builds its trailing chunks first, because the header
// in front of the samples already states their size, then writes header, samples and trailing
// chunks in one pass.
constexpr int64_t kSectorBytes = 2352;
// 2,352 bytes at four bytes a stereo sample; 75 such sectors make the 44,100 samples of a second.
constexpr int64_t kSamplesPerSector = 588;
constexpr uint32_t kSampleRate = 44100;
constexpr uint16_t kPcmFormat = 1;
constexpr uint16_t kChannels = 2;
constexpr uint16_t kBitsPerSample = 16;
constexpr int64_t kSectorsPerRead = 75 * 10;  // ten seconds of audio a read
constexpr int kMostNameTries = 999;
// Appended to the full target path, so the unfinished file lies in the target's folder.
constexpr wchar_t kRippingSuffix[] = L".ripping~";

void Put16(std::string& out, uint16_t v) { out += char(v & 0xFF), out += char(v >> 8); }
void Put32(std::string& out, uint32_t v) { Put16(out, uint16_t(v)), Put16(out, uint16_t(v >> 16)); }
void PutCode(std::string& out, uint32_t code) { Put32(out, code); }

// The size field leaves out the padding byte that keeps chunks on even offsets: a 5-byte body is
// stored with size 5 but takes 8 + 5 + 1 = 14 bytes.
std::string Chunk(uint32_t code, const std::string& body) {
  std::string out;
  PutCode(out, code);
  Put32(out, static_cast<uint32_t>(body.size()));
  out += body;
  if (body.size() % 2) out += '\0';
  return out;
}

// Converts to the system's ANSI code page. The first call returns the length with its terminator,
// which the resize cuts off again; a failed conversion gives an empty string.
std::string Ansi(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(size_t(n > 0 ? n : 1), '\0');
  if (n > 0) WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, out.data(), n, nullptr, nullptr);
  out.resize(std::strlen(out.c_str()));
  return out;
}

// The INFO list of the tag items, and the regions of the index points
// ('cue ' points with their lengths as 'ltxt' items of an 'adtl' list).
std::string TrailingChunks(const QzDaexItem& item) {
  std::string out;
  std::string info;
  for (const auto& [code, text] : item.summary)
    if (!text.empty()) info += Chunk(code, Ansi(text) + '\0');
  if (!info.empty()) out += Chunk(QzFourCC('L', 'I', 'S', 'T'), "INFO" + info);
  if (!(item.flags & kDaexItemWriteRegions) || item.indexSectors.empty()) return out;
  // The track's start is the first region; each region runs to the next point and the last to the
  // track's end.
  std::vector<int64_t> starts{item.startSector};
  for (int64_t s : item.indexSectors) starts.push_back(s);
  std::string cue, adtl;
  Put32(cue, static_cast<uint32_t>(starts.size()));
  for (size_t i = 0; i < starts.size(); ++i) {
    const uint32_t id = static_cast<uint32_t>(i + 1);
    // Positions count samples from the start of the file's data, not of the disc: an index 750
    // sectors after the track's start lies at 750 * 588 = 441,000.
    const uint32_t at = static_cast<uint32_t>((starts[i] - item.startSector) * kSamplesPerSector);
    // The points must ascend and lie within the track, since the lengths are stored unsigned.
    const int64_t end = i + 1 < starts.size() ? starts[i + 1] : item.startSector + item.sectors;
    Put32(cue, id);
    Put32(cue, at);
    PutCode(cue, QzFourCC('d', 'a', 't', 'a'));
    Put32(cue, 0);
    Put32(cue, 0);
    Put32(cue, at);
    std::string ltxt;
    // The id ties this length and the label below to their cue point.
    Put32(ltxt, id);
    Put32(ltxt, static_cast<uint32_t>((end - starts[i]) * kSamplesPerSector));
    PutCode(ltxt, QzFourCC('r', 'g', 'n', ' '));
    Put16(ltxt, 0), Put16(ltxt, 0), Put16(ltxt, 0), Put16(ltxt, 0);
    adtl += Chunk(QzFourCC('l', 't', 'x', 't'), ltxt);
    char name[32];
    // Numbering starts with the track's own start as "Index 01", so the first entry of
    // indexSectors becomes "Index 02".
    std::snprintf(name, sizeof(name), "Index %02d", int(i + 1));
    std::string labl;
    Put32(labl, id);
    labl += name;
    labl += '\0';
    adtl += Chunk(QzFourCC('l', 'a', 'b', 'l'), labl);
  }
  out += Chunk(QzFourCC('c', 'u', 'e', ' '), cue);
  out += Chunk(QzFourCC('L', 'I', 'S', 'T'), "adtl" + adtl);
  return out;
}

std::string WaveHeader(uint32_t dataBytes, uint32_t trailingBytes) {
  std::string out;
  PutCode(out, QzFourCC('R', 'I', 'F', 'F'));
  // The RIFF size counts everything after its own field: "WAVE", the format chunk with its header,
  // the data chunk's header, the samples and the trailing chunks. Without trailing chunks that is
  // the data plus 36.
  Put32(out, 4 + 8 + 16 + 8 + dataBytes + trailingBytes);
  PutCode(out, QzFourCC('W', 'A', 'V', 'E'));
  PutCode(out, QzFourCC('f', 'm', 't', ' '));
  Put32(out, 16);
  Put16(out, kPcmFormat);
  Put16(out, kChannels);
  Put32(out, kSampleRate);
  Put32(out, kSampleRate * kChannels * kBitsPerSample / 8);
  Put16(out, kChannels * kBitsPerSample / 8);
  Put16(out, kBitsPerSample);
  PutCode(out, QzFourCC('d', 'a', 't', 'a'));
  Put32(out, dataBytes);
  return out;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Characters a file name cannot hold become spaces.
std::wstring FileNamePart(const std::wstring& text) {
  std::wstring out;
  // "Why? A/B..." becomes "Why  A B": trailing dots and spaces go too, as Windows does not keep
  // them at a name's end. A title of nothing else comes out empty.
  for (wchar_t ch : text) out += (ch < 0x20 || std::wcschr(L"\\/:*?\"<>|", ch)) ? L' ' : ch;
  while (!out.empty() && (out.back() == L' ' || out.back() == L'.')) out.pop_back();
  return out;
}

}  // namespace

// Only the disc and the picks are dropped; the drive, speed and other settings stay for the next
// dialog.
void QzDAEX_ReleaseParams(QzDaexParams* params) {
  if (!params) return;
  params->toc = CdToc{};
  params->chosenTracks.clear();
}

HRESULT QzDAEX_MakeRipList(const QzDaexParams& params, std::vector<QzDaexItem>* list) {
  if (!list) return E_POINTER;
  list->clear();
  for (const CdTocTrack& t : params.toc.tracks) {
    // Walking the disc's tracks gives the disc's order whatever the order of the picks; a number
    // picked twice yields one item, and one the disc lacks yields none.
    if (std::find(params.chosenTracks.begin(), params.chosenTracks.end(), t.number) == params.chosenTracks.end())
      continue;
    QzDaexItem item;
    item.readMode = params.readMode;
    item.discId = params.toc.discId;
    item.drive = params.drive;
    item.track = t.number;
    item.startSector = t.startSector;
    item.sectors = t.sectors;
    item.indexSectors = t.indexSectors;
    item.title = t.title;
    if (!t.title.empty()) QzDAEX_SetSumyItem(&item, kTagTitle, t.title.c_str());
    list->push_back(std::move(item));
  }
  return S_OK;
}

HRESULT QzDAEX_SetSumyItem(QzDaexItem* item, uint32_t code, const wchar_t* text) {
  if (!item) return E_POINTER;
  auto& summary = item->summary;
  // Erasing first keeps a code from appearing twice. The text must not point into this item's own
  // summary, because it is copied only after the erase.
  summary.erase(std::remove_if(summary.begin(), summary.end(), [&](const auto& e) { return e.first == code; }),
                summary.end());
  if (text && text[0]) summary.emplace_back(code, text);
  return S_OK;
}

// The pointer belongs to the item and holds only until its summary changes; null means the tag is
// not set.
const wchar_t* QzDAEX_GetSumyItem(const QzDaexItem* item, uint32_t code) {
  if (!item) return nullptr;
  for (const auto& [c, text] : item->summary)
    if (c == code) return text.c_str();
  return nullptr;
}

HRESULT QzDAEX_AutoName(wchar_t* out, int size, const QzDaexItem* item, const wchar_t* folder, const wchar_t* ext,
                        int extChars) {
  if (!out || size <= 0 || !item || !folder || !ext) return E_POINTER;
  out[0] = 0;
  wchar_t number[16];
  _snwprintf(number, 16, L"%02d", item->track);
  number[15] = 0;
  const wchar_t* title = QzDAEX_GetSumyItem(item, kTagTitle);
  const std::wstring titlePart = FileNamePart(title ? title : L"");
  // Track 3 titled "Intro" gives "03 Intro", without a title "Track 03".
  const std::wstring base = titlePart.empty() ? L"Track " + std::wstring(number) : std::wstring(number) + L" " + titlePart;
  std::wstring dir = folder;
  if (!dir.empty() && dir.back() != L'\\' && dir.back() != L'/') dir += L'\\';
  // The extension brings its own dot; ".wave" with extChars 4 is cut to ".wav", and a negative
  // count leaves none.
  const std::wstring extension(ext, std::min<size_t>(std::wcslen(ext), size_t(std::max(extChars, 0))));
  // The first try is the plain name, then " (2)" and so on up to " (999)".
  for (int n = 1; n <= kMostNameTries; ++n) {
    wchar_t suffix[16] = L"";
    if (n > 1) _snwprintf(suffix, 16, L" (%d)", n), suffix[15] = 0;
    const std::wstring path = dir + base + suffix + extension;
    if (Exists(path)) continue;
    // A path that does not fit with its terminator is refused rather than cut, and the output
    // stays empty.
    if (path.size() + 1 > size_t(size)) return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
    lstrcpynW(out, path.c_str(), size);
    return S_OK;
  }
  return HRESULT_FROM_WIN32(ERROR_FILE_EXISTS);
}

HRESULT QzDAEX_InitItemFromCDAFile(QzDaexItem* item, const wchar_t* path) {
  if (!item || !path) return E_POINTER;
  CdaTrackFile file;
  HRESULT hr = CdaFile_Read(path, &file);
  if (FAILED(hr)) return hr;
  for (const ImageRecorder& drive : ImageRecorder_List()) {
    CdToc toc;
    // A drive that cannot be read is passed over, so one empty drive does not end the search.
    if (FAILED(ImageRecorder_ReadToc(drive.folder, &toc)) || toc.discId != file.discId) continue;
    const CdTocTrack* t = CdToc_Track(toc, file.track);
    // The start sector must agree as well, so a disc that merely shares the id is not taken.
    if (!t || t->startSector != int64_t(file.startSector)) continue;
    // Flags, read mode and other tags keep what the caller set.
    item->discId = toc.discId;
    item->drive = drive.folder;
    item->track = t->number;
    item->startSector = t->startSector;
    item->sectors = t->sectors;
    item->indexSectors = t->indexSectors;
    item->title = t->title;
    if (!t->title.empty()) QzDAEX_SetSumyItem(item, kTagTitle, t->title.c_str());
    return S_OK;
  }
  return kDiscE_NoMedium;
}

HRESULT QzDAEX_RipItemToWav(HWND owner, const QzDaexItem* item, const wchar_t* path) {
  (void)owner;
  if (!item || !path || !path[0]) return E_POINTER;
  if (item->sectors <= 0) return E_INVALIDARG;
  const int64_t dataBytes = item->sectors * kSectorBytes;
  const std::string trailing = TrailingChunks(*item);
  if (dataBytes + int64_t(trailing.size()) > int64_t(0xFFFFFFF0u)) return E_INVALIDARG;
  WholeFile out(std::wstring(path) + kRippingSuffix);
  if (!out.Create()) return HRESULT_FROM_WIN32(GetLastError());
  const std::string header = WaveHeader(static_cast<uint32_t>(dataBytes), static_cast<uint32_t>(trailing.size()));
  HRESULT hr = out.Write(header.data(), header.size());
  std::vector<uint8_t> buffer(size_t(kSectorsPerRead * kSectorBytes));
  // 1,600 sectors are read as 750, 750 and 100; the first failed read or write ends the loop.
  for (int64_t done = 0; SUCCEEDED(hr) && done < item->sectors;) {
    const int64_t count = std::min(kSectorsPerRead, item->sectors - done);
    hr = ImageRecorder_ReadSectors(item->drive, item->startSector + done, count, buffer.data());
    if (SUCCEEDED(hr)) hr = out.Write(buffer.data(), size_t(count * kSectorBytes));
    done += count;
  }
  // No padding is needed before these chunks, because whole sectors of 2,352 bytes always end on
  // an even offset.
  if (SUCCEEDED(hr)) hr = out.Write(trailing.data(), trailing.size());
  // The target's name is asked for only after every write succeeded.
  return SUCCEEDED(hr) ? out.Keep(path) : hr;
}
