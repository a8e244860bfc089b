// The position service on Qt Positioning: the platform's default source, or the "nmea"
// plug-in reading a recorded file when PANTRELO_NMEA_FILE names one (demos, machines
// without a receiver), or none at all when PANTRELO_POSITION is "none".
//
// Qt 6.4 has no permission API, so the adapter maps what a source reports onto the
// permission states:
//   - no source at all, or a source whose error is ClosedError  -> location service off;
//   - a source whose error is AccessError                        -> denied forever (Qt cannot
//     ask again, so the user must restore it in the system settings);
//   - anything else                                              -> granted while in use.
// A request for permission therefore answers the same state as the check.
#pragma once

#include <QGeoPositionInfoSource>
#include <QPointer>

#include "platform/position_service.h"

namespace pantrelo {

class QtPositionService : public PositionService {
    Q_OBJECT

public:
    static constexpr const char* kNmeaFileVariable = "PANTRELO_NMEA_FILE";
    // "none": behave as a machine without any position source (demos of that state).
    static constexpr const char* kPositionVariable = "PANTRELO_POSITION";

    explicit QtPositionService(QObject* parent = nullptr);

    void isLocationServiceEnabled(std::function<void(bool)> answer) override;
    void checkPermission(std::function<void(Permission)> answer) override;
    void requestPermission(std::function<void(Permission)> answer) override;
    void getCurrentPosition(std::function<void(std::optional<QGeoCoordinate>)> answer) override;
    [[nodiscard]] QGeoPositionInfoSource* createLiveSource(QObject* parent) override;

private:
    // A new source as the application uses it (the recording when configured); nullptr when
    // the platform has none.
    [[nodiscard]] static QGeoPositionInfoSource* createSource(QObject* parent);
    // The source of the one-shot answers, made on the first question: the application makes
    // this service at start, and a platform's source may be slow to make.
    QGeoPositionInfoSource* source();
    [[nodiscard]] Permission currentPermission();

    bool m_sourceMade = false;
    QPointer<QGeoPositionInfoSource> m_source;
};

}  // namespace pantrelo
