// A project with a 5.1 master and buses that feed it, made for the journeys
// of the surround panner from a project tavro.exe made.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace journey {

// Opens `made`, adds `buses` buses, gives it the 5.1 master and saves it as
// `saved`: each step's result, the open's first (E_FAIL alone when this
// process's host mixer did not come up).
std::vector<HRESULT> MakeSurroundBusProject(const std::wstring& made, const std::wstring& saved, int buses);

}  // namespace journey
