// The built application run as a command, with `root` as its home directory and without any
// window system: its exit status and what it wrote. The test defines PANTRELO_BINARY.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QtGlobal>

struct Run {
    int exitCode;
    QString out;
    QString err;
};

inline Run runPantrelo(const QString& root, const QStringList& arguments) {
    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", root);
    env.insert("XDG_CONFIG_HOME", root + "/.config");
    env.insert("XDG_CACHE_HOME", root + "/.cache");
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");  // no window system is needed at all
    app.setProcessEnvironment(env);
    app.start(PANTRELO_BINARY, arguments);
    if (!app.waitForFinished(60000)) qFatal("pantrelo did not finish");
    return {app.exitStatus() == QProcess::NormalExit ? app.exitCode() : -1,
            QString::fromUtf8(app.readAllStandardOutput()),
            QString::fromUtf8(app.readAllStandardError())};
}
