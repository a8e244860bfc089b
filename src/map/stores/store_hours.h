// The opening hours of the stores, as OpenStreetMap writes them, kept in the box
// "store_hours" (key: the store's id, value: the text), since the Store record has no field for
// them. Every OSM answer adds its stores' hours, so cached searches and favourites show them
// offline and after a restart.
#pragma once

#include <QString>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/box_saver.h"
#include "core/observable_model.h"

namespace pantrelo {

class StoreHours : public ObservableModel {
    Q_OBJECT

public:
    // Starts opening the box and returns at once; changed() tells when the stored hours are in.
    explicit StoreHours(varn::BoxStore& store, QObject* parent = nullptr);
    ~StoreHours() override;

    // The store's opening_hours; empty when none is known.
    [[nodiscard]] QString text(const std::string& id) const {
        const auto found = m_hours.find(id);
        return found == m_hours.end() ? QString() : found->second;
    }
    [[nodiscard]] bool isLoaded() const { return m_box != nullptr; }

    // Keeps the hours of an answer (in memory at once, in the box once it is open); a store
    // of the answer without hours loses those it had.
    void remember(const std::vector<std::string>& ids,
                  const std::vector<std::pair<std::string, QString>>& hours);

private:
    void onBoxOpened(std::shared_ptr<varn::BoxBase> box);
    void write(const std::vector<std::pair<std::string, QString>>& changes);

    std::shared_ptr<varn::BoxBase> m_box;
    std::unordered_map<std::string, QString> m_hours;
    // What arrived before the box opened, written when it does.
    std::vector<std::pair<std::string, QString>> m_pending;
    // Opens the box only: the writes go straight to it, and a failed one reaches the store's
    // handler of unobserved failures.
    BoxSaver m_opener;
};

}  // namespace pantrelo
