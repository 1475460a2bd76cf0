// The link file a render leaves beside its output, and the media a saved
// project holds: what the Edit Source Project journeys set up and read back.
#pragma once

#include <string>
#include <vector>

namespace journey {

// Writes the link side file beside `media` that names `project`, as a render
// with its project's path leaves it; false when it cannot be written.
bool WriteProjectLinkBeside(const std::wstring& media, const std::wstring& project);
// The file names (without folders) of a saved project's media, empty when it
// does not open.
std::vector<std::wstring> SavedProjectMediaNames(const std::wstring& path);

}  // namespace journey
