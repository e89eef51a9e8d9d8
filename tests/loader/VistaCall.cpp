// A program that the loader check must refuse: it calls a function that
// kernel32.dll first exports in Windows Vista.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  return static_cast<int>(GetTickCount64() & 1);
}
