// The core's exception: a text message on the standard exception.
#pragma once

#include <stdexcept>
#include <string>

class CoreException : public std::runtime_error
{
public:
    explicit CoreException(const std::string& text) : std::runtime_error(text) {}
};
