// Custom render templates and the template memory in the settings store: a
// template saved comes back after the program's list is forgotten and read
// again, a damaged stored block is refused with its HRESULT while the good
// ones and the built-in templates stay, and the memory keeps a name per slot
// and class across a save and a load.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/base/qzmetric.h"
#include "kernel/fileio/writers/renderformat.h"
#include "kernel/fileio/writers/templatestore.h"
#include "kernel/vocabulary/results.h"
#include "model/tests/mutation.h"
#include "model/tests/readlimits.h"

namespace {

// The fixture deletes everything stored under this name and version before and after each test, so
// it must never be the name of a program whose settings matter.
constexpr wchar_t kProduct[] = L"Tavro Template Store Tests";
constexpr DWORD kVersion = 0x01000000;

// The index is a place in the built-in format list, so the callers' 0, 2 and 3 depend on that
// list's order. The caller owns the class and releases it.
IQzRenderFileClass* ClassAt(int index) {
  int32_t count = 0;
  const QzRenderFormat* const* all = QzRenderFormat_BuiltIn(&count);
  IQzRenderFileClass* c = nullptr;
  EXPECT_EQ(QzRenderFormat_CreateClass(all[index], &c), S_OK);
  return c;
}

class TemplateStore : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clears what a run that broke off before TearDown may have left, so each test starts from an
    // empty store.
    QzMetric_DeleteUserMetrics(kProduct, kVersion);
    ASSERT_EQ(QzMetric_Open(kProduct, kVersion, L"Application", &store_), S_OK);
    wave_ = ClassAt(0);  // the wave writer
    avi_ = ClassAt(2);   // the AVI writer
    // The count includes custom templates as well, so this is the built-in number only because the
    // list of custom ones is empty between tests.
    ASSERT_EQ(wave_->GetTemplateCount(&waveBuiltIn_), S_OK);
    ASSERT_EQ(QzFio_LoadCustomTemplates(nullptr), S_OK);
  }
  void TearDown() override {
    // The custom list belongs to the process, not to the fixture. Loading from no store empties
    // it, so nothing passes to the next test.
    QzFio_LoadCustomTemplates(nullptr);
    if (wave_) wave_->Release();
    if (avi_) avi_->Release();
    QzMetric_Close(store_);
    QzMetric_DeleteUserMetrics(kProduct, kVersion);
  }
  // The class's first template renamed.
  static QZTEMPLATE Named(IQzRenderFileClass* c, const wchar_t* name) {
    QZTEMPLATE* first = nullptr;
    EXPECT_EQ(c->GetTemplate(0, &first), S_OK);
    // The structure holds its name and audio format inside itself, so the copy stays whole after
    // the class's template is freed.
    QZTEMPLATE t = *first;
    QzFio_FreeTemplate(first);
    // Cuts a long name and always terminates it. Characters of the old name beyond the terminator
    // remain, and they count when whole templates are compared byte for byte.
    lstrcpynW(t.name, name, kQzTemplateNameChars);
    return t;
  }
  std::vector<std::wstring> Names(IQzRenderFileClass* c) {
    QzTemplateList list{};
    EXPECT_EQ(QzFio_GetTemplateList(c, &list), S_OK);
    std::vector<std::wstring> names;
    // The strings are copied, as the list's items must not be used once it is released below.
    for (int i = 0; i < list.count; ++i) names.push_back(list.items[i]->name);
    QzFio_ReleaseTemplateList(&list);
    return names;
  }
  // Writes raw bytes past the checks of QzFio_SaveCustomTemplate, so a test can store what the
  // program would refuse to save. A failed assertion here leaves only this helper; the test goes
  // on.
  void StoreBlock(int id, const void* data, DWORD bytes) {
    HQZMETRIC key = nullptr;
    ASSERT_EQ(QzMetric_OpenSubKey(store_, kCustomTemplatesKey, &key), S_OK);
    ASSERT_EQ(QzSetMetricBinary(key, id, data, bytes), S_OK);
    QzMetric_Close(key);
  }

  std::vector<uint8_t> StoredBlock(int id) {
    HQZMETRIC key = nullptr;
    // The spare byte lets a block that is one byte too long come back with its real length. A
    // block that can't be read comes back empty.
    std::vector<uint8_t> block(sizeof(QZTEMPLATE) + 1);
    DWORD bytes = static_cast<DWORD>(block.size());
    if (FAILED(QzMetric_OpenSubKey(store_, kCustomTemplatesKey, &key))) return {};
    if (FAILED(QzGetMetricBinary(key, id, block.data(), &bytes))) bytes = 0;
    QzMetric_Close(key);
    block.resize(bytes);
    return block;
  }

  HQZMETRIC store_ = nullptr;
  IQzRenderFileClass* wave_ = nullptr;
  IQzRenderFileClass* avi_ = nullptr;
  int32_t waveBuiltIn_ = 0;
};

TEST_F(TemplateStore, ASavedTemplateComesBackFromTheStoreAfterTheSession) {
  QZTEMPLATE mono = Named(wave_, L"Voice mono 24-bit");
  WAVEFORMATEX w = *QzFio_TemplateWaveFormat(&mono);
  w.nChannels = 1;
  w.wBitsPerSample = 24;
  w.nSamplesPerSec = 44100;
  // These must agree with each other: 1 channel of 24 bits is 3 bytes a frame, and 44100 frames
  // make 132300 bytes a second. A block align that doesn't fit is refused as damage.
  w.nBlockAlign = 3;
  w.nAvgBytesPerSec = 44100 * 3;
  ASSERT_EQ(QzFio_SetTemplateWaveFormat(&mono, &w), S_OK);
  QZTEMPLATE small = Named(avi_, L"Small MJPEG");
  small.compression = QzFourCC_MJPG;  // the class's first template is DV, whose coder makes only DV frames
  small.width = 320;
  small.height = 240;
  ASSERT_EQ(QzFio_SaveCustomTemplate(store_, &mono), S_OK);
  ASSERT_EQ(QzFio_SaveCustomTemplate(store_, &small), S_OK);
  // Saved again under the same name: replaced, not added.
  small.quality = 50;
  ASSERT_EQ(QzFio_SaveCustomTemplate(store_, &small), S_OK);

  // Empties only the list in memory. The store keeps its blocks, which is what the load two lines
  // on has to prove.
  ASSERT_EQ(QzFio_LoadCustomTemplates(nullptr), S_OK);  // the session ends
  EXPECT_EQ(QzFio_GetTemplateByName(wave_, mono.name), nullptr);
  ASSERT_EQ(QzFio_LoadCustomTemplates(store_), S_OK);  // the next one starts
  int32_t count = 0;
  ASSERT_EQ(wave_->GetTemplateCount(&count), S_OK);
  EXPECT_EQ(count, waveBuiltIn_ + 1);
  EXPECT_EQ(Names(wave_).back(), mono.name) << "custom templates follow the built-in ones";
  QZTEMPLATE* read = QzFio_GetTemplateByName(wave_, mono.name);
  ASSERT_NE(read, nullptr);
  // Compares the whole structure, so every field must survive the store, even the characters after
  // the name's end.
  EXPECT_EQ(std::memcmp(read, &mono, sizeof(mono)), 0);
  EXPECT_TRUE(QzFio_IsCustomTemplate(read));
  QzFio_FreeTemplate(read);
  read = QzFio_GetTemplateByName(avi_, small.name);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->quality, 50);
  EXPECT_EQ(read->width, 320);
  QzFio_FreeTemplate(read);
  EXPECT_EQ(QzFio_GetTemplateByName(avi_, mono.name), nullptr) << "a template belongs to its class";

  // The first call deletes; the second finds nothing and returns S_FALSE, which still counts as
  // success for a caller that tests with SUCCEEDED.
  EXPECT_EQ(QzFio_DeleteCustomTemplate(store_, mono.classId, mono.name), S_OK);
  EXPECT_EQ(QzFio_DeleteCustomTemplate(store_, mono.classId, mono.name), S_FALSE);
  // Read again from the store, as a deletion that only reached the list in memory would bring the
  // template back here.
  ASSERT_EQ(QzFio_LoadCustomTemplates(store_), S_OK);
  EXPECT_EQ(QzFio_GetTemplateByName(wave_, mono.name), nullptr) << "the deletion reached the store";
  // One, although it was saved twice, and untouched by the deletion in the other class.
  EXPECT_EQ(QzFio_CountCustomTemplates(small.classId), 1);
}

TEST_F(TemplateStore, TheNameOfABuiltInTemplateOrAnEmptyOneIsRefused) {
  const std::vector<std::wstring> before = Names(wave_);
  QZTEMPLATE same = Named(wave_, before[0].c_str());
  same.quality = 1;
  EXPECT_EQ(QzFio_SaveCustomTemplate(store_, &same), E_INVALIDARG);
  QZTEMPLATE empty = Named(wave_, L"");
  EXPECT_EQ(QzFio_SaveCustomTemplate(store_, &empty), E_INVALIDARG);
  // Stored under a built-in's name by other means: refused as it is read.
  StoreBlock(0, &same, sizeof(same));
  // The block is well formed in itself; it is the name clash with a built-in of its class that
  // makes the load refuse it.
  EXPECT_EQ(QzFio_LoadCustomTemplates(store_), QZ_E_TEMPLATEDAMAGED);
  // A template let in here would show up as a second entry with the built-in's name.
  EXPECT_EQ(Names(wave_), before);
}

TEST_F(TemplateStore, ADamagedStoredTemplateIsRefusedAndTheOthersStay) {
  // Each case may spoil the template, the number of bytes stored, or both. The lambdas capture
  // nothing, so they convert to plain function pointers.
  struct Damage {
    const char* what;
    void (*apply)(QZTEMPLATE* t, DWORD* bytes);
  };
  const Damage damages[] = {
      {"size word", [](QZTEMPLATE* t, DWORD*) { t->size = 12; }},
      {"newer version", [](QZTEMPLATE* t, DWORD*) { t->version = 3u << 24; }},
      {"no version", [](QZTEMPLATE* t, DWORD*) { t->version = 0; }},
      {"unknown class", [](QZTEMPLATE* t, DWORD*) { t->classId.Data1 ^= 0x5A5A5A5A; }},
      {"name not terminated", [](QZTEMPLATE* t, DWORD*) { wmemset(t->name, L'x', kQzTemplateNameChars); }},
      {"description not terminated",
       [](QZTEMPLATE* t, DWORD*) { wmemset(t->description, L'x', kQzTemplateDescriptionChars); }},
      {"no channels", [](QZTEMPLATE* t, DWORD*) { reinterpret_cast<WAVEFORMATEX*>(t->audioFormat)->nChannels = 0; }},
      {"block align", [](QZTEMPLATE* t, DWORD*) { reinterpret_cast<WAVEFORMATEX*>(t->audioFormat)->nBlockAlign += 1; }},
      {"sample rate", [](QZTEMPLATE* t, DWORD*) { reinterpret_cast<WAVEFORMATEX*>(t->audioFormat)->nSamplesPerSec = 7; }},
      {"format tag", [](QZTEMPLATE* t, DWORD*) { reinterpret_cast<WAVEFORMATEX*>(t->audioFormat)->wFormatTag = 0x55; }},
      {"two audio streams", [](QZTEMPLATE* t, DWORD*) { t->audioStreams = 2; }},
      {"video for an audio class", [](QZTEMPLATE* t, DWORD*) { t->videoStreams = 1; t->width = t->height = 16; }},
      {"no streams", [](QZTEMPLATE* t, DWORD*) { t->audioStreams = 0; }},
      {"short block", [](QZTEMPLATE*, DWORD* bytes) { *bytes -= 10; }},
      {"long block", [](QZTEMPLATE*, DWORD* bytes) { *bytes += 8; }},
  };
  const std::vector<std::wstring> builtIn = Names(wave_);
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    // Each case gets an empty store, closed before it is deleted and then opened anew, so no block
    // of the case before is read again.
    QzMetric_Close(store_);
    QzMetric_DeleteUserMetrics(kProduct, kVersion);
    ASSERT_EQ(QzMetric_Open(kProduct, kVersion, L"Application", &store_), S_OK);
    const QZTEMPLATE first = Named(wave_, L"Good one");
    const QZTEMPLATE last = Named(wave_, L"Good two");
    // The 16 extra zero bytes give the long block, 8 bytes over, real memory to be read from. The
    // whole template is copied in each time, and `bytes` alone decides how much of it counts.
    std::vector<uint8_t> block(sizeof(QZTEMPLATE) + 16, 0);
    QZTEMPLATE bad = Named(wave_, L"Damaged");
    DWORD bytes = sizeof(QZTEMPLATE);
    d.apply(&bad, &bytes);
    std::memcpy(block.data(), &bad, sizeof(bad));
    EXPECT_EQ(QzFio_CheckTemplate(block.data(), bytes), QZ_E_TEMPLATEDAMAGED);
    StoreBlock(0, &first, sizeof(first));
    // The bad block lies between two good ones, so a load that stopped at the first damage would
    // lose the last template and fail the comparison.
    StoreBlock(1, block.data(), bytes);
    StoreBlock(2, &last, sizeof(last));
    // The error says that something was refused, not that nothing was loaded: both good templates
    // are in the list after it.
    EXPECT_EQ(QzFio_LoadCustomTemplates(store_), QZ_E_TEMPLATEDAMAGED);
    std::vector<std::wstring> expected = builtIn;
    expected.push_back(L"Good one");
    expected.push_back(L"Good two");
    EXPECT_EQ(Names(wave_), expected);
  }
}

TEST_F(TemplateStore, TheMemoryKeepsANamePerSlotAndClass) {
  GUID wave{}, avi{};
  wave_->GetClassId(&wave);
  avi_->GetClassId(&avi);
  QzTemplateMemory* memory = nullptr;
  ASSERT_EQ(FioTemplateMRU_InitIfNot(&memory, store_, kTemplateMemoryMetric, 3), S_OK);
  // A memory that exists is left as it is, and S_FALSE tells the caller so.
  EXPECT_EQ(FioTemplateMRU_InitIfNot(&memory, store_, kTemplateMemoryMetric, 3), S_FALSE);
  EXPECT_EQ(FioTemplateMRU_GetMRUTemplate(memory, 1, wave), nullptr);
  ASSERT_EQ(FioTemplateMRU_SetMRUTemplate(memory, 1, wave, L"CD quality"), S_OK);
  ASSERT_EQ(FioTemplateMRU_SetMRUTemplate(memory, 3, wave, L"Preview"), S_OK);
  ASSERT_EQ(FioTemplateMRU_SetMRUTemplate(memory, 1, avi, L"PAL DV"), S_OK);
  // Slot 1 of the wave class now goes to the end. From oldest to newest the entries are slot 3
  // wave, slot 1 AVI and slot 1 wave, which still fits the maximum of 3.
  ASSERT_EQ(FioTemplateMRU_SetMRUTemplate(memory, 1, wave, L"Voice"), S_OK);  // replaces, becomes the newest
  ASSERT_EQ(FioTemplateMRU_Save(memory, store_, kTemplateMemoryMetric), S_OK);
  // Also sets the pointer to null, without which the next FioTemplateMRU_InitIfNot would return
  // S_FALSE and read nothing.
  FioTemplateMRU_Free(&memory);
  EXPECT_EQ(memory, nullptr);

  // With room for 2 of the 3 saved entries the oldest, slot 3, is dropped. The order by age must
  // therefore survive the save.
  ASSERT_EQ(FioTemplateMRU_InitIfNot(&memory, store_, kTemplateMemoryMetric, 2), S_OK);
  ASSERT_NE(memory, nullptr);
  ASSERT_NE(FioTemplateMRU_GetMRUTemplate(memory, 1, wave), nullptr);
  EXPECT_STREQ(FioTemplateMRU_GetMRUTemplate(memory, 1, wave), L"Voice");
  EXPECT_STREQ(FioTemplateMRU_GetMRUTemplate(memory, 1, avi), L"PAL DV");
  EXPECT_EQ(FioTemplateMRU_GetMRUTemplate(memory, 3, wave), nullptr) << "the oldest goes past the maximum";
  FioTemplateMRU_Free(&memory);

  struct Damage {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  const Damage damages[] = {
      {"wrong magic", {1, 2, 3, 4, 0, 0, 0, 0}},
      {"count past the data", {0x54, 0x52, 0x4D, 0x55, 5, 0, 0, 0}},
      {"too short", {0x54, 0x52}},
      {"bytes after the entries", {0x54, 0x52, 0x4D, 0x55, 0, 0, 0, 0, 9}},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    ASSERT_EQ(QzSetMetricBinary(store_, kTemplateMemoryMetric, d.bytes.data(), DWORD(d.bytes.size())), S_OK);
    // Even with this error a memory is made, empty and usable, so the caller has to free it after
    // a failure too.
    EXPECT_EQ(FioTemplateMRU_InitIfNot(&memory, store_, kTemplateMemoryMetric, 20), QZ_E_TEMPLATEDAMAGED);
    ASSERT_NE(memory, nullptr) << "the memory starts empty";
    EXPECT_TRUE(memory->entries.empty());
    FioTemplateMRU_Free(&memory);
  }
}

// What a writer cannot write is refused by the check and left out of the list
// as it is read, with a line in the store's log naming it: a video coding or
// container the class does not write, a DV frame the coder does not make, an
// extensible format of another sub-format or with more valid bits than its
// samples hold, a format whose extension is longer than the template holds
// (0, 1, the room, one more and 65535 bytes).
TEST_F(TemplateStore, TemplatesAWriterCannotWriteAreRefusedAndLogged) {
  IQzRenderFileClass* sequence = ClassAt(3);  // the image sequences
  ASSERT_NE(sequence, nullptr);
  // Turns the template's wave format into a sound extensible one in place and returns it, so that
  // a case can then spoil a single field. The 22 is what WAVEFORMATEXTENSIBLE adds to
  // WAVEFORMATEX: 40 bytes less 18.
  auto extensible = [](QZTEMPLATE* t) {
    auto* x = reinterpret_cast<WAVEFORMATEXTENSIBLE*>(t->audioFormat);
    x->Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    x->Format.cbSize = 22;
    x->Samples.wValidBitsPerSample = x->Format.wBitsPerSample;
    x->SubFormat = {0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
    return x;
  };
  // The wave class's first template as 32-bit float samples, its extension
  // of `extra` bytes: what the writer copies into the file's header with it.
  auto floating = [](QZTEMPLATE* t, uint16_t extra) {
    auto* w = reinterpret_cast<WAVEFORMATEX*>(t->audioFormat);
    w->wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
    w->wBitsPerSample = 32;
    // 32 bits are 4 bytes a sample, so two channels at 44100 would give 8 bytes a frame and 352800
    // a second. With these in agreement, only the extension's length can be at fault.
    w->nBlockAlign = static_cast<WORD>(w->nChannels * 4);
    w->nAvgBytesPerSec = w->nSamplesPerSec * w->nBlockAlign;
    w->cbSize = extra;
  };
  // The longest extension that still lies inside the template's audio format; one byte more would
  // reach into whatever field follows.
  constexpr uint16_t kRoom = kQzTemplateAudioFormatBytes - sizeof(WAVEFORMATEX);
  struct ExtensionCase {
    uint16_t extra;
    HRESULT result;
  };
  for (const ExtensionCase& c : {ExtensionCase{0, S_OK}, ExtensionCase{1, S_OK}, ExtensionCase{kRoom, S_OK},
                                 ExtensionCase{kRoom + 1, QZ_E_TEMPLATEDAMAGED},
                                 ExtensionCase{0xFFFF, QZ_E_TEMPLATEDAMAGED}}) {
    SCOPED_TRACE(testing::Message() << "a float format's extension of " << c.extra << " bytes");
    QZTEMPLATE t = Named(wave_, L"Float");
    floating(&t, c.extra);
    EXPECT_EQ(QzFio_CheckTemplate(&t, sizeof(t)), c.result);
    QZTEMPLATE x = Named(wave_, L"Extensible");
    extensible(&x)->Format.cbSize = c.extra;
    // The same lengths have a lower limit here too: 0 and 1 are too short for the 22 bytes an
    // extensible format needs, kRoom passes if it is at least 22, and the last two exceed the
    // room.
    EXPECT_EQ(QzFio_CheckTemplate(&x, sizeof(x)), c.extra == 22 || (c.extra > 22 && c.extra <= kRoom)
                                                          ? S_OK
                                                          : QZ_E_TEMPLATEDAMAGED);
  }
  // `apply` is given the extensible lambda as a parameter, because a lambda that captured it could
  // not become a function pointer.
  struct Case {
    const char* what;
    IQzRenderFileClass* renderClass;
    void (*apply)(QZTEMPLATE* t, decltype(extensible)& x);
    HRESULT result;
  };
  // The first two cases change nothing harmful and must pass, which shows that the refusals after
  // them come from the one field each case alters.
  const Case cases[] = {
      {"the class's own coding", avi_, [](QZTEMPLATE*, decltype(extensible)&) {}, S_OK},
      {"an extensible PCM format", wave_, [](QZTEMPLATE* t, decltype(extensible)& x) { x(t); }, S_OK},
      {"bit count 4294967295", avi_, [](QZTEMPLATE* t, decltype(extensible)&) { t->bitCount = 0xFFFFFFFFu; },
       QZ_E_TEMPLATEDAMAGED},
      {"YUY2 in a DV template", avi_,
       [](QZTEMPLATE* t, decltype(extensible)&) { t->compression = QzRenderFourCC('Y', 'U', 'Y', '2'); },
       QZ_E_TEMPLATEDAMAGED},
      {"a DV frame the coder does not make", avi_, [](QZTEMPLATE* t, decltype(extensible)&) { t->width = 640; },
       QZ_E_TEMPLATEDAMAGED},
      {"an unknown sub-format", wave_,
       [](QZTEMPLATE* t, decltype(extensible)& x) { x(t)->SubFormat.Data1 = 0x1234; }, QZ_E_TEMPLATEDAMAGED},
      {"39,956 valid bits in 16-bit samples", wave_,
       [](QZTEMPLATE* t, decltype(extensible)& x) { x(t)->Samples.wValidBitsPerSample = 39956; },
       QZ_E_TEMPLATEDAMAGED},
      {"an extensible format without its extension", wave_,
       [](QZTEMPLATE* t, decltype(extensible)& x) { x(t)->Format.cbSize = 0; }, QZ_E_TEMPLATEDAMAGED},
      {"a wave file in a PNG container", wave_,
       [](QZTEMPLATE* t, decltype(extensible)&) { t->container = QZCONTAINER_PNG; }, QZ_E_TEMPLATEDAMAGED},
      {"PNG frames in the JPEG container", sequence,
       [](QZTEMPLATE* t, decltype(extensible)&) { t->container = QZCONTAINER_JPEG; }, QZ_E_TEMPLATEDAMAGED},
  };
  wchar_t dir[MAX_PATH];
  GetTempPathW(MAX_PATH, dir);
  // The process id keeps two test runs at the same time from sharing a log, and the old file is
  // deleted so that only this run's lines are counted.
  const std::wstring logPath = std::wstring(dir) + L"tavro-templatestore-" + std::to_wstring(GetCurrentProcessId()) + L".log";
  DeleteFileW(logPath.c_str());
  ASSERT_EQ(QzFio_TemplateStoreLog().Open(logPath.c_str()), S_OK);
  int refused = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QZTEMPLATE t = Named(c.renderClass, L"Edited");
    c.apply(&t, extensible);
    EXPECT_EQ(QzFio_CheckTemplate(&t, sizeof(t)), c.result);
    QzMetric_Close(store_);
    QzMetric_DeleteUserMetrics(kProduct, kVersion);
    ASSERT_EQ(QzMetric_Open(kProduct, kVersion, L"Application", &store_), S_OK);
    // The store was just emptied, so this block is the only one and the load's result speaks for
    // it alone.
    StoreBlock(0, &t, sizeof(t));
    EXPECT_EQ(QzFio_LoadCustomTemplates(store_), c.result);
    EXPECT_EQ(QzFio_CountCustomTemplates(t.classId), c.result == S_OK ? 1 : 0);
    if (FAILED(c.result)) ++refused;
  }
  // Closed before the file is opened for reading below, so every line written is there to be
  // counted.
  QzFio_TemplateStoreLog().Close();
  std::string log;
  HANDLE h = CreateFileW(logPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The log is read in one call, so all of it must fit: with 8 refused cases that leaves 1024
  // bytes a line. Many more cases would need a larger buffer.
  char buffer[8192];
  DWORD got = 0;
  ReadFile(h, buffer, sizeof(buffer), &got, nullptr);
  CloseHandle(h);
  DeleteFileW(logPath.c_str());
  log.assign(buffer, got);
  int lines = 0;
  // Moves on by one character after each find, so every mention of the name counts, even several
  // on one line.
  for (size_t at = log.find("\"Edited\""); at != std::string::npos; at = log.find("\"Edited\"", at + 1)) ++lines;
  // Each refused template went through QzFio_CheckTemplate and the load but is logged once, so the
  // check on its own must write no line.
  EXPECT_EQ(lines, refused);
  // Made by this test, not by SetUp, so TearDown does not release it.
  sequence->Release();
}

// Seeded mutations of a stored template block, read from the settings store
// as the program reads its templates at start-up: each read stays within the
// read limits and the block is refused, or the template it keeps passes the
// check, is the stored block byte for byte, and written back as the program
// writes its templates reads again and writes the same block.
TEST_F(TemplateStore, MutatedStoredTemplatesAreRefusedOrKeptAsTheyAre) {
  const QZTEMPLATE good = Named(avi_, L"Mutated");
#ifdef TAVRO_LONG_SEED_TABLES
  const unsigned seeds = 20000;
#else
  const unsigned seeds = 400;
#endif
  const auto* raw = reinterpret_cast<const uint8_t*>(&good);
  const std::vector<uint8_t> real(raw, raw + sizeof(good));
  int kept = 0;
  // The seed in the trace names the failing mutation, so a failure can be traced back to its
  // block.
  for (unsigned seed = 1; seed <= seeds; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    const std::vector<uint8_t> bytes = test_mutation::Mutate(real, seed);
    // Always the same id, so each mutation replaces the one before and the store never holds more
    // than one block.
    StoreBlock(0, bytes.data(), static_cast<DWORD>(bytes.size()));
    HRESULT hr = E_FAIL;
    const test_mutation::ReadCost cost = test_mutation::MeasureRead([&] { hr = QzFio_LoadCustomTemplates(store_); });
    EXPECT_TRUE(test_mutation::WithinReadLimits(cost, bytes.size()));
    // The check on the bytes alone decides what the load must have done. The two may not disagree,
    // whichever way the mutation went.
    const bool sound = QzFio_CheckTemplate(bytes.data(), bytes.size()) == S_OK;
    EXPECT_EQ(hr, sound ? S_OK : QZ_E_TEMPLATEDAMAGED);
    QZTEMPLATE t{};
    // A mutated block may be shorter or longer than a template. Only what fits is copied, and what
    // a short one lacks stays zero, so the class id can be read either way.
    std::memcpy(&t, bytes.data(), std::min(bytes.size(), sizeof(t)));
    ASSERT_EQ(QzFio_CountCustomTemplates(t.classId), sound ? 1 : 0);
    if (!sound) continue;
    ++kept;
    QZTEMPLATE* copy = QzFio_CopyCustomTemplate(t.classId, 0);
    ASSERT_NE(copy, nullptr);
    // Comparing the full size is within the block, since a block of any other length does not pass
    // the check.
    EXPECT_EQ(std::memcmp(copy, bytes.data(), sizeof(t)), 0);
    // Written back, read again and written again: the same block both times.
    ASSERT_EQ(QzFio_SaveCustomTemplate(store_, copy), S_OK);
    QzFio_FreeTemplate(copy);
    // Taken before the reload, so the second save has something to be compared with.
    const std::vector<uint8_t> first = StoredBlock(0);
    ASSERT_EQ(QzFio_LoadCustomTemplates(store_), S_OK);
    copy = QzFio_CopyCustomTemplate(t.classId, 0);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(QzFio_SaveCustomTemplate(store_, copy), S_OK);
    QzFio_FreeTemplate(copy);
    EXPECT_EQ(StoredBlock(0), first);
    // Saving must not tidy the template: the block written is the mutated one, odd but valid
    // fields included.
    EXPECT_EQ(first, bytes);
    // Stops at the first seed that fails, as thousands more could bury its message.
    if (::testing::Test::HasFailure()) return;
  }
  // Some damage leaves a template a writer can write: the saves of those are checked.
  EXPECT_GT(kept, 0);
}

}  // namespace
