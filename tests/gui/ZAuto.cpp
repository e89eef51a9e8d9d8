// zauto PROGRAM: starts the program and waits for its window (pressing OK on
// an error box that comes first, and saying its text on stderr); prints the
// window's rectangle on the screen as "X Y WIDTH HEIGHT", then the text of its
// text box; waits for a line on standard input (time for a screenshot), then
// closes the window. The text ends with a line "--end--". Exit code 0 when the window showed and
// the program ended. With ZAUTO_PID=1 in the environment it also says the
// program's process id on stderr.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/gui/Automation.h"

int wmain(int argc, wchar_t** argv) {
  SetProcessDPIAware();
  _setmode(_fileno(stdout), _O_BINARY);  // the text's CR LF pass unchanged
  if (argc < 2) {
    std::fputs("usage: zauto PROGRAM\n", stderr);
    return 2;
  }
  automation::Process process(argv[1], SW_SHOWNORMAL);
  if (!process.Started()) {
    std::fputs("zauto: the program did not start\n", stderr);
    return 1;
  }
  // For a trace of the program: the Wine process id its lines carry.
  const char* sayPid = std::getenv("ZAUTO_PID");
  if (sayPid != nullptr && sayPid[0] == '1') {
    std::fprintf(stderr, "zauto: program pid %04lx\n", process.Id());
  }
  // An error box comes before the window: say what it says, then press OK.
  HWND main = nullptr;
  automation::WaitUntil([&] {
    if (HWND box = automation::WaitForProcessWindow(process.Id(), L"#32770", nullptr, true, 0)) {
      const std::string message = automation::ToUtf8(automation::MessageBoxText(box));
      std::fprintf(stderr, "error box: %s\n", message.c_str());
      automation::PressOk(box);
    }
    main = automation::WaitForProcessWindow(process.Id(), L"TZorvikForm", nullptr, true, 0);
    return main != nullptr;
  });
  if (main == nullptr) {
    std::fputs("zauto: no window showed\n", stderr);
    return 1;
  }
  RedrawWindow(main, nullptr, nullptr,
               RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
  RECT r;
  GetWindowRect(main, &r);
  std::printf("%ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
  const std::string text =
      automation::ToUtf8(automation::WindowText(automation::FindChild(main, L"Edit")));
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputs("--end--\n", stdout);
  std::fflush(stdout);
  char line[16];
  std::fgets(line, sizeof line, stdin);
  return process.CloseAndWait(main) ? 0 : 1;
}
