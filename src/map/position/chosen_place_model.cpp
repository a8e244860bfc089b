#include "map/position/chosen_place_model.h"

#include <cmath>

#include "records/box_names.h"
#include "records/coordinates.h"
#include "storage/frame.h"
#include "storage/varn.h"

namespace {
const varn::Key kName("name");
const varn::Key kLatitude("latitude");
const varn::Key kLongitude("longitude");
}  // namespace

ChosenPlaceModel::ChosenPlaceModel(varn::BoxStore& store, SaveStatus* saveStatus, QObject* parent)
    : ObservableModel(parent), m_saver(saveStatus, [this] { return entries(); }) {
    openBox(store);
}

void ChosenPlaceModel::openBox(varn::BoxStore& store) {
    std::weak_ptr<bool> alive = m_alive;
    try {
        store.openBox(pantrelo::box_names::kChosenPlace)
            .then([this, alive, &store](const auto& future) {
                if (alive.expired()) return;
                // A box that cannot be opened leaves the device's position in use; a choice is
                // kept in memory and written once a retry opens the box.
                if (future.hasError()) {
                    m_saver.openFailed(pantrelo::box_names::kChosenPlace, future.error(),
                                       [this, alive, &store] {
                                           if (!alive.expired()) openBox(store);
                                       });
                } else {
                    m_box = future.get();
                    m_saver.setBox(m_box);
                    const auto name = m_box->get(kName);
                    const auto lat = m_box->get(kLatitude);
                    const auto lng = m_box->get(kLongitude);
                    // A place off the globe (a damaged box, an old backup) is not used: the
                    // map and the search would size their work from it.
                    if (!m_hasPlace && name && lat && lng && name->kind() == varn::Kind::Text &&
                        lat->kind() == varn::Kind::Double && lng->kind() == varn::Kind::Double &&
                        pantrelo::isValidCoordinate(lat->asDouble(), lng->asDouble())) {
                        m_hasPlace = true;
                        m_name = QString::fromStdString(std::string(name->asText()));
                        m_latitude = lat->asDouble();
                        m_longitude = lng->asDouble();
                    }
                }
                m_loaded = true;
                emit changed();
            });
    } catch (const std::exception&) {
        m_loaded = true;
        m_saver.openFailed(pantrelo::box_names::kChosenPlace, std::current_exception(), {});
    }
}

ChosenPlaceModel::~ChosenPlaceModel() {
    *m_alive = false;
    (void)dispose();
}

varn::Future<void> ChosenPlaceModel::dispose() {
    *m_alive = false;
    if (!m_box || !m_box->isOpen()) return varn::Future<void>::ready();
    m_saver.retry();
    m_saver.detach();
    return m_box->close();
}

BoxSaver::Entries ChosenPlaceModel::entries() const {
    BoxSaver::Entries out;
    if (!m_hasPlace) return out;
    out.emplace_back(kName, varn::Value(m_name.toStdString()));
    out.emplace_back(kLatitude, varn::Value(m_latitude));
    out.emplace_back(kLongitude, varn::Value(m_longitude));
    return out;
}

void ChosenPlaceModel::choose(const QString& name, double latitude, double longitude) {
    if (!pantrelo::isValidCoordinate(latitude, longitude)) {
        qWarning("ChosenPlaceModel: a place outside the globe's coordinates was not chosen");
        return;
    }
    m_hasPlace = true;
    m_name = name;
    m_latitude = latitude;
    m_longitude = longitude;
    m_saver.write([this](varn::BoxBase& box) {
        std::vector<varn::Frame> frames;
        for (auto& [key, value] : entries()) frames.push_back(varn::Frame::put(key, value));
        return box.writeFrames(std::move(frames));
    });
    emit changed();
}

void ChosenPlaceModel::clear() {
    if (!m_hasPlace) return;
    m_hasPlace = false;
    m_name.clear();
    m_latitude = m_longitude = 0;
    m_saver.write([](varn::BoxBase& box) {
        return box.writeFrames({varn::Frame::deletion(kName), varn::Frame::deletion(kLatitude),
                                varn::Frame::deletion(kLongitude)});
    });
    emit changed();
}
