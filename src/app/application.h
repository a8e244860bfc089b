// Process-wide set-up shared by the application, its screen tests and the bare-window
// benchmark, and the start-up failure report.
#pragma once

class QGuiApplication;

namespace pantrelo {

struct LaunchOptions;
struct StartupFailure;

// Names and version, the US English locale of the toolkit's own texts, and the Material
// style of the controls.
void configureApplication(QGuiApplication& app);

// Writes the reason on stderr and shows a short modal message until the user closes it;
// returns the non-zero exit status of the failed start.
[[nodiscard]] int reportStartupFailure(const StartupFailure& failure, const LaunchOptions& options);

}  // namespace pantrelo
