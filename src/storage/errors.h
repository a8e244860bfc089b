// Error types of the box store. Corruption of a file's tail is not an error (it is repaired
// at open); these are the failures that reach callers.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace varn {

// The store's own failures; what() is "VarnError: " followed by the message.
class VarnError : public std::runtime_error {
public:
    explicit VarnError(const std::string& message)
        : std::runtime_error("VarnError: " + message), m_message(message) {}
    [[nodiscard]] const std::string& message() const noexcept { return m_message; }

private:
    std::string m_message;
};

// A read that runs past the bytes it may read, or a position outside a collection.
class RangeError : public std::out_of_range {
public:
    explicit RangeError(const std::string& message) : std::out_of_range(message) {}
};

// A value of another kind than the one asked for.
class TypeError : public std::runtime_error {
public:
    explicit TypeError(const std::string& message) : std::runtime_error(message) {}
};

// Bytes that are not valid UTF-8 where a text is expected.
class FormatError : public std::runtime_error {
public:
    explicit FormatError(const std::string& message) : std::runtime_error(message) {}
};

// What kind of file-system failure it was, the same on every platform, so that callers can
// tell the user the cause without knowing errno or Windows error codes.
enum class IoCondition {
    Other,         // a disk or device error, or anything not below
    NoSpace,       // the disk or the user's quota is full
    NoPermission,  // access denied, or a read-only file system
    Locked,        // another process holds the lock
};

// A failure of the file system, passed on with the platform's wording.
class IoError : public std::runtime_error {
public:
    IoError(const std::string& message, int code, IoCondition condition = IoCondition::Other)
        : std::runtime_error(message), m_code(code), m_condition(condition) {}
    // The platform's code: errno on POSIX, GetLastError() on Windows.
    [[nodiscard]] int code() const noexcept { return m_code; }
    [[nodiscard]] IoCondition condition() const noexcept { return m_condition; }

private:
    int m_code;
    IoCondition m_condition;
};

// The one wording of a value of another type than the one asked for.
[[nodiscard]] inline std::string notSubtypeMessage(std::string_view actual,
                                                   std::string_view expected) {
    std::string message = "type '";
    message += actual;
    message += "' is not a subtype of type '";
    message += expected;
    message += '\'';
    return message;
}
[[nodiscard]] inline TypeError notSubtypeError(std::string_view actual, std::string_view expected) {
    return TypeError(notSubtypeMessage(actual, expected));
}

inline constexpr const char* kNotEnoughBytes = "Not enough bytes available.";

}  // namespace varn
