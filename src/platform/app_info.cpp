#include "platform/app_info.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

namespace pantrelo {

void AppInfo::requestVersion() {
    QTimer::singleShot(0, this, [this] {
        const QString version = QCoreApplication::applicationVersion();
        if (!version.isEmpty()) emit versionAnswered(version);
    });
}

QByteArray userAgent() {
    return QByteArrayLiteral("Pantrelo/" PANTRELO_VERSION " (desktop grocery app)");
}

}  // namespace pantrelo
