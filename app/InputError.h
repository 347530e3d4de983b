#pragma once

#include <stdexcept>
#include <string>

namespace corvath {

// Something the operator has to put right in a file the program reads: the
// login file, the settings file or a value in one of them. The text names the
// file or key and the reason, and is meant for the "Error" box as it stands.
class InputError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The login or settings file exists but cannot be taken as text.
class UnreadableInputFile : public InputError {
  public:
    using InputError::InputError;
};

// A module type that would not stay a plain folder name inside the data folder.
class UnsafeModuleType : public InputError {
  public:
    using InputError::InputError;
};

} // namespace corvath
