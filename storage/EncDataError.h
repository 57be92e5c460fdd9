#pragma once

#include <stdexcept>

namespace TevoUtil {

// The one error the protected in-memory values raise: a failed integrity check, an invalid
// buffer or an over-long value. Callers catch it; nothing is logged where it is thrown.
class EncDataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace TevoUtil
