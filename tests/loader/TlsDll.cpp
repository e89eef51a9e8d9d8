// A DLL as MinGW builds it by default: its start-up code brings a TLS
// directory, which the loader check must refuse in a DLL.
extern "C" __declspec(dllexport) int Answer() { return 42; }
