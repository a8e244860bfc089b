pragma Singleton
import QtQuick

// The application's sections in their order, for both navigation bars: the rail of the wide
// layout names them in full, the narrow layout's bottom bar by their short names. `shortcut`
// is the KeyboardShortcuts entry that switches to the section.
QtObject {
    readonly property var entries: [
        { icon: "qrc:/Pantrelo/icons/restaurant_menu.svg", label: "Przepisy",
          shortLabel: "Przepisy", shortcut: "recipesSection" },
        { icon: "qrc:/Pantrelo/icons/receipt_long.svg", label: "Listy zakupowe",
          shortLabel: "Listy", shortcut: "listsSection" },
        { icon: "qrc:/Pantrelo/icons/storefront.svg", label: "Sklepy w pobliżu",
          shortLabel: "Sklepy", shortcut: "storesSection" }
    ]
}
