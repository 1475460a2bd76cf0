// What a shell drag hands the frame's drop target in the tests: a CF_HDROP
// block of paths and a data object holding only it.
#pragma once

#include <windows.h>
#include <ole2.h>
#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

namespace droptest {

// A CF_HDROP block of the paths, wide or ANSI.
inline HGLOBAL MakeHDrop(const std::vector<std::wstring>& paths, bool wide = true) {
  std::vector<BYTE> names;
  for (const std::wstring& p : paths) {
    if (wide) {
      const BYTE* bytes = reinterpret_cast<const BYTE*>(p.c_str());
      // The count takes in the null that c_str() keeps after the text, so each name goes in
      // already terminated. "C:\a" gives (4 + 1) * 2 = 10 bytes.
      names.insert(names.end(), bytes, bytes + (p.size() + 1) * sizeof(wchar_t));
    } else {
      // Each wide character is cut to one byte with no code page conversion, so only plain ASCII
      // paths come through unchanged.
      std::string narrow(p.begin(), p.end());
      names.insert(names.end(), narrow.begin(), narrow.end());
      names.push_back(0);
    }
  }
  // The list ends with one more null character of the chosen width: two bytes wide, one byte ANSI.
  // An empty path list is just this null.
  for (size_t i = 0; i < (wide ? sizeof(wchar_t) : 1); ++i) names.push_back(0);
  // GHND zeroes the block, so the DROPFILES fields not set below stay 0, and makes it movable, so
  // it has to be locked before it is written.
  HGLOBAL block = GlobalAlloc(GHND, sizeof(DROPFILES) + names.size());
  auto* files = static_cast<DROPFILES*>(GlobalLock(block));
  files->pFiles = sizeof(DROPFILES);
  files->fWide = wide;
  memcpy(reinterpret_cast<BYTE*>(files) + sizeof(DROPFILES), names.data(), names.size());
  GlobalUnlock(block);
  // The caller owns the block.
  return block;
}

// The data object a shell drag hands over: CF_HDROP only.
class FileDataObject : public IDataObject {
 public:
  explicit FileDataObject(std::vector<std::wstring> paths) : paths_(std::move(paths)) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IDataObject) {
      *out = this;
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  // Only counts down and never deletes, so whoever created the object also ends its life.
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
    if (format->cfFormat != CF_HDROP || !(format->tymed & TYMED_HGLOBAL) || !hasFiles) return DV_E_FORMATETC;
    medium->tymed = TYMED_HGLOBAL;
    // Every call builds a new block. With pUnkForRelease null the receiver owns it and frees it
    // through ReleaseStgMedium.
    medium->hGlobal = MakeHDrop(paths_);
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* f) override { return f->cfFormat == CF_HDROP ? S_OK : DV_E_FORMATETC; }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
  LONG refs = 1;
  // When cleared, GetData refuses CF_HDROP while QueryGetData still accepts it.
  bool hasFiles = true;

 private:
  std::vector<std::wstring> paths_;
};

}  // namespace droptest
