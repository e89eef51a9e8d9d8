// bench DEMO FLOOR PAIRS: starts the demo and the empty window in turn and
// times each from launch until its window is visible (the demo's with its
// whole report in the text box); prints each pair and the median ratio.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/gui/Automation.h"

namespace {

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

int ReportLines(HWND main) {
  HWND memo = automation::FindChild(main, L"Edit");
  if (memo == nullptr) return 0;
  const std::wstring text = automation::WindowText(memo);
  return static_cast<int>(std::count(text.begin(), text.end(), L'\n'));
}

// Seconds from launch to the window being there as a user would see it.
double TimeToWindow(const std::wstring& exe, bool withReport) {
  LARGE_INTEGER start, end;
  QueryPerformanceCounter(&start);
  automation::Process process(exe, SW_SHOWNORMAL);
  HWND main = nullptr;
  const bool shown = automation::WaitUntil(
      [&] {
        // Visible and answering its messages (so painted), for both programs alike.
        main = automation::WaitForProcessWindow(process.Id(), L"TZorvikForm", nullptr, true, 0);
        return main != nullptr && automation::WindowText(main) == L"Zorvik Demo" &&
               (!withReport || ReportLines(main) == 31);
      },
      30000, 1);  // fine polling: the figures are tens of milliseconds
  QueryPerformanceCounter(&end);
  if (!shown) return -1;
  process.CloseAndWait(main);
  return Seconds(start, end);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 4) {
    std::fputs("usage: bench DEMO FLOOR PAIRS\n", stderr);
    return 2;
  }
  const int pairs = std::max(1, _wtoi(argv[3]));
  TimeToWindow(argv[1], true);  // warm the file cache and the desktop
  TimeToWindow(argv[2], false);
  std::vector<double> ratios;
  for (int i = 0; i < pairs; ++i) {
    const double demo = TimeToWindow(argv[1], true);
    const double floor = TimeToWindow(argv[2], false);
    if (demo < 0 || floor < 0) {
      std::fputs("bench: a window did not show\n", stderr);
      return 1;
    }
    ratios.push_back(demo / floor);
    std::printf("pair %d: demo %.1f ms, empty window %.1f ms, ratio %.3f\n", i + 1, demo * 1000,
                floor * 1000, demo / floor);
  }
  std::sort(ratios.begin(), ratios.end());
  const std::size_t n = ratios.size();
  const double median = n % 2 ? ratios[n / 2] : (ratios[n / 2 - 1] + ratios[n / 2]) / 2;
  std::printf("median ratio of %zu pairs: %.3f\n", n, median);
  return 0;
}
