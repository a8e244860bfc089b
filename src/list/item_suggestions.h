// Names to pick from while typing a product: every name used before in any list and the
// products of the recipes, matched by the start of the name without regard to case or
// Polish letters ("zol" finds "żółty ser"), the most used first. A pick also brings the
// quantity and unit last used with that name.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QPointer>
#include <QString>
#include <vector>

#include "records/list_records.h"

namespace pantrelo {

class GroceryListModel;
class RecipeProductSource;

class ItemSuggestions : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    // What the user has typed so far.
    Q_PROPERTY(QString prefix READ prefix WRITE setPrefix NOTIFY prefixChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { NameRole = Qt::UserRole + 1, QuantityTextRole, UnitRole };
    Q_ENUM(Role)
    static constexpr int kMaxSuggestions = 8;
    // The unit of a name with none of its own: pieces, the records' code for "szt.".
    static constexpr int kDefaultUnit = static_cast<int>(pantrelo::UnitType::count);

    explicit ItemSuggestions(QObject* parent = nullptr);

    // The sources; tests set them directly. Either may be null; `recipes` counts when it is
    // a RecipeProductSource.
    Q_INVOKABLE void setSources(QObject* lists, QObject* recipes);
    // The screens' sources: the application's lists, and its recipes if they have been
    // loaded (typing a product does not load the recipe book).
    Q_INVOKABLE void useApplicationModels();

    [[nodiscard]] QString prefix() const { return m_prefix; }
    void setPrefix(const QString& prefix);
    [[nodiscard]] int count() const { return static_cast<int>(m_shown.size()); }

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;
    // Row `row` as { name, quantityText, unit }.
    Q_INVOKABLE QVariantMap get(int row) const;

    // Lower case, Polish and other accented letters folded to their base letter, as the
    // recipe search folds them.
    [[nodiscard]] static QString fold(const QString& text);

signals:
    void prefixChanged();
    void countChanged();

private:
    struct Candidate {
        QString name;
        QString folded;
        int uses = 0;          // items in the lists with this name
        QString quantityText;  // of the last one; a recipe's line, read; "" for none
        int unit = kDefaultUnit;
    };
    void collect();
    void refresh();

    QPointer<GroceryListModel> m_lists;
    QPointer<QObject> m_recipes;
    QString m_prefix;
    std::vector<Candidate> m_candidates;
    std::vector<int> m_shown;  // positions in m_candidates
};

}  // namespace pantrelo
