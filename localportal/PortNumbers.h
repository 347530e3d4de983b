#pragma once

namespace localportal {

// The ports the portal serves on, 127.0.0.1 each; zero means any free port
// when asking for them.
struct PortNumbers {
    int services = 0;
    int returns = 0;
    int gstr2b = 0;
    int control = 0;
};

} // namespace localportal
