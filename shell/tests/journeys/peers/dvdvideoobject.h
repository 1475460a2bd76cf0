// A rendered DVD video object walked pack by pack and read through the disc
// library's navigation packet readers: 2,048-byte packs at the DVD's mux
// rate, a navigation pack at the head of every unit and one unit for each
// group of pictures, the unit's first video packet opening its group with
// the time its navigation pack names, and the packs' addresses, unit ends,
// times and next and previous pointers right.
#pragma once

#include <string>

namespace journey {

// "" when all holds, else what differs; `frames` as ffprobe counts them.
std::string CheckDvdVideoObject(const std::wstring& file, int frames, int groupLength, double frameRate);

}  // namespace journey
