// What the user taught the lists about the shop, kept in the box "productSections": the
// section learned for a product ("Przenieś do działu…"), the order of the sections, and
// whether lists are grouped by section. The box opens in the background; until it has, the
// defaults hold, and what the user changes meanwhile is written once it opens.
#pragma once

#include <QObject>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/box_saver.h"
#include "products/sections.h"
#include "storage/varn.h"

namespace pantrelo {

class SectionMemory : public QObject {
    Q_OBJECT

public:
    using Section = pantrelo::products::Section;
    using Order = std::array<Section, pantrelo::products::kSectionCount>;

    SectionMemory(varn::BoxStore& store, SaveStatus* saveStatus, QObject* parent = nullptr);
    ~SectionMemory() override;

    [[nodiscard]] bool loaded() const { return m_loaded; }
    [[nodiscard]] std::optional<Section> learned(const std::string& productKey) const;
    void learn(const std::string& productKey, Section section);
    [[nodiscard]] const Order& order() const { return m_order; }
    // The section's place in the walking order.
    [[nodiscard]] int positionOf(Section section) const { return m_positions[int(section)]; }
    void setOrder(const Order& order);
    [[nodiscard]] bool grouped() const { return m_grouped; }
    void setGrouped(bool grouped);
    // Closes the box after a last attempt at what is unsaved.
    void dispose();

    // The box's entries as the model holds them, and the model read back from entries (also
    // the backup's way in): an order that is not a permutation of the sections gives the
    // default order, unknown sections are skipped.
    [[nodiscard]] BoxSaver::Entries entries() const;
    void readEntries(const std::shared_ptr<varn::BoxBase>& box);

signals:
    // Anything changed, the loading included.
    void changed();

private:
    void open(varn::BoxStore& store);
    void updatePositions();

    std::map<std::string, Section> m_learned;
    Order m_order = pantrelo::products::defaultSectionOrder();
    std::array<int, pantrelo::products::kSectionCount> m_positions{};
    bool m_grouped = true;
    bool m_loaded = false;
    bool m_disposed = false;
    std::shared_ptr<varn::BoxBase> m_box;
    BoxSaver m_saver;
};

}  // namespace pantrelo
