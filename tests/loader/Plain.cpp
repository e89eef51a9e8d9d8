// A program that imports only what Windows 95 exports; its build asks the
// loader for a newer Windows in the PE header.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return GetVersion() == 0; }
