// AAF interchange files end to end: a file given on the command line
// becomes tracks of the new project (its clips where the composition puts
// them, playing the files its locators name, one Ctrl+Z takes the whole
// import away), its sound renders as sox cuts, scales and converts the same
// source, and a damaged file leaves the project empty with the error box.
#include <windows.h>

#include <dlgs.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "interchange/aaf/tests/aaffixture.h"
#include "kernel/vocabulary/commandids.h"
#include "kernel/aafstore/aafids.h"
#include "model/core/track.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/dialogcontrols.h"
#include "shell/tests/journeys/framepeer.h"
#include "shell/tests/journeys/poolwindow.h"
#include "shell/tests/journeys/projectcontents.h"
#include "shell/tests/journeys/runningprogram.h"

namespace journey {
namespace {

// The step is evaluated once, and Failure() is asked for when it has failed. ASSERT_TRUE leaves
// the enclosing function with a plain return, so the macro fits test bodies and void helpers, not
// functions or lambdas that return a value.
#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

std::wstring Quoted(const std::wstring& path) { return L"\"" + path + L"\""; }

// The media folder with one backslash between its names (the test's
// environment may double them), as a locator's path comes back.
std::wstring Media(const wchar_t* name) {
  std::wstring path;
  // Each backslash is compared with the last character kept, so a run of any length shrinks to
  // one. The import test compares this path as text with the one read back from the project, where
  // a doubled separator would count as a difference.
  for (wchar_t c : MediaFolder() + name)
    if (!(c == L'\\' && !path.empty() && path.back() == L'\\')) path.push_back(c);
  return path;
}

// Saves through the program's keys, then reads the file again and again while the program still
// holds it open. Any result other than a sharing violation ends the wait, failures included, so
// callers check `opened` before they trust the rest.
ProjectSeen SaveAndRead(RunningProgram& program, const std::wstring& saved) {
  SaveWithKeys(program, saved);
  ProjectSeen seen;
  program.WaitUntil([&] {
    seen = ReadProject(saved);
    return seen.opened != HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION);
  });
  return seen;
}

// Text for failure messages. `opened` is printed as a signed decimal, so a failed HRESULT shows as
// a negative number, and times are in the project's own units, not seconds.
std::string Describe(const ProjectSeen& seen) {
  std::string text = "read " + std::to_string(seen.opened) + ", tracks " + std::to_string(seen.trackCount) + ", events:";
  for (const EventSeen& e : seen.events)
    text += " " + Narrow(e.mediaPath) + (e.trackType == QZTRACK_AUDIO ? " (audio " : " (video ") + std::to_string(e.start) +
            "+" + std::to_string(e.length) + " from " + std::to_string(e.mediaOffset) + ")";
  return text;
}

// Returns the first event of that track type, or null. The pointer leads into `seen.events`, so it
// must not be used after `seen` is assigned again or destroyed.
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
  // Both sources last two seconds: 96000 samples at 48000 a second, and 60 frames at 30 a second.
  // The cuts below stay inside them.
  const auto toneMaster = f.AddFileMaster(L"Tone", aaftest::FileUrl(tone), 2, false, 48000, 1, 96000);
  const auto clipMaster = f.AddFileMaster(L"Clip", aaftest::FileUrl(clip), 0, true, 30, 1, 60);
  f.AddComposition(L"Journey");
  // Lengths count in the slot's own rate: 30 frames of filler put the clip at one second, and its
  // 30 frames last one second, starting at source frame 0.
  f.AddPictureSlot(30, 1).Filler(30).Clip(clipMaster, 1, 30, 0);
  // The gain is the fraction 1/2, an amplitude factor of 0.5 or about -6 dB. The render test gives
  // sox the same factor, so the two must change together.
  const aaftest::EffectSpec half{aaf::kOpMonoAudioGain, L"Mono Audio Gain", aaf::kParamAmplitude, 1, 2};
  // 48000 samples of filler are one second; the clip then takes 12000 samples from source sample
  // 12000, a quarter second beginning a quarter second in. The import test expects exactly these
  // as start, length and media offset.
  f.AddSoundSlot(48000, 1).Filler(48000).Clip(toneMaster, 1, 12000, 12000, {half});
  f.AddSoundSlot(48000, 1).Filler(48000).Clip(toneMaster, 2, 12000, 12000, {half});
  // A fatal failure here ends just this helper, which is why the tests call it inside
  // ASSERT_NO_FATAL_FAILURE.
  ASSERT_EQ(f.Save(path), S_OK);
}

class AafJourney : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so the tests can count on a media folder
    // being named.
    if (MediaFolder().empty()) GTEST_SKIP() << "the journey media are missing";
  }
};

TEST_F(AafJourney, AnAafFileFromTheCommandLineBecomesTracksAndOneUndoTakesThemAway) {
  const std::wstring work = WorkFolder(L"AafOpen");
  const std::wstring tone = Media(L"tone.wav");
  const std::wstring clip = Media(L"clip.mp4");
  const std::wstring cut = work + L"cut.aaf";
  const std::wstring saved = work + L"imported.tav";
  ASSERT_NO_FATAL_FAILURE(WriteCut(cut, tone, clip));

  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& t) { return t.find(L"audio proxy") != std::wstring::npos ? IDOK : 0; });
  ASSERT_TRUE(program.Start(Quoted(cut) + L" -SAVEAS:" + Quoted(saved))) << program.Failure();
  // The project is written by the -SAVEAS switch during startup, so it is read after the program
  // reports its command line done.
  ASSERT_STEP(program.WaitForCode(NOTIFY_COMMAND_LINE_DONE), program);
  ProjectSeen seen = ReadProject(saved);
  ASSERT_TRUE(SUCCEEDED(seen.opened)) << Describe(seen);
  EXPECT_EQ(seen.trackCount, 2) << Describe(seen);
  ASSERT_EQ(seen.events.size(), 2u) << Describe(seen);
  const EventSeen* video = Find(seen, QZTRACK_VIDEO);
  const EventSeen* audio = Find(seen, QZTRACK_AUDIO);
  ASSERT_TRUE(video && audio) << Describe(seen);
  EXPECT_EQ(video->start, kSecond);
  EXPECT_EQ(video->length, kSecond);
  EXPECT_EQ(_wcsicmp(video->mediaPath.c_str(), clip.c_str()), 0) << Describe(seen);
  EXPECT_EQ(audio->start, kSecond);
  EXPECT_EQ(audio->length, kSecond / 4);
  EXPECT_EQ(audio->mediaOffset, kSecond / 4);
  EXPECT_EQ(_wcsicmp(audio->mediaPath.c_str(), tone.c_str()), 0) << Describe(seen);
  EXPECT_TRUE(FileExists(cut + L".import.log"));

  // One undo must remove tracks as well as clips. The project is then saved over the same file, so
  // the counts below come from what was stored, not from the window.
  program.PressKeys({VK_CONTROL, 'Z'});
  seen = SaveAndRead(program, saved);
  ASSERT_TRUE(SUCCEEDED(seen.opened)) << Describe(seen);
  EXPECT_TRUE(seen.events.empty()) << Describe(seen);
  EXPECT_EQ(seen.trackCount, 0) << Describe(seen);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// `values` holds interleaved samples, scaled so that integer full scale is 1.0. The zero defaults
// remain when no format chunk was read, which makes the render test's rate check fail first.
struct Samples {
  uint32_t rate = 0;
  int channels = 0;
  std::vector<float> values;
};

// Reads the whole file, then walks its chunks. It takes 32-bit float and 16- or 24-bit integer
// samples; another format leaves `values` empty.
Samples ReadPcmWave(const std::wstring& path) {
  Samples s;
  FILE* f = _wfopen(path.c_str(), L"rb");
  if (!f) return s;
  std::vector<uint8_t> b;
  uint8_t block[65536];
  for (size_t n; (n = fread(block, 1, sizeof block, f)) > 0;) b.insert(b.end(), block, block + n);
  fclose(f);
  uint16_t tag = 0, bits = 0;
  // The chunks begin after the 12-byte RIFF header, and each has an 8-byte head: a four-letter
  // name and a little-endian size.
  for (size_t at = 12; at + 8 <= b.size();) {
    uint32_t size = 0;
    memcpy(&size, b.data() + at + 4, 4);
    const uint8_t* body = b.data() + at + 8;
    // A chunk may claim more bytes than the file holds; the copy loops stay within what was really
    // read.
    const size_t usable = std::min<size_t>(size, b.size() - at - 8);
    if (memcmp(b.data() + at, "fmt ", 4) == 0 && usable >= 16) {
      uint16_t channels = 0;
      memcpy(&tag, body, 2);
      memcpy(&channels, body + 2, 2);
      memcpy(&s.rate, body + 4, 4);
      memcpy(&bits, body + 14, 2);
      // 0xFFFE marks the extensible format, whose real tag is the first two bytes of the subformat
      // GUID at offset 24. Hence the need for 26 bytes.
      if (tag == 0xFFFE && usable >= 26) memcpy(&tag, body + 24, 2);
      s.channels = channels;
    } else if (memcmp(b.data() + at, "data", 4) == 0) {
      // `bits` is still zero if no format chunk came before the data; the test on it then keeps
      // the loop from running without advancing.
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
          // The three bytes go to the top of a 32-bit word so that the shift back down carries the
          // sign: 00 00 80 becomes 0x80000000, then -8388608, which is -1.0.
          const int32_t v = int32_t(uint32_t(body[i]) << 8 | uint32_t(body[i + 1]) << 16 | uint32_t(body[i + 2]) << 24) >> 8;
          s.values.push_back(v / 8388608.0f);
        }
      }
    }
    // Chunks are padded to an even length and the size leaves the pad byte out: a size of 5 moves
    // on by 14 bytes.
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
  // Ten times the log of the mean square equals twenty times the log of the RMS: a constant 0.5
  // gives 0.25, about -6 dB. The floor keeps digital silence from log of zero and puts it at -200,
  // the value an empty range gets too.
  return n ? 10 * std::log10(std::max(sum / n, 1e-20)) : -200;
}

// File > Import > AAF into a saved project: the file typed into the dialog
// as a user does, the tracks after the project's own, saved in place.
TEST_F(AafJourney, FileImportAafAddsTheCompositionToTheOpenProject) {
  const std::wstring work = WorkFolder(L"AafCommand");
  const std::wstring cut = work + L"cut.aaf";
  const std::wstring project = work + L"project.tav";
  ASSERT_NO_FATAL_FAILURE(WriteCut(cut, Media(L"tone.wav"), Media(L"clip.mp4")));
  {
    // A first run makes the project and exits by itself, so the run under test opens a finished
    // file that no other process holds.
    RunningProgram maker;
    ASSERT_TRUE(maker.Start(L"-SAVEAS:" + Quoted(project) + L" -EXIT")) << maker.Failure();
    ASSERT_TRUE(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) << maker.Failure();
    EXPECT_EQ(maker.WaitForExit(), 0u);
  }
  RunningProgram program;
  ASSERT_TRUE(program.Start(Quoted(project))) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
  ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
  program.AllowBoxes(true);
  // Posted, not sent: the command opens a modal dialog, and a send would not return until that
  // dialog closed.
  PostMessageW(program.Frame(), WM_COMMAND, CMD_FILE_IMPORT_AAF, 0);
  HWND dialog = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] {
    dialog = program.OpenBox();
    // The title alone is not enough, as a dialog can be seen before its controls exist. The file
    // name field is a cmb13 combo box or an edt1 edit, depending on the dialog's style.
    return dialog && WindowText(dialog) == L"Import AAF" && (FindControl(dialog, cmb13) || FindControl(dialog, edt1));
  })) << program.Failure() << " open: " << (dialog ? Narrow(WindowText(dialog)) : "none");
  HWND name = FindControl(dialog, cmb13) ? FindControl(dialog, cmb13) : FindControl(dialog, edt1);
  // Windows copies the text of WM_SETTEXT between processes, so a pointer from the test is valid
  // here.
  SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(cut.c_str()));
  program.ClickBoxButton(dialog, IDOK);
  ASSERT_TRUE(program.WaitUntil([&] { return program.OpenBox() == nullptr; })) << program.Failure();
  program.AllowBoxes(false);
  const ProjectSeen seen = SaveAndRead(program, project);
  ASSERT_TRUE(SUCCEEDED(seen.opened)) << Describe(seen);
  EXPECT_EQ(seen.trackCount, 2) << Describe(seen);
  const EventSeen* audio = Find(seen, QZTRACK_AUDIO);
  ASSERT_TRUE(audio && Find(seen, QZTRACK_VIDEO)) << Describe(seen);
  EXPECT_EQ(audio->start, kSecond);
  EXPECT_EQ(audio->length, kSecond / 4);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

TEST_F(AafJourney, TheImportedSoundRendersAsSoxCutsScalesAndConvertsTheSource) {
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

  RunningProgram program;
  program.AllowBoxes(true);
  ASSERT_TRUE(program.Start(Quoted(cut) + L" -RENDERAS " + Quoted(rendered))) << program.Failure();
  // The output's presence alone does not end the wait; the ".rendering~" file beside it must be
  // gone too.
  ASSERT_TRUE(program.WaitUntil([&] { return FileExists(rendered) && !FileExists(rendered + L".rendering~"); }))
      << program.Failure();
  for (int boxes = 0; boxes < 3; ++boxes) {
    HWND box = program.OpenBox();
    if (!box) break;
    if (GetDlgItem(box, IDCANCEL)) {
      wchar_t text[64] = {};
      program.WaitUntil([&] {
        GetWindowTextW(GetDlgItem(box, IDCANCEL), text, 64);
        // The box counts as finished once its Cancel button bears another label or the box has
        // closed by itself. Clicking that button while it still reads "Cancel" would call the work
        // off.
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

  const Samples ours = ReadPcmWave(rendered);
  // The frame numbers and channel steps below are built on 44100 and 2, so a mismatch stops the
  // test here.
  ASSERT_EQ(ours.rate, 44100u);
  ASSERT_EQ(ours.channels, 2);
  Samples theirs;
  {
    FILE* f = _wfopen(reference.c_str(), L"rb");
    ASSERT_NE(f, nullptr);
    float block[16384];
    // The reference is headerless floats, so its rate and channel count come from the sox
    // arguments and the tone, and `theirs` keeps zeros in those fields.
    for (size_t n; (n = fread(block, sizeof(float), 16384, f)) > 0;) theirs.values.insert(theirs.values.end(), block, block + n);
    fclose(f);
  }
  const size_t second = 44100;
  // Silence before the clip, the tone at sox's level inside it (edges left to
  // the quick fades), silence after it.
  for (int channel = 0; channel < 2; ++channel) {
    EXPECT_LT(LevelDb(ours.values, 2, channel, 0, second * 95 / 100), -90.0) << "channel " << channel;
    // The clip covers frames 44100 to 55125. The windows of 441 frames, 10 ms each, run from 44982
    // to 54243, which makes 21 per channel and stays clear of both edges.
    for (size_t from = second * 102 / 100; from + 441 <= second * 123 / 100; from += 441) {
      const double mine = LevelDb(ours.values, 2, channel, from, from + 441);
      const double sox = LevelDb(theirs.values, 2, channel, from, from + 441);
      // Without this, two silent stretches would agree with each other and pass the comparison.
      ASSERT_GT(sox, -45.0) << "sox's cut is silent at frame " << from;
      EXPECT_NEAR(mine, sox, 0.1) << "channel " << channel << " at frame " << from;
    }
    EXPECT_LT(LevelDb(ours.values, 2, channel, second * 128 / 100, second * 150 / 100), -90.0) << "channel " << channel;
  }
}

TEST_F(AafJourney, ADamagedAafFileShowsTheErrorBoxAndLeavesTheProjectEmpty) {
  const std::wstring work = WorkFolder(L"AafDamaged");
  const std::wstring cut = work + L"cut.aaf";
  ASSERT_NO_FATAL_FAILURE(WriteCut(cut, Media(L"tone.wav"), Media(L"clip.mp4")));
  // The allocation table's sector count runs past the end of the file (the
  // header and the root entry, which tell an AAF file, stay whole).
  {
    // "r+b" changes bytes in place; a mode that truncates would lose the header and root entry the
    // program needs to recognise the file.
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
    // Both the message and the file's name must appear, so some other box that happens to be open
    // does not satisfy the wait.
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
