#pragma once

#include <QStringList>

#include <filesystem>
#include <optional>

namespace corvath {

// What the program was started with. Started without arguments it is the
// one-client program of the login file.
struct CommandLine {
    // `--clients FILE`: the list of clients to work through.
    std::optional<std::filesystem::path> clientsFile;
    // `--store-passwords` beside `--clients`: the file's passwords go into
    // the system's credential store, and nothing is downloaded.
    bool storePasswords = false;
};

// The arguments after the program's own name, once Qt has taken its own.
// InputError, in words, for anything else.
CommandLine readCommandLine(const QStringList& arguments);

} // namespace corvath
