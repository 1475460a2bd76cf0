// The take journeys' project: the one tavro.exe made of two clips (two
// events on its video track) with its first event holding three takes.
#pragma once

#include <functional>
#include <string>

struct QZEVENT;

namespace journey {

// Opens `made`, gives its first event the second clip and the first again as
// further takes (the first clip, the second, the first), does `more` to that
// event and saves the project as `saved`; a step that fails fails the journey
// (gtest's assertions: call it under ASSERT_NO_FATAL_FAILURE).
void SaveFirstEventWithThreeTakes(const std::wstring& made, const std::wstring& saved,
                                  const std::function<void(QZEVENT* first)>& more);

}  // namespace journey
