// The platform's light or dark appearance, and its changes.
#pragma once

#include <QObject>

namespace pantrelo {

class PlatformBrightness : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    [[nodiscard]] virtual bool isDark() const = 0;

signals:
    // Emitted only when the appearance actually turned.
    void brightnessChanged();
};

// Qt 6.4 has no colour-scheme query: the brightness is read from the platform palette (and,
// on Windows, the "apps use light theme" setting), and re-read when either changes.
class SystemBrightness final : public PlatformBrightness {
    Q_OBJECT

public:
    explicit SystemBrightness(QObject* parent = nullptr);
    [[nodiscard]] bool isDark() const override { return m_dark; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    [[nodiscard]] static bool readDark();
    void refresh();

    bool m_dark;
};

// A brightness that whoever holds it sets: for tests, and for runs that must not depend on
// the desktop (screenshots, benchmarks).
class ManualBrightness final : public PlatformBrightness {
    Q_OBJECT
    Q_PROPERTY(bool dark READ isDark WRITE setDark NOTIFY brightnessChanged)

public:
    explicit ManualBrightness(bool dark = false, QObject* parent = nullptr)
        : PlatformBrightness(parent), m_dark(dark) {}
    [[nodiscard]] bool isDark() const override { return m_dark; }
    void setDark(bool dark) {
        if (dark == m_dark) return;
        m_dark = dark;
        emit brightnessChanged();
    }

private:
    bool m_dark;
};

}  // namespace pantrelo
