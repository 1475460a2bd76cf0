// The tests' OpenFX plug-ins (built beside the program) named to the
// programs a journey starts: OFX_PLUGIN_PATH holds their folder, or a folder
// of it, while this lives, and is cleared after.
#pragma once

#include <string>

namespace journey {

class TestOfxPlugIns {
 public:
  // `subfolder`: empty for every test plug-in, or a folder of theirs
  // ("Generators") to name only those in it.
  explicit TestOfxPlugIns(const std::wstring& subfolder = L"");
  // A folder of the journey's own (copies of some of them, with files
  // beside) named in place of theirs.
  struct Elsewhere {
    std::wstring folder;
  };
  explicit TestOfxPlugIns(const Elsewhere& other);
  // The folder the test plug-ins are built in.
  static std::wstring BuiltFolder();
  ~TestOfxPlugIns();
  TestOfxPlugIns(const TestOfxPlugIns&) = delete;
  TestOfxPlugIns& operator=(const TestOfxPlugIns&) = delete;

  const std::wstring& Folder() const { return folder_; }
  // True when the folder holds the plug-in file (for example L"invert.ofx").
  bool Holds(const std::wstring& file) const;

 private:
  std::wstring folder_;
};

}  // namespace journey
