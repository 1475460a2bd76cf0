/*
 * Writes the drive page as plain text, one block for each drive, with lines ending in CR LF as a
 * multiline edit control needs. The disc state is read from the drive's folder while the text is
 * built, so the page is a snapshot and does not follow later disc changes.
 */
#include "shell/frame/aboutdrives.h"

#include <cstdio>

namespace {

constexpr wchar_t kHeading[] = L"CD and DVD drives found by the drive library (the program's image recorders):";
constexpr wchar_t kNoDrives[] = L"The drive library found no CD or DVD drive.";
constexpr wchar_t kRecorderKind[] = L"    Kind: CD recorder (CD-R, CD-RW), simulated: its disc is a folder";
constexpr wchar_t kSectorsUnknown[] = L"capacity not reported";
// A CD plays 75 sectors a second.
constexpr int kSectorsPerMinute = 75 * 60;

std::wstring DiscLine(const ImageRecorderState& state) {
  if (state.disc == ImageDisc::kNone) return L"    Disc: none inserted";
  std::wstring line = L"    Disc: ";
  line += state.blank ? L"blank " : L"written ";
  line += state.disc == ImageDisc::kCdRw ? L"CD-RW" : L"CD-R";
  if (state.sectors == kImageRecorderUnknownSectors) return line + L", " + kSectorsUnknown;
  wchar_t size[96];
  // Whole minutes, rounded down after adding one sector: 359999 sectors give 360000 / 4500 = 80
  // minutes.
  _snwprintf(size, 96, L", %lld sectors (%lld minutes)", static_cast<long long>(state.sectors),
             static_cast<long long>((state.sectors + 1) / kSectorsPerMinute));
  // _snwprintf writes no terminator when the text fills the buffer.
  size[95] = 0;
  return line + size;
}

}  // namespace

std::wstring AboutBox_DrivesTextOf(const std::vector<ImageRecorder>& drives) {
  if (drives.empty()) return kNoDrives;
  std::wstring text = kHeading;
  for (const ImageRecorder& drive : drives) {
    text += L"\r\n\r\n" + drive.name + L"\r\n" + kRecorderKind + L"\r\n    Folder: " + drive.folder + L"\r\n" +
            DiscLine(ImageRecorder_ReadState(drive.folder));
  }
  return text;
}

std::wstring AboutBox_DrivesText() { return AboutBox_DrivesTextOf(ImageRecorder_List()); }
