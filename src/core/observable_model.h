// A model the screens observe. It notifies through changed(), and counts its notifications
// in `revision`, so that a binding that reads the model through a function renders again
// when the model notifies, as one that reads its properties does.
#pragma once

#include <QObject>

namespace pantrelo {

class ObservableModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(int revision READ revision NOTIFY changed)

public:
    explicit ObservableModel(QObject* parent = nullptr);

    [[nodiscard]] int revision() const { return m_revision; }

signals:
    void changed();

private:
    int m_revision = 0;
};

}  // namespace pantrelo
