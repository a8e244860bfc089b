#include "list/section_memory.h"

#include "records/box_names.h"

namespace pantrelo {

using pantrelo::products::kSectionCount;
using pantrelo::products::sectionFromInt;

SectionMemory::SectionMemory(varn::BoxStore& store, SaveStatus* saveStatus, QObject* parent)
    : QObject(parent), m_saver(saveStatus, [this] { return entries(); }) {
    updatePositions();
    open(store);
}

SectionMemory::~SectionMemory() {
    dispose();
}

void SectionMemory::dispose() {
    if (m_disposed) return;
    m_disposed = true;
    m_saver.retry();
    m_saver.detach();
    if (m_box) (void)m_box->close();
}

void SectionMemory::open(varn::BoxStore& store) {
    // Until the box opens the defaults hold; what the user changes is written once it does.
    m_saver.open(
        store, box_names::kProductSections,
        [this](std::shared_ptr<varn::BoxBase> box) {
            if (m_learned.empty()) readEntries(box);
            m_box = std::move(box);
            m_saver.setBox(m_box);
            m_loaded = true;
            emit changed();
        },
        [this] {
            m_loaded = true;
            emit changed();
        });
}

void SectionMemory::readEntries(const std::shared_ptr<varn::BoxBase>& box) {
    const std::string prefix = box_names::kLearnedSectionPrefix;
    m_learned.clear();
    for (std::size_t i = 0; i < box->length(); ++i) {
        const varn::Key key = box->keyAt(i);
        if (!key.isText()) continue;
        const std::string name(key.asText());
        const auto value = box->get(key);
        if (!value) continue;
        if (name.rfind(prefix, 0) == 0 && value->isInt()) {
            if (auto section = sectionFromInt(value->asInt()))
                m_learned[name.substr(prefix.size())] = *section;
        } else if (name == box_names::kGroupBySectionKey && value->kind() == varn::Kind::Bool) {
            m_grouped = value->asBool();
        } else if (name == box_names::kSectionOrderKey && value->kind() == varn::Kind::IntList) {
            const auto& stored = value->asIntList();
            Order order{};
            std::array<bool, kSectionCount> seen{};
            bool valid = stored.size() == static_cast<std::size_t>(kSectionCount);
            for (std::size_t k = 0; valid && k < stored.size(); ++k) {
                const auto section = sectionFromInt(stored[k]);
                valid = section && !seen[int(*section)];
                if (valid) {
                    seen[int(*section)] = true;
                    order[k] = *section;
                }
            }
            m_order = valid ? order : pantrelo::products::defaultSectionOrder();
        }
    }
    updatePositions();
}

BoxSaver::Entries SectionMemory::entries() const {
    BoxSaver::Entries out;
    std::vector<std::int64_t> order;
    for (Section s : m_order) order.push_back(static_cast<std::int64_t>(s));
    out.emplace_back(varn::Key(box_names::kSectionOrderKey), varn::Value::intList(order));
    out.emplace_back(varn::Key(box_names::kGroupBySectionKey), varn::Value(m_grouped));
    for (const auto& [product, section] : m_learned)
        out.emplace_back(varn::Key(box_names::kLearnedSectionPrefix + product),
                         varn::Value(static_cast<std::int64_t>(section)));
    return out;
}

std::optional<SectionMemory::Section> SectionMemory::learned(const std::string& productKey) const {
    const auto it = m_learned.find(productKey);
    if (it == m_learned.end()) return std::nullopt;
    return it->second;
}

void SectionMemory::learn(const std::string& productKey, Section section) {
    if (productKey.empty()) return;
    m_learned[productKey] = section;
    const varn::Key key(box_names::kLearnedSectionPrefix + productKey);
    m_saver.write([&](varn::BoxBase& box) {
        return box.put(key, varn::Value(static_cast<std::int64_t>(section)));
    });
    emit changed();
}

void SectionMemory::setOrder(const Order& order) {
    if (order == m_order) return;
    m_order = order;
    updatePositions();
    m_saver.write([this](varn::BoxBase& box) {
        std::vector<std::int64_t> ids;
        for (Section s : m_order) ids.push_back(static_cast<std::int64_t>(s));
        return box.put(varn::Key(box_names::kSectionOrderKey), varn::Value::intList(ids));
    });
    emit changed();
}

void SectionMemory::setGrouped(bool grouped) {
    if (grouped == m_grouped) return;
    m_grouped = grouped;
    m_saver.write([grouped](varn::BoxBase& box) {
        return box.put(varn::Key(box_names::kGroupBySectionKey), varn::Value(grouped));
    });
    emit changed();
}

void SectionMemory::updatePositions() {
    for (int i = 0; i < kSectionCount; ++i) m_positions[int(m_order[std::size_t(i)])] = i;
}

}  // namespace pantrelo
