/*
 * Turns store errors and recovery reports into Polish sentences. Errors arrive as exception
 * pointers and are rethrown locally, so that the catch clauses can sort them by type. causeOf()
 * words a failed write and openCauseOf() a failed opening, passing on to causeOf() the disk errors
 * that read the same in both. failureMessage() and openFailureMessage() wrap such a cause in a
 * full sentence. Nothing here keeps state, and an unknown or null error still gets a general text.
 */
#include "core/save_texts.h"

#include <QDir>
#include <QFileInfo>

#include "records/box_names.h"

namespace pantrelo::save_texts {

namespace {

// A path under the home folder as "~/…", so that the message strip shows its end.
QString shortened(const QString& path) {
    const QString full = QDir::cleanPath(path);
    const QString home = QDir::cleanPath(QDir::homePath());
    // The slash belongs to the test: with the home "/home/ola", the path "/home/olaf/x" must not
    // match. mid() then keeps that slash, so "/home/ola/Dokumenty" becomes "~/Dokumenty". The home
    // folder itself does not match and stays in full.
    if (full.startsWith(home + QLatin1Char('/')))
        return QDir::toNativeSeparators(QStringLiteral("~") + full.mid(home.size()));
    return QDir::toNativeSeparators(full);
}

}  // namespace

QString boxTitle(const std::string& box) {
    // A box with no title entry is shown under the name it was passed with.
    if (const pantrelo::BoxTitle* title = pantrelo::boxTitle(box))
        return QString::fromUtf8(title->name);
    return QString::fromStdString(box);
}

QString recoveryMessage(const varn::RecoveryReport& report, bool forStrip) {
    const pantrelo::BoxTitle* title = pantrelo::boxTitle(report.box);
    const QString what =
        title ? QStringLiteral("Plik z %1").arg(QString::fromUtf8(title->withName))
              : QStringLiteral("Plik z danymi (%1)").arg(QString::fromStdString(report.box));
    const std::uint64_t total = report.framesTotal();
    // Two lines of the message strip hold the folder, not the whole path; its action opens it.
    const QString copy = QString::fromStdString(report.damagedCopy);
    const QString where =
        forStrip ? QStringLiteral("folderze %1").arg(shortened(QFileInfo(copy).absolutePath()))
                 : QDir::toNativeSeparators(copy);
    // The noun follows the total, not the recovered count: "0 z 1 zmiany", but "9 z 10 zmian".
    return QStringLiteral(
               "%1 był uszkodzony. Odzyskano %2 z %3 %4; kopię uszkodzonego pliku zachowano "
               "w %5.")
        .arg(what)
        .arg(report.framesRecovered)
        .arg(total)
        .arg(total == 1 ? QStringLiteral("zmiany") : QStringLiteral("zmian"))
        .arg(where);
}

QString causeOf(std::exception_ptr error) {
    try {
        // A null pointer throws nothing, so it skips every handler and reaches the last return.
        if (error) std::rethrow_exception(error);
    } catch (const varn::IoError& e) {
        switch (e.condition()) {
            case varn::IoCondition::NoSpace:
                return QStringLiteral("na dysku zabrakło miejsca");
            case varn::IoCondition::NoPermission:
                return QStringLiteral("brak uprawnień do zapisu w folderze z danymi");
            case varn::IoCondition::Locked:
                return QStringLiteral("plik z danymi jest zablokowany przez inny program");
            case varn::IoCondition::Other:
                // Leaves the switch only, for the general disk error below.
                break;
        }
        return QStringLiteral("wystąpił błąd dysku");
    } catch (const varn::VarnError& e) {
        // The store refused the value itself: say what about it.
        const std::string& m = e.message();
        // The causes are told apart by the store's English message, so these fragments must stay
        // in step with its wording. A message that matches none of them ends at the general text
        // at the bottom.
        if (m.find("nested too deeply") != std::string::npos)
            return QStringLiteral("dane są zagnieżdżone zbyt głęboko");
        if (m.find("Integer key") != std::string::npos)
            return QStringLiteral("klucz danych wykracza poza dozwolony zakres");
        if (m.find("Text key") != std::string::npos)
            return QStringLiteral("klucz danych jest za długi");
        if (m.find("too large") != std::string::npos) return QStringLiteral("dane są za duże");
    } catch (const varn::FormatError&) {
        return QStringLiteral("tekst zawiera nieprawidłowe znaki");
    } catch (...) {
    }
    return QStringLiteral("wystąpił nieoczekiwany błąd zapisu");
}

QString openCauseOf(std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const varn::IoError& e) {
        // Only this condition needs its own words, since causeOf() would speak of a missing right
        // to write.
        if (e.condition() == varn::IoCondition::NoPermission)
            return QStringLiteral("brak uprawnień do folderu z danymi");
        return causeOf(error);
    } catch (...) {
    }
    // Whatever is not an IoError, a null error included, is told as a damaged file.
    return QStringLiteral("plik z danymi jest uszkodzony");
}

QString failureMessage(std::exception_ptr error, bool triedAgain) {
    // `triedAgain` is a promise to the user: false says the change will be lost at the next start,
    // true that the write will be repeated. SaveStatus passes canSucceedLater() for the same
    // error.
    if (!triedAgain)
        return QStringLiteral(
                   "Nie udało się zapisać zmian: %1. Takich danych nie da się zapisać, więc ta "
                   "zmiana nie zostanie zachowana po ponownym uruchomieniu.")
            .arg(causeOf(error));
    return QStringLiteral(
               "Nie udało się zapisać zmian: %1. Pantrelo ponowi zapis, "
               "gdy tylko będzie to możliwe.")
        .arg(causeOf(error));
}

QString openFailureMessage(std::exception_ptr error) {
    // Short enough for two lines of the message strip on a narrow window.
    return QStringLiteral("Nie udało się wczytać danych: %1. Pantrelo spróbuje ponownie.")
        .arg(openCauseOf(error));
}

QString retryAction() {
    return QStringLiteral("Ponów");
}

QString showFolderAction() {
    return QStringLiteral("Pokaż folder");
}

QString allLoadedMessage() {
    return QStringLiteral("Zapisane dane zostały wczytane.");
}

QString allSavedMessage() {
    return QStringLiteral("Wszystkie zmiany zostały zapisane.");
}

}  // namespace pantrelo::save_texts
