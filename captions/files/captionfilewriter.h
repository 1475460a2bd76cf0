// The writer of SCC files ("Scenarist_SCC V1.0") and of the program's XCC
// form ("Ulvo_Tavro_XCC_V1.0"), which adds CEA-708 lines: one caption data
// record a line, after an empty line, as a time code and its bytes in hex.
// The form follows the file name (".xcc" in any case gives XCC). Lines end
// with CR LF. One writer takes records from one caller at a time.
#pragma once

#include <windows.h>

#include <cstdint>

#include "captions/cc608/captionrecordcallback.h"

namespace CCLib {

class CaptionFileWriter {
 public:
  CaptionFileWriter() = default;
  ~CaptionFileWriter();
  CaptionFileWriter(const CaptionFileWriter&) = delete;
  CaptionFileWriter& operator=(const CaptionFileWriter&) = delete;

  // Taken only above kCaptionLowestFrameRate; 30000/1001 until set.
  void SetFrameRate(double rate);
  // Creates the file (replacing one that exists, shared for reading), the
  // form chosen by its name; closes a file still open first. E_INVALIDARG
  // for a null path, E_FAIL when it cannot be created.
  HRESULT Open(const wchar_t* path);
  // The same with the form given: XCC when `xcc`, whatever the name.
  HRESULT OpenAs(const wchar_t* path, bool xcc);
  // Appends one record: E_FAIL when no file is open; E_INVALIDARG for a null
  // record and for a CEA-708 record in SCC form; E_UNEXPECTED for a CEA-608
  // record of fewer than two bytes, an empty CEA-708 record, or a code whose
  // parameters pass the data's end. Records of T1-T4 and XDS are skipped
  // (S_OK). A failed write reports its Win32 error.
  HRESULT WriteRecord(const CaptionData* record);
  // Flushes and closes the file: the result of closing, S_OK when none was open.
  HRESULT Close();

  bool IsScc() const { return scc_; }
  int32_t RecordsWritten() const { return written_; }

  // The segmenter's record receiver for a side file: writes each CEA-608
  // record through the writer `user` (when given) and frees every record.
  // A failed write is returned, so that the side file is not kept as whole.
  static HRESULT SideFileCallback(CaptionData* record, void* user);

 private:
  HRESULT Put(const char* text, size_t size);

  HANDLE file_ = INVALID_HANDLE_VALUE;
  int32_t written_ = 0;
  double rate_ = kCc608DefaultFrameRate;
  bool scc_ = true;
};

}  // namespace CCLib
