// bench DEMO FLOOR TEXTBOX SECONDS [GOAL]: starts the demo, the empty window
// and the window with only a text box in turn, round after round for about
// SECONDS, and times each from launch until its window is visible (with all 31
// lines, where there is a text box); prints each round, the median ratios with
// their 95% confidence intervals, and whether the demo stays within GOAL
// (1.05) times the text box only: met, NOT met, or not decided.
#include <windows.h>

#include <algorithm>
#include <cmath>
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

// The distribution-free 95% confidence interval of the median: the k-th
// smallest and k-th largest of n rounds, for the largest k whose chance that
// fewer than k rounds fall below the median, P(Binomial(n, 1/2) < k), is at
// most 2.5%. {0, 0} when there are too few rounds for one (n < 6).
struct Interval {
  double low = 0, high = 0;
};
Interval MedianInterval(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  double below = std::pow(0.5, static_cast<double>(n));  // P(X < 1)
  double term = below;                                   // P(X = k - 1)
  std::size_t k = 0;
  for (std::size_t j = 1; j <= n / 2 && below <= 0.025; ++j) {
    k = j;
    term *= static_cast<double>(n - (j - 1)) / static_cast<double>(j);  // P(X = j)
    below += term;                                                      // P(X < j + 1)
  }
  if (k == 0) return {};
  return {values[k - 1], values[n - k]};
}

struct Ratios {
  const char* what;
  std::vector<double> values;
};

void PrintMedian(const Ratios& ratios) {
  const Interval interval = MedianInterval(ratios.values);
  std::printf("median ratio of %s: %.3f, 95%% interval %.3f to %.3f\n", ratios.what,
              Median(ratios.values), interval.low, interval.high);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 5) {
    std::fputs("usage: bench DEMO FLOOR TEXTBOX SECONDS [GOAL]\n", stderr);
    return 2;
  }
  const double budget = std::max(1.0, _wtof(argv[4]));
  const double goal = argc > 5 ? _wtof(argv[5]) : 1.05;
  for (int i = 0; i < 3; ++i) {  // warm the file cache and the desktop
    TimeToWindow(argv[1], true);
    TimeToWindow(argv[2], false);
    TimeToWindow(argv[3], true);
  }
  Ratios demoToFloor{"the demo to the empty window", {}};
  Ratios textBoxToFloor{"the text box only to the empty window", {}};
  Ratios demoToTextBox{"the demo to the text box only", {}};
  LARGE_INTEGER start, now;
  QueryPerformanceCounter(&start);
  // Whole rounds until the time is spent (and never fewer than 15).
  int missedInARow = 0;
  for (int i = 0;; ++i) {
    QueryPerformanceCounter(&now);
    if (i >= 15 && Seconds(start, now) * (i + 1) / i > budget) break;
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
    // Wine has, rarely, failed to start a process at all: such a round times
    // nothing and is left out. Twice in a row is no accident.
    if (demo < 0 || floor < 0 || textBox < 0) {
      std::fprintf(stderr, "bench: a window did not show in round %d%s\n", i + 1,
                   ++missedInARow == 2 ? ", twice in a row" : "; the round is left out");
      if (missedInARow == 2) return 1;
      continue;
    }
    missedInARow = 0;
    demoToFloor.values.push_back(demo / floor);
    textBoxToFloor.values.push_back(textBox / floor);
    demoToTextBox.values.push_back(demo / textBox);
    std::printf(
        "round %d: demo %.1f ms, empty window %.1f ms, text box only %.1f ms; demo / text box "
        "%.3f\n",
        i + 1, demo * 1000, floor * 1000, textBox * 1000, demo / textBox);
  }
  std::printf("%zu rounds\n", demoToTextBox.values.size());
  PrintMedian(demoToFloor);
  PrintMedian(textBoxToFloor);
  PrintMedian(demoToTextBox);
  // The goal is met only when the whole interval is within it, missed only
  // when the whole interval is beyond it.
  const Interval own = MedianInterval(demoToTextBox.values);
  if (own.high <= goal) {
    std::printf("goal, demo / text box only at most %.2f: met (interval %.3f to %.3f)\n", goal,
                own.low, own.high);
  } else if (own.low > goal) {
    std::printf("goal, demo / text box only at most %.2f: NOT met (interval %.3f to %.3f)\n", goal,
                own.low, own.high);
  } else {
    std::printf("goal, demo / text box only at most %.2f: not decided (interval %.3f to %.3f)\n",
                goal, own.low, own.high);
  }
  return 0;
}
