// Where a skin's description and images are read from during one skin load:
// a folder (its path ends with a backslash) or a zip archive. Kind 0 none,
// 1 archive, 2 folder; only an open source (1 or 2) reads anything.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/refbase.h"
#include "ui/images/dib.h"
#include "ui/images/ziparchive.h"

enum WSKYN_SOURCE_KIND : int32_t { WSKYN_SOURCE_NONE = 0, WSKYN_SOURCE_ZIP = 1, WSKYN_SOURCE_FOLDER = 2 };

class CQzWSkynSkinSource {
 public:
  CQzWSkynSkinSource() = default;
  ~CQzWSkynSkinSource() { Close(); }
  CQzWSkynSkinSource(const CQzWSkynSkinSource&) = delete;
  CQzWSkynSkinSource& operator=(const CQzWSkynSkinSource&) = delete;

  WSKYN_SOURCE_KIND Kind() const;
  bool IsOpen() const { return Kind() != WSKYN_SOURCE_NONE; }
  const wchar_t* Folder() const { return folder_; }

  // The folder, with a backslash added when missing (at most 260 characters).
  HRESULT SetFolder(const wchar_t* path);
  // Opens the archive; on failure the source is cleared and the archive's error returned.
  HRESULT OpenZip(const wchar_t* path);
  void Close();

  // The bytes of a file of the skin (an archive entry, or the file in the folder).
  HRESULT ReadFile(const wchar_t* name, std::vector<uint8_t>* bytes) const;
  // Decodes an image file of the skin; *image is emptied first. An archive entry
  // that cannot be decoded is QZSKYN_E_BADIMAGE; a folder file gives the loader's error.
  HRESULT LoadDib(const wchar_t* name, CQzPtr<CQzDib>* image) const;

 private:
  wchar_t folder_[MAX_PATH] = {};
  std::unique_ptr<CQzZipArchive> zip_;
};
