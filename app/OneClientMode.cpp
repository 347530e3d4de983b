/*
 * Runs a GUI through runWindowToTheEnd, handing it the context.
 */
#include "app/OneClientMode.h"

#include "app/GUI.h"
#include "app/WindowToTheEnd.h"

namespace corvath {

void runOneClient(AppContext context) {
    runWindowToTheEnd<GUI>(std::move(context));
}

} // namespace corvath
