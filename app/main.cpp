/*
 * Sets up libcurl and Qt, reads the command line and hands control to one of three modes: storing
 * passwords, a client list or a single client. A bad command line exits with 2, a missing starting
 * context with 1.
 */
#include "app/CommandLine.h"
#include "app/ErrorBox.h"
#include "app/InputError.h"
#include "app/ListMode.h"
#include "app/OneClientMode.h"
#include "app/ShutdownOnSignal.h"
#include "app/StartingContext.h"
#include "app/StorePasswordsMode.h"

#include <QApplication>

#include <curl/curl.h>

int main(int argc, char** argv) {
    using namespace corvath;

    // Before any thread exists.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    QApplication application(argc, argv);
    // WindowShell hides its window and keeps its loop running while workers finish, so the last
    // window closing must not quit the application.
    application.setQuitOnLastWindowClosed(false);

    CommandLine commandLine;
    try {
        commandLine = readCommandLine(QCoreApplication::arguments());
    } catch (const InputError& failure) {
        errorBox(nullptr, QString::fromStdString(failure.what()));
        return 2;
    }

    auto context = startingContext();
    if (!context)
        return 1;
    ShutdownOnSignal shutdown;
    // The hook holds a reference to shutdown, which therefore has to outlive the shell's use of
    // it.
    context->whenShellReady = [&shutdown](WindowShell& shell) { shutdown.windowShown(shell); };

    // Tested before the plain list mode, which would otherwise take this case, as clientsFile is
    // set in both.
    if (commandLine.clientsFile && commandLine.storePasswords)
        return storePasswords(*commandLine.clientsFile);
    if (commandLine.clientsFile)
        runClientList(std::move(*context), *commandLine.clientsFile);
    runOneClient(std::move(*context));
}
