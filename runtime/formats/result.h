// Outcome of a file operation: success, or failure with a message for the person.
#pragma once

#include <string>
#include <utility>

namespace rt::formats {

struct Result {
    bool ok = true;
    std::string error;  // Chinese, empty on success

    static Result success() { return {}; }
    static Result failure(std::string message) { return {false, std::move(message)}; }
    explicit operator bool() const { return ok; }
};

}  // namespace rt::formats
