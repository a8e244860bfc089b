import QtQuick
import QtQuick.Controls
import Pantrelo.Components

// The rail's way into the settings side sheet, lying over the rail's area: extended, a row
// at the bottom left (20 from the left, 12 from the bottom) of the gear button, a gap of 8
// and "Ustawienia", all of it clickable; compact, the gear button alone, centred 12 above
// the bottom.
Item {
    id: root

    property bool extended: false
    property var openSettings: function () {}

    IconButton {
        id: gear
        objectName: "settingsIconButton"
        x: root.extended ? 20 : (root.width - width) / 2
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 12
        iconSource: "qrc:/Pantrelo/icons/settings.svg"
        iconColor: AppColors.railUnselected()
        toolTip: root.extended ? "" : "Ustawienia"
        Accessible.name: "Ustawienia"
        onClicked: root.openSettings()
    }
    Label {
        id: label
        textFormat: Text.PlainText
        objectName: "settingsLabel"
        visible: root.extended
        anchors.left: gear.right
        anchors.leftMargin: 8
        anchors.verticalCenter: gear.verticalCenter
        text: "Ustawienia"
        font.pixelSize: 14
        font.weight: Font.Medium
        color: AppColors.railUnselected()
    }
    // The whole row is one target, with a hand over it.
    MouseArea {
        objectName: "settingsRow"
        visible: root.extended
        x: gear.x
        y: gear.y
        width: label.x + label.width - gear.x
        height: gear.height
        cursorShape: Qt.PointingHandCursor
        onClicked: root.openSettings()
    }
}
