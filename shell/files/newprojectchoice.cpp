/*
 * Makes a project from a small set of values by putting them in the application's defaults for new
 * projects while the project is built. A choice is checked first, then swapped into g_appPrefs;
 * the settings are filled from there, the project is made from them, and the old defaults return
 * when the override goes out of scope. The installed answers are also kept here, for the code that
 * asks for the settings.
 */
#include "shell/files/newprojectchoice.h"

#include <cwchar>
#include <iterator>

#include "framework/appprefs.h"
#include "kernel/base/qzservice.h"
#include "model/core/project.h"
#include "shell/files/newprojectsheet.h"
#include "model/lifecycle/projectlifecycle.h"

namespace {

constexpr int32_t kSampleRates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000};
constexpr int32_t kBitDepths[] = {8, 16, 24, 32};

QzService<INewProjectAnswers> g_answers;

template <size_t N>
bool Contains(const int32_t (&values)[N], int32_t value) {
  for (int32_t v : values) {
    if (v == value) return true;
  }
  return false;
}

// The defaults for new projects, swapped for the choice while the project is
// made and put back unless the choice keeps them.
class DefaultsOverride {
 public:
  // Saves the old values in the initializers, before the body overwrites them. The video and the
  // time frame rate are saved apart because they may differ, though both take the choice's single
  // rate.
  explicit DefaultsOverride(const NewProjectChoice& c)
      : keep_(c.saveAsDefaults != FALSE),
        sampleRate_(g_appPrefs.defaultSampleRate),
        bitDepth_(g_appPrefs.defaultBitDepth),
        width_(g_appPrefs.video.width),
        height_(g_appPrefs.video.height),
        frameRate_(g_appPrefs.video.frameRate),
        timeFrameRate_(g_appPrefs.defaultTime.frameRate),
        tempo_(g_appPrefs.defaultTime.tempo) {
    lstrcpynW(title_, g_appPrefs.summaryName, 260);
    lstrcpynW(artist_, g_appPrefs.summaryArtist, 260);
    g_appPrefs.defaultSampleRate = c.sampleRate;
    g_appPrefs.defaultBitDepth = c.bitDepth;
    g_appPrefs.video.width = c.width;
    g_appPrefs.video.height = c.height;
    g_appPrefs.video.frameRate = c.frameRate;
    g_appPrefs.defaultTime.frameRate = c.frameRate;
    g_appPrefs.defaultTime.tempo = c.tempo;
    lstrcpynW(g_appPrefs.summaryName, c.title, 260);
    lstrcpynW(g_appPrefs.summaryArtist, c.artist, 260);
  }
  ~DefaultsOverride() {
    // With keep_ set, the choice simply stays in g_appPrefs as the new defaults.
    if (keep_) return;
    g_appPrefs.defaultSampleRate = sampleRate_;
    g_appPrefs.defaultBitDepth = bitDepth_;
    g_appPrefs.video.width = width_;
    g_appPrefs.video.height = height_;
    g_appPrefs.video.frameRate = frameRate_;
    g_appPrefs.defaultTime.frameRate = timeFrameRate_;
    g_appPrefs.defaultTime.tempo = tempo_;
    lstrcpynW(g_appPrefs.summaryName, title_, 260);
    lstrcpynW(g_appPrefs.summaryArtist, artist_, 260);
  }
  DefaultsOverride(const DefaultsOverride&) = delete;
  DefaultsOverride& operator=(const DefaultsOverride&) = delete;

 private:
  bool keep_;
  int32_t sampleRate_, bitDepth_, width_, height_;
  double frameRate_, timeFrameRate_, tempo_;
  wchar_t title_[260], artist_[260];
};

}  // namespace

// Clears the whole choice first, so saveAsDefaults starts as FALSE. The frame rate comes from the
// video defaults, not from the time defaults.
void NewProjectChoice_FromDefaults(NewProjectChoice* c) {
  *c = NewProjectChoice{};
  c->width = g_appPrefs.video.width;
  c->height = g_appPrefs.video.height;
  c->frameRate = g_appPrefs.video.frameRate;
  c->sampleRate = g_appPrefs.defaultSampleRate;
  c->bitDepth = g_appPrefs.defaultBitDepth;
  c->tempo = g_appPrefs.defaultTime.tempo;
  lstrcpynW(c->title, g_appPrefs.summaryName, 260);
  lstrcpynW(c->artist, g_appPrefs.summaryArtist, 260);
}

// The sample rate only has to lie between the table's ends, so 50000 passes and 7999 does not; the
// bit depth must be in its table, so 20 fails. The wmemchr tests require a terminator within the
// 260 characters of each text, which the later copies rely on.
bool NewProjectChoice_IsValid(const NewProjectChoice& c) {
  return c.width >= kNewProjectMinFrameSide && c.width <= kNewProjectMaxFrameSide &&
         c.height >= kNewProjectMinFrameSide && c.height <= kNewProjectMaxFrameSide &&
         c.frameRate >= kNewProjectMinFrameRate && c.frameRate <= kNewProjectMaxFrameRate &&
         c.sampleRate >= kSampleRates[0] && c.sampleRate <= kSampleRates[std::size(kSampleRates) - 1] &&
         Contains(kBitDepths, c.bitDepth) && c.tempo >= kNewProjectMinTempo && c.tempo <= kNewProjectMaxTempo &&
         wmemchr(c.title, 0, 260) && wmemchr(c.artist, 0, 260);
}

QZPROJECT* NewProjectChoice_CreateProject(const NewProjectChoice& choice) {
  if (!NewProjectChoice_IsValid(choice)) return nullptr;
  // Has to live until the function returns: NewProject_FillDefaults reads the swapped defaults,
  // and NewProject_CreateFromSettings restores g_appPrefs to what it found, which is still the
  // choice. The destructor then undoes that.
  DefaultsOverride defaults(choice);
  NewProjectSettings settings;
  if (FAILED(NewProject_FillDefaults(&settings))) return nullptr;
  QZPROJECT* project = NewProject_CreateFromSettings(settings);
  NewProject_FreeSettings(&settings);
  return project;
}

INewProjectAnswers* NewProjectDialog_InstallAnswers(INewProjectAnswers* answers) { return g_answers.Install(answers); }
INewProjectAnswers* NewProjectDialog_InstalledAnswers() { return g_answers.Installed(); }
