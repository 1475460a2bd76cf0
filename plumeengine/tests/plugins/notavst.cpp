// A module in the tests' VST folder that is no VST effect: it has no entry
// point, only a function of its own.
extern "C" __declspec(dllexport) int TavroNotAnEffect() { return 0; }
