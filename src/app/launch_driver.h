// The window's command-line options, for the tools that start the application without a
// person at the keyboard (the screenshot script, the start-up benchmark), and the driver
// that carries them out once the root window exists. The command line is read in
// app/command_line.h.
#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <optional>

class QQuickWindow;

namespace pantrelo {

struct LaunchOptions {
    QString screenshotPath;            // --screenshot FILE: save the window and quit
    QSize size;                        // --size WxH: logical size of the window
    int section = -1;                  // --section 0|1|2: the section shown
    std::optional<bool> dark;          // --brightness light|dark: the platform's brightness
    bool openSettings = false;         // --settings: open the settings page or side sheet
    bool exitAfterFirstFrame = false;  // --exit-after-first-frame: print figures and quit
    int settleMs = 900;                // --settle MS: wait for animations before a screenshot
    int storesTab = -1;                // --stores-tab 0|1|2: the stores section's tab
    bool storeDetails = false;         // --store-details: the first store's details page
};

class LaunchDriver : public QObject {
    Q_OBJECT

public:
    // `exitCode` is the status the screenshot run ends with.
    LaunchDriver(QQuickWindow& window, LaunchOptions options, int exitCode = 0,
                 QObject* parent = nullptr);

    // Whether the window comes back with the geometry it was left with, and keeps it.
    void setKeepsGeometry(bool keeps) { m_keepsGeometry = keeps; }
    // Applies the options that must come before the window is shown, then shows it.
    void show();

private:
    void onFirstFrame();
    // Shows the stores' tab and details asked for, once the stores have come.
    void driveStores(int attempts);
    void grab();

    QPointer<QQuickWindow> m_window;
    LaunchOptions m_options;
    int m_exitCode;
    bool m_keepsGeometry = true;
};

}  // namespace pantrelo
