/*
 * Turns a render target (path, file class and template) into finished files, the project filling
 * in what the template leaves open. Building a request takes the class and template over from the
 * target, settles the formats and the aligned time range, and lists the passes, one output file
 * each. Streams for audio, video, captions and metadata are then made for each pass, and the
 * passes run one after another through a writer of the file class. These steps must come in that
 * order on one request, and freeing the request ends its video contexts and releases whatever it
 * still holds.
 */
#include "render/rendercore.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <new>

#include "framework/appprefs.h"
#include "kernel/base/qzrefcounted.h"
#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/text/qzlang.h"
#include "kernel/fileio/qzwaveformat.h"
#include "kernel/fileio/writers/renderformat.h"
#include "kernel/maths/qzexactvideo.h"
#include "kernel/vocabulary/results.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/multichannelmap.h"
#include "model/services/audioengine.h"
#include "model/video/videocontext.h"
#include "render/mixdownstream.h"
#include "captions/files/captionformats.h"
#include "render/captions/rendercaptions.h"
#include "render/rendermeta.h"
#include "render/rendermixdownrouting.h"
#include "render/renderstream.h"
#include "render/rendervideocontext.h"
#include "video/output/stereooutput.h"

namespace {

constexpr uint32_t kMaxSampleRate = 192000;
constexpr int kMaxIntegerBits = 24;
constexpr int kMaxFloatBits = 32;
// Times are in 100-ns units, so dividing by this gives seconds and multiplying by a rate then
// gives frames or samples.
constexpr double kSecond = 1e7;
constexpr wchar_t kProjectSettings[] = L"Project Settings";
constexpr wchar_t kDefaultTemplate[] = L"Default Template";
constexpr wchar_t kFrameClass[] = L"Tavro.Class.Frame";
constexpr wchar_t kLinkCommandLine[] = L"/openproj \"%s\"";
// One mono file for each speaker of a 5.1 master; with stereo files the same master takes three
// passes, a pair in each.
constexpr uint32_t kSurroundPasses = 6;
constexpr uint32_t kSurroundPairPasses = 3;
constexpr uint32_t kTemplateStereoModeMask = 0xFF;
constexpr int32_t kBusMaskBits = 31;  // buses a pass's bus mask names (its sign bit left alone)

// Texts of the pass names: the string of the language, else the English one.
struct PassText {
  UINT id;
  const wchar_t* english;
};
constexpr PassText kLeftText{16914, L"Left"};
constexpr PassText kRightText{16913, L"Right"};
constexpr PassText kFrontText{2841, L"Front"};
constexpr PassText kRearText{2842, L"Rear"};
constexpr PassText kCentreLfeText{2843, L"Center LFE"};
constexpr PassText kCentreText{1537, L"Center"};
constexpr PassText kLfeText{1538, L"LFE"};
constexpr PassText kSurroundLeftText{1539, L"Surround Left"};
constexpr PassText kSurroundRightText{1540, L"Surround Right"};
constexpr PassText kMasterText{16915, L"Master"};
constexpr PassText kBusText{16916, L"Bus %c"};

std::wstring Text(const PassText& text) {
  const wchar_t* s = QzGetString(nullptr, text.id);
  return s && *s ? s : text.english;
}

// Adapts the writer's position reports to two plain callbacks, either of which may be null. The
// private destructor keeps the object off the stack and away from a direct delete, so it ends
// through its reference count.
class RenderProgress final : public QzComObject<IQzRenderProgress, IID_IQzRenderProgress> {
 public:
  RenderProgress(RenderReportProc report, RenderCancelledProc cancelled, void* context)
      : report_(report), cancelled_(cancelled), context_(context) {}
  HRESULT STDMETHODCALLTYPE Begin(DWORD, uint64_t total) override {
    total_ = total;
    position_ = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Reserved1(DWORD) override { return S_OK; }
  // A total that shrinks below the current position pulls the position back, so the percentage
  // can't pass 100.
  HRESULT STDMETHODCALLTYPE SetTotal(uint64_t total) override {
    total_ = total;
    position_ = std::min(position_, total_);
    return S_OK;
  }
  // Reports the rounded percentage and answers with the cancel state, so a writer that checks the
  // result of its position calls learns of a cancel without asking separately. Position 1 of 3
  // reports 33 and 2 of 3 reports 67; a total of 0 reports 100 and avoids the division.
  HRESULT STDMETHODCALLTYPE SetPosition(uint64_t position) override {
    position_ = std::min(position, total_);
    const int percent = total_ ? int(double(position_) / double(total_) * 100.0 + 0.5) : 100;
    if (report_) report_(context_, percent);
    return IsCancelled();
  }
  HRESULT STDMETHODCALLTYPE IsCancelled() override {
    return cancelled_ && cancelled_(context_) ? QZ_E_CANCELLED : S_OK;
  }
  HRESULT STDMETHODCALLTYPE Reserved2(DWORD) override { return S_OK; }

 private:
  ~RenderProgress() override = default;
  RenderReportProc report_;
  RenderCancelledProc cancelled_;
  void* context_;
  uint64_t total_ = 1;
  uint64_t position_ = 0;
};

constexpr WORD kFiveOneChannels = 6;
constexpr DWORD kFiveOneSpeakers = 0x3F;  // front left, right, centre, LFE, back left, right

bool SameText(const wchar_t* a, const wchar_t* b) { return _wcsicmp(a, b) == 0; }

// The template of the project's own settings for the class.
HRESULT ProjectSettingsTemplate(QZPROJECT* project, IQzRenderFileClass* renderClass, QZTEMPLATE** made) {
  WAVEFORMATEX mix{}, file{};
  // A project whose mix has no sample rate counts as having no audio, and the template is then
  // made without a wave format.
  const bool hasAudio = SUCCEEDED(Project_GetAudioFormats(project, &mix, &file)) && mix.nSamplesPerSec;
  // Files hold integer PCM of the project's file bit depth, stereo at most as the project.
  _qzwaveformat qz{};
  // Only the bit depth comes from the project's file format; rate and channels are those of the
  // mix. Missing values fall back to 16 bits and 2 channels.
  qz.Init(QzSampleType_FromBits(false, file.wBitsPerSample ? file.wBitsPerSample : 16), mix.nSamplesPerSec,
          mix.nChannels ? mix.nChannels : 2);
  WAVEFORMATEXTENSIBLE wfx{};
  qz.ToWfx(&wfx);
  // A 5.1 mix names its six speakers.
  if (wfx.Format.wFormatTag == WAVE_FORMAT_EXTENSIBLE && wfx.Format.nChannels == kFiveOneChannels && !wfx.dwChannelMask)
    wfx.dwChannelMask = kFiveOneSpeakers;
  int32_t pixelFormat = 0, size[2] = {0, 0}, rotation = 0, stereo = 0;
  tQZVIDEOEXTENSION ext{};
  const int index = Project_GetActiveVideoContext(project, FALSE);
  Project_GetVideoFormat(project, index, &pixelFormat, &ext, size, &rotation, &stereo, nullptr);
  BITMAPINFOHEADER header{};
  header.biSize = sizeof(header);
  header.biWidth = size[0];
  header.biHeight = size[1];
  header.biPlanes = 1;
  header.biBitCount = 24;
  // Width, height and frame rate must all be positive for the template to get a video stream;
  // otherwise it is asked for with 0 streams.
  const bool hasVideo = size[0] > 0 && size[1] > 0 && ext.frameRate > 0;
  QZTEMPLATE basic{};
  HRESULT hr = QzFio_InitBasicTemplate(&basic, hasAudio ? &wfx.Format : nullptr, hasVideo ? 1 : 0, &header,
                                       ext.frameRate, ext.fieldWord, ext.pixelAspect > 0 ? ext.pixelAspect : 1.0);
  if (FAILED(hr)) return hr;
  return QzFio_MakeProjectDefaultTemplate(renderClass, &basic, made);
}

// Fills the project link that goes into the file's metadata. The link is initialised before the
// mode is looked at, so a request without a link still carries a valid empty one. Embedding needs
// a project that has been saved, since the link holds its path, and any mode other than none and
// embed is refused.
HRESULT FillLink(QZPROJECT* project, RenderRequest* request, const QZTEMPLATE* format) {
  CQzLinkProjectInfo& link = request->link;
  HRESULT hr = link.Init();
  if (FAILED(hr) || request->linkMode == RENDER_LINK_NONE) return hr;
  if (request->linkMode != RENDER_LINK_EMBED) return E_NOTIMPL;
  const wchar_t* path = Project_GetFilePath(project);
  if (!path || !*path) return QZ_E_RENDERUNTITLEDLINK;
  GUID id{};
  if (request->fileClass) request->fileClass->GetClassId(&id);
  hr = link.SetProjectPath(path);
  if (SUCCEEDED(hr)) hr = link.SetRendererGuid(id);
  if (SUCCEEDED(hr)) hr = link.SetTemplateName(format->name);
  if (SUCCEEDED(hr)) hr = link.SetCreatorAppInfo(L"Tavro");
  if (SUCCEEDED(hr)) hr = link.SetCreatorAppWindowClassName(kFrameClass);
  // The command line is stored as a pattern, its %s still unfilled.
  if (SUCCEEDED(hr)) hr = link.SetCommandLine(kLinkCommandLine);
  return hr;
}


// Drive and folder, name and extension of the output path.
void SplitOutputPath(RenderRequest* request) {
  wchar_t drive[_MAX_DRIVE] = L"", folder[_MAX_DIR] = L"";
  _wsplitpath_s(request->outputPath, drive, _MAX_DRIVE, folder, _MAX_DIR, request->fileName, MAX_PATH,
                request->fileExtension, MAX_PATH);
  swprintf(request->folder, MAX_PATH, L"%ls%ls", drive, folder);
}

// The output's stereoscopic mode: the template's own when it names one,
// else the project's, with the project's swap and crosstalk for that mode.
void ChooseStereo(RenderRequest* request, const QZTEMPLATE& t, int32_t projectMode,
                  const QZSTEREOSETTINGS settings[kStereoModeCount]) {
  int32_t mode = projectMode;
  // Only the low byte of the template's value names a mode: 0x0102 gives mode 2, while 0x0100
  // names none and leaves the project's mode in place.
  if (t.stereo & kTemplateStereoModeMask) mode = int32_t(t.stereo & kTemplateStereoModeMask);
  // The mode is used as an index into the settings below, so a value out of range has to become
  // off before that.
  if (mode < kStereoOff || mode > kStereoBothOutputs) mode = kStereoOff;
  request->stereoMode = mode;
  if (mode != kStereoOff) {
    request->stereoSwap = settings[mode].swapLeftRight;
    // The crosstalk amount counts only when the project asks for cancellation in renders;
    // otherwise the output gets 0.
    request->stereoCrosstalk = settings[mode].cancelWhenRendering ? settings[mode].crosstalkCancellation : 0.0f;
  }
}

uint32_t BusCount(const QZPROJECT* project) {
  const int32_t n = Project_GetBusCount(project);
  return n > 0 ? uint32_t(n) : 0;
}

bool Surround(const QZPROJECT* project) { return Project_GetMasterBusMode(project) == kMasterModeSurround; }

// Streams a file takes of the mix: a stream per bus (and the master) when
// several are asked for and the class holds them.
uint32_t StreamsPerFile(const QZPROJECT* project, const RenderRequest* request) {
  DWORD capabilities = 0;
  request->fileClass->GetCapabilities(&capabilities);
  if (!g_appPrefs.render.enableMultiStreamRender || !(capabilities & QZRENDER_CAP_MULTISTREAM)) return 1;
  return std::min<uint32_t>(BusCount(project) + 1, QZRENDER_MAX_STREAMS - kRenderMaxViews);
}

// The audio's share of the passes and the streams of each.
void CountAudioPasses(const QZPROJECT* project, RenderRequest* request, QZTEMPLATE* t) {
  const WAVEFORMATEX& w = request->audioFormat.Format;
  const bool mono = w.nChannels == 1;
  request->audioStreamsPerPass = 1;
  // An extensible format describes a whole set of speakers, so the mix goes into one file as one
  // stream and is not split by bus or speaker.
  if (w.wFormatTag == WAVE_FORMAT_EXTENSIBLE) {
    request->passCount = 1;
    return;
  }
  if (t->audioStreams == QZTEMPLATE_AUDIO_PER_PART) {
    // One file per part of the mix: per speaker or pair of the 5.1 master,
    // else per bus (and per side of a bus for mono files).
    const uint32_t buses = g_appPrefs.render.enableMultiStreamRender ? BusCount(project) + 1 : 1;
    // With two buses, no surround and audio alone, buses is 3 with the master: stereo files take 3
    // passes and mono files 6, two for each bus. A surround master ignores the bus count and takes
    // 6 mono or 3 paired passes.
    if (Surround(project)) request->passCount += mono ? kSurroundPasses : kSurroundPairPasses;
    else request->passCount += mono ? 2 * buses : buses;
    return;
  }
  const uint32_t n = StreamsPerFile(project, request);
  t->audioStreams = n;
  request->audioStreamsPerPass = n;
  // A request with video has its pass already and the audio joins it; audio alone needs one of its
  // own.
  if (request->passCount == 0) request->passCount = 1;
}

// What pass `index` of `passes` takes of the mix (RENDER_CHANNELS_*).
uint32_t PassChannels(const QZPROJECT* project, const RenderRequest* request, uint32_t index, uint32_t passes) {
  const WAVEFORMATEX& w = request->audioFormat.Format;
  if (w.wFormatTag == WAVE_FORMAT_EXTENSIBLE) {
    // Bits outside the known speakers are dropped. If none is left, the pass takes all channels,
    // so a format that names no positions still gets the full mix.
    const uint32_t mask = request->audioFormat.dwChannelMask & RENDER_CHANNELS_SPEAKERS;
    return mask ? mask : RENDER_CHANNELS_ALL;
  }
  const bool surround = Surround(project);
  if (w.nChannels == 1) {
    if (passes == 1) return surround ? RENDER_CHANNELS_SURROUND_MONO : RENDER_CHANNELS_MONO;
    // A speaker of the 5.1 master, or a side of a bus.
    return surround ? (index < kSurroundPasses ? 1u << index : RENDER_CHANNELS_STEREO) : 1u << (index & 1);
  }
  if (w.nChannels > 2 && passes == 1) return RENDER_CHANNELS_ALL;
  if (surround) {
    if (passes == 1) return RENDER_CHANNELS_SURROUND_STEREO;
    static const uint32_t kPairs[kSurroundPairPasses] = {RENDER_CHANNELS_STEREO, RENDER_CHANNELS_REAR,
                                                        RENDER_CHANNELS_CENTRE_LFE};
    // An index past the three pairs gets the stereo pair, which keeps the table from being read
    // beyond its end.
    return index < kSurroundPairPasses ? kPairs[index] : RENDER_CHANNELS_STEREO;
  }
  return RENDER_CHANNELS_STEREO;
}

// Multichannel bus routing: a class that writes files of many channels, a
// template of one stream and buses chosen for such renders make one file of
// the chosen buses side by side, as many channels as they take together (no
// speaker positions). The template's audio format takes that channel count.
HRESULT RouteBuses(const QZPROJECT* project, const RenderTarget* target, RenderRequest* request, QZTEMPLATE* t) {
  // Each chosen bus adds at least one channel and the loop ends at the channel limit, so the route
  // table can't overflow as long as it has a place for every channel.
  static_assert(kRenderMaxRoutes >= kMultichannelMaxChannels, "a route for each channel");
  request->routeCount = 0;
  DWORD capabilities = 0;
  request->fileClass->GetCapabilities(&capabilities);
  if (!target->multichannelRouting || !(capabilities & QZRENDER_CAP_MULTICHANNEL) || t->audioStreams != 1)
    return S_FALSE;
  MultichannelCandidate chosen[kMultichannelMaxCandidates];
  const int32_t count = MultichannelMap_Enabled(project, chosen, kMultichannelMaxCandidates);
  // A row past the file's last channel keeps its first channels (the
  // routed stream cuts it): mixed to fewer, it would be another mix.
  int32_t channels = 0;
  for (int32_t i = 0; i < count && channels < kMultichannelMaxChannels; ++i) {
    // The route keeps the bus's full channel count even when the running total is cut at the
    // limit. The routes may therefore add up to more channels than the file has.
    request->routes[request->routeCount++] = MixdownRoute{chosen[i].bus, chosen[i].channels};
    channels = std::min(channels + chosen[i].channels, kMultichannelMaxChannels);
  }
  if (!channels) return S_FALSE;
  WAVEFORMATEXTENSIBLE wave{};
  const WAVEFORMATEX* w = QzFio_TemplateWaveFormat(t);
  // A plain PCM format has no extra bytes that count, so its cbSize is left out. The size is
  // capped at the local structure, which keeps a longer format from writing past it.
  std::memcpy(&wave, w, std::min<size_t>(sizeof(wave), sizeof(WAVEFORMATEX) + (w->wFormatTag == WAVE_FORMAT_PCM ? 0 : w->cbSize)));
  // The container size of a sample comes from the block size where there is one. A 24-bit stereo
  // format with 6-byte blocks has 3 bytes a sample; routed to 4 channels it gets 12-byte blocks
  // and, at 48000 Hz, 576000 bytes a second.
  const uint32_t sampleBytes = w->nChannels ? w->nBlockAlign / w->nChannels : (w->wBitsPerSample + 7) / 8;
  wave.Format.nChannels = WORD(channels);
  wave.Format.nBlockAlign = WORD(sampleBytes * uint32_t(channels));
  wave.Format.nAvgBytesPerSec = wave.Format.nBlockAlign * wave.Format.nSamplesPerSec;
  if (wave.Format.wFormatTag == WAVE_FORMAT_EXTENSIBLE) wave.dwChannelMask = 0;
  const HRESULT hr = QzFio_SetTemplateWaveFormat(t, &wave.Format);
  // Routes without a matching template format would send the wrong channel count to the writer, so
  // they are dropped together with the failure.
  if (FAILED(hr)) request->routeCount = 0;
  return hr;
}

// Appends the passes in index order through a pointer to the last link. If memory runs out, the
// passes made so far stay on the request and Render_FreeRequest frees them.
HRESULT MakePasses(const QZPROJECT* project, RenderRequest* request) {
  RenderPass** tail = &request->passes;
  for (uint32_t i = 0; i < request->passCount; ++i) {
    RenderPass* pass = new (std::nothrow) RenderPass{};
    if (!pass) return E_OUTOFMEMORY;
    pass->index = i;
    pass->busMask = kRenderAllBuses;
    // The channels depend on the final pass count and audio format, so the passes can be made only
    // after both are settled.
    pass->channelMask = (request->kinds & QZRENDER_KIND_AUDIO) ? PassChannels(project, request, i, request->passCount)
                                                              : RENDER_CHANNELS_STEREO;
    *tail = pass;
    tail = &pass->next;
  }
  return S_OK;
}

// The bus a pass of one stream takes (0 the master): a pass per bus, or per
// side of a bus for mono files; the 5.1 master's speakers and pairs are the master's.
int32_t PassBus(const QZPROJECT* project, const RenderRequest* request, const RenderPass* pass) {
  if (request->passCount <= 1 || Surround(project)) return 0;
  const uint32_t buses = BusCount(project) + 1;
  const bool mono = request->audioFormat.Format.nChannels == 1;
  if (mono && request->passCount > buses) return int32_t(pass->index / 2);
  if (request->passCount != buses) return 0;
  return int32_t(pass->index);
}

std::wstring BusName(const QZPROJECT* project, int32_t bus) {
  if (bus == 0) {
    const MixerChannel* master = Project_GetMasterBus(project);
    // A master without a name of its own is called by the language's word for it, so that a file
    // or stream name doesn't end up blank.
    return master && master->GetName() && *master->GetName() ? master->GetName() : Text(kMasterText);
  }
  const MixerChannel* channel = Project_GetBus(project, bus - 1);
  if (channel && channel->GetName() && *channel->GetName()) return channel->GetName();
  wchar_t name[64];
  // Unnamed buses get letters that start again after 26: bus 1 is A, bus 26 is Z and bus 27 is A
  // once more.
  swprintf(name, 64, Text(kBusText).c_str(), wchar_t(L'A' + (bus - 1) % 26));
  return name;
}

std::wstring SideName(uint32_t mask) {
  return mask == RENDER_CHANNELS_LEFT ? Text(kLeftText) : mask == RENDER_CHANNELS_RIGHT ? Text(kRightText) : L"";
}

// "folder name suffix.ext" for a request of several files.
void NamePass(const QZPROJECT* project, const RenderRequest* request, RenderPass* pass) {
  std::wstring suffix;
  if (Surround(project)) {
    switch (pass->channelMask) {
      case RENDER_CHANNELS_LEFT: suffix = Text(kLeftText); break;
      case RENDER_CHANNELS_RIGHT: suffix = Text(kRightText); break;
      case RENDER_CHANNELS_STEREO: suffix = Text(kFrontText); break;
      case RENDER_CHANNELS_CENTRE: suffix = Text(kCentreText); break;
      case RENDER_CHANNELS_LFE: suffix = Text(kLfeText); break;
      case RENDER_CHANNELS_CENTRE_LFE: suffix = Text(kCentreLfeText); break;
      case RENDER_CHANNELS_SURROUND_LEFT: suffix = Text(kSurroundLeftText); break;
      case RENDER_CHANNELS_SURROUND_RIGHT: suffix = Text(kSurroundRightText); break;
      case RENDER_CHANNELS_REAR: suffix = Text(kRearText); break;
      default: break;
    }
  } else {
    suffix = BusName(project, PassBus(project, request, pass));
    const std::wstring side = SideName(pass->channelMask);
    if (!side.empty() && request->audioFormat.Format.nChannels == 1) suffix += L" " + side;
  }
  swprintf(pass->outputPath, MAX_PATH, L"%ls%ls %ls%ls", request->folder, request->fileName, suffix.c_str(),
           request->fileExtension);
}

// The pass takes over the reference of the new stream, and ReleaseStreams gives it back. Stream,
// name and count are set together only after the stream exists, so a failure leaves the pass as it
// was.
HRESULT AddAudioStream(QZPROJECT* project, const RenderRequest* request, RenderPass* pass, int32_t bus,
                       uint32_t channels, MixdownGroup* group, const std::wstring& name) {
  if (pass->audioCount >= QZRENDER_MAX_STREAMS) return E_INVALIDARG;
  IQzReadAudioStream* stream = nullptr;
  const HRESULT hr = MixdownStream_CreateForBus(project, request->audioFormat.Format, request->firstSample,
                                                request->samples, bus, channels, group, &stream);
  if (FAILED(hr)) return hr;
  pass->audio[pass->audioCount] = stream;
  lstrcpynW(pass->audioNames[pass->audioCount], name.c_str(), MAX_PATH);
  ++pass->audioCount;
  return S_OK;
}

// Chooses one of three ways: one routed stream for side by side buses, one stream for a pass's own
// bus, or a stream per bus that share a mixdown group. Routes are checked first, since they
// replace the usual mapping of passes to buses.
HRESULT CreateAudioStreams(QZPROJECT* project, const RenderRequest* request, RenderPass* pass) {
  if (!request->audioStreamsPerPass) return QZ_S_NOTRUN;
  if (request->routeCount > 0) {
    IQzReadAudioStream* stream = nullptr;
    const HRESULT hr = MixdownStream_CreateRouted(project, request->audioFormat.Format, request->firstSample,
                                                  request->samples, request->routes, request->routeCount, &stream);
    if (FAILED(hr)) return hr;
    pass->busMask = kRenderAllBuses;  // the routed stream mixes its buses itself
    pass->audio[pass->audioCount] = stream;
    // The routed stream covers several buses, and the file shows it under the master's name.
    lstrcpynW(pass->audioNames[pass->audioCount], BusName(project, 0).c_str(), MAX_PATH);
    ++pass->audioCount;
    return S_OK;
  }
  const uint32_t buses = BusCount(project) + 1;
  const uint32_t streams = request->audioStreamsPerPass;
  const bool mono = request->audioFormat.Format.nChannels == 1;
  // A stream on its own has nothing to share its mixing with, so it is created without a group.
  if (streams == 1) {
    const int32_t bus = PassBus(project, request, pass);
    pass->busMask = kRenderAllBuses;  // a file of one stream: its bus's stream takes what it needs of the mix
    std::wstring name = BusName(project, bus);
    return AddAudioStream(project, request, pass, bus, pass->channelMask, nullptr, name);
  }
  // Several streams in one file: a stream per bus (per side of a bus for
  // mono files with a stream per side), mixed together block by block.
  MixdownGroup* group = nullptr;
  HRESULT hr = MixdownGroup_Create(project, &group);
  // Starts empty and gains a bit for each bus that gets a stream; bit 0 is the master. Buses
  // numbered 31 and up get a stream but no bit, since the shift would reach the sign bit or go
  // beyond it.
  pass->busMask = 0;
  for (uint32_t g = 0; SUCCEEDED(hr) && g < streams; ++g) {
    const bool perSide = mono && streams > buses && request->passCount == 1;
    const int32_t bus = int32_t(perSide ? g / 2 : g % buses);
    const uint32_t channels = perSide ? (1u << (g & 1)) : request->passCount == 1 ? RENDER_CHANNELS_ALL : pass->channelMask;
    std::wstring name = BusName(project, bus);
    if (perSide) name += L" " + SideName(channels);
    if (bus < kBusMaskBits) pass->busMask |= int32_t(1u << bus);
    hr = AddAudioStream(project, request, pass, bus, channels, group, name);
  }
  // Reached on failure as well as success, so the hold taken by creating the group is given up on
  // both paths.
  MixdownGroup_Release(group);
  if (SUCCEEDED(hr) && !pass->audioCount) pass->skip = 1;
  return hr;
}

// Makes one stream, or one for each eye when both the stereo mode and the template allow two. The
// caption stream of the pass must exist already, because it may be handed to the frames here.
HRESULT CreateVideoStreams(QZPROJECT* project, RenderRequest* request, RenderPass* pass) {
  if (!request->videoStreamCount) return S_OK;
  // A two-view mode with a template of one video stream gives one view; that stream then carries
  // the stereo mode itself instead of being split by eye.
  const uint32_t views =
      std::min<uint32_t>(uint32_t(Stereo3D_GetViewCount(request->stereoMode)), std::min(request->videoStreamCount, kRenderMaxViews));
  // Captions are drawn into the picture only for a render that isn't internal and a frame size and
  // rate that RenderCaptions_GoIntoFrames accepts. Otherwise the video streams get none.
  IUnknown* captions = pass->caption && !request->internalRender &&
                               RenderCaptions_GoIntoFrames(request->header.biWidth, request->header.biHeight,
                                                           request->extension.frameRate)
                           ? pass->caption
                           : nullptr;
  for (uint32_t v = 0; v < views; ++v) {
    RenderStreamOptions options{};
    if (views >= 2) {
      // Each eye has its own stream, so swap and crosstalk, which concern a combined picture, keep
      // their defaults here.
      options.stereoMode = v == 0 ? kStereoLeftOnly : kStereoRightOnly;
    } else {
      options.stereoMode = request->stereoMode;
      options.stereoSwap = request->stereoSwap;
      options.stereoCrosstalk = request->stereoCrosstalk;
    }
    options.captions = captions;
    options.framePixelAspect = Render_FramePixelAspect(project, request);
    // Only the first view shows progress, so a pair of views doesn't show it twice. Internal
    // renders and detached projects show none.
    options.showsProgress = v == 0 && !request->internalRender && !Project_IsDetached(project);
    // The context has the output's format from the first stream to the
    // request's end; a context that cannot take it leaves the render as the
    // engine makes it at the output's size.
    Render_BeginVideoContext(project, request);
    IQzReadVideoRenderStream* stream = nullptr;
    const HRESULT hr = RenderStream_CreateEx(project, request->header, request->extension, request->firstFrame,
                                             request->frames, options, &stream);
    if (FAILED(hr)) return hr;
    pass->video[pass->videoCount] = stream;
    swprintf(pass->videoNames[pass->videoCount], MAX_PATH, L"Video %u", v + 1);
    ++pass->videoCount;
  }
  return S_OK;
}

// The file's time code counts from the ruler's start time, which the ruler
// offset holds negated.
constexpr int64_t kTimeCodeOfRulerStart = -1;

// Gathers markers, summary, time code and project link for the writer. The project's ordinary
// markers go in only when the request saves them, while the command and keyframe markers are
// passed regardless.
HRESULT CreateMetadataSupplier(QZPROJECT* project, const RenderRequest* request, RenderPass* pass) {
  CQzReadMeta* meta = new (std::nothrow) CQzReadMeta();
  if (!meta) return E_OUTOFMEMORY;
  // This reference is the one the pass ends up holding; when the setup fails it is given back
  // here.
  meta->AddRef();
  HRESULT hr = meta->Setup(request->saveMarkers ? project->markers : nullptr, project->commandMarkers,
                           project->keyframeMarkers, project->summary, request->start, request->length,
                           kTimeCodeOfRulerStart * Project_GetRulerOffset(project), request->extension.frameRate);
  if (SUCCEEDED(hr))
    hr = meta->SetLinkInfo(request->linkMode == RENDER_LINK_EMBED ? QZLINKFLAG_ALL : 0,
                           const_cast<CQzLinkProjectInfo*>(&request->link));
  if (FAILED(hr)) {
    meta->Release();
    return hr;
  }
  pass->meta = meta;
  return S_OK;
}

// The counts and pointers are cleared after the release, so a second call does nothing. That
// matters because a rendered pass lets go of its streams at once and comes through here again when
// the request is freed.
void ReleaseStreams(RenderPass* pass) {
  for (uint32_t i = 0; i < pass->videoCount; ++i)
    if (pass->video[i]) pass->video[i]->Release();
  for (uint32_t i = 0; i < pass->audioCount; ++i)
    if (pass->audio[i]) pass->audio[i]->Release();
  if (pass->meta) pass->meta->Release();
  if (pass->caption) pass->caption->Release();
  pass->videoCount = pass->audioCount = 0;
  pass->meta = nullptr;
  pass->caption = nullptr;
}

// A rendered pass lets go of its streams (the request's first ones with it).
void ReleasePassStreams(RenderRequest* request, RenderPass* pass) {
  // The request's stream pointers are borrowed from the first pass and hold no references, so they
  // have to be cleared before that pass releases the streams.
  if (pass == request->passes) {
    request->video = nullptr;
    request->audio = nullptr;
    request->meta = nullptr;
  }
  ReleaseStreams(pass);
}

}  // namespace

HRESULT RenderTarget_MakeProjectTemplate(QZPROJECT* project, IQzRenderFileClass* renderClass, QZTEMPLATE** made) {
  if (!made) return E_POINTER;
  *made = nullptr;
  if (!project || !renderClass) return E_INVALIDARG;
  return ProjectSettingsTemplate(project, renderClass, made);
}

// Overwrites the target without releasing anything, so a target that still holds a class or
// template has to go through RenderTarget_Free first.
void RenderTarget_Init(RenderTarget* target) {
  if (!target) return;
  *target = RenderTarget{};
  target->saveMarkers = 1;
}

void RenderTarget_Free(RenderTarget* target) {
  if (!target) return;
  if (target->fileClass) target->fileClass->Release();
  QzFio_FreeTemplate(target->format);
  target->fileClass = nullptr;
  target->format = nullptr;
}

// Fills the target from a path whose extension picks the file class and a template name that may
// be null or empty. What the target held before is freed first, so it must have been initialised.
// After a failure it may hold a class without a template, which RenderTarget_Free handles.
HRESULT RenderTarget_ForPath(RenderTarget* target, QZPROJECT* project, const wchar_t* path,
                             const wchar_t* templateName) {
  if (!target || !project || !path) return E_POINTER;
  RenderTarget_Free(target);
  // The last dot counts, so a.b.wav looks for the class of .wav. A path without a dot has no class
  // to find.
  const wchar_t* dot = wcsrchr(path, L'.');
  if (!dot) return QZ_E_NOTFOUND;
  IQzFileIOMgrForApp* manager = nullptr;
  HRESULT hr = QzFileIOMgr_GetInstance(&manager);
  if (FAILED(hr)) return hr;
  hr = manager->FindRenderFileClass(dot, &target->fileClass);
  manager->Release();
  if (FAILED(hr)) return hr;
  lstrcpynW(target->path, path, MAX_PATH);
  target->fileClass->GetOutputKinds(&target->kinds);
  // No name, "Project Settings" and "Default Template" all mean a template made from the project,
  // and case doesn't matter. Any other name must exist in the class.
  if (!templateName || !*templateName || SameText(templateName, kProjectSettings) ||
      SameText(templateName, kDefaultTemplate)) {
    hr = ProjectSettingsTemplate(project, target->fileClass, &target->format);
  } else {
    target->format = QzFio_GetTemplateByName(target->fileClass, templateName);
    hr = target->format ? S_OK : QZ_E_NOTFOUND;
  }
  return hr;
}

// Widens the range to whole frames, with at least one. The start rounds down and the end rounds
// up, then both times are recomputed from the frame numbers.
void Render_AlignToFrames(int64_t* start, int64_t* length, double rate, int64_t* firstFrame, int64_t* frames) {
  // The small addition keeps a start that lies exactly on a frame from falling to the one before
  // through floating-point error.
  const int64_t first = int64_t(std::floor(double(*start) / kSecond * rate + 1e-6));
  // The two fractions add up to just under 1, so this rounds up. At 25 fps a length of 10000000
  // ends at 24.9999975 + 0.999999985, which gives 25 frames; a length of 10000002 reaches past the
  // boundary and gives 26.
  int64_t end = int64_t(std::floor(double(*start + *length - 1) / kSecond * rate + 0.499999985 + 0.5));
  end = std::max(end, first + 1);
  *firstFrame = first;
  *frames = end - first;
  *start = int64_t(std::floor(double(first) * kSecond / rate + 0.5));
  *length = int64_t(std::floor(double(end) * kSecond / rate + 0.5)) - *start;
}

// Both ends are cut down to whole samples, and an empty result becomes one sample. At 44100 Hz a
// length of 100 units is 0.441 samples, so one sample is rendered and the length becomes 227. A
// rate of 0 gives no samples and leaves the times alone.
void Render_AlignToSamples(int64_t* start, int64_t* length, uint32_t rate, int64_t* firstSample, int64_t* samples) {
  if (rate == 0) {
    *firstSample = *samples = 0;
    return;
  }
  const int64_t first = int64_t(double(*start) / kSecond * rate);
  const int64_t end = int64_t(double(*start + *length) / kSecond * rate);
  *firstSample = first;
  *samples = std::max<int64_t>(1, end - first);
  *length = int64_t(double(*samples) * kSecond / rate + 0.5);
  *start = int64_t(double(first) * kSecond / rate + 0.5);
}

// Returns S_OK when there is something to render and QZ_S_NOTRUN when there isn't, so callers have
// to compare with S_OK rather than test for success. The request must be zeroed or built earlier,
// because it is freed first. On failure it keeps what it has taken, to be released by
// Render_FreeRequest.
HRESULT Render_BuildRequest(QZPROJECT* project, RenderTarget* target, RenderRequest* request) {
  if (!project || !target || !request) return E_POINTER;
  Render_FreeRequest(request);
  if (!target->fileClass || !target->format) return E_INVALIDARG;
  // Checked before anything moves, so a class that can't be used leaves the target whole.
  HRESULT hr = target->fileClass->CheckAccessible();
  if (FAILED(hr)) return hr;
  request->fileClass = target->fileClass;
  request->format = target->format;
  // Ownership has passed to the request, and clearing the target's pointers prevents a second
  // release. The target needs a new class and template before it can be built again.
  target->fileClass = nullptr;
  target->format = nullptr;
  lstrcpynW(request->outputPath, target->path, MAX_PATH);
  SplitOutputPath(request);
  request->saveMarkers = target->saveMarkers;
  request->linkMode = target->linkMode;
  request->internalRender = target->internalRender;
  request->project = project;
  request->stretchToFrame = target->stretchToFrame;
  QZTEMPLATE& t = *request->format;
  DWORD classKinds = 0;
  request->fileClass->GetOutputKinds(&classKinds);
  // A target that names no kinds takes all the class offers, and one that does is limited to what
  // the class can write. A template without streams of a kind then removes that kind.
  request->kinds = (target->kinds ? target->kinds : classKinds) & classKinds;
  if (!t.videoStreams) request->kinds &= ~QZRENDER_KIND_VIDEO;
  if (!t.audioStreams) request->kinds &= ~QZRENDER_KIND_AUDIO;
  // What the template leaves open comes from the project.
  int32_t pixelFormat = 0, size[2] = {0, 0}, rotation = 0, stereo = 0;
  tQZVIDEOEXTENSION projectExt{};
  QZSTEREOSETTINGS stereoSettings[kStereoModeCount] = {};
  Project_GetVideoFormat(project, Project_GetActiveVideoContext(project, FALSE), &pixelFormat, &projectExt, size,
                         &rotation, &stereo, stereoSettings);
  if (request->kinds & QZRENDER_KIND_VIDEO) {
    if (t.videoExtension.frameRate <= 0) t.videoExtension.frameRate = projectExt.frameRate;
    if (t.videoExtension.pixelAspect <= 0) t.videoExtension.pixelAspect = projectExt.pixelAspect > 0 ? projectExt.pixelAspect : 1.0;
    // Frame rate and pixel aspect can come from the project, but the picture size must be in the
    // template.
    if (t.videoExtension.frameRate <= 0 || t.width <= 0 || t.height <= 0) return E_INVALIDARG;
    // A project or template kept at 29.97 renders its frames at 30000/1001.
    t.videoExtension.frameRate = QzVideo_ApproxFrameRateToExact(t.videoExtension.frameRate);
    request->extension = t.videoExtension;
    request->extension.size = sizeof(tQZVIDEOEXTENSION);
    request->header.biSize = sizeof(BITMAPINFOHEADER);
    request->header.biWidth = t.width;
    request->header.biHeight = t.height;
    request->header.biPlanes = 1;
    request->header.biBitCount = 24;
    request->videoStreamCount = t.videoStreams;
    ChooseStereo(request, t, stereo, stereoSettings);
    request->passCount = 1;
  }
  if (request->kinds & QZRENDER_KIND_AUDIO) {
    // Routing can replace the template's wave format, so it has to come before the format is read
    // below.
    hr = RouteBuses(project, target, request, &t);
    if (FAILED(hr)) return hr;
    const WAVEFORMATEX* w = QzFio_TemplateWaveFormat(&t);
    _qzwaveformat qz{};
    hr = qz.InitAsWfx(w, sizeof(WAVEFORMATEX) + (w->wFormatTag == WAVE_FORMAT_PCM ? 0 : w->cbSize));
    if (FAILED(hr)) return hr;
    const bool isFloat = qz.sampleType == QZSAMPLE_FLOAT32 || qz.sampleType == QZSAMPLE_FLOAT64;
    // Integer samples pass up to 24 + 8 = 32 bits and float samples up to 32, so 64-bit float is
    // refused, as is any rate above 192000 Hz.
    if (qz.sampleRate > kMaxSampleRate || qz.bitsPerSample > (isFloat ? kMaxFloatBits : kMaxIntegerBits) + (isFloat ? 0 : 8))
      return QZ_E_RENDERAUDIOLIMIT;
    qz.ToWfx(&request->audioFormat);
    std::memcpy(&request->audioFormat, w, std::min<size_t>(sizeof(request->audioFormat), sizeof(WAVEFORMATEX) + w->cbSize));
    CountAudioPasses(project, request, &t);
  }
  if (!request->kinds) return QZ_S_NOTRUN;
  // The range: the selection, else the whole project; aligned to frames or samples.
  const int64_t projectLength = Project_GetLength(project);
  // A selection without length counts as none, and the whole project is rendered.
  if (target->loopRegionOnly && target->length > 0) {
    request->start = target->start;
    request->length = target->length;
  } else {
    request->start = 0;
    request->length = projectLength;
  }
  if (request->length <= 0) return QZ_S_NOTRUN;
  const uint32_t rate = (request->kinds & QZRENDER_KIND_AUDIO) ? request->audioFormat.Format.nSamplesPerSec : 0;
  // Video decides the alignment when there is any, since a file can't hold part of a frame; the
  // audio then follows the frame range.
  if (request->kinds & QZRENDER_KIND_VIDEO)
    Render_AlignToFrames(&request->start, &request->length, request->extension.frameRate, &request->firstFrame,
                         &request->frames);
  else
    Render_AlignToSamples(&request->start, &request->length, rate, &request->firstSample, &request->samples);
  request->end = request->start + request->length;
  // Recomputed from the aligned times, which for a render with video is where the sample range is
  // first set. Rounding is needed because those times are whole units: sample 4 at 48000 Hz starts
  // at 833, which gives 3.9984 and would be cut to 3.
  if (rate) {
    request->firstSample = int64_t(double(request->start) / kSecond * rate + 0.5);
    request->samples = int64_t(double(request->length) / kSecond * rate + 0.5);
  }
  // The link takes its class from the request and its template name from the format, so it is
  // filled once both are in place.
  hr = FillLink(project, request, request->format);
  if (SUCCEEDED(hr)) hr = MakePasses(project, request);
  return hr;
}

// Goes through all the passes even after one fails and returns the first failure. Streams already
// made stay with their passes until the request is freed.
HRESULT Render_CreateStreams(QZPROJECT* project, RenderRequest* request) {
  if (!project || !request) return E_POINTER;
  const bool several = request->passCount > 1;
  HRESULT first = S_OK;
  for (RenderPass* pass = request->passes; pass; pass = pass->next) {
    // Passes of one request would write over each other under the same path, so several get a
    // suffix each, while a single one keeps the path as asked.
    if (several) NamePass(project, request, pass);
    else lstrcpynW(pass->outputPath, request->outputPath, MAX_PATH);
    HRESULT hr = S_OK;
    if (request->kinds & QZRENDER_KIND_AUDIO) hr = CreateAudioStreams(project, request, pass);
    // The caption stream comes before the video streams, which may take it into their frames.
    if (SUCCEEDED(hr) && (request->kinds & QZRENDER_KIND_VIDEO) && RenderCaptions_CountMarkers(project) > 0)
      hr = RenderCaptions_CreateStream(project, request->start, request->extension.frameRate, &pass->caption);
    if (SUCCEEDED(hr) && (request->kinds & QZRENDER_KIND_VIDEO)) hr = CreateVideoStreams(project, request, pass);
    if (SUCCEEDED(hr)) hr = CreateMetadataSupplier(project, request, pass);
    if (FAILED(hr) && SUCCEEDED(first)) first = hr;
  }
  // Passes with nothing to render go before the job runs.
  for (RenderPass** at = &request->passes; *at;) {
    RenderPass* pass = *at;
    if (!pass->skip) {
      at = &pass->next;
      continue;
    }
    *at = pass->next;
    RenderPass_Free(pass);
    --request->passCount;
  }
  if (request->passes) {
    // The request shows the first pass's streams without adding references; the pass remains their
    // owner.
    RenderPass& p = *request->passes;
    request->video = p.videoCount ? p.video[0] : nullptr;
    request->audio = p.audioCount ? p.audio[0] : nullptr;
    request->meta = p.meta;
  }
  return first;
}

// Finished passes stay in the list, so the next one is found by stepping over as many as are done.
// Null means that none is left or that there is no request.
RenderPass* Render_NextPass(RenderRequest* request) {
  if (!request) return nullptr;
  RenderPass* pass = request->passes;
  for (uint32_t i = 0; pass && i < request->passesDone; ++i) pass = pass->next;
  return pass;
}

// Renders one pass and returns S_FALSE when none is left. The pass counts as done and loses its
// streams even when it fails, so calling again moves on to the next one and doesn't repeat it.
HRESULT Render_RunNextPass(RenderRequest* request, IQzRenderProgress* progress) {
  if (!request) return E_UNEXPECTED;
  RenderPass* pass = Render_NextPass(request);
  if (!pass) return S_FALSE;
  HRESULT hr = S_OK;
  if (request->fileClass) {
    if (pass->caption && pass->videoCount) {
      // Named from the request's path before the render, so the suffix is added to the full name,
      // extension included.
      std::wstring side = std::wstring(request->outputPath) + CCLib::CaptionFormats_WrittenSideFileSuffix();
      int64_t frames = 0;
      pass->video[0]->GetFrameCount(&frames);
      // The side file is the pass's own business: the render goes on without it.
      if (RenderCaptions_WriteSideFile(pass->caption, frames, request->extension.frameRate, side.c_str()) == S_OK)
        lstrcpynW(request->captionPath, side.c_str(), MAX_PATH);
    }
    // The engine reads the media in its render mode while a pass mixes, and
    // the mixer host routes the pass's buses into its mixdown.
    const bool mixes = pass->audioCount > 0;
    // Zeroed so that the matching end call gets a defined value even if the beginning fails.
    RenderMixdownRouting routing = {};
    if (mixes) {
      // Render mode is on before the buses are routed and goes off after the routing ends, so the
      // whole mixdown lies inside it. From here on failures are carried in hr rather than
      // returned, so that this is always undone.
      AudioEngine_SetRenderMode(1);
      hr = RenderMixdown_Begin(request->project, request, pass, &routing);
    }
    IQzRenderFile* writer = nullptr;
    if (SUCCEEDED(hr)) hr = request->fileClass->CreateRenderFile(request->format, &writer);
    // Streams are numbered without gaps in the order video, audio, captions.
    int32_t number = 0;
    for (uint32_t i = 0; SUCCEEDED(hr) && i < pass->videoCount; ++i)
      if (pass->video[i]) hr = writer->AddStream(number++, pass->video[i]);
    for (uint32_t i = 0; SUCCEEDED(hr) && i < pass->audioCount; ++i)
      if (pass->audio[i]) hr = writer->AddStream(number++, pass->audio[i]);
    if (SUCCEEDED(hr) && pass->meta) writer->SetMetaSupplier(pass->meta);
    if (SUCCEEDED(hr) && pass->caption) hr = writer->AddStream(number++, pass->caption);
    if (SUCCEEDED(hr)) hr = writer->SetOutputPath(pass->outputPath);
    if (SUCCEEDED(hr)) hr = writer->Render(progress);
    if (SUCCEEDED(hr)) {
      // The writer may have settled on another file name, so the pass and the request take the
      // final one. With several passes the request ends up with the path of the last one rendered.
      writer->GetFinalFileName(pass->outputPath, MAX_PATH);
      lstrcpynW(request->outputPath, pass->outputPath, MAX_PATH);
    }
    if (writer) {
      // The writer is closed before the routing ends and before the pass releases its streams,
      // because it was reading from them.
      writer->Close();
      writer->Release();
    }
    if (mixes) {
      const HRESULT ended = RenderMixdown_End(&routing);
      // A failure to end the routing is reported only when the render itself went well, so it
      // doesn't hide the earlier error.
      if (SUCCEEDED(hr) && FAILED(ended)) hr = ended;
      AudioEngine_SetRenderMode(0);
    }
  }
  ReleasePassStreams(request, pass);
  ++request->passesDone;
  return hr;
}

// Stops at the first failing pass; later ones keep their streams until the request is freed.
// Success codes such as the final S_FALSE come back as S_OK.
HRESULT Render_RunWriter(RenderRequest* request, IQzRenderProgress* progress) {
  if (!request) return E_UNEXPECTED;
  HRESULT hr = S_OK;
  while (SUCCEEDED(hr) && Render_NextPass(request)) hr = Render_RunNextPass(request, progress);
  return FAILED(hr) ? hr : S_OK;
}

// Can be called again on the same request, as the pointers and counts are reset. BuildRequest
// relies on this to start from a pass count of 0.
void Render_FreeRequest(RenderRequest* request) {
  if (!request) return;
  // Comes first, while the request still has its project and passes.
  Render_EndVideoContexts(request);
  if (request->fileClass) request->fileClass->Release();
  QzFio_FreeTemplate(request->format);
  while (RenderPass* pass = request->passes) {
    request->passes = pass->next;
    RenderPass_Free(pass);
  }
  request->fileClass = nullptr;
  request->format = nullptr;
  request->project = nullptr;
  request->video = nullptr;
  request->audio = nullptr;
  request->meta = nullptr;
  request->passCount = 0;
  request->passesDone = 0;
  request->routeCount = 0;
  request->link.Init();  // frees what the link holds
  request->kinds = 0;
}

void RenderPass_Free(RenderPass* pass) {
  if (!pass) return;
  ReleaseStreams(pass);
  delete pass;
}

HRESULT RenderProgress_Create(RenderReportProc report, RenderCancelledProc cancelled, void* context,
                              IQzRenderProgress** progress) {
  if (!progress) return E_POINTER;
  *progress = new (std::nothrow) RenderProgress(report, cancelled, context);
  return *progress ? S_OK : E_OUTOFMEMORY;
}

// Runs the whole render on the calling thread. Each step goes on only from S_OK, so a request with
// nothing to render ends here with QZ_S_NOTRUN and no streams are made.
HRESULT Render_RenderNow(QZPROJECT* project, RenderTarget* target, IQzRenderProgress* progress) {
  RenderRequest* request = new (std::nothrow) RenderRequest{};
  if (!request) return E_OUTOFMEMORY;
  HRESULT hr = Render_BuildRequest(project, target, request);
  if (hr == S_OK) hr = Render_CreateStreams(project, request);
  if (hr == S_OK) hr = Render_RunWriter(request, progress);
  // The caller learns the name the file really got, which may differ from the one it asked for.
  if (SUCCEEDED(hr) && target) lstrcpynW(target->path, request->outputPath, MAX_PATH);
  Render_FreeRequest(request);
  delete request;
  return hr;
}

// An explicit on or off decides by itself. Without one, the project routes as soon as at least one
// bus is chosen for multichannel output.
bool Render_ProjectRoutesBuses(const QZPROJECT* project) {
  if (!project) return false;
  if (project->multichannelRouting == RENDER_ROUTING_ON) return true;
  if (project->multichannelRouting == RENDER_ROUTING_OFF) return false;
  MultichannelCandidate chosen[kMultichannelMaxCandidates];
  return MultichannelMap_Enabled(project, chosen, kMultichannelMaxCandidates) > 0;
}

// Writes an explicit choice either way, after which the chosen buses no longer decide.
void Render_SetProjectRouting(QZPROJECT* project, bool routing) {
  if (project) project->multichannelRouting = routing ? RENDER_ROUTING_ON : RENDER_ROUTING_OFF;
}
