// VST program and bank files as every VST 2 host writes them, and the
// preset extension of an instance of the tests' own VST gain: its programs
// chosen, renamed, written to files and read back.
#include "kernel/audio/qzvstpresetfiles.h"

#include <gtest/gtest.h>

#include <medparam.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kernel/audio/qzaudiofx.h"
#include "kernel/audio/qzvstpresets.h"
#include "kernel/audio/qzvstscan.h"
#include "kernel/audio/tests/testgainvst.h"
#include "kernel/vocabulary/results.h"

namespace {

// The last member is the parameter count. It has to equal the number of values Program() makes,
// since a reader given a different count refuses the file.
const QzVstFileOwner kOwner{0x41424344, 3, 2};

// Lays each word out with its highest byte first, whatever the machine's own order: 0x3f000000
// becomes 3f 00 00 00.
std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
  std::vector<uint8_t> out;
  for (uint32_t w : words)
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(w >> shift));
  return out;
}

// Two values, because kOwner states two parameters.
QzVstProgramData Program(const char* name, float a, float b) { return QzVstProgramData{name, {a, b}}; }

// The bytes of a program written by hand from the published layout.
TEST(VstPresetFiles, AProgramFileHasTheLayoutEveryHostReads) {
  const std::vector<uint8_t> bytes = QzVstFxp_Write(kOwner, Program("Warm", 0.5f, 1.0f));
  // The second word is the file's size without the first two words: a 56-byte header less those 8
  // bytes, plus 8 bytes for two floats, so 56 in a file of 64 bytes.
  std::vector<uint8_t> expected = Words({0x43636e4b, 56 - 8 + 8, 0x46784366, 1, 0x41424344, 3, 2});
  // The array's initializer fills the rest with zeros, and all 28 bytes are compared, so the
  // writer must also clear what follows the name.
  const char name[28] = "Warm";
  expected.insert(expected.end(), name, name + 28);
  // The IEEE single-precision patterns of 0.5 and 1.0.
  const std::vector<uint8_t> values = Words({0x3f000000, 0x3f800000});
  expected.insert(expected.end(), values.begin(), values.end());
  // "FxCk" is the program's magic; the hand-made bytes above spell it.
  expected[8] = 'F', expected[9] = 'x', expected[10] = 'C', expected[11] = 'k';
  EXPECT_EQ(bytes, expected);
  QzVstProgramData read;
  ASSERT_EQ(QzVstFxp_Read(bytes.data(), bytes.size(), kOwner, &read), S_OK);
  EXPECT_EQ(read.name, "Warm");
  EXPECT_EQ(read.values, (std::vector<float>{0.5f, 1.0f}));
}

TEST(VstPresetFiles, ABankKeepsEveryProgramAndTheCurrentOne) {
  QzVstBankData bank;
  // Not 0, the index a reader that ignored the field would probably give.
  bank.current = 1;
  // The unnamed third program checks that an empty name comes back empty.
  bank.programs = {Program("One", 0.0f, 0.25f), Program("Two", 0.75f, 1.0f), Program("", 0.5f, 0.5f)};
  const std::vector<uint8_t> bytes = QzVstFxb_Write(kOwner, bank);
  // The bank's own header takes 156 bytes, then each program is a whole program file with its
  // 56-byte header and two 4-byte values: 156 + 3 * 64 = 348.
  EXPECT_EQ(bytes.size(), 156u + 3 * (56u + 8u));
  EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 12), "FxBk");
  QzVstBankData read;
  ASSERT_EQ(QzVstFxb_Read(bytes.data(), bytes.size(), kOwner, &read), S_OK);
  EXPECT_EQ(read.current, 1);
  // An assertion and not an expectation, since the loop below indexes three programs.
  ASSERT_EQ(read.programs.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(read.programs[i].name, bank.programs[i].name) << i;
    EXPECT_EQ(read.programs[i].values, bank.programs[i].values) << i;
  }
}

TEST(VstPresetFiles, FilesOfOtherPlugInsOrFormsOrDamagedOnesAreRefused) {
  const std::vector<uint8_t> good = QzVstFxp_Write(kOwner, Program("P", 0.5f, 0.5f));
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    QzVstFileOwner owner;
    HRESULT expected;
  };
  // Each copy gets one kind of damage, so a wrong result points at one check of the reader.
  std::vector<uint8_t> chunk = good, noMagic = good, outOfRange = good, longer = good, cut = good;
  // Bytes 8 to 11 name the form of the content. This form holds the plug-in's private data instead
  // of a list of values, and it is answered as unsupported, not as malformed.
  chunk[8] = 'F', chunk[9] = 'P', chunk[10] = 'C', chunk[11] = 'h';
  noMagic[0] = 'X';
  // The values start right behind the 56-byte header. 0.5 is 3f 00 00 00, so changing its first
  // byte gives 40 00 00 00.
  outOfRange[56] = 0x40;  // the first value 2.0
  // The size field still speaks of 64 bytes while the data now has 65; the cut copy has 63.
  longer.push_back(0);
  cut.resize(cut.size() - 1);
  // Three kinds of refusal are kept apart: a sound file of another owner, a known form that is not
  // supported, and bytes that make no valid file. In the empty case data() may be null, so the
  // reader has to look at the size first.
  const Case cases[] = {
      {"another plug-in's", good, QzVstFileOwner{7, 3, 2}, E_INVALIDARG},
      {"another parameter count", good, QzVstFileOwner{kOwner.uniqueId, 3, 3}, E_INVALIDARG},
      {"an opaque chunk", chunk, kOwner, E_NOTIMPL},
      {"no chunk magic", noMagic, kOwner, QZ_E_MALFORMED},
      {"a value out of range", outOfRange, kOwner, QZ_E_MALFORMED},
      {"a byte after the program", longer, kOwner, QZ_E_MALFORMED},
      {"cut short", cut, kOwner, QZ_E_MALFORMED},
      {"empty", {}, kOwner, QZ_E_MALFORMED},
  };
  for (const Case& c : cases) {
    // Filled beforehand, so that a reader that stores fields before it has checked the whole file
    // is caught.
    QzVstProgramData read = Program("kept", 0.1f, 0.2f);
    EXPECT_EQ(QzVstFxp_Read(c.bytes.data(), c.bytes.size(), c.owner, &read), c.expected) << c.what;
    EXPECT_EQ(read.name, "kept") << c.what << ": a refused file changes nothing";
  }
  QzVstBankData bank;
  bank.programs = {Program("A", 0.5f, 0.5f)};
  std::vector<uint8_t> bankBytes = QzVstFxb_Write(kOwner, bank);
  QzVstBankData read;
  EXPECT_EQ(QzVstFxb_Read(good.data(), good.size(), kOwner, &read), QZ_E_MALFORMED) << "a program is no bank";
  EXPECT_EQ(QzVstFxb_Read(bankBytes.data(), bankBytes.size(), QzVstFileOwner{9, 3, 2}, &read), E_INVALIDARG);
  // The program count is the word at bytes 24 to 27, highest byte first. One program is 00 00 00
  // 01, so clearing the last byte makes it zero.
  bankBytes[27] = 0;  // no programs
  EXPECT_EQ(QzVstFxb_Read(bankBytes.data(), bankBytes.size(), kOwner, &read), QZ_E_MALFORMED);
}

// Seeded damage of a program and a bank: every read either refuses the file
// or gives programs of the plug-in's parameter count with values in range.
TEST(VstPresetFiles, DamagedFilesAreRefusedOrReadWithinTheirLimits) {
  QzVstBankData bank;
  bank.current = 1;
  bank.programs = {Program("One", 0.0f, 0.25f), Program("Two", 0.75f, 1.0f)};
  const std::vector<uint8_t> files[] = {QzVstFxp_Write(kOwner, Program("Warm", 0.5f, 1.0f)),
                                        QzVstFxb_Write(kOwner, bank)};
  // mt19937 gives the same sequence for a seed on every platform, so the seed and round in a
  // message are enough to repeat a failure.
  for (const uint32_t seed : {3u, 17u, 256u, 4711u, 65537u}) {
    std::mt19937 random(seed);
    for (int round = 0; round < 300; ++round) {
      // Odd rounds damage the bank and even ones the program; the flag also serves as the index
      // into files.
      const bool isBank = round % 2 == 1;
      std::vector<uint8_t> bytes = files[isBank];
      const int flips = 1 + int(random() % 4);
      // The mask runs from 1 to 255 and is never 0, so each flip really changes its byte, though a
      // later flip may hit the same byte again.
      for (int f = 0; f < flips; ++f) bytes[random() % bytes.size()] ^= uint8_t(1 + random() % 255);
      // About one round in five also cuts the file, to any length from 0 to one byte less than it
      // had.
      if (random() % 5 == 0) bytes.resize(random() % bytes.size());
      std::vector<QzVstProgramData> programs;
      HRESULT hr = S_OK;
      if (isBank) {
        QzVstBankData read;
        hr = QzVstFxb_Read(bytes.data(), bytes.size(), kOwner, &read);
        if (SUCCEEDED(hr)) {
          EXPECT_GE(read.current, 0) << "seed " << seed << " round " << round;
          EXPECT_LT(read.current, int32_t(read.programs.size())) << "seed " << seed << " round " << round;
        }
        programs = read.programs;
      } else {
        QzVstProgramData read;
        hr = QzVstFxp_Read(bytes.data(), bytes.size(), kOwner, &read);
        if (SUCCEEDED(hr)) programs.push_back(read);
      }
      // A refusal must be one of the three known codes; any other failure would mean the damage
      // reached something unforeseen.
      if (FAILED(hr)) {
        EXPECT_TRUE(hr == QZ_E_MALFORMED || hr == E_INVALIDARG || hr == E_NOTIMPL) << "seed " << seed << " round " << round;
        continue;
      }
      for (const QzVstProgramData& p : programs) {
        EXPECT_EQ(p.values.size(), 2u) << "seed " << seed << " round " << round;
        // Strictly less, which leaves room for the terminating zero in the file's name field.
        EXPECT_LT(p.name.size(), size_t(kQzVstFileNameBytes)) << "seed " << seed << " round " << round;
        // Written as a positive range test so that a NaN fails it too.
        for (float v : p.values) EXPECT_TRUE(v >= 0.0f && v <= 1.0f) << "seed " << seed << " round " << round;
      }
    }
  }
}

// The extension of an instance of the tests' VST gain.
class VstPresetExtension : public testing::Test {
 protected:
  // The folder has to be set before the scan, and the scan has to list the plug-in before its
  // class id can be created. A failed assertion ends SetUp early, which is why TearDown tests each
  // pointer.
  void SetUp() override {
    QzVst_SetFolders(TAVRO_TEST_VST_FOLDER);
    int count = 0;
    ASSERT_EQ(QzPlugIn_AddVstPlugIns(nullptr, QZVSTLIST_SCAN, nullptr, 10000, 0, &count), S_OK);
    const CLSID id = QzVst_ClassId(testgainvst::kUniqueId, testgainvst::kName);
    ASSERT_EQ(QzPlugIn_CoCreateInstance(id, nullptr, 0, IID_IQzAudioFilter, reinterpret_cast<void**>(&filter_)), S_OK);
    ASSERT_EQ(filter_->QueryInterface(IID_IQzVstPresets, reinterpret_cast<void**>(&presets_)), S_OK);
    ASSERT_EQ(filter_->QueryInterface(__uuidof(IMediaParams), reinterpret_cast<void**>(&params_)), S_OK);
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    // The process id keeps test runs going on at the same time out of each other's files.
    folder_ = std::wstring(temp) + L"tavrovstpresets" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder_.c_str(), nullptr);
  }
  void TearDown() override {
    // RemoveDirectoryW removes only an empty folder, so a test that writes a file under a new name
    // must add the name here.
    for (const wchar_t* name : {L"\\one.fxp", L"\\bank.fxb", L"\\bad.fxp"}) DeleteFileW((folder_ + name).c_str());
    RemoveDirectoryW(folder_.c_str());
    if (params_) params_->Release();
    if (presets_) presets_->Release();
    if (filter_) filter_->Release();
    // The list and the folder setting outlive the fixture, so they are put back once the instance
    // is released.
    int count = 0;
    QzPlugIn_AddVstPlugIns(nullptr, QZVSTLIST_SKIP, nullptr, 10000, 0, &count);
    QzVst_SetFolders(nullptr);
  }
  float Gain() {
    // No test expects -1, so a read that fails and leaves the value alone shows up in the
    // comparison.
    MP_DATA v = -1.0f;
    params_->GetParam(0, &v);
    return v;
  }
  std::wstring Name(int i) {
    wchar_t text[64] = {};
    presets_->GetProgramName(i, text, 64);
    return text;
  }
  int Current() {
    int i = -1;
    presets_->GetCurrentProgram(&i);
    return i;
  }
  std::wstring Path(const wchar_t* name) { return folder_ + L"\\" + name; }

  // Each pointer holds one reference, given back in TearDown.
  IQzAudioFilter* filter_ = nullptr;
  IQzVstPresets* presets_ = nullptr;
  IMediaParams* params_ = nullptr;
  std::wstring folder_;
};

TEST_F(VstPresetExtension, ProgramsAreChosenRenamedAndKeptInFiles) {
  int count = 0;
  ASSERT_EQ(presets_->GetProgramCount(&count), S_OK);
  ASSERT_EQ(count, testgainvst::kPrograms);
  EXPECT_EQ(Name(0), L"Unity");
  EXPECT_EQ(Name(1), L"Loud");
  wchar_t text[8] = {};
  EXPECT_EQ(presets_->GetProgramName(3, text, 8), QZ_E_NOTFOUND);
  // A chosen program's values become the instance's.
  ASSERT_EQ(presets_->SelectProgram(1), S_OK);
  EXPECT_EQ(Current(), 1);
  EXPECT_FLOAT_EQ(Gain(), 1.0f);
  // The instance's own value is what a program file keeps.
  ASSERT_EQ(params_->SetParam(0, 0.75f), S_OK);
  ASSERT_EQ(presets_->RenameProgram(L"Bright and a name far longer than a program keeps"), S_OK);
  // 23 characters are left, which with the terminator make 24. The limit is the program's own, as
  // the file's name field has 28 bytes.
  EXPECT_EQ(Name(1), L"Bright and a name far l");
  ASSERT_EQ(presets_->SaveProgramFile(Path(L"one.fxp").c_str()), S_OK);
  // Moves to a program with another gain, so that the 0.75 seen after loading can only come from
  // the file.
  ASSERT_EQ(presets_->SelectProgram(2), S_OK);
  EXPECT_FLOAT_EQ(Gain(), 0.25f);
  ASSERT_EQ(presets_->LoadProgramFile(Path(L"one.fxp").c_str()), S_OK);
  EXPECT_EQ(Current(), 2) << "a program file fills the current program";
  EXPECT_EQ(Name(2), L"Bright and a name far l");
  EXPECT_FLOAT_EQ(Gain(), 0.75f);

  // A bank keeps every program; reading it back chooses program 0.
  ASSERT_EQ(presets_->SaveBankFile(Path(L"bank.fxb").c_str()), S_OK);
  EXPECT_EQ(Current(), 2) << "writing a bank leaves the program the user had";
  EXPECT_FLOAT_EQ(Gain(), 0.75f);
  // From here to the load, program 0's name and the current program are changed, so the checks
  // that follow prove the bank replaced both.
  ASSERT_EQ(presets_->SelectProgram(0), S_OK);
  ASSERT_EQ(presets_->RenameProgram(L"Changed"), S_OK);
  ASSERT_EQ(presets_->SelectProgram(1), S_OK);
  ASSERT_EQ(presets_->LoadBankFile(Path(L"bank.fxb").c_str()), S_OK);
  EXPECT_EQ(Current(), 0);
  EXPECT_EQ(Name(0), L"Unity");
  EXPECT_FLOAT_EQ(Gain(), 0.5f);
  // Program 2 had its 0.75 from one.fxp, so the bank must have kept the loaded value and not the
  // plug-in's initial 0.25.
  ASSERT_EQ(presets_->SelectProgram(2), S_OK);
  EXPECT_FLOAT_EQ(Gain(), 0.75f);
}

TEST_F(VstPresetExtension, AFileThatCannotBeReadChangesNothing) {
  // Program 1 is not the first one, so a failed load that reset the instance would be noticed.
  ASSERT_EQ(presets_->SelectProgram(1), S_OK);
  // A well-formed program file, but with another unique id and one parameter.
  const std::vector<uint8_t> other = QzVstFxp_Write(QzVstFileOwner{0x1234, 1, 1}, QzVstProgramData{"Other", {0.1f}});
  ASSERT_EQ(QzVstFile_WriteAll(Path(L"bad.fxp").c_str(), other), S_OK);
  const struct {
    const wchar_t* file;
    HRESULT expected;
  } cases[] = {{L"bad.fxp", E_INVALIDARG}, {L"missing.fxp", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)}};
  for (const auto& c : cases) {
    EXPECT_EQ(presets_->LoadProgramFile(Path(c.file).c_str()), c.expected);
    // The same file is malformed to the bank reader: being a program and no bank counts before the
    // question of whose it is. A missing file gives the same error both ways.
    EXPECT_EQ(presets_->LoadBankFile(Path(c.file).c_str()), c.expected == E_INVALIDARG ? QZ_E_MALFORMED : c.expected);
    EXPECT_EQ(Current(), 1);
    EXPECT_EQ(Name(1), L"Loud");
    EXPECT_FLOAT_EQ(Gain(), 1.0f);
  }
}

}  // namespace
