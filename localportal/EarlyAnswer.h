#pragma once

#include <httplib.h>

#include <functional>

namespace localportal {

// Answers a request before its handler does (the refusal of a request
// without a session, or a scripted reply); true when it answered.
using EarlyAnswer = std::function<bool(const httplib::Request&, httplib::Response&)>;

} // namespace localportal
