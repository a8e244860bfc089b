import QtQuick

// The order of the recipe list, by its position among the orders: alphabetically, by
// category, none.
ListTileWithDropdown {
    property var settings

    objectName: "recipesSortTile"
    label: "Sortowanie przepisów"
    fillDropdown: false
    choices: [
        { text: "Alfabetycznie", value: 0 },
        { text: "Wg kategorii", value: 1 },
        { text: "Bez sortowania", value: 2 }
    ]
    currentValue: settings ? settings.recipesSort : 0
    onChosen: function (value) { if (settings) settings.setRecipesSortIndex(value) }
}
