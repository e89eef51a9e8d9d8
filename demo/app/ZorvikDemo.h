#pragma once

struct HINSTANCE__;

// The program's main block, for the program and its test variants alike.
int RunZorvikDemo(HINSTANCE__* instance, int showCommand);
