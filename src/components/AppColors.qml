pragma Singleton
import QtQuick
import Pantrelo.Settings

// Every colour of the application: the fixed colours of the shell by brightness, and the
// theme's own colours generated from the seed green 0xFF4CAF50. The theme's brightness is
// read here, in dark(), from the settings; a colour function called without an argument gives
// the colour of that brightness, and with one (true for dark) the colour of the brightness
// asked for, where a screen needs the other one or is told its brightness. The brightness is
// read only when asked for, so that the start-up failure's window, which has no settings,
// can take the fixed colours.
// "transparent" is no colour of the theme but no fill at all, so the screens write it as is.
QtObject {
    id: colors

    // The theme's brightness: true while dark.
    function dark() { return SettingsModel.dark }

    function pick(dark, darkColor, lightColor) {
        return (dark === undefined ? colors.dark() : dark) ? darkColor : lightColor
    }

    readonly property color seed: "#ff4caf50"
    // The one red: deleting, and the mark of a favourite recipe.
    readonly property color red: "#fff44336"
    // The mark of a favourite store.
    readonly property color favoriteStore: "#ffe53935"
    readonly property color white: "#ffffffff"
    // The device's position on the map.
    readonly property color location: "#ff2196f3"
    // Behind the map's tiles while they load.
    readonly property color mapBackground: "#ffe8e4d8"
    // The tiles are light in either theme, so what lies on them is dark on light.
    readonly property color onMap: "#ff333333"
    readonly property color mapLabelBackground: "#ccffffff"
    // A web address or telephone number to open.
    readonly property color link: "#ff1e88e5"
    // The line under the recipes' categories.
    readonly property color divider: "#ff9e9e9e"
    // A recipe's category chips: their border, and the selected chip's fill.
    readonly property color chipBorder: seed
    readonly property color chipSelected: "#ff2e7d32"
    // The current list in the narrow layout's list picker.
    readonly property color currentListEntry: "#ff008f1f"

    // `color` with its opacity set to `alpha` (0 to 1).
    function withAlpha(color, alpha) { return Qt.rgba(color.r, color.g, color.b, alpha) }

    // Shell colours, light and dark.
    function rail(dark) { return pick(dark, "#ff132b17", "#ff64c75b") }
    function railSelectedLabel(dark) { return pick(dark, "#ffffffff", "#ff000000") }
    // Unselected labels and icons; dark takes the theme's own foreground.
    function railUnselected(dark) { return pick(dark, foreground(true), "#ff262626") }
    // Dark takes the theme's own indicator.
    function railIndicator(dark) { return pick(dark, indicator(true), "#ffb5f2b0") }
    function subNavigation(dark) { return pick(dark, "#ff005212", "#ffb5f2b0") }
    function contentFrame(dark) { return pick(dark, "#ff2a282d", "#fff8f3f9") }
    // The current list in the side panel, and a list under the pointer.
    function currentList(dark) { return pick(dark, "#99132b17", "#ff64c75b") }
    function hover(dark) { return pick(dark, "#44ffffff", "#44000000") }
    // The side panel's "Nowa lista" button and its label.
    function newListButton(dark) { return pick(dark, "#ff64c75b", "#ff005212") }
    function onNewListButton(dark) { return pick(dark, "#ff132b17", "#ffb5f2b0") }

    // Theme colours (tones of the seed's hue).
    function background(dark) { return pick(dark, "#ff1a1c19", "#fffcfdf6") }
    function foreground(dark) { return pick(dark, "#ffe2e3dd", "#ff1a1c19") }
    function secondaryForeground(dark) { return pick(dark, "#ffc2c8bc", "#ff42493f") }
    function primary(dark) { return pick(dark, "#ff78dc77", "#ff006e1c") }
    // On the primary colour (the add button's icon).
    function onPrimary(dark) { return pick(dark, "#ff132b17", "#ffffffff") }
    function accent(dark) { return pick(dark, "#ff78dc77", "#ff2e7d32") }
    function navigationBar(dark) { return pick(dark, "#ff1e201d", "#fff0f1eb") }
    function indicator(dark) { return pick(dark, "#ff3a4b37", "#ffc8e6c4") }
    function barrier() { return "#66000000" }
    // A row or a section header being dragged, and the row that has the keyboard focus.
    function dragged(dark) { return pick(dark, "#ff3a3d38", "#ffe8ebe2") }
    function focusedRow(dark) { return pick(dark, "#22ffffff", "#14000000") }
    // The inverse of the surface, so that a message stands out in both themes, and its text.
    function inverseSurface(dark) { return pick(dark, "#ffe2e3dd", "#ff2f312d") }
    function inverseForeground(dark) { return pick(dark, "#ff1a1c19", "#fff1f1eb") }
    // A failure's text, and the notice of changes not saved with its text.
    function error(dark) { return pick(dark, "#ffffb4ab", "#ffb3261e") }
    function errorContainer(dark) { return pick(dark, "#ff5c1d1a", "#fffdecea") }
    function onErrorContainer(dark) { return pick(dark, "#ffffdad6", "#ff8c1d18") }
    // A store's opening hours: open now, closed now.
    function open(dark) { return pick(dark, "#ff81c784", "#ff2e7d32") }
    function closed(dark) { return pick(dark, "#ffef9a9a", "#ffc62828") }
}
