#pragma once
// Raised by the UI stack when it is asked for a panel, popup or top canvas it does not hold.
#include <stdexcept>
#include <string>

class UIStackError : public std::runtime_error {
public:
    explicit UIStackError(const std::string& message) : std::runtime_error(message) {}
};
