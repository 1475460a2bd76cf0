// A disc library of the tests in place of the one this machine lacks: one
// recorder, a disc that is blank or not and rewritable or not, and a data
// burner that goes through the burn phases, noting what the progress window
// shows at each, and copies the files it burns into a folder (the disc).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "kernel/text/qzlang.h"
#include "kernel/ui/qzerrorbox.h"
#include "render/makemovie/datacd.h"
#include "render/makemovie/disclibrary.h"

class FakeDisc : public IDiscLibrary {
 public:
  struct Burn {
    DiscBurnParams params{};
    std::vector<DataCdFile> files;
    std::vector<std::wstring> texts;  // the progress window's text at each status
  };
  FakeDisc() { previous_ = DiscLibrary_Install(this); }
  ~FakeDisc() { DiscLibrary_Install(previous_); }

  std::vector<std::wstring> Recorders() override { return {L"Test Recorder"}; }
  HRESULT OpenRecorder(int, HDISCRECORDER* recorder) override {
    *recorder = reinterpret_cast<HDISCRECORDER>(&opened);
    ++opened;
    return S_OK;
  }
  void CloseRecorder(HDISCRECORDER) override { --opened; }
  bool CanTestWrite(int) override { return canTestWrite; }
  HRESULT CreateDataBurner(IDiscDataBurner** burner) override;
  IDiscBurnProgress* CreateProgress(HWND owner, const wchar_t* text, bool) override {
    return DataCd_CreateOwnProgress(owner, text);
  }
  HRESULT FreeBlocks(HDISCRECORDER, uint64_t* blocks) override {
    *blocks = freeBlocks;
    return S_OK;
  }
  // The room as a drive reports it, refused with the data CD's own text.
  HRESULT CheckCapacity(HWND owner, HDISCRECORDER, uint64_t bytes) override {
    if ((bytes + 2047) / 2048 <= freeBlocks) return S_OK;
    QzErrorHandler_ShowText(owner, nullptr, QzGetString(nullptr, 47402), MB_OK | MB_ICONSTOP);
    return E_ABORT;
  }
  HRESULT GetMediaInfo(HDISCRECORDER, bool* r) override {
    *r = rewritable;
    return S_OK;
  }
  bool IsDiscBlank(HDISCRECORDER) override { return blank; }
  HRESULT Erase(HDISCRECORDER, int32_t) override {
    ++erases;
    return S_OK;
  }
  HRESULT Eject(HDISCRECORDER) override {
    ++ejects;
    return S_OK;
  }
  void ShowErrorBox(HWND, HRESULT result, HDISCRECORDER) override { shown.push_back(result); }

  std::vector<Burn> burns;
  std::vector<HRESULT> shown;
  std::vector<HRESULT> results;  // each burn's result in turn (S_OK when used up)
  uint64_t freeBlocks = 300000;
  bool blank = true, rewritable = false, canTestWrite = true;
  bool endless = false;  // the data phase never ends: only a cancel stops it
  int erases = 0, ejects = 0, aborts = 0, opened = 0;
  std::wstring discFolder;  // where a burn that succeeds copies its files

 private:
  IDiscLibrary* previous_ = nullptr;
};

class FakeBurner : public IDiscDataBurner {
 public:
  explicit FakeBurner(FakeDisc* disc) : disc_(disc) {}
  HRESULT Init(const DiscBurnParams& params) override {
    burn_.params = params;
    return S_OK;
  }
  HRESULT AddFile(const wchar_t* source, const wchar_t* discName) override {
    if (GetFileAttributesW(source) == INVALID_FILE_ATTRIBUTES) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    burn_.files.push_back({source, discName});
    return S_OK;
  }
  HRESULT Start() override { return S_OK; }
  HRESULT GetStatus(DiscBurnStatus* status) override {
    HWND progress = FindWindowW(L"#32770", L"Burning");
    wchar_t text[256] = L"";
    if (progress) GetDlgItemTextW(progress, 1001, text, 256);
    burn_.texts.push_back(text);
    *status = DiscBurnStatus{};
    status->total = 100;
    status->bufferTotal = 10;
    if (aborted_) {
      status->phase = kDiscPhaseFinished;
      status->result = HRESULT_FROM_WIN32(ERROR_CANCELLED);
      return S_OK;
    }
    if (disc_->endless) {
      status->phase = kDiscPhaseData;
      if (++polls_ == 3 && progress) {
        HWND cancel = GetDlgItem(progress, IDCANCEL);
        SendMessageW(cancel, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
        SendMessageW(cancel, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
      }
      return S_OK;
    }
    if (phase_ <= kDiscPhaseClose) {
      status->phase = phase_++;
      status->position = 50;
      return S_OK;
    }
    status->phase = kDiscPhaseFinished;
    const size_t index = disc_->burns.size();
    status->result = index < disc_->results.size() ? disc_->results[index] : S_OK;
    if (SUCCEEDED(status->result) && !disc_->discFolder.empty())
      for (const DataCdFile& f : burn_.files) CopyFileW(f.source.c_str(), (disc_->discFolder + f.discName).c_str(), FALSE);
    return S_OK;
  }
  HRESULT Abort() override {
    ++disc_->aborts;
    aborted_ = true;
    return S_OK;
  }
  void Release() override {
    disc_->burns.push_back(burn_);
    delete this;
  }

 private:
  virtual ~FakeBurner() = default;
  FakeDisc* disc_;
  FakeDisc::Burn burn_;
  int32_t phase_ = kDiscPhasePrepare;
  int polls_ = 0;
  bool aborted_ = false;
};

inline HRESULT FakeDisc::CreateDataBurner(IDiscDataBurner** burner) {
  *burner = new FakeBurner(this);
  return S_OK;
}
