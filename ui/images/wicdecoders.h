// Image decoders made straight from the class of the container an image's
// first bytes name (PNG, BMP, JPEG, GIF, ICO, TIFF), through class factories
// the process keeps once asked for. Letting the imaging factory find the
// decoder reads the list of every registered decoder for each image, which
// costs more than decoding a small picture; anything these bytes do not name
// is left to the imaging factory.
#pragma once

#include <windows.h>
#include <wincodec.h>

#include <cstddef>

// The container kind (QZIMGKIND_* of ui/images/dibwic.h) that the leading
// bytes name; 0 when they name none of the kinds above.
int Wic_ContainerKindFromSignature(const BYTE* bytes, size_t size);

// The kind the stream's first bytes name; the stream is set back to its start.
int Wic_ContainerKindOfStream(IStream* stream);

// A decoder of that kind initialised on the stream (read from its start). On
// failure *decoder is null and the stream is set back to its start, so that
// another decoder can read it.
HRESULT Wic_CreateDecoderOfKind(int kind, IStream* stream, IWICBitmapDecoder** decoder);

// Lets the kept class factories go (the imaging component's shutdown).
void Wic_ReleaseDecoderClasses();
