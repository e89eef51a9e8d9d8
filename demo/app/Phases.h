// The start-up's marks for the benchmark's table of phases: the build made for it
// (ZorvikDemoPhases, with ZORVIK_PHASES) stamps each; the program that ships has none.
#pragma once

enum TPhaseMark : int {
  pmWinMain,        // the run-time is up and WinMain runs
  pmFormCreate,     // the window and its text box are made, FormCreate begins
  pmReportWritten,  // FormCreate has written the report
  pmShown,          // ShowWindow is done
  pmPainted,        // UpdateWindow is done: the first paint
  pmMarkCount,
};

#ifdef ZORVIK_PHASES
// Stamps the mark with the performance counter and the questions' time so far.
void PhaseMark(TPhaseMark mark);
#else
inline void PhaseMark(TPhaseMark) {}
#endif
