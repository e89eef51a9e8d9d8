#include "app/ZorvikDemo.h"

#include <exception>

#include "FmDemo/FmDemo.h"
#include "app/Phases.h"
#include "rtl/Forms.h"

int RunZorvikDemo(HINSTANCE__* instance, int showCommand) {
  // The units' start-up (the base version values, then UOSInfo's) has run
  // before WinMain.
  PhaseMark(pmWinMain);
  try {
    rtl::TApplication application(instance);
    application.Initialize();
    application.SetTitle("Zorvik Demo");
    application.CreateForm<TForm1>();
    application.Run(showCommand);
  } catch (const std::exception& error) {
    // Only the framework itself can fail here (no window, no memory).
    rtl::ShowErrorBox("Zorvik Demo", error.what());
    return 1;
  }
  return 0;
}
