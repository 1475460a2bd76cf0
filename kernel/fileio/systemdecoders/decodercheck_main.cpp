// The decoder checker: answers, over the named pipe given on its command
// line, whether files open with the system decoders (see
// kernel/fileio/systemdecoders/decodercheck.h). Usage:
//   tavro_decodercheck PIPE_NAME
#include <windows.h>
#include <objbase.h>

#include "kernel/fileio/systemdecoders/decodercheck.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return static_cast<int>(E_INVALIDARG);
  const HRESULT init = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  const HRESULT hr = SUCCEEDED(init) ? QzDecoderCheck_ServeChild(argv[1]) : init;
  // Nothing is unloaded: a decoder call given up may still hold its decoder.
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(hr));
  return static_cast<int>(hr);
}
