#include "map/stores/store_hours.h"

#include "records/box_names.h"
#include "storage/varn.h"

// The box opens as every model's does, but with no status to tell: the hours are a cache
// that every answer fills again, so without the box this session's answers still show them.

namespace pantrelo {

StoreHours::StoreHours(varn::BoxStore& store, QObject* parent)
    : ObservableModel(parent), m_opener(nullptr, {}) {
    m_opener.open(store, pantrelo::box_names::kStoreHours,
                  [this](std::shared_ptr<varn::BoxBase> box) { onBoxOpened(std::move(box)); });
}

void StoreHours::onBoxOpened(std::shared_ptr<varn::BoxBase> box) {
    m_box = std::move(box);
    for (const auto& [key, value] : m_box->entries()) {
        if (!key.isText() || !value.isText()) continue;
        const std::string id(key.asText());
        // What an answer brought meanwhile is newer than what the box holds.
        m_hours.try_emplace(
            id, QString::fromUtf8(value.asText().data(), qsizetype(value.asText().size())));
    }
    write(std::exchange(m_pending, {}));
    emit changed();
}

StoreHours::~StoreHours() = default;

void StoreHours::remember(const std::vector<std::string>& ids,
                          const std::vector<std::pair<std::string, QString>>& hours) {
    std::vector<std::pair<std::string, QString>> changes;
    std::unordered_map<std::string, QString> given;
    for (const auto& [id, text] : hours) given[id] = text;
    for (const std::string& id : ids) {
        const auto in = given.find(id);
        const QString text = in == given.end() ? QString() : in->second;
        const auto held = m_hours.find(id);
        if (held == m_hours.end() ? text.isEmpty() : held->second == text) continue;
        if (text.isEmpty())
            m_hours.erase(held);
        else
            m_hours[id] = text;
        changes.emplace_back(id, text);
    }
    if (changes.empty()) return;
    if (m_box)
        write(changes);
    else
        m_pending.insert(m_pending.end(), changes.begin(), changes.end());
    emit changed();
}

void StoreHours::write(const std::vector<std::pair<std::string, QString>>& changes) {
    if (!m_box || changes.empty()) return;
    std::vector<varn::Frame> frames;
    frames.reserve(changes.size());
    for (const auto& [id, text] : changes) {
        if (text.isEmpty())
            frames.push_back(varn::Frame::deletion(varn::Key(id)));
        else
            frames.push_back(varn::Frame::put(varn::Key(id), varn::Value(text.toStdString())));
    }
    // A failed write reaches the store's handler of unobserved failures, which tells the
    // user; the hours stay in memory for this session.
    try {
        (void)m_box->writeFrames(std::move(frames));
    } catch (const std::exception&) {
    }
}

}  // namespace pantrelo
