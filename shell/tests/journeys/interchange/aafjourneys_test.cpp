// AAF interchange files end to end: a file given on the command line
// becomes tracks of the new project (its clips where the composition puts
// them, playing the files its locators name, one Ctrl+Z takes the whole
// import away), its sound renders as sox cuts, scales and converts the same
// source, its picture renders the frames ffmpeg decodes from the source at
// the clip's offset, and a damaged file leaves the project empty with the
// error box.
#include <windows.h>
#include <shlobj.h>
#include <commctrl.h>

#include <dlgs.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "interchange/aaf/tests/aaffixture.h"
#include "kernel/vocabulary/commandids.h"
#include "kernel/aafstore/aafids.h"
#include "kernel/aafstore/aafstore.h"
#include "kernel/cfb/cfbformat.h"
#include "kernel/cfb/tests/cfbdamage.h"
#include "model/core/track.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/harness/opendialog.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()


// The media folder with one backslash between its names (the test's
// environment may double them), as a locator's path comes back.
std::wstring Media(const wchar_t* name) {
  std::wstring path;
  for (wchar_t c : MediaFolder() + name)
    if (!(c == L'\\' && !path.empty() && path.back() == L'\\')) path.push_back(c);
  return path;
}

ProjectSeen AafJourneysSaveAndRead(RunningProgram& program, const std::wstring& saved) {
  SaveWithKeys(program, saved);
  ProjectSeen seen;
  program.WaitUntil([&] {
    seen = ReadProject(saved);
    return seen.opened != HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION);
  });
  return seen;
}

std::string AafJourneysDescribe(const ProjectSeen& seen) {
  std::string text = "read " + std::to_string(seen.opened) + ", tracks " + std::to_string(seen.trackCount) + ", events:";
  for (const EventSeen& e : seen.events)
    text += " " + Narrow(e.mediaPath) + (e.trackType == QZTRACK_AUDIO ? " (audio " : " (video ") + std::to_string(e.start) +
            "+" + std::to_string(e.length) + " from " + std::to_string(e.mediaOffset) + ")";
  return text;
}

const EventSeen* Find(const ProjectSeen& seen, int type) {
  for (const EventSeen& e : seen.events)
    if (e.trackType == type) return &e;
  return nullptr;
}

// The journey's cut: a 30-frame picture clip one second in, and a quarter
// second of the stereo tone (from sample 12,000) one second in at half gain.
// The tone's two channels are two sound slots of its master mob and two of
// the composition, which make one stereo track.
void WriteCut(const std::wstring& path, const std::wstring& tone, const std::wstring& clip) {
  aaftest::Fixture f;
  const auto toneMaster = f.AddFileMaster(L"Tone", aaftest::FileUrl(tone), 2, false, 48000, 1, 96000);
  const auto clipMaster = f.AddFileMaster(L"Clip", aaftest::FileUrl(clip), 0, true, 30, 1, 60);
  f.AddComposition(L"Journey");
  f.AddPictureSlot(30, 1).Filler(30).Clip(clipMaster, 1, 30, 0);
  const aaftest::EffectSpec half{aaf::kOpMonoAudioGain, L"Mono Audio Gain", aaf::kParamAmplitude, 1, 2};
  f.AddSoundSlot(48000, 1).Filler(48000).Clip(toneMaster, 1, 12000, 12000, {half});
  f.AddSoundSlot(48000, 1).Filler(48000).Clip(toneMaster, 2, 12000, 12000, {half});
  ASSERT_EQ(f.Save(path), S_OK);
}

// The picture rate of the exact-times journey.
constexpr int32_t kExactNum = 30000, kExactDen = 1001;

class AafJourney : public ::testing::Test {
 protected:
  void SetUp() override {
    if (MediaFolder().empty()) GTEST_SKIP() << "the journey media are missing";
  }
};

TEST_F(AafJourney, AnAafFileFromTheCommandLineBecomesTracksAndOneUndoTakesThemAway) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"AafOpen");
  const std::wstring tone = Media(L"tone.wav");
  const std::wstring clip = Media(L"clip.mp4");
  const std::wstring cut = work + L"cut.aaf";
  const std::wstring saved = work + L"imported.tav";
  ASSERT_NO_FATAL_FAILURE(WriteCut(cut, tone, clip));

  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& t) { return t.find(L"audio proxy") != std::wstring::npos ? IDOK : 0; });
  ASSERT_TRUE(program.Start(Quoted(cut) + L" -SAVEAS:" + Quoted(saved))) << program.Failure();
  ASSERT_STEP(program.WaitForCode(NOTIFY_COMMAND_LINE_DONE), program);
  ProjectSeen seen = ReadProject(saved);
  ASSERT_TRUE(SUCCEEDED(seen.opened)) << AafJourneysDescribe(seen);
  EXPECT_EQ(seen.trackCount, 2) << AafJourneysDescribe(seen);
  ASSERT_EQ(seen.events.size(), 2u) << AafJourneysDescribe(seen);
  const EventSeen* video = Find(seen, QZTRACK_VIDEO);
  const EventSeen* audio = Find(seen, QZTRACK_AUDIO);
  ASSERT_TRUE(video && audio) << AafJourneysDescribe(seen);
  EXPECT_EQ(video->start, kSecond);
  EXPECT_EQ(video->length, kSecond);
  EXPECT_EQ(_wcsicmp(video->mediaPath.c_str(), clip.c_str()), 0) << AafJourneysDescribe(seen);
  EXPECT_EQ(audio->start, kSecond);
  EXPECT_EQ(audio->length, kSecond / 4);
  EXPECT_EQ(audio->mediaOffset, kSecond / 4);
  EXPECT_EQ(_wcsicmp(audio->mediaPath.c_str(), tone.c_str()), 0) << AafJourneysDescribe(seen);
  EXPECT_TRUE(FileExists(cut + L".import.log"));

  program.PressKeys({VK_CONTROL, 'Z'});
  seen = AafJourneysSaveAndRead(program, saved);
  ASSERT_TRUE(SUCCEEDED(seen.opened)) << AafJourneysDescribe(seen);
  EXPECT_TRUE(seen.events.empty()) << AafJourneysDescribe(seen);
  EXPECT_EQ(seen.trackCount, 0) << AafJourneysDescribe(seen);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// The edge values of the import through the command line, read back from
// the saved project to the last 100 ns: a 30000/1001 picture clip at frame
// 300, 150 frames long, at Speed Ratio 1/2 (source start 60 frames: its take
// starts at 30); sound clips at sample 48,000 (24,000 long, gain 2.5) and
// 72,000 (gain 0.5) on a track panned to 0.25. The track takes the larger
// gain, the events keep what is left of theirs.
TEST_F(AafJourney, TheImportsTimesSpeedGainsAndPanComeOverExactly) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"AafExact");
  const std::wstring clip = Media(L"clip.dv"), tone = Media(L"tone.wav");
  const std::wstring cut = work + L"exact.aaf", saved = work + L"exact.tav";
  {
    aaftest::Fixture f;
    const auto picture = f.AddFileMaster(L"Clip", aaftest::FileUrl(clip), 0, true, kExactNum, kExactDen, 60);
    const auto sound = f.AddFileMaster(L"Tone", aaftest::FileUrl(tone), 1, false, 48000, 1, 96000);
    f.AddComposition(L"Exact");
    const aaftest::EffectSpec half{aaf::kOpVideoSpeedControl, L"Video Speed Control", aaf::kParamSpeedRatio, 1, 2};
    f.AddPictureSlot(kExactNum, kExactDen).Filler(300).Clip(picture, 1, 150, 60, {half});
    const aaftest::EffectSpec loud{aaf::kOpMonoAudioGain, L"Mono Audio Gain", aaf::kParamAmplitude, 5, 2};
    const aaftest::EffectSpec quiet{aaf::kOpMonoAudioGain, L"Mono Audio Gain", aaf::kParamAmplitude, 1, 2};
    const aaftest::EffectSpec pan{aaf::kOpMonoAudioPan, L"Mono Audio Pan", aaf::kParamPan, 1, 4};
    f.AddSoundSlot(48000, 1, {pan}).Filler(48000).Clip(sound, 1, 24000, 0, {loud}).Clip(sound, 1, 12000, 0, {quiet});
    ASSERT_EQ(f.Save(cut), S_OK);
  }
  {
    RunningProgram maker;
    maker.AnswerBoxes([](const std::wstring& t) { return t.find(L"audio proxy") != std::wstring::npos ? IDOK : 0; });
    ASSERT_TRUE(maker.Start(Quoted(cut) + L" -SAVEAS:" + Quoted(saved) + L" -EXIT")) << maker.Failure();
    ASSERT_STEP(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE), maker);
    EXPECT_EQ(maker.WaitForExit(), 0u);
  }
  const ProjectSeen seen = ReadProject(saved);
  ASSERT_TRUE(SUCCEEDED(seen.opened)) << AafJourneysDescribe(seen);
  ASSERT_EQ(seen.tracks.size(), 2u) << AafJourneysDescribe(seen);
  const EventSeen* video = Find(seen, QZTRACK_VIDEO);
  ASSERT_NE(video, nullptr) << AafJourneysDescribe(seen);
  EXPECT_EQ(video->start, 100100000);
  EXPECT_EQ(video->length, 50050000);
  EXPECT_EQ(video->rate, 2.0);
  EXPECT_EQ(video->mediaOffset, 10010000) << "30 frames: the source start halved";
  EXPECT_EQ(_wcsicmp(video->mediaPath.c_str(), clip.c_str()), 0) << AafJourneysDescribe(seen);
  std::vector<const EventSeen*> sound;
  for (const EventSeen& e : seen.events)
    if (e.trackType == QZTRACK_AUDIO) sound.push_back(&e);
  ASSERT_EQ(sound.size(), 2u) << AafJourneysDescribe(seen);
  EXPECT_EQ(sound[0]->start, 10000000);
  EXPECT_EQ(sound[0]->length, 5000000);
  EXPECT_EQ(sound[1]->start, 15000000);
  EXPECT_EQ(sound[1]->length, 2500000);
  EXPECT_EQ(sound[0]->rate, 1.0);
  const TrackSeen& track = seen.tracks[sound[0]->trackIndex];
  EXPECT_EQ(track.volume, 2.5f);
  EXPECT_EQ(sound[0]->gain, 1.0f);
  EXPECT_EQ(sound[1]->gain, 0.2f);
  EXPECT_EQ(track.pan, -0.5f);
  EXPECT_EQ(_wcsicmp(sound[0]->mediaPath.c_str(), tone.c_str()), 0) << AafJourneysDescribe(seen);
}

// What the program takes for an interchange file on its command line is
// the file's content, not its name: an interchange file named .dat becomes
// the composition's tracks and its import log; a wave file named .AAF opens
// as the sound it is, and a compound file of another kind named .aaf is no
// interchange file: no reader opens it, the run fails and nothing is imported.
TEST_F(AafJourney, TheCommandLineTellsAnInterchangeFileByItsContentNotItsName) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"AafByContent");
  const std::wstring tone = Media(L"tone.wav");
  const std::wstring dat = work + L"cut.dat", wave = work + L"tone.AAF", other = work + L"other.aaf";
  ASSERT_NO_FATAL_FAILURE(WriteCut(dat, tone, Media(L"clip.mp4")));
  ASSERT_TRUE(CopyFileW(tone.c_str(), wave.c_str(), FALSE));
  {
    aaftest::Fixture f;
    const auto master = f.AddFileMaster(L"Tone", aaftest::FileUrl(tone), 1, false, 48000, 1, 96000);
    f.AddComposition(L"Other");
    f.AddSoundSlot(48000, 1).Clip(master, 1, 48000, 0);
    constexpr GUID kWordDocument = {0x00020906, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
    ASSERT_EQ(f.Save(other, 12, kWordDocument), S_OK);
  }
  struct Case {
    std::wstring file;
    int tracks;               // in the saved project; -1: the run fails and saves none
    std::wstring eventMedia;  // the first event's file ("" for none)
    bool logged;              // an import log beside the file
  } const cases[] = {
      {dat, 2, Media(L"clip.mp4"), true},
      {wave, 1, wave, false},
      {other, -1, L"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.file));
    const std::wstring saved = c.file + L".tav";
    RunningProgram program;
    program.AnswerBoxes([](const std::wstring& t) { return t.find(L"audio proxy") != std::wstring::npos ? IDOK : 0; });
    ASSERT_TRUE(program.Start(Quoted(c.file) + L" -SAVEAS:" + Quoted(saved) + L" -EXIT"))
        << program.Failure();
    ASSERT_STEP(program.WaitForCode(NOTIFY_COMMAND_LINE_DONE), program);
    const DWORD exitCode = program.WaitForExit();
    EXPECT_EQ(FileExists(c.file + L".import.log"), c.logged);
    if (c.tracks < 0) {
      // No reader opens it: the run ends as failed, with nothing to save.
      EXPECT_NE(exitCode, 0u);
      EXPECT_FALSE(FileExists(saved));
      continue;
    }
    EXPECT_EQ(exitCode, 0u);
    const ProjectSeen seen = ReadProject(saved);
    ASSERT_TRUE(SUCCEEDED(seen.opened)) << AafJourneysDescribe(seen);
    EXPECT_EQ(seen.trackCount, c.tracks) << AafJourneysDescribe(seen);
    ASSERT_FALSE(seen.events.empty()) << AafJourneysDescribe(seen);
    bool found = false;
    for (const EventSeen& e : seen.events) found = found || _wcsicmp(e.mediaPath.c_str(), c.eventMedia.c_str()) == 0;
    EXPECT_TRUE(found) << AafJourneysDescribe(seen);
  }
}

struct Samples {
  uint32_t rate = 0;
  int channels = 0;
  std::vector<float> values;
};

Samples ReadPcmWave(const std::wstring& path) {
  Samples s;
  FILE* f = _wfopen(path.c_str(), L"rb");
  if (!f) return s;
  std::vector<uint8_t> b;
  uint8_t block[65536];
  for (size_t n; (n = fread(block, 1, sizeof block, f)) > 0;) b.insert(b.end(), block, block + n);
  fclose(f);
  uint16_t tag = 0, bits = 0;
  for (size_t at = 12; at + 8 <= b.size();) {
    uint32_t size = 0;
    memcpy(&size, b.data() + at + 4, 4);
    const uint8_t* body = b.data() + at + 8;
    const size_t usable = std::min<size_t>(size, b.size() - at - 8);
    if (memcmp(b.data() + at, "fmt ", 4) == 0 && usable >= 16) {
      uint16_t channels = 0;
      memcpy(&tag, body, 2);
      memcpy(&channels, body + 2, 2);
      memcpy(&s.rate, body + 4, 4);
      memcpy(&bits, body + 14, 2);
      if (tag == 0xFFFE && usable >= 26) memcpy(&tag, body + 24, 2);
      s.channels = channels;
    } else if (memcmp(b.data() + at, "data", 4) == 0) {
      for (size_t i = 0; i + bits / 8 <= usable && bits; i += bits / 8) {
        if (tag == 3 && bits == 32) {
          float v;
          memcpy(&v, body + i, 4);
          s.values.push_back(v);
        } else if (tag == 1 && bits == 16) {
          int16_t v;
          memcpy(&v, body + i, 2);
          s.values.push_back(v / 32768.0f);
        } else if (tag == 1 && bits == 24) {
          const int32_t v = int32_t(uint32_t(body[i]) << 8 | uint32_t(body[i + 1]) << 16 | uint32_t(body[i + 2]) << 24) >> 8;
          s.values.push_back(v / 8388608.0f);
        }
      }
    }
    at += 8 + size + (size & 1);
  }
  return s;
}

// The RMS level in dB of one channel over [from, to) frames.
double LevelDb(const std::vector<float>& values, int channels, int channel, size_t from, size_t to) {
  double sum = 0;
  size_t n = 0;
  for (size_t i = from; i < to && i * channels + channel < values.size(); ++i, ++n) {
    const double v = values[i * channels + channel];
    sum += v * v;
  }
  return n ? 10 * std::log10(std::max(sum / n, 1e-20)) : -200;
}

// How near a rendered gain ramp stays to sox's over 50 ms windows.
constexpr double kRampToleranceDb = 0.2;
// How much louder the side a sound is panned to is near the ends of a sweep.
constexpr double kPanSideDb = 10.0;

// The interchange file rendered from the command line to a wave file, the
// boxes on the way answered as a user does, the program closed; its samples.
void RenderSound(const std::wstring& cut, const std::wstring& rendered, Samples* out) {
  RunningProgram program;
  program.AllowBoxes(true);
  ASSERT_TRUE(program.Start(Quoted(cut) + L" -RENDERAS " + Quoted(rendered))) << program.Failure();
  // The imported compressed sound gets its audio proxy built: its notice is answered as it comes.
  ASSERT_TRUE(program.WaitUntil([&] {
    HWND box = program.OpenBox();
    if (box && program.BoxText(box).find(L"audio proxy") != std::wstring::npos) program.ClickBoxButton(box, IDOK);
    return FileExists(rendered) && !FileExists(rendered + L".rendering~");
  })) << program.Failure();
  for (int boxes = 0; boxes < 3; ++boxes) {
    HWND box = program.OpenBox();
    if (!box) break;
    if (GetDlgItem(box, IDCANCEL)) {
      wchar_t text[64] = {};
      program.WaitUntil([&] {
        GetWindowTextW(GetDlgItem(box, IDCANCEL), text, 64);
        return !IsWindow(box) || std::wstring(text) != L"Cancel";
      });
      if (!IsWindow(box)) continue;
    }
    const bool notice = program.BoxText(box).find(L"audio proxy") != std::wstring::npos;
    program.ClickBoxButton(box, notice ? IDOK : IDCANCEL);
    program.WaitUntil([&] { return !IsWindow(box); });
  }
  program.AnswerBoxes([](const std::wstring& text) {
    if (text.find(L"audio proxy") != std::wstring::npos) return IDOK;
    if (text.find(L"background operation") != std::wstring::npos) return IDYES;
    return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0;
  });
  program.AllowBoxes(false);
  program.Close();

  *out = ReadPcmWave(rendered);
  ASSERT_EQ(out->rate, 44100u);
  ASSERT_EQ(out->channels, 2);
}

// sox's raw 32-bit floats.
void ReadFloats(const std::wstring& path, Samples* out) {
  FILE* f = _wfopen(path.c_str(), L"rb");
  ASSERT_NE(f, nullptr);
  float block[16384];
  for (size_t n; (n = fread(block, sizeof(float), 16384, f)) > 0;) out->values.insert(out->values.end(), block, block + n);
  fclose(f);
}

// File > Import > AAF into a saved project: the dialog starts in the
// user's documents (no interchange file was chosen yet), where the file's
// bare name typed into it as a user does is found; the tracks come after
// the project's own, saved in place.
TEST_F(AafJourney, FileImportAafAddsTheCompositionToTheOpenProject) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"AafCommand");
  wchar_t documents[MAX_PATH] = {};
  ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, 0, documents)));
  const std::wstring name = L"tavro journey cut " + std::to_wstring(GetTickCount()) + L".aaf";
  const std::wstring cut = std::wstring(documents) + L"\\" + name;
  struct Gone {
    std::wstring path;
    ~Gone() {
      DeleteFileW(path.c_str());
      DeleteFileW((path + L".import.log").c_str());
    }
  } gone{cut};
  const std::wstring project = work + L"project.tav";
  ASSERT_NO_FATAL_FAILURE(WriteCut(cut, Media(L"tone.wav"), Media(L"clip.mp4")));
  {
    RunningProgram maker;
    ASSERT_TRUE(maker.Start(L"-SAVEAS:" + Quoted(project) + L" -EXIT")) << maker.Failure();
    ASSERT_TRUE(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) << maker.Failure();
    EXPECT_EQ(maker.WaitForExit(), 0u);
  }
  RunningProgram program;
  // The first import of the 48 kHz tone into this prefix's media builds its audio proxy, with the notice.
  program.AnswerBoxes([](const std::wstring& t) { return t.find(L"audio proxy") != std::wstring::npos ? IDOK : 0; });
  ASSERT_TRUE(program.StartIdle(Quoted(project))) << program.Failure();
  program.AllowBoxes(true);
  PostMessageW(program.Frame(), WM_COMMAND, CMD_FILE_IMPORT_AAF, 0);
  HWND dialog = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] {
    dialog = program.OpenBox();
    return dialog && WindowText(dialog) == L"Import AAF" && (FindControl(dialog, cmb13) || FindControl(dialog, edt1));
  })) << program.Failure() << " open: " << (dialog ? Narrow(WindowText(dialog)) : "none");
  HWND nameBox = FindControl(dialog, cmb13) ? FindControl(dialog, cmb13) : FindControl(dialog, edt1);
  SendMessageW(nameBox, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name.c_str()));
  const size_t mark = program.Notices().size();
  program.ClickBoxButton(dialog, IDOK);
  // The dialog's end, then the import's: the audio proxy notice the import
  // may bring comes at once after the dialog and is answered by the second
  // wait (a wait for no box at all, boxes allowed, would meet it and never end).
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(dialog); }), program);
  program.AllowBoxes(false);
  ASSERT_STEP(program.WaitForStatus(L"Idle", mark), program);
  const ProjectSeen seen = AafJourneysSaveAndRead(program, project);
  ASSERT_TRUE(SUCCEEDED(seen.opened)) << AafJourneysDescribe(seen);
  EXPECT_EQ(seen.trackCount, 2) << AafJourneysDescribe(seen);
  const EventSeen* audio = Find(seen, QZTRACK_AUDIO);
  ASSERT_TRUE(audio && Find(seen, QZTRACK_VIDEO)) << AafJourneysDescribe(seen);
  EXPECT_EQ(audio->start, kSecond);
  EXPECT_EQ(audio->length, kSecond / 4);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// Two scenes of two picture and three sound tracks each, through File >
// Import > AAF into an empty saved project: ten tracks named after their
// slots and scenes (the picture slots in reverse order), the centred
// dissolve named in the import log, the embedded wave written beside the
// log as ffprobe reads the source (its sample count and decoded PCM), and
// one Ctrl+Z takes all of it away. A mono AIFC copy on the third sound
// track plays as one channel at the rate its header gives, as ffprobe reads it.
constexpr size_t kEmbeddedWaveBytes = 5000000;
constexpr int kEmbeddedChannels = 2, kEmbeddedRate = 48000;
constexpr int kEmbeddedAifcRate = 32000;
constexpr size_t kEmbeddedAifcFrames = 16000;

std::string AafJourneysReadText(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// What the host program printed to the work folder's log, as lines that begin with `key`.
std::string AafJourneysPeerLine(const std::wstring& work, const std::string& key) {
  std::istringstream lines(AafJourneysReadText(work + L"peer.log"));
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(key, 0) == 0) return line.substr(key.size());
  return "";
}

// ffprobe's channels, sample rate and sample count of a sound file's first
// stream, into the work folder's log (read with AafJourneysPeerLine).
bool AafJourneysProbeSound(const std::wstring& file, const std::wstring& work) {
  return RunHostProgram("ffprobe", {"-v", "error", "-select_streams", "a:0", "-show_entries",
                                    "stream=channels,sample_rate,duration_ts", "-of", "default=noprint_wrappers=1",
                                    UnixPath(file)},
                        work) == 0;
}

// ffmpeg's SHA-256 of the decoded PCM of a sound file.
std::string AafJourneysPcmSha256(const std::wstring& file, const std::wstring& work) {
  if (RunHostProgram("ffmpeg", {"-v", "error", "-i", UnixPath(file), "-map", "0:a", "-f", "hash", "-hash", "sha256", "-"},
                     work) != 0)
    return "";
  return AafJourneysPeerLine(work, "SHA256=");
}

TEST_F(AafJourney, FileImportAafOfTwoScenesNamesTenTracksExtractsTheWaveAndOneUndoTakesThemAway) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"AafScenes");
  const std::wstring cut = work + L"scenes.aaf";
  const std::wstring project = work + L"project.tav";
  const std::wstring source = work + L"interview.wav";
  const std::vector<uint8_t> wave =
      aaftest::WaveBytes(kEmbeddedChannels, kEmbeddedRate, (kEmbeddedWaveBytes - 44) / (2 * kEmbeddedChannels));
  ASSERT_EQ(wave.size(), kEmbeddedWaveBytes);
  {
    FILE* f = _wfopen(source.c_str(), L"wb");
    ASSERT_NE(f, nullptr);
    fwrite(wave.data(), 1, wave.size(), f);
    fclose(f);
    const int64_t frames = (kEmbeddedWaveBytes - 44) / (2 * kEmbeddedChannels);
    aaftest::Fixture fx;
    const auto picture = fx.AddFileMaster(L"Clip", aaftest::FileUrl(Media(L"clip.mp4")), 0, true, 30, 1, 60);
    const auto tone = fx.AddFileMaster(L"Tone", aaftest::FileUrl(Media(L"tone.wav")), 2, false, 48000, 1, 96000);
    const auto embedded = fx.AddEmbeddedMaster(L"Interview", wave, aaf::kCodecWAVE, frames);
    const auto voice = fx.AddEmbeddedMaster(L"Voice", aaftest::AifcBytes(1, kEmbeddedAifcRate, kEmbeddedAifcFrames),
                                            aaf::kCodecAIFC, kEmbeddedAifcFrames);
    for (const wchar_t* scene : {L"Scene 1", L"Scene 2"}) {
      fx.AddComposition(scene);
      fx.AddPictureSlot(30, 1).Clip(picture, 1, 30, 0);
      fx.AddPictureSlot(30, 1).Clip(picture, 1, 30, 0).Transition(10, 5, aaf::kOpVideoDissolve, L"Dissolve").Clip(picture, 1, 30, 30);
      fx.AddSoundSlot(48000, 1).Clip(tone, 1, 48000, 0);
      fx.AddSoundSlot(48000, 1).Filler(24000).Clip(embedded, 1, 48000, 0);
      fx.AddSoundSlot(48000, 1).Filler(48000).Clip(voice, 1, 24000, 0);
    }
    ASSERT_EQ(fx.Save(cut), S_OK);
  }
  {
    RunningProgram maker;
    ASSERT_TRUE(maker.Start(L"-SAVEAS:" + Quoted(project) + L" -EXIT")) << maker.Failure();
    ASSERT_TRUE(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) << maker.Failure();
    EXPECT_EQ(maker.WaitForExit(), 0u);
  }
  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& t) { return t.find(L"audio proxy") != std::wstring::npos ? IDOK : 0; });
  ASSERT_TRUE(program.StartIdle(Quoted(project))) << program.Failure();
  program.AllowBoxes(true);
  PostMessageW(program.Frame(), WM_COMMAND, CMD_FILE_IMPORT_AAF, 0);
  HWND dialog = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] {
    dialog = program.OpenBox();
    return dialog && WindowText(dialog) == L"Import AAF" && (FindControl(dialog, cmb13) || FindControl(dialog, edt1));
  })) << program.Failure() << " open: " << (dialog ? Narrow(WindowText(dialog)) : "none");
  HWND name = FindControl(dialog, cmb13) ? FindControl(dialog, cmb13) : FindControl(dialog, edt1);
  SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(cut.c_str()));
  const size_t mark = program.Notices().size();
  program.ClickBoxButton(dialog, IDOK);
  // The dialog's end, then the import's (the audio proxy notice answered on the way).
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(dialog); }), program);
  program.AllowBoxes(false);
  ASSERT_STEP(program.WaitForStatus(L"Idle", mark), program);
  ProjectSeen seen = AafJourneysSaveAndRead(program, project);
  ASSERT_TRUE(SUCCEEDED(seen.opened)) << AafJourneysDescribe(seen);
  std::vector<std::wstring> names;
  for (const TrackSeen& t : seen.tracks) names.push_back(t.name);
  const std::vector<std::wstring> expected = {L"V1_Scene 1", L"V2_Scene 1", L"A1_Scene 1", L"A2_Scene 1", L"A3_Scene 1",
                                              L"V1_Scene 2", L"V2_Scene 2", L"A1_Scene 2", L"A2_Scene 2", L"A3_Scene 2"};
  EXPECT_EQ(names, expected) << AafJourneysDescribe(seen);
  ASSERT_EQ(seen.tracks.size(), expected.size()) << AafJourneysDescribe(seen);
  for (size_t i = 0; i < seen.tracks.size(); ++i)
    EXPECT_EQ(seen.tracks[i].type, i % 5 < 2 ? QZTRACK_VIDEO : QZTRACK_AUDIO) << "track " << i;

  // The embedded wave's event plays the copy beside the log, a half second in.
  std::wstring extracted;
  for (const EventSeen& e : seen.events)
    if (e.trackIndex == 3 && e.mediaPath.find(L"Interview") != std::wstring::npos) {
      extracted = e.mediaPath;
      EXPECT_EQ(e.start, kSecond / 2);
      EXPECT_EQ(e.length, kSecond);
    }
  ASSERT_FALSE(extracted.empty()) << AafJourneysDescribe(seen);
  EXPECT_EQ(_wcsnicmp(extracted.c_str(), cut.c_str(), cut.size()), 0) << Narrow(extracted);
  EXPECT_EQ(seen.CountEvents(QZTRACK_AUDIO, extracted), 2) << "one copy for both scenes";
  ASSERT_TRUE(AafJourneysProbeSound(extracted, work)) << AafJourneysReadText(work + L"peer.log");
  EXPECT_EQ(AafJourneysPeerLine(work, "duration_ts="), std::to_string((kEmbeddedWaveBytes - 44) / (2 * kEmbeddedChannels)));
  EXPECT_EQ(AafJourneysPeerLine(work, "channels="), std::to_string(kEmbeddedChannels));
  EXPECT_EQ(AafJourneysPeerLine(work, "sample_rate="), std::to_string(kEmbeddedRate));
  const std::string ours = AafJourneysPcmSha256(extracted, work), theirs = AafJourneysPcmSha256(source, work);
  EXPECT_FALSE(theirs.empty()) << AafJourneysReadText(work + L"peer.log");
  EXPECT_EQ(ours, theirs);

  // The AIFC copy: one channel at its own rate, a second in after the filler.
  std::wstring aifc;
  for (const EventSeen& e : seen.events)
    if (e.trackIndex == 4 && e.mediaPath.find(L"Voice") != std::wstring::npos) {
      aifc = e.mediaPath;
      EXPECT_EQ(e.start, kSecond);
      EXPECT_EQ(e.length, kSecond / 2);
      EXPECT_EQ(e.takeChannels, 1) << "the copy's header says mono";
    }
  ASSERT_FALSE(aifc.empty()) << AafJourneysDescribe(seen);
  EXPECT_EQ(aifc.substr(aifc.size() - 4), L".aif") << Narrow(aifc);
  ASSERT_TRUE(AafJourneysProbeSound(aifc, work)) << AafJourneysReadText(work + L"peer.log");
  EXPECT_EQ(AafJourneysPeerLine(work, "channels="), "1");
  EXPECT_EQ(AafJourneysPeerLine(work, "sample_rate="), std::to_string(kEmbeddedAifcRate));
  EXPECT_EQ(AafJourneysPeerLine(work, "duration_ts="), std::to_string(kEmbeddedAifcFrames));

  // The picture tracks stand in the reverse order of the file's picture
  // slots: the second slot, two clips with the centred dissolve, is V1 and
  // the dissolve is named in the log with it.
  for (int scene = 0; scene < 2; ++scene) {
    int v1 = 0, v2 = 0;
    for (const EventSeen& e : seen.events) {
      v1 += e.trackIndex == scene * 5;
      v2 += e.trackIndex == scene * 5 + 1;
    }
    EXPECT_EQ(v1, 2) << "scene " << scene + 1;
    EXPECT_EQ(v2, 1) << "scene " << scene + 1;
  }
  const std::string log = AafJourneysReadText(cut + L".import.log");
  // The time in the program's time format, the factory's time and frames.
  for (const char* track : {"V1_Scene 1", "V1_Scene 2"})
    EXPECT_NE(log.find(std::string("Cannot import transition \"Dissolve\" (Track: ") + track +
                       ", Position: 20, Time: 00:00:00:20)"),
              std::string::npos)
        << track << ": " << log;

  ASSERT_STEP(program.PressKeysAndWaitForJobs({VK_CONTROL, 'Z'}), program);
  seen = AafJourneysSaveAndRead(program, project);
  ASSERT_TRUE(SUCCEEDED(seen.opened)) << AafJourneysDescribe(seen);
  EXPECT_EQ(seen.trackCount, 0) << AafJourneysDescribe(seen);
  EXPECT_TRUE(seen.events.empty()) << AafJourneysDescribe(seen);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  DeleteFileW(source.c_str());
  DeleteFileW(extracted.c_str());
  DeleteFileW(aifc.c_str());
}

// File > Import AAF as a user does: the dialog, the path typed, OK; returns
// once the dialog is gone (the import runs on).
void ImportThroughTheMenu(RunningProgram& program, const std::wstring& path) {
  PostMessageW(program.Frame(), WM_COMMAND, CMD_FILE_IMPORT_AAF, 0);
  HWND dialog = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] {
    dialog = program.OpenBox();
    return dialog && WindowText(dialog) == L"Import AAF" && (FindControl(dialog, cmb13) || FindControl(dialog, edt1));
  })) << program.Failure() << " open: " << (dialog ? Narrow(WindowText(dialog)) : "none");
  HWND name = FindControl(dialog, cmb13) ? FindControl(dialog, cmb13) : FindControl(dialog, edt1);
  SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
  program.ClickBoxButton(dialog, IDOK);
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(dialog); }), program);
}

// File > Import AAF of damaged copies into an open project: copies whose
// compound-file structure the seeded damage broke (allocation entries,
// chains made into cycles, sizes past the end, sector numbers out of range)
// and the file cut in half at a sector boundary. Each is named in the error
// box; the project stays as it was (it closes without the save question and
// its file still holds its one event).
constexpr int kDamagedCopies = 4;

TEST_F(AafJourney, FileImportAafOfDamagedCopiesNamesEachAndKeepsTheOpenProject) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"AafImportDamaged");
  const std::wstring valid = work + L"valid.aaf", project = work + L"current.tav";
  ASSERT_NO_FATAL_FAILURE(WriteCut(valid, Media(L"tone.wav"), Media(L"clip.mp4")));
  std::vector<uint8_t> bytes;
  {
    std::ifstream in(valid.c_str(), std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const size_t sector = size_t{1} << cfb::kShift4096;
  ASSERT_GE(bytes.size(), 4 * sector);
  std::vector<std::vector<uint8_t>> copies;
  std::vector<std::string> what;
  for (uint32_t seed = 1; seed < 1000 && copies.size() + 1 < kDamagedCopies; ++seed) {
    std::vector<uint8_t> copy = bytes;
    cfbtest::Damage(&copy, seed, cfb::kShift4096);
    AafStore store;
    if (FAILED(store.OpenBytes(copy))) {
      copies.push_back(copy);
      what.push_back("seed " + std::to_string(seed));
    }
  }
  copies.emplace_back(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / sector / 2 * sector));
  what.push_back("cut in half");
  ASSERT_EQ(copies.size(), static_cast<size_t>(kDamagedCopies));
  {
    RunningProgram maker;
    ASSERT_TRUE(maker.Start(Quoted(Media(L"tone.wav")) + L" -SAVEAS:" + Quoted(project) + L" -EXIT"))
        << maker.Failure();
    ASSERT_STEP(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE), maker);
    ASSERT_EQ(maker.WaitForExit(), 0u);
  }
  const ULONGLONG saved = WriteTime(project);
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(project))) << program.Failure();
  for (size_t i = 0; i < copies.size(); ++i) {
    SCOPED_TRACE(what[i]);
    const std::wstring name = L"damaged" + std::to_wstring(i) + L".aaf";
    {
      FILE* out = _wfopen((work + name).c_str(), L"wb");
      ASSERT_NE(out, nullptr);
      fwrite(copies[i].data(), 1, copies[i].size(), out);
      fclose(out);
    }
    program.AllowBoxes(true);
    ASSERT_NO_FATAL_FAILURE(ImportThroughTheMenu(program, work + name));
    HWND box = nullptr;
    ASSERT_TRUE(program.WaitUntil([&] {
      box = program.OpenBox();
      return box && program.BoxText(box).find(name) != std::wstring::npos;
    })) << program.Failure() << " box: " << (box ? Narrow(program.BoxText(box)) : std::string("none"));
    EXPECT_NE(program.BoxText(box).find(L"An error occurred while opening"), std::wstring::npos) << Narrow(program.BoxText(box));
    program.ClickBoxButton(box, IDOK);
    ASSERT_STEP(program.WaitUntil([&] { return program.OpenBox() == nullptr; }), program);
    program.AllowBoxes(false);
  }
  // Nothing changed: closing asks nothing, and the file is as it was.
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  EXPECT_EQ(WriteTime(project), saved);
  const ProjectSeen seen = ReadProject(project);
  EXPECT_EQ(seen.trackCount, 1) << AafJourneysDescribe(seen);
  EXPECT_EQ(seen.events.size(), 1u) << AafJourneysDescribe(seen);
}

// File > Import AAF of a file naming many small sound files: while the
// program registers them (the file is read: the progress shows 100%), a
// click on the status bar's Cancel ends the import with the media registered
// so far in Project Media and no track; one Ctrl+Z takes those media away.
// Escape does the same as the click.
// The sources register at about 0.7 ms each here, and the registering is
// told only after the 0% has lasted kRegisteringZeroIntervals: with 4,000
// sources a journey process held back for 0.8 s on busy processors gave its
// cancel after the last one; with 10,000 about 2,500 have registered when
// the cancel is taken.
constexpr int kManySources = 10000;
// How many job timer intervals of 0% tell that the sources register.
constexpr DWORD kRegisteringZeroIntervals = 8;

TEST_F(AafJourney, CancellingWhileTheSourcesRegisterKeepsTheirMediaAndNoTrackAndCtrlZTakesThemAway) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"AafCancelSources");
  const std::wstring folder = work + L"sources " + std::to_wstring(GetTickCount());
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  const std::wstring cut = work + L"many.aaf", empty = work + L"empty.tav", project = work + L"project.tav";
  {
    const std::vector<uint8_t> wave = aaftest::WaveBytes(1, 8000, 80);
    aaftest::Fixture f;
    std::vector<aaftest::MobId> masters;
    for (int i = 0; i < kManySources; ++i) {
      const std::wstring file = folder + L"\\s" + std::to_wstring(i) + L".wav";
      FILE* out = _wfopen(file.c_str(), L"wb");
      ASSERT_NE(out, nullptr);
      fwrite(wave.data(), 1, wave.size(), out);
      fclose(out);
      masters.push_back(f.AddFileMaster(L"S" + std::to_wstring(i), aaftest::FileUrl(file), 1, false, 8000, 1, 80));
    }
    f.AddComposition(L"Many");
    f.AddSoundSlot(8000, 1).Clip(masters[0], 1, 80, 0);
    ASSERT_EQ(f.Save(cut), S_OK);
  }
  {
    RunningProgram maker;
    ASSERT_TRUE(maker.Start(L"-SAVEAS:" + Quoted(empty) + L" -EXIT")) << maker.Failure();
    ASSERT_TRUE(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) << maker.Failure();
    EXPECT_EQ(maker.WaitForExit(), 0u);
  }
  for (const bool escape : {false, true}) {
    SCOPED_TRACE(escape ? "Escape" : "the Cancel button");
    ASSERT_TRUE(CopyFileW(empty.c_str(), project.c_str(), FALSE));
    RunningProgram program;
    ASSERT_TRUE(program.StartIdle(Quoted(project))) << program.Failure();
    HWND pool = nullptr;
    ASSERT_STEP(program.WaitUntil([&] { return (pool = PoolList(program)) != nullptr; }), program);
    ASSERT_EQ(ListView_GetItemCount(pool), 0);
    HWND bar = program.FindChild(L"QzStatusBar");
    ASSERT_NE(bar, nullptr);
    HWND cancel = GetDlgItem(bar, IDCANCEL);
    ASSERT_NE(cancel, nullptr);
    program.AllowBoxes(true);
    ASSERT_NO_FATAL_FAILURE(ImportThroughTheMenu(program, cut));
    // The file is read; while the sources register the progress, which goes
    // by the tracks built, stays at 0%. The read shows the share of mobs
    // read (refreshed every job timer interval), and 0% before it has any
    // and again once it is done, until the frame takes up the build: on busy
    // processors that wait alone can outlast a few intervals, and a cancel
    // given then ends the import before any source registers. A stretch of
    // 0% as long as the one a read that shows no share at all needs tells
    // the registering, whether a share was seen or not.
    const DWORD asked = GetTickCount();
    DWORD zeroSince = 0;
    ASSERT_TRUE(program.WaitUntil([&] {
      const std::wstring title = WindowText(program.Frame());
      const bool zero = title.rfind(L"0%", 0) == 0;
      if (!zero) zeroSince = 0;
      else if (!zeroSince) zeroSince = GetTickCount();
      return zero && GetTickCount() - zeroSince >= kRegisteringZeroIntervals * kJobTimerIntervalMs;
    })) << program.Failure() << " title: " << Narrow(WindowText(program.Frame()));
    if (escape) {
      // Typed while the program is busy (PressKeys would wait for it to be done).
      SetForegroundWindow(program.Frame());
      program.PressKeysHere({VK_ESCAPE});
    } else {
      RECT r{};
      GetClientRect(cancel, &r);
      program.Click(cancel, POINT{r.right / 2, r.bottom / 2});
    }
    const DWORD clicked = GetTickCount();
    ASSERT_TRUE(program.WaitUntil([&] { return !IsWindowVisible(cancel); })) << program.Failure();
    std::printf("registering seen after %lu ms, the cancel taken %lu ms after it was given\n", clicked - asked, GetTickCount() - clicked);
    EXPECT_EQ(program.OpenBox(), nullptr) << "a cancel is no failure";
    program.AllowBoxes(false);
    int registered = 0;
    ASSERT_STEP(program.WaitUntil([&] {
                  registered = ListView_GetItemCount(pool);
                  return registered > 0;
                }),
                program);
    std::printf("%d of %d sources registered\n", registered, kManySources);
    EXPECT_LT(registered, kManySources) << "the cancel came after the last source";
    ProjectSeen seen = AafJourneysSaveAndRead(program, project);
    ASSERT_TRUE(SUCCEEDED(seen.opened)) << AafJourneysDescribe(seen);
    EXPECT_EQ(seen.trackCount, 0) << AafJourneysDescribe(seen);

    ASSERT_STEP(program.PressKeysAndWaitForJobs({VK_CONTROL, 'Z'}), program);
    EXPECT_TRUE(program.WaitUntil([&] { return ListView_GetItemCount(pool) == 0; }))
        << ListView_GetItemCount(pool) << " media left";
    // The undo after the save changed the project again: its close asks to save.
    program.AllowBoxes(false);
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  for (int i = 0; i < kManySources; ++i) DeleteFileW((folder + L"\\s" + std::to_wstring(i) + L".wav").c_str());
  RemoveDirectoryW(folder.c_str());
}

TEST_F(AafJourney, TheImportedSoundRendersAsSoxCutsScalesAndConvertsTheSource) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"AafRender");
  const std::wstring tone = Media(L"tone.wav");
  const std::wstring cut = work + L"cut.aaf";
  const std::wstring rendered = work + L"rendered.wav";
  const std::wstring reference = work + L"sox.f32";
  ASSERT_NO_FATAL_FAILURE(WriteCut(cut, tone, Media(L"clip.mp4")));
  // The peer: the same quarter second of the tone at half gain, a second
  // in, converted to the project's 44.1 kHz.
  ASSERT_EQ(RunHostProgram("sox", {UnixPath(tone), "-t", "raw", "-e", "floating-point", "-b", "32", UnixPath(reference),
                                   "trim", "12000s", "12000s", "vol", "0.5", "pad", "1", "0.75", "rate", "-v", "44100"},
                           work),
            0u);

  Samples ours, theirs;
  ASSERT_NO_FATAL_FAILURE(RenderSound(cut, rendered, &ours));
  ASSERT_NO_FATAL_FAILURE(ReadFloats(reference, &theirs));
  const size_t second = 44100;
  // Silence before the clip, the tone at sox's level inside it (edges left to
  // the quick fades), silence after it.
  for (int channel = 0; channel < 2; ++channel) {
    EXPECT_LT(LevelDb(ours.values, 2, channel, 0, second * 95 / 100), -90.0) << "channel " << channel;
    for (size_t from = second * 102 / 100; from + 441 <= second * 123 / 100; from += 441) {
      const double mine = LevelDb(ours.values, 2, channel, from, from + 441);
      const double sox = LevelDb(theirs.values, 2, channel, from, from + 441);
      ASSERT_GT(sox, -45.0) << "sox's cut is silent at frame " << from;
      EXPECT_NEAR(mine, sox, 0.1) << "channel " << channel << " at frame " << from;
    }
    EXPECT_LT(LevelDb(ours.values, 2, channel, second * 128 / 100, second * 150 / 100), -90.0) << "channel " << channel;
  }
}

// A varying track gain from silence to unity over the tone's first second
// (a point at each end) becomes the track's volume envelope: the render
// rises as sox's linear fade-in of the same second does.
TEST_F(AafJourney, AVaryingTrackGainRendersAsSoxsLinearFade) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"AafRamp");
  const std::wstring tone = Media(L"tone.wav");
  const std::wstring cut = work + L"ramp.aaf";
  const std::wstring rendered = work + L"rendered.wav";
  const std::wstring reference = work + L"sox.f32";
  {
    aaftest::Fixture f;
    const auto toneMaster = f.AddFileMaster(L"Tone", aaftest::FileUrl(tone), 2, false, 48000, 1, 96000);
    f.AddComposition(L"Ramp");
    const aaftest::EffectSpec ramp{aaf::kOpMonoAudioGain, L"Mono Audio Gain", aaf::kParamAmplitude, 0, 0,
                                   {{0, 1, 0, 1}, {1, 1, 1, 1}}};
    for (uint32_t slot = 1; slot <= 2; ++slot) f.AddSoundSlot(48000, 1, {ramp}).Clip(toneMaster, slot, 48000, 0);
    ASSERT_EQ(f.Save(cut), S_OK);
  }
  ASSERT_EQ(RunHostProgram("sox", {UnixPath(tone), "-t", "raw", "-e", "floating-point", "-b", "32", UnixPath(reference),
                                   "trim", "0s", "48000s", "fade", "t", "1", "rate", "-v", "44100"},
                           work),
            0u);
  Samples ours, theirs;
  ASSERT_NO_FATAL_FAILURE(RenderSound(cut, rendered, &ours));
  ASSERT_NO_FATAL_FAILURE(ReadFloats(reference, &theirs));
  const size_t second = 44100, window = second / 20;
  for (int channel = 0; channel < 2; ++channel) {
    double previous = -200;
    for (size_t from = second / 10; from + window <= second * 95 / 100; from += window) {
      const double mine = LevelDb(ours.values, 2, channel, from, from + window);
      const double sox = LevelDb(theirs.values, 2, channel, from, from + window);
      EXPECT_NEAR(mine, sox, kRampToleranceDb) << "channel " << channel << " at frame " << from;
      EXPECT_GT(mine, previous) << "the level rises: channel " << channel << " at frame " << from;
      previous = mine;
    }
  }
}

// A varying track pan from the left (0 in the file) to the right (1): the
// render's left channel is the louder at the start and the right at the end.
TEST_F(AafJourney, AVaryingTrackPanMovesTheSoundFromLeftToRight) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"AafPan");
  const std::wstring cut = work + L"pan.aaf";
  const std::wstring rendered = work + L"rendered.wav";
  {
    aaftest::Fixture f;
    const auto toneMaster = f.AddFileMaster(L"Tone", aaftest::FileUrl(Media(L"tone.wav")), 2, false, 48000, 1, 96000);
    f.AddComposition(L"Pan");
    const aaftest::EffectSpec sweep{aaf::kOpMonoAudioPan, L"Mono Audio Pan", aaf::kParamPan, 0, 0, {{0, 1, 0, 1}, {1, 1, 1, 1}}};
    for (uint32_t slot = 1; slot <= 2; ++slot) f.AddSoundSlot(48000, 1, {sweep}).Clip(toneMaster, slot, 48000, 0);
    ASSERT_EQ(f.Save(cut), S_OK);
  }
  Samples ours;
  ASSERT_NO_FATAL_FAILURE(RenderSound(cut, rendered, &ours));
  const size_t second = 44100;
  const auto balance = [&](size_t from, size_t to) {
    return LevelDb(ours.values, 2, 0, from, to) - LevelDb(ours.values, 2, 1, from, to);  // left over right, dB
  };
  EXPECT_GT(balance(second * 2 / 100, second * 12 / 100), kPanSideDb) << "the start is on the left";
  EXPECT_LT(balance(second * 88 / 100, second * 98 / 100), -kPanSideDb) << "the end is on the right";
}

// The picture journey: 30 frames of the 525/60 DV clip from its frame 15,
// at the start of the composition; rendered into the default 525/60 project.
constexpr int32_t kNtscNum = 30000, kNtscDen = 1001;
constexpr int64_t kClipFrames = 30, kClipOffset = 15;
constexpr char kFromTheOffset[] = "trim=start_frame=15,setpts=PTS-STARTPTS";
constexpr double kMinPicturePsnr = 40.0;  // a frame off gives 34 dB
constexpr DWORD kAafJourneysRenderTimeoutMs = 180000;
constexpr int kComparedFrames = 5;
constexpr unsigned kFrameSeeds[] = {103, 104};

int64_t NtscFrames(int64_t frames) { return frames * kSecond * kNtscDen / kNtscNum; }

TEST_F(AafJourney, TheImportedPictureRendersTheFramesFfmpegDecodesAtTheClipsOffset) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"AafPicture");
  const std::wstring clip = Media(L"clip.dv");
  const std::wstring cut = work + L"picture.aaf";
  const std::wstring saved = work + L"picture.tav";
  const std::wstring out = work + L"out.avi";
  {
    aaftest::Fixture f;
    const auto master = f.AddFileMaster(L"Clip", aaftest::FileUrl(clip), 0, true, kNtscNum, kNtscDen, 60);
    f.AddComposition(L"Picture");
    f.AddPictureSlot(kNtscNum, kNtscDen).Clip(master, 1, kClipFrames, kClipOffset);
    ASSERT_EQ(f.Save(cut), S_OK);
  }
  {
    RunningProgram maker;
    maker.AnswerBoxes([](const std::wstring& t) { return t.find(L"audio proxy") != std::wstring::npos ? IDOK : 0; });
    ASSERT_TRUE(maker.Start(Quoted(cut) + L" -SAVEAS:" + Quoted(saved) + L" -EXIT")) << maker.Failure();
    ASSERT_STEP(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE), maker);
    EXPECT_EQ(maker.WaitForExit(), 0u);
  }
  // The timeline: one video event where the composition puts the clip.
  const ProjectSeen seen = ReadProject(saved);
  ASSERT_TRUE(SUCCEEDED(seen.opened)) << AafJourneysDescribe(seen);
  ASSERT_EQ(seen.events.size(), 1u) << AafJourneysDescribe(seen);
  const EventSeen& event = seen.events[0];
  EXPECT_EQ(event.trackType, QZTRACK_VIDEO);
  EXPECT_EQ(event.start, 0);
  EXPECT_NEAR(static_cast<double>(event.length), static_cast<double>(NtscFrames(kClipFrames)), 1.0) << AafJourneysDescribe(seen);
  EXPECT_NEAR(static_cast<double>(event.mediaOffset), static_cast<double>(NtscFrames(kClipOffset)), 1.0) << AafJourneysDescribe(seen);
  EXPECT_EQ(_wcsicmp(event.mediaPath.c_str(), clip.c_str()), 0) << AafJourneysDescribe(seen);

  {
    RunningProgram render;
    render.AllowBoxes(true);
    ASSERT_TRUE(render.Start(Quoted(saved) + L" -RENDERAS " + Quoted(out) + L" -EXIT")) << render.Failure();
    ASSERT_TRUE(render.WaitUntil([&] { return WaitForSingleObject(render.Process(), 0) == WAIT_OBJECT_0; },
                                 kAafJourneysRenderTimeoutMs))
        << render.Failure();
    EXPECT_EQ(render.WaitForExit(), 0u);
  }
  const ProbedVideo probed = ProbeVideo(out, work);
  EXPECT_EQ(probed.width, 720) << probed.Describe();
  EXPECT_EQ(probed.height, 480) << probed.Describe();
  EXPECT_NEAR(probed.frames, kClipFrames, 1) << probed.Describe();
  ASSERT_GT(probed.frames, kComparedFrames) << probed.Describe();
  std::string why;
  const std::vector<std::vector<FramePsnr>> bySeed = ComparedSeededFrames(
      out, clip, kFromTheOffset, {std::begin(kFrameSeeds), std::end(kFrameSeeds)}, probed.frames, kComparedFrames, work,
      &why);
  ASSERT_EQ(bySeed.size(), std::size(kFrameSeeds)) << why;
  for (size_t s = 0; s < bySeed.size(); ++s) {
    const unsigned seed = kFrameSeeds[s];
    for (const FramePsnr& m : bySeed[s]) {
      EXPECT_GE(m.psnr, kMinPicturePsnr) << "seed " << seed << " frame " << m.frame;
      std::printf("imported picture seed %u frame %d: %.2f dB\n", seed, m.frame, m.psnr);
    }
  }
}

// File > Open of an AAF file over a saved project: a damaged one is named in
// the error box and the project stays; a good one becomes a new untitled
// project in place of it, holding the composition and nothing of the old
// project, whose file is left as it was.
TEST_F(AafJourney, FileOpenMakesAnAafFileANewProjectAndADamagedOneKeepsTheOpenProject) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"AafFileOpen");
  const std::wstring project = work + L"current.tav";
  const std::wstring cut = work + L"cut.aaf", damaged = work + L"damaged.aaf";
  const std::wstring saved = work + L"opened.tav";
  ASSERT_NO_FATAL_FAILURE(WriteCut(cut, Media(L"tone.wav"), Media(L"clip.mp4")));
  ASSERT_NO_FATAL_FAILURE(WriteCut(damaged, Media(L"tone.wav"), Media(L"clip.mp4")));
  {
    // The allocation table's sector count past the end of the file.
    FILE* f = _wfopen(damaged.c_str(), L"r+b");
    ASSERT_NE(f, nullptr);
    fseek(f, 44, SEEK_SET);
    const uint32_t pastTheEnd = 0x00FFFFF0;
    fwrite(&pastTheEnd, 4, 1, f);
    fclose(f);
  }
  {
    RunningProgram maker;
    ASSERT_TRUE(maker.Start(Quoted(Media(L"tone.wav")) + L" -SAVEAS:" + Quoted(project) + L" -EXIT")) << maker.Failure();
    ASSERT_STEP(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE), maker);
    ASSERT_EQ(maker.WaitForExit(), 0u);
  }
  const ProjectSeen before = ReadProject(project);
  ASSERT_EQ(before.events.size(), 1u) << AafJourneysDescribe(before);

  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& t) { return t.find(L"audio proxy") != std::wstring::npos ? IDOK : 0; });
  ASSERT_TRUE(program.StartIdle(Quoted(project))) << program.Failure();
  program.AllowBoxes(true);
  ASSERT_NO_FATAL_FAILURE(OpenThroughTheFileMenu(program, damaged));
  HWND box = nullptr;
  // The error box, not the Open dialog that may still be closing with the
  // file's name in its name box (a click on its OK again would leave the
  // error box for the look that no box is open).
  ASSERT_TRUE(program.WaitUntil([&] {
    box = program.OpenBox();
    return box && !FileNameBox(box) && program.BoxText(box).find(L"damaged.aaf") != std::wstring::npos;
  })) << program.Failure() << " box: " << (box ? Narrow(program.BoxText(box)) : std::string("none"));
  program.ClickBoxButton(box, IDOK);
  ASSERT_STEP(program.WaitUntil([&] { return program.OpenBox() == nullptr; }), program);
  EXPECT_NE(WindowText(program.Frame()).find(L"current"), std::wstring::npos) << Narrow(WindowText(program.Frame()));

  ASSERT_NO_FATAL_FAILURE(OpenThroughTheFileMenu(program, cut));
  // The clip's compressed sound may get its audio proxy notice: answered as it comes.
  ASSERT_STEP(program.WaitUntil([&] {
                HWND notice = program.OpenBox();
                if (notice && program.BoxText(notice).find(L"audio proxy") != std::wstring::npos)
                  program.ClickBoxButton(notice, IDOK);
                return program.OpenBox() == nullptr && WindowText(program.Frame()).find(L"current") == std::wstring::npos;
              }),
              program);
  program.AllowBoxes(false);
  EXPECT_EQ(program.HandOver(L"-SAVEAS:" + Quoted(saved) + L" -EXIT"), 0u);
  // The proxy's notice may still come as the save runs and the program ends: answered.
  program.WaitUntil([&] {
    if (WaitForSingleObject(program.Process(), 0) == WAIT_OBJECT_0) return true;
    HWND notice = program.OpenBox();
    if (notice && program.BoxText(notice).find(L"audio proxy") != std::wstring::npos) program.ClickBoxButton(notice, IDOK);
    return false;
  });
  EXPECT_EQ(program.WaitForExit(), 0u) << program.Failure();
  const ProjectSeen seen = ReadProject(saved);
  ASSERT_TRUE(SUCCEEDED(seen.opened)) << AafJourneysDescribe(seen);
  EXPECT_EQ(seen.trackCount, 2) << AafJourneysDescribe(seen);
  ASSERT_EQ(seen.events.size(), 2u) << AafJourneysDescribe(seen);
  const EventSeen* video = Find(seen, QZTRACK_VIDEO);
  const EventSeen* audio = Find(seen, QZTRACK_AUDIO);
  ASSERT_TRUE(video && audio) << AafJourneysDescribe(seen);
  EXPECT_EQ(video->start, kSecond);
  EXPECT_EQ(audio->start, kSecond);
  EXPECT_EQ(audio->mediaOffset, kSecond / 4);
  const ProjectSeen after = ReadProject(project);
  EXPECT_EQ(after.events.size(), before.events.size()) << AafJourneysDescribe(after);
}

TEST_F(AafJourney, ADamagedAafFileShowsTheErrorBoxAndLeavesTheProjectEmpty) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"AafDamaged");
  const std::wstring cut = work + L"cut.aaf";
  ASSERT_NO_FATAL_FAILURE(WriteCut(cut, Media(L"tone.wav"), Media(L"clip.mp4")));
  // The allocation table's sector count runs past the end of the file (the
  // header and the root entry, which tell an AAF file, stay whole).
  {
    FILE* f = _wfopen(cut.c_str(), L"r+b");
    ASSERT_NE(f, nullptr);
    fseek(f, 44, SEEK_SET);
    const uint32_t pastTheEnd = 0x00FFFFF0;
    fwrite(&pastTheEnd, 4, 1, f);
    fclose(f);
  }
  RunningProgram program;
  program.AllowBoxes(true);
  ASSERT_TRUE(program.Start(Quoted(cut))) << program.Failure();
  HWND box = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] {
    box = program.OpenBox();
    return box && program.BoxText(box).find(L"An error occurred while opening") != std::wstring::npos &&
           program.BoxText(box).find(L"cut.aaf") != std::wstring::npos;
  })) << program.Failure() << " box: " << (box ? Narrow(program.BoxText(box)) : std::string("none"));
  program.ClickBoxButton(box, IDOK);
  EXPECT_TRUE(program.WaitUntil([&] { return program.OpenBox() == nullptr; })) << program.Failure();
  // Nothing was imported: closing asks nothing.
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
