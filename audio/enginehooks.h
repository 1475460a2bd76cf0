// The audio engine's hooks that the audio properties carry for the kernel mixer.
#pragma once

#include <windows.h>

typedef HRESULT (*AudioEngineHookProc)(void* context, void* data);

struct AudioEngineHookPair {
  AudioEngineHookProc proc;
  void* context;
};

// Four callback and context pairs and one callback.
struct AudioProps_EngineHooks {
  AudioEngineHookPair pairs[4];
  AudioEngineHookProc last;
};

// The hooks the engine installs: the first two pairs and the last callback.
const AudioProps_EngineHooks& AudioEngine_DefaultHooks();
