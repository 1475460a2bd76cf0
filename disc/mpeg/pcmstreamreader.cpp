/*
 * Fills in a PCM reader's description from the first packet of its stream, found through the
 * demultiplexer's file reader. Over any other kind of buffer it succeeds and leaves the header as
 * it was.
 */
#include "disc/mpeg/pcmstreamreader.h"

#include "disc/mpeg/demuxbuffer.h"

HRESULT CQzMpegPCMAudioStreamReader::OpenLpcm() {
  CQzMpegReadStreamBufferMux* demux = CQzMpegReadStreamBufferMux::Of(Buffer());
  if (!demux) return S_OK;
  CQzMpegFileReader* file = demux->FileReader();
  CQzMpegCriticalSection::Guard guard(file);
  CQzMpegReadStreamBuffer* source = file->Source();
  if (!source) return E_FAIL;
  // The rewind moves a cursor that other readers share, hence the guard taken above.
  source->SetBitPosition(0, false);
  HRESULT hr = file->SyncToPacket(CQzMpegFileReader::kSyncLimitBytes);
  MPEG_PES_HEADER first;
  if (SUCCEEDED(hr)) hr = file->FindPacket(&first, demux->Code(), demux->SubStream(), CQzMpegFileReader::kNoCountLimit,
                                           false);
  if (hr == MPEG_E_NOT_FOUND) return MPEG_E_END_OF_DATA;
  if (FAILED(hr)) return hr;
  header_ = first.lpcm;
  return S_OK;
}
