// Whether the program has let go of a file it wrote. A save names its file
// while it still holds it (the file is whole by then), so a file that is
// there may not open for a moment yet: a journey that reads what the program
// saved waits for this, not only for the file to be there.
#pragma once

#include <string>

namespace journey {

// The file is there and no one holds it open for writing: it opens for
// reading with only reads shared, as the project reader opens a file.
bool FileLetGo(const std::wstring& path);

}  // namespace journey
