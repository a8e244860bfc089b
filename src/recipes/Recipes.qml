import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Controls.Material
import Pantrelo.Recipes
import Pantrelo.Components
import Pantrelo.Settings
import Pantrelo.List

// The recipes section: the tab bar ("Przepisy", "Własne", "Ulubione"), a search field and
// the chosen tab's list. Pages (details, editor) open on `pageStack`.
Item {
    id: screen

    // The shell's section switch and page stack.
    property var changeTab: function (index) {}
    property var pageStack: null

    readonly property alias currentTab: tabs.currentIndex
    readonly property var recipesModel: RecipesModel
    readonly property int order: SettingsModel.recipesSort
    readonly property alias search: searchField.text
    readonly property Item list: listLoader.item

    objectName: "recipesScreen"


    // Makes a shopping list of the recipe at `index` in the book, makes it current and shows
    // the lists section.
    function createListFromRecipe(index) {
        const lists = GroceryListModel
        if (recipesModel.makeShoppingList(index, lists) < 0)
            return
        changeTab(1)
    }

    TabBar {
        id: tabs
        objectName: "recipesTabs"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        Material.background: "transparent"
        Repeater {
            model: [
                { label: "Przepisy", icon: "qrc:/Pantrelo/icons/menu_book.svg" },
                { label: "Własne", icon: "qrc:/Pantrelo/icons/local_library.svg" },
                { label: "Ulubione", icon: "qrc:/Pantrelo/icons/heart_outline.svg" }
            ]
            TabButton {
                required property var modelData
                required property int index
                objectName: "recipesTab" + index
                text: modelData.label
                icon.source: modelData.icon
                display: AbstractButton.TextBesideIcon
                font.capitalization: Font.MixedCase
                FocusRing { objectName: "focusRing"; anchors.margins: 2; radius: 6 }
            }
        }
        // The selection is emptied after the tab has been drawn; the new tab's category
        // bar then sets its own offer.
        onCurrentIndexChanged: Qt.callLater(screen.clearSelection)
    }
    function clearSelection() {
        if (recipesModel)
            recipesModel.unselectAllCategories()
    }

    // "Importuj przepis…": a recipe from its web page, for review in the editor. An address
    // or a saved page dropped on the window comes here too (see the shell).
    function importRecipe(source) {
        const opening = Dialogs.open(Qt.resolvedUrl("ImportRecipeDialog.qml"), screen,
                                     { initialSource: source === undefined ? "" : source })
        opening.then(function (draft) {
            if (draft)
                screen.openDraft(draft)
        })
        return Dialogs.lastOpened
    }
    function openDraft(draft) {
        if (!pageStack)
            return null
        const page = pageStack.push(Qt.createComponent("CreateRecipe.qml"),
                                    { recipePosition: -1, draft: draft })
        if (page)
            page.forceActiveFocus()
        return page
    }

    IconButton {
        id: importButton
        objectName: "importRecipeButton"
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: searchField.verticalCenter
        iconSource: "qrc:/Pantrelo/icons/page_import.svg"
        iconColor: screen.Material.foreground
        toolTip: KeyboardShortcuts.hint("Importuj przepis…", "recipeImport")
        Accessible.name: "Importuj przepis…"
        onClicked: screen.importRecipe("")
    }
    Shortcut {
        sequence: KeyboardShortcuts.sequence("recipeImport")
        enabled: screen.visible && !Dialogs.shellCovered
        onActivated: screen.importRecipe("")
    }

    TextField {
        id: searchField
        objectName: "recipesSearch"
        anchors.left: parent.left
        anchors.right: importButton.left
        anchors.top: tabs.bottom
        anchors.leftMargin: 16
        anchors.rightMargin: 4
        anchors.topMargin: 4
        placeholderText: "Szukaj przepisu lub składnika"
        Accessible.name: "Szukaj przepisu lub składnika"
        ToolTip.visible: hovered && !activeFocus
        ToolTip.text: KeyboardShortcuts.hint("Szukaj", "recipesSearch")
        ToolTip.delay: 600
        leftPadding: 40
        rightPadding: clearButton.visible ? 44 : 12
        selectByMouse: true
        // Tinted like the other icons, so that it shows on the dark theme too.
        IconImage {
            anchors.left: parent.left
            anchors.leftMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            height: 20
            source: "qrc:/Pantrelo/icons/search.svg"
            sourceSize: Qt.size(20, 20)
            color: screen.Material.foreground
            opacity: 0.6
        }
        IconButton {
            id: clearButton
            objectName: "clearSearch"
            visible: searchField.text.length > 0
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            iconSource: "qrc:/Pantrelo/icons/close.svg"
            iconColor: screen.Material.foreground
            toolTip: "Wyczyść"
            Accessible.name: "Wyczyść wyszukiwanie"
            onClicked: searchField.clear()
        }
        TextFieldContextMenu {}
        Keys.onEscapePressed: clear()
        // Down goes on into the list.
        Keys.onDownPressed: if (screen.list) screen.list.focusRow(screen.list.view.currentIndex)
    }

    Shortcut {
        sequence: KeyboardShortcuts.sequence("recipesSearch")
        enabled: screen.visible && !Dialogs.shellCovered
        onActivated: {
            searchField.forceActiveFocus(Qt.ShortcutFocusReason)
            searchField.selectAll()
        }
    }

    Loader {
        id: listLoader
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: searchField.bottom
        anchors.bottom: parent.bottom
        anchors.topMargin: 4
        // A fresh list per tab, so that its category bar sets the tab's offer anew.
        sourceComponent: tabs.currentIndex === 0 ? list0 : tabs.currentIndex === 1 ? list1 : list2
    }
    Component { id: list0; RecipesList { tab: 0; browser: screen } }
    Component { id: list1; RecipesList { tab: 1; browser: screen } }
    Component { id: list2; RecipesList { tab: 2; browser: screen } }
}
