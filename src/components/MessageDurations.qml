pragma Singleton
import QtQuick

// How long the transient messages stay up, in milliseconds, by what they say.
QtObject {
    // A short confirmation: "Skopiowano do schowka".
    readonly property int brief: 4000
    // A message with "Cofnij", and the outcome of a step the user asked for.
    readonly property int standard: 5000
    // A failure to read and act on.
    readonly property int failure: 8000
    // A long text: what a backup or a restore did or why it could not.
    readonly property int longText: 10000
}
