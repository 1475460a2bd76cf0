// What print-to-tape asks of the render engine around its frame loop: the
// leader's test pattern, the test tone, two predicates on the print
// settings and the release of the objects one print holds.
//
// The test pattern is a stand-in: it should be the output of the system's
// pattern generator filter, which the kernel's filter table does not list
// yet, so every frame is opaque black (what a failing generator leaves).
// The generator's render through the kernel's filter cache replaces it.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <cstdint>

struct QZMEDIA;

// The device side of a print: the stream that is stopped and whose
// resources are released before the controller is let go.
struct IPrintToTapeController : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
  virtual HRESULT STDMETHODCALLTYPE ReleaseResources() = 0;
};

// Print flags and device modes the predicates test.
constexpr uint32_t kPrintFlagDeviceDriven = 0x40;
constexpr uint32_t kPrintFlagRenderFirst = 0x10;
constexpr uint32_t kPrintFlagsNotPlain = 0xFFF03;
constexpr int32_t kPrintDeviceModeA = 3;
constexpr int32_t kPrintDeviceModeB = 4;

// The fields of the print settings the engine touches.
struct PrintToTapeSettings {
  uint32_t flags;
  int32_t deviceMode;
  int64_t firstFrame;
  double frameRate;
  IUnknown* captionStream;              // referenced, or null
  IPrintToTapeController* controller;   // referenced, or null
  IUnknown* deviceBuffer;               // referenced, or null
  IUnknown* audioStream;                // referenced, or null
  QZMEDIA* media;                       // a use in the global media list, or null
  int16_t packetSequence;
  int32_t fieldOrder;
};

struct TestToneFormat {
  uint32_t sampleRate;
  int16_t channels;
  int16_t bitsPerSample;
  int16_t blockAlign;
  double levelDb;
  double frequency;
};

// The tone's silence floor.
constexpr double kTestToneSilenceDb = -96.0;

// Draws preset `preset` of the pattern generator into the frame; opaque black when it cannot.
HRESULT TestPattern_Render(const BITMAPINFOHEADER* header, void* pixels, int32_t stride, int32_t preset);
// `count` sample frames of the sine from sample frame `first` on; 16-bit only (QZ_E_UNKNOWNFORMAT);
// E_INVALIDARG for a rate of 0, no channels or a block alignment too small for the channels.
HRESULT TestTone_Generate(const TestToneFormat* format, int64_t first, void* buffer, int32_t count, int32_t* written);
BOOL PrintSettings_IsDeviceDriven(const PrintToTapeSettings* settings);
BOOL PrintSettings_IsPlainDeviceDriven(const PrintToTapeSettings* settings);
// Stops and lets go of the controller, the device buffer, the audio stream,
// the printed media's use and the caption stream, in that order; clears each slot.
void PrintToTape_ReleaseObjects(PrintToTapeSettings* settings);
