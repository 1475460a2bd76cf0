// The program's own HRESULTs (facility 4): failures 0x8004E0xx, successes 0x0004E0xx.
#pragma once

#include <windows.h>

constexpr HRESULT QzFail(unsigned code) { return static_cast<HRESULT>(0x8004E000u | code); }
constexpr HRESULT QzSuccess(unsigned code) { return static_cast<HRESULT>(0x0004E000u | code); }

// Program-wide failures.
constexpr HRESULT QZ_E_FAIL = QzFail(0x00);            // generic failure of our own
constexpr HRESULT QZ_E_NOPROJECT = QzFail(0x01);       // no project is open
constexpr HRESULT QZ_E_SYSOBJECT = QzFail(0x03);       // a system object could not be created
constexpr HRESULT QZ_E_SAVEFAILED = QzFail(0x06);      // saving the project failed
constexpr HRESULT QZ_E_FILEMISSING = QzFail(0x07);     // file missing or slot empty
constexpr HRESULT QZ_E_SHORTRECORD = QzFail(0x08);     // short record / not a project file
constexpr HRESULT QZ_E_NOTFOUND = QzFail(0x0A);        // no such command, element or entry
constexpr HRESULT QZ_E_MALFORMED = QzFail(0x0B);       // malformed text or stream data
constexpr HRESULT QZ_E_CANCELLED = QzFail(0x0C);       // the user cancelled
constexpr HRESULT QZ_E_EMPTYNAME = QzFail(0x0D);       // empty name
constexpr HRESULT QZ_E_NOCODEC = QzFail(0x11);        // the codec a stream needs is missing
constexpr HRESULT QZ_E_OBSOLETE = QzFail(0x16);        // obsolete pre-release record
constexpr HRESULT QZ_E_THREADEXCEPTION = QzFail(0x17); // unhandled exception in a thread
constexpr HRESULT QZ_E_NOLIST = QzFail(0x1B);          // a list or queue not created
constexpr HRESULT QZ_E_NOREADER = QzFail(0x47);        // no file-format plug-in reads the file
constexpr HRESULT QZ_E_UNKNOWNSIZE = QzFail(0x83);     // a record of an unknown size
constexpr HRESULT QZ_E_NEWERVERSION = QzFail(0x89);    // a record of a newer version

// Program-wide successes.
constexpr HRESULT QZ_S_NOTRUN = QzSuccess(0x01);       // not run (disabled, busy, nothing to do)
constexpr HRESULT QZ_S_MEDIAMISSING = QzSuccess(0x02); // media are missing
constexpr HRESULT QZ_S_MEDIANOTFOUND = QzSuccess(0x03);
constexpr HRESULT QZ_S_STREAMPROPS = QzSuccess(0x07);  // stored stream properties not applied
constexpr HRESULT QZ_S_NOUSERPRESET = QzSuccess(0x09);

// A bounded text operation cut its result.
#ifndef STRSAFE_E_INSUFFICIENT_BUFFER
#define STRSAFE_E_INSUFFICIENT_BUFFER ((HRESULT)0x8007007AL)
#endif
