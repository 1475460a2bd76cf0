// Captions imported as a user imports them: tavro.exe, started on a project
// of its own, gets File > Import Closed Captioning (the menu's WM_COMMAND),
// the Open dialog takes the path typed into its name box, and the captions
// of a SubRip file and then of an SCC file land as command markers at their
// times from the cursor (the start: time 0). Ctrl+S shows them in the saved
// project, one Ctrl+Z takes the whole SCC file away and one more the SubRip
// file. A damaged file shows the error box naming it and changes nothing.
// The program's exchange files of caption markup and caption text import
// with their own channels and times, on the project's frames their time
// codes name; an MCC file of CEA-708 captions only imports them as
// CEA-608 pop-on captions, service 1 on CC1 and service 2 on CC3. The Video Preview, its caption channel
// chosen from the overlays menu, shows CC1's caption on the bottom row,
// CC3's near the top and CC4's in the middle, special and extended
// characters drawn as themselves (not as asterisks). A render of a project
// with caption markers writes "<output>.scc" beside it, which ffmpeg reads
// into the same captions at the same times.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "captions/cc608/cc608codec.h"
#include "captions/files/captionformats.h"

#include "framework/rounding.h"
#include "kernel/vocabulary/commandids.h"
#include "model/core/commandmarker.h"
#include "model/core/markers.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/video/videocontext.h"
#include "persistence/projectsave.h"
#include "preview/previewwindow/previewchildren.h"
#include "preview/previewwindow/previewcommands.h"
#include "preview/previewwindow/previewpicture.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/captions/captionsteps.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

const char kSubRip[] =
    "1\r\n00:00:01,000 --> 00:00:02,500\r\nFirst caption\r\n\r\n"
    "2\r\n00:00:04,000 --> 00:00:05,000\r\nSecond <i>one</i>\r\ntwo rows\r\n\r\n";
// "Hi" loaded at 00:00:06:00 (frame 180; 7 pairs: it shows at frame 188).
const char kScc[] =
    "Scenarist_SCC V1.0\r\n\r\n00:00:06:00\t9420 9420 94ae 9452 c8e9 942f 942f\r\n\r\n"
    "00:00:09:00\t942c 942c\r\n";

TEST(CaptionJourney, SubRipAndSccCaptionsImportedByTheMenuLandAtTheirTimesAndUndoAsOneStepEach) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"CaptionImport");
  const std::wstring saved = work + L"captions.tav";
  {
    RunningProgram maker;
    ASSERT_TRUE(maker.Start(L"-SAVEAS:" + Quoted(saved) + L" -EXIT")) << maker.Failure();
    ASSERT_STEP(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE), maker);
    ASSERT_EQ(maker.WaitForExit(), 0u);
  }
  const CaptionsSeen empty = ReadCommands(saved);
  ASSERT_TRUE(SUCCEEDED(empty.opened));
  ASSERT_TRUE(empty.commands.empty());
  const double rate = empty.frameRate > 0.0001 ? empty.frameRate : 30000.0 / 1001.0;
  const std::wstring srt = work + L"Show captions.srt", scc = work + L"Show captions.scc";
  const std::wstring damaged = work + L"damaged.srt";
  ASSERT_TRUE(WriteBytes(srt, kSubRip));
  ASSERT_TRUE(WriteBytes(scc, kScc));
  ASSERT_TRUE(WriteBytes(damaged, "1\r\n00:00:01,000 --> 00:00:02,000\r\n" + std::string(400, 'x') + "\r\n"));

  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(saved))) << program.Failure();

  ASSERT_NO_FATAL_FAILURE(ImportByTheMenu(program, srt));
  ASSERT_NO_FATAL_FAILURE(ImportByTheMenu(program, scc));
  const CaptionsSeen both = SaveAndRead(program, saved);
  ASSERT_EQ(both.commands.size(), 5u) << Describe(both);
  const CommandSeen& first = both.commands[0];
  EXPECT_EQ(first.position, OnFrame(1.0, rate)) << Describe(both);
  EXPECT_EQ(first.name, L"First caption");
  EXPECT_EQ(first.command, L"608CC1");
  EXPECT_EQ(first.parameter.rfind(L"{RCL}", 0), 0u) << Narrow(first.parameter);
  EXPECT_NE(first.parameter.find(L"First caption{EDM}{EOC}"), std::wstring::npos) << Narrow(first.parameter);
  EXPECT_EQ(both.commands[1].position, OnFrame(2.5, rate)) << "the gap is blanked at the first one's end";
  EXPECT_EQ(both.commands[1].parameter, L"{EDM}");
  EXPECT_EQ(both.commands[2].position, OnFrame(4.0, rate));
  EXPECT_EQ(both.commands[2].name, L"Second one\ntwo rows");
  EXPECT_EQ(both.commands[3].position, FrameToTime(188, rate));
  EXPECT_EQ(both.commands[3].name, L"Hi");
  EXPECT_EQ(both.commands[4].position, FrameToTime(270 + 3, rate));
  EXPECT_EQ(both.commands[4].parameter, L"{EDM}");

  // One Ctrl+Z takes the SCC file's captions away, the next the SubRip file's.
  program.PressKeys({VK_CONTROL, 'Z'});
  const CaptionsSeen subRipOnly = SaveAndRead(program, saved);
  ASSERT_EQ(subRipOnly.commands.size(), 3u) << Describe(subRipOnly);
  EXPECT_EQ(subRipOnly.commands[2].name, L"Second one\ntwo rows");
  program.PressKeys({VK_CONTROL, 'Z'});
  const CaptionsSeen none = SaveAndRead(program, saved);
  EXPECT_TRUE(none.commands.empty()) << Describe(none);

  // A damaged file: the error box names it, and the project keeps what it had.
  ASSERT_NO_FATAL_FAILURE(ImportByTheMenu(program, srt));
  program.AllowBoxes(true);
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_FILE_IMPORT_CLOSED_CAPTIONING, 0), 0);
  HWND dialog = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (dialog = program.OpenBox()) != nullptr; }), program);
  HWND name = GetDlgItem(dialog, 0x47C);
  if (!name) name = GetDlgItem(dialog, 0x480);
  ASSERT_NE(name, nullptr);
  SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(damaged.c_str()));
  program.ClickBoxButton(dialog, IDOK);
  HWND box = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (box = program.OpenBox()) != nullptr && box != dialog && IsWindow(box); }),
              program);
  const std::wstring text = program.BoxText(box);
  EXPECT_NE(text.find(L"damaged.srt"), std::wstring::npos) << Narrow(text);
  program.ClickBoxButton(box, IDOK);
  ASSERT_STEP(program.WaitUntil([&] { return !program.OpenBox(); }), program);
  program.AllowBoxes(false);
  const CaptionsSeen kept = SaveAndRead(program, saved);
  EXPECT_EQ(kept.commands.size(), 3u) << Describe(kept);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}


// "Hi" loaded from frame 2 and "Yo" from frame 14 of the one-second clip,
// erased at frame 26.
const char kRenderScc[] =
    "Scenarist_SCC V1.0\r\n\r\n00:00:00:02\t9420 9420 94ae 9452 c8e9 942f 942f\r\n\r\n"
    "00:00:00:14\t9420 9420 94ae 9452 d9ef 942f 942f\r\n\r\n00:00:00:26\t942c 942c\r\n";

TEST(CaptionJourney, ARenderWritesItsCaptionsBesideTheOutputAndFfmpegReadsThem) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"CaptionRender");
  const std::wstring project = work + L"captions.tav", scc = work + L"captions.scc", out = work + L"out.avi";
  const std::wstring side = out + CCLib::CaptionFormats_WrittenSideFileSuffix();
  DeleteFileW(side.c_str());
  ASSERT_NO_FATAL_FAILURE(MakeProject(Quoted(MediaFolder() + L"render_ntsc.dv"), project));
  ASSERT_TRUE(WriteBytes(scc, kRenderScc));
  ASSERT_NO_FATAL_FAILURE(ImportIntoTheProject(project, scc, 3));
  const CaptionsSeen markers = ReadCommands(project);
  ASSERT_EQ(markers.commands.size(), 3u) << Describe(markers);
  EXPECT_EQ(markers.commands[2].parameter, L"{EDM}");
  const double rate = markers.frameRate > 0.0001 ? markers.frameRate : 30000.0 / 1001.0;
  ASSERT_NO_FATAL_FAILURE(RenderByTheCommandLine(project, out));
  ASSERT_TRUE(FileExists(out));
  ASSERT_TRUE(FileExists(side)) << "no caption side file beside the render";
  // Our reader of the side file (the erasure has no text): the captions show
  // at their markers.
  std::vector<SideCaption> ours;
  ASSERT_EQ(ReadSideCaptions(side, rate, &ours), S_OK);
  const std::vector<SideCaption> peer = PeerCaptions(side, work);
  ASSERT_EQ(ours.size(), 2u);
  ASSERT_EQ(peer.size(), ours.size()) << "ffmpeg read " << peer.size() << " captions";
  const int64_t frame = FrameToTime(1, rate);
  constexpr int64_t kSrtStep = 10000;  // SubRip's milliseconds
  for (size_t i = 0; i < ours.size(); ++i) {
    EXPECT_EQ(ours[i].text, markers.commands[i].name) << i;
    EXPECT_EQ(peer[i].text, ours[i].text) << i;
    EXPECT_LE(std::llabs(peer[i].start - ours[i].start), frame + kSrtStep)
        << i << ": ffmpeg at " << peer[i].start << ", ours at " << ours[i].start;
    // The render sends a caption's pairs before its marker, so that read back
    // (and imported again) it shows at its marker's frame, not a frame later.
    EXPECT_LT(std::llabs(ours[i].display - markers.commands[i].position), frame / 2)
        << i << ": shown at " << ours[i].display << ", marker at " << markers.commands[i].position;
  }
  DeleteFileW(out.c_str());
  DeleteFileW(side.c_str());
}

// The program's caption exchange files, imported as ".txt" files: a markup
// file with a CC1 and a CC3 caption and a CEA-708 one (which has no command
// marker), and a text file with a CC2 caption laid out as pop-on.
const char kExchangeMarkup[] =
    "Ulvo_Tavro_Closed_Caption_Markup_V1.0\n\n"
    "00:00:02;00\\00\n{RCL}{ENM}{R14In04Wh}Hi{EOC}\n\n"
    "00:00:02;10/00\n{DSW (0)}Hi\n\n"
    "00:00:03;00\\02\n{RCL}{ENM}{R15In00Wh}Lower{EOC}\n\n"
    "00:00:05;00\\00\n{EDM}\n";
const char kExchangeText[] =
    "Ulvo_Tavro_Closed_Caption_Text_V1.0\n\n00:00:07;00\\01\nSecond channel[br]two rows\n";

TEST(CaptionJourney, ExchangeFilesImportedByTheMenuKeepTheirChannelsAndTimes) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"CaptionExchange");
  const std::wstring saved = work + L"exchange.tav";
  {
    RunningProgram maker;
    ASSERT_TRUE(maker.Start(L"-SAVEAS:" + Quoted(saved) + L" -EXIT")) << maker.Failure();
    ASSERT_STEP(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE), maker);
    ASSERT_EQ(maker.WaitForExit(), 0u);
  }
  const std::wstring markup = work + L"exchange markup.txt", text = work + L"exchange text.txt";
  ASSERT_TRUE(WriteBytes(markup, kExchangeMarkup));
  ASSERT_TRUE(WriteBytes(text, kExchangeText));

  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(saved))) << program.Failure();
  ASSERT_NO_FATAL_FAILURE(ImportByTheMenu(program, markup));
  ASSERT_NO_FATAL_FAILURE(ImportByTheMenu(program, text));
  const CaptionsSeen seen = SaveAndRead(program, saved);
  ASSERT_EQ(seen.commands.size(), 4u) << Describe(seen);
  // A caption starts at its time code and, as an SCC line's, shows the frame
  // after the one that follows its last pair (one pair a frame). The files
  // count 30000/1001 frames a second, as a new project does: the caption
  // takes the project's frame of the number its time code names.
  const double rate = seen.frameRate;
  ASSERT_NEAR(rate, 30000.0 / 1001.0, 0.005);
  auto shownAt = [&](int64_t frame, int64_t pairs) { return FrameToTime(frame + pairs + 1, rate); };
  EXPECT_EQ(seen.commands[0].command, L"608CC1");
  EXPECT_EQ(seen.commands[0].name, L"Hi");
  EXPECT_EQ(seen.commands[0].parameter, L"{RCL}{ENM}{R14In04Wh}Hi{EOC}");
  EXPECT_EQ(seen.commands[0].position, shownAt(60, 5)) << Describe(seen);
  EXPECT_EQ(seen.commands[1].command, L"608CC3");
  EXPECT_EQ(seen.commands[1].name, L"Lower");
  EXPECT_EQ(seen.commands[1].position, shownAt(90, 7)) << Describe(seen);
  EXPECT_EQ(seen.commands[2].command, L"608CC1");
  EXPECT_EQ(seen.commands[2].parameter, L"{EDM}");
  EXPECT_EQ(seen.commands[2].position, shownAt(150, 1));
  for (const auto& [index, frame] : {std::pair<size_t, int64_t>{0, 66}, {1, 98}, {2, 152}})
    EXPECT_EQ(TimeToFrame(seen.commands[index].position, rate), frame) << "at " << rate << Describe(seen);
  EXPECT_EQ(seen.commands[3].command, L"608CC2");
  EXPECT_EQ(seen.commands[3].name, L"Second channel\ntwo rows");
  EXPECT_EQ(seen.commands[3].parameter.rfind(L"{RCL}", 0), 0u) << Narrow(seen.commands[3].parameter);

  // One Ctrl+Z takes the text file's caption away.
  program.PressKeys({VK_CONTROL, 'Z'});
  const CaptionsSeen markupOnly = SaveAndRead(program, saved);
  ASSERT_EQ(markupOnly.commands.size(), 3u) << Describe(markupOnly);
  EXPECT_EQ(markupOnly.commands[1].command, L"608CC3");
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// An MCC file whose CDPs carry no CEA-608 data (every line's first two
// entries are the empty pairs, "QR"), one CEA-708 packet byte pair a frame
// line at 30 frames a second: service 1 defines window 0, writes "Hi" and
// shows it; service 2 writes "Lower", a carriage return and "half"; service
// 1 deletes its window. Each packet's caption is complete at the line of its
// last pair.
struct Mcc708Caption {
  int firstLine;  // frame of the time code the packet starts at
  int service;    // 1-63
  std::vector<uint8_t> block;
};
const Mcc708Caption kMcc708Captions[] = {
    {60, 1, {0x98, 0x38, 0x00, 0x00, 0x02, 0x1F, 0x11, 'H', 'i', 0x89, 0x01}},
    {90, 2, {0x98, 0x38, 0x00, 0x00, 0x02, 0x1F, 0x11, 'L', 'o', 'w', 'e', 'r', 0x0D, 'h', 'a', 'l', 'f', 0x89, 0x01}},
    {150, 1, {0x8C, 0x01}},
};

// The frame line of the packet's last pair.
int Mcc708LastLine(const Mcc708Caption& c) {
  const size_t bytes = 2 + c.block.size();
  return c.firstLine + static_cast<int>((bytes + 1) / 2) - 1;
}

std::string Mcc708Only() {
  std::string mcc = "File Format=MacCaption_MCC V1.0\r\n\r\n// CEA-708 captions only\r\n\r\nTime Code Rate=30DF\r\n\r\n";
  int sequence = 0;
  for (const Mcc708Caption& c : kMcc708Captions) {
    std::vector<uint8_t> packet = {0, static_cast<uint8_t>(c.service << 5 | c.block.size())};
    packet.insert(packet.end(), c.block.begin(), c.block.end());
    if (packet.size() % 2) packet.push_back(0);
    packet[0] = static_cast<uint8_t>((sequence++ & 3) << 6 | packet.size() / 2);
    for (size_t i = 0; i < packet.size(); i += 2) {
      const int frame = c.firstLine + static_cast<int>(i / 2);
      char line[128];
      std::snprintf(line, sizeof(line), "00:00:%02d:%02d\tT52S524F67ZZ72F4QR%s%02X%02XOOOO74ZZBB\r\n", frame / 30,
                    frame % 30, i == 0 ? "FF" : "FE", packet[i], packet[i + 1]);
      mcc += line;
    }
  }
  return mcc;
}

TEST(CaptionJourney, AnMccFileOfCea708CaptionsOnlyImportsAsPopOnCaptionsOnCc1AndCc3) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"CaptionMcc708");
  const std::wstring saved = work + L"mcc708.tav", mcc = work + L"service captions.mcc";
  {
    RunningProgram maker;
    ASSERT_TRUE(maker.Start(L"-SAVEAS:" + Quoted(saved) + L" -EXIT")) << maker.Failure();
    ASSERT_STEP(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE), maker);
    ASSERT_EQ(maker.WaitForExit(), 0u);
  }
  ASSERT_TRUE(WriteBytes(mcc, Mcc708Only()));

  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(saved))) << program.Failure();
  ASSERT_NO_FATAL_FAILURE(ImportByTheMenu(program, mcc));
  if (HWND box = program.OpenBox()) ADD_FAILURE() << Narrow(program.BoxText(box));
  const CaptionsSeen seen = SaveAndRead(program, saved);
  ASSERT_EQ(seen.commands.size(), 3u) << Describe(seen);
  // Each caption is a CEA-608 pop-on caption of its text (rows joined by a
  // space), centred on row 15 (indent and tab offset: (32 - length) / 2
  // columns), on CC1 for service 1 and CC3 for service 2, at the project's
  // frame of its last line's time code (30 a second); a caption without
  // text erases what is shown.
  const double rate = seen.frameRate;
  ASSERT_NEAR(rate, 30000.0 / 1001.0, 0.005);
  const struct {
    const wchar_t* command;
    const wchar_t* name;
    const wchar_t* markup;
  } expected[] = {{L"608CC1", L"Hi", L"{RCL}{ENM}{R15In12Wh}{TabOff3}Hi{EDM}{EOC}"},
                  {L"608CC3", L"Lower half", L"{RCL}{ENM}{R15In08Wh}{TabOff3}Lower half{EDM}{EOC}"},
                  {L"608CC1", nullptr, L"{EDM}"}};
  for (size_t i = 0; i < 3; ++i) {
    const CommandSeen& c = seen.commands[i];
    EXPECT_EQ(c.command, expected[i].command) << i << Describe(seen);
    EXPECT_EQ(c.position, OnFrame(Mcc708LastLine(kMcc708Captions[i]) / 30.0, rate)) << i << Describe(seen);
    EXPECT_EQ(c.parameter, expected[i].markup) << i;
    if (expected[i].name) EXPECT_EQ(c.name, expected[i].name) << i;
  }
  // One Ctrl+Z takes the whole file away.
  program.PressKeys({VK_CONTROL, 'Z'});
  const CaptionsSeen undone = SaveAndRead(program, saved);
  EXPECT_TRUE(undone.commands.empty()) << Describe(undone);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// The preview's stored view options and the still length this journey
// relies on, taken away when it starts and when it ends.
struct OverlayStoreCleared {
  static constexpr const wchar_t* kNames[] = {L"3918", L"3919", L"3920", L"3921", L"3922",
                                              L"3923", L"3924", L"3925", L"3926", L"11303"};
  OverlayStoreCleared() { Clear(); }
  ~OverlayStoreCleared() { Clear(); }
  static void Clear() {
    for (const wchar_t* name : kNames) DeleteStored(name);
  }
};

// The preview's picture at the cursor, and where it is not the picture shown
// with the overlays on but no caption (the baseline; the engine's frame when
// none is given: drawn through the overlays, the picture is resampled apart
// from the captions too).
struct OverlaySeen {
  PreviewPictureHeader head{};
  std::vector<uint32_t> shown, engine;
  int top = -1, bottom = -1;  // the rows where it is not the baseline
  int left = -1, right = -1;  // and the columns
  size_t changed = 0;
};

bool SeeOverlay(const std::vector<uint8_t>& record, OverlaySeen* out, const std::vector<uint32_t>* baseline = nullptr) {
  *out = OverlaySeen{};
  if (record.size() < sizeof(out->head)) return false;
  std::memcpy(&out->head, record.data(), sizeof(out->head));
  const PreviewPictureHeader& h = out->head;
  const size_t pixels = size_t(h.width > 0 ? h.width : 0) * size_t(h.height > 0 ? h.height : 0);
  if (!pixels || record.size() != sizeof(h) + 2 * pixels * sizeof(uint32_t)) return false;
  if (h.engineResult != S_OK || h.shownPosition != h.cursor || h.playing) return false;
  const uint8_t* at = record.data() + sizeof(h);
  out->shown.assign(reinterpret_cast<const uint32_t*>(at), reinterpret_cast<const uint32_t*>(at) + pixels);
  out->engine.assign(reinterpret_cast<const uint32_t*>(at) + pixels, reinterpret_cast<const uint32_t*>(at) + 2 * pixels);
  const std::vector<uint32_t>& base = baseline && baseline->size() == pixels ? *baseline : out->engine;
  for (int y = 0; y < h.height; ++y)
    for (int x = 0; x < h.width; ++x)
      if (out->shown[size_t(y) * h.width + x] != base[size_t(y) * h.width + x]) {
        if (out->top < 0) out->top = y;
        out->bottom = y;
        if (out->left < 0 || x < out->left) out->left = x;
        out->right = std::max(out->right, x);
        ++out->changed;
      }
  return true;
}

std::string Describe(const OverlaySeen& s) {
  return "cursor " + std::to_string(s.head.cursor) + ", shown " + std::to_string(s.head.shownPosition) + ", " +
         std::to_string(s.head.width) + "x" + std::to_string(s.head.height) + ", engine result " +
         std::to_string(s.head.engineResult) + ", " + std::to_string(s.changed) + " pixels not the engine's";
}

// The shown picture as a BMP beside the journey's files, to be looked at.
void KeepPicture(const OverlaySeen& seen, const std::wstring& path) {
  const int w = seen.head.width, h = seen.head.height;
  BITMAPINFOHEADER info{sizeof(info), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  BITMAPFILEHEADER file{0x4D42, 0, 0, 0, sizeof(BITMAPFILEHEADER) + sizeof(info)};
  file.bfSize = file.bfOffBits + DWORD(seen.shown.size() * 4);
  std::string bytes(reinterpret_cast<const char*>(&file), sizeof(file));
  bytes.append(reinterpret_cast<const char*>(&info), sizeof(info));
  bytes.append(reinterpret_cast<const char*>(seen.shown.data()), seen.shown.size() * 4);
  WriteBytes(path, bytes);
}

// Paint-on captions (they show from their time code): on CC1 at the start
// special and extended characters, "*x*x" a second later in the same cells
// (an asterisk where the half and the A with acute stood);
// on CC3 a word on a blue background near the top; on CC4 a word in the
// middle rows.
const char kOverlayMarkup[] =
    "Ulvo_Tavro_Closed_Caption_Markup_V1.0\n\n"
    "00:00:00;00\\00\n{RDC}{R15In00Wh}\xC2\xBD\xE2\x99\xAA\xC3\x81\xC2\xAB\n\n"
    "00:00:00;00\\02\n{RDC}{R02In00Wh}{BgBl}THIRD\n\n"
    "00:00:00;00\\03\n{RDC}{R08In16Wh}FOUR\n\n"
    "00:00:01;00\\00\n{RDC}{EDM}{R15In00Wh}*x*x\n";

TEST(CaptionJourney, ThePreviewShowsTheChosenChannelsCaptionsWithTheirOwnCharacters) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  OverlayStoreCleared cleared;
  const std::wstring work = WorkFolder(L"CaptionOverlay");
  const std::wstring markup = work + L"overlay captions.txt";
  ASSERT_TRUE(WriteBytes(markup, kOverlayMarkup));
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(MediaFolder() + L"render_still.png"))) << program.Failure();
  OverlaySeen start;
  program.PressKeys({VK_HOME});
  ASSERT_STEP(program.WaitUntil([&] {
                return SeeOverlay(program.AskPreviewPicture(), &start) && start.head.cursor == 0;
              }),
              program)
      << "Home did not take the cursor to the start: " << Describe(start);
  ASSERT_NO_FATAL_FAILURE(ImportByTheMenu(program, markup));
  HWND host = program.FindChild(kPreviewToolbarHostClass);
  ASSERT_NE(host, nullptr) << "the preview's toolbar";
  // The overlays menu's items, as the menu sends them.
  auto choose = [&](int command) { PostMessageW(host, WM_COMMAND, MAKEWPARAM(command, 0), 0); };
  std::vector<uint32_t> baseline;
  auto wait = [&](OverlaySeen* seen, auto&& wanted) {
    return program.WaitUntil(
        [&] { return SeeOverlay(program.AskPreviewPicture(), seen, &baseline) && wanted(*seen); });
  };

  // CC2 carries no caption: the overlays drawn without one, the same twice running.
  choose(kPreviewCmdCaptionFirst + 1);
  OverlaySeen empty;
  ASSERT_STEP(program.WaitUntil([&] {
                OverlaySeen again;
                const bool same = SeeOverlay(program.AskPreviewPicture(), &again) && again.shown == empty.shown &&
                                  again.changed > 0;
                empty = again;
                return same;
              }),
              program)
      << "the picture with the overlays on never settled: " << Describe(empty);
  baseline = empty.shown;

  choose(kPreviewCmdCaptionFirst);  // CC1
  OverlaySeen special;
  ASSERT_STEP(wait(&special, [](const OverlaySeen& s) { return s.head.cursor == 0 && s.changed > 0; }), program)
      << "no caption over the picture at the start: " << Describe(special);
  KeepPicture(special, work + L"cc1.bmp");
  const int height = special.head.height;
  EXPECT_GT(special.top, height / 2) << "CC1's caption lies on the bottom row";

  choose(kPreviewCmdCaptionFirst + 2);  // CC3
  OverlaySeen third;
  ASSERT_STEP(wait(&third, [&](const OverlaySeen& s) { return s.changed > 0 && s.bottom < height / 2; }), program)
      << "CC3's caption never showed near the top: rows " << third.top << "-" << third.bottom;
  KeepPicture(third, work + L"cc3.bmp");
  size_t blue = 0;
  for (int y = third.top; y <= third.bottom; ++y)
    for (int x = third.left; x <= third.right; ++x) {
      const uint32_t p = third.shown[size_t(y) * third.head.width + x];
      const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      blue += b > 160 && r < 80 && g < 80;
    }
  constexpr size_t kBackgroundPixels = 50;
  EXPECT_GT(blue, kBackgroundPixels) << "CC3's caption stands on its blue background";

  choose(kPreviewCmdCaptionFirst + 3);  // CC4: its row in the middle, from the middle column
  OverlaySeen fourth;
  ASSERT_STEP(wait(&fourth,
                   [&](const OverlaySeen& s) {
                     return s.changed > 0 && s.top > height / 4 && s.bottom < 3 * height / 4 &&
                            s.left > s.head.width / 3;
                   }),
              program)
      << "CC4's caption never showed in the middle: rows " << fourth.top << "-" << fourth.bottom << ", columns "
      << fourth.left << "-" << fourth.right;
  KeepPicture(fourth, work + L"cc4.bmp");

  // Back on CC1, at the end of the still: "****" in the cells of the
  // special characters, which are drawn as themselves, not as asterisks.
  choose(kPreviewCmdCaptionFirst);
  // The right arrow steps the cursor a frame at a time, past the second caption.
  const int64_t second = FrameToTime(30, 30000.0 / 1001.0);
  constexpr int kStepsPastIt = 40;
  constexpr DWORD kSettleReadMs = 300;  // between the reads that find the picture settled
  for (int i = 0; i < kStepsPastIt; ++i) program.PressKeys({VK_RIGHT});
  // Once the steps are all taken the cursor and the picture stay as they are.
  OverlaySeen stars, before;
  ASSERT_STEP(wait(&stars,
                   [&](const OverlaySeen& s) {
                     const bool settled = s.head.cursor > second && s.changed > 0 &&
                                          s.head.cursor == before.head.cursor && s.shown == before.shown;
                     before = s;
                     if (!settled) Sleep(kSettleReadMs);
                     return settled;
                   }),
              program)
      << "no caption after the second caption's time: " << Describe(stars);
  KeepPicture(stars, work + L"cc1 later.bmp");
  EXPECT_GT(stars.top, height / 2);
  ASSERT_EQ(stars.shown.size(), special.shown.size());
  ASSERT_EQ(stars.engine, special.engine) << "the still is one picture";
  // The caption's box holds its four characters and a blank cell each side:
  // the half and the A with acute look other than the asterisks later in
  // their cells.
  ASSERT_EQ(stars.left, special.left);
  ASSERT_EQ(stars.right, special.right);
  constexpr int kBoxCells = 6;
  constexpr size_t kGlyphPixels = 3;
  const double cell = (special.right - special.left + 1) / double(kBoxCells);
  std::string counts;
  for (int k : {1, 3}) {
    size_t differ = 0;
    const int x0 = special.left + int(std::lround(k * cell)), x1 = special.left + int(std::lround((k + 1) * cell));
    for (int y = special.top; y <= special.bottom; ++y)
      for (int x = x0; x < x1; ++x)
        differ += stars.shown[size_t(y) * special.head.width + x] != special.shown[size_t(y) * special.head.width + x];
    counts += " " + std::to_string(differ);
    EXPECT_GT(differ, kGlyphPixels) << "character " << k << " looks like an asterisk";
  }
  std::printf("overlay: CC1 rows %d-%d columns %d-%d (%zu pixels), CC3 rows %d-%d, CC4 rows %d-%d columns %d-%d, CC1 "
              "later rows %d-%d; pixels of each character's cell unlike an asterisk's:%s; %zu blue pixels behind CC3's\n",
              special.top, special.bottom, special.left, special.right, special.changed, third.top, third.bottom,
              fourth.top, fourth.bottom, fourth.left, fourth.right, stars.top, stars.bottom, counts.c_str(), blue);
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
