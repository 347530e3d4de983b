/*
 * Turns the program's arguments into a CommandLine, reading them as pairs of option and value.
 * Whatever does not fit ends in a UsageError; a repeated option overwrites the earlier value.
 */
#include "localportal/CommandLine.h"

#include <charconv>

namespace localportal {
namespace {

int portNumber(const std::string& text) {
    int port = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    // from_chars stops at the first character that is no digit, so "80x" yields 80 with end short
    // of the text and is refused. So is 0, although it is what unset ports hold.
    if (error != std::errc() || end != text.data() + text.size() || port < 1 || port > 65535) {
        throw UsageError("not a port number: \"" + text + "\"");
    }
    return port;
}

PortNumbers parsePorts(const std::string& text) {
    std::vector<int> numbers;
    std::size_t start = 0;
    while (true) {
        const auto comma = text.find(',', start);
        // Without a further comma the count is still huge and substr stops at the end of the text.
        // A trailing comma gives an empty last piece, which portNumber refuses.
        numbers.push_back(portNumber(text.substr(start, comma - start)));
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    if (numbers.size() != 4) {
        throw UsageError("--ports takes four ports: SERVICES,RETURNS,GSTR2B,CONTROL");
    }
    return {numbers[0], numbers[1], numbers[2], numbers[3]};
}

} // namespace

const char* CommandLine::usage() {
    return "usage: localportal --scenario FILE --state-dir DIR "
           "[--ports SERVICES,RETURNS,GSTR2B,CONTROL]";
}

CommandLine CommandLine::parse(const std::vector<std::string>& arguments) {
    CommandLine line;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const auto& option = arguments[i];
        // Comes before the name is looked at, so an unknown option standing last is reported as
        // lacking its value.
        if (i + 1 >= arguments.size()) {
            throw UsageError("missing value after " + option);
        }
        const auto& value = arguments[++i];
        if (option == "--scenario") {
            line.scenario = value;
        } else if (option == "--state-dir") {
            line.stateDir = value;
        } else if (option == "--ports") {
            line.ports = parsePorts(value);
        } else {
            throw UsageError("unknown option " + option);
        }
    }
    if (line.scenario.empty() || line.stateDir.empty()) {
        throw UsageError("--scenario and --state-dir are required");
    }
    return line;
}

} // namespace localportal
