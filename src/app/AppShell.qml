import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Pantrelo
import Pantrelo.Components
import Pantrelo.List
import Pantrelo.Map
import Pantrelo.Navigation
import Pantrelo.Recipes
import Pantrelo.Settings

// The shell: the top bar, the selected section and the navigation between the sections.
// Narrow below 840 logical pixels (top bar with the title and the settings button, bottom
// navigation bar), wide from 840 (rail, side panel and framed content area). The settings
// open as a full page when narrow and as a side sheet when wide.
Item {
    id: shell

    // The selected section: 0 recipes, 1 shopping lists, 2 nearby stores.
    property int currentTab: 1
    readonly property var titles: ["Przepisy", "Listy zakupowe", "Najbliższe sklepy"]
    // While a page, a dialog or the side sheet covers the shell, the layout keeps its form
    // and the sections their screens: a rebuild would take an open flow's screen away.
    readonly property bool covered: stack.depth > 1 || Dialogs.openCount > 0 || sideSheet !== null
    property bool wide: width >= 840
    onCoveredChanged: {
        Dialogs.shellCovered = covered
        if (covered)
            wide = wide  // holds the current form
        else
            wide = Qt.binding(function () { return shell.width >= 840 })
    }
    Component.onDestruction: if (covered) Dialogs.shellCovered = false
    readonly property bool railExtended: width > 1240
    // The section screen shown now; replaced whenever the section or the layout changes.
    property Item sectionScreen: null
    readonly property alias pageStack: stack
    readonly property alias messageHost: messageHost
    // The side sheet while it is open.
    property var sideSheet: null
    // Behind the wide layout's panels, for the content frame's corners.
    property color surfaceColor: AppColors.background()

    // The section screens, in section order. Each section's own screen takes the place of
    // its placeholder when it is built.
    readonly property list<Component> screens: [recipesScreen, listsScreen, storesScreen]
    // What the wide layout's side panel shows for each section.
    readonly property var subNavContent: [null, listsSidebar, null]

    function changeTab(index) {
        if (index >= 0 && index < screens.length)
            currentTab = index
    }
    // Narrow layout: the settings page over the shell.
    function goToSettings() {
        if (stack.depth !== 1)
            return
        // Made when first asked for, so that start-up does not pay for it.
        const page = stack.push(settingsPage)
        page.back.connect(function () { stack.pop() })
        page.forceActiveFocus()
    }
    // Wide layout: the settings side sheet.
    function openSettings() {
        if (sideSheet === null) {
            const opening = SideSheet.right(shell)
            sideSheet = SideSheet.lastOpened
            opening.then(function () { shell.sideSheet = null })
        }
        return sideSheet
    }
    function showSettings() {
        if (wide)
            openSettings()
        else
            goToSettings()
    }

    // An address or a saved page dropped on the window: its recipe is imported, in the
    // recipes section. Anything else dropped is refused.
    function droppedSource(drop) {
        if (drop.hasUrls && drop.urls.length > 0) {
            const url = drop.urls[0].toString()
            if (/^https?:\/\//i.test(url) || /^file:.*\.html?$/i.test(url))
                return url
        }
        if (drop.hasText) {
            const text = drop.text.trim()
            if (/^https?:\/\/\S+$/i.test(text))
                return text
        }
        return ""
    }
    function importDropped(source) {
        if (covered)
            return false
        changeTab(0)
        Qt.callLater(function () {
            if (shell.sectionScreen && shell.sectionScreen.importRecipe)
                shell.sectionScreen.importRecipe(source)
        })
        return true
    }
    DropArea {
        objectName: "recipeDropArea"
        anchors.fill: parent
        onEntered: function (drag) {
            drag.accepted = !shell.covered && shell.droppedSource(drag) !== ""
        }
        onDropped: function (drop) {
            const source = shell.droppedSource(drop)
            if (source !== "" && shell.importDropped(source))
                drop.acceptProposedAction()
        }
    }

    Component {
        id: settingsPage
        Settings {}
    }
    Component {
        id: recipesScreen
        Recipes { changeTab: shell.changeTab; pageStack: shell.pageStack }
    }
    Component {
        id: listsScreen
        GroceryLists { narrow: !shell.wide }
    }
    Component {
        id: storesScreen
        NearbyStores { pageStack: shell.pageStack }
    }
    Component {
        id: listsSidebar
        ListsSidebar {}
    }

    StackView {
        id: stack
        anchors.fill: parent
        // Below the unsaved-changes strip, so that it hides nothing while it is up.
        anchors.topMargin: unsavedNotice.height
        initialItem: Item {
            id: shellPage
            objectName: "shellPage"

            // Anchors rather than layouts keep the layouts module out of start-up.
            Loader {
                id: topBar
                objectName: "topBar"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                height: 64
                sourceComponent: shell.wide ? wideTopBar : narrowTopBar
            }
            Loader {
                objectName: "body"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: topBar.bottom
                anchors.bottom: bottomBar.top
                sourceComponent: shell.wide ? wideBody : narrowBody
            }
            Loader {
                id: bottomBar
                objectName: "bottomBar"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: active ? 80 : 0
                active: !shell.wide
                visible: active
                sourceComponent: BottomNav {
                    objectName: "bottomNav"
                    currentTab: shell.currentTab
                    changeTab: shell.changeTab
                }
            }
        }
    }

    Component {
        id: narrowTopBar
        // Flat bars of the surface colour: plain rectangles need nothing of the style.
        Rectangle {
            objectName: "narrowTopBar"
            color: shell.surfaceColor
            implicitHeight: 64
            Label {
                textFormat: Text.PlainText
                objectName: "title"
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.right: settingsButton.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: shell.titles[shell.currentTab]
                font.pixelSize: 22
                elide: Text.ElideRight
            }
            SettingsButton {
                id: settingsButton
                objectName: "settingsButton"
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                goToSettings: shell.goToSettings
            }
        }
    }
    Component {
        id: wideTopBar
        Rectangle {
            objectName: "wideTopBar"
            color: shell.surfaceColor
            implicitHeight: 64
            AppLogo {
                objectName: "logo"
                anchors.verticalCenter: parent.verticalCenter
                x: 20
            }
        }
    }

    Component {
        id: narrowBody
        Loader {
            objectName: "narrowBody"
            sourceComponent: shell.screens[shell.currentTab]
            onLoaded: shell.sectionScreen = item
        }
    }
    Component {
        id: wideBody
        Item {
            objectName: "wideBody"
            SideNav {
                id: rail
                objectName: "sideNav"
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                width: implicitWidth
                currentTab: shell.currentTab
                changeTab: shell.changeTab
                extended: shell.railExtended
                openSettings: shell.openSettings
            }
            SubNavigation {
                id: panel
                objectName: "subNavigation"
                anchors.left: rail.right
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                width: implicitWidth
                content: shell.subNavContent[shell.currentTab]
            }
            WideLayout {
                objectName: "wideLayout"
                anchors.left: panel.right
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                screen: shell.screens[shell.currentTab]
                surroundColor: shell.surfaceColor
                onScreenItemChanged: if (screenItem) shell.sectionScreen = screenItem
            }
        }
    }

    MessageHost {
        id: messageHost
        objectName: "messageHost"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: !shell.wide && stack.depth === 1 ? 88 : 16
        width: Math.min(parent.width - 32, 560)
    }

    UnsavedNotice {
        id: unsavedNotice
        objectName: "unsavedNotice"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
    }

    // The keyboard focus is never lost: when a menu, a dialog, the side sheet or a page
    // closes, Qt leaves it on the window or on the shell's page, and it goes back to where it
    // was on the shell's page, shown as it was (a ring only if it came from the keyboard).
    property Item lastFocused: null
    property int lastFocusReason: Qt.OtherFocusReason
    Connections {
        target: shell.Window.window
        function onActiveFocusItemChanged() { shell.followFocus() }
    }
    function within(item, ancestor) {
        for (let p = item ? item.parent : null; p; p = p.parent)
            if (p === ancestor)
                return true
        return false
    }
    // Lost: nowhere, on the window or on the shell itself, or on the page under the pages
    // (where a closed page leaves it).
    function focusLost(item) {
        return FocusReturn.isLost(item, shell) || item === stack.get(0)
    }
    function followFocus() {
        const focused = shell.Window.activeFocusItem
        // Only the shell's own page is remembered: pages over it come and go.
        if (focused && !focusLost(focused) && within(focused, stack.get(0))) {
            lastFocused = focused
            lastFocusReason = FocusReturn.reasonOf(focused)
        } else if (focusLost(focused)) {
            Qt.callLater(shell.restoreFocus)
        }
    }
    function restoreFocus() {
        if (!focusLost(shell.Window.activeFocusItem) || !shell.Window.window)
            return
        if (!FocusReturn.giveBack(lastFocused, lastFocusReason))
            shell.forceActiveFocus()
    }

    // Enter presses the focused button as Space does, for every button that lets it through.
    function pressFocusedButton(event) {
        const item = shell.Window.activeFocusItem
        // A button by what it has: instanceof sees a control's own type only, not its bases.
        if (item && typeof item.clicked === "function" && item.autoRepeat !== undefined
                && item.enabled && item.visible) {
            item.clicked()
            return
        }
        event.accepted = false
    }
    Keys.onReturnPressed: function (event) { pressFocusedButton(event) }
    Keys.onEnterPressed: function (event) { pressFocusedButton(event) }

    // The keys come from KeyboardShortcuts, which the settings list.
    Shortcut {
        sequence: KeyboardShortcuts.sequence("recipesSection")
        enabled: !shell.covered
        onActivated: shell.changeTab(0)
    }
    Shortcut {
        sequence: KeyboardShortcuts.sequence("listsSection")
        enabled: !shell.covered
        onActivated: shell.changeTab(1)
    }
    Shortcut {
        sequence: KeyboardShortcuts.sequence("storesSection")
        enabled: !shell.covered
        onActivated: shell.changeTab(2)
    }
    Shortcut {
        sequence: KeyboardShortcuts.sequence("settings")
        enabled: !shell.covered
        onActivated: shell.showSettings()
    }
}
