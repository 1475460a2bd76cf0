/*
 * Checks a wave format field by field and then, on request, against the limits a hardware output
 * port reports, stopping at the first mismatch. The port functions take a channel directly: the
 * state query combines two readings of it, and the extension wraps it in a COM object that holds a
 * reference to the port.
 */
#include "kernel/mixer/qzmixerformat.h"

#include <new>

#include "kernel/base/qzrefcounted.h"

// {1CBA3546-AF71-4A66-A579-04F4C1D61D18}
const IID IID_IQzMixerPortExtension = {0x1cba3546, 0xaf71, 0x4a66, {0xa5, 0x79, 0x04, 0xf4, 0xc1, 0xd6, 0x1d, 0x18}};

namespace {

bool BitsAllowed(WORD tag, WORD bits) {
  if (tag == WAVE_FORMAT_PCM) return bits == 8 || bits == 16 || bits == 24 || bits == 32;
  if (tag == WAVE_FORMAT_IEEE_FLOAT) return bits == 32 || bits == 64;
  return false;
}

class PortExtension final : public QzComObject<IQzMixerPortExtension, IID_IQzMixerPortExtension> {
 public:
  explicit PortExtension(MixerChannel* port) : port_(port) { port_->AddRef(); }
  MixerChannel* STDMETHODCALLTYPE GetPort() override { return port_; }

 private:
  // Balances the AddRef of the constructor, so the port stays referenced for as long as the
  // extension exists.
  ~PortExtension() { port_->Release(); }
  MixerChannel* port_;
};

}  // namespace

HRESULT QzMixer_CheckFormat(const QzMixer* mixer, const WAVEFORMATEX* format, DWORD word, DWORD flags) {
  if (!mixer || !format) return E_POINTER;
  if (!BitsAllowed(format->wFormatTag, format->wBitsPerSample)) return E_INVALIDARG;
  if (format->nChannels < 1 || format->nChannels > 8) return E_INVALIDARG;
  if (format->nSamplesPerSec < 8000 || format->nSamplesPerSec > 384000) return E_INVALIDARG;
  // 24-bit stereo gives 3 * 2 = 6 bytes a frame. The checks above cap this at 8 * 8 = 64, so the
  // byte rate below peaks at 64 * 384000 = 24576000 and cannot overflow a DWORD.
  const DWORD align = static_cast<DWORD>(format->wBitsPerSample / 8) * format->nChannels;
  if (format->nBlockAlign != align) return E_INVALIDARG;
  if (format->nAvgBytesPerSec != align * format->nSamplesPerSec) return E_INVALIDARG;
  if (flags & kMixerCheckOutputPort) {
    const MixerChannel* port = mixer->FindChannel(kMixerOutputPort, static_cast<int32_t>(word));
    if (!port) return E_INVALIDARG;
    const QzMixerPortFormats& takes = port->GetPortFormats();
    // A reported limit of zero means no limit, so its test is skipped.
    if (takes.maxSampleRate && format->nSamplesPerSec > takes.maxSampleRate) return E_INVALIDARG;
    if (takes.maxBits && format->wBitsPerSample > takes.maxBits) return E_INVALIDARG;
    if (takes.maxChannels && format->nChannels > takes.maxChannels) return E_INVALIDARG;
  }
  return S_OK;
}

HRESULT QzMixerPort_GetState(const MixerChannel* port) {
  if (!port) return E_POINTER;
  // An active port with a negative engine handle still answers S_FALSE.
  return port->IsActive() && port->GetEngineHandle() >= 0 ? S_OK : S_FALSE;
}

HRESULT QzMixerPort_GetExtension(MixerChannel* port, IQzMixerPortExtension** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!port) return E_POINTER;
  if (port->GetKind() != kMixerOutputPort) return E_NOINTERFACE;
  auto* extension = new (std::nothrow) PortExtension(port);
  if (!extension) return E_OUTOFMEMORY;
  *out = extension;
  return S_OK;
}
