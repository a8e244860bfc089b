pragma Singleton
import QtQuick

// Every keyboard shortcut of the application, in one place: the settings' "Skróty klawiszowe"
// list shows them all, and the screens take their Shortcut sequences and the keys named in
// their tooltips from here, so that what the list says is what works.
//
// An entry: `id` (how screens ask for it), `group` (where it works), `keys` (as shown to
// the user), `action` (what it does) and, for the shortcuts that are Shortcut items rather
// than keys of a focused control, `sequence` (Qt's name for the keys) or `sequences` (for a
// Shortcut that several keys work). An entry whose keys do more than one thing ("Ctrl+PgUp /
// Ctrl+PgDown") names each as a `part`; screens ask for "entry.part".
QtObject {
    readonly property var groups: ["Cała aplikacja", "Listy zakupowe", "Przepisy", "Sklepy"]

    readonly property var entries: [
        { id: "recipesSection", group: "Cała aplikacja", keys: "Ctrl+1", sequence: "Ctrl+1",
          action: "Przepisy" },
        { id: "listsSection", group: "Cała aplikacja", keys: "Ctrl+2", sequence: "Ctrl+2",
          action: "Listy zakupowe" },
        { id: "storesSection", group: "Cała aplikacja", keys: "Ctrl+3", sequence: "Ctrl+3",
          action: "Sklepy w pobliżu" },
        { id: "settings", group: "Cała aplikacja", keys: "Ctrl+,", sequence: "Ctrl+,",
          action: "Ustawienia" },
        { id: "close", group: "Cała aplikacja", keys: "Esc", sequences: [StandardKey.Cancel],
          action: "Zamyka okno dialogowe (jak „Anuluj” lub „Nie”), stronę (przepis, edytor, sklep, ustawienia) i panel ustawień" },
        { id: "confirm", group: "Cała aplikacja", keys: "Enter / Ctrl+Enter",
          sequences: ["Return", "Enter"],
          parts: { itemDialog: { sequences: ["Ctrl+Return", "Ctrl+Enter"] } },
          action: "Zatwierdza okno dialogowe; w oknie produktu Ctrl+Enter, bo Enter przechodzi tam do następnego pola" },
        { id: "undo", group: "Cała aplikacja", keys: "Ctrl+Z", sequences: [StandardKey.Undo],
          action: "Cofa ostatnią zmianę, póki widać komunikat z przyciskiem „Cofnij”" },
        { id: "focusNext", group: "Cała aplikacja", keys: "Tab / Shift+Tab",
          action: "Następny / poprzedni przycisk, pole lub wiersz" },
        { id: "activate", group: "Cała aplikacja", keys: "Enter / Spacja",
          action: "Naciska przycisk albo otwiera wiersz, na którym jest fokus" },
        { id: "contextMenu", group: "Cała aplikacja", keys: "Menu / Shift+F10",
          sequences: ["Menu", "Shift+F10"],
          action: "Menu wiersza lub pola tekstowego, na którym jest fokus (tak jak prawy przycisk myszy); w polu: Wytnij, Kopiuj, Wklej, Zaznacz wszystko" },

        { id: "listRows", group: "Listy zakupowe", keys: "↑ / ↓",
          action: "Poprzedni / następny produkt" },
        { id: "listTick", group: "Listy zakupowe", keys: "Spacja", action: "Odhacza produkt" },
        { id: "listEdit", group: "Listy zakupowe", keys: "Enter / F2", action: "Edytuje produkt" },
        { id: "listDelete", group: "Listy zakupowe", keys: "Delete",
          action: "Usuwa produkt (można go przywrócić przyciskiem „Cofnij”)" },
        { id: "listMove", group: "Listy zakupowe", keys: "Alt+↑ / Alt+↓",
          action: "Przesuwa produkt w górę / w dół (w obrębie działu)" },
        { id: "listSectionFocus", group: "Listy zakupowe", keys: "↑ (na pierwszym produkcie działu)",
          action: "Przechodzi do nagłówka działu; ↓ wraca do produktów" },
        { id: "listSectionMove", group: "Listy zakupowe", keys: "Alt+↑ / Alt+↓ (na nagłówku działu)",
          action: "Przesuwa dział w górę / w dół; kolejność działów zostaje zapamiętana" },
        { id: "listAdd", group: "Listy zakupowe", keys: "Ctrl+N", sequence: "Ctrl+N",
          action: "Dodaje produkt" },
        { id: "listNew", group: "Listy zakupowe", keys: "Ctrl+Shift+N",
          sequence: "Ctrl+Shift+N", action: "Nowa lista" },
        { id: "listRename", group: "Listy zakupowe", keys: "F2 (na nazwie listy)",
          action: "Zmienia nazwę listy" },
        { id: "listSwitch", group: "Listy zakupowe", keys: "Ctrl+PgUp / Ctrl+PgDown",
          parts: { previous: { sequence: "Ctrl+PgUp" }, next: { sequence: "Ctrl+PgDown" } },
          action: "Poprzednia / następna lista" },
        { id: "listCopy", group: "Listy zakupowe", keys: "Ctrl+Shift+C",
          sequence: "Ctrl+Shift+C", action: "Kopiuje listę jako tekst" },
        { id: "listPdf", group: "Listy zakupowe", keys: "Ctrl+Shift+S",
          sequence: "Ctrl+Shift+S", action: "Zapisuje listę jako PDF" },
        { id: "listPrint", group: "Listy zakupowe", keys: "Ctrl+P", sequence: StandardKey.Print,
          action: "Drukuje listę" },
        { id: "listDialogNext", group: "Listy zakupowe", keys: "↑ / ↓ (w oknie produktu)",
          action: "Wybiera podpowiedź nazwy produktu; Enter ją przyjmuje" },

        { id: "recipesSearch", group: "Przepisy", keys: "Ctrl+F", sequence: "Ctrl+F",
          action: "Przechodzi do wyszukiwania przepisów" },
        { id: "recipeImport", group: "Przepisy", keys: "Ctrl+I", sequence: "Ctrl+I",
          action: "Importuj przepis…: ze strony internetowej albo z zapisanej strony" },
        { id: "recipeRows", group: "Przepisy", keys: "↑ / ↓",
          action: "Poprzedni / następny przepis (z pola wyszukiwania ↓ przechodzi do listy)" },
        { id: "recipeOpen", group: "Przepisy", keys: "Enter", action: "Otwiera przepis" },
        { id: "recipeMakeList", group: "Przepisy", keys: "Ctrl+L", sequence: "Ctrl+L",
          action: "W przepisie: tworzy z niego listę zakupów" },

        { id: "storeRows", group: "Sklepy", keys: "↑ / ↓",
          action: "Poprzedni / następny sklep na liście" },
        { id: "storeOpen", group: "Sklepy", keys: "Enter", action: "Otwiera szczegóły sklepu" }
    ]

    // `id` is an entry's, or "entry.part" for a part of one.
    function entry(id) {
        const names = id.split(".")
        for (let i = 0; i < entries.length; ++i) {
            if (entries[i].id !== names[0])
                continue
            const found = names.length === 1 ? entries[i]
                                             : (entries[i].parts || {})[names[1]]
            if (found)
                return found
        }
        console.error("no keyboard shortcut named " + id)
        return { keys: "", sequence: "", action: "" }
    }
    // Qt's key sequence of a shortcut, for a Shortcut item's `sequence`.
    function sequence(id) { return entry(id).sequence || "" }
    // Every key sequence of a shortcut, for a Shortcut item's `sequences`.
    function sequences(id) {
        const found = entry(id)
        return found.sequences || (found.sequence ? [found.sequence] : [])
    }
    // A tooltip that names its keys: "Szukaj (Ctrl+F)".
    function hint(text, id) { return text + " (" + entry(id).keys + ")" }
    function inGroup(group) {
        return entries.filter(function (e) { return e.group === group })
    }
}
