/*
 * Passes the process's instance and show command to RunZorvikDemo and returns its result as the
 * exit code.
 */
#include <windows.h>

#include "app/ZorvikDemo.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
  return RunZorvikDemo(instance, showCommand);
}
