// The track, event, take, media and group objects as scripts use them,
// against a real project with its undo store: a timeline a script builds
// equals the same edits made through the model, field by field, and undoes
// as one step; objects hold keys, not pointers, so a deleted track's events
// fail cleanly and work again once undo brings them back; the edge cases of
// each object; and seeded runs of random calls leave a sound project.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstdint>
#include <cwchar>
#include <cstdlib>
#include <string>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "media/metadataitems.h"
#include "media/readers/metamediapath.h"
#include "model/core/envelope.h"
#include "model/core/event.h"
#include "model/core/eventgroups.h"
#include "model/core/markers.h"
#include "model/core/project.h"
#include "model/core/projectlock.h"
#include "model/core/projectaccessors.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/automation/automation.h"
#include "model/edit/eventedges.h"
#include "model/edit/eventsplit.h"
#include "model/edit/takeedit.h"
#include "model/edit/trackremoval.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/services/mediabins.h"
#include "media/streamsettings.h"
#include "mediapool/mediapoolwindow.h"
#include "model/video/videocontext.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "model/tests/projectinvariants.h"
#include "persistence/undocommands.h"
#include "scripting/activescript/scriptengine.h"
#include "scripting/application.h"
#include "scripting/objects/mediasequence.h"
#include "scripting/scriptprogram.h"
#include "scripting/tests/scriptprojectfixture.h"
#include "timeline/headers/trackgroup.h"
#include "timeline/view/layout/timerulertext.h"

namespace {

using scripttest::Narrow;
using scripttest::ScriptProjectTest;

// Scripts are run as JScript text, and what they did is then read from the project's own records
// or from a description of them. Describe and DescribeMarkersBinsAndEnvelopes turn a project into
// text, so that a state can be compared whole: before a run, after it and once undone. A run's
// edits are expected to form one undo step, which lets a test undo once and reuse the project for
// its next row or seed. Records looked up before an undo may be replaced by it, so several tests
// fetch them again. Times are whole numbers, kSecond of them to the second.
constexpr int64_t kSecond = 10000000;
// Ten files dealt over three tracks give the first track four events and the others three. The
// second take uses index 9, the last file, both in the script and in the model's version, so a
// smaller count would leave that path unlisted.
constexpr int kFiles = 10;

// The same function names the media when they are listed and when they are handed to a script, so
// a lookup by path meets a listed record. Some rows of the edge table spell out tone1.wav and
// tone3.wav themselves; a change of the pattern has to reach those too.
std::wstring MediaPath(int i) { return L"C:\\media\\tone" + std::to_wstring(i) + L".wav"; }

// The media the scripts play, listed in the project as the media pool would
// hold them: 20 s of audio each.
void ListMedia(QZPROJECT* project) {
  for (int i = 0; i < kFiles; ++i) {
    QZMEDIA* media = nullptr;
    // A fatal assertion in a helper returns from the helper alone. The tests therefore call this
    // one inside ASSERT_NO_FATAL_FAILURE, which stops them too when a file could not be listed.
    ASSERT_TRUE(SUCCEEDED(project->mediaList.FindOrCreateByPath(MediaPath(i).c_str(), &media)) && media);
    // A stream is added only to a record that has none, so listing the same files twice would not
    // give a media a second audio stream. The length of 20 s is more than any take here needs: the
    // events are 8 s or shorter.
    if (!media->streamCount) media->AddStream(QZTRACK_AUDIO, 20 * kSecond);
  }
}

std::wstring Arguments() {
  std::wstring joined;
  // The bar goes before each path but the first, so the script's split on it gives back exactly
  // kFiles pieces with no empty one. A bar cannot occur in a Windows file name, which makes it fit
  // as a separator.
  for (int i = 0; i < kFiles; ++i) joined += (i ? L"|" : L"") + MediaPath(i);
  return joined;
}

// Three audio tracks from ten files: an 8 s event per file, a second in and
// half a second out, a second (not playing) take on the first, the first
// event of each track in one group; then every event split at 5 s.
constexpr const wchar_t* kTimelineScript =
    L"var P = Tavro.Project, T = Tavro.Track, E = Tavro.Event, G = Tavro.Group, S = 10000000;\n"
    L"var paths = Tavro.Arguments.split('|');\n"
    L"var tracks = [P.AddTrack(2), P.AddTrack(2), P.AddTrack(2)];\n"
    L"var g = G.Create();\n"
    L"for (var i = 0; i < paths.length; ++i) {\n"
    L"  var t = tracks[i % 3];\n"
    L"  var e = T.AddEvent(t, Math.floor(i / 3) * 10 * S, 8 * S);\n"
    L"  E.AddTake(t, e, paths[i]);\n"
    L"  E.FadeLength(t, e, 7) = S;\n"
    L"  E.FadeLength(t, e, 8) = S / 2;\n"
    L"  if (i < 3) G.AddEvent(g, t, e);\n"
    L"  if (i == 0 && E.AddTake(t, e, paths[9], 0, false) != 1) throw new Error('second take');\n"
    L"}\n"
    L"for (var k = 0; k < 3; ++k) {\n"
    L"  var ids = [];\n"
    L"  for (var j = 0; j < T.EventCount(tracks[k]); ++j) ids.push(T.EventId(tracks[k], j));\n"
    L"  for (var j = 0; j < ids.length; ++j) if (E.Split(tracks[k], ids[j], 5 * S) == -1) throw new Error('no split');\n"
    L"}\n";

// The same edits through the model.
void BuildTimelineThroughTheModel(QZPROJECT* project) {
  QZTRACK* tracks[3] = {};
  for (QZTRACK*& track : tracks) {
    // The count of tracks is passed as the position, so each track goes to the end of the list.
    // The order is then that of the script's three AddTrack calls, and the two descriptions can be
    // compared track by track.
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_AUDIO, project->tracks->count, nullptr, TRUE)));
  }
  QZEVENTGROUP* group = nullptr;
  int groupIndex = -1;
  ASSERT_EQ(Project_CreateEventGroup(project, 1, &group, &groupIndex), S_OK);
  for (int i = 0; i < kFiles; ++i) {
    QZTRACK* track = tracks[i % 3];
    QZEVENT* event = nullptr;
    // The file number gives both the track (i % 3) and the place on it (i / 3). Track 0 gets files
    // 0, 3, 6 and 9 at 0, 10, 20 and 30 s; file 4 lands on track 1 at 10 s. Events of 8 s every 10
    // s leave gaps of 2 s, so none overlap.
    ASSERT_EQ(Track_AddEvent(&event, project, track, (i / 3) * 10 * kSecond, 8 * kSecond), S_OK);
    QZMEDIA* media = nullptr;
    ASSERT_EQ(project->mediaList.FindByPath(MediaPath(i).c_str(), &media), S_OK);
    QZTAKE pattern{};
    // Only the length is filled in. The remaining fields stay zero, which makes the take start at
    // the beginning of the media and play stream 0, as the script's call without those arguments
    // is expected to do.
    pattern.length = event->length;
    ASSERT_EQ(Event_AddTake(project, event, media, &pattern, TRUE, TRUE), S_OK);
    // The two fades are written in separate steps, as the script sets kind 7 and then kind 8. The
    // record is read again from the event before the second write, so the fade-in just stored,
    // with anything the setter changed in it, is carried along and not overwritten by an older
    // copy.
    QZFADERECORD fade = event->fade;
    fade.fadeIn = kSecond;
    Event_SetFadeRecord(event, &fade);
    fade = event->fade;
    fade.fadeOut = kSecond / 2;
    Event_SetFadeRecord(event, &fade);
    if (i < 3) {
      // The event is taken out of its groups before it joins this one, because the script's
      // G.AddEvent moves an event: the edge table expects the first group to be empty once its
      // event is added to another. Skipping the step here would compare the script with a
      // different edit.
      Event_RemoveFromAllGroups(project, event, FALSE);
      ASSERT_EQ(EventGroup_AddEvent(project, group, event), S_OK);
    }
    if (i == 0) {
      ASSERT_EQ(project->mediaList.FindByPath(MediaPath(9).c_str(), &media), S_OK);
      // The last argument is FALSE, so this take is added without becoming the active one, as the
      // script's trailing false asks. The event then has take 0 playing and take 1, from file 9,
      // idle. The pattern is reused, so both takes have the event's length.
      ASSERT_EQ(Event_AddTake(project, event, media, &pattern, TRUE, FALSE), S_OK);
    }
  }
  for (QZTRACK* track : tracks) {
    // The events are copied out before the first split, since a split puts another event into the
    // list being walked. Going by index over the live list would meet the new right-hand parts,
    // which are 3 s long, and a split 5 s into one of those falls past its end. The script
    // collects its ids first for the same reason.
    std::vector<QZEVENT*> events;
    for (int j = 0; j < track->events->count; ++j) events.push_back(*QzList_Item<QZEVENT*>(track->events, j));
    for (QZEVENT* event : events) {
      QZEVENT* right = nullptr;
      // The model takes a position on the timeline, while the script's Split takes a time from the
      // event's start. The event at 10 s is therefore split at 15 s here and with 5 * S there, and
      // both leave parts of 5 s and 3 s.
      ASSERT_EQ(Event_SplitAt(project, event, event->start + 5 * kSecond, 0, FALSE, &right, 0, 0), S_OK);
    }
  }
}

// Every field a script's edits reach, as text, track by track.
std::string Describe(const QZPROJECT* project) {
  std::string out;
  // Each value is written with its name in front, so when two descriptions differ the failure
  // message shows which field it was and not just a row of numbers.
  auto add = [&out](const char* name, long long value) { out += std::string(name) + "=" + std::to_string(value) + " "; };
  // A project or track whose list has not been made yet is read as an empty one. That matters for
  // the description taken before a script has added anything, which the text after the undo must
  // equal.
  for (int t = 0; project->tracks && t < project->tracks->count; ++t) {
    const QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, t);
    out += "\ntrack " + std::to_string(t) + ": ";
    add("type", track->type);
    for (int e = 0; track->events && e < track->events->count; ++e) {
      const QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, e);
      out += "\n  event: ";
      add("start", event->start);
      add("length", event->length);
      // The selection bit is masked out: whether an event is selected is not part of the edits
      // compared, and a difference there would otherwise fail the test.
      add("flags", event->flags & ~QZEVENT_F_SELECTED);
      add("fadeIn", event->fade.fadeIn);
      add("fadeOut", event->fade.fadeOut);
      // The gain is multiplied by 1000 and cut to a whole number, so 0.5 reads as 500 and a
      // difference smaller than a thousandth may not show.
      add("gain", static_cast<long long>(event->fade.gain * 1000));
      for (int c = 0; c < 4; ++c) add("curve", event->fade.curves[c]);
      // The description gives in how many groups an event is, not which ones. The member counts at
      // the end of the text supply the other half, so a member put into a second group shows in
      // both places.
      add("groups", Project_CountGroupsOfEvent(project, event));
      add("active", Event_GetActiveTakeIndex(event));
      for (int k = 0; k < Event_GetTakeCount(event); ++k) {
        const QZTAKE* take = Event_GetTake(event, k);
        // A take without media is written as a dash. The path is used and not the media's address
        // or id, because the two projects compared hold separate records of the same files.
        out += "\n    take " + Narrow(take->media ? take->media->path : L"-") + " ";
        add("offset", take->offset);
        add("length", take->length);
        add("stream", take->streamIndex);
      }
    }
  }
  out += "\ngroups:";
  for (int g = 0; g < Project_CountEventGroups(project); ++g) {
    const QZEVENTGROUP* group = Project_GetEventGroup(project, g);
    add(" members", group->members ? group->members->count : 0);
  }
  return out;
}

// Three comparisons make up the test: the script's project against a second one built through the
// model, the project after undo against its text from before the run, and after redo against its
// text from right after the run. The last shows that a redo restores the edits and does not merely
// succeed.
TEST_F(ScriptProjectTest, AScriptsTimelineEqualsTheSameEditsThroughTheModelAndUndoesAsOneStep) {
  ASSERT_NO_FATAL_FAILURE(ListMedia(project));
  const std::string empty = Describe(project);
  const int steps = Undo_GetStepCount(project, kCmdEditUndo);
  ASSERT_EQ(Run(kTimelineScript, Arguments(), L"timeline.js"), S_OK) << Narrow(Details());

  QZPROJECT* reference = NewProject();
  ASSERT_NE(reference, nullptr);
  ASSERT_NO_FATAL_FAILURE(ListMedia(reference));
  BuildTimelineThroughTheModel(reference);
  const std::string expected = Describe(reference);
  // The reference project is destroyed as soon as its text has been taken. From here on strings
  // are compared, so nothing points into the destroyed project.
  Project_Destroy(reference, TRUE, TRUE);
  const std::string built = Describe(project);
  EXPECT_EQ(built, expected);
  // Two texts could be equal because both lack the takes. Finding the path of file 9, which the
  // second take and the last event use, shows that the takes were really made and described.
  EXPECT_NE(built.find("take C:\\media\\tone9.wav"), std::string::npos) << built;

  // One more step than before the run means the script's dozens of edits were gathered into one. A
  // step for each call would raise the count further, and the single undo below would take back
  // only the last split.
  EXPECT_EQ(Undo_GetStepCount(project, kCmdEditUndo), steps + 1);
  ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditUndo, 1)));
  EXPECT_EQ(Describe(project), empty);
  ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditRedo, 1)));
  EXPECT_EQ(Describe(project), built);
}

// The code a JScript catch sees for each failure.
constexpr const wchar_t* kCodes =
    L"var E_FAIL = -2147467259, E_INVALIDARG = -2147024809, E_UNEXPECTED = -2147418113;\n"
    L"var E_ACCESSDENIED = -2147024891;\n";

TEST_F(ScriptProjectTest, AnEventObjectKeepsKeysSoADeletedTracksEventFailsAndWorksAgainAfterUndo) {
  QZTRACK* track = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_AUDIO, 0, nullptr, TRUE)));
  QZEVENT* event = nullptr;
  ASSERT_EQ(Track_AddEvent(&event, project, track, 3 * kSecond, 4 * kSecond), S_OK);
  const int32_t trackId = track->id;
  // The identity is kept as a 64-bit number but is handed to scripts as text. A JScript number is
  // a double, exact only up to 2 to the power of 53, so a large identity could change on the way
  // if it were passed as a number.
  const int64_t eventId = event->identity;
  // The keys are turned into text while the records still exist. After the deletion the test goes
  // on with these keys and the script object and no longer reads the track or event through its
  // pointer.
  const std::wstring keys = std::to_wstring(trackId) + L"|" + std::to_wstring(eventId);

  // The script keeps its objects and keys across both runs of it.
  ScriptRoot* root = ScriptRoot::Create();
  ASSERT_NE(root, nullptr);
  IDispatch* eventObject = nullptr;
  {
    DISPID id = root->FindMember(L"Event");
    DISPPARAMS none{};
    VARIANT got;
    VariantInit(&got);
    ASSERT_EQ(root->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &got, nullptr, nullptr), S_OK);
    ASSERT_EQ(V_VT(&got), VT_DISPATCH);
    // The object's reference moves from the VARIANT into this variable. The VARIANT is not
    // cleared, as that would release it, and the matching Release is at the end of the test.
    eventObject = V_DISPATCH(&got);
  }
  // Calls Start on the one object made above, so the calls before the deletion, after it and after
  // the undo all go through the same object. DISPPARAMS lists arguments last to first: args[1] is
  // the track's id and args[0] the event's identity.
  auto start = [&](HRESULT* hr) {
    const DISPID id = static_cast<ScriptObject*>(eventObject)->FindMember(L"Start");
    VARIANT args[2];
    VariantInit(&args[1]);
    V_VT(&args[1]) = VT_I4;
    V_I4(&args[1]) = trackId;
    V_VT(&args[0]) = VT_BSTR;
    V_BSTR(&args[0]) = SysAllocString(std::to_wstring(eventId).c_str());
    DISPPARAMS params{args, nullptr, 2, 0};
    VARIANT got;
    VariantInit(&got);
    EXCEPINFO info{};
    *hr = eventObject->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &params, &got, &info, nullptr);
    // A member that fails reports DISP_E_EXCEPTION and puts its own code into the exception
    // record. The code is taken out here so that the checks can compare with E_FAIL, the value a
    // script's catch would see.
    if (*hr == DISP_E_EXCEPTION) *hr = info.scode;
    // The strings of an exception record belong to the caller. After a successful call they are
    // still null from the initialisation, which SysFreeString accepts.
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    VariantClear(&args[0]);
    // Times come back as doubles: 3 s reads as 30000000.0, which a double holds exactly. A failed
    // call leaves the result empty, and this gives -1, so callers have to look at the code and not
    // just the value.
    return V_VT(&got) == VT_R8 ? static_cast<int64_t>(V_R8(&got)) : -1;
  };
  HRESULT hr = E_FAIL;
  EXPECT_EQ(start(&hr), 3 * kSecond);
  EXPECT_EQ(hr, S_OK);

  // The user deletes the track.
  ASSERT_EQ(UndoBegin(project, kUndoOpScriptNamed, L"Delete Track"), S_OK);
  // The track is recorded while it is still in the project, and the record and the removal lie
  // between the same UndoBegin and UndoEnd. One undo can then bring back the track together with
  // its event under the ids the script was given.
  UndoRecordTrack(project, track, kUndoKindTrackRemoved, 0);
  ASSERT_EQ(Project_RemoveTrack(project, track, 0), S_OK);
  UndoMarkModified(project);
  ASSERT_EQ(UndoEnd(project, FALSE), S_OK);
  start(&hr);
  EXPECT_EQ(hr, E_FAIL);
  // Ten calls are made with the keys of the deleted track, and n counts those that throw E_FAIL.
  // One that returned normally or threw another code would leave n below 10 and fail the run.
  // IndexInTrack and ListIndex are tested apart from these because their answer for something
  // absent is -1, not an error.
  const std::wstring gone = std::wstring(kCodes) +
      L"var a = Tavro.Arguments.split('|'), t = +a[0], e = a[1], T = Tavro.Track, E = Tavro.Event, n = 0;\n"
      L"var calls = [function () { return E.Start(t, e); }, function () { return E.Length(t, e); },\n"
      L"  function () { return E.Name(t, e); }, function () { return E.Split(t, e, 10000000); },\n"
      L"  function () { E.FadeLength(t, e, 7) = 5; }, function () { return E.Mute(t, e); },\n"
      L"  function () { return E.TakeCount(t, e); }, function () { return T.EventCount(t); },\n"
      L"  function () { return T.AddEvent(t, 0, 10); }, function () { return Tavro.Take.Name(t, e, -1); }];\n"
      L"for (var i = 0; i < calls.length; ++i) {\n"
      L"  try { calls[i](); } catch (x) { if (x.number == E_FAIL) ++n; }\n"
      L"}\n"
      L"if (n != calls.length) throw new Error('failed with E_FAIL: ' + n + ' of ' + calls.length);\n"
      L"if (E.IndexInTrack(t, e) != -1 || T.ListIndex(t) != -1) throw new Error('not -1');\n";
  EXPECT_EQ(Run(gone, keys, L"gone.js"), S_OK) << Narrow(Details());

  // Undo brings the track back: the same keys and the same object work again.
  ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditUndo, 1)));
  // This is the object made before the deletion, not a new one. It answers again with 3 s because
  // the track id and the event identity it is given name existing records once more.
  EXPECT_EQ(start(&hr), 3 * kSecond);
  EXPECT_EQ(hr, S_OK);
  // The restored event is edited as well as read: its length must be 40000000, or 4 s, and a split
  // 1 s in must leave two events on the track. An event that could be read but not changed would
  // fail here.
  const std::wstring back =
      L"var a = Tavro.Arguments.split('|'), t = +a[0], e = a[1], E = Tavro.Event;\n"
      L"if (E.Length(t, e) != 40000000 || E.IndexInTrack(t, e) != 0) throw new Error('not back');\n"
      L"if (E.Split(t, e, 10000000) == -1 || Tavro.Track.EventCount(t) != 2) throw new Error('no split');\n";
  EXPECT_EQ(Run(back, keys, L"back.js"), S_OK) << Narrow(Details());
  eventObject->Release();
  root->Release();
}

// One row: a JScript expression and what it gives, or the code it fails with.
struct EdgeRow {
  // Used three times: in failure messages, as the name under which the row's script runs, and as
  // the row's description. A few names occur twice, so a failure is best traced together with the
  // error text printed beside it.
  const wchar_t* name;
  // Placed inside parentheses, so a row may do several things separated by commas, and the last
  // one gives the value. JScript accepts an assignment to a call with arguments, which is how a
  // property with keys is set, for instance E.Mute(a, e) = true.
  const wchar_t* expression;
  // Evaluated after the expression and in the same script, so it can use the set-up's variables
  // and call objects itself. The comparison is the loose one; a row that has to tell undefined
  // from null makes the strict comparison inside its own expression.
  const wchar_t* expected;  // a JScript value the result equals (==), or null
  // Pasted into a comparison with the caught error's number, so a plain number works as well as a
  // name. The word any accepts whatever error comes, for cases where the code is not the point. A
  // row fills in either this or the expected value.
  const wchar_t* failure;   // the code's name from kCodes, or null
};

// The set-up every row starts from: audio tracks a and b, a video track v,
// an 8 s event e on a at 2 s with a second take, a group g holding e, the
// envelopes V of track a and W of event e, the markers MK, regions RG and
// command markers CM, the bins B, a file-open object F and the video bus's
// envelopes VB.
constexpr const wchar_t* kEdgeSetUp =
    L"var P = Tavro.Project, T = Tavro.Track, E = Tavro.Event, G = Tavro.Group, K = Tavro.Take, M = Tavro.Media;\n"
    L"var S = 10000000, path = Tavro.Arguments.split('|')[0];\n"
    L"var a = P.AddTrack(2), b = P.AddTrack(2), v = P.AddTrack(3);\n"
    L"var e = T.AddEvent(a, 2 * S, 8 * S);\n"
    L"E.AddTake(a, e, path); E.AddTake(a, e, path, 0, false);\n"
    L"var g = G.Create(); G.AddEvent(g, a, e);\n"
    L"var V = T.Envelopes(a), W = E.Envelopes(a, e);\n"
    L"var MK = P.Markers(1), RG = P.Markers(2), CM = P.Markers(5), B = Tavro.Bins, F = Tavro.FileOpen, mid;\n"
    L"var VB = P.BusEnvelopes(-2);\n";

// The set-up's numbers explain many results. Event e runs from 2 to 10 s, so the end time is 10 *
// S and a fade of 100 s is cut to 8 * S. Times on its envelopes count from its start, and the last
// one that fits is 8 * S - 1. The media last 20 s, so at rate 2 the take's media length is 10 * S.
// Markers take the lowest free number: with 1 and 3 present a new one becomes 2. Rows do not build
// on one another, so their order is free.
const EdgeRow kEdgeRows[] = {
    {L"split past the end", L"E.Split(a, e, 9 * S)", L"-1", nullptr},
    {L"split past the end changes nothing", L"(E.Split(a, e, 9 * S), T.EventCount(a))", L"1", nullptr},
    {L"split at the end makes nothing", L"E.Split(a, e, 8 * S)", L"-1", nullptr},
    {L"split inside leaves the left part", L"(E.Split(a, e, 3 * S), E.Length(a, e))", L"3 * S", nullptr},
    {L"split inside keeps the group for both", L"(E.Split(a, e, 3 * S), G.MemberCount(g))", L"2", nullptr},
    {L"a fade longer than the event is clamped", L"(E.FadeLength(a, e, 7) = 100 * S, E.FadeLength(a, e, 7))",
     L"8 * S", nullptr},
    {L"a fade of another kind", L"E.FadeLength(a, e, 9)", nullptr, L"E_FAIL"},
    {L"an audio event to a video track", L"E.MoveToTrack(a, e, v)", nullptr, L"E_FAIL"},
    {L"a move to its own track changes nothing", L"(E.MoveToTrack(a, e, a), E.Start(a, e))", L"2 * S", nullptr},
    {L"a move to another audio track", L"(E.MoveToTrack(a, e, b), E.IndexInTrack(b, e))", L"0", nullptr},
    {L"a moved event is not on its old track", L"(E.MoveToTrack(a, e, b), E.Start(a, e))", nullptr, L"E_FAIL"},
    {L"a copy to a video track", L"E.CopyToTrack(a, e, v, 0)", nullptr, L"E_FAIL"},
    {L"a copy lands where asked", L"E.Start(b, E.CopyToTrack(a, e, b, 30 * S))", L"30 * S", nullptr},
    {L"a copy keeps both takes", L"E.TakeCount(b, E.CopyToTrack(a, e, b, 0))", L"2", nullptr},
    {L"the index of no event", L"E.IndexInTrack(a, '12345')", L"-1", nullptr},
    {L"an identity that is no number", L"E.Start(a, 'first')", nullptr, L"any"},
    {L"the list index of no track", L"T.ListIndex(424242)", L"-1", nullptr},
    {L"the type of no track", L"T.Type(424242)", nullptr, L"E_FAIL"},
    {L"an event index past the end", L"T.EventId(a, 1)", nullptr, L"E_INVALIDARG"},
    {L"an event of length 0 takes the default", L"E.Length(a, T.AddEvent(a, 20 * S, 0)) > 0", L"true", nullptr},
    {L"a track of neither type", L"P.AddTrack(4)", nullptr, L"E_INVALIDARG"},
    {L"the end time is the last end", L"T.EndTime(a)", L"10 * S", nullptr},
    {L"take -1 is the active take", L"K.IsActive(a, e, -1)", L"true", nullptr},
    {L"a take that does not play", L"K.IsActive(a, e, 1)", L"false", nullptr},
    {L"the active take out of range", L"E.ActiveTake(a, e) = 5", nullptr, L"E_FAIL"},
    {L"the second take made active", L"(E.ActiveTake(a, e) = 1, E.ActiveTake(a, e))", L"1", nullptr},
    {L"deleting the active take makes the first play",
     L"(E.DeleteTake(a, e, -1), E.TakeCount(a, e) + ':' + E.ActiveTake(a, e))", L"'1:0'", nullptr},
    {L"a take of media not in the project", L"E.AddTake(a, e, 'C:\\\\nowhere.wav')", nullptr, L"E_FAIL"},
    {L"a take's stream past the media's", L"E.AddTake(a, e, path, 3)", nullptr, L"E_FAIL"},
    {L"a level that is no number", L"E.Level(a, e) = NaN", nullptr, L"E_INVALIDARG"},
    {L"the playback rate is kept within 4", L"(E.PlaybackRate(a, e) = 10, E.PlaybackRate(a, e))", L"4", nullptr},
    {L"a mute is read back", L"(E.Mute(a, e) = true, E.Mute(a, e))", L"true", nullptr},
    {L"an event moves to a second group", L"(G.AddEvent(G.Create(), a, e), G.MemberCount(g))", L"0", nullptr},
    {L"a removed last member leaves the group", L"(G.RemoveEvent(g, a, e), G.MemberCount(g))", L"0", nullptr},
    {L"no such group", L"G.Delete(424242)", nullptr, L"E_UNEXPECTED"},
    {L"a group member's keys", L"G.MemberTrackId(g, 0) == a && G.MemberEventId(g, 0) == e", L"true", nullptr},
    {L"the group of an event", L"E.Group(a, e)", L"g", nullptr},
    {L"media not in the project", L"M.FindByPath('C:\\\\nowhere.wav')", L"-1", nullptr},
    {L"a path in other letters finds the media",
     L"M.FindByPath(path.toUpperCase()) == M.FindByPath(path) && M.FindByPath(path) != -1", L"true", nullptr},
    {L"a negative inner offset is kept as 0", L"(E.InnerOffset(a, e) = -S, E.InnerOffset(a, e))", L"0", nullptr},
    {L"a media's path", L"M.Path(M.FindByPath(path))", L"path", nullptr},
    {L"no such media", L"M.Path(424242)", nullptr, L"E_FAIL"},
    {L"an audio stream's type", L"M.StreamType(M.FindByPath(path), 0)", L"2", nullptr},
    {L"a stream's length is the media's", L"(mid = M.FindByPath(path), M.StreamLength(mid, 0) == M.Length(mid))", L"true",
     nullptr},
    {L"a video member of an audio stream", L"M.VideoWidth(M.FindByPath(path), 0)", nullptr, L"E_FAIL"},
    {L"an audio stream turned", L"M.Rotation(M.FindByPath(path), 0) = 1", nullptr, L"E_FAIL"},
    {L"a sub-clip plays its source's span",
     L"(mid = M.AddSubclip(path, S, 2 * S, true, 'part'), M.SourceMedia(mid) == M.FindByPath(path) && "
     L"M.SourceStart(mid) == S && M.SourceLength(mid) == 2 * S && M.SourceReversed(mid) && M.PseudoKind(mid) == 3)",
     L"true", nullptr},
    {L"a sub-clip of a sub-clip", L"M.AddSubclip(M.Path(M.AddSubclip(path, 0, S)), 0, S)", nullptr, L"E_INVALIDARG"},
    {L"a sub-clip before its source's start", L"M.AddSubclip(path, -S, S)", nullptr, L"E_INVALIDARG"},
    {L"a sub-clip of no path", L"M.AddSubclip('', 0, S)", nullptr, L"E_INVALIDARG"},
    {L"a sub-clip of a missing file plays offline media",
     L"(mid = M.AddSubclip('C:\\\\nowhere.avi', 0, S), M.IsOffline(M.SourceMedia(mid)))", L"true", nullptr},
    {L"an audio stream's 3-D layout", L"M.Stereo3DLayout(M.FindByPath(path), 0)", nullptr, L"E_INVALIDARG"},
    {L"an audio stream's 3-D swap", L"M.Stereo3DSwap(M.FindByPath(path), 0)", nullptr, L"E_INVALIDARG"},
    {L"an audio stream given a 3-D layout", L"M.Stereo3DLayout(M.FindByPath(path), 0) = 3", nullptr, L"E_FAIL"},
    {L"a stream past the media's last", L"(mid = M.FindByPath(path), M.StreamType(mid, M.StreamCount(mid)))", nullptr,
     L"E_FAIL"},
    {L"a stream of no media", L"M.StreamType(424242, 0)", nullptr, L"E_FAIL"},
    {L"a stream's type is not set", L"M.StreamType(M.FindByPath(path), 0) = 3", nullptr, L"any"},
    {L"a deleted event", L"(T.DeleteEvent(a, e), E.Start(a, e))", nullptr, L"E_FAIL"},
    {L"a track name is kept", L"(T.Name(a) = 'Dialogue', T.Name(a))", L"'Dialogue'", nullptr},
    {L"solo is read back", L"(T.Solo(b) = true, T.Solo(b))", L"true", nullptr},
    {L"a track's new volume envelope", L"(V.Add(0), V.Count + ':' + V.KeyAt(0) + ':' + V.PointCount(0))", L"'1:0:1'",
     nullptr},
    {L"a point of a missing envelope", L"V.AddPoint(0, S, 0.5)", nullptr, L"E_FAIL"},
    {L"an event envelope of a key events do not have", L"W.Add(0)", nullptr, L"E_FAIL"},
    {L"a point's value is kept within the envelope",
     L"(V.Add(0), V.PointValue(0, V.AddPoint(0, S, 100)) == V.Maximum(0))", L"true", nullptr},
    {L"a point's time is kept within the owner", L"(W.Add(202), W.PointTime(202, W.AddPoint(202, 100 * S, 0.5)))",
     L"8 * S - 1", nullptr},
    {L"a point before the owner lands on the first", L"(V.Add(0), V.AddPoint(0, -5 * S, 0.5))", L"-1", nullptr},
    {L"a second point at a time is not added", L"(V.Add(0), V.AddPoint(0, S, 0.5), V.AddPoint(0, S, 0.7))", L"-1",
     nullptr},
    {L"the value between two points", L"(V.Add(0), V.AddPoint(0, S, 1, 0), V.AddPoint(0, 3 * S, 0.25), V.ValueAt(0, 2 * S))",
     L"1", nullptr},
    {L"a pan point added mirrors into the front/back pan",
     L"(V.Add(1), V.Add(96), V.AddPoint(1, 2 * S, 0.5), V.FindPoint(96, 2 * S))", L"1", nullptr},
    {L"a pan point deleted leaves the front/back pan too",
     L"(V.Add(1), V.Add(96), V.DeletePoint(1, V.AddPoint(1, 2 * S, 0.5)), V.PointCount(96))", L"1", nullptr},
    {L"the first point stays", L"(V.Add(0), V.DeletePoint(0, 0))", nullptr, L"E_FAIL"},
    {L"the centre pan does not go alone", L"(V.Add(1), V.Add(97), V.Remove(97))", nullptr, L"E_FAIL"},
    {L"the pan takes the centre and smoothness with it",
     L"(V.Add(1), V.Add(96), V.Add(97), V.Add(101), V.Remove(1), V.Count)", L"0", nullptr},
    {L"a file that does not open joins as offline media",
     L"(mid = M.Add('C:\\\\nowhere\\\\missing.wav'), mid > 0 && M.FindByPath('C:\\\\nowhere\\\\missing.wav') == mid && "
     L"M.IsOffline(mid))",
     L"true", nullptr},
    {L"the front/back pan does not go alone", L"(V.Add(1), V.Add(96), V.Remove(96))", nullptr, L"E_FAIL"},
    {L"the pan takes the front/back pan with it", L"(V.Add(1), V.Add(96), V.Remove(1), V.Count)", L"0", nullptr},
    {L"the position of a missing envelope", L"V.Position(29)", L"-1", nullptr},
    {L"a point's curve is read back", L"(V.Add(0), V.PointCurve(0, 0) = 4, V.PointCurve(0, 0))", L"4", nullptr},
    {L"a point moved past another takes its place in time order",
     L"(V.Add(0), V.AddPoint(0, S, 0.5), V.AddPoint(0, 3 * S, 0.75), V.MovePoint(0, 1, 5 * S))", L"2", nullptr},
    {L"a moved point keeps its value and the other keeps its own",
     L"(V.Add(0), V.AddPoint(0, S, 0.5), V.AddPoint(0, 3 * S, 0.75), V.MovePoint(0, 1, 5 * S),"
     L" V.PointTime(0, 1) + ':' + V.PointValue(0, 1) + ':' + V.PointTime(0, 2) + ':' + V.PointValue(0, 2))",
     L"'30000000:0.75:50000000:0.5'", nullptr},
    {L"a point moved onto another's time stays",
     L"(V.Add(0), V.AddPoint(0, S, 0.5), V.MovePoint(0, 1, 0) + ':' + V.PointTime(0, 1))", L"'-1:' + S", nullptr},
    {L"a point moved past the owner's end lands on its last unit",
     L"(W.Add(202), W.PointTime(202, W.MovePoint(202, 0, 100 * S)))", L"8 * S - 1", nullptr},
    {L"a point moved before the owner goes just after the first",
     L"(W.Add(202), W.AddPoint(202, S, 0.5), W.MovePoint(202, 1, -S) + ':' + W.PointTime(202, 1))",
     L"'1:1'", nullptr},
    {L"a move of no point", L"(V.Add(0), V.MovePoint(0, 5, S))", nullptr, L"E_FAIL"},
    {L"a video event's fade-in progress runs up",
     L"(mid = E.TransitionEnvelopes(v, T.AddEvent(v, 0, 4 * S), 7), mid.Add(200),"
     L" mid.PointCount(200) + ':' + mid.PointValue(200, 0) + ':' + mid.PointValue(200, 1))",
     L"'2:0:1'", nullptr},
    {L"its fade-out progress runs down",
     L"(mid = T.AddEvent(v, 0, 4 * S), E.TransitionEnvelopes(v, mid, 7).Add(200),"
     L" E.TransitionEnvelopes(v, mid, 8).PointValue(200, 0) + ':' + E.Envelopes(v, mid).Count)",
     L"'1:0'", nullptr},
    {L"a transition's point moved",
     L"(mid = E.TransitionEnvelopes(v, T.AddEvent(v, 0, 4 * S), 8), mid.Add(200), mid.MovePoint(200, 1, S / 20),"
     L" mid.PointTime(200, 1))", L"S / 20", nullptr},
    {L"a transition holds only its progress",
     L"E.TransitionEnvelopes(v, T.AddEvent(v, 0, 4 * S), 7).Add(0)", nullptr, L"E_FAIL"},
    {L"an audio event's transition", L"E.TransitionEnvelopes(a, e, 7)", nullptr, L"E_UNEXPECTED"},
    {L"a transition side of neither", L"E.TransitionEnvelopes(v, T.AddEvent(v, 0, 4 * S), 9)", nullptr, L"E_UNEXPECTED"},
    {L"a transition's owner text names its side",
     L"(mid = T.AddEvent(v, 0, 4 * S), E.TransitionEnvelopes(v, mid, 8).OwnerText.split(':')[0] + "
     L"E.TransitionEnvelopes(v, mid, 8).OwnerText.split(':')[4])", L"'Tx8'", nullptr},
    {L"an event's envelopes are its own", L"(W.Add(202), W.Count + ':' + V.Count)", L"'1:0'", nullptr},
    {L"the envelopes of a deleted event", L"(T.DeleteEvent(a, e), W.Count)", nullptr, L"E_FAIL"},
    {L"the first marker is number 1", L"MK.Number(MK.Add(S))", L"1", nullptr},
    {L"markers 1 and 3 give a new 2",
     L"(MK.Add(S), MK.Add(2 * S), MK.Add(3 * S), MK.Remove(MK.IdAt(1)), MK.Number(MK.Add(4 * S)))", L"2", nullptr},
    {L"markers 1 and 2 give a new 3", L"(MK.Add(S), MK.Add(2 * S), MK.Number(MK.Add(4 * S)))", L"3", nullptr},
    {L"a region leaves the markers' count", L"(RG.Add(S, 2 * S, 'r'), MK.Count + ':' + RG.Count)", L"'0:1'", nullptr},
    {L"a marker added with a length is a region", L"(MK.Add(S, 2 * S), MK.Count + ':' + RG.Count)", L"'0:1'",
     nullptr},
    {L"a CD index marker added with a length is a CD region",
     L"(P.Markers(3).Add(S, 2 * S), P.Markers(3).Count + ':' + P.Markers(4).Count)", L"'0:1'", nullptr},
    {L"a marker's length leaves it a marker", L"(mid = MK.Add(S), MK.Length(mid) = 5, MK.Count + ':' + RG.Count)",
     L"'1:0'", nullptr},
    {L"a region's position read through the markers", L"MK.Position(RG.Add(S, 2 * S))", L"S", nullptr},
    {L"a region's index among the markers", L"MK.IndexOf(RG.Add(S, 2 * S))", nullptr, L"E_FAIL"},
    {L"a marker at another's position goes after it", L"(MK.Add(S, 0, 'a'), MK.IndexOf(MK.Add(S, 0, 'b')))", L"1",
     nullptr},
    {L"a marker moved goes to its place", L"(mid = MK.Add(S), MK.Add(2 * S), MK.Position(mid) = 3 * S, MK.IndexOf(mid))",
     L"1", nullptr},
    {L"a marker's name", L"(mid = MK.Add(S, 0, 'Intro'), MK.Name(mid) = 'Verse', MK.Name(mid))", L"'Verse'", nullptr},
    {L"a command and its parameter with tab and colon",
     L"(mid = CM.Add(S, 0, 'c'), CM.SetCommand(mid, 'UR:L', 'a\\tb:c'), CM.Command(mid) + '|' + CM.Parameter(mid))",
     L"'UR:L|a\\tb:c'", nullptr},
    {L"a command of a plain marker", L"MK.SetCommand(MK.Add(S), 'x', 'y')", nullptr, L"E_FAIL"},
    {L"a marker kind past the last", L"P.Markers(6)", nullptr, L"E_FAIL"},
    {L"no such marker", L"MK.Remove(424242)", nullptr, L"E_FAIL"},
    {L"a bin under the root", L"(mid = B.Create(B.Root, 'Music'), B.Name(mid) + ':' + B.Parent(mid))",
     L"'Music:' + B.Root", nullptr},
    {L"a second bin of the same name", L"(B.Create(B.Root, 'Music'), B.Create(B.Root, 'Music'))", nullptr, L"E_FAIL"},
    {L"a media added at -1 goes last",
     L"(mid = B.Create(B.Root, 'M'), B.AddMedia(mid, M.FindByPath(path)), B.AddMedia(mid, M.FindByPath(path), -1))",
     L"1", nullptr},
    {L"a media found in its bin",
     L"(mid = B.Create(B.Root, 'M'), B.AddMedia(mid, M.FindByPath(path)), B.Find(mid, M.FindByPath(path), 2))", L"0",
     nullptr},
    {L"a child of a third kind", L"B.Find(B.Root, 5, 3)", L"-1", nullptr},
    {L"a media the bin does not hold", L"B.RemoveMedia(B.Create(B.Root, 'x'), M.FindByPath(path))", nullptr,
     L"E_FAIL"},
    {L"a media that is not in the project", L"B.AddMedia(B.Root, 424242)", nullptr, L"E_FAIL"},
    {L"a bin renamed", L"(mid = B.Create(B.Root, 'x'), B.Name(mid) = 'Voice', B.Name(mid))", L"'Voice'", nullptr},
    {L"a deleted bin", L"(mid = B.Create(B.Root, 'x'), B.Delete(mid), B.Name(mid))", nullptr, L"E_FAIL"},
    {L"the root bin stays", L"B.Delete(B.Root)", nullptr, L"E_FAIL"},
    {L"no such bin", L"B.ChildCount(424242)", nullptr, L"E_FAIL"},
    {L"opening an empty file list", L"F.OpenFiles()", nullptr, L"E_UNEXPECTED"},
    {L"opening neither media nor a project", L"(F.AddFile('C:\\\\notes.txt'), F.OpenFiles())", nullptr,
     L"E_UNEXPECTED"},
    {L"a file counts once added", L"(F.AddFile(path), F.FileCount)", L"1", nullptr},
    {L"an empty path is not added", L"F.AddFile('')", nullptr, L"E_INVALIDARG"},
    {L"a sink that is no object", L"F.Sink = 5", nullptr, L"any"},
    {L"the cursor without a main timeline", L"Tavro.Cursor", nullptr, L"E_UNEXPECTED"},
    {L"a loop switch without a main timeline", L"Tavro.LoopOn = true", nullptr, L"E_UNEXPECTED"},
    {L"a command id of 0", L"Tavro.PostCommand(0)", nullptr, L"E_INVALIDARG"},
    {L"a frame's start time gives the frame back", L"Tavro.TimeToFrames(Tavro.FramesToTime(1234))", L"1234", nullptr},
    {L"bus -2 is the video bus", L"VB.OwnerText", L"'BusTrack:-2'", nullptr},
    {L"the video bus's fade to colour", L"(VB.Add(30), VB.Count + ':' + VB.KeyAt(0) + ':' + VB.PointCount(30))",
     L"'1:30:1'", nullptr},
    {L"a video bus point held", L"(VB.Add(30), VB.AddPoint(30, S, 1, 0), VB.ValueAt(30, 2 * S))", L"1", nullptr},
    {L"a second fade to colour on the video bus", L"(VB.Add(30), VB.Add(30))", nullptr, L"E_FAIL"},
    {L"the video bus's envelope removed", L"(VB.Add(30), VB.Remove(30), VB.Count)", L"0", nullptr},
    {L"a bus that does not exist", L"P.BusEnvelopes(424242).Count", nullptr, L"E_FAIL"},
    {L"a time in seconds and back", L"Tavro.TextToTime(Tavro.TimeToText(90 * S, 3), 3)", L"90 * S", nullptr},
    {L"a time in samples and back", L"Tavro.TextToTime(Tavro.TimeToText(2 * S, 1), 1)", L"2 * S", nullptr},
    {L"seconds read as seconds", L"Tavro.TextToTime('4.5', 3)", L"45 * S / 10", nullptr},
    {L"a text no format reads", L"Tavro.TextToTime('soon', 2)", nullptr, L"E_INVALIDARG"},
    {L"the video bus is named", L"Tavro.Bus.Name(-2)", L"'Video'", nullptr},
    {L"the video bus keeps its name", L"Tavro.Bus.Name(-2) = 'Pictures'", nullptr, L"E_FAIL"},
    {L"the video bus has no list index", L"Tavro.Bus.ListIndex(-2)", nullptr, L"any"},
    // A switch of the session, as the bus row's button (no undo takes it back): set back by the row.
    {L"the video bus's mute",
     L"(Tavro.Bus.VideoMuted(-2) = true, mid = Tavro.Bus.VideoMuted(-2), Tavro.Bus.VideoMuted(-2) = false, mid)", L"true",
     nullptr},
    {L"an audio bus has no video mute", L"Tavro.Bus.VideoMuted(0)", nullptr, L"E_FAIL"},
    {L"the video bus has no solo", L"Tavro.Bus.Solo(-2)", nullptr, L"E_FAIL"},
    {L"a bus past the last", L"Tavro.Bus.Name(424242)", nullptr, L"E_FAIL"},
    {L"the video bus's envelopes through the bus", L"Tavro.Bus.Envelopes(-2).OwnerText", L"'BusTrack:-2'", nullptr},
    {L"the video bus's label", L"Tavro.Bus.Label(-2)", L"'Video'", nullptr},
    {L"a media file's markers without its reader", L"M.Markers(M.FindByPath(path), 6).Count", L"0", nullptr},
    {L"a media file's markers walked without its reader", L"M.Markers(M.FindByPath(path), 6).IdAt(0)", nullptr,
     L"E_FAIL"},
    {L"a media marker id the file does not have", L"M.Markers(M.FindByPath(path), 7).Position(424242)", nullptr,
     L"E_UNEXPECTED"},
    {L"the markers of no media", L"M.Markers(424242, 7).Count", L"0", nullptr},
    {L"a media marker object's kind", L"M.Markers(M.FindByPath(path), 8).Kind", L"8", nullptr},
    {L"a project kind of media markers", L"M.Markers(M.FindByPath(path), 5)", nullptr, L"E_FAIL"},
    {L"a media marker kind past command markers", L"M.Markers(M.FindByPath(path), 9)", nullptr, L"E_FAIL"},
    {L"a media marker renamed", L"M.Markers(M.FindByPath(path), 6).Name(1) = 'x'", nullptr, L"-2147467263"},
    {L"a media marker removed", L"M.Markers(M.FindByPath(path), 6).Remove(1)", nullptr, L"-2147467263"},
    {L"a label is not set", L"Tavro.Bus.Label(-2) = 'x'", nullptr, L"any"},
    {L"the label of a bus past the last", L"Tavro.Bus.Label(424242)", nullptr, L"E_FAIL"},
    {L"a video group word set and read",
     L"(Tavro.Bus.VideoGroupWord(-2, 4, 3) = -7, Tavro.Bus.VideoGroupWord(-2, 4, 3) + ':' + "
     L"Tavro.Bus.VideoGroupWord(-2, 3, 3))",
     L"'-7:0'", nullptr},
    {L"an audio bus has no video groups", L"Tavro.Bus.VideoGroupWord(0, 3, 0)", nullptr, L"E_FAIL"},
    {L"a video group past the bus's two", L"Tavro.Bus.VideoGroupWord(-2, 5, 0)", nullptr, L"E_INVALIDARG"},
    {L"the video properties' group is not the bus's", L"Tavro.Bus.VideoGroupWord(-2, 0, 0) = 1", nullptr,
     L"E_INVALIDARG"},
    {L"a group word past the fourth", L"Tavro.Bus.VideoGroupWord(-2, 3, 4)", nullptr, L"E_INVALIDARG"},
    {L"a changed project is not clean", L"(P.AddTrack(2), Tavro.IsProjectClean)", L"false", nullptr},
    {L"a sink cleared", L"(F.Sink = {}, F.Sink = null, F.Sink)", L"null", nullptr},
    {L"a track's level", L"(T.Level(a) = 0.5, T.Level(a))", L"0.5", nullptr},
    {L"a video track has no level", L"T.Level(v)", nullptr, L"E_FAIL"},
    {L"a level that is no number", L"T.Level(a) = Number.NaN", nullptr, L"any"},
    {L"a track's pan", L"(T.Pan(a) = -0.25, T.Pan(a))", L"-0.25", nullptr},
    {L"a muted track", L"(T.Mute(a) = true, T.Mute(a) + ':' + T.Mute(b))", L"'true:false'", nullptr},
    {L"phase inverted", L"(T.PhaseInvert(a) = true, T.PhaseInvert(a))", L"true", nullptr},
    {L"a video track has no phase", L"T.PhaseInvert(v)", nullptr, L"E_FAIL"},
    {L"a track not armed", L"T.Armed(a)", L"false", nullptr},
    {L"an automation mode past write", L"T.AutomationMode(a) = 3", nullptr, L"E_INVALIDARG"},
    {L"the automation mode read back", L"(T.AutomationMode(a) = 1, T.AutomationMode(a))", L"1", nullptr},
    {L"an audio track has no composite level", L"T.CompositeLevel(a)", nullptr, L"E_FAIL"},
    {L"a video track's composite level", L"(T.CompositeLevel(v) = 0.25, T.CompositeLevel(v))", L"0.25", nullptr},
    {L"the 3-D compositing mode", L"(T.SetCompositingMode(v, 3), T.CompositingMode(v))", L"3", nullptr},
    {L"a compositor plug-in's mode", L"(T.SetCompositingMode(v, 9), T.CompositingMode(v))", L"9", nullptr},
    {L"a mode code past the table", L"T.SetCompositingMode(v, 17)", nullptr, L"E_INVALIDARG"},
    {L"an audio track's compositing mode", L"T.SetCompositingMode(a, 3)", nullptr, L"E_FAIL"},
    {L"the parent mode of no parent", L"T.SetCompositingMode(v, 3, false, true)", nullptr, L"E_ACCESSDENIED"},
    {L"the parent mode of no parent reads 0", L"T.CompositingMode(v, true)", L"0", nullptr},
    {L"no compositing parent", L"T.IsCompositingParent(v) + ':' + T.NestingLevel(v)", L"'false:0'", nullptr},
    {L"motion blur bypassed", L"(T.MotionBlurBypass(v) = true, T.MotionBlurBypass(v))", L"true", nullptr},
    {L"an event's phase", L"(E.InvertPhase(a, e) = true, E.InvertPhase(a, e))", L"true", nullptr},
    {L"an event's channels", L"(E.ChannelMapping(a, e) = 1001, E.ChannelMapping(a, e))", L"1001", nullptr},
    {L"an event not normalized", L"E.IsNormalized(a, e) + ':' + E.NormalizeGain(a, e)", L"'false:1'", nullptr},
    {L"an audio event has no undersample rate", L"E.UndersampleRate(a, e)", nullptr, L"E_FAIL"},
    {L"a fade's second curve", L"(E.FadeCurve(a, e, 8, true) = 2, E.FadeCurve(a, e, 8, true) + ':' + E.FadeCurve(a, e, 8, false))",
     L"'2:4'", nullptr},
    {L"a curve of no fade", L"E.FadeCurve(a, e, 9, false)", nullptr, L"E_FAIL"},
    {L"a video event's undersample rate",
     L"(function () { var x = T.AddEvent(v, 0, S); E.UndersampleRate(v, x) = 0.5; return E.UndersampleRate(v, x); })()",
     L"0.5", nullptr},
    {L"an undersample rate of 0", L"(function () { var x = T.AddEvent(v, 0, S); E.UndersampleRate(v, x) = 0; })()",
     nullptr, L"E_INVALIDARG"},
    {L"forced resampling",
     L"(function () { var x = T.AddEvent(v, 0, S); E.ResampleMode(v, x) = 1; return E.ResampleMode(v, x); })()", L"1",
     nullptr},
    {L"smart resampling after forced",
     L"(function () { var x = T.AddEvent(v, 0, S); E.ResampleMode(v, x) = 1; E.ResampleMode(v, x) = 0; "
     L"return E.ResampleMode(v, x); })()",
     L"0", nullptr},
    {L"resampling off after forced",
     L"(function () { var x = T.AddEvent(v, 0, S); E.ResampleMode(v, x) = 1; E.ResampleMode(v, x) = 2; "
     L"return E.ResampleMode(v, x); })()",
     L"2", nullptr},
    {L"a resample mode past off", L"(function () { var x = T.AddEvent(v, 0, S); E.ResampleMode(v, x) = 3; })()",
     nullptr, L"E_INVALIDARG"},
    {L"aspect kept", L"(function () { var x = T.AddEvent(v, 0, S); E.MaintainAspectRatio(v, x) = false; "
                     L"E.ReduceInterlaceFlicker(v, x) = true; "
                     L"return E.MaintainAspectRatio(v, x) + ':' + E.ReduceInterlaceFlicker(v, x); })()",
     L"'false:true'", nullptr},
    {L"an audio event keeps no aspect", L"E.MaintainAspectRatio(a, e) = true", nullptr, L"E_FAIL"},
    {L"media that two takes play stay", L"M.Remove(M.FindByPath(path)) + ':' + M.FindByPath(path)",
     L"'2:' + M.FindByPath(path)", nullptr},
    {L"unused media leave the project",
     L"(function () { var m = M.FindByPath('C:\\\\media\\\\tone3.wav'); return M.Remove(m) + ':' + "
     L"M.FindByPath('C:\\\\media\\\\tone3.wav'); })()",
     L"'0:-1'", nullptr},
    {L"no media to remove", L"M.Remove(424242)", nullptr, L"E_FAIL"},
    {L"a replacement that is not there", L"M.Replace(M.FindByPath(path), 424242)", nullptr, L"E_FAIL"},
    {L"replaced media are no longer played",
     L"(function () { var m = M.FindByPath(path), n = M.FindByPath('C:\\\\media\\\\tone1.wav');\n"
     L"  M.Replace(m, n); return M.Remove(m) + ':' + M.Remove(n); })()",
     L"'0:2'", nullptr},
    {L"a track's top fade colour", L"(T.TopFadeColor(v) = 0xFF0080FF, T.TopFadeColor(v))", L"0xFF0080FF", nullptr},
    {L"a colour past 32 bits", L"T.BottomFadeColor(v) = 0x100000000", nullptr, L"E_INVALIDARG"},
    {L"an audio track has no fade colour", L"T.TopFadeColor(a)", nullptr, L"E_FAIL"},
    {L"a video event's colour",
     L"(function () { var x = T.AddEvent(v, 0, S); E.Color(v, x, 3) = 0x80102030; return E.Color(v, x, 3); })()",
     L"0x80102030", nullptr},
    {L"an event colour of no kind", L"(function () { var x = T.AddEvent(v, 0, S); return E.Color(v, x, 5); })()",
     nullptr, L"E_FAIL"},
    {L"a normalize gain given", L"(E.Normalize(a, e, 3, true, 2.5), E.IsNormalized(a, e) + ':' + E.NormalizeGain(a, e))",
     L"'true:2.5'", nullptr},
    {L"normalize off plays at unity", L"(E.Normalize(a, e, 3, true, 2.5), E.Normalize(a, e, 1, false), E.NormalizeGain(a, e))",
     L"1", nullptr},
    {L"a normalize gain of nothing", L"E.Normalize(a, e, 3, true, 0)", nullptr, L"E_INVALIDARG"},
    {L"a first video track stays at level 0", L"T.SetNestingLevel(v, 1)", L"0", nullptr},
    {L"a child of the track above",
     L"(function () { var w = P.AddTrack(3, T.ListIndex(v) + 1), got = T.SetNestingLevel(w, 1);\n"
     L"  return got + ':' + T.IsCompositingParent(v) + ':' + T.CompositingChild(w); })()",
     L"'1:true:true'", nullptr},
    {L"two levels deeper than the track above",
     L"(function () { var w = P.AddTrack(3, T.ListIndex(v) + 1); return T.SetNestingLevel(w, 2) + ':' + T.NestingLevel(w); })()", L"'0:0'",
     nullptr},
    {L"a tape name", L"(M.TapeName(M.FindByPath(path)) = 'Reel 7', M.TapeName(M.FindByPath(path)))", L"'Reel 7'",
     nullptr},
    {L"a take's media length at the event's rate", L"(E.PlaybackRate(a, e) = 2, K.MediaLength(a, e, -1))", L"10 * S",
     nullptr},
    {L"a take's channel words, -1 and 0 keeping them",
     L"(K.SetChannels(a, e, -1, 3, 2), K.SetChannels(a, e, -1, -1, 0), K.FirstChannel(a, e, -1) + ':' + K.ChannelCount(a, e, -1))",
     L"'3:2'", nullptr},
    {L"a channel word past 16 bits", L"K.SetChannels(a, e, -1, 70000, 2)", nullptr, L"E_INVALIDARG"},
    {L"the channels of a take past the event's", L"K.MediaChannels(a, e, 5)", nullptr, L"E_FAIL"},
    {L"a track's text item", L"(T.Metadata(a, '{6B29FC40-CA47-1067-B31D-00DD010662DA}') = 'notes', T.Metadata(a, '{6B29FC40-CA47-1067-B31D-00DD010662DA}'))",
     L"'notes'", nullptr},
    {L"no item of the key", L"T.Metadata(a, '{6B29FC40-CA47-1067-B31D-00DD010662DA}') === undefined", L"true", nullptr},
    {L"an empty text removes the item",
     L"(function () { var G = '{6B29FC40-CA47-1067-B31D-00DD010662DA}'; T.Metadata(a, G) = 'x'; T.Metadata(a, G) = '';\n"
     L"  return T.Metadata(a, G) === undefined; })()", L"true", nullptr},
    {L"a metadata key that is no GUID", L"T.Metadata(a, 'notes')", nullptr, L"E_INVALIDARG"},
    {L"a media's text item",
     L"(M.Metadata(M.FindByPath(path), '{6B29FC40-CA47-1067-B31D-00DD010662DA}') = 'scene 4', M.Metadata(M.FindByPath(path), '{6B29FC40-CA47-1067-B31D-00DD010662DA}'))",
     L"'scene 4'", nullptr},
    {L"a media's recapture item is the program's",
     L"M.Metadata(M.FindByPath(path), '{4C05A4B4-4E50-4E4E-8F5A-0D5F28EB9EDE}') = 'x'", nullptr, L"E_INVALIDARG"},
    {L"a media's stabilization item is the program's",
     L"M.Metadata(M.FindByPath(path), '{5FA70E97-0A30-4ACA-A6C9-1C22DDE0F4AB}') = 'x'", nullptr, L"E_INVALIDARG"},
    {L"an event's text item",
     L"(E.Metadata(a, e, '{6B29FC40-CA47-1067-B31D-00DD010662DA}') = 'take 3', E.Metadata(a, e, '{6B29FC40-CA47-1067-B31D-00DD010662DA}'))",
     L"'take 3'", nullptr},
    {L"an audio track feeds the master", L"T.OutputBus(a)", L"-1", nullptr},
    {L"a video track feeds the video bus", L"T.OutputBus(v)", L"-2", nullptr},
    {L"a video track's output is not set", L"T.OutputBus(v) = -1", nullptr, L"E_FAIL"},
    {L"an output past the buses", L"T.OutputBus(a) = 1000", nullptr, L"E_INVALIDARG"},
    {L"an output below the master", L"T.OutputBus(a) = -2", nullptr, L"E_INVALIDARG"},
    {L"the master given again changes nothing", L"(T.OutputBus(a) = -1, T.OutputBus(a))", L"-1", nullptr},
    {L"the front/back trim starts at 0 and the centre trim at unity", L"T.Parameter6(a) + ':' + T.Parameter8(a)",
     L"'0:1'", nullptr},
    {L"the pan's own value is read back", L"(T.Parameter3(a) = 0.25, T.Parameter3(a))", L"0.25", nullptr},
    {L"a centre trim is read back", L"(T.Parameter8(b) = 0.5, T.Parameter8(b) + ':' + T.Parameter8(a))", L"'0.5:1'",
     nullptr},
    {L"the pan's word is written as its value", L"(T.Parameter3Word(a) = -1, T.Parameter3(a))", L"-1", nullptr},
    {L"a video track has no surround trims", L"T.Parameter8(v)", nullptr, L"E_FAIL"},
    {L"a trim that is no number", L"T.Parameter6(a) = NaN", nullptr, L"E_INVALIDARG"},
    {L"a track that heads no group", L"T.GroupMemberCount(a)", nullptr, L"E_INVALIDARG"},
    {L"the group of no track", L"T.GroupName(424242)", nullptr, L"E_INVALIDARG"},
};

TEST_F(ScriptProjectTest, EveryObjectAnswersItsEdgeCases) {
  ASSERT_NO_FATAL_FAILURE(ListMedia(project));
  // Counted after the files are listed. Rows that add sub-clips or offline media, or remove media,
  // must be back at this number once undone.
  const int media = project->mediaList.GetCount();
  for (const EdgeRow& row : kEdgeRows) {
    // Codes and set-up stand before the try, so an error in the set-up fails the run and cannot
    // pass for the failure a row expects. The row "split past the end" becomes try { got =
    // (E.Split(a, e, 9 * S)); }: 9 s lies beyond the event's 8 s, the call gives -1, and that is
    // compared with the row's -1.
    std::wstring text = std::wstring(kCodes) + kEdgeSetUp + L"var got;\ntry { got = (" + row.expression + L"); }\n";
    if (row.failure) {
      // The word any turns into the condition true. Otherwise the row's text is compared with the
      // error number, and a name such as E_FAIL resolves because kCodes declares it at the top of
      // the same script.
      const std::wstring any = std::wstring(row.failure) == L"any" ? L"true" : std::wstring(L"x.number == ") + row.failure;
      text += L"catch (x) { if (" + any + L") got = 'failed as expected'; else throw new Error('code ' + x.number); }\n";
      // Only the catch block stores this text. An expression that ran without an error leaves its
      // own value in got, and the message then reports what it gave instead of failing.
      text += L"if (got !== 'failed as expected') throw new Error('did not fail: ' + got);\n";
    } else {
      text += L"catch (x) { throw new Error('failed with ' + x.number); }\n";
      text += L"if (!(got == (" + std::wstring(row.expected) + L"))) throw new Error('gave ' + got);\n";
    }
    // The failure is noted without stopping, so one run of the test can report several rows. Only
    // the first file's path is passed, and the set-up takes it as path.
    EXPECT_EQ(Run(text, MediaPath(0), row.name), S_OK) << Narrow(row.name) << ": " << Narrow(Details());
    // Each row starts from an empty project again.
    ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditUndo, 1))) << Narrow(row.name);
    ASSERT_EQ(project->tracks->count, 0) << Narrow(row.name);
    // A leftover would alter later rows and not just look untidy. One marker left behind, for
    // example, would make the next script's first marker number 2 where the table expects 1. These
    // checks are therefore fatal and name the row that left something.
    ASSERT_EQ(project->markers ? project->markers->count : 0, 0) << Narrow(row.name);
    ASSERT_EQ(project->commandMarkers ? project->commandMarkers->count : 0, 0) << Narrow(row.name);
    ASSERT_EQ(MediaBins_ChildCount(Project_GetMediaBins(project)), 0) << Narrow(row.name);
    ASSERT_EQ(project->mediaList.GetCount(), media) << Narrow(row.name);
    ASSERT_EQ(EnvelopeList_Count(Project_GetEnvelopeList(project)), 0) << Narrow(row.name);
    // Undo does not cover the video bus's mute. The row that sets it also sets it back, and this
    // catches one that leaves it on.
    ASSERT_FALSE(Project_IsVideoBusMuted(project, Project_GetActiveVideoContext(project, FALSE))) << Narrow(row.name);
    // The undo takes back the video bus's value groups with the video format.
    for (const int32_t group : {QZVIDEOQUAD_BUS_A, QZVIDEOQUAD_BUS_B}) {
      // The words start as 1, so zeros afterwards must have been written by the call. Joined with
      // a bitwise or, the four give 0 only when each is 0. The row that stores -7 in a word of one
      // of these groups depends on undo to clear it.
      int32_t words[4] = {1, 1, 1, 1};
      ASSERT_EQ(Project_GetVideoContextFormat(project, Project_GetActiveVideoContext(project, FALSE), group, words), S_OK);
      ASSERT_EQ(words[0] | words[1] | words[2] | words[3], 0) << Narrow(row.name) << " group " << group;
    }
  }
}

// A CD index marker a script adds carries the CD track tag and its 32-byte
// block whose first word is 1; a CD region it adds carries neither.
TEST_F(ScriptProjectTest, ACdIndexMarkerAScriptAddsCarriesItsTagAndBlockAndACdRegionNeither) {
  // Marker kinds 3 and 4 share the project's one CD list, so both scripts' calls end up there. The
  // index at 1 s is expected first and the region at 2 s second; the region flag is what tells
  // them apart.
  ASSERT_EQ(Run(L"var P = Tavro.Project;\n"
                L"P.Markers(3).Add(10000000, 0, 'index');\n"
                L"P.Markers(4).Add(20000000, 10000000, 'track');\n",
                L"", L"cd.js"),
            S_OK)
      << Narrow(Details());
  ASSERT_NE(project->cdTracks, nullptr);
  ASSERT_EQ(project->cdTracks->count, 2);
  const _qzmarker* index = *QzList_Item<_qzmarker*>(project->cdTracks, 0);
  const _qzmarker* region = *QzList_Item<_qzmarker*>(project->cdTracks, 1);
  EXPECT_EQ(index->position, kSecond);
  EXPECT_EQ(index->flags & QZMARKER_F_REGION, 0);
  EXPECT_EQ(index->tag, QZMARKER_TAG_CDTRACK);
  // Fatal, because the block's first word is read through this pointer two lines on. The size is
  // checked before that reading as well.
  ASSERT_NE(index->extra, nullptr);
  EXPECT_EQ(index->extraSize, 32u);
  EXPECT_EQ(*static_cast<const uint32_t*>(index->extra), 1u);
  EXPECT_EQ(region->position, 2 * kSecond);
  EXPECT_NE(region->flags & QZMARKER_F_REGION, 0);
  EXPECT_EQ(region->tag, 0u);
  EXPECT_EQ(region->extra, nullptr);
}

// A track group the user made of the first two of three tracks, as the
// group's header track names it: its members, its name, and every member
// soloed and muted at once; one undo takes back the name and the mutes.
TEST_F(ScriptProjectTest, ATrackGroupIsNamedByItsHeaderAndSolosAndMutesItsMembers) {
  QZTRACK* tracks[3] = {};
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&tracks[i], project, QZTRACK_AUDIO, i, nullptr, TRUE)));
  // The range takes in both its ends, so tracks 0 and 1 form the group. Track 2 stays outside and
  // shows that solo and mute do not reach beyond the members.
  ASSERT_EQ(TrackGroup_MakeRange(project, 0, 1), S_OK);
  std::wstring keys;
  // Each id is followed by a bar, so the script's split gives a fourth, empty piece. It reads just
  // the first three.
  for (QZTRACK* track : tracks) keys += std::to_wstring(track->id) + L"|";
  // The group is addressed by its header, track a; b is a member and c belongs to none, and both
  // are refused as headers. A group counts as muted while all its members are, so unmuting b ends
  // it though a stays muted. It is the other way round with solo: after b's solo is taken off, a
  // is still soloed, and NoGroupMemberSoloed stays false.
  const std::wstring script = std::wstring(kCodes) +
      L"var k = Tavro.Arguments.split('|'), a = +k[0], b = +k[1], c = +k[2], T = Tavro.Track;\n"
      L"function check(c, what) { if (!c) throw new Error(what); }\n"
      L"function code(f) { try { f(); } catch (x) { return x.number; } return 0; }\n"
      L"check(T.GroupMemberCount(a) == 2 && T.GroupMember(a, 0) == a && T.GroupMember(a, 1) == b, 'members');\n"
      L"check(code(function () { T.GroupMember(a, 2); }) == E_FAIL, 'past the members');\n"
      L"check(code(function () { T.GroupMemberCount(b); }) == E_INVALIDARG, 'a member is no header');\n"
      L"check(code(function () { T.GroupName(c); }) == E_INVALIDARG, 'no group');\n"
      L"T.GroupName(a) = 'Drums';\n"
      L"check(T.GroupName(a) == 'Drums' && !T.GroupMuted(a) && T.NoGroupMemberSoloed(a), 'before');\n"
      L"T.SoloGroup(a, true);\n"
      L"check(!T.NoGroupMemberSoloed(a) && T.Solo(b) && !T.Solo(c), 'soloed');\n"
      L"T.Solo(b) = false;\n"
      L"check(!T.NoGroupMemberSoloed(a), 'one member soloed');\n"
      L"T.MuteGroup(a, true);\n"
      L"check(T.GroupMuted(a) && T.Mute(b) && !T.Mute(c) && T.Solo(a), 'muted');\n"
      L"T.Mute(b) = false;\n"
      L"check(!T.GroupMuted(a) && T.Mute(a), 'one member heard');\n";
  ASSERT_EQ(Run(script, keys, L"group.js"), S_OK) << Narrow(Details());
  EXPECT_STREQ(Track_GetGroupName(tracks[0]), L"Drums");
  // The script takes the solo off b only, so the header still carries the flag when the run ends.
  // Masking leaves the track's other flags out of the comparison.
  EXPECT_EQ(tracks[0]->flags & QZTRACK_F_SOLO, static_cast<uint32_t>(QZTRACK_F_SOLO));
  // A track's mute is kept as an automation value, 1 for muted and 0 for heard. The header was
  // muted with its group and not touched again.
  EXPECT_EQ(tracks[0]->automation->GetValueAtCursor(kParamMuteTrim, 0), 1.0f);

  // Undo takes back the name and the mutes (solo is no part of a track's undo).
  ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditUndo, 1)));
  for (QZTRACK* track : tracks) {
    EXPECT_EQ(track->automation->GetValueAtCursor(kParamMuteTrim, 0), 0.0f);
  }
  EXPECT_NE(lstrcmpW(Track_GetGroupName(tracks[0]), L"Drums"), 0);
}

// A clip's picture and sound on two tracks, the sound a second late: the
// sound event names the picture as the partner it is a second out of step
// with, and one call moves it back in step (or shifts the media inside it);
// its inner offset stays within it.
TEST_F(ScriptProjectTest, AnEventOutOfStepWithItsClipsPictureNamesItsPartnerAndIsBroughtBackInStep) {
  const std::wstring clip = L"C:\\media\\clip.avi";
  QZMEDIA* media = nullptr;
  ASSERT_TRUE(SUCCEEDED(project->mediaList.FindOrCreateByPath(clip.c_str(), &media)) && media);
  // The clip has a picture stream and a sound stream, which is what lets events on different
  // tracks be recognised as parts of one clip. Both are 20 s long, enough for a take that starts 3
  // s in.
  media->AddStream(QZTRACK_VIDEO, 20 * kSecond);
  media->AddStream(QZTRACK_AUDIO, 20 * kSecond);
  // Picture and sound start at the clip's beginning, but the events start at 2 s and 3 s, so the
  // sound's offset is S. Syncing with the last argument false moves the event to 2 s. The later
  // event at 5 s is synced with it true: the event stays and its take moves to 5 - 2 = 3 s into
  // the media. The inner offset is then kept between 0 and the event's 4 s before S is stored.
  const std::wstring script = std::wstring(kCodes) +
      L"var P = Tavro.Project, T = Tavro.Track, E = Tavro.Event, S = 10000000, path = Tavro.Arguments;\n"
      L"function check(c, what) { if (!c) throw new Error(what); }\n"
      L"var v = P.AddTrack(3), a = P.AddTrack(2), b = P.AddTrack(2);\n"
      L"var picture = T.AddEvent(v, 2 * S, 4 * S), sound = T.AddEvent(a, 3 * S, 4 * S);\n"
      L"E.AddTake(v, picture, path); E.AddTake(a, sound, path);\n"
      L"check(E.SyncOffset(a, sound) == S, 'a second late: ' + E.SyncOffset(a, sound));\n"
      L"check(E.SyncPartner(a, sound) == picture && E.SyncPartnerTrack(a, sound) == v, 'the partner');\n"
      L"check(E.SyncWithGroupedMedia(a, sound, false, false) == undefined && E.Start(a, sound) == 2 * S, 'moved');\n"
      L"check(E.SyncOffset(a, sound) == 0 && E.SyncPartner(a, sound) == -1 && E.SyncPartnerTrack(a, sound) == -1, 'in step');\n"
      L"var late = T.AddEvent(b, 5 * S, 2 * S); E.AddTake(b, late, path);\n"
      L"E.SyncWithGroupedMedia(b, late, false, true);\n"
      L"check(E.Start(b, late) == 5 * S && E.SyncOffset(b, late) == 0, 'shifted inside');\n"
      L"E.InnerOffset(a, sound) = -5;\n"
      L"check(E.InnerOffset(a, sound) == 0, 'not before the event');\n"
      L"E.InnerOffset(a, sound) = 100 * S;\n"
      L"check(E.InnerOffset(a, sound) == 4 * S, 'not past the event');\n"
      L"E.InnerOffset(a, sound) = S;\n";
  ASSERT_EQ(Run(script, clip, L"sync.js"), S_OK) << Narrow(Details());
  ASSERT_EQ(project->tracks->count, 3);
  // The script added the tracks in the order video, sound, late sound, so these are the list's
  // second and third entries.
  const QZTRACK* sound = *QzList_Item<QZTRACK*>(project->tracks, 1);
  const QZTRACK* late = *QzList_Item<QZTRACK*>(project->tracks, 2);
  // The counts are checked before the entries are taken, so a missing event ends the test here and
  // not through a bad pointer below.
  ASSERT_TRUE(sound->events && sound->events->count == 1 && late->events && late->events->count == 1);
  const QZEVENT* moved = *QzList_Item<QZEVENT*>(sound->events, 0);
  const QZEVENT* shifted = *QzList_Item<QZEVENT*>(late->events, 0);
  EXPECT_EQ(moved->start, 2 * kSecond);
  // The script's inner offset is stored in this field. Its values of -5 and 100 s were brought
  // back to 0 and 4 s, and the one given last, 1 s, is what remains.
  EXPECT_EQ(moved->snapOffset, kSecond);
  EXPECT_EQ(shifted->activeTake->offset, 3 * kSecond) << "the media three seconds in, as the picture's";
  ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditUndo, 1)));
  // The tracks were made by the script too, so the one undo leaves none. The clip was listed
  // before the run and is not counted here.
  EXPECT_EQ(project->tracks->count, 0);
}

// Text items a script keeps on a track, an event and a media go with one undo.
TEST_F(ScriptProjectTest, ATracksAndAnEventsTextItemsGoWithOneUndo) {
  QZTRACK* track = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_AUDIO, 0, nullptr, TRUE)));
  QZEVENT* event = nullptr;
  ASSERT_EQ(Track_AddEvent(&event, project, track, 0, 4 * kSecond), S_OK);
  QZMEDIA* media = nullptr;
  ASSERT_TRUE(SUCCEEDED(project->mediaList.FindOrCreateByPath(L"C:\\media\\noted.wav", &media)) && media);
  const std::wstring keys = std::to_wstring(track->id) + L"|" + std::to_wstring(event->identity);
  const std::wstring script =
      L"var a = Tavro.Arguments.split('|'), t = +a[0], e = a[1], G = '{6B29FC40-CA47-1067-B31D-00DD010662DA}';\n"
      L"Tavro.Track.Metadata(t, G) = 'the track'; Tavro.Event.Metadata(t, e, G) = 'the event';\n"
      L"Tavro.Media.Metadata(Tavro.Media.FindByPath('C:\\\\media\\\\noted.wav'), G) = 'the media';\n";
  ASSERT_EQ(Run(script, keys, L"notes.js"), S_OK) << Narrow(Details());
  GUID key{};
  // The key is parsed from the same text the script uses. Another spelling here would look for an
  // item that nobody stored, and the checks after the undo would pass for the wrong reason.
  ASSERT_EQ(IIDFromString(L"{6B29FC40-CA47-1067-B31D-00DD010662DA}", &key), S_OK);
  const MetadataItem* item = track->metadata->FindItem(key);
  ASSERT_NE(item, nullptr);
  // The item's size is in bytes and a character takes two, so the nine characters of this text
  // make 18. The string is built from the size and not up to a terminator, so one counted into the
  // size would make the comparison fail.
  EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(item->data), item->size / 2), L"the track");
  ASSERT_EQ(track->events->count, 1);
  // The event is taken from the track's list and not from the earlier pointer, in the same way as
  // after the undo, so both checks look at the event the project holds at that moment.
  EXPECT_NE((*QzList_Item<QZEVENT*>(track->events, 0))->metadata->FindItem(key), nullptr);
  EXPECT_NE(media->FindItem(key), nullptr) << "the media's";

  ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditUndo, 1)));
  EXPECT_EQ(track->metadata->FindItem(key), nullptr) << "the track's item after undo";
  ASSERT_EQ(track->events->count, 1);
  EXPECT_EQ((*QzList_Item<QZEVENT*>(track->events, 0))->metadata->FindItem(key), nullptr) << "the event's";
  QZMEDIA* undone = nullptr;
  // The media is looked up by its path again, because the undo may have put a new record in place
  // of the one the script wrote to.
  ASSERT_TRUE(SUCCEEDED(project->mediaList.FindByPath(L"C:\\media\\noted.wav", &undone)) && undone);
  EXPECT_EQ(undone->FindItem(key), nullptr) << "the media's";
}

TEST_F(ScriptProjectTest, MediaARunRemovedAndReplacedComeBackWithOneUndo) {
  ASSERT_NO_FATAL_FAILURE(ListMedia(project));
  QZTRACK* track = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_AUDIO, 0, nullptr, TRUE)));
  QZEVENT* event = nullptr;
  ASSERT_EQ(Track_AddEvent(&event, project, track, 0, 4 * kSecond), S_OK);
  QZMEDIA* played = nullptr;
  QZMEDIA* other = nullptr;
  ASSERT_EQ(project->mediaList.FindByPath(MediaPath(0).c_str(), &played), S_OK);
  ASSERT_EQ(project->mediaList.FindByPath(MediaPath(1).c_str(), &other), S_OK);
  QZTAKE pattern{};
  pattern.length = event->length;
  // The event plays file 0, which makes that file one that cannot simply be removed. The script
  // has to replace it first, and this is what ties the two steps together.
  ASSERT_EQ(Event_AddTake(project, event, played, &pattern, TRUE, TRUE), S_OK);
  const int mediaBefore = project->mediaList.GetCount();
  // Replacing file 0 by file 1 moves the event's take to file 1, after which nothing plays file 0.
  // Remove gives the number of takes still playing a media and takes it out when that is 0, so
  // file 0 goes now, and file 2, which was never used, goes as well.
  const std::wstring script =
      L"var M = Tavro.Media, a = Tavro.Arguments.split('|');\n"
      L"M.Replace(M.FindByPath(a[0]), M.FindByPath(a[1]));\n"
      L"if (M.Remove(M.FindByPath(a[0])) != 0 || M.Remove(M.FindByPath(a[2])) != 0) throw new Error('not removed');\n";
  ASSERT_EQ(Run(script, MediaPath(0) + L"|" + MediaPath(1) + L"|" + MediaPath(2)), S_OK) << Narrow(Details());
  // Files 0 and 2 are gone; file 1 stays in the list because the event plays it now.
  EXPECT_EQ(project->mediaList.GetCount(), mediaBefore - 2);
  ASSERT_NE(event->activeTake, nullptr);
  // The pointers can be compared here since no undo has happened yet and file 1 was neither
  // removed nor added again.
  EXPECT_EQ(event->activeTake->media, other);
  ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditUndo, 1)));
  EXPECT_EQ(project->mediaList.GetCount(), mediaBefore);
  // The event is fetched from the track again after the undo. The expression gives null unless
  // there is exactly one event, so a lost or doubled one is reported by the check that follows.
  QZEVENT* back = track->events && track->events->count == 1 ? *QzList_Item<QZEVENT*>(track->events, 0) : nullptr;
  ASSERT_NE(back, nullptr);
  ASSERT_NE(back->activeTake, nullptr);
  QZMEDIA* restored = nullptr;
  // File 0 was removed and brought back, so its record may be a different one from the one first
  // looked up. The take is therefore compared with what the list holds now, which also shows that
  // the take points into the list.
  ASSERT_EQ(project->mediaList.FindByPath(MediaPath(0).c_str(), &restored), S_OK);
  EXPECT_EQ(back->activeTake->media, restored);
}

// Two video media a script pairs: refused while the project shows one view
// (nothing made), then the sub-clip of both views, which one undo takes away.
TEST_F(ScriptProjectTest, TwoVideoMediaPairAsOneStereoscopicSubclipAndUndoTakesItAway) {
  const wchar_t* left = L"C:\\cam\\left.avi";
  const wchar_t* right = L"C:\\cam\\right.avi";
  const wchar_t* voice = L"C:\\cam\\voice.wav";
  for (const wchar_t* path : {left, right, voice}) {
    QZMEDIA* media = nullptr;
    ASSERT_TRUE(SUCCEEDED(project->mediaList.FindOrCreateByPath(path, &media)) && media);
    // This compares the pointers, not the letters. It works because the loop goes over copies of
    // these same three pointers. The sound file is there to be refused as half of a pair.
    media->AddStream(path == voice ? QZTRACK_AUDIO : QZTRACK_VIDEO, 20 * kSecond);
  }
  const int before = project->mediaList.GetCount();
  // While the project shows one view, the question gives false and the pairing gives nothing,
  // without an error. After StereoscopicMode is set, the two pictures pair but a picture and a
  // sound do not. The pairing gives the new media's id, and the left file has to stay listed under
  // its old id.
  const std::wstring script =
      L"var M = Tavro.Media, P = Tavro.Project, a = Tavro.Arguments.split('|');\n"
      L"var l = M.FindByPath(a[0]), r = M.FindByPath(a[1]), v = M.FindByPath(a[2]);\n"
      L"if (M.CanPairAsStereoscopic3D(l, r)) throw new Error('one view pairs');\n"
      L"if (M.PairAsStereoscopic3DSubclip(l, r)) throw new Error('one view made a pair');\n"
      L"P.StereoscopicMode = 2;\n"
      L"if (!M.CanPairAsStereoscopic3D(l, r) || M.CanPairAsStereoscopic3D(l, v)) throw new Error('not paired');\n"
      L"var pair = M.PairAsStereoscopic3DSubclip(l, r);\n"
      L"if (!(pair > 0) || M.FindByPath(a[0]) != l) throw new Error('pair ' + pair);\n";
  ASSERT_EQ(Run(script, std::wstring(left) + L"|" + right + L"|" + voice), S_OK) << Narrow(Details());
  // Just one media more: the refused pairing earlier in the script added nothing, and the two
  // sources are still listed beside their pair.
  ASSERT_EQ(project->mediaList.GetCount(), before + 1);
  std::vector<QZMEDIA*> listed;
  // The callback is a plain function with a pointer for its data, so the lambda captures nothing
  // and receives the vector through that pointer.
  project->mediaList.ForEach([](QZMEDIA* m, void* all) { static_cast<std::vector<QZMEDIA*>*>(all)->push_back(m); },
                             &listed);
  std::wstring path;
  for (QZMEDIA* m : listed) {
    MetaMediaDescriptor d;
    // The pair is recognised by its path and not by its place in the list. An ordinary file path
    // does not parse as a sub-clip, so of the four media only the pair is picked.
    if (MetaMediaPath_Parse(m->path, &d) == S_OK && d.kind == kMetaMediaSubClip) path = m->path;
  }
  ASSERT_FALSE(path.empty()) << "no sub-clip listed";
  // The pseudo path has to carry both files' paths, since it is what names the two views the pair
  // is made of.
  EXPECT_NE(path.find(left), std::wstring::npos) << Narrow(path);
  EXPECT_NE(path.find(right), std::wstring::npos) << Narrow(path);
  // A pair of a media and nothing: the script's error.
  EXPECT_NE(Run(L"Tavro.Media.PairAsStereoscopic3DSubclip(Tavro.Media.FindByPath(Tavro.Arguments), 999999);", left), S_OK);
  ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditUndo, 1)));
  // The count is right again after one undo although another script ran in between. That failed
  // run can thus have left no step of its own, or the undo would have met it first.
  EXPECT_EQ(project->mediaList.GetCount(), before);
}

// What the calls reach besides the timeline's fields: the markers of
// each list, the media pool's bins, and the envelopes of tracks and events.
std::string DescribeMarkersBinsAndEnvelopes(QZPROJECT* project) {
  // A list that has not been made yet reads as 0, the same as an empty one. A script that makes a
  // list and is then undone may leave it there without entries, and the texts are still equal.
  std::string out = "markers=" + std::to_string(project->markers ? project->markers->count : 0) +
                    " commands=" + std::to_string(project->commandMarkers ? project->commandMarkers->count : 0) +
                    " cd=" + std::to_string(project->cdTracks ? project->cdTracks->count : 0) +
                    " bins=" + std::to_string(MediaBins_ChildCount(Project_GetMediaBins(project))) + " envelopes=";
  for (int t = 0; project->tracks && t < project->tracks->count; ++t) {
    QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, t);
    // The envelopes of a track and of its events are added into one number per track. A gain on an
    // event together with a loss on its track would cancel out, but one added or left behind
    // shows.
    int count = EnvelopeList_Count(&track->envelopes);
    for (int e = 0; track->events && e < track->events->count; ++e)
      count += EnvelopeList_Count(&(*QzList_Item<QZEVENT*>(track->events, e))->envelopes);
    out += std::to_string(count) + ",";
  }
  return out;
}

TEST_F(ScriptProjectTest, ACallOutsideAnUndoStepChangesNothing) {
  QZTRACK* track = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_AUDIO, 0, nullptr, TRUE)));
  QZEVENT* event = nullptr;
  ASSERT_EQ(Track_AddEvent(&event, project, track, 0, 4 * kSecond), S_OK);
  QZMEDIA* media = nullptr;
  ASSERT_TRUE(SUCCEEDED(project->mediaList.FindOrCreateByPath(L"C:\\media\\timed.avi", &media)) && media);
  // The three time codes get the same value, different from the 5 the script tries to store, so a
  // write to any of them shows. The override flag is set as well, because a reset that was not
  // refused would clear it.
  media->timeCodeStart = media->fileTimeCode = media->alternateTimeCode = 7 * kSecond;
  media->flags |= QZMEDIA_F_TIMECODEOVERRIDE;
  ScriptRoot* root = ScriptRoot::Create();
  ASSERT_NE(root, nullptr);
  // Sixteen edits are tried, from fades and splits to bins, markers, envelopes and time codes, and
  // each has to throw E_UNEXPECTED. An edit that went through would not be counted and would fail
  // the total, and the descriptions compared afterwards show whether a refused one changed
  // something first.
  const std::wstring text = std::wstring(kCodes) +
      L"var a = Tavro.Arguments.split('|'), t = +a[0], e = a[1], E = Tavro.Event, T = Tavro.Track, n = 0;\n"
      L"var M = Tavro.Media, m = M.FindByPath('C:\\\\media\\\\timed.avi');\n"
      L"var calls = [function () { E.FadeLength(t, e, 7) = 5; }, function () { E.Split(t, e, 10000000); },\n"
      L"  function () { T.AddEvent(t, 0, 10); }, function () { T.DeleteEvent(t, e); },\n"
      L"  function () { E.Name(t, e) = 'x'; }, function () { Tavro.Group.Create(); },\n"
      L"  function () { Tavro.Bins.Create(Tavro.Bins.Root, 'x'); }, function () { Tavro.Project.Markers(1).Add(5); },\n"
      L"  function () { Tavro.Project.Markers(5).Add(5); }, function () { T.Envelopes(t).Add(0); },\n"
      L"  function () { E.Envelopes(t, e).Add(0); }, function () { Tavro.Media.ReopenOffline(); },\n"
      L"  function () { Tavro.Bus.VideoGroupWord(-2, 3, 0) = 1; }, function () { M.TimeCodeIn(m) = 5; },\n"
      L"  function () { M.ResetTimeCodeIn(m); }, function () { M.TimeCodeOut(m) = 5; }];\n"
      L"for (var i = 0; i < calls.length; ++i) try { calls[i](); } catch (x) { if (x.number == E_UNEXPECTED) ++n; }\n"
      L"if (n != calls.length) throw new Error('refused: ' + n);\n";
  const std::string before = Describe(project), beforeAround = DescribeMarkersBinsAndEnvelopes(project);
  root->SetArguments((std::to_wstring(track->id) + L"|" + std::to_wstring(event->identity)).c_str());
  ScriptEngineError error;
  // The script goes to the engine directly on its own root, and no undo step is begun around it.
  // That is the condition being tested, and the reason why the fixture's Run is not used.
  EXPECT_EQ(ScriptEngine_Run(ScriptEngineKind::JScript, text.c_str(), root, kScriptRootName, false, &error), S_OK)
      << Narrow(error.message) << " line " << error.line;
  EXPECT_EQ(Describe(project), before);
  EXPECT_EQ(DescribeMarkersBinsAndEnvelopes(project), beforeAround);
  EXPECT_EQ(media->timeCodeStart, 7 * kSecond) << "the time code in";
  EXPECT_NE(media->flags & QZMEDIA_F_TIMECODEOVERRIDE, 0u) << "the time code in's override";
  EXPECT_EQ(media->alternateTimeCode, 7 * kSecond) << "the time code out";
  // A refused edit must not leave the project locked for changes, so the count of modify locks is
  // back at 0.
  EXPECT_EQ(project->lock.modifyCount, 0);
  root->Release();
}

// Random calls with random keys and values against a project of 1,000
// events: every failure is one of the objects' codes, and the project is
// sound after each run. The script draws its own numbers from the seed.
constexpr const wchar_t* kRandomScript =
    L"var E_FAIL = -2147467259, E_INVALIDARG = -2147024809, E_UNEXPECTED = -2147418113, E_ACCESSDENIED = -2147024891;\n"
    L"var seed = +Tavro.Arguments, S = 10000000;\n"
    L"function rnd(n) { seed = (seed * 1103515245 + 12345) % 2147483648; return Math.floor(seed / 65536) % n; }\n"
    L"var P = Tavro.Project, T = Tavro.Track, E = Tavro.Event, G = Tavro.Group, K = Tavro.Take;\n"
    L"var tracks = [], events = [], groups = [1, 424242], bins = [Tavro.Bins.Root, 424242];\n"
    L"var envelopeKeys = [0, 0, 1, 1, 96, 29, 30, 2, -1, 424242];\n"
    L"for (var i = 0; i < P.TrackCount; ++i) tracks.push(P.TrackId(i));\n"
    L"tracks.push(424242);\n"
    L"function track() { return tracks[rnd(tracks.length)]; }\n"
    L"function event(t) {\n"
    L"  if (rnd(8) == 0) return '' + rnd(100000);\n"
    L"  try { var n = T.EventCount(t); return n ? T.EventId(t, rnd(n)) : '-1'; } catch (x) { return '7'; }\n"
    L"}\n"
    L"function time() { return (rnd(4000) - 200) * S / 10; }\n"
    L"var calls = [\n"
    L"  function (t, e) { return E.Split(t, e, time()); },\n"
    L"  function (t, e) { E.FadeLength(t, e, 6 + rnd(4)) = time(); },\n"
    L"  function (t, e) { return E.SetStartAndLength(t, e, time(), time()); },\n"
    L"  function (t, e) { return E.MoveToTrack(t, e, track()); },\n"
    L"  function (t, e) { return E.CopyToTrack(t, e, track(), time()); },\n"
    L"  function (t, e) { return T.AddEvent(t, time(), time()); },\n"
    L"  function (t, e) { return T.DeleteEvent(t, e); },\n"
    L"  function (t, e) { E.Mute(t, e) = rnd(2) == 1; },\n"
    L"  function (t, e) { E.Level(t, e) = rnd(300) / 100 - 0.5; },\n"
    L"  function (t, e) { E.PlaybackRate(t, e) = rnd(1000) / 100 - 1; },\n"
    L"  function (t, e) { E.ActiveTake(t, e) = rnd(4) - 1; },\n"
    L"  function (t, e) { return E.DeleteTake(t, e, rnd(3) - 1); },\n"
    L"  function (t, e) { return K.Offset(t, e, rnd(3) - 1); },\n"
    L"  function (t, e) { var g = G.Create(); groups.push(g); return g; },\n"
    L"  function (t, e) { return G.AddEvent(groups[rnd(groups.length)], t, e); },\n"
    L"  function (t, e) { return G.RemoveEvent(groups[rnd(groups.length)], t, e); },\n"
    L"  function (t, e) { return G.Delete(groups[rnd(groups.length)]); },\n"
    L"  function (t, e) { return E.Start(t, e) + E.Length(t, e) + E.IndexInTrack(t, e); },\n"
    L"  function (t, e) { return T.EndTime(t) + T.EventCount(t) + T.ListIndex(t); },\n"
    L"  function (t, e) { var b = rnd(4) - 2; return Tavro.Bus.Name(b) + Tavro.Bus.ListIndex(b); },\n"
    L"  function (t, e) { var V = Tavro.Bus.Envelopes(rnd(3) - 2), k = 29 + rnd(3);\n"
    L"    return V.Position(k) < 0 ? V.Add(k) : V.AddPoint(k, time(), rnd(200) / 100 - 0.5, rnd(5) - 2); },\n"
    L"  function (t, e) { var V = Tavro.Bus.Envelopes(-2); return V.DeletePoint(30, rnd(4)); },\n"
    L"  function (t, e) { T.Level(t) = rnd(300) / 100 - 0.5; },\n"
    L"  function (t, e) { T.Mute(t) = rnd(2) == 1; },\n"
    L"  function (t, e) { T.PhaseInvert(t) = rnd(2) == 1; },\n"
    L"  function (t, e) { return T.SetCompositingMode(t, rnd(20) - 2, false, rnd(2) == 1); },\n"
    L"  function (t, e) { E.InvertPhase(t, e) = rnd(2) == 1; },\n"
    L"  function (t, e) { E.FadeCurve(t, e, 6 + rnd(4), rnd(2) == 1) = rnd(8) - 2; },\n"
    L"  function (t, e) { E.UndersampleRate(t, e) = rnd(300) / 100 - 1; },\n"
    L"  function (t, e) { E.ResampleMode(t, e) = rnd(5) - 1; },\n"
    L"  function (t, e) { return T.SetNestingLevel(t, rnd(4) - 1); },\n"
    L"  function (t, e) { T.OutputBus(t) = rnd(4) - 2; },\n"
    L"  function (t, e) { T.Parameter8(t) = rnd(300) / 100 - 1; T.Parameter3Word(t) = rnd(5) - 2; },\n"
    L"  function (t, e) { return T.MuteGroup(t, rnd(2) == 1) + T.GroupMemberCount(t); },\n"
    L"  function (t, e) { E.InnerOffset(t, e) = time(); },\n"
    L"  function (t, e) { return E.SyncOffset(t, e) + E.SyncWithGroupedMedia(t, e, rnd(2) == 1, rnd(2) == 1); },\n"
    L"  function (t, e) { return K.SetChannels(t, e, rnd(3) - 1, rnd(6) - 1, rnd(4) - 1) + K.MediaLength(t, e, -1); },\n"
    L"  function (t, e) { T.Metadata(t, '{6B29FC40-CA47-1067-B31D-00DD010662DA}') = rnd(2) ? 'x' + rnd(9) : ''; },\n"
    L"  function (t, e) { E.Metadata(t, e, '{6B29FC40-CA47-1067-B31D-00DD010662DA}') = 'y' + rnd(9); },\n"

    L"  function (t, e) { var M = Tavro.Media, n = M.Count;\n"
    L"    return n ? M.Replace(M.IdAt(rnd(n)), M.IdAt(rnd(n))) : 0; },\n"
    // Envelopes of a track or an event: the volume, pan, front/back pan and kinds they do not take.
    L"  function (t, e) { var V = rnd(2) ? T.Envelopes(t) : E.Envelopes(t, e), k = envelopeKeys[rnd(envelopeKeys.length)];\n"
    L"    switch (rnd(5)) {\n"
    L"      case 0: return V.Add(k);\n"
    L"      case 1: if (V.Position(k) < 0) V.Add(k); return V.AddPoint(k, time(), rnd(300) / 100 - 1, rnd(7) - 1);\n"
    L"      case 2: return V.DeletePoint(k, rnd(4) - 1);\n"
    L"      case 3: V.PointCurve(k, rnd(3) - 1) = rnd(7) - 1; return 0;\n"
    L"      default: return V.Remove(k); } },\n"
    // Markers of every kind, and kinds past both ends, by ids they gave and ids they did not.
    L"  function (t, e) { var MK = P.Markers(rnd(7)), n = MK.Count, id = n && rnd(4) ? MK.IdAt(rnd(n)) : rnd(50) - 1;\n"
    L"    switch (rnd(7)) {\n"
    L"      case 0: return MK.Add(time(), rnd(2) ? 0 : time(), 'm' + rnd(9));\n"
    L"      case 1: return MK.Remove(id);\n"
    L"      case 2: MK.Position(id) = time(); return 0;\n"
    L"      case 3: MK.Length(id) = time(); return 0;\n"
    L"      case 4: MK.Name(id) = 'n' + rnd(9); return MK.Number(id);\n"
    L"      case 5: return MK.SetCommand(id, 'c' + rnd(3), 'p\\t' + rnd(3));\n"
    L"      default: return MK.IndexOf(id) + MK.Position(id) + MK.Length(id); } },\n"
    // The media pool's bins: made, named, deleted and given media, the root and bins that are not there among them.
    L"  function (t, e) { var B = Tavro.Bins, M = Tavro.Media, bin = bins.length ? bins[rnd(bins.length)] : B.Root;\n"
    L"    var m = M.Count && rnd(4) ? M.IdAt(rnd(M.Count)) : 424242;\n"
    L"    switch (rnd(6)) {\n"
    L"      case 0: bins.push(B.Create(rnd(3) ? B.Root : bin, 'b' + rnd(4))); return 0;\n"
    L"      case 1: return B.Delete(bin);\n"
    L"      case 2: return B.AddMedia(bin, m, rnd(4) - 2);\n"
    L"      case 3: return B.RemoveMedia(bin, m);\n"
    L"      case 4: B.Name(bin) = 'r' + rnd(4); return 0;\n"
    L"      default: return B.Find(bin, m, rnd(4)) + B.ChildCount(bin); } }\n"
    L"];\n"
    L"for (var i = 0; i < 5000; ++i) {\n"
    L"  var t = track(), e = event(t), c = rnd(calls.length);\n"
    L"  try { calls[c](t, e); } catch (x) {\n"
    L"    if (x.number != E_FAIL && x.number != E_INVALIDARG && x.number != E_UNEXPECTED && x.number != E_ACCESSDENIED)\n"
    L"      throw new Error('call ' + c + ' at ' + i + ' failed with ' + x.number);\n"
    L"  }\n"
    L"}\n";

TEST_F(ScriptProjectTest, RandomCallsAgainstAThousandEventsFailOnlyWithTheObjectsCodesAndLeaveASoundProject) {
  ASSERT_NO_FATAL_FAILURE(ListMedia(project));
  constexpr int kTracks = 10, kEventsPerTrack = 100;
  for (int t = 0; t < kTracks; ++t) {
    QZTRACK* track = nullptr;
    // Tracks 2, 5 and 8 are video and the other seven audio, so a randomly chosen pair of tracks
    // is sometimes of different types and the refusals are reached as well as the edits.
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, t % 3 == 2 ? QZTRACK_VIDEO : QZTRACK_AUDIO, t, nullptr, TRUE)));
    for (int e = 0; e < kEventsPerTrack; ++e) {
      QZEVENT* event = nullptr;
      // Events of 2 s begin every 3 s, which leaves a gap of 1 s between neighbours. The last one
      // on a track begins at 297 s, and the script's random times run from -20 s to just under 380
      // s, so they fall before, between, inside and past the events.
      ASSERT_EQ(Track_AddEvent(&event, project, track, e * 3 * kSecond, 2 * kSecond), S_OK);
      // Video events stay without a take, because the listed files have sound only. The take calls
      // therefore also meet events that have none.
      if (track->type != QZTRACK_AUDIO) continue;
      QZMEDIA* media = nullptr;
      ASSERT_EQ(project->mediaList.FindByPath(MediaPath(e % kFiles).c_str(), &media), S_OK);
      QZTAKE pattern{};
      pattern.length = event->length;
      ASSERT_EQ(Event_AddTake(project, event, media, &pattern, TRUE, TRUE), S_OK);
    }
  }
  InvariantChecks checks;
  checks.lengthIsLastEnd = false;
  const std::string start = Describe(project), startAround = DescribeMarkersBinsAndEnvelopes(project);
  // Guards against a test that passes without testing: were the marker, bin and envelope calls all
  // refused, the comparisons after the undo would hold trivially. One run that changes something
  // is enough.
  bool reachedAround = false;
  // The script's numbers follow from the seed alone and the project is restored after each run, so
  // a failing seed can be repeated by itself. With seed 1 the first draw is 16838; there are ten
  // tracks and one id that does not exist, and 16838 % 11 is 8, so the first call goes to track 8,
  // a video track.
  for (int seed = 1; seed <= 50; ++seed) {
    // The script catches the four codes it knows and throws for any other, naming the call and the
    // round. A failed run is thus either such a code or an error in the script itself, and it ends
    // the test because the project may no longer be in a known state.
    ASSERT_EQ(Run(kRandomScript, std::to_wstring(seed), L"random.js"), S_OK) << "seed " << seed << ": "
                                                                              << Narrow(Details());
    EXPECT_EQ(Project_FindBrokenInvariant(project, checks), "") << "seed " << seed;
    // Every call let the modify lock go, the failing ones too.
    EXPECT_EQ(project->lock.modifyCount, 0) << "seed " << seed;
    EXPECT_FALSE(Project_IsLocked(project, QZLOCK_MODIFY)) << "seed " << seed;
    // Has to be read before the undo, which brings the description back to the starting text.
    reachedAround = reachedAround || DescribeMarkersBinsAndEnvelopes(project) != startAround;
    // Undo takes the run back whole, to the project the next seed starts from.
    ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditUndo, 1))) << "seed " << seed;
    EXPECT_EQ(Project_FindBrokenInvariant(project, checks), "") << "seed " << seed << " undone";
    // Comparing with the very first description, and not with the one before this run, means that
    // small differences cannot build up unnoticed over the fifty runs.
    EXPECT_EQ(Describe(project), start) << "seed " << seed << " undone";
    // The video bus's envelopes belong to the project and not to a track, so the two descriptions
    // do not include them and they are counted separately.
    EXPECT_EQ(EnvelopeList_Count(Project_GetEnvelopeList(project)), 0) << "seed " << seed << ": the video bus undone";
    EXPECT_EQ(DescribeMarkersBinsAndEnvelopes(project), startAround) << "seed " << seed << " undone";
  }
  EXPECT_TRUE(reachedAround) << "no run changed a marker, bin or envelope";
}

// One setter of a video stream's settings: the script's assignment and what
// the stream then holds.
struct StreamSetterRow {
  const char* name;
  // Placed in a script that has looked up the media as m, with the semicolon added there.
  const wchar_t* assignment;  // on media m's stream 0
  // A pointer to a member lets one loop read a different field for each row. It is null for the
  // pixel aspect, which is a double, and for the matte colour, which is four floats; both have
  // their own checks.
  int32_t MediaStream::*word;  // the stream's word it changes, or null for the pixel aspect
  int32_t wordAfter;
  // Checked on every row, not just the one that sets it. The others expect the 0.9 given at the
  // start, so a setter that disturbs the aspect shows.
  double aspectAfter;
  // The matte colour (red, green, blue, alpha) after it: opaque black, as
  // for a stream never given one, unless the row sets it.
  float matteAfter[4] = {0, 0, 0, 1};
};

TEST_F(ScriptProjectTest, AVideoStreamsSettingsAScriptSetsAreStoredAndTheRunsUndoTakesThemBack) {
  QZMEDIA* media = nullptr;
  ASSERT_TRUE(SUCCEEDED(project->mediaList.FindOrCreateByPath(L"C:\\media\\picture.avi", &media)) && media);
  MediaStream* stream = media->AddStream(QZTRACK_VIDEO, 20 * kSecond);
  ASSERT_NE(stream, nullptr);
  // The record is filled in by hand to look like that of an opened picture file, as no file exists
  // at the path. The flag for a stream not yet opened is cleared, and the format, size and aspect
  // are given directly.
  stream->flags &= ~static_cast<uint32_t>(MEDIASTREAM_F_NOTOPENED);
  stream->hasVideoFormat = 1;
  stream->width = 720;
  stream->height = 480;
  // The aspect is stored in the stream and in its extension, so both get the same value.
  stream->pixelAspect = stream->videoExtension.pixelAspect = 0.9;
  // A copy of the whole stream and not a pointer: after an undo the stream is found anew, and the
  // old values must still be at hand to compare with.
  const MediaStream before = *stream;
  // What is stored need not be the number assigned. Rotation 3 is kept as 270, three quarter
  // turns. The colour 0x80FF3300 is read as alpha, red, green and blue: FF gives red 1, 33 is 51 /
  // 255 or 0.2 for green, 00 gives blue 0, and 80 gives an alpha of 128 / 255.
  const StreamSetterRow rows[] = {
      {"rotation", L"M.Rotation(m, 0) = 3", &MediaStream::rotation, 270, 0.9},
      {"field order", L"M.FieldOrder(m, 0) = 2", &MediaStream::fieldOrder, 2, 0.9},
      {"pixel aspect", L"M.PixelAspect(m, 0) = 1.2", nullptr, 0, 1.2},
      {"3-D layout", L"M.Stereo3DLayout(m, 0) = 5", &MediaStream::stereoLayout, 5, 0.9},
      {"3-D swap", L"M.Stereo3DSwap(m, 0) = true", &MediaStream::stereoSwap, 1, 0.9},
      {"matte colour", L"M.AlphaBackground(m, 0) = 0x80FF3300", nullptr, 0, 0.9, {1.0f, 0.2f, 0.0f, 128 / 255.0f}},
  };
  for (const StreamSetterRow& row : rows) {
    const std::wstring text = std::wstring(L"var M = Tavro.Media, m = M.FindByPath('C:\\\\media\\\\picture.avi');\n") +
                              row.assignment + L";\n";
    ASSERT_EQ(Run(text, L"", L"stream.js"), S_OK) << row.name << ": " << Narrow(Details());
    // The member pointer is applied to the stream of the current round, which after the first undo
    // may be another record than the one set up at the start.
    if (row.word) EXPECT_EQ(stream->*row.word, row.wordAfter) << row.name;
    EXPECT_EQ(stream->pixelAspect, row.aspectAfter) << row.name;
    float matte[4];
    MediaStream_MatteColour(stream, matte);
    // Compared as floats with a small tolerance, since the components come from divisions by 255.
    for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(matte[c], row.matteAfter[c]) << row.name << " component " << c;
    EXPECT_TRUE(media->flags & QZMEDIA_F_CHANGED) << row.name;
    ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditUndo, 1))) << row.name;
    // The undo brings back the media record as it was (the record is found again: it may be a new one).
    ASSERT_EQ(project->mediaList.FindByPath(L"C:\\media\\picture.avi", &media), S_OK);
    // The pointer is renewed here for the checks below and for the next row, which would otherwise
    // read a stream the undo may have replaced.
    stream = media->GetStreamOfType(QZTRACK_VIDEO, 0);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->rotation, before.rotation) << row.name;
    EXPECT_EQ(stream->videoExtension.fieldWord, before.videoExtension.fieldWord) << row.name;
    EXPECT_EQ(stream->pixelAspect, before.pixelAspect) << row.name;
    EXPECT_EQ(stream->stereoLayout, before.stereoLayout) << row.name;
    EXPECT_EQ(stream->stereoSwap, before.stereoSwap) << row.name;
    MediaStream_MatteColour(stream, matte);
    // Colour components are not negative, so a sum of 0 means that red, green and blue are each 0.
    // With the alpha of 1 below, this is the opaque black of a stream that was given no colour.
    EXPECT_EQ(matte[0] + matte[1] + matte[2], 0.0f) << row.name;
    EXPECT_EQ(matte[3], 1.0f) << row.name;
  }
  // The attributes text the media properties dialog shows.
  EXPECT_EQ(Run(L"var M = Tavro.Media, m = M.FindByPath('C:\\\\media\\\\picture.avi');\n"
                L"if (M.AttributesText(m, 0) != '720x480x32') throw new Error(M.AttributesText(m, 0));\n",
                L"", L"attributes.js"),
            S_OK)
      << Narrow(Details());
  // Values outside their ranges change nothing; nor do a generator's
  // settings on a medium of a file.
  struct Refusal {
    const wchar_t* call;
    const wchar_t* code;
  };
  // Several values lie just beyond a limit: rotation 4 follows the last quarter turn, and
  // 0x100000000 is one more than 32 bits can hold. NaN is listed beside 0 for the aspect because
  // comparisons with it are false, so a test for values of 0 or less would not catch it.
  const Refusal refused[] = {
      {L"M.Rotation(m, 0) = 4", L"E_INVALIDARG"},        {L"M.FieldOrder(m, 0) = -1", L"E_INVALIDARG"},
      {L"M.AlphaType(m, 0) = 4", L"E_INVALIDARG"},       {L"M.PixelAspect(m, 0) = 0", L"E_INVALIDARG"},
      {L"M.PixelAspect(m, 0) = NaN", L"E_INVALIDARG"},   {L"M.SetGeneratedLength(m, 10000000)", L"E_FAIL"},
      {L"M.SetGeneratedFrameSize(m, 0, 320, 240)", L"E_FAIL"},
      {L"M.Stereo3DLayout(m, 0) = 7", L"E_INVALIDARG"},  {L"M.Stereo3DLayout(m, 0) = -1", L"E_INVALIDARG"},
      {L"M.AlphaBackground(m, 0) = -1", L"E_INVALIDARG"}, {L"M.AlphaBackground(m, 0) = 0x100000000", L"E_INVALIDARG"},
  };
  for (const Refusal& refusal : refused) {
    // The code starts as 0 and is set only in the catch block. A call that goes through leaves it
    // at 0, which equals neither refusal code, so the script throws and the row fails.
    const std::wstring text = std::wstring(kCodes) +
                              L"var M = Tavro.Media, m = M.FindByPath('C:\\\\media\\\\picture.avi'), code = 0;\n"
                              L"try { " + refusal.call + L"; } catch (e) { code = e.number; }\n"
                              L"if (code != " + refusal.code + L") throw new Error('not refused: ' + code);\n";
    EXPECT_EQ(Run(text, L"", L"refused.js"), S_OK) << Narrow(refusal.call) << ": " << Narrow(Details());
    // The stream is compared with the copy from before the first setter. These checks follow each
    // refusal, so a value stored before the call was refused is blamed on the right row.
    EXPECT_EQ(stream->rotation, before.rotation);
    EXPECT_EQ(stream->pixelAspect, before.pixelAspect);
    EXPECT_EQ(stream->width, before.width);
    EXPECT_EQ(stream->length, before.length);
    EXPECT_EQ(stream->stereoLayout, before.stereoLayout);
    // A refusal on the way must not keep the modify lock; a lock left here would hinder the calls
    // that follow.
    EXPECT_FALSE(Project_IsLocked(project, QZLOCK_MODIFY)) << Narrow(refusal.call);
  }
}

// A media's time code in a script sets and gives back: on online media the
// time overrides the file's, which the reset brings back; on offline media
// it becomes the file's too. Neither needs an undo step.
TEST_F(ScriptProjectTest, AMediasTimeCodeInIsSetOverTheFilesAndGivenBack) {
  // The four cases come from two questions: whether the media is offline, and whether the set is
  // followed by a reset. The code the file gives and the code in use are listed separately, since
  // online media keep them apart.
  struct Row {
    const char* name;
    bool offline;
    const wchar_t* calls;
    int64_t timeCode, fileTimeCode;
    bool overridden;
  };
  constexpr int64_t kFile = 7 * kSecond;
  // Online, setting 3 s leaves the file's 7 s beside it with the override flag on, so a reset can
  // return to 7 s and clear the flag. Offline, the 3 s is written to both, no override is marked,
  // and a reset finds 3 s as the file's own value and changes nothing.
  const Row rows[] = {
      {"online, set", false, L"M.TimeCodeIn(m) = 30000000;", 3 * kSecond, kFile, true},
      {"online, set and reset", false, L"M.TimeCodeIn(m) = 30000000; M.ResetTimeCodeIn(m);", kFile, kFile, false},
      {"offline, set", true, L"M.TimeCodeIn(m) = 30000000;", 3 * kSecond, 3 * kSecond, false},
      {"offline, set and reset", true, L"M.TimeCodeIn(m) = 30000000; M.ResetTimeCodeIn(m);", 3 * kSecond, 3 * kSecond,
       false},
  };
  QZMEDIA* media = nullptr;
  ASSERT_TRUE(SUCCEEDED(project->mediaList.FindOrCreateByPath(L"C:\\media\\timed.avi", &media)) && media);
  for (const Row& row : rows) {
    // The record is put back by hand for each row, as these runs are not undone. Both flags are
    // cleared first, so an override or the offline state of one row does not reach the next.
    media->timeCodeStart = media->fileTimeCode = kFile;
    media->flags &= ~static_cast<uint32_t>(QZMEDIA_F_TIMECODEOVERRIDE | QZMEDIA_F_OFFLINE);
    if (row.offline) media->flags |= QZMEDIA_F_OFFLINE;
    // The script states that it edits outside an undo step. Without that, the same assignments are
    // refused with E_UNEXPECTED, as the test of calls outside a step shows. The value is read back
    // through the script before the record is looked at.
    const std::wstring text = std::wstring(L"Tavro.AllowEditsOutsideUndo = true;\n"
                                           L"var M = Tavro.Media, m = M.FindByPath('C:\\\\media\\\\timed.avi');\n") +
                              row.calls + L"\nif (M.TimeCodeIn(m) != " + std::to_wstring(row.timeCode) +
                              L") throw new Error('read ' + M.TimeCodeIn(m));\n";
    ASSERT_EQ(Run(text, L"", L"timecode.js"), S_OK) << row.name << ": " << Narrow(Details());
    EXPECT_EQ(media->timeCodeStart, row.timeCode) << row.name;
    EXPECT_EQ(media->fileTimeCode, row.fileTimeCode) << row.name;
    EXPECT_EQ((media->flags & QZMEDIA_F_TIMECODEOVERRIDE) != 0, row.overridden) << row.name;
  }
  // The last row leaves the media offline; the flag is taken off so that the project is torn down
  // with the record as it was listed.
  media->flags &= ~static_cast<uint32_t>(QZMEDIA_F_OFFLINE);
}

// The Project Media window's selection as a script takes it: index -1 takes
// the selected media anew and counts them, the others read their ids in the
// view's order; an index past those taken is refused. Without the window
// nothing is selected.
TEST_F(ScriptProjectTest, APoolSelectionIsTakenAtMinusOneAndReadInTheViewsOrder) {
  ASSERT_NO_FATAL_FAILURE(ListMedia(project));
  QZMEDIA* first = nullptr;
  QZMEDIA* third = nullptr;
  ASSERT_EQ(project->mediaList.FindByPath(MediaPath(1).c_str(), &first), S_OK);
  ASSERT_EQ(project->mediaList.FindByPath(MediaPath(3).c_str(), &third), S_OK);
  // One script serves the three runs, with the ids to expect as its arguments. It takes the
  // selection with -1, reads the n ids and compares them in order, then asks for index n, one past
  // the last, which must be refused. With nothing selected n is 0, so index 0 is the one refused.
  const std::wstring take = std::wstring(kCodes) +
                            L"var M = Tavro.Media, want = Tavro.Arguments ? Tavro.Arguments.split('|') : [];\n"
                            L"var n = M.PoolSelection(-1), got = [];\n"
                            L"for (var i = 0; i < n; ++i) got.push(M.PoolSelection(i));\n"
                            L"if (got.join('|') != want.join('|')) throw new Error('selected ' + got.join('|'));\n"
                            L"var past = 0;\n"
                            L"try { M.PoolSelection(n); } catch (x) { past = x.number; }\n"
                            L"if (past != E_UNEXPECTED) throw new Error('past the selection: ' + past);\n";
  // Run before the window is made: taking the selection then gives 0 and not an error.
  EXPECT_EQ(Run(take, L"", L"no pool.js"), S_OK) << Narrow(Details());

  MediaPoolWindow* pool = MediaPool_Create(nullptr, project, nullptr);
  ASSERT_NE(pool, nullptr);
  // The list is filled before something is selected, so that the media are in the view.
  MediaPool_RefreshList(pool);
  // The two are named in the reverse of their order in the list. If the script returned them in
  // the order of selection, the next run would fail, as it expects tone1 first.
  ASSERT_EQ(MediaPool_SelectMedia(pool, {third, first}, false), S_OK);
  // The view lists the media by name: tone1 before tone3.
  EXPECT_EQ(Run(take, std::to_wstring(first->id) + L"|" + std::to_wstring(third->id), L"two selected.js"), S_OK)
      << Narrow(Details());
  // Selecting nothing is reported as S_FALSE, not as a failure. The script must then count 0,
  // which also shows that the two ids taken by the earlier run are not kept.
  ASSERT_EQ(MediaPool_SelectMedia(pool, {}, false), S_FALSE);
  EXPECT_EQ(Run(take, L"", L"none selected.js"), S_OK) << Narrow(Details());
  DestroyWindow(pool->window);
  // With the window destroyed there must be no current pool left, or a later test would read the
  // selection of a window that is gone.
  EXPECT_EQ(MediaPool_Current(), nullptr);
}

// A media's time code out is the file's end time code until a script sets
// it; the length of offline media is the span of their time codes (none
// when the out comes first), that of online media their longest stream's.
TEST_F(ScriptProjectTest, AMediasTimeCodeOutIsSetAndOfflineMediaAreAsLongAsTheirTimeCodesSpan) {
  // Each row gives the time code out and the media's length together, because for offline media
  // the second follows from the first.
  struct Row {
    const char* name;
    bool offline;
    const wchar_t* calls;
    int64_t timeCodeOut, length;
  };
  constexpr int64_t kIn = 7 * kSecond, kFileOut = 9 * kSecond, kStream = 20 * kSecond;
  // With the in at 7 s and the file's out at 9 s, offline media last 2 s. An out of 12 s makes
  // that 12 - 7 = 5 s, and one of 1 s lies before the in and gives 0, not a negative length.
  // Online, the 20 s stream decides, and setting the out leaves the length alone.
  const Row rows[] = {
      {"online, as the file says", false, L"", kFileOut, kStream},
      {"online, set", false, L"M.TimeCodeOut(m) = 120000000;", 12 * kSecond, kStream},
      {"offline, as the file says", true, L"", kFileOut, 2 * kSecond},
      {"offline, set", true, L"M.TimeCodeOut(m) = 120000000;", 12 * kSecond, 5 * kSecond},
      {"offline, out before in", true, L"M.TimeCodeOut(m) = 10000000;", kSecond, 0},
  };
  QZMEDIA* media = nullptr;
  ASSERT_TRUE(SUCCEEDED(project->mediaList.FindOrCreateByPath(L"C:\\media\\spanned.avi", &media)) && media);
  ASSERT_NE(media->AddStream(QZTRACK_VIDEO, kStream), nullptr);
  for (const Row& row : rows) {
    // In and out are written again for each row, since the runs are not undone and one row's out
    // would otherwise be the next one's starting value.
    media->timeCodeStart = kIn;
    media->alternateTimeCode = kFileOut;
    media->flags &= ~static_cast<uint32_t>(QZMEDIA_F_OFFLINE);
    if (row.offline) media->flags |= QZMEDIA_F_OFFLINE;
    // A row without calls leaves an empty line, and the script then only reads. Out and length are
    // both read through the script, the length being worked out on request and not stored by the
    // row.
    const std::wstring text = std::wstring(L"Tavro.AllowEditsOutsideUndo = true;\n"
                                           L"var M = Tavro.Media, m = M.FindByPath('C:\\\\media\\\\spanned.avi');\n") +
                              row.calls + L"\nif (M.TimeCodeOut(m) != " + std::to_wstring(row.timeCodeOut) +
                              L") throw new Error('out ' + M.TimeCodeOut(m));\n" + L"if (M.Length(m) != " +
                              std::to_wstring(row.length) + L") throw new Error('length ' + M.Length(m));\n";
    ASSERT_EQ(Run(text, L"", L"timecode out.js"), S_OK) << row.name << ": " << Narrow(Details());
    EXPECT_EQ(media->alternateTimeCode, row.timeCodeOut) << row.name;
    // Setting the out must leave the in where it was, otherwise the lengths above could come out
    // right from two wrong ends.
    EXPECT_EQ(media->timeCodeStart, kIn) << row.name;
  }
  media->flags &= ~static_cast<uint32_t>(QZMEDIA_F_OFFLINE);
}

// The texts of a file's own metadata, as the media record holds them from
// the file's open: each member reads its own, and none reads another's.
TEST_F(ScriptProjectTest, AMediasFileTextsReadTheFilesTitleRatingAndComment) {
  QZMEDIA* media = nullptr;
  ASSERT_TRUE(SUCCEEDED(project->mediaList.FindOrCreateByPath(L"C:\\media\\texts.wav", &media)) && media);
  // Four different texts are stored, so a member that reads its neighbour's field gives a wrong
  // piece in the joined result. The user's comment and the file's comment are the pair closest to
  // each other.
  ASSERT_EQ(media->SetRateText(L"4 stars"), S_OK);
  ASSERT_EQ(media->SetFileComment(L"a quiet room"), S_OK);
  ASSERT_EQ(media->SetComment(L"the user's own"), S_OK);
  // The title is replaced directly in the record. The old text is freed first and the new one
  // comes from _wcsdup, so it lies on the C heap as the record's text did; a pointer to a literal
  // could not be freed later. Freeing a null pointer does nothing.
  std::free(media->fileTitle);
  media->fileTitle = _wcsdup(L"Morning take");
  // The expected text stands in double quotes because it contains an apostrophe, which would end a
  // JScript string in single quotes.
  const std::wstring text =
      L"var M = Tavro.Media, m = M.FindByPath('C:\\\\media\\\\texts.wav');\n"
      L"var seen = [M.FileTitle(m), M.FileRating(m), M.FileComment(m), M.Comment(m)].join('|');\n"
      L"if (seen != \"Morning take|4 stars|a quiet room|the user's own\") throw new Error(seen);\n";
  EXPECT_EQ(Run(text, L"", L"texts.js"), S_OK) << Narrow(Details());
}

}  // namespace

namespace {

// The text as a JScript string literal's body takes it.
std::wstring ScriptQuoted(const std::wstring& text) {
  std::wstring quoted;
  for (wchar_t c : text) {
    // A backslash or a single quote gets a backslash in front, so C:\media becomes C:\\media in
    // the script and reads as the original again. Other characters, line ends among them, are
    // copied as they are, so the text must not contain a line break.
    if (c == L'\\' || c == L'\'') quoted += L'\\';
    quoted += c;
  }
  return quoted;
}

// What the media's own state reads as, member by member, on an offline file
// and on a reversed sub-clip of it (the record's fields set as the sub-clip's open
// sets them).
TEST_F(ScriptProjectTest, AMediasOwnStateReadsItsNameKindFlagsUsesAndSource) {
  QZMEDIA* file = nullptr;
  QZMEDIA* part = nullptr;
  ASSERT_TRUE(SUCCEEDED(project->mediaList.FindOrCreateByPath(L"C:\\media\\whole.avi", &file)) && file);
  ASSERT_TRUE(SUCCEEDED(project->mediaList.FindOrCreateByPath(L"C:\\media\\part.avi", &part)) && part);
  // The sub-clip's fields are filled in by hand on an ordinary record, since no real file stands
  // behind it. It takes 3 s of the file from 2 s on, played in reverse.
  part->flags |= QZMEDIA_F_SUBCLIP;
  part->source = file;
  part->sourceStart = 2 * kSecond;
  part->sourceLength = 3 * kSecond;
  part->sourceReversed = 1;
  file->flags |= QZMEDIA_F_OFFLINE;
  // A basic UMID on the file: bytes 0, 1, ... 31.
  QzUMID umid{};
  umid.kind = kUmidBasic;
  // All 64 bytes are filled although a basic UMID uses the first 32. A member that wrote too many
  // would show digits beyond byte 31, and the extended form at the end of the test needs the rest.
  for (int i = 0; i < 64; ++i) umid.bytes[i] = static_cast<uint8_t>(i);
  ASSERT_EQ(file->SetUMID(&umid), S_OK);
  const auto hex = [](int bytes) {  // of bytes 0, 1, ... as the member writes them
    std::wstring text;
    // The upper half of the byte comes first: byte 10 is written as 0A and byte 31 as 1F. Two
    // digits to a byte make 64 digits for the basic form and 128 for the extended one.
    for (int i = 0; i < bytes; ++i) text += L"0123456789ABCDEF"[i >> 4], text += L"0123456789ABCDEF"[i & 0xF];
    return text;
  };
  // Read before references are added, because the expected figure is built on it and not on a
  // fixed number.
  const int fileUses = project->mediaList.GetRefCount(file);
  ASSERT_GE(fileUses, 0);
  // Two references are added, and the row below expects one more than before: the extra uses are
  // the list's count less one.
  ASSERT_EQ(project->mediaList.AddRef(file, 2), S_OK);
  // One expression to read and the text it must give. Values of different types are compared as
  // text, so true, 32 and an error number all fit the same column.
  struct Row {
    const wchar_t* read;  // of `f` (the file) or `p` (the sub-clip)
    std::wstring wanted;  // as JScript writes it
  };
  // The negative numbers are error codes the script caught: -2147418113 is E_UNEXPECTED, given
  // when a file that is no sub-clip is asked for its source; -2147467259 is E_FAIL; and
  // -2147352573 is DISP_E_MEMBERNOTFOUND, for writing a member that can only be read. The flags
  // 0x20 and 0x2000 read as 32 and 8192 once masked.
  const Row rows[] = {
      {L"M.DisplayName(f)", L"C:\\media\\whole.avi"},
      {L"M.PseudoKind(f)", L"0"},
      {L"M.Flags(f) & 0x20", L"32"},
      {L"M.Flags(p) & 0x2000", L"8192"},
      {L"M.ExtraUseCount(f)", std::to_wstring(fileUses + 1)},
      {L"M.SourceMedia(p) == f", L"true"},
      {L"M.SourceStart(p)", L"20000000"},
      {L"M.SourceLength(p)", L"30000000"},
      {L"M.SourceReversed(p)", L"true"},
      {L"call(function () { return M.SourceMedia(f); })", L"-2147418113"},
      {L"call(function () { return M.DisplayName(0); })", L"-2147467259"},
      {L"call(function () { M.Flags(f) = 0; })", L"-2147352573"},
      // An offline file's reader is not opened for its items.
      {L"M.FileBytesPerSecond(f)", L"0"},
      {L"call(function () { return M.StreamDataOffset(f, 0); })", L"-2147467259"},
      {L"call(function () { return M.StreamDataOffset(p, -1); })", L"-2147467259"},
      {L"M.Umid(f)", hex(32)},
      {L"M.Umid(p)", L""},
  };
  for (const Row& row : rows) {
    // The helper returns the error's number in place of a result, so a refusal can be compared
    // like a value. The wanted text goes through ScriptQuoted, as the display name contains
    // backslashes that JScript would otherwise take as escapes.
    const std::wstring text =
        L"var M = Tavro.Media, f = M.FindByPath('C:\\\\media\\\\whole.avi'), p = M.FindByPath('C:\\\\media\\\\part.avi');\n"
        L"function call(f) { try { return f(); } catch (e) { return e.number; } }\n"
        L"var seen = String(" + std::wstring(row.read) + L");\n"
        L"if (seen != '" + ScriptQuoted(row.wanted) + L"') throw new Error(seen);\n";
    EXPECT_EQ(Run(text, L"", L"state.js"), S_OK) << Narrow(row.read) << ": " << Narrow(Details());
  }
  // The hand-made link to the source is taken off again before the project is torn down, so the
  // sub-clip is an ordinary record by then.
  part->flags &= ~static_cast<uint32_t>(QZMEDIA_F_SUBCLIP);
  part->source = nullptr;
  // Extended: all 64 bytes.
  umid.kind = kUmidExtended;
  // The same bytes are stored with the other kind, so the longer text now expected comes from the
  // kind alone.
  ASSERT_EQ(file->SetUMID(&umid), S_OK);
  EXPECT_EQ(Run(L"var M = Tavro.Media, f = M.FindByPath('C:\\\\media\\\\whole.avi');\n"
                L"if (M.Umid(f) != '" + hex(64) + L"') throw new Error(M.Umid(f));\n",
                L"", L"umid.js"),
            S_OK)
      << Narrow(Details());
}

// A media's time-code format set by its script code goes straight into the
// record (no undo step needed) and ends the time code in's override; codes
// that name no format change nothing.
TEST_F(ScriptProjectTest, AMediasTimeCodeFormatIsSetByItsScriptCodeAndUnknownCodesAreRefused) {
  // The script's code for a format and the ruler's code kept in the record are different numbers,
  // so a row lists both. For a refused code, the stored value is the one the record had before.
  struct Row {
    LONG code;
    HRESULT result;
    int32_t stored;  // the ruler's format code kept
  };
  // Codes 0 and -1 lie below those accepted here and 18 above them. Their rows expect
  // kTimeFormatTime, which the loop stores before each run, and none of the accepted codes gives
  // that format, so a refused code that changed the record would show.
  const Row rows[] = {
      {11, S_OK, kTimeFormatSmpteEbu}, {13, S_OK, kTimeFormatSmpteDrop}, {1, S_OK, kTimeFormatSamples},
      {0, E_INVALIDARG, kTimeFormatTime}, {18, E_INVALIDARG, kTimeFormatTime}, {-1, E_INVALIDARG, kTimeFormatTime},
  };
  QZMEDIA* media = nullptr;
  ASSERT_TRUE(SUCCEEDED(project->mediaList.FindOrCreateByPath(L"C:\\media\\coded.avi", &media)) && media);
  for (const Row& row : rows) {
    media->timeCodeFormat = kTimeFormatTime;
    // The override is switched on for each row because a successful set has to clear it. Left off,
    // the check at the end could not tell whether the call did that.
    media->flags |= QZMEDIA_F_TIMECODEOVERRIDE;
    // The result is written as a signed decimal, the form in which JScript gives an error's
    // number: E_INVALIDARG becomes -2147024809. S_OK becomes 0, which is what code holds when
    // nothing was caught, so one comparison serves both outcomes. The format is read back only
    // after a success.
    const std::wstring text = L"var M = Tavro.Media, m = M.FindByPath('C:\\\\media\\\\coded.avi'), code = 0;\n"
                              L"try { M.TimeCodeFormat(m) = " + std::to_wstring(row.code) +
                              L"; } catch (e) { code = e.number; }\n"
                              L"if (code != " + std::to_wstring(static_cast<long>(row.result)) +
                              L") throw new Error('set gave ' + code);\n"
                              L"if (code == 0 && M.TimeCodeFormat(m) != " + std::to_wstring(row.code) +
                              L") throw new Error('read ' + M.TimeCodeFormat(m));\n";
    ASSERT_EQ(Run(text, L"", L"format.js"), S_OK) << row.code << ": " << Narrow(Details());
    EXPECT_EQ(media->timeCodeFormat, row.stored) << row.code;
    // The flag must still be set exactly when the code was refused: a format that was accepted
    // ends the override, and one that was not leaves it.
    EXPECT_EQ((media->flags & QZMEDIA_F_TIMECODEOVERRIDE) != 0, FAILED(row.result)) << row.code;
    EXPECT_FALSE(Project_IsLocked(project, QZLOCK_MODIFY)) << row.code;
  }
}

}  // namespace

namespace {

// An image sequence's pseudo path from any image of a numbered run: it
// starts at the first number asked for (a negative one: the named image's)
// and holds the images up to the last of the run on disk; a name without a
// number, a first image that is not there and a run of one image make none.
TEST(ScriptImageSequencePath, StartsAtTheAskedImageAndRunsToTheLastOnDisk) {
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring folder = std::wstring(temp) + L"tavro sequence path\\";
  // The result is not looked at: a folder left by an interrupted run will do, and if there is no
  // folder at all the files cannot be created and the assertion below reports it.
  CreateDirectoryW(folder.c_str(), nullptr);
  std::vector<std::wstring> files;
  for (int n = 1; n <= 12; ++n) {
    wchar_t name[32];
    // The numbers are padded to four digits. That width is part of the pseudo path, which is why
    // each result is expected to carry the value 4.
    swprintf(name, 32, L"frame%04d.png", n);
    files.push_back(folder + name);
  }
  files.push_back(folder + L"plain.png");
  files.push_back(folder + L"solo0001.png");
  for (const std::wstring& file : files) {
    // The files stay empty; the run is found from names and numbers, and no image is decoded.
    // Files left from an earlier run are simply overwritten.
    HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
  }
  // The image named and the first number asked for go in; the result, the first image's name, its
  // number and the count of images come out. The last three are not used when the call is refused.
  struct Row {
    const wchar_t* named;
    int64_t first;
    HRESULT result;
    const wchar_t* firstImage;
    int64_t number;
    int32_t count;
  };
  // The run on disk goes from 1 to 12. Starting at the named image 5 leaves 12 - 5 + 1 = 8 images,
  // starting at 1 all 12, and starting at 11 just two. Starting at 12 would leave a single image,
  // which is no sequence, and number 20 does not exist. The named image need not be the first, as
  // the second and third rows show.
  const Row rows[] = {
      {L"frame0005.png", -1, S_OK, L"frame0005.png", 5, 8},
      {L"frame0005.png", 1, S_OK, L"frame0001.png", 1, 12},
      {L"frame0001.png", 11, S_OK, L"frame0011.png", 11, 2},
      {L"frame0005.png", 12, E_INVALIDARG, nullptr, 0, 0},
      {L"frame0005.png", 20, E_INVALIDARG, nullptr, 0, 0},
      {L"plain.png", -1, E_INVALIDARG, nullptr, 0, 0},
      {L"solo0001.png", -1, E_INVALIDARG, nullptr, 0, 0},
  };
  for (const Row& row : rows) {
    std::wstring pseudo;
    const HRESULT hr = ScriptImageSequence_Path(folder + row.named, row.first, &pseudo);
    EXPECT_EQ(hr, row.result) << Narrow(row.named) << " from " << row.first;
    if (FAILED(hr)) {
      // A refusal must leave the text empty, so that a caller cannot go on with half a path.
      EXPECT_TRUE(pseudo.empty());
      continue;
    }
    MetaMediaDescriptor d{};
    // The path is parsed and not compared as text, so the test depends on what it says and not on
    // how it is written.
    ASSERT_EQ(MetaMediaPath_Parse(pseudo.c_str(), &d), S_OK) << Narrow(pseudo);
    EXPECT_EQ(d.kind, kMetaMediaImageSequence);
    EXPECT_EQ(std::wstring(d.name), folder + row.firstImage) << Narrow(row.named) << " from " << row.first;
    EXPECT_EQ(d.number, row.number) << Narrow(row.named) << " from " << row.first;
    EXPECT_EQ(d.imageCount, row.count) << Narrow(row.named) << " from " << row.first;
    EXPECT_EQ(d.sequenceValue, 4) << "the digits";
  }
  for (const std::wstring& file : files) DeleteFileW(file.c_str());
  // The files go first, because RemoveDirectoryW removes only an empty folder.
  RemoveDirectoryW(folder.c_str());
}

// A rate the program has no frames for is refused before anything is added.
TEST_F(ScriptProjectTest, AnImageSequenceAtARateOfNothingIsRefusedAndAddsNothing) {
  const int before = project->mediaList.GetCount();
  // Zero, a negative rate, one that is too high and NaN. The last is listed because comparisons
  // with NaN are false: a check that only asked whether the rate is too low or too high would let
  // it through.
  for (const double rate : {0.0, -6.0, 301.0, std::nan("")}) {
    // The pointer starts as something other than null, so the null expected below shows that the
    // refused call cleared it and a caller is not left with a stale value.
    QZMEDIA* media = reinterpret_cast<QZMEDIA*>(1);
    EXPECT_EQ(ScriptImageSequence_Add(project, L"META:\\Image Sequence\\{C:\\none0001.png} (1)[2][4]", rate, &media),
              E_INVALIDARG)
        << rate;
    EXPECT_EQ(media, nullptr);
  }
  // Counted once after the four calls, since a media added by any of them would still be in the
  // list here.
  EXPECT_EQ(project->mediaList.GetCount(), before);
}

}  // namespace
