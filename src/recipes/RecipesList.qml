import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Pantrelo.Recipes
import Pantrelo.Components

// One tab of the recipe browser: a progress indicator while the book loads; then the
// category bar over the entries, grouped under headers on the accent tint, with the A–Z
// index along the right edge in the alphabetical order; or the tab's empty state.
Item {
    id: list

    // 0 recipes, 1 custom, 2 favorites.
    property int tab: 0
    // The Recipes screen: the models, the order, the search and the page stack.
    property var browser: null

    readonly property var recipesModel: browser ? browser.recipesModel : null
    readonly property bool loading: !recipesModel || recipesModel.isLoading
    readonly property int order: browser ? browser.order : 0
    readonly property color accentTint: AppColors.subNavigation()
    readonly property var indexLetters: "ABCDEFGHIJKLMNOPQRSTUVWXYZ#".split("")
    readonly property bool showsIndex: order === 0
    readonly property alias entries: entryModel
    readonly property alias view: listView
    readonly property var emptyTexts: ["Brak przepisów", "Nie utworzono jeszcze żadnego przepisu",
                                       "Nie polubiono żadnego przepisu"]
    readonly property var emptyImages: ["qrc:/Pantrelo/assets/empty.png",
                                        "qrc:/Pantrelo/assets/customRecipes.png",
                                        "qrc:/Pantrelo/assets/favRecipes.png"]

    objectName: "recipesList" + tab

    function onCreateList(index) { browser.createListFromRecipe(index) }
    // Pages open over the section with the keyboard focus, and give it back to where it was
    // when they close.
    function openPage(file, properties) {
        const focused = list.Window.activeFocusItem
        properties.returnFocusTo = focused
        properties.returnFocusReason = FocusReturn.reasonOf(focused)
        const page = browser.pageStack.push(Qt.createComponent(file), properties)
        if (page)
            page.forceActiveFocus()
        return page
    }
    function createCustomRecipe() {
        return openPage("CreateRecipe.qml", { recipePosition: -1 })
    }
    function showDetails(index) {
        return openPage("RecipeDetails.qml", { index: index, changeTab: browser.changeTab })
    }
    function editCustomRecipe(index) {
        return openPage("CreateRecipe.qml", { recipePosition: index })
    }
    // Scrolls so that the first entry tagged `tag` is at the top; nothing when none is.
    function jumpTo(tag) {
        const row = entryModel.firstRowOfTag(tag)
        if (row >= 0)
            listView.positionViewAtIndex(row, ListView.Beginning)
    }

    RecipeEntries {
        id: entryModel
        recipes: list.recipesModel
        tab: list.tab
        order: list.order
        search: list.browser ? list.browser.search : ""
    }

    BusyIndicator {
        objectName: "recipesLoading"
        anchors.centerIn: parent
        visible: list.loading
        running: visible
    }

    Empty {
        objectName: "recipesEmpty"
        anchors.fill: parent
        visible: !list.loading && entryModel.count === 0
        text: list.emptyTexts[list.tab]
        image: list.emptyImages[list.tab]
    }

    Loader {
        id: barLoader
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        // Made anew whenever the entries appear, so that it sets the tab's offer again.
        active: !list.loading && entryModel.count > 0
        sourceComponent: CategoryBar {
            objectName: "categoryBar"
            tab: list.tab
            recipesModel: list.recipesModel
        }
    }

    ListView {
        id: listView
        objectName: "recipesView"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: barLoader.bottom
        anchors.bottom: parent.bottom
        visible: barLoader.active
        clip: true
        model: entryModel
        boundsBehavior: Flickable.StopAtBounds
        ScrollIndicator.vertical: ScrollIndicator {}
        // Room under the last row for the add button.
        footer: Item { width: 1; height: list.tab === 1 ? 88 : 8 }
        // One tab stop for the whole list: the current row takes the focus, the arrows move
        // it, and Tab goes on to that row's buttons.
        keyNavigationEnabled: false
        currentIndex: 0
        delegate: FocusScope {
            id: row
            required property int index
            required property int recipeIndex
            required property string title
            required property string tag
            required property bool showsHeader
            required property bool isFavorite
            required property bool isCustom
            width: ListView.view.width
            height: column.height
            Column {
                id: column
                width: parent.width
                Rectangle {
                    objectName: "header"
                    visible: row.showsHeader && list.order !== 2
                    width: parent.width - (list.showsIndex ? indexBar.width : 0)
                    height: visible ? 36 : 0
                    color: list.accentTint
                    Label {
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                        x: 16
                        width: parent.width - 32
                        text: row.tag
                        font.pixelSize: 16
                        elide: Text.ElideRight
                    }
                }
                RecipeListItem {
                    width: parent.width - (list.showsIndex ? indexBar.width : 0)
                    focus: true
                    row: row.index
                    current: row.ListView.isCurrentItem
                    recipeIndex: row.recipeIndex
                    title: row.title
                    isFavorite: row.isFavorite
                    isCustom: row.isCustom
                    tab: list.tab
                    owner: list
                }
            }
        }
    }

    // Gives the keyboard focus to the row at `at` (kept within the list), scrolled into view.
    function focusRow(at) {
        if (listView.count === 0)
            return false
        at = Math.max(0, Math.min(listView.count - 1, at))
        listView.positionViewAtIndex(at, ListView.Contain)
        const item = listView.itemAtIndex(at)
        if (!item)
            return false
        // The focus moves first: the row it leaves stops taking it with Tab only then.
        item.forceActiveFocus(Qt.TabFocusReason)
        listView.currentIndex = at
        return true
    }
    // Arrow keys: the row before or after the one at `at`.
    function moveFocus(at, step) {
        if (at + step >= 0 && at + step < listView.count)
            focusRow(at + step)
    }

    // The menu of a row, by right-click or from the keyboard; one for the whole list.
    RecipeRowMenu {
        id: rowMenu
        onMakeList: list.onCreateList(recipeIndex)
        onToggleFavorite: list.recipesModel.toggleFavorites(recipeIndex)
        onEdit: list.editCustomRecipe(recipeIndex)
        onRemove: list.confirmRemoval(recipeIndex)
    }
    function openRowMenu(rowItem, x, y) {
        rowMenu.recipeIndex = rowItem.recipeIndex
        rowMenu.isFavorite = rowItem.isFavorite
        rowMenu.isCustom = rowItem.isCustom
        menuRow = rowItem
        menuRowReason = rowItem.activeFocus ? rowItem.focusReason : Qt.MouseFocusReason
        rowMenu.popup(rowItem, x, y)
        return rowMenu
    }
    // A closed menu leaves the focus on the window: it goes back to the row it was opened
    // for, unless an entry has put it somewhere else.
    property Item menuRow: null
    property int menuRowReason: Qt.OtherFocusReason
    Connections {
        target: rowMenu
        function onClosed() { Qt.callLater(list.focusMenuRow) }
    }
    function focusMenuRow() {
        if (FocusReturn.isLost(list.Window.activeFocusItem, list))
            FocusReturn.giveBack(menuRow, menuRowReason)
    }
    readonly property alias rowMenu: rowMenu

    // Asks, then removes the own recipe at `recipeIndex`.
    function confirmRemoval(recipeIndex) {
        const model = recipesModel
        const id = model.recipeAt(recipeIndex).id
        Dialogs.promptForBoolean(list, "Usunąć ten przepis?", "Tej czynności nie można cofnąć.")
            .then(function (yes) {
                if (yes)
                    model.removeCustomRecipe(id)
            })
    }

    // The index bar: touching or dragging over a letter jumps to its group and shows it in
    // a bubble.
    Item {
        id: indexBar
        objectName: "indexBar"
        visible: list.showsIndex && listView.visible
        anchors.right: parent.right
        anchors.top: listView.top
        anchors.bottom: listView.bottom
        width: 28
        readonly property real cell: height / list.indexLetters.length
        property string touched: ""
        Column {
            anchors.fill: parent
            Repeater {
                model: list.indexLetters
                Label {
                    textFormat: Text.PlainText
                    required property string modelData
                    width: indexBar.width
                    height: indexBar.cell
                    text: modelData
                    font.pixelSize: Math.max(8, Math.min(13, indexBar.cell * 0.8))
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    opacity: 0.8
                }
            }
        }
        MouseArea {
            objectName: "indexArea"
            anchors.fill: parent
            preventStealing: true
            function touch(y) {
                const i = Math.max(0, Math.min(list.indexLetters.length - 1,
                                               Math.floor(y / indexBar.cell)))
                const letter = list.indexLetters[i]
                if (letter !== indexBar.touched) {
                    indexBar.touched = letter
                    list.jumpTo(letter)
                }
            }
            onPressed: function (mouse) { touch(mouse.y) }
            onPositionChanged: function (mouse) { if (pressed) touch(mouse.y) }
            onReleased: indexBar.touched = ""
            onCanceled: indexBar.touched = ""
        }
    }

    // The hint bubble of the touched letter: three corners round, the lower right square.
    Item {
        objectName: "indexHint"
        visible: indexBar.touched.length > 0
        width: 60
        height: 60
        anchors.right: indexBar.left
        anchors.rightMargin: 16
        y: listView.y + Math.max(0, Math.min(listView.height - height,
               indexBar.cell * list.indexLetters.indexOf(indexBar.touched) - height / 2))
        Rectangle { anchors.fill: parent; radius: 30; color: list.accentTint }
        Rectangle { x: 30; y: 30; width: 30; height: 30; color: list.accentTint }
        Label {
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: indexBar.touched
            font.pixelSize: 30
        }
    }

    RoundButton {
        objectName: "addRecipeButton"
        visible: list.tab === 1 && !list.loading
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        anchors.rightMargin: 16 + (indexBar.visible ? indexBar.width : 0)
        width: 56
        height: 56
        radius: 16
        icon.source: "qrc:/Pantrelo/icons/add.svg"
        highlighted: true
        Material.accent: Material.primary
        ToolTip.visible: hovered
        ToolTip.text: "Stwórz przepis"
        Accessible.name: "Stwórz przepis"
        onClicked: list.createCustomRecipe()
        FocusRing { objectName: "focusRing"; radius: 18; anchors.margins: -3 }
    }
}
