// The templates multichannel bus routing takes and refuses: with the routing
// on, buses must be chosen, and a stereo project gives no speaker positions
// to a template of more than two channels that names them.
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

TEST(MultichannelTemplateCheck, RoutingRefusesTemplatesWithoutBusesOrWithSpeakersInAStereoProject) {
  struct Case {
    const char* what;
    WORD channels;
    DWORD mask;
    bool routing;
    int32_t buses;
    bool surround;
    int32_t expected;
  } cases[] = {
      {"routing off takes any template", 6, kSixSpeakers, false, 0, false, RENDER_TEMPLATE_FITS},
      {"routing without buses", 2, 0, true, 0, false, RENDER_TEMPLATE_ROUTING_MISFIT},
      {"routing with buses, stereo", 2, 0, true, 2, false, RENDER_TEMPLATE_FITS},
      {"many channels without speakers", 6, 0, true, 3, false, RENDER_TEMPLATE_FITS},
      {"speakers in a stereo project", 6, kSixSpeakers, true, 3, false, RENDER_TEMPLATE_ROUTING_MISFIT},
      {"speakers in a 5.1 project", 6, kSixSpeakers, true, 3, true, RENDER_TEMPLATE_FITS},
      {"two channels with a mask", 2, SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT, true, 1, false, RENDER_TEMPLATE_FITS},
  };
  for (const Case& c : cases) {
    QZTEMPLATE* format = QzFio_AllocTemplate();
    ASSERT_NE(format, nullptr);
    ASSERT_EQ(MakeSoundTemplate(format, c.channels, c.mask), S_OK) << c.what;
    EXPECT_EQ(RenderTemplate_CheckRouting(format, c.routing, c.buses, c.surround), c.expected) << c.what;
    QzFio_FreeTemplate(format);
  }
  EXPECT_EQ(RenderTemplate_CheckRouting(nullptr, true, 0, false), RENDER_TEMPLATE_FITS) << "no template: nothing to refuse";
}

}  // namespace
