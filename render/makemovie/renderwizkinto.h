// The wizard's handheld device page: the removable drives that hold the
// device or its memory card, the movie names the device's player expects on
// them, and the thumbnail written beside a movie.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// The drives the page looks at: the system's, or a test's in their place.
struct IRenderWizDrives {
  // The drive roots ("E:" and the like) in order.
  virtual std::vector<std::wstring> Roots() = 0;
  virtual UINT Type(const std::wstring& root) = 0;
  // Whether the drive's free space can be read and is above 0 (no critical-error boxes).
  virtual bool HasFreeSpace(const std::wstring& root) = 0;

 protected:
  ~IRenderWizDrives() = default;
};
// Installs the drives (null: the system's) and returns the ones replaced.
IRenderWizDrives* RenderWizKinto_InstallDrives(IRenderWizDrives* drives);

// The paths a movie can be rendered to on the devices found, in order: the
// device's VIDEO folder, the next movie name in each movie folder and a new
// movie folder. Empty when no device or card is there.
std::vector<std::wstring> RenderWizKinto_ScanPaths();
// The next movie name of one movie folder of MP_ROOT ("100ANV01" ...)
// appended to `paths`; counts the folder and keeps the highest number. False
// when the folder's search ended with an error other than the end of the files.
bool RenderWizKinto_AddNextMovieName(const std::wstring& mpRoot, const std::wstring& entry,
                                     std::vector<std::wstring>* paths, int* count, int* highest);
// A folder named VIDEO right under a device's drive root.
bool RenderWizKinto_IsVideoFolder(const std::wstring& folder);
// The thumbnail of a movie on the device: ".JPG" in the VIDEO folder, else ".THM".
std::wstring RenderWizKinto_ThumbnailPath(const std::wstring& moviePath);
