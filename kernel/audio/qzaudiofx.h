// Audio plug-ins, plug-in graphs and mixer track graphs of the kernel's audio engine.
//
// A plug-in class is registered once (class id, name, parameter count) and
// instanced by QzPlugIn_CoCreateInstance. A graph holds plug-in filters in
// chain order; a mixer track graph is the chain object a track owns, binding
// one graph to the mixer with the track's callbacks.
#pragma once

#include <ole2.h>
#include <ocidl.h>
#include <medparam.h>
#include <mmreg.h>

#include <cstdint>
#include <vector>

constexpr int QZAUDIOFX_MAX_PARAMS = 32;
// Graph property 1: the graph's option word.
constexpr DWORD QZAUDIOGRAPH_PROP_OPTIONS = 1;
// Graph property 2: the most entries the graph takes (0 no limit).
constexpr DWORD QZAUDIOGRAPH_PROP_MAXFILTERS = 2;
// Graph property 3: the graph's enable switch (1 on, the default; 0 off).
constexpr DWORD QZAUDIOGRAPH_PROP_ENABLED = 3;
// Graph property 4 (read only): the frames the graph delays the sound by, the
// sum of its plug-ins' latencies (bypassed ones not counted); 0 while off.
constexpr DWORD QZAUDIOGRAPH_PROP_LATENCY = 4;

// The kernel interface of one plug-in instance in a graph.
// {A7D7F9C1-3E0B-4C52-9A3E-5B1D6E0C7F21}
extern const IID IID_IQzAudioFilter;

// The time format of plug-in parameter envelopes: reference time (100 ns
// units), the only one the kernel's plug-ins take.
extern const GUID QZ_TIME_REFERENCE;
struct IQzAudioFilter : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetClassId(CLSID* id) = 0;
  virtual const wchar_t* STDMETHODCALLTYPE GetName() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetBypass(BOOL bypass) = 0;
  // TRUE while bypassed.
  virtual BOOL STDMETHODCALLTYPE GetBypass() = 0;
  // The second state word (saved with the plug-in for undo).
  virtual HRESULT STDMETHODCALLTYPE SetStateWord(DWORD word) = 0;
  virtual DWORD STDMETHODCALLTYPE GetStateWord() = 0;
  // Position filters mark places in a graph; they are no plug-ins.
  virtual BOOL STDMETHODCALLTYPE IsPositionFilter() = 0;
  // The plug-in's own opaque state (saved by IPersistStream beside the parameters).
  virtual HRESULT STDMETHODCALLTYPE SetUserData(const void* data, DWORD size) = 0;
  virtual DWORD STDMETHODCALLTYPE GetUserData(void* buffer, DWORD size) = 0;
};

// A plug-in class's sound processing: `frames` interleaved float frames of
// `channels` channels at `rate`, changed in place, with the parameter values
// (0 to 1) in force for them.
typedef void (*QzAudioProcessRoutine)(const float* params, float* data, uint32_t frames, uint32_t channels,
                                      uint32_t rate);

// A plug-in's own sound processor, one per plug-in instance (a class whose
// processing keeps state of its own, such as a system effect object). It is
// handed blocks in the format it was last prepared for.
class CQzAudioProcessor {
 public:
  // Takes the format of the blocks that follow (interleaved float frames);
  // a failure leaves the processor passing the sound on unchanged.
  virtual HRESULT Prepare(uint32_t rate, uint32_t channels) = 0;
  // The block in place with the parameter values (0 to 1) in force for it;
  // a block in another format than the prepared one prepares again first.
  // S_OK processed, S_FALSE passed on unchanged.
  virtual HRESULT Process(const float* params, float* data, uint32_t frames, uint32_t channels, uint32_t rate) = 0;
  virtual void Release() = 0;
  // The programs of a processor's effect (a VST effect's); null for none.
  virtual class CQzVstPrograms* Programs() { return nullptr; }
  // An interface of the plug-in object itself that its host talks to
  // directly (a DirectX plug-in's tempo client); E_NOINTERFACE for none.
  virtual HRESULT QueryPlugIn(REFIID /*iid*/, void** out) {
    if (out) *out = nullptr;
    return E_NOINTERFACE;
  }

 protected:
  virtual ~CQzAudioProcessor() = default;
};
// Makes the processor of one instance of a class.
typedef HRESULT (*QzAudioProcessorFactory)(const CLSID& id, CQzAudioProcessor** out);

// Parameters follow their envelope segments in steps of at most this many frames.
constexpr uint32_t QZAUDIOFX_PARAM_STEP = 32;

// Walks a graph's filters in chain order.
class CQzAudioFilterEnum {
 public:
  virtual ~CQzAudioFilterEnum() = default;
  // Skips n entries; S_FALSE when fewer remained.
  virtual HRESULT Skip(ULONG n) = 0;
  // The next filter (referenced) and S_OK, or S_FALSE at the end.
  virtual HRESULT Next(ULONG count, IQzAudioFilter** filters, ULONG* fetched) = 0;
  virtual void Release() = 0;
};

// A plug-in graph (reference counted).
class CQzAudioGraph {
 public:
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  virtual HRESULT Init() = 0;
  virtual HRESULT SetProperty(DWORD id, DWORD value) = 0;
  virtual DWORD GetProperty(DWORD id) = 0;
  virtual HRESULT EnumFilters(CQzAudioFilterEnum** out) = 0;
  // Number of plug-ins (position filters not counted).
  virtual int Count() = 0;
  // Creates a plug-in of the class and inserts it at the position (-1 the end).
  virtual HRESULT AddByClassId(const CLSID& id, const wchar_t* name, int position) = 0;
  // Inserts an existing filter (the graph takes its own reference); E_FAIL when the graph is full.
  virtual HRESULT AddFilter(IQzAudioFilter* filter, int position) = 0;
  // S_FALSE when the filter is not in the graph.
  virtual HRESULT RemoveFilter(IQzAudioFilter* filter) = 0;
  // Moves the plug-in at one position to another (positions among all entries).
  virtual HRESULT MoveFilter(int from, int to) = 0;
  // Rebuilds the processing order after a change; bumps the graph's build count.
  virtual HRESULT Commit() = 0;
  virtual int32_t BuildCount() = 0;
  // Runs the block through every plug-in that is not bypassed, in chain
  // order, with their parameters and envelope segments at `time` (100-ns,
  // the block's first frame); nothing while the graph is switched off.
  // S_OK, or S_FALSE when no plug-in processed the block.
  virtual HRESULT ProcessInPlace(float* data, uint32_t frames, uint32_t channels, uint32_t rate, int64_t time) = 0;
  // Readies the plug-ins that have processors of their own for blocks of the
  // format before they come (a block of another format readies them again on
  // its way). S_OK; the plug-ins' own failures leave them passing the sound on.
  virtual HRESULT Prepare(uint32_t rate, uint32_t channels) = 0;

 protected:
  virtual ~CQzAudioGraph() = default;
};

// A callback of a mixer track graph: context, graph, plug-in position or -1.
typedef void (*QzMixerTrackGraphCallback)(void* context, CQzAudioGraph* graph, int position);

// What the mixer runs of a prepared track graph: a processing switch (1 on,
// the default, or 0; kept with the track graph, read by nothing of ours yet)
// and whether the graph must run on the mixer's own thread.
class CQzMixerTrackProcessor {
 public:
  virtual HRESULT SetSwitch(DWORD value) = 0;
  virtual DWORD GetSwitch() = 0;
  // Non-zero when the graph runs on the mixer's thread; none of our plug-ins asks to.
  virtual DWORD IsInline() = 0;
  virtual ULONG Release() = 0;

 protected:
  virtual ~CQzMixerTrackProcessor() = default;
};

// The state callback of a track graph being played: the graph, the message
// (QZMIXERGRAPH_MSG_STATE), the context it was installed with and the state
// bits (QZMIXERGRAPH_STATE_*). Its answer is ignored.
class CQzMixerTrackGraph;
typedef int32_t (*QzMixerTrackGraphStateCallback)(CQzMixerTrackGraph* graph, int32_t message, void* context,
                                                   uint32_t flags);
constexpr int32_t QZMIXERGRAPH_MSG_STATE = 3;
constexpr uint32_t QZMIXERGRAPH_STATE_RUNNING = 0x1;  // started and not halted
constexpr uint32_t QZMIXERGRAPH_STATE_ACTIVE = 0x2;   // a plug-in that is not bypassed processes

// The chain object of a mixer track: binds one graph to the mixer.
class CQzMixerTrackGraph {
 public:
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  virtual HRESULT Init(const WAVEFORMATEX* format, uint64_t blockValue, DWORD word1, DWORD word2) = 0;
  // First callback: parameter changes to record; second: graph changes for the engine.
  virtual HRESULT SetCallback(QzMixerTrackGraphCallback callback, void* context) = 0;
  virtual HRESULT SetEngineCallback(QzMixerTrackGraphCallback callback, void* context) = 0;
  virtual HRESULT Stop() = 0;
  // Binds a graph (referenced) or, with null, detaches the bound one.
  virtual HRESULT SetGraph(CQzAudioGraph* graph) = 0;
  // The bound graph (referenced); E_FAIL without one.
  virtual HRESULT GetGraph(CQzAudioGraph** graph) = 0;
  virtual int GetPluginCount() = 0;
  // S_OK while initialised with a graph bound and running, S_FALSE otherwise.
  virtual HRESULT GetState() = 0;
  // Number of plug-ins that process the input while the track is armed (not bypassed).
  virtual DWORD GetArmedFxState() = 0;
  // Rebuilds the bound graph and tells the engine callback.
  virtual HRESULT Commit() = 0;
  virtual BOOL IsInitialised() = 0;
  // Playing: prepare the graph for blocks of `blockTime` (100-ns) in the
  // format, start it, halt it and un-prepare it. Start before a preparation
  // is E_UNEXPECTED; halting or un-preparing what is not playing does nothing.
  // Start and halt tell the state callback.
  virtual HRESULT Prepare(const WAVEFORMATEX* format, int64_t blockTime, DWORD options, void* reserved) = 0;
  virtual HRESULT SetStateCallback(QzMixerTrackGraphStateCallback callback, void* context) = 0;
  // The processor of a prepared graph (the caller releases it); E_UNEXPECTED before.
  virtual HRESULT GetProcessor(CQzMixerTrackProcessor** processor) = 0;
  virtual HRESULT Start(DWORD flags) = 0;
  virtual void Halt() = 0;
  virtual HRESULT Unprepare() = 0;
  virtual BOOL IsPrepared() = 0;
  virtual BOOL IsStarted() = 0;
  // The block time of the last preparation (100-ns), 0 before one.
  virtual int64_t GetBlockTime() = 0;

 protected:
  virtual ~CQzMixerTrackGraph() = default;
};

HRESULT QzMixer_CreateTrackGraph2(CQzMixerTrackGraph** out);
HRESULT QzAudio_CreateGraphObject(CQzAudioGraph** out);

// How a class describes one of its parameters (value 0 to 1).
struct QZPLUGINPARAM {
  wchar_t label[32];
  float neutral;  // the value an instance starts with
  // What the user is shown: the value over the plug-in's own range (used
  // when maximum > minimum; else the value as it stands), rounded when
  // `whole`, followed by the unit text (may be empty).
  float minimum;
  float maximum;
  int32_t whole;
  wchar_t unit[32];
};

// The program's plug-in tree: registered audio plug-in classes.
struct QZPLUGINNODE {
  CLSID id;
  wchar_t name[128];
  int32_t paramCount;
  int32_t positionFilter;  // instances are position filters
  QzAudioProcessRoutine process;  // null: the plug-in passes the sound on unchanged
  uint32_t latency;               // frames the processing delays the sound by
  uint32_t capabilities;          // QZPLUGIN_CAP_* bits
  QzAudioProcessorFactory makeProcessor;  // non-null: each instance has a processor of its own
  int32_t paramsDescribed;                // params holds the parameters' labels and starting values
  QZPLUGINPARAM params[QZAUDIOFX_MAX_PARAMS];
};

// Capability bits of a class.
enum : uint32_t {
  QZPLUGIN_CAP_TRACK_OPTIMIZED = 0x04,
  QZPLUGIN_CAP_HIDDEN = 0x10,       // never offered to the user
  QZPLUGIN_CAP_VST = 0x20,
  QZPLUGIN_CAP_AUTOMATABLE = 0x40,  // describes and takes its parameters (set for classes with parameters)
  QZPLUGIN_CAP_SURROUND = 0x80,     // handles 6-channel audio
};

// Registers (or replaces) a class; the name is cut to 127 characters.
HRESULT QzPlugIn_RegisterClass(const CLSID& id, const wchar_t* name, int paramCount, BOOL positionFilter = FALSE,
                               QzAudioProcessRoutine process = nullptr);
// Registers (or replaces) a class whose instances each make a processor of
// their own with the factory; `params` (paramCount entries, may be null)
// names the parameters and their starting values.
HRESULT QzPlugIn_RegisterProcessorClass(const CLSID& id, const wchar_t* name, int paramCount,
                                        const QZPLUGINPARAM* params, QzAudioProcessorFactory factory);
HRESULT QzPlugIn_UnregisterClass(const CLSID& id);
// The latency of a registered class's processing (frames it delays the sound
// by); instances made from then on report it. E_INVALIDARG for a class not registered.
HRESULT QzPlugIn_SetClassLatency(const CLSID& id, uint32_t frames);
// Copies of the registered plug-in classes (position filters left out), in
// the order they were registered; their number.
int QzPlugIn_GetClasses(std::vector<QZPLUGINNODE>* classes);
// The node of a class, or null. The node stays valid until the class is unregistered.
const QZPLUGINNODE* QzPlugIn_FindNode(const CLSID& id);
// The registered classes in registration order: the count, and the node at
// an index (null outside). Nodes stay valid until their class is unregistered.
int QzPlugIn_GetNodeCount();
const QZPLUGINNODE* QzPlugIn_GetNodeAt(int index);
// Replaces a class's capability bits; E_INVALIDARG for a class not registered.
HRESULT QzPlugIn_UpdateFlags(const CLSID& id, uint32_t capabilities);
// Renames a class (cut to 127 characters); E_INVALIDARG for a class not
// registered or an empty name.
HRESULT QzPlugIn_Rename(const CLSID& id, const wchar_t* name);
// The property page of the plug-ins with parameters (every plug-in of ours
// with parameters names it from ISpecifyPropertyPages); the user interface
// registers its maker with QzPlugIn_RegisterObjectClass.
extern const CLSID CLSID_QzAudioParamPage;
// Makes an object of a class that is no plug-in (a property page); the
// interface asked for, or a failure.
typedef HRESULT (*QzPlugInObjectFactory)(const IID& iid, void** out);
HRESULT QzPlugIn_RegisterObjectClass(const CLSID& id, QzPlugInObjectFactory factory);
// The property pages a class's plug-ins name, in their order, in place of the
// parameter page (none: the plug-ins offer no page); null pages forgets them.
HRESULT QzPlugIn_SetClassPages(const CLSID& id, const CLSID* pages, int count);
// Creates a plug-in of a registered class (or an object of a registered
// object class); REGDB_E_CLASSNOTREG for others.
HRESULT QzPlugIn_CoCreateInstance(const CLSID& id, IUnknown* outer, DWORD context, const IID& iid, void** out);
// Live plug-in instances (leak checks).
LONG QzPlugIn_InstanceCount();
