// bench DEMO FLOOR TEXTBOX PAIRS: starts the demo, the empty window and the
// window with only a text box in turn, and times each from launch until its
// window is visible (with all 31 lines, where there is a text box); prints
// each round and the median ratios to the empty window.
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

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 5) {
    std::fputs("usage: bench DEMO FLOOR TEXTBOX PAIRS\n", stderr);
    return 2;
  }
  const int pairs = std::max(1, _wtoi(argv[4]));
  for (int i = 0; i < 3; ++i) {  // warm the file cache and the desktop
    TimeToWindow(argv[1], true);
    TimeToWindow(argv[2], false);
    TimeToWindow(argv[3], true);
  }
  std::vector<double> demoRatios, textBoxRatios, ownWorkRatios;
  for (int i = 0; i < pairs; ++i) {
    // Every other round in the reverse order, so that no program always
    // follows the same one.
    double demo, floor, textBox;
    if (i % 2 == 0) {
      demo = TimeToWindow(argv[1], true);
      floor = TimeToWindow(argv[2], false);
      textBox = TimeToWindow(argv[3], true);
    } else {
      textBox = TimeToWindow(argv[3], true);
      floor = TimeToWindow(argv[2], false);
      demo = TimeToWindow(argv[1], true);
    }
    if (demo < 0 || floor < 0 || textBox < 0) {
      std::fputs("bench: a window did not show\n", stderr);
      return 1;
    }
    demoRatios.push_back(demo / floor);
    textBoxRatios.push_back(textBox / floor);
    ownWorkRatios.push_back(demo / textBox);
    std::printf("pair %d: demo %.1f ms, empty window %.1f ms, ratio %.3f; text box only %.1f ms\n",
                i + 1, demo * 1000, floor * 1000, demo / floor, textBox * 1000);
  }
  std::printf("median ratio of %zu pairs: %.3f\n", demoRatios.size(), Median(demoRatios));
  std::printf("median ratio of the text box only to the empty window: %.3f\n",
              Median(textBoxRatios));
  std::printf("median ratio of the demo to the text box only: %.3f\n", Median(ownWorkRatios));
  return 0;
}
