#pragma once
// The start-up probe: when FYRNEL_STARTUP_PROBE is set, the application
// prints one line on standard output once its window has been painted for
// the first time:
//   first-paint <seconds>
// where <seconds> is CLOCK_MONOTONIC (the same clock in every process of the
// machine), so that a launcher can tell how long the window took to appear
// (bench/ui/StartupBench.cpp). Main thread only.
class QWidget;

namespace shell {

// Whether the environment asks for the probe.
bool startupProbeWanted();

// Watches `window` for its first paint and prints the line then (once).
void watchFirstPaint(QWidget* window);

}  // namespace shell
