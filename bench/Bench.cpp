// bench DEMO FLOOR TEXTBOX SECONDS [GOAL]: starts the demo, the empty window
// and the text-box floor (the window with a text box like the demo's, which
// makes the demo's Windows calls and puts its 31 lines in at once) in turn,
// round after round for about SECONDS and on until the goal is decided (for at
// most three times as long), and times each from launch until its window is
// visible (with all 31 lines, where there is a text box); prints each round, the
// median ratios with their 95% confidence intervals, and whether the demo stays
// within GOAL (1.05) times the text-box floor: met, NOT met, or not decided.
// bench --phases DEMO-PHASES ROUNDS: the table of the demo's start-up phases,
// from the stamps of the build made for it.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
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

// Seconds from launch to the window being there as a user would see it; the counter's values at
// launch and then through each pointer that is not null.
double TimeToWindow(const std::wstring& exe, bool withReport, LONGLONG* launched = nullptr,
                    LONGLONG* seen = nullptr) {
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
  if (launched != nullptr) *launched = start.QuadPart;
  if (seen != nullptr) *seen = end.QuadPart;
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

// The goal's verdict on an interval: met only when all of it is within the goal, NOT met only
// when all of it is beyond.
const char* Verdict(const Interval& interval, double goal) {
  if (interval.high <= goal) return "met";
  if (interval.low > goal) return "NOT met";
  return "not decided";
}

// The phases of the start-up, from the stamps of ZorvikDemoPhases (bench/PhasesMain.cpp).
enum Phase { kModules, kRunTime, kWindow, kQuestions, kReport, kPaint, kSeen, kTotal, kPhases };
const char* const kPhaseNames[kPhases] = {
    "loading the modules (launch to the entry point)",
    "the run-time's start-up (entry to WinMain)",
    "the window and the text box (the form, the control, the text put in, ShowWindow)",
    "the questions (every call through the seam)",
    "the report's text (FormCreate's lines, but the questions)",
    "the first paint (UpdateWindow)",
    "until the benchmark sees it (the message loop's first answer)",
    "in all, launch to the window seen",
};

// One round's phases in milliseconds from the stamps file, or false where it cannot be read.
bool ReadPhases(const wchar_t* file, LONGLONG launched, LONGLONG seen, double (&phases)[kPhases]) {
  std::FILE* in = _wfopen(file, L"r");
  if (in == nullptr) return false;
  char name[32];
  long long counter = 0;
  long long asked = 0;
  std::map<std::string, std::pair<double, double>> stamps;
  while (std::fscanf(in, "%31s %lld %lld", name, &counter, &asked) == 3) {
    stamps[name] = {static_cast<double>(counter), static_cast<double>(asked)};
  }
  std::fclose(in);
  for (const char* needed : {"entry", "winmain", "form-create", "report-written", "shown",
                             "painted", "questions", "frequency"}) {
    if (stamps.count(needed) == 0) return false;
  }
  const double ms = 1000.0 / stamps["frequency"].first;
  const auto at = [&](const char* mark) { return stamps[mark].first; };
  const auto asking = [&](const char* mark) { return stamps[mark].second; };
  phases[kModules] = (at("entry") - static_cast<double>(launched)) * ms;
  phases[kRunTime] = (at("winmain") - at("entry") - asking("winmain")) * ms;
  phases[kWindow] =
      (at("form-create") - at("winmain") - (asking("form-create") - asking("winmain")) +
       at("shown") - at("report-written") - (asking("shown") - asking("report-written"))) *
      ms;
  phases[kQuestions] = stamps["questions"].second * ms;
  phases[kReport] = (at("report-written") - at("form-create") -
                     (asking("report-written") - asking("form-create"))) *
                    ms;
  phases[kPaint] = (at("painted") - at("shown") - (asking("painted") - asking("shown"))) * ms;
  phases[kSeen] = (static_cast<double>(seen) - at("painted")) * ms;
  phases[kTotal] = (static_cast<double>(seen - launched)) * ms;
  return true;
}

// bench --phases DEMO-PHASES ROUNDS: the table of the start-up's phases over that many rounds.
int Phases(const std::wstring& exe, int rounds) {
  wchar_t folder[MAX_PATH];
  const DWORD length = GetTempPathW(MAX_PATH, folder);
  if (length == 0 || length >= MAX_PATH - 20) return 1;
  const std::wstring file = std::wstring(folder) + L"zorvik-phases.txt";
  SetEnvironmentVariableW(L"ZORVIK_PHASES_FILE", file.c_str());
  for (int i = 0; i < 3; ++i) TimeToWindow(exe, true);  // warm the file cache and the desktop
  std::vector<double> values[kPhases];
  for (int i = 0; i < rounds; ++i) {
    DeleteFileW(file.c_str());
    LONGLONG launched = 0;
    LONGLONG seen = 0;
    double phases[kPhases];
    if (TimeToWindow(exe, true, &launched, &seen) < 0 ||
        !ReadPhases(file.c_str(), launched, seen, phases)) {
      std::fprintf(stderr, "bench: no stamps in round %d\n", i + 1);
      continue;
    }
    for (int phase = 0; phase < kPhases; ++phase) values[phase].push_back(phases[phase]);
  }
  DeleteFileW(file.c_str());
  if (values[kTotal].size() < 6) {
    std::fputs("bench: too few rounds with stamps for a table\n", stderr);
    return 1;
  }
  const double total = Median(values[kTotal]);
  std::printf(
      "the start-up's phases, in ZorvikDemoPhases over %zu rounds (median ms, 95%% "
      "interval, share of the median in all):\n",
      values[kTotal].size());
  for (int phase = 0; phase < kPhases; ++phase) {
    const Interval interval = MedianInterval(values[phase]);
    std::printf("  %-82s %7.2f  %7.2f to %7.2f  %5.1f%%\n", kPhaseNames[phase],
                Median(values[phase]), interval.low, interval.high,
                100 * Median(values[phase]) / total);
  }
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 4 && std::wstring(argv[1]) == L"--phases") {
    return Phases(argv[2], std::max(6, _wtoi(argv[3])));
  }
  if (argc < 5) {
    std::fputs(
        "usage: bench DEMO FLOOR TEXTBOX SECONDS [GOAL] | bench --phases DEMO-PHASES "
        "ROUNDS\n",
        stderr);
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
  Ratios textBoxToFloor{"the text box floor to the empty window", {}};
  Ratios demoToTextBox{"the demo to the text box floor", {}};
  LARGE_INTEGER start, now;
  QueryPerformanceCounter(&start);
  // Whole rounds until the time is spent (and never fewer than 15), then on until the goal is
  // decided, for at most as long again twice.
  int missedInARow = 0;
  for (int i = 0;; ++i) {
    QueryPerformanceCounter(&now);
    const double spent = Seconds(start, now) * (i + 1) / std::max(i, 1);
    if (i >= 15 && spent > budget &&
        (spent > 3 * budget ||
         std::string(Verdict(MedianInterval(demoToTextBox.values), goal)) != "not decided")) {
      break;
    }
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
        "round %d: demo %.1f ms, empty window %.1f ms, text box floor %.1f ms; demo / text box "
        "%.3f\n",
        i + 1, demo * 1000, floor * 1000, textBox * 1000, demo / textBox);
  }
  std::printf("%zu rounds\n", demoToTextBox.values.size());
  PrintMedian(demoToFloor);
  PrintMedian(textBoxToFloor);
  PrintMedian(demoToTextBox);
  const Interval own = MedianInterval(demoToTextBox.values);
  std::printf("goal, demo / text box floor at most %.2f: %s (interval %.3f to %.3f)\n", goal,
              Verdict(own, goal), own.low, own.high);
  return 0;
}
