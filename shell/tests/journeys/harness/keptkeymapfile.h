// The program's active key map file (keyboard.ini in the user's application
// data) while a journey writes one of its own: the file there before, or
// none, is put back when this goes.
#pragma once

#include <string>

namespace journey {

class KeptKeyMapFile {
 public:
  KeptKeyMapFile();
  ~KeptKeyMapFile();
  KeptKeyMapFile(const KeptKeyMapFile&) = delete;
  KeptKeyMapFile& operator=(const KeptKeyMapFile&) = delete;
  bool Write(const std::string& bytes) const;

 private:
  bool Read(std::string* bytes) const;
  std::wstring path_;
  bool had_ = false;
  std::string old_;
};

}  // namespace journey
