// The analysis of a video stream for stabilization: the analyzer reads every
// frame of the stream at full size (YUV frames turned into 32-bit RGB) and
// hands it with the settings' parameter block to the stabilisation layer;
// Finish lets the layer complete the camera path and copies its result block
// behind the program's header; StoreResult puts the block into a media's
// stabilization data.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "kernel/fileio/qzreadinterfaces.h"
#include "model/video/stabilization.h"

struct MediaStream;
struct QzStabAnalysis;
class StabilizeMediaData_ProDAD;

class Stabilization_Analyzer {
 public:
  virtual ~Stabilization_Analyzer() = default;
  // The frame count once begun, else 0.
  virtual int64_t GetFrameCount() const = 0;
  // Reads and analyses the next frame; the next index advances in every case.
  virtual HRESULT AnalyzeNextFrame() = 0;
};

class Stabilization_ProDADMercalliAnalyzer final : public Stabilization_Analyzer {
 public:
  Stabilization_ProDADMercalliAnalyzer() = default;
  ~Stabilization_ProDADMercalliAnalyzer() override;
  Stabilization_ProDADMercalliAnalyzer(const Stabilization_ProDADMercalliAnalyzer&) = delete;
  Stabilization_ProDADMercalliAnalyzer& operator=(const Stabilization_ProDADMercalliAnalyzer&) = delete;

  // E_FAIL for no stream, an offline media, an unavailable stream, no frames
  // or an unknown field order; E_OUTOFMEMORY for the buffers or the layer's
  // analysis. Everything taken is given back on failure.
  HRESULT Begin(MediaStream* stream, const StabilizeSettings& settings);
  int64_t GetFrameCount() const override { return ready_ ? frameCount_ : 0; }
  HRESULT AnalyzeNextFrame() override;
  int64_t NextFrameIndex() const { return nextFrame_; }
  // Completes the analysis with the frames analysed so far and keeps the
  // result block; the reader and the buffers are let go. E_FAIL without an
  // analysis or when the layer fails.
  HRESULT Finish();
  // E_FAIL until Finish succeeded.
  HRESULT StoreResult(StabilizeMediaData_ProDAD* data) const;
  // Frees the reader, the buffers and the layer's analysis (a cancelled or failed run).
  void Release();
  const StabilizeSettings& Settings() const { return settings_; }
  bool IsFinished() const { return finished_ != 0; }

 private:
  void FreeReading();

  int64_t frameCount_ = 0;
  int64_t nextFrame_ = 0;
  int32_t ready_ = 0, finished_ = 0;
  QzStabAnalysis* analysis_ = nullptr;
  StabilizeKitBlock params_{};
  std::vector<uint8_t> result_;
  StabilizeSettings settings_{};
  QzFrameRequest request_{};
  QzFrameRecord format_{};
  int32_t fieldCode_ = 0;
  IQzReadVideoStream* reader_ = nullptr;
  MediaStream* stream_ = nullptr;
  std::vector<uint8_t> frame_;
  std::vector<uint8_t> rgb_;  // a YUV frame as 32-bit RGB
};

// The stabilisation layer, once per process (start-up after the file-I/O
// manager): E_FAIL when it does not start; a second Init does nothing.
HRESULT StabilizationKit_Init();
void StabilizationKit_Shutdown();
