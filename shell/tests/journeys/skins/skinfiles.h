// What the skin journeys share: the skins folder beside the program, the
// framework preference file that names the skin, a stored zip archive of a
// skin, and the frame's picture as the program reads it back.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {

// "skins\" beside the program.
std::wstring SkinsFolder();
// The program's per-user settings folder.
std::wstring SettingsFolder();
bool WriteBytes(const std::wstring& path, const std::string& bytes);
// A 24-bit bitmap file of one colour (0xRRGGBB), width by height.
bool WriteSolidBitmap(const std::wstring& path, int width, int height, uint32_t rgb);
// A skin folder of that name in the skins folder, holding the description as
// its Skyns.xml; false when it could not be written.
bool WriteSkinFolder(const std::wstring& name, const std::string& description);
void RemoveSkinFolder(const std::wstring& name);
std::string ReadBytes(const std::wstring& path, bool* found);
// A zip archive of stored entries (name, bytes), as any zip writer makes it; of one entry.
std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& entries);
std::string StoredZip(const std::string& name, const std::string& data);

// The framework preference file of the journey's runs, put back as it was.
class SkinPreference {
 public:
  SkinPreference();
  ~SkinPreference();
  // Names the skin, with the load errors shown or not.
  bool Name(const std::string& skin, bool showErrors = true);

 private:
  std::wstring path_;
  bool had_ = false;
  std::string old_;
};

struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB
  // The status bar, whose texts (the program's messages, the record time
  // that follows the free disk space) change from run to run; left out of
  // the comparisons.
  RECT changing{};
  bool operator==(const Picture& other) const;
  // How many pixels (outside the changing part) have the colour.
  size_t Count(uint32_t colour) const;
};

// Where two pictures differ (outside the changing part), for a failure's message.
std::string Differences(const Picture& a, const Picture& b);
// What the frame's window shows, read strip by strip, with the status bar as its changing part.
bool AskFramePicture(RunningProgram& program, Picture* picture);
// What another window of the program (a dialog, a page) shows in its client area.
bool AskWindowPicture(RunningProgram& program, HWND window, Picture* picture);
// Repaints the frame and reads it until two reads in a row agree.
bool SettledFramePicture(RunningProgram& program, Picture* picture);

// The pixels of a colour inside a rectangle of a picture, the box around them
// (empty when there are none) and a rectangle's area.
size_t CountIn(const Picture& p, const RECT& r, uint32_t rgb);
RECT BoxIn(const Picture& p, const RECT& r, uint32_t rgb);
long Area(const RECT& r);
// The mouse at a point of a window (client coordinates), with a button flag.
void MouseOnWindow(RunningProgram& program, HWND window, POINT at, DWORD flags);
// Reads the window until it shows what `shows` accepts (or the step's time is up).
bool ReadWindowUntil(RunningProgram& program, HWND window, const std::function<bool(const Picture&)>& shows,
                     Picture* picture);

// Reads the window until two reads in a row agree and, when `skinned`, `shows` accepts the picture.
bool SettledWindowPicture(RunningProgram& program, HWND window, bool skinned,
                          const std::function<bool(const Picture&)>& shows, Picture* picture);
// A skin journey's two runs: without a skin, then with the skin of that name
// (its folder written from the description and removed after).
void DriveWithoutAndWithSkin(const std::wstring& name, const std::string& description,
                             const std::function<void(bool skinned)>& drive);

uint32_t Rgb(int red, int green, int blue);
uint32_t SystemColour(int index);
// What the skin's problem dialog says: its texts (title, message, buttons)
// and the lines of its error log's list.
std::wstring SkinProblemsText(const RunningProgram& program, HWND dialog);

}  // namespace journey
