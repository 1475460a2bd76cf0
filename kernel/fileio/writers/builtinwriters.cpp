// The registry of the built-in writer plug-ins and their templates: our own
// writers (wave, AIFF, AVI, image sequences, MPEG-2 video), then the formats whose
// encoders this machine does not have, whose templates exist and whose
// renders answer QZ_E_NOCODEC.
#include <vector>

#include "kernel/dib/qzyuv.h"
#include "kernel/dib/qzvideoextension.h"
#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/fileio/writers/audiowriters.h"
#include "kernel/fileio/writers/aviwriter.h"
#include "kernel/fileio/writers/imagesequencewriter.h"
#include "kernel/fileio/writers/mpeg2writer.h"
#include "kernel/fileio/writers/renderformat.h"
#include "kernel/fileio/writers/wicencode.h"
#include "kernel/vocabulary/results.h"

// Of the eight class ids defined here, five differ from one another in their last byte alone, so a
// new one made by copying a line needs that byte changed. The ids for wave, AIFF and AVI are used
// below but defined elsewhere.
const GUID CLSID_QzImageSequenceRenderClass = {0x5d1e8a20, 0x3c47, 0x4f0b, {0x8e, 0x6a, 0x21, 0x9b, 0x4c, 0x70, 0xd3, 0x21}};
const GUID CLSID_QzMp4RenderClass = {0x5d1e8a20, 0x3c47, 0x4f0b, {0x8e, 0x6a, 0x21, 0x9b, 0x4c, 0x70, 0xd3, 0x22}};
const GUID CLSID_QzMpeg2RenderClass = {0x144aa77f, 0xd7eb, 0x4f0b, {0xac, 0xd5, 0x61, 0xf0, 0x3b, 0xde, 0xfc, 0x36}};
const GUID CLSID_QzWmvRenderClass = {0x5d1e8a20, 0x3c47, 0x4f0b, {0x8e, 0x6a, 0x21, 0x9b, 0x4c, 0x70, 0xd3, 0x24}};
const GUID CLSID_QzWmaRenderClass = {0x5d1e8a20, 0x3c47, 0x4f0b, {0x8e, 0x6a, 0x21, 0x9b, 0x4c, 0x70, 0xd3, 0x25}};
const GUID CLSID_QzMxfRenderClass = {0x5d1e8a20, 0x3c47, 0x4f0b, {0x8e, 0x6a, 0x21, 0x9b, 0x4c, 0x70, 0xd3, 0x26}};
// The two AC-3 classes have unrelated ids and separate entries in the registry, although both use
// the .ac3 extension.
const GUID CLSID_QzAc3RenderClass = {0x09962742, 0x9d17, 0x4602, {0xa2, 0x79, 0x17, 0x54, 0x99, 0x1e, 0x54, 0x6d}};
const GUID CLSID_QzAc3StudioRenderClass = {0xc13e02c0, 0x0d31, 0x4acd, {0xa7, 0x56, 0x75, 0x53, 0xbe, 0xa2, 0x84, 0x2d}};

namespace {

constexpr double kPalDVAspect = kQzPixelAspect625;
constexpr double kNtscDVAspect = kQzPixelAspect525;
// Kept as the exact ratio, about 29.97003, and not as the 29.970 of the descriptions.
// QzAvi_FrameRateRational turns it back into 30000/1001.
constexpr double kNtscRate = 30000.0 / 1001.0;
constexpr double kFilmRate = 24000.0 / 1001.0;
constexpr double kPalWideAspect = kQzPixelAspect625Wide;
constexpr double kNtscWideAspect = kQzPixelAspect525Wide;
// Stretches 1440 stored pixels to 1440 x 4/3 = 1920, so a 1440 x 1080 picture is shown as 16:9.
constexpr double kAnamorphicHdAspect = 4.0 / 3.0;

using Table = std::vector<QZTEMPLATE>;

// Pointers into a table made once.
template <Table (*Make)()>
const QZTEMPLATE* const* Templates(int32_t* count) {
  // Each table function gives its own instance of this template, with statics of its own. The
  // table is built at the first call and never changed afterwards, which keeps the pointers into
  // it valid for the rest of the run.
  static const Table table = Make();
  // Must come after the table, whose elements it points to. The lambda needs no capture because
  // the table is static.
  static const std::vector<const QZTEMPLATE*> pointers = [] {
    std::vector<const QZTEMPLATE*> p;
    for (const QZTEMPLATE& t : table) p.push_back(&t);
    return p;
  }();
  *count = int32_t(pointers.size());
  // The array belongs to this function; callers must neither free nor change it.
  return pointers.data();
}

// Works on a copy of the template and returns it, as the other wrappers here do, so they can be
// nested around a table row.
QZTEMPLATE WithExtension(QZTEMPLATE t, const wchar_t* extension) {
  // Copies at most the field's length with its final zero; a longer extension would be cut, not
  // overrun the array.
  lstrcpynW(t.extension, extension, kQzTemplateExtensionChars);
  return t;
}

// The six speakers of a 5.1 file: front left and right, centre, LFE, back left and right.
constexpr DWORD kSpeakers51 = 0x3F;

// Reads the template's sound format as the extensible form and names the six speakers. A format of
// another tag has no channel mask and passes through unchanged.
QZTEMPLATE Surround51(QZTEMPLATE t) {
  auto* wfx = reinterpret_cast<WAVEFORMATEXTENSIBLE*>(t.audioFormat);
  if (wfx->Format.wFormatTag == WAVE_FORMAT_EXTENSIBLE) wfx->dwChannelMask = kSpeakers51;
  return t;
}

// A file for each part of the mix: each bus (with "Enable Multi Stream
// Render"), each speaker or pair of a 5.1 project.
QZTEMPLATE PerPart(QZTEMPLATE t) {
  // Sets only how the mix is divided; the channel count of the row still decides whether each file
  // is stereo or mono.
  t.audioStreams = QZTEMPLATE_AUDIO_PER_PART;
  return t;
}

// The two views of a stereoscopic project as two video streams, or side by side in one.
constexpr uint32_t kStereoBothViews = 14;
// Goes with a single video stream that is wide enough for both views: 2 x 720 = 1440 pixels.
constexpr uint32_t kStereoSideBySide = 2;
// The mode and the number of streams are set together because they have to agree: two streams for
// separate views, one for a shared picture. AviWriter refuses more than two.
QZTEMPLATE Stereoscopic(QZTEMPLATE t, uint32_t mode, uint32_t streams) {
  t.stereo = mode;
  t.videoStreams = streams;
  return t;
}

// Plain wave and Wave64 rows share a class id and a writer. A Wave64 row differs in its container
// value and its .w64 extension, and both have to be set. Size is what tells them apart in use: 48
// kHz 16-bit stereo takes 192000 bytes a second and reaches 4 GB after about 6.2 hours, while six
// channels of 24 bits take 864000 and get there in about 83 minutes.
Table WaveTemplates() {
  const GUID& id = CLSID_QzWaveFileClass;
  return {
      QzTemplate_Audio(id, L"44,100 Hz, 16 Bit, Stereo, PCM", L"CD quality.", QZSAMPLE_PCM16, 44100, 2, 0),
      QzTemplate_Audio(id, L"48,000 Hz, 16 Bit, Stereo, PCM", L"Video standard sound.", QZSAMPLE_PCM16, 48000, 2, 0),
      QzTemplate_Audio(id, L"48,000 Hz, 24 Bit, Stereo, PCM", L"Studio quality.", QZSAMPLE_PCM24, 48000, 2, 0),
      QzTemplate_Audio(id, L"48,000 Hz, 32 Bit, Stereo, PCM", L"32-bit integer samples.", QZSAMPLE_PCM32, 48000, 2, 0),
      QzTemplate_Audio(id, L"48,000 Hz, 32 Bit Float, Stereo", L"32-bit IEEE float samples.", QZSAMPLE_FLOAT32, 48000,
                       2, 0),
      Surround51(QzTemplate_Audio(id, L"48,000 Hz, 24 Bit, 5.1 Surround, PCM", L"Six channels of a 5.1 project.",
                                  QZSAMPLE_PCM24, 48000, 6, 0)),
      PerPart(QzTemplate_Audio(id, L"48,000 Hz, 16 Bit, Stereo, One File per Part",
                               L"A file per bus, or per pair of a 5.1 project.", QZSAMPLE_PCM16, 48000, 2, 0)),
      PerPart(QzTemplate_Audio(id, L"48,000 Hz, 16 Bit, Mono, One File per Channel",
                               L"A file per side of each bus, or per speaker of a 5.1 project.", QZSAMPLE_PCM16, 48000,
                               1, 0)),
      WithExtension(QzTemplate_Audio(id, L"Wave64 48,000 Hz, 16 Bit, Stereo", L"Wave64: files beyond 4 GB.",
                                     QZSAMPLE_PCM16, 48000, 2, QZCONTAINER_WAVE64), L".w64"),
      WithExtension(QzTemplate_Audio(id, L"Wave64 48,000 Hz, 24 Bit, Stereo", L"Wave64: files beyond 4 GB.",
                                     QZSAMPLE_PCM24, 48000, 2, QZCONTAINER_WAVE64), L".w64"),
      WithExtension(QzTemplate_Audio(id, L"Wave64 48,000 Hz, 32 Bit, Stereo", L"Wave64: files beyond 4 GB.",
                                     QZSAMPLE_PCM32, 48000, 2, QZCONTAINER_WAVE64), L".w64"),
      WithExtension(QzTemplate_Audio(id, L"Wave64 48,000 Hz, 32 Bit Float, Stereo", L"Wave64: files beyond 4 GB.",
                                     QZSAMPLE_FLOAT32, 48000, 2, QZCONTAINER_WAVE64), L".w64"),
  };
}

// The integer rows use the default container. The float row needs the AIFC container, as plain
// AIFF holds integer samples only, and it carries the .aifc extension to match.
Table AiffTemplates() {
  const GUID& id = CLSID_QzAiffFileClass;
  return {
      QzTemplate_Audio(id, L"44,100 Hz, 16 Bit, Stereo", L"CD quality.", QZSAMPLE_PCM16, 44100, 2, 0),
      QzTemplate_Audio(id, L"48,000 Hz, 16 Bit, Stereo", L"Video standard sound.", QZSAMPLE_PCM16, 48000, 2, 0),
      QzTemplate_Audio(id, L"48,000 Hz, 24 Bit, Stereo", L"Studio quality.", QZSAMPLE_PCM24, 48000, 2, 0),
      QzTemplate_Audio(id, L"48,000 Hz, 32 Bit, Stereo", L"32-bit integer samples.", QZSAMPLE_PCM32, 48000, 2, 0),
      WithExtension(QzTemplate_Audio(id, L"48,000 Hz, 32 Bit Float, Stereo (AIFC)", L"32-bit float samples.",
                                     QZSAMPLE_FLOAT32, 48000, 2, QZCONTAINER_AIFC), L".aifc"),
  };
}

// These rows have to pass the checks in AviWriter::WriteFile: DV at 720 x 480 or 720 x 576, RGB at
// 24 bits, or one of the YUV codes that YuvBits knows. A row outside them would be offered and
// then fail when rendered.
Table AviTemplates() {
  const GUID& id = CLSID_QzAviFileClass;
  // The depth given for a YUV row (16, 20 or 12) repeats what YuvBits returns for its code. The
  // writer goes by the code, so the two must be kept in step by hand. The two stereoscopic rows
  // store the same pixels in different ways: two streams of 720, or one of 1440.
  return {
      QzTemplate_Video(id, L"PAL DV", L"720 x 576, 25 fps, lower field first, 48 kHz 16-bit stereo.", 720, 576,
                       QzFourCC_DVSD, 24, 25.0, kPalDVAspect, QZFIELDWORD_LOWER_FIRST, 48000, 0),
      QzTemplate_Video(id, L"NTSC DV", L"720 x 480, 29.970 fps, lower field first, 48 kHz 16-bit stereo.", 720, 480,
                       QzFourCC_DVSD, 24, kNtscRate, kNtscDVAspect, QZFIELDWORD_LOWER_FIRST, 48000, 0),
      QzTemplate_Video(id, L"HD 1080-25p Motion JPEG", L"1920 x 1080, 25 fps progressive, 48 kHz 16-bit stereo.",
                       1920, 1080, QzFourCC_MJPG, 24, 25.0, 1.0, QZFIELDWORD_PROGRESSIVE, 48000, 0),
      QzTemplate_Video(id, L"PAL Motion JPEG", L"720 x 576, 25 fps, lower field first, 48 kHz 16-bit stereo.", 720,
                       576, QzFourCC_MJPG, 24, 25.0, kPalDVAspect, QZFIELDWORD_LOWER_FIRST, 48000, 0),
      QzTemplate_Video(id, L"HD 1080-25p Uncompressed", L"1920 x 1080, 25 fps, 24-bit RGB, 48 kHz 16-bit stereo.",
                       1920, 1080, BI_RGB, 24, 25.0, 1.0, QZFIELDWORD_PROGRESSIVE, 48000, 0),
      QzTemplate_Video(id, L"PAL Uncompressed", L"720 x 576, 25 fps, 24-bit RGB, 48 kHz 16-bit stereo.", 720, 576,
                       BI_RGB, 24, 25.0, kPalDVAspect, QZFIELDWORD_LOWER_FIRST, 48000, 0),
      QzTemplate_Video(id, L"NTSC Uncompressed", L"720 x 480, 29.970 fps, 24-bit RGB, 48 kHz 16-bit stereo.", 720,
                       480, BI_RGB, 24, kNtscRate, kNtscDVAspect, QZFIELDWORD_LOWER_FIRST, 48000, 0),
      QzTemplate_Video(id, L"NTSC Uncompressed YUV 4:2:2", L"720 x 480, 29.970 fps, 8-bit UYVY, 48 kHz 16-bit stereo.",
                       720, 480, QZFOURCC_UYVY, 16, kNtscRate, kNtscDVAspect, QZFIELDWORD_LOWER_FIRST, 48000, 0),
      QzTemplate_Video(id, L"NTSC Uncompressed 10-bit YUV", L"720 x 480, 29.970 fps, 10-bit v210, 48 kHz 16-bit stereo.",
                       720, 480, QZFOURCC_V210, 20, kNtscRate, kNtscDVAspect, QZFIELDWORD_LOWER_FIRST, 48000, 0),
      QzTemplate_Video(id, L"NTSC Uncompressed YUV 4:2:0", L"720 x 480, 29.970 fps, 8-bit I420, 48 kHz 16-bit stereo.",
                       720, 480, QZFOURCC_I420, 12, kNtscRate, kNtscDVAspect, QZFIELDWORD_LOWER_FIRST, 48000, 0),
      Stereoscopic(QzTemplate_Video(id, L"PAL Uncompressed 3D, Two Streams",
                                    L"720 x 576, 25 fps: the left and the right view as two video streams.", 720, 576,
                                    BI_RGB, 24, 25.0, kPalDVAspect, QZFIELDWORD_LOWER_FIRST, 48000, 0),
                   kStereoBothViews, 2),
      Stereoscopic(QzTemplate_Video(id, L"PAL Uncompressed 3D, Side by Side",
                                    L"1440 x 576, 25 fps: the left and the right view side by side.", 1440, 576,
                                    BI_RGB, 24, 25.0, kPalDVAspect, QZFIELDWORD_LOWER_FIRST, 48000, 0),
                   kStereoSideBySide, 1),
  };
}

// The two rows differ in coding, container and extension, and all three must name the same image
// type. The sound rate is 0, in line with a writer registered for video alone.
Table ImageSequenceTemplates() {
  const GUID& id = CLSID_QzImageSequenceRenderClass;
  QZTEMPLATE png = QzTemplate_Video(id, L"PNG Sequence 1080-25p", L"One PNG file per frame.", 1920, 1080, QzFourCC_PNG,
                                    24, 25.0, 1.0, QZFIELDWORD_PROGRESSIVE, 0, QZCONTAINER_PNG);
  QZTEMPLATE jpeg = QzTemplate_Video(id, L"JPEG Sequence 1080-25p", L"One JPEG file per frame.", 1920, 1080,
                                     QzFourCC_JPEG, 24, 25.0, 1.0, QZFIELDWORD_PROGRESSIVE, 0, QZCONTAINER_JPEG);
  // The extension is set per row because one class covers both image types.
  return {WithExtension(png, L".png"), WithExtension(jpeg, L".jpg")};
}

// Both rows can be listed, but rendering them answers QZ_E_NOCODEC through NoWriter. The second is
// marked by its own container value.
Table Mp4Templates() {
  return {QzTemplate_Video(CLSID_QzMp4RenderClass, L"AVC 1080-25p 16 Mbps", L"H.264 video and AAC sound.", 1920,
                           1080, QzRenderFourCC('H', '2', '6', '4'), 24, 25.0, 1.0, 0, 48000, 0),
          QzTemplate_Video(CLSID_QzMp4RenderClass, L"Handheld 320 x 240", L"For the handheld movie player.", 320,
                           240, QzRenderFourCC('H', '2', '6', '4'), 24, kNtscRate, 1.0, 0, 48000,
                           QZCONTAINER_HANDHELD)};
}
// Fills in what the disc rows have in common: the MPEG-2 class and code, 24 bits and 48 kHz sound.
// Rows for Blu-ray leave the container at its default; the DVD rows pass theirs.
QZTEMPLATE DiscVideo(const wchar_t* name, const wchar_t* description, int32_t width, int32_t height, double rate,
                     double aspect, int32_t fieldWord, const wchar_t* extension, uint32_t container = QZCONTAINER_DEFAULT) {
  return WithExtension(QzTemplate_Video(CLSID_QzMpeg2RenderClass, name, description, width, height,
                                        QzRenderFourCC('M', 'P', 'G', '2'), 24, rate, aspect, fieldWord, 48000,
                                        container),
                       extension);
}
// One class serves three kinds of output, told apart by container and extension: a transport
// stream (.m2t), DVD program streams, and bare video streams for Blu-ray (.m2v). Rates count whole
// frames, so a 50i row says 25.0 and a 60i row 30000/1001, with the field order given separately.
// Rows of 1440 pixels need the 4/3 pixel aspect, and those of 1920 have square pixels.
Table Mpeg2Templates() {
  return {WithExtension(QzTemplate_Video(CLSID_QzMpeg2RenderClass, L"HDV 1080-50i", L"MPEG-2 transport stream.",
                                         1440, 1080, QzRenderFourCC('M', 'P', 'G', '2'), 24, 25.0, 4.0 / 3.0,
                                         QZFIELDWORD_UPPER_FIRST, 48000, 0),
                        L".m2t"),
          // A DVD's video objects: units of a group of pictures, each with its navigation pack.
          QzTemplate_Video(CLSID_QzMpeg2RenderClass, L"DVD PAL", L"MPEG-2 program stream for DVD.", 720, 576,
                           QzRenderFourCC('M', 'P', 'G', '2'), 24, 25.0, kPalDVAspect, QZFIELDWORD_LOWER_FIRST, 48000,
                           QZCONTAINER_DVD),
          DiscVideo(L"DVD PAL Widescreen", L"MPEG-2 for a widescreen DVD, 25 fps.", 720, 576, 25.0, kPalWideAspect,
                    QZFIELDWORD_LOWER_FIRST, L"", QZCONTAINER_DVD),
          DiscVideo(L"DVD NTSC", L"MPEG-2 for a DVD, 29.970 fps.", 720, 480, kNtscRate, kNtscDVAspect,
                    QZFIELDWORD_LOWER_FIRST, L"", QZCONTAINER_DVD),
          DiscVideo(L"DVD NTSC Widescreen", L"MPEG-2 for a widescreen DVD, 29.970 fps.", 720, 480, kNtscRate,
                    kNtscWideAspect, QZFIELDWORD_LOWER_FIRST, L"", QZCONTAINER_DVD),
          DiscVideo(L"Blu-ray 1440 x 1080-24p", L"MPEG-2 video stream for a Blu-ray disc.", 1440, 1080, kFilmRate,
                    kAnamorphicHdAspect, QZFIELDWORD_PROGRESSIVE, L".m2v"),
          DiscVideo(L"Blu-ray 1920 x 1080-24p", L"MPEG-2 video stream for a Blu-ray disc.", 1920, 1080, kFilmRate, 1.0,
                    QZFIELDWORD_PROGRESSIVE, L".m2v"),
          DiscVideo(L"Blu-ray 1440 x 1080-50i", L"MPEG-2 video stream for a Blu-ray disc.", 1440, 1080, 25.0,
                    kAnamorphicHdAspect, QZFIELDWORD_UPPER_FIRST, L".m2v"),
          DiscVideo(L"Blu-ray 1920 x 1080-50i", L"MPEG-2 video stream for a Blu-ray disc.", 1920, 1080, 25.0, 1.0,
                    QZFIELDWORD_UPPER_FIRST, L".m2v"),
          DiscVideo(L"Blu-ray 1440 x 1080-60i", L"MPEG-2 video stream for a Blu-ray disc.", 1440, 1080, kNtscRate,
                    kAnamorphicHdAspect, QZFIELDWORD_UPPER_FIRST, L".m2v"),
          DiscVideo(L"Blu-ray 1920 x 1080-60i", L"MPEG-2 video stream for a Blu-ray disc.", 1920, 1080, kNtscRate, 1.0,
                    QZFIELDWORD_UPPER_FIRST, L".m2v")};
}
// The stereo and 5.1 rows differ in the number of channels, 2 and 6; the sample format describes
// the sound before coding.
Table Ac3Templates() {
  return {WithExtension(QzTemplate_Audio(CLSID_QzAc3RenderClass, L"AC-3 Stereo DVD", L"Stereo sound for a DVD.",
                                         QZSAMPLE_PCM16, 48000, 2, 0), L".ac3"),
          WithExtension(QzTemplate_Audio(CLSID_QzAc3RenderClass, L"AC-3 5.1 DVD", L"5.1 surround sound for a DVD.",
                                         QZSAMPLE_PCM16, 48000, 6, 0), L".ac3")};
}
// The same two layouts as above under the second AC-3 class. They are separate rows because a
// template carries the id of the class it belongs to.
Table Ac3StudioTemplates() {
  return {WithExtension(QzTemplate_Audio(CLSID_QzAc3StudioRenderClass, L"Studio Stereo", L"Stereo AC-3 sound.",
                                         QZSAMPLE_PCM16, 48000, 2, 0), L".ac3"),
          WithExtension(QzTemplate_Audio(CLSID_QzAc3StudioRenderClass, L"Studio 5.1 Surround",
                                         L"5.1 surround AC-3 sound.", QZSAMPLE_PCM16, 48000, 6, 0), L".ac3")};
}
// Listed like the other formats without an encoder; the row describes the format but cannot be
// rendered here.
Table WmvTemplates() {
  return {QzTemplate_Video(CLSID_QzWmvRenderClass, L"WMV 720-25p", L"Windows Media Video 9.", 1280, 720,
                           QzRenderFourCC('W', 'M', 'V', '3'), 24, 25.0, 1.0, 0, 48000, 0)};
}
Table WmaTemplates() {
  return {QzTemplate_Audio(CLSID_QzWmaRenderClass, L"192 Kbps Stereo", L"Windows Media Audio.", QZSAMPLE_PCM16, 44100,
                           2, 0)};
}
// The field order makes this interlaced: 25 frames a second of two fields each, upper field first.
Table MxfTemplates() {
  return {QzTemplate_Video(CLSID_QzMxfRenderClass, L"XDCAM HD422 1080-50i", L"MPEG-2 4:2:2 in MXF.", 1920, 1080,
                           QzRenderFourCC('x', 'd', '5', 'c'), 24, 25.0, 1.0, QZFIELDWORD_UPPER_FIRST, 48000, 0)};
}

// Stands in as the encoder check for formats that have no encoder, so the answer is available
// without creating a writer.
HRESULT NoEncoder() { return QZ_E_NOCODEC; }
// Takes the place of a writer's create function. It clears the result before failing, so a caller
// who looks at the pointer finds null and not an old value.
HRESULT NoWriter(const QZTEMPLATE*, IQzRenderFile** file) {
  *file = nullptr;
  return QZ_E_NOCODEC;
}
// One class offers both PNG and JPEG rows, so both encoders must be present. The first failure is
// returned as it is, and JPEG is not asked for when PNG is missing.
HRESULT StillEncoders() {
  HRESULT hr = QzStill_CheckEncoder(QzStillCoding::kPng);
  return SUCCEEDED(hr) ? QzStill_CheckEncoder(QzStillCoding::kJpeg) : hr;
}

constexpr DWORD kAudio = QZRENDER_KIND_AUDIO;
// A format of both kinds can hold pictures and sound; its rows still decide what one file
// contains.
constexpr DWORD kBoth = QZRENDER_KIND_AUDIO | QZRENDER_KIND_VIDEO;

// The extensions cover both containers of WaveTemplates, so a new extension in that table belongs
// here too. The entry holds the addresses of its functions, so no template is built until its
// Templates function is called.
const QzRenderFormat kWaveWriter = {&CLSID_QzWaveFileClass, L"Wave (Microsoft)", L".wav;.w64", kAudio,
                                    QZRENDER_CAP_MARKERS | QZRENDER_CAP_SUMMARY | QZRENDER_CAP_MULTICHANNEL,
                                    &Templates<WaveTemplates>, &QzWaveWriter_Create, nullptr};
// Claims several channels but, unlike the wave entry, neither markers nor a summary.
const QzRenderFormat kAiffWriter = {&CLSID_QzAiffFileClass, L"AIFF", L".aif;.aiff;.aifc", kAudio,
                                    QZRENDER_CAP_MULTICHANNEL, &Templates<AiffTemplates>, &QzAiffWriter_Create, nullptr};
// The summary matches the INFO list that WriteHeaders writes, and multi-stream the up to 14 sound
// streams of AviWriter. The last field is null, yet a DV render can still lack its codec;
// WriteFile tests for that itself and returns QZ_E_NOCODEC.
const QzRenderFormat kAviWriter = {&CLSID_QzAviFileClass, L"Video for Windows", L".avi", kBoth,
                                   QZRENDER_CAP_MARKERS | QZRENDER_CAP_SUMMARY | QZRENDER_CAP_MULTISTREAM,
                                   &Templates<AviTemplates>, &QzAviWriter_Create, nullptr};
// Video only. The check asks for the image encoders before a render, and the extensions are the
// two that the table sets.
const QzRenderFormat kImageSequenceWriter = {&CLSID_QzImageSequenceRenderClass, L"Image Sequence", L".png;.jpg",
                                             QZRENDER_KIND_VIDEO, 0, &Templates<ImageSequenceTemplates>,
                                             &QzImageSequenceWriter_Create, &StillEncoders};
// The pattern for a format without an encoder: a real table, but NoWriter and NoEncoder as
// functions. Giving such a format a writer means replacing both; with one left, the check and the
// render would contradict each other.
const QzRenderFormat kMp4Writer = {&CLSID_QzMp4RenderClass, L"MP4 (AVC/AAC)", L".mp4", kBoth, 0,
                                   &Templates<Mp4Templates>, &NoWriter, &NoEncoder};
// Has a writer and a check of its own, so whether it can render is found out at run time and not
// fixed here.
const QzRenderFormat kMpeg2Writer = {&CLSID_QzMpeg2RenderClass, L"MPEG-2", L".mpg;.m2t;.m2v", kBoth, 0,
                                     &Templates<Mpeg2Templates>, &QzMpeg2Writer_Create,
                                     &QzMpeg2Writer_CheckEncoder};
const QzRenderFormat kWmvWriter = {&CLSID_QzWmvRenderClass, L"Windows Media Video", L".wmv", kBoth, 0,
                                   &Templates<WmvTemplates>, &NoWriter, &NoEncoder};
const QzRenderFormat kWmaWriter = {&CLSID_QzWmaRenderClass, L"Windows Media Audio", L".wma", kAudio, 0,
                                   &Templates<WmaTemplates>, &NoWriter, &NoEncoder};
const QzRenderFormat kMxfWriter = {&CLSID_QzMxfRenderClass, L"MXF", L".mxf", kBoth, 0, &Templates<MxfTemplates>,
                                   &NoWriter, &NoEncoder};
// Shares its extension with the entry below, so .ac3 alone does not identify a class; the class id
// does.
const QzRenderFormat kAc3Writer = {&CLSID_QzAc3RenderClass, L"AC-3", L".ac3", kAudio, 0, &Templates<Ac3Templates>,
                                   &NoWriter, &NoEncoder};
const QzRenderFormat kAc3StudioWriter = {&CLSID_QzAc3StudioRenderClass, L"AC-3 Studio", L".ac3", kAudio, 0,
                                         &Templates<Ac3StudioTemplates>, &NoWriter, &NoEncoder};

}  // namespace

// Returns the eleven entries in a fixed order as an array that lives as long as the program. The
// caller gets a view and must not free it.
const QzRenderFormat* const* QzRenderFormat_BuiltIn(int32_t* count) {
  // A format is built in only if it stands in this list; defining its entry above is not enough.
  // The count follows from the size of the array and needs no change when one is added.
  static const QzRenderFormat* const kWriters[] = {&kWaveWriter, &kAiffWriter, &kAviWriter, &kImageSequenceWriter,
                                                   &kMp4Writer,  &kMpeg2Writer, &kWmvWriter, &kWmaWriter,
                                                   &kMxfWriter,  &kAc3Writer,   &kAc3StudioWriter};
  *count = int32_t(sizeof(kWriters) / sizeof(kWriters[0]));
  return kWriters;
}
