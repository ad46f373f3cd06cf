#pragma once

// A minimal check harness for the development server's tests (no Qt here).
// Failed checks print their place and carry on; summary() prints the totals.

#include <iostream>
#include <sstream>
#include <string>
#include <type_traits>

namespace check {

struct Totals {
    int passed = 0;
    int failed = 0;
};

inline Totals &totals()
{
    static Totals value;
    return value;
}

inline void section(const std::string &name)
{
    std::cout << "-- " << name << std::endl;
}

inline bool record(bool ok, const std::string &what, const char *file, int line)
{
    if (ok) {
        ++totals().passed;
    } else {
        ++totals().failed;
        std::cout << "FAIL " << file << ":" << line << ": " << what << std::endl;
    }
    return ok;
}

template <typename T>
std::string show(const T &value)
{
    if constexpr (requires(std::ostream &os) { os << value; }) {
        std::ostringstream out;
        out << value;
        return out.str();
    } else {
        return "(not printable)";
    }
}

template <typename A, typename B>
bool equal(const A &actual, const B &expected, const char *actualText, const char *expectedText, const char *file,
           int line)
{
    const bool ok = actual == expected;
    return record(ok,
                  std::string(actualText) + " == " + expectedText + "\n     actual:   " + show(actual)
                      + "\n     expected: " + show(expected),
                  file, line);
}

// Prints "N passed, M failed" and returns the process exit code.
inline int summary()
{
    std::cout << totals().passed << " passed, " << totals().failed << " failed" << std::endl;
    return totals().failed == 0 ? 0 : 1;
}

} // namespace check

#define CHECK(expr) check::record(static_cast<bool>(expr), #expr, __FILE__, __LINE__)
#define CHECK_EQ(actual, expected) check::equal((actual), (expected), #actual, #expected, __FILE__, __LINE__)
