import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Pantrelo.Components

// A store's opening status ("Otwarte · do 22:00", "Zamknięte · otwarcie o 11:00"): green when
// open, red when closed, in shades that keep their contrast in both themes. Plain text, as
// everything read from the store's data.
Label {
    // "open", "closed" or "" (unknown: the theme's secondary colour).
    property string openState: ""

    textFormat: Text.PlainText
    elide: Text.ElideRight
    color: openState === "open" ? AppColors.open()
         : openState === "closed" ? AppColors.closed()
         : Material.secondaryTextColor
}
