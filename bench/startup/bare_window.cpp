// The floor of the start-up benchmark: a bare Qt Quick window with the application's style
// and size and nothing else, reporting its first frame the same way the application does.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include "app/application.h"
#include "app/command_line.h"
#include "app/launch_driver.h"

using namespace pantrelo;

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    configureApplication(app);
    const CommandLine command = CommandLine::parse(QGuiApplication::arguments());
    if (command.action != CommandLine::Action::Window) return command.runWithoutWindow({});
    const LaunchOptions& options = command.launch;
    QQmlApplicationEngine engine;
    engine.loadData(R"(
        import QtQuick
        import QtQuick.Controls
        import QtQuick.Controls.Material
        ApplicationWindow {
            title: "bare"
            width: 1100
            height: 760
            Material.primary: "#ff4caf50"
            Label { anchors.centerIn: parent; text: "Pantrelo" }
        }
    )",
                    QUrl(QStringLiteral("file:bare_window.qml")));
    auto* window = engine.rootObjects().isEmpty()
                       ? nullptr
                       : qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    if (!window) return 1;
    LaunchDriver driver(*window, options);
    driver.show();
    return QGuiApplication::exec();
}
