#include "app/AppContext.h"
#include "app/BatchGUI.h"
#include "app/CommandLine.h"
#include "app/GUI.h"
#include "app/InputError.h"
#include "app/SettingsFile.h"
#include "jobs/batch/PasswordMove.h"
#include "os/CredentialStore.h"
#include "os/ShutdownSignal.h"
#include "os/Utf8Path.h"

#include <QApplication>
#include <QMessageBox>

#include <curl/curl.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <optional>

int main(int argc, char** argv) {
    using namespace corvath;

    // Before any thread exists.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    QApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);

    CommandLine commandLine;
    try {
        commandLine = readCommandLine(QCoreApplication::arguments());
    } catch (const InputError& failure) {
        QMessageBox::critical(nullptr, "Error", QString::fromStdString(failure.what()));
        return 2;
    }

    auto locations = FileLocations::fromEnvironment();
    if (!locations) {
        QMessageBox::critical(nullptr, "Error",
                              "User profile folder not found! Please set USERPROFILE.");
        return 1;
    }
    try {
        loadSettingsFile(locations->settingsFile());
    } catch (const InputError& failure) {
        QMessageBox::critical(nullptr, "Error", QString::fromStdString(failure.what()));
        return 1;
    }

    const auto programFolder =
        os::pathFromUtf8(QCoreApplication::applicationDirPath().toStdString());
    std::optional<AppContext> built;
    try {
        built = AppContext::standard(*locations, Settings::fromEnvironment(programFolder));
    } catch (const portal::BadHostSetting& failure) {
        QMessageBox::critical(nullptr, "Error", QString::fromStdString(failure.what()));
        return 1;
    }
    AppContext& context = *built;
    // Ctrl+C and SIGTERM take the window's own way out once the window
    // exists; before that there is no browser to quit and the program just
    // ends. One handler for both kinds of window: a second one would race
    // the first for the signal.
    std::atomic<GUI*> runningGui{nullptr};
    std::atomic<BatchGUI*> runningBatch{nullptr};
    os::installShutdownRequestHandler([&runningGui, &runningBatch] {
        if (BatchGUI* batch = runningBatch.load())
            batch->on_close();
        else if (GUI* gui = runningGui.load())
            gui->on_close();
        else
            std::_Exit(130);
    });
    context.whenWindowReady = [&runningGui](GUI& gui) { runningGui = &gui; };

    if (commandLine.clientsFile && commandLine.storePasswords) {
        // Nothing is downloaded: the file's passwords go into the store and a
        // copy without them is written beside it.
        try {
            const auto store = os::CredentialStore::open();
            const auto moved = jobs::batch::movePasswordsToStore(*commandLine.clientsFile, *store);
            std::string text = std::to_string(moved.stored) +
                               " password(s) are now in the system's credential store. The "
                               "clients file without them: " +
                               os::printablePath(moved.copy) + ". Check it, use it, and delete " +
                               os::printablePath(*commandLine.clientsFile) + ".";
            for (const auto& problem : moved.problems)
                text += "\nNot stored: " + problem;
            std::cout << text << std::endl;
            QMessageBox::information(nullptr, "Corvath", QString::fromStdString(text));
            return moved.problems.empty() ? 0 : 1;
        } catch (const std::exception& failure) {
            std::cout << "Error: " << failure.what() << std::endl;
            QMessageBox::critical(nullptr, "Error", QString::fromStdString(failure.what()));
            return 1;
        }
    }

    if (commandLine.clientsFile) {
        // Never destroyed, as the one-client GUI below.
        context.whenBatchWindowReady = [&runningBatch](BatchGUI& batch) { runningBatch = &batch; };
        const BatchGUI* batch = new BatchGUI(std::move(context), *commandLine.clientsFile);
        std::cout.flush();
        std::fflush(nullptr);
        std::_Exit(batch->exitStatus());
    }

    // Never destroyed: workers may still be inside it when the main loop has
    // ended, and the process ends at once instead of tearing them down.
    const GUI* gui = new GUI(std::move(context));

    std::cout.flush();
    std::fflush(nullptr);
    std::_Exit(gui->exitStatus());
}
