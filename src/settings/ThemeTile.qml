import QtQuick

// The colour theme: "Automatyczny", "Jasny" or "Ciemny".
ListTileWithDropdown {
    property var settings

    objectName: "themeTile"
    label: "Motyw"
    fillDropdown: true
    choices: [
        { text: "Automatyczny", value: "auto" },
        { text: "Jasny", value: "light" },
        { text: "Ciemny", value: "dark" }
    ]
    currentValue: settings ? settings.theme : "auto"
    onChosen: function (value) { if (settings) settings.setTheme(value) }
}
