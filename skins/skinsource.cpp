/*
 * Reads a skin's files by name from either a zip archive or a folder. Kind decides at each call
 * which of the two serves ReadFile and LoadDib, from whether an archive is held or a folder path
 * is set. Close empties both, and reads then fail with QZSKYN_E_SOURCECLOSED.
 */
#include "skins/skinsource.h"

#include <new>

#include "kernel/vocabulary/results.h"
#include "ui/images/dibwic.h"
#include "ui/images/dibzip.h"

WSKYN_SOURCE_KIND CQzWSkynSkinSource::Kind() const {
  // An open archive takes precedence over a folder path.
  if (zip_) return WSKYN_SOURCE_ZIP;
  return folder_[0] ? WSKYN_SOURCE_FOLDER : WSKYN_SOURCE_NONE;
}

HRESULT CQzWSkynSkinSource::SetFolder(const wchar_t* path) {
  if (!path) return E_POINTER;
  lstrcpynW(folder_, path, MAX_PATH);
  const int length = lstrlenW(folder_);
  if (length > 0 && folder_[length - 1] != L'\\' && folder_[length - 1] != L'/') {
    // The backslash and the terminator must both fit: 258 characters put them at indexes 258 and
    // 259, while 259 characters fail and leave the folder empty.
    if (length + 1 >= MAX_PATH) {
      folder_[0] = 0;
      return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    }
    folder_[length] = L'\\';
    folder_[length + 1] = 0;
  }
  return S_OK;
}

HRESULT CQzWSkynSkinSource::OpenZip(const wchar_t* path) {
  // Closing comes before the checks, so any failure leaves the source closed. The new archive is
  // kept only once it has opened.
  Close();
  if (!path) return E_POINTER;
  auto archive = std::unique_ptr<CQzZipArchive>(new (std::nothrow) CQzZipArchive());
  if (!archive) return E_OUTOFMEMORY;
  const HRESULT hr = archive->OpenFile(path);
  if (FAILED(hr)) return hr;
  zip_ = std::move(archive);
  return S_OK;
}

void CQzWSkynSkinSource::Close() {
  if (zip_) zip_->Close();
  zip_.reset();
  folder_[0] = 0;
}

HRESULT CQzWSkynSkinSource::ReadFile(const wchar_t* name, std::vector<uint8_t>* bytes) const {
  if (!name || !bytes) return E_POINTER;
  bytes->clear();
  switch (Kind()) {
    case WSKYN_SOURCE_ZIP: return zip_->Extract(name, bytes);
    case WSKYN_SOURCE_FOLDER: {
      wchar_t path[2 * MAX_PATH];
      lstrcpynW(path, folder_, 2 * MAX_PATH);
      // Folder and name together may have at most 519 characters, which leaves room for the
      // terminator.
      if (lstrlenW(path) + lstrlenW(name) >= 2 * MAX_PATH) return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
      lstrcatW(path, name);
      HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
      if (file == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(GetLastError());
      LARGE_INTEGER size{};
      HRESULT hr = GetFileSizeEx(file, &size) ? S_OK : HRESULT_FROM_WIN32(GetLastError());
      // Files over 1 GiB are refused before memory is reserved, which also keeps the size within
      // the DWORD that the read takes.
      if (SUCCEEDED(hr) && size.QuadPart > 0x40000000) hr = E_OUTOFMEMORY;
      if (SUCCEEDED(hr)) {
        bytes->resize(static_cast<size_t>(size.QuadPart));
        DWORD read = 0;
        // An empty file succeeds without a read. A short read counts as an error, and the buffer
        // is then cleared so that no partial content gets out.
        if (!bytes->empty() && (!::ReadFile(file, bytes->data(), static_cast<DWORD>(bytes->size()), &read, nullptr) ||
                                read != bytes->size()))
          hr = HRESULT_FROM_WIN32(ERROR_READ_FAULT);
      }
      CloseHandle(file);
      if (FAILED(hr)) bytes->clear();
      return hr;
    }
    default: return QZSKYN_E_SOURCECLOSED;
  }
}

HRESULT CQzWSkynSkinSource::LoadDib(const wchar_t* name, CQzPtr<CQzDib>* image) const {
  if (!image) return E_POINTER;
  *image = nullptr;
  if (!name) return E_POINTER;
  switch (Kind()) {
    case WSKYN_SOURCE_ZIP: {
      const HRESULT hr = QzDib_LoadFromZip(zip_.get(), image, name);
      // Success without an image is treated as a failure too, so S_OK always comes with an image.
      if (FAILED(hr) || !image->Get()) {
        *image = nullptr;
        return QZSKYN_E_BADIMAGE;
      }
      return hr;
    }
    case WSKYN_SOURCE_FOLDER: {
      wchar_t path[2 * MAX_PATH];
      lstrcpynW(path, folder_, 2 * MAX_PATH);
      if (lstrlenW(path) + lstrlenW(name) >= 2 * MAX_PATH) return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
      lstrcatW(path, name);
      const HRESULT hr = QzLoadDibFromDisk(path, image);
      if (FAILED(hr)) *image = nullptr;
      return hr;
    }
    default: return QZSKYN_E_SOURCECLOSED;
  }
}
