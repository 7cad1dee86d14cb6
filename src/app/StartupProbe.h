#pragma once
// Start-up timing for the whole-process benchmark (bench/startup_bench.cpp). With
// VELMORA_STARTUP_PROBE=<file> set, moments of the start are appended to the file as lines
// "<mark> <CLOCK_MONOTONIC nanoseconds>", and the main window is closed (the ordinary quit) once
// the last one is in:
//   window   the main window is built (not shown yet)
//   painted  the event that first painted the main window has been handled (painted and flushed)
//   pv       the analysis has its first engine line; only with VELMORA_STARTUP_PROBE_ANALYSIS=1,
//            which presses the analysis pane's Go once the window has painted and the engine
//            registry has loaded
//   error <text>  instead of a mark that cannot come; the window is closed at once
// Without the variable nothing is attached.

class QWidget;

namespace velmora::StartupProbe {

void attachFromEnvironment(QWidget& mainWindow);

} // namespace velmora::StartupProbe
