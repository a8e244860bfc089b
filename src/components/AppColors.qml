pragma Singleton
import QtQuick

// The fixed colours of the shell by brightness, and the theme's own colours generated from
// the seed green 0xFF4CAF50.
QtObject {
    readonly property color seed: "#ff4caf50"

    // Shell colours, light and dark.
    function rail(dark) { return dark ? "#ff132b17" : "#ff64c75b" }
    function railSelectedLabel(dark) { return dark ? "#ffffffff" : "#ff000000" }
    // Unselected labels and icons; dark takes the theme's own foreground.
    function railUnselected(dark) { return dark ? foreground(true) : "#ff262626" }
    // Dark takes the theme's own indicator.
    function railIndicator(dark) { return dark ? indicator(true) : "#ffb5f2b0" }
    function subNavigation(dark) { return dark ? "#ff005212" : "#ffb5f2b0" }
    function contentFrame(dark) { return dark ? "#ff2a282d" : "#fff8f3f9" }

    // Theme colours (tones of the seed's hue).
    function background(dark) { return dark ? "#ff1a1c19" : "#fffcfdf6" }
    function foreground(dark) { return dark ? "#ffe2e3dd" : "#ff1a1c19" }
    function secondaryForeground(dark) { return dark ? "#ffc2c8bc" : "#ff42493f" }
    function primary(dark) { return dark ? "#ff78dc77" : "#ff006e1c" }
    function accent(dark) { return dark ? "#ff78dc77" : "#ff2e7d32" }
    function navigationBar(dark) { return dark ? "#ff1e201d" : "#fff0f1eb" }
    function indicator(dark) { return dark ? "#ff3a4b37" : "#ffc8e6c4" }
    function barrier() { return "#66000000" }
}
