// A saved project's mixer as a journey reads it: the file opened in this
// process as the program loads a project's mixer.
#pragma once

#include <functional>
#include <string>

struct QZPROJECT;

namespace journey {

// Opens the saved project with this process's host mixer up, its channel
// lists built and its stored mixer state applied, hands it to `read`, then
// closes it; false (and `read` not called) when the host mixer did not come
// up or the file did not open.
bool ReadSavedMixer(const std::wstring& path, const std::function<void(QZPROJECT* project)>& read);

}  // namespace journey
