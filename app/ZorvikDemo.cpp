#include "app/ZorvikDemo.h"

#include <exception>

#include "FmDemo/FmDemo.h"
#include "UOSInfo/UOSInfo.h"
#include "rtl/Forms.h"
#include "rtl/SysUtils.h"

int RunZorvikDemo(HINSTANCE__* instance, int showCommand) {
  // Unit start-up, in order: the library (base version values), then UOSInfo.
  rtl::StartUp();
  UOSInfo::StartUp();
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
