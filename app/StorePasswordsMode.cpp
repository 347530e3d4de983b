/*
 * Opens the system's credential store, lets movePasswordsToStore do the move, and turns its result
 * into one text for standard output and a message box. The store is opened before the clients file
 * is handed on, so an unavailable store ends the run with no move begun. The exceptions caught
 * here become an error box and exit status 1.
 */
#include "app/StorePasswordsMode.h"

#include "app/ErrorBox.h"
#include "jobs/batch/PasswordMove.h"
#include "os/CredentialStore.h"
#include "os/Utf8Path.h"

#include <QMessageBox>

#include <exception>
#include <iostream>
#include <string>

namespace corvath {

namespace {

// Reasons the operator can cure get their own advice. NoStore leaves the switch and takes the
// final text, as would a value not listed here.
std::string storeUnavailableWords(os::StoreUnavailable::Reason reason) {
    switch (reason) {
    case os::StoreUnavailable::Reason::Locked:
        return "The system's password store is locked: unlock it in the desktop's password "
               "manager and run this again. The clients file is unchanged.";
    case os::StoreUnavailable::Reason::NotAnswering:
        return "The credential store is not answering: try again once the desktop's password "
               "manager runs normally. The clients file is unchanged.";
    case os::StoreUnavailable::Reason::NoStore:
        break;
    }
    return "The system's password store cannot be reached (no password manager such as GNOME "
           "Keyring or KWallet runs in this session), so the passwords stay in the clients "
           "file, which is unchanged.";
}

} // namespace

int storePasswords(const std::filesystem::path& clientsFile) {
    try {
        const auto store = os::CredentialStore::open();
        const auto moved = jobs::batch::movePasswordsToStore(clientsFile, *store);
        std::string text = std::to_string(moved.stored) +
                           " password(s) are now in the system's credential store. ";
        // The workbook is never written to: what it holds goes into a CSV
        // copy, which the user then lists instead of it.
        if (moved.copyOfWorkbook)
            text += "The workbook's first sheet without them, as CSV UTF-8 for Excel: " +
                    os::printablePath(moved.copy) +
                    ". The workbook itself is unchanged. Check the copy, give it to --clients "
                    "from now on, and delete " +
                    os::printablePath(clientsFile) + ".";
        else
            text += "The clients file without them: " + os::printablePath(moved.copy) +
                    ". Check it, use it, and delete " + os::printablePath(clientsFile) + ".";
        // Each problem adds a line of its own: 3 stored and 1 problem give the count, the copy's
        // path, one "Not stored" line and exit status 1.
        for (const auto& problem : moved.problems)
            text += "\nNot stored: " + problem;
        // Printed and flushed before the box opens, because the box holds this function until the
        // operator dismisses it.
        std::cout << text << std::endl;
        QMessageBox::information(nullptr, "Corvath", QString::fromStdString(text));
        return moved.problems.empty() ? 0 : 1;
    } catch (const os::StoreUnavailable& failure) {
        // The box shows only the advice; standard output also gets the store's own message.
        const std::string text = storeUnavailableWords(failure.reason());
        std::cout << "Error: " << text << " (" << failure.what() << ")" << std::endl;
        errorBox(nullptr, QString::fromStdString(text));
        return 1;
    } catch (const std::exception& failure) {
        std::cout << "Error: " << failure.what() << std::endl;
        errorBox(nullptr, QString::fromStdString(failure.what()));
        return 1;
    }
}

} // namespace corvath
