/*
 * Reads the arguments in one left-to-right pass into a CommandLine, then checks the rule that ties
 * two options together. Every refusal is an InputError that ends with the same hint on correct
 * use.
 */
#include "app/CommandLine.h"

#include "app/InputError.h"
#include "os/Utf8Path.h"

namespace corvath {

CommandLine readCommandLine(const QStringList& arguments) {
    CommandLine line;
    const auto usage = [](const std::string& problem) {
        return InputError(problem + ". Start the program without arguments for the login file's "
                                    "client, or with --clients FILE for a list of clients.");
    };
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == "--clients") {
            // A next argument that starts with "--" counts as a missing file name, so "--clients
            // --store-passwords" is refused here and the option is not taken for a file.
            if (i + 1 >= arguments.size() || arguments[i + 1].startsWith("--"))
                throw usage("--clients needs the clients file after it");
            if (line.clientsFile)
                throw usage("--clients is given twice");
            line.clientsFile = os::pathFromUtf8(arguments[++i].toStdString());
        } else if (argument == "--store-passwords") {
            line.storePasswords = true;
        } else {
            throw usage("The argument \"" + argument.toStdString() + "\" is not known");
        }
    }
    // Checked after the loop, so the two options may come in either order.
    if (line.storePasswords && !line.clientsFile)
        throw usage("--store-passwords needs --clients FILE");
    return line;
}

} // namespace corvath
