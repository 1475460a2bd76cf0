// Results of the media records, lists and their persistence.
#pragma once

#include "kernel/qzresult.h"

constexpr HRESULT QZ_E_WRONGSTREAMTYPE = QzFail(0x00);    // a typed stream asked of another type
constexpr HRESULT QZ_E_MEDIABUSY = QzFail(0x05);          // a stream is playing, held or analysed
constexpr HRESULT QZ_E_MEDIAOPEN = QzFail(0x07);          // the media file could not be opened
constexpr HRESULT QZ_E_SHORTHEADER = QzFail(0x08);        // fewer header bytes than the header size
constexpr HRESULT QZ_E_MEDIANOTFOUND = QzFail(0x0A);      // file, entry or item not found
constexpr HRESULT QZ_E_STREAMSCHANGED = QzFail(0x0B);     // number or types of streams changed
constexpr HRESULT QZ_E_CODECMISSING = QzFail(0x11);       // no codec for the stream
constexpr HRESULT QZ_E_UNKNOWNFORMAT = QzFail(0x35);      // unknown or damaged format
constexpr HRESULT QZ_E_SHORTREAD = QzFail(0x38);          // the stream ended inside an item
constexpr HRESULT QZ_E_BUFFERTOOSMALL = QzFail(0x3C);     // the caller's buffer is too small
constexpr HRESULT QZ_E_HEADERSIZE = QzFail(0x83);         // a record header of an unknown size
constexpr HRESULT QZ_E_ITEMSKIPPED = QzFail(0x84);        // an effect or region could not be read
constexpr HRESULT QZ_E_DUPLICATEKEY = QzFail(0xA9);       // the key is listed already
constexpr HRESULT QZ_E_MEDIAHELD = QzFail(0xAA);          // held exclusively elsewhere
constexpr HRESULT QZ_E_BADITEMHEADER = QzFail(0xB0);      // item header size or version wrong

constexpr HRESULT QZ_S_NOPROXYINTERFACE = QzSuccess(0x01);  // the stream offers no audio proxy
constexpr HRESULT QZ_S_SOMEOFFLINE = QzSuccess(0x02);       // some media stayed offline
constexpr HRESULT QZ_S_MEDIAOFFLINE = QzSuccess(0x03);      // the record read is offline
constexpr HRESULT QZ_S_STREAMSFAILED = QzSuccess(0x08);     // some streams could not be opened
