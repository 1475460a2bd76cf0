// What the data CD asks of the disc library: the recorders, the basic data
// burner with its status, the disc in the drive (free blocks, blank,
// rewritable, whether what is to be burned fits), erasing and ejecting, and
// the library's own error box. Start-up installs the drive library's (disc/
// datadisclibrary.h: its image recorders and their ISO 9660 burner); until
// then the library answers that no recorder is there.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// A recorder the library opened (null: none).
typedef struct DiscRecorderTag* HDISCRECORDER;

// Burn flags.
constexpr DWORD kDiscBurnTestWrite = 0x80000000u;
constexpr DWORD kDiscBurnUnderrunProtection = 0x40000000u;
constexpr int kDiscVolumeLabelChars = 32;

struct DiscBurnParams {
  HDISCRECORDER recorder;
  DWORD flags;
  int32_t writeSpeed;
  int32_t sessions;  // 1
  wchar_t volumeLabel[kDiscVolumeLabelChars + 1];
};

// Burn phases of the status.
enum : int32_t {
  kDiscPhasePrepare = 0,
  kDiscPhaseLeadIn = 1,
  kDiscPhaseData = 2,
  kDiscPhaseLeadOut = 3,
  kDiscPhaseClose = 4,
  kDiscPhaseIdle = 6,
  kDiscPhaseFinished = 7,
};

struct DiscBurnStatus {
  int32_t phase;
  int32_t subPhase;
  uint64_t position, total;
  uint64_t bufferPosition, bufferTotal;
  HRESULT result;
};

// The library's basic data burner: the files and their names on the disc,
// then the burn, watched through its status.
struct IDiscDataBurner {
  virtual HRESULT Init(const DiscBurnParams& params) = 0;
  virtual HRESULT AddFile(const wchar_t* source, const wchar_t* discName) = 0;
  virtual HRESULT Start() = 0;
  virtual HRESULT GetStatus(DiscBurnStatus* status) = 0;
  virtual HRESULT Abort() = 0;
  virtual void Release() = 0;

 protected:
  ~IDiscDataBurner() = default;
};

// The progress window of a burn: its text, the meter (with the time left
// when the library counts in milliseconds of work) and the write buffer,
// and Cancel, which asks the user before it counts.
struct IDiscBurnProgress {
  virtual void SetText(const wchar_t* text) = 0;
  virtual void Reset() = 0;
  virtual void SetRange(uint64_t total, uint64_t bufferTotal) = 0;
  virtual void SetPosition(uint64_t position, uint64_t bufferPosition) = 0;
  // QZ_E_CANCELLED once the user asked to stop and confirmed it.
  virtual HRESULT CheckCancel() = 0;
  // Closes the window.
  virtual void Release() = 0;

 protected:
  ~IDiscBurnProgress() = default;
};

// The data CD's own progress window (dialog 176, "Burning"), for a library
// without one of its own; null when it cannot be made.
IDiscBurnProgress* DataCd_CreateOwnProgress(HWND owner, const wchar_t* text);

struct IDiscLibrary {
  // The recorders' names, for the options dialog.
  virtual std::vector<std::wstring> Recorders() = 0;
  virtual HRESULT OpenRecorder(int index, HDISCRECORDER* recorder) = 0;
  // Whether the recorder (its index) can simulate a write.
  virtual bool CanTestWrite(int index) = 0;
  virtual void CloseRecorder(HDISCRECORDER recorder) = 0;
  virtual HRESULT CreateDataBurner(IDiscDataBurner** burner) = 0;
  // The burn's progress window (null: none could be made).
  virtual IDiscBurnProgress* CreateProgress(HWND owner, const wchar_t* text, bool testWrite) = 0;
  // The disc in the drive: its free blocks of 2,048 bytes, whether it is blank and rewritable.
  virtual HRESULT FreeBlocks(HDISCRECORDER recorder, uint64_t* blocks) = 0;
  // Whether `bytes` of data fit on the disc (asking for a disc when there
  // is none); tells the user why not and answers a failure then (E_ABORT
  // for a disc too small).
  virtual HRESULT CheckCapacity(HWND owner, HDISCRECORDER recorder, uint64_t bytes) = 0;
  virtual HRESULT GetMediaInfo(HDISCRECORDER recorder, bool* rewritable) = 0;
  virtual bool IsDiscBlank(HDISCRECORDER recorder) = 0;
  virtual HRESULT Erase(HDISCRECORDER recorder, int32_t writeSpeed) = 0;
  virtual HRESULT Eject(HDISCRECORDER recorder) = 0;
  // Explains a burn's result to the user (nothing for success or a cancel).
  virtual void ShowErrorBox(HWND owner, HRESULT result, HDISCRECORDER recorder) = 0;

 protected:
  ~IDiscLibrary() = default;
};

// Installs a library (null: none, so no recorder) and
// returns the one replaced.
IDiscLibrary* DiscLibrary_Install(IDiscLibrary* library);
IDiscLibrary* DiscLibrary_Get();

// The recorder chosen last (its index), remembered for the next burn.
void DiscRecorder_Remember(int index);
HRESULT DiscRecorder_OpenLast(HDISCRECORDER* recorder);
