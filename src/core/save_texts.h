// What the user reads about saving and loading: every Polish message of a failed write, a box
// that did not open and a damaged file that was mended, in one place, so that the wording is
// kept together and the policy (save_status.*) holds no text of its own.
#pragma once

#include <QString>
#include <exception>
#include <string>

#include "storage/varn.h"

namespace pantrelo::save_texts {

// A box's name for the user ("listy zakupów"), never the internal one.
[[nodiscard]] QString boxTitle(const std::string& box);

// Why a write failed, in plain words ("na dysku zabrakło miejsca").
[[nodiscard]] QString causeOf(std::exception_ptr error);
// Why a box did not open, in plain words: reading, not writing, failed.
[[nodiscard]] QString openCauseOf(std::exception_ptr error);

// "Nie udało się zapisać zmian: …" with the cause, and whether it will be tried again.
[[nodiscard]] QString failureMessage(std::exception_ptr error, bool triedAgain);
// "Nie udało się wczytać danych: …", the same for a box that did not open.
[[nodiscard]] QString openFailureMessage(std::exception_ptr error);

// "Plik z listami zakupów był uszkodzony. Odzyskano 9 z 10 zmian; …", with the copy's path in
// full, or for the message strip its folder (from "~" in the home folder).
[[nodiscard]] QString recoveryMessage(const varn::RecoveryReport& report, bool forStrip = false);

// The messages' actions and the notices that close an episode.
[[nodiscard]] QString retryAction();
[[nodiscard]] QString showFolderAction();
[[nodiscard]] QString allLoadedMessage();
[[nodiscard]] QString allSavedMessage();

}  // namespace pantrelo::save_texts
