import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Pantrelo.Components

// The strip of category chips over a tab's list: the picked ones first, then the offer.
// Once it has been drawn it sets its tab's offer, unless a selection exists.
Item {
    id: bar

    property int tab: 0
    property var recipesModel: null
    property bool loading: true

    implicitHeight: 50
    height: 50

    Component.onCompleted: Qt.callLater(bar.setOffer)
    function setOffer() {
        if (!recipesModel)
            return
        if (recipesModel.selectedCategories.length === 0) {
            if (tab === 0)
                recipesModel.unselectedCategories = recipesModel.allCategories
            else if (tab === 1)
                recipesModel.unselectedCategories = recipesModel.sortCategories(recipesModel.customCategories)
            else
                recipesModel.unselectedCategories = recipesModel.sortCategories(recipesModel.favoriteCategories)
        }
        loading = false
    }

    BusyIndicator {
        anchors.centerIn: parent
        width: 24
        height: 24
        visible: bar.loading
        running: visible
    }
    Label {
        textFormat: Text.PlainText
        objectName: "noCategories"
        anchors.centerIn: parent
        visible: !bar.loading && bar.recipesModel
                 && bar.recipesModel.selectedCategories.length === 0
                 && bar.recipesModel.unselectedCategories.length === 0
        text: "Brak kategorii"
    }
    ListView {
        id: chips
        objectName: "chips"
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        visible: !bar.loading
        orientation: ListView.Horizontal
        spacing: 8
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: bar.recipesModel && !bar.loading
               ? bar.recipesModel.selectedCategories.map(function (n) { return { name: n, selected: true } })
                 .concat(bar.recipesModel.unselectedCategories.map(function (n) { return { name: n, selected: false } }))
               : []
        // Room for the focus ring of the first and the last chip.
        leftMargin: 4
        rightMargin: 4
        delegate: CategoryBarItem {
            required property var modelData
            required property int index
            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
            category: modelData.name
            isSelected: modelData.selected
            recipesModel: bar.recipesModel
            current: ListView.isCurrentItem
            onMoveFocus: function (step) { bar.focusChip(index + step) }
            onKeyboardChange: bar.refocus = category
        }
    }
    // The chip changed from the keyboard: the strip is made anew, and the focus goes back to
    // that chip in its new place.
    property string refocus: ""
    Connections {
        target: chips
        function onModelChanged() {
            if (bar.refocus.length > 0)
                Qt.callLater(bar.restoreFocus)
        }
    }
    function restoreFocus() {
        const name = refocus
        refocus = ""
        for (let i = 0; i < chips.count; ++i)
            if (chips.model[i].name === name)
                return focusChip(i)
    }
    // The strip's current chip takes the focus, scrolled into view.
    function focusChip(at) {
        if (at < 0 || at >= chips.count)
            return
        chips.currentIndex = at
        chips.positionViewAtIndex(at, ListView.Contain)
        if (chips.currentItem)
            chips.currentItem.forceActiveFocus(Qt.TabFocusReason)
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: AppColors.divider
        opacity: 0.5
    }
}
