/*
 * Hands the context and the list's path to a BatchGUI run by runWindowToTheEnd.
 */
#include "app/ListMode.h"

#include "app/BatchGUI.h"
#include "app/WindowToTheEnd.h"

namespace corvath {

void runClientList(AppContext context, const std::filesystem::path& clientsFile) {
    runWindowToTheEnd<BatchGUI>(std::move(context), clientsFile);
}

} // namespace corvath
