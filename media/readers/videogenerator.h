// What generated media need of the video plug-in host: an instance of a
// generator plug-in found by its identifier, which draws the picture of a time
// into a 32-bit frame. The host installs its factory at start-up; without one
// every generated medium stays empty (reads fail, the record names the
// identifier).
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstdint>

// Capabilities of a generator instance.
enum : uint32_t {
  kGeneratorHasAlpha = 0x1,        // its pixels carry alpha
  kGeneratorNonSquarePixels = 0x2, // it draws at the media's pixel aspect ratio
  kGeneratorChangesOverTime = 0x4, // each frame may differ (else every frame is drawn once)
  kGeneratorIsPlume = 0x10,        // a plug-in of the system's own effect interface
};

class IMediaVideoGenerator {
 public:
  virtual ~IMediaVideoGenerator() = default;
  virtual uint32_t Capabilities() const = 0;
  // The instance's name, empty when it has none.
  virtual HRESULT GetName(wchar_t* text, int32_t capacity) const = 0;
  virtual HRESULT GetId(wchar_t* text, int32_t capacity) const = 0;
  // A key that changes whenever the instance's settings change.
  virtual uint32_t SettingsKey() const = 0;
  virtual HRESULT SetLength(int64_t length, int64_t frames) = 0;
  // Draws the picture at `time` (100 ns; `position` 0..1 over the media) into
  // bottom-up 32-bit BGRA rows of the header's size.
  virtual HRESULT Render(const BITMAPINFOHEADER& header, void* pixels, int64_t time, double position,
                         int32_t quality) = 0;
  virtual HRESULT Save(IStream* stream) const = 0;
  virtual HRESULT Load(IStream* stream) = 0;
  // A further face of the generator that its stream hands out for it (the
  // host's chain holder); the generator's stream owns what it gives.
  virtual HRESULT QueryFace(REFIID, void** out) {
    if (out) *out = nullptr;
    return E_NOINTERFACE;
  }
};

class IMediaVideoGeneratorHost {
 public:
  // A new instance of the generator plug-in with the identifier at the preset
  // (-1 the default); QZ_E_MEDIANOTFOUND when no such plug-in is installed.
  virtual HRESULT CreateGenerator(const wchar_t* id, int32_t preset, IMediaVideoGenerator** generator) = 0;

 protected:
  ~IMediaVideoGeneratorHost() = default;
};

// Installs the host (null takes it back); returns the previous one.
IMediaVideoGeneratorHost* GeneratedMedia_SetGeneratorHost(IMediaVideoGeneratorHost* host);

// The frame size, rate and pixel aspect ratio new generated media take (the
// current project's video format; the model keeps it up to date).
struct GeneratedMediaFormat {
  int32_t width;
  int32_t height;
  double frameRate;
  double pixelAspect;
};
void GeneratedMedia_SetDefaultFormat(const GeneratedMediaFormat& format);
GeneratedMediaFormat GeneratedMedia_GetDefaultFormat();
