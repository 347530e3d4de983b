/*
 * Prepares the start in a fixed order: file locations, settings file, settings. The file has to be
 * loaded before Settings::fromEnvironment(), which reads its values from the environment. The
 * failures caught here end in a box and nullopt; other exceptions pass to the caller.
 */
#include "app/StartingContext.h"

#include "app/ErrorBox.h"
#include "app/InputError.h"
#include "app/SettingsFile.h"
#include "os/Utf8Path.h"

#include <QCoreApplication>

namespace corvath {

std::optional<AppContext> startingContext() {
    auto locations = FileLocations::fromEnvironment();
    if (!locations) {
        errorBox(nullptr, "User profile folder not found! Please set USERPROFILE.");
        return std::nullopt;
    }
    try {
        loadSettingsFile(locations->settingsFile());
    } catch (const InputError& failure) {
        errorBox(nullptr, QString::fromStdString(failure.what()));
        return std::nullopt;
    }

    // applicationDirPath() needs the application object to exist already.
    const auto programFolder =
        os::pathFromUtf8(QCoreApplication::applicationDirPath().toStdString());
    try {
        return AppContext::standard(*locations, Settings::fromEnvironment(programFolder));
    } catch (const portal::BadHostSetting& failure) {
        errorBox(nullptr, QString::fromStdString(failure.what()));
        return std::nullopt;
    }
}

} // namespace corvath
