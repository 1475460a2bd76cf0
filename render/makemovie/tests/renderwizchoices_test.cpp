// What the wizard chooses without a window: the disc streams' templates by
// the project's frame, the template that fits best, the size and download
// estimates, the output paths, the e-mail's and the handheld's templates,
// the authoring application's parameters and the handheld device's movie
// names on the drives found.
#include <gtest/gtest.h>

#include <shellapi.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "disc/wizarddiscstreams.h"
#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/fileio/writers/renderformat.h"
#include "model/core/project.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/mixer/audioproperties.h"
#include "model/video/videocontext.h"
#include "render/makemovie/authoringapp.h"
#include "render/makemovie/discstreamformats.h"
#include "render/makemovie/renderwizdvd.h"
#include "render/makemovie/renderwizformats.h"
#include "render/makemovie/renderwizkinto.h"
#include "render/makemovie/renderwizpaths.h"
#include "render/makemovie/tests/testboxes.h"

namespace {

// Times are counted in units of 100 nanoseconds.
constexpr int64_t kSecond = 10000000;

// The text needs its braces. The conversion's result is not checked, so a mistyped id shows up as
// a failed comparison.
GUID Guid(const wchar_t* text) {
  GUID id{};
  CLSIDFromString(text, &id);
  return id;
}

// Gives each test an empty project and puts a file-I/O manager and the disc stream formats in the
// program-wide places where the wizard's functions look for them. Both places are shared with
// other tests, so what was there before is kept and put back.
class ProjectFormat : public ::testing::Test {
 protected:
  void SetUp() override {
    project_ = Project_Create(TRUE, 0);
    ASSERT_NE(project_, nullptr);
    ASSERT_EQ(QzFileIOMgr_Create(0, &manager_), S_OK);
    // When there is no instance to fetch, null is kept, and TearDown then puts null back.
    if (FAILED(QzFileIOMgr_GetInstance(&previous_))) previous_ = nullptr;
    QzFileIOMgr_SetInstance(manager_);
    previousDiscFormats_ = MakeMovie_InstallDiscFormats(Disc_WizardStreamFormats());
  }
  // Undoes SetUp in reverse. The previous manager is installed again before the reference held on
  // it is released, and the test's own manager is released once it is no longer the installed one.
  void TearDown() override {
    MakeMovie_InstallDiscFormats(previousDiscFormats_);
    QzFileIOMgr_SetInstance(previous_);
    if (previous_) previous_->Release();
    manager_->Release();
    Project_Destroy(project_, TRUE, FALSE);
  }
  // Replaces the project's video format, so one project can serve a whole table of cases. The
  // ASSERT ends this helper and not the calling test, which goes on with the former frame.
  void Frame(int width, int height, double rate, double aspect) {
    tQZVIDEOEXTENSION ext{};
    ext.size = sizeof(ext);
    ext.frameRate = rate;
    ext.pixelAspect = aspect;
    const int32_t size[2] = {width, height};
    ASSERT_EQ(Project_SetVideoFormat(project_, Project_GetActiveVideoContext(project_, FALSE), 0, &ext, size, nullptr,
                                     nullptr, nullptr, rate),
              S_OK);
  }
  QZPROJECT* project_ = nullptr;
  IQzFileIOMgrForApp* manager_ = nullptr;
  IQzFileIOMgrForApp* previous_ = nullptr;
  IDiscStreamFormats* previousDiscFormats_ = nullptr;
};

TEST_F(ProjectFormat, DiscStreamTemplatesFollowTheFrame) {
  struct BluRay {
    int width;
    double rate;
    const wchar_t* id;
  };
  // The width and the rate together pick the template. 24000/1001 is 23.976 and 48000/1001 is
  // 47.952, exactly twice as fast, and both take the same one.
  const BluRay bluRay[] = {
      {1920, 24000.0 / 1001.0, L"{E0B26260-5421-49F2-B670-96C8B4E5ED15}"},
      {1920, 48000.0 / 1001.0, L"{E0B26260-5421-49F2-B670-96C8B4E5ED15}"},
      {1440, 24.0, L"{F79D9F18-4E7F-48BC-8FB2-1B3024AAF361}"},
      {1440, 30000.0 / 1001.0, L"{32FE2B7D-C255-48E3-A5FF-54678C438566}"},
      {1440, 25.0, L"{2B765CC7-6053-4ED4-9D55-E57BFA3105D7}"},
      {1920, 50.0, L"{6CBD51F1-4128-422B-9A21-7605835250CC}"},
      {1920, 60.0, L"{F286C6F9-5697-4EEC-885E-E48D0CDF3D89}"},
  };
  for (const BluRay& c : bluRay) {
    Frame(c.width, 1080, c.rate, 1.0);
    EXPECT_TRUE(IsEqualGUID(RenderWiz_PickBluRayVideoTemplate(project_), Guid(c.id))) << c.width << " " << c.rate;
  }
  struct Dvd {
    int height;
    double rate, aspect;
    bool widescreen;
    const wchar_t* id;
  };
  // Widescreen follows from the shown shape, width times pixel aspect over height: 720 x 1.2121 /
  // 480 = 1.82 is wide, and 720 x 1.0926 / 576 = 1.37 is not. The frame size alone cannot tell, as
  // both shapes occur at each height.
  const Dvd dvd[] = {
      {480, 30000.0 / 1001.0, 1.2121, true, L"{E88E7825-DC80-4262-8CDC-CB5C3A5E0800}"},
      {576, 25.0, 1.0926, false, L"{D490314F-8EFE-4127-9DF5-49C68E0542C1}"},
      {576, 25.0, 1.4568, true, L"{460B63B6-D93A-4E9D-A2A4-7B8805114FEC}"},
      {480, 30000.0 / 1001.0, 0.9091, false, L"{AC0B8EA3-7802-4DE3-8E8B-5540A6D579FA}"},
  };
  for (const Dvd& c : dvd) {
    Frame(720, c.height, c.rate, c.aspect);
    EXPECT_EQ(RenderWiz_IsWidescreen(project_), c.widescreen) << c.height << " " << c.aspect;
    EXPECT_TRUE(IsEqualGUID(RenderWiz_DvdVideoTemplateId(project_, c.widescreen), Guid(c.id))) << c.height;
  }
  // The DVD's audio template depends on the master bus mode: the two ids expected for modes 2 and
  // 1 differ in their third group.
  project_->audioProps->masterBusMode = 2;
  EXPECT_TRUE(IsEqualGUID(RenderWiz_DiscAudioTemplateId(kRenderWizDvd, project_),
                          Guid(L"{151B943F-8DAC-4B01-BFD8-3B455CDF9200}")));
  EXPECT_TRUE(IsEqualGUID(RenderWiz_DiscAudioTemplateId(kRenderWizBluRay, project_),
                          Guid(L"{DF36241F-E8EA-4B03-9F3B-57008F18A944}")));
  project_->audioProps->masterBusMode = 1;
  EXPECT_TRUE(IsEqualGUID(RenderWiz_DiscAudioTemplateId(kRenderWizDvd, project_),
                          Guid(L"{151B943F-8DAC-4B02-BFD8-3B455CDF9200}")));
}

// The streams' classes and templates come from the file-I/O manager; the
// formats without an encoder here keep their templates.
TEST_F(ProjectFormat, DiscStreamsTakeTheirClassAndTemplate) {
  wchar_t text[32] = L"";
  EXPECT_EQ(RenderWiz_GetDiscVideoExtension(text, 32, kRenderWizBluRay), S_OK);
  EXPECT_STREQ(text, L".m2v");
  EXPECT_EQ(RenderWiz_GetDiscVideoExtension(text, 32, kRenderWizDvd), S_OK);
  EXPECT_STREQ(text, L".mpg");
  EXPECT_EQ(RenderWiz_GetDiscAudioExtension(text, 32, kRenderWizBluRay), S_OK);
  EXPECT_STREQ(text, L".wav");
  EXPECT_EQ(RenderWiz_GetDiscAudioExtension(text, 32, kRenderWizDvd), S_OK);
  EXPECT_STREQ(text, L".ac3");

  Frame(720, 576, 25.0, 1.4568);
  RenderWizTarget target{};
  RenderWizTarget_Init(project_, &target);
  // Set by hand, so that the 16:9 template is asked for whatever the initialization chose.
  target.widescreen = 1;
  ASSERT_EQ(RenderWiz_SetDiscVideoTemplate(&target, project_, kRenderWizDvd), S_OK);
  // Ends the test before the lines below read through the pointer.
  ASSERT_NE(target.render.format, nullptr);
  // The disc video table's PAL 16:9 row, as a DVD's video object.
  EXPECT_EQ(std::wstring(target.render.format->name).rfind(L"DVD", 0), 0u);
  EXPECT_EQ(target.render.format->container, uint32_t(QZCONTAINER_DVD));
  EXPECT_EQ(target.render.format->width, 720);
  EXPECT_EQ(target.render.format->height, 576);
  // The tolerance is needed because the pixel aspect is not exact: 720 x 1.4568 / 576 = 1.821,
  // against 1.778 for 16:9, a difference of 0.043.
  EXPECT_NEAR(720 * target.render.format->videoExtension.pixelAspect / 576, 16.0 / 9.0, 0.05);
  // The project's frame is the same in both calls, so the flag alone moves the choice between
  // neighbouring rows.
  EXPECT_EQ(RenderWiz_DvdVideoRow(project_, true), 5);
  EXPECT_EQ(RenderWiz_DvdVideoRow(project_, false), 4);
  // Setting the template succeeded although nothing here can encode it. Code that is about to
  // render must ask the class as well and not rely on the S_OK above.
  EXPECT_EQ(target.render.fileClass->CheckAccessible(), QZ_E_NOCODEC);
  // The same target is filled again, so the audio format and class take the place of the video
  // ones.
  ASSERT_EQ(RenderWiz_SetDiscAudioTemplate(&target, project_, kRenderWizBluRay), S_OK);
  EXPECT_STREQ(target.render.format->name, L"48,000 Hz, 16 Bit, Stereo, PCM");
  EXPECT_EQ(target.render.fileClass->CheckAccessible(), S_OK);
  // Without the disc formats a DVD has no streams: the target keeps what it had.
  MakeMovie_InstallDiscFormats(nullptr);
  // A refused call must leave the target alone; the name checked below is still the one from the
  // Blu-ray call. TearDown installs the earlier formats, so the null needs no undoing here.
  EXPECT_EQ(RenderWiz_SetDiscVideoTemplate(&target, project_, kRenderWizDvd), QZ_E_NOCODEC);
  EXPECT_EQ(RenderWiz_SetDiscAudioTemplate(&target, project_, kRenderWizDvd), QZ_E_NOCODEC);
  EXPECT_STREQ(target.render.format->name, L"48,000 Hz, 16 Bit, Stereo, PCM");
  // The target lets go of its class while the manager that supplied it is still alive.
  RenderWizTarget_Release(&target);
}

// Only the values the score tests vary are parameters; the rest is the same in each template, so
// it cannot tip a score.
QZTEMPLATE Video(int width, int height, double rate, double aspect, int field) {
  return QzTemplate_Video(CLSID_QzAviFileClass, L"t", L"", width, height, 0, 24, rate, aspect, field, 48000, 0);
}

// The generic score: an equal score later wins only when it counts the extra
// point of not being the project's settings; ties among later ones keep the first.
TEST_F(ProjectFormat, TheBestTemplateIsTheFirstOfTheHighestScore) {
  // Video(720, 576, 25, 1, 0) fits this frame in full, while Video(1, 1, 1, 3, 9) is made to match
  // nothing.
  Frame(720, 576, 25.0, 1.0);
  struct Case {
    std::vector<QZTEMPLATE> templates;
    int best;
    const char* what;
  };
  // The first entry of a list stands for the project's settings and goes without the extra point.
  // In the first row both fit equally, so index 1 wins by that point; in the fourth the better
  // frame size outweighs it and index 0 stays. The empty list also answers 0, so a caller must
  // check the count before using the index.
  const Case cases[] = {
      {{Video(720, 576, 25, 1, 0), Video(720, 576, 25, 1, 0)}, 1, "the same score: the later one's extra point"},
      {{Video(1, 1, 1, 3, 9), Video(720, 576, 30, 1, 0), Video(720, 576, 30, 1, 0)}, 1, "equal later ones: the first"},
      {{Video(1, 1, 1, 3, 9), Video(2, 2, 2, 3, 9)}, 1, "nothing matches: the extra point"},
      {{Video(720, 576, 25, 1, 0), Video(360, 288, 25, 1, 0)}, 0, "a strictly better first one"},
      {{}, 0, "an empty list"},
  };
  for (const Case& c : cases) {
    std::vector<QZTEMPLATE*> items;
    // The list type wants pointers to non-const templates. They point into the case's own vector,
    // which outlives the call.
    for (const QZTEMPLATE& t : c.templates) items.push_back(const_cast<QZTEMPLATE*>(&t));
    const QzTemplateList list{static_cast<int32_t>(items.size()), items.data()};
    EXPECT_EQ(Render_PickBestTemplate(1, 0, CLSID_QzWaveFileClass, list, project_), c.best) << c.what;
  }
  // The video default's score never takes the project's settings and needs more than the minimum.
  QZTEMPLATE pal = Video(720, 576, 25, 1, 0), other = Video(1, 1, 1, 3, 9);
  // The same template stands at index 0 and 2, and 2 is the answer, which shows that index 0 is
  // passed over and not merely beaten.
  QZTEMPLATE* both[] = {&pal, &other, &pal};
  EXPECT_EQ(RenderTemplate_ScoreMatch(project_, QzTemplateList{3, both}, 1, true, true), 2);
  // Without the third entry only the unfitting one is left to choose. It does not get above the
  // minimum, so the answer falls back to 0 although index 0 was not scored.
  QZTEMPLATE* none[] = {&pal, &other};
  EXPECT_EQ(RenderTemplate_ScoreMatch(project_, QzTemplateList{2, none}, 1, true, true), 0);
}

TEST(RenderWizEstimates, SizeAndDownloadTime) {
  // The rate is in bits and the size in bytes: 30 s x 2,000,000 / 8 = 7,500,000.
  EXPECT_EQ(RenderWiz_EstimateSize(30 * kSecond, 2000000), 7500000u);
  EXPECT_EQ(RenderWiz_EstimateSize(0, 2000000), 0u);
  // The download rate is in bytes a second, unlike the bit rate above: 5600 bytes at 5600 take one
  // second.
  EXPECT_EQ(RenderWiz_DownloadTime(5600, 5600), kSecond);
  // About 1339.3 seconds. The product with 1e7 is far beyond 32 bits, so the sum is done in
  // floating point and its fraction cut off.
  EXPECT_EQ(RenderWiz_DownloadTime(7500000, 5600), int64_t(7500000.0 * 1e7 / 5600));
  RenderWizState state{};
  state.projectLength = 60 * kSecond;
  RenderWizTarget target{};
  // The length is still zero at this point, which counts as having no loop region.
  target.render.loopRegionOnly = 1;
  EXPECT_EQ(RenderWiz_RenderLength(state, target), 60 * kSecond) << "no loop region: the whole project";
  target.render.length = 30 * kSecond;
  EXPECT_EQ(RenderWiz_RenderLength(state, target), 30 * kSecond);
  // The 30 seconds stay in the target but must be ignored once the flag is off.
  target.render.loopRegionOnly = 0;
  EXPECT_EQ(RenderWiz_RenderLength(state, target), 60 * kSecond);
}

QZTEMPLATE Audio(uint32_t rate, uint16_t channels, QzSampleType type) {
  return QzTemplate_Audio(CLSID_QzWaveFileClass, L"a", L"", type, rate, channels, 0);
}

TEST(RenderWizTemplates, TheKindDecidesWhichTemplatesAreOffered) {
  RenderWizTarget audioOnly{};
  audioOnly.hasAudio = 1;
  // The e-mail's audio limit lies between the rates of these two templates, so one is offered and
  // the other refused.
  const QZTEMPLATE small = Audio(22050, 1, QZSAMPLE_PCM8);   // 176,400 bits a second
  const QZTEMPLATE cd = Audio(44100, 2, QZSAMPLE_PCM16);     // 1,411,200
  const QZTEMPLATE pal = Video(720, 576, 25, 1, 0);
  EXPECT_TRUE(RenderWiz_OffersTemplate(kRenderWizEmail, audioOnly, small));
  EXPECT_FALSE(RenderWiz_OffersTemplate(kRenderWizEmail, audioOnly, cd)) << "above the mail's audio limit";
  EXPECT_TRUE(RenderWiz_OffersTemplate(kRenderWizHardDisk, audioOnly, cd));
  EXPECT_FALSE(RenderWiz_OffersTemplate(kRenderWizHardDisk, audioOnly, pal)) << "no video template without video";
  // Differs from the first target in its video stream alone, which turns both hard disk answers
  // around: the video template is now offered and the audio one is not.
  RenderWizTarget withVideo = audioOnly;
  withVideo.videoStreams = 1;
  EXPECT_TRUE(RenderWiz_OffersTemplate(kRenderWizHardDisk, withVideo, pal));
  EXPECT_FALSE(RenderWiz_OffersTemplate(kRenderWizHardDisk, withVideo, cd)) << "the project's video streams";
  QZTEMPLATE handheld = QzTemplate_Video(CLSID_QzMp4RenderClass, L"h", L"", 320, 240, 0, 24, 25, 1, 0, 48000,
                                         QZCONTAINER_HANDHELD);
  EXPECT_TRUE(RenderWiz_OffersTemplate(kRenderWizKintoDevice, withVideo, handheld));
  EXPECT_FALSE(RenderWiz_OffersTemplate(kRenderWizKintoDevice, withVideo, pal)) << "not the device's profile";
  QZTEMPLATE later = pal;
  // The major version sits in the top byte. Nothing else differs from the template accepted above,
  // so the refusal is due to the version.
  later.version = 3u << 24;
  EXPECT_FALSE(RenderWiz_OffersTemplate(kRenderWizHardDisk, withVideo, later)) << "a template of a later version";
}

TEST(RenderWizPaths, TheOutputPathKeepsWhatTheUserChose) {
  QZTEMPLATE wave = Audio(48000, 2, QZSAMPLE_PCM16);
  QZTEMPLATE w64 = wave;
  // The extension field holds a list separated by semicolons. From "x.w64;.wav" the first token is
  // taken, and of it the part from the dot, which gives ".w64"; the second token plays no part.
  lstrcpynW(w64.extension, L"x.w64;.wav", kQzTemplateExtensionChars);
  wchar_t path[MAX_PATH] = L"D:\\Cuts\\My Trip.avi";
  // The folder and the name with its space are kept; just the extension changes to suit the
  // template.
  RenderWiz_BuildOutputPath(nullptr, path, MAX_PATH, kRenderWizHardDisk, nullptr, &w64, TRUE);
  EXPECT_STREQ(path, L"D:\\Cuts\\My Trip.w64") << "the override's first token from its dot";
  lstrcpynW(path, L"D:\\Cuts\\My Trip.w64", MAX_PATH);
  IQzRenderFileClass* waveClass = nullptr;
  int32_t count = 0;
  // Relies on the first built-in format being the wave one, as the .wav expected below comes from
  // this class.
  ASSERT_EQ(QzRenderFormat_CreateClass(QzRenderFormat_BuiltIn(&count)[0], &waveClass), S_OK);
  RenderWiz_BuildOutputPath(nullptr, path, MAX_PATH, kRenderWizHardDisk, waveClass, &wave, TRUE);
  EXPECT_STREQ(path, L"D:\\Cuts\\My Trip.wav") << "the class's extension";
  waveClass->Release();
  // Nine characters that Windows forbids in a name become one underscore each. The path separators
  // are among them, so this is for a bare name and would ruin a full path.
  EXPECT_EQ(RenderWiz_ValidFileName(L"a:b*c?d\"e<f>g|h/i\\j"), L"a_b_c_d_e_f_g_h_i_j");
}

TEST(AuthoringApp, TheParametersNameBothStreams) {
  // The flag changes the disc word, bd or dvd, and nothing else. The quotes belong to the
  // parameters and keep a path with spaces in one piece.
  EXPECT_EQ(AuthoringApp_Parameters(true, L"C:\\a\\v.m2v", L"C:\\a\\a.wav"),
            L"/vms(bd, video=\"C:\\a\\v.m2v\", audio=\"C:\\a\\a.wav\")");
  EXPECT_EQ(AuthoringApp_Parameters(false, L"C:\\a\\v.mpg", L"C:\\a\\a.ac3"),
            L"/vms(dvd, video=\"C:\\a\\v.mpg\", audio=\"C:\\a\\a.ac3\")");
}

// The App Paths key decides; the program must exist as well.
TEST(AuthoringApp, InstalledWhenItsAppPathsKeyIsThere) {
  // This is a machine-wide key, so creating it normally needs administrator rights; without them
  // the ASSERT below ends the test.
  constexpr wchar_t kKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\dvdtessary50.exe";
  // Clears what an interrupted run may have left, so the first checks start without the key. The
  // result is ignored because the key is usually absent.
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, kKey);
  EXPECT_FALSE(AuthoringApp_IsInstalled());
  wchar_t program[MAX_PATH] = L"";
  EXPECT_FALSE(AuthoringApp_GetPath(program, MAX_PATH));
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), ERROR_SUCCESS);
  const std::wstring missing = L"C:\\nowhere\\dvdtessary50.exe";
  // The null name is the key's default value, where App Paths keeps the program's path. The size
  // is in bytes and includes the terminating zero.
  RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(missing.c_str()),
                 static_cast<DWORD>((missing.size() + 1) * sizeof(wchar_t)));
  // The two functions part here: being installed asks for the key alone, while getting the path
  // also asks for the file.
  EXPECT_TRUE(AuthoringApp_IsInstalled());
  EXPECT_FALSE(AuthoringApp_GetPath(program, MAX_PATH)) << "no such file";
  // The running test program serves as a file that is sure to exist.
  wchar_t self[MAX_PATH] = L"";
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(self),
                 static_cast<DWORD>((lstrlenW(self) + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  EXPECT_TRUE(AuthoringApp_GetPath(program, MAX_PATH));
  // Windows paths are compared without regard to case.
  EXPECT_EQ(_wcsicmp(program, self), 0);
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, kKey);
}

// Drives of a test: folders that stand for the roots of removable drives.
class FakeDrives : public IRenderWizDrives {
 public:
  struct Drive {
    std::wstring root;
    UINT type;
    bool space;
  };
  // The order in which a test adds its drives is the order of the scan, and the expected lists
  // depend on it.
  std::vector<std::wstring> Roots() override {
    std::vector<std::wstring> roots;
    for (const Drive& d : drives) roots.push_back(d.root);
    return roots;
  }
  UINT Type(const std::wstring& root) override {
    for (const Drive& d : drives)
      if (d.root == root) return d.type;
    // A root the test did not add has no known type, so it cannot pass for a removable drive.
    return DRIVE_UNKNOWN;
  }
  bool HasFreeSpace(const std::wstring& root) override {
    for (const Drive& d : drives)
      if (d.root == root) return d.space;
    // An unlisted root answers like a drive without media.
    return false;
  }
  std::vector<Drive> drives;
};

// Each test builds its drives as folders under one temporary folder. The scan reaches them through
// the installed FakeDrives, so the machine's real drives do not affect the results.
class HandheldScan : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t base[MAX_PATH] = L"";
    GetTempPathW(MAX_PATH, base);
    folder_ = std::wstring(base) + L"handheld " + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder_.c_str(), nullptr);
    previous_ = RenderWizKinto_InstallDrives(&drives_);
  }
  void TearDown() override {
    // Must come before the fixture goes away, as the installed pointer leads to its drives_
    // member.
    RenderWizKinto_InstallDrives(previous_);
    SHFILEOPSTRUCTW op{};
    // The shell reads pFrom as a list that ends with two zeros. The string carries one of them and
    // c_str() adds the other.
    const std::wstring from = folder_ + std::wstring(1, L'\0');
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    // Keeps the shell from asking or showing progress, which would hold up an unattended run. The
    // shell's delete is used because it also removes the nested folders.
    op.fFlags = FOF_NO_UI;
    SHFileOperationW(&op);
  }
  // A drive root (a folder here) with the given folders and files under it.
  std::wstring Card(const std::wstring& name, const std::vector<std::wstring>& folders,
                    const std::vector<std::wstring>& files, UINT type = DRIVE_REMOVABLE, bool space = true) {
    const std::wstring root = folder_ + L"\\" + name;
    CreateDirectoryW(root.c_str(), nullptr);
    // Creates the folders in between as well, so "MP_ROOT\100ANV01" needs one entry. The folders
    // must exist before the files are written into them.
    for (const std::wstring& f : folders) SHCreateDirectoryExW(nullptr, (root + L"\\" + f).c_str(), nullptr);
    for (const std::wstring& f : files) RenderWiz_WriteFile(root + L"\\" + f, "x");
    drives_.drives.push_back({root, type, space});
    return root;
  }
  std::wstring folder_;
  FakeDrives drives_;
  IRenderWizDrives* previous_ = nullptr;
};

TEST_F(HandheldScan, EveryCardOffersTheNextMovieNames) {
  // The next number follows the highest one found, so 1 and 7 lead to 8 and the gap is not filled.
  // The folder after it, 101, is offered as well.
  const std::wstring a = Card(L"E", {L"MP_ROOT\\100ANV01"}, {L"MP_ROOT\\100ANV01\\MAQ00001.MP4", L"MP_ROOT\\100ANV01\\MAQ00007.MP4"});
  const std::wstring b = Card(L"F", {L"MP_ROOT"}, {});
  const std::wstring c = Card(L"G", {L"KINTO"}, {});
  // The empty folder 050 is offered from its first movie. The new folder beside it is 100 and not
  // 051, so new folders start at 100.
  const std::wstring d = Card(L"H", {L"MP_ROOT\\050ANV01"}, {});
  // Here the index file lies in the card's root. The VIDEO folder is then offered itself, without
  // a file name, ahead of the usual numbered path.
  const std::wstring e = Card(L"I", {L"VIDEO"}, {L"FLASHLET.IND"});
  Card(L"J", {L"KINTO"}, {}, DRIVE_FIXED);              // a fixed disk
  Card(L"K", {L"KINTO"}, {}, DRIVE_REMOVABLE, false);   // a drive without media
  drives_.drives.push_back({L"A:", DRIVE_REMOVABLE, true});  // never a floppy drive
  // Five cards give eight paths, in the order the cards were added; the fixed disk, the drive
  // without media and the floppy drive add none.
  const std::vector<std::wstring> expected = {
      a + L"\\MP_ROOT\\100ANV01\\MAQ00008.MP4", a + L"\\MP_ROOT\\101ANV01\\MAQ00001.MP4",
      b + L"\\MP_ROOT\\100ANV01\\MAQ00001.MP4", c + L"\\MP_ROOT\\100ANV01\\MAQ00001.MP4",
      d + L"\\MP_ROOT\\050ANV01\\MAQ00001.MP4", d + L"\\MP_ROOT\\100ANV01\\MAQ00001.MP4",
      e + L"\\VIDEO",                           e + L"\\MP_ROOT\\100ANV01\\MAQ00001.MP4",
  };
  const std::vector<std::wstring> found = RenderWizKinto_ScanPaths();
  // Equal sizes are required first, as the loop indexes both lists.
  ASSERT_EQ(found.size(), expected.size());
  for (size_t i = 0; i < found.size(); ++i) EXPECT_EQ(found[i], expected[i]) << i;

  EXPECT_TRUE(RenderWizKinto_IsVideoFolder(e + L"\\VIDEO"));
  // A picture in a VIDEO folder ends in .JPG, and one beside a numbered movie in .THM. The name
  // comes from the path alone; neither movie was created.
  EXPECT_EQ(RenderWizKinto_ThumbnailPath(e + L"\\VIDEO\\Summer.MP4"), e + L"\\VIDEO\\Summer.JPG");
  EXPECT_EQ(RenderWizKinto_ThumbnailPath(a + L"\\MP_ROOT\\100ANV01\\MAQ00008.MP4"),
            a + L"\\MP_ROOT\\100ANV01\\MAQ00008.THM");
  // The folders are still on the disk, so an empty result shows that the scan relies on the drives
  // it is given.
  drives_.drives.clear();
  EXPECT_TRUE(RenderWizKinto_ScanPaths().empty());
}

TEST_F(HandheldScan, FullFoldersProposeNothingMore) {
  // Both ways on are closed at once: 9999 is the last movie number and 999 the last folder number.
  // With either one lower, the card would still offer a path.
  Card(L"E", {L"MP_ROOT\\999ANV01"}, {L"MP_ROOT\\999ANV01\\MAQ09999.MP4"});
  EXPECT_TRUE(RenderWizKinto_ScanPaths().empty()) << "no movie after 9999, no folder after 999";
}

}  // namespace
