// The templates Render As takes and refuses for a project: with multichannel
// bus routing on, buses must be chosen, and a stereo project gives no speaker
// positions to a template of more than two channels that names them; with it
// off the channels must fit the master bus; and streams, video and version.
#include <gtest/gtest.h>

#include <windows.h>
#include <mmreg.h>
#include <ks.h>
#include <ksmedia.h>

#include "kernel/fileio/writers/renderformat.h"
#include "render/multichanneltemplatecheck.h"

namespace {

constexpr DWORD kSixSpeakers = KSAUDIO_SPEAKER_5POINT1;

// A sound-only template of `channels` 16-bit channels at 48 kHz, with the
// speaker mask in an extensible format when `mask` is not 0.
HRESULT MakeSoundTemplate(QZTEMPLATE* format, WORD channels, DWORD mask) {
  WAVEFORMATEXTENSIBLE wave{};
  wave.Format.wFormatTag = mask ? WAVE_FORMAT_EXTENSIBLE : WAVE_FORMAT_PCM;
  wave.Format.nChannels = channels;
  wave.Format.nSamplesPerSec = 48000;
  wave.Format.wBitsPerSample = 16;
  wave.Format.nBlockAlign = WORD(2 * channels);
  wave.Format.nAvgBytesPerSec = wave.Format.nBlockAlign * wave.Format.nSamplesPerSec;
  if (mask) {
    wave.Format.cbSize = sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX);
    wave.Samples.wValidBitsPerSample = 16;
    wave.dwChannelMask = mask;
    wave.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
  }
  return QzFio_InitBasicAudioTemplate(format, &wave.Format);
}

// A template of the shape a case names, built from the sound template.
struct Shape {
  WORD channels;
  DWORD mask;
  uint32_t audioStreams = 1;
  uint32_t videoStreams = 0;
  uint32_t versionByte = 2;
};

TEST(MultichannelTemplateCheck, TemplatesThatDoNotFitTheProjectAreRefusedWithTheirReason) {
  constexpr DWORD kFrontPair = SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT;
  constexpr DWORD kQuad = KSAUDIO_SPEAKER_QUAD;
  struct Case {
    const char* what;
    Shape shape;
    RenderTemplateFit fit;
    int32_t expected;
  } cases[] = {
      // Multichannel bus routing on.
      {"routing without buses", {2, 0}, {true, 0, false}, RENDER_TEMPLATE_ROUTING_MISFIT},
      {"routing with buses, stereo", {2, 0}, {true, 2, false}, RENDER_TEMPLATE_FITS},
      {"many channels without speakers", {6, 0}, {true, 3, false}, RENDER_TEMPLATE_FITS},
      {"speakers in a stereo project", {6, kSixSpeakers}, {true, 3, false}, RENDER_TEMPLATE_ROUTING_MISFIT},
      {"speakers in a 5.1 project", {6, kSixSpeakers}, {true, 3, true}, RENDER_TEMPLATE_FITS},
      {"two channels with a mask", {2, kFrontPair}, {true, 1, false}, RENDER_TEMPLATE_FITS},
      // Routing off: the channels must fit the master bus.
      {"stereo in a stereo project", {2, 0}, {false, 0, false}, RENDER_TEMPLATE_FITS},
      {"mono in a stereo project", {1, 0}, {false, 0, false}, RENDER_TEMPLATE_FITS},
      {"six channels in a stereo project", {6, kSixSpeakers}, {false, 0, false}, RENDER_TEMPLATE_CHANNELS_OVER_STEREO},
      {"three plain channels in a stereo project", {3, 0}, {false, 2, false}, RENDER_TEMPLATE_CHANNELS_OVER_STEREO},
      {"5.1 in a 5.1 project", {6, kSixSpeakers}, {false, 0, true}, RENDER_TEMPLATE_FITS},
      {"quad in a 5.1 project", {4, kQuad}, {false, 0, true}, RENDER_TEMPLATE_CHANNELS_NOT_SURROUND},
      {"six plain channels in a 5.1 project", {6, 0}, {false, 0, true}, RENDER_TEMPLATE_CHANNELS_NOT_SURROUND},
      {"stereo in a 5.1 project", {2, 0}, {false, 0, true}, RENDER_TEMPLATE_FITS},
      // Streams, video and version, whatever the routing.
      {"two mono streams", {1, 0, 2}, {false, 0, false}, RENDER_TEMPLATE_FITS},
      {"two stereo streams", {2, 0, 2}, {false, 0, false}, RENDER_TEMPLATE_STREAMS_NOT_MONO},
      {"two mono streams where one is taken", {1, 0, 2}, {false, 0, false, false, false},
       RENDER_TEMPLATE_STREAMS_REFUSED},
      {"one stream where one is taken", {2, 0, 1}, {false, 0, false, false, false}, RENDER_TEMPLATE_FITS},
      {"a file for each part of the mix", {2, 0, QZTEMPLATE_AUDIO_PER_PART}, {false, 0, false, false, false},
       RENDER_TEMPLATE_FITS},
      {"video for a project without video", {2, 0, 1, 1}, {false, 0, false, false}, RENDER_TEMPLATE_VIDEO_WITHOUT_VIDEO},
      {"video for a project with video", {2, 0, 1, 1}, {false, 0, false, true}, RENDER_TEMPLATE_FITS},
      {"video only, no sound", {2, 0, 0, 1}, {true, 0, false, true}, RENDER_TEMPLATE_FITS},
      {"a newer version", {2, 0, 1, 0, 3}, {false, 0, false}, RENDER_TEMPLATE_NEWER_VERSION},
      {"a newer version before its channels", {6, kSixSpeakers, 1, 0, 3}, {false, 0, false},
       RENDER_TEMPLATE_NEWER_VERSION},
      {"an older version", {2, 0, 1, 0, 1}, {false, 0, false}, RENDER_TEMPLATE_FITS},
  };
  for (const Case& c : cases) {
    QZTEMPLATE* format = QzFio_AllocTemplate();
    ASSERT_NE(format, nullptr);
    ASSERT_EQ(MakeSoundTemplate(format, c.shape.channels, c.shape.mask), S_OK) << c.what;
    format->audioStreams = c.shape.audioStreams;
    format->videoStreams = c.shape.videoStreams;
    format->version = (format->version & 0x00FFFFFFu) | (c.shape.versionByte << 24);
    EXPECT_EQ(RenderTemplate_Check(format, c.fit), c.expected) << c.what;
    QzFio_FreeTemplate(format);
  }
  EXPECT_EQ(RenderTemplate_Check(nullptr, RenderTemplateFit{true, 0, false}), RENDER_TEMPLATE_FITS)
      << "no template: nothing to refuse";
}

}  // namespace
