#include "map/position/chosen_place_model.h"

#include <cmath>

#include "core/logging.h"
#include "records/box_names.h"
#include "records/coordinates.h"
#include "storage/frame.h"
#include "storage/varn.h"

namespace pantrelo {

namespace {
const varn::Key kName("name");
const varn::Key kLatitude("latitude");
const varn::Key kLongitude("longitude");
}  // namespace

ChosenPlaceModel::ChosenPlaceModel(varn::BoxStore& store, SaveStatus* saveStatus, QObject* parent)
    : ObservableModel(parent), m_saver(saveStatus, [this] { return entries(); }) {
    // A box that cannot be opened leaves the device's position in use; a choice is kept in
    // memory and written once a retry opens the box.
    m_saver.open(
        store, pantrelo::box_names::kChosenPlace,
        [this](std::shared_ptr<varn::BoxBase> box) { onBoxOpened(std::move(box)); },
        [this] {
            m_loaded = true;
            emit changed();
        });
}

void ChosenPlaceModel::onBoxOpened(std::shared_ptr<varn::BoxBase> box) {
    m_box = std::move(box);
    m_saver.setBox(m_box);
    const auto name = m_box->get(kName);
    const auto lat = m_box->get(kLatitude);
    const auto lng = m_box->get(kLongitude);
    // A place off the globe (a damaged box, an old backup) is not used: the map and the
    // search would size their work from it.
    if (!m_hasPlace && name && lat && lng && name->kind() == varn::Kind::Text &&
        lat->kind() == varn::Kind::Double && lng->kind() == varn::Kind::Double &&
        pantrelo::isValidCoordinate(lat->asDouble(), lng->asDouble())) {
        m_hasPlace = true;
        m_name = QString::fromStdString(std::string(name->asText()));
        m_latitude = lat->asDouble();
        m_longitude = lng->asDouble();
    }
    m_loaded = true;
    emit changed();
}

ChosenPlaceModel::~ChosenPlaceModel() {
    (void)dispose();
}

varn::Future<void> ChosenPlaceModel::dispose() {
    if (!m_box || !m_box->isOpen()) {
        // An opening still under way finds its model gone.
        m_saver.detach();
        return varn::Future<void>::ready();
    }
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
        qCWarning(lcPlaces,
                  "ChosenPlaceModel: a place outside the globe's coordinates was not chosen");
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

}  // namespace pantrelo
