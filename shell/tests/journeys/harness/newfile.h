// A file of a journey's own made with given bytes: a file the user keeps
// where the program may write (its bytes are read back with FileBytes of
// poolwindow.h).
#pragma once

#include <string>

namespace journey {

// Makes a new file holding `bytes`; false when one of that name is there or it cannot be written whole.
bool WriteNewFile(const std::wstring& path, const std::string& bytes);

}  // namespace journey
