pragma Singleton
import QtQuick
import QtQuick.Controls

// Giving the keyboard focus back where it was once a dialog, a menu or a page over it has
// gone, so that the keyboard user carries on from there. The focus comes back the way it had
// come: a ring shown before shows again, a mouse's focus stays quiet.
QtObject {
    // How `item` got the focus it has; "other" for an item that does not say.
    function reasonOf(item) {
        return item && item.focusReason !== undefined ? item.focusReason : Qt.OtherFocusReason
    }
    // The focus goes back to `item`, unless it went away or can take none now (a deleted or
    // hidden item is passed over: the screen then chooses). True when it went back.
    function giveBack(item, reason) {
        if (!item || !item.visible || !item.enabled)
            return false
        item.forceActiveFocus(reason === undefined ? Qt.OtherFocusReason : reason)
        return true
    }
    // The focus is lost to `item`'s part of the window: on nothing, or on `item` or one of its
    // ancestors, where a closed popup leaves it.
    function isLost(focused, item) {
        for (let p = item; focused && p; p = p.parent)
            if (p === focused)
                return true
        return !focused
    }
    // Takes `page` off its StackView when it is the page shown, and gives the focus back to
    // `back`. False when the page was not shown.
    function closePage(page, back, reason) {
        const view = page.StackView.view
        if (!view || view.currentItem !== page)
            return false
        view.pop()
        giveBack(back, reason)
        return true
    }
}
