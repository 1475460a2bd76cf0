// The system layer's header writers, the other half of systemheaders.h:
// the pack header, the system header, the PES packet header (MPEG-1 or
// MPEG-2 syntax, with the DVD sub-stream header of private stream 1) and
// the byte length a PES header will take. Each first makes room for its
// whole header. The transport-stream writers are not built (nothing writes
// a transport stream through this library).
#pragma once

#include <cstdint>

#include "disc/mpeg/systemheaders.h"
#include "disc/mpeg/writestreambuffer.h"

// `kind` 1 writes the MPEG-1 form, anything else the MPEG-2 form.
HRESULT Mpeg_WritePackHeader(CQzMpegWriteStreamBuffer* w, const MPEG_PACK_HEADER& pack, uint32_t kind);
HRESULT Mpeg_WriteSystemHeader(CQzMpegWriteStreamBuffer* w, const MPEG_SYSTEM_HEADER& system);
// `kind` 1 MPEG-1 syntax, 2 MPEG-2 syntax, any other only the first 6 bytes.
// MPEG_E_BAD_SYNTAX for private stream 1 with a sub-stream id of no known kind.
HRESULT Mpeg_WritePesHeader(CQzMpegWriteStreamBuffer* w, const MPEG_PES_HEADER& pes, uint32_t kind);
// The bytes Mpeg_WritePesHeader writes for the record in that kind.
uint32_t Mpeg_PesHeaderBytes(const MPEG_PES_HEADER& pes, uint32_t kind);
