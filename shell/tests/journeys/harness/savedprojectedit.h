// A saved project changed before a journey starts on it: opened from its
// file, changed by the journey's own edit and saved over the file again, as
// the journeys make the tracks, events and envelopes they work on.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

struct QZEVENT;
struct QZPROJECT;

namespace journey {

// The project at `path` opened, `edit` run on it and, when it succeeds,
// saved to `path` again; the open's, the edit's or the save's failure
// otherwise (the file then stays as it was).
HRESULT EditSavedProject(const std::wstring& path, const std::function<HRESULT(QZPROJECT* project)>& edit);

// The first event of the project's first video track that has one, or null.
QZEVENT* FirstVideoEvent(QZPROJECT* project);

}  // namespace journey
