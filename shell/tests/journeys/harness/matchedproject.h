// A project in the format of the user's own clip, made by the program as a
// user makes it: the clip opened, File > Properties, the Video page's Match
// Media Settings with the clip, OK, and the project saved.
#pragma once

#include <string>

namespace journey {

// The format a saved project's active video context holds.
struct SavedFormat {
  bool read = false;
  int width = 0, height = 0, fieldOrder = -1;
  double frameRate = 0, pixelAspect = 0;
  std::string Describe() const;
};
SavedFormat ReadSavedFormat(const std::wstring& project);

// The project file for the clip (in the journey media), made once per clip
// for this run in a folder of its own. Empty, with `failure` said, when a
// step went wrong or the saved project is not `width` x `height`.
std::wstring MatchedProject(const std::wstring& clip, int width, int height, std::string* failure);

}  // namespace journey
