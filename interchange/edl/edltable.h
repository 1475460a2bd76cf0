// The EDL table: the whole timeline as a text file of one quoted header line
// and one line per event, fields separated by semicolons, written in the ANSI
// code page with CR LF line ends; and reading such a file back into the
// current project in one undo step.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "kernel/vocabulary/importresults.h"

struct QZPROJECT;
struct EdlRow;
struct EdlList;

// Results of the table and the text list readers and writers.
constexpr HRESULT EDL_S_PARSEERROR = IMPORT_S_PARTIAL;  // a line did not parse: the rows before it were kept
constexpr HRESULT EDL_S_NOTHINGTOEXPORT = QZ_S_NOTRUN;
// The error detail of a line that did not parse: line #%i cannot be parsed: "%s".
constexpr UINT IDS_EDL_LINE_NOT_PARSED = 17056;
constexpr HRESULT EDL_E_LINENOTPARSED = QZ_E_MALFORMED;

constexpr int kEdlTableColumns = 30;
// Columns a row needs (through LockPitch); the channel columns may be missing.
constexpr int kEdlTableRequiredColumns = 28;

// What a long import or export asks of the job that runs it: stop when it
// says so, and take the progress in percent. Null runs to the end.
struct EdlJobControl {
  virtual bool Cancelled() = 0;
  virtual void Progress(int percent) = 0;

 protected:
  ~EdlJobControl() = default;
};

// The header line with its CR LF.
std::string EdlTable_HeaderLine();

// Writes the header and a row per event with an active take (the video bus
// track as track 0 first, then audio tracks numbered from 0 and video tracks
// from 1 with a video bus track, else from 0) through `write`, which returns
// false on a failed write. EDL_S_NOTHINGTOEXPORT with no track and no bus
// event, QZ_E_WRITEFAILED on a failed write, QZ_E_CANCELLED when the job stops.
typedef bool (*EdlWriteFn)(void* context, const char* bytes, size_t count);
HRESULT EdlTable_Export(QZPROJECT* project, EdlWriteFn write, void* context, EdlJobControl* job);
// The same into a file made (or overwritten) at the path: QZ_E_FILEMISSING
// when it cannot be made.
HRESULT EdlTable_ExportFile(QZPROJECT* project, const wchar_t* path, EdlJobControl* job);

// Parses one row line into the row: false when it holds fewer than the
// required columns.
bool EdlTable_ParseRowText(const std::wstring& line, EdlRow* row);

// Reads a whole table from its bytes into the project: the unlocked events go
// and every row becomes an event, all in one undo step named after the file.
// S_OK, 1 for an empty file, EDL_S_PARSEERROR at a bad line (with the line's
// error detail; the rows before it stay), QZ_E_CANCELLED (the project as it was).
HRESULT EdlTable_Read(QZPROJECT* project, const char* bytes, size_t size, const wchar_t* fileName, EdlJobControl* job);
// The reading alone, touching no project (an import job's worker): the rows
// up to the first line that does not parse. Returns the list's result.
HRESULT EdlTable_Parse(const char* bytes, size_t size, EdlList* list, EdlJobControl* job);
