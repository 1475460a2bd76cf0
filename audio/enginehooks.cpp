#include "audio/enginehooks.h"

namespace {

// The engine's mixer callbacks; the engine answers them once it runs.
HRESULT MixNodeHook(void* /*context*/, void* /*data*/) { return S_OK; }
HRESULT MeterHook(void* /*context*/, void* /*data*/) { return S_OK; }
HRESULT PositionHook(void* /*context*/, void* /*data*/) { return S_OK; }

const AudioProps_EngineHooks kDefaultHooks = {
    {{MixNodeHook, nullptr}, {MeterHook, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}}, PositionHook};

}  // namespace

const AudioProps_EngineHooks& AudioEngineCore_DefaultHooks() { return kDefaultHooks; }
