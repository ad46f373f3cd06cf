#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace devserver {

// The server's time: token lifetimes, link lifetimes, one-time codes and last-seen times all read
// it. Read from any worker thread.
class Clock
{
public:
    virtual ~Clock() = default;
    // Unix time in whole seconds.
    virtual std::int64_t nowSeconds() const = 0;
};

// The machine's clock, shifted by a fixed number of seconds (--clock-offset): a server that lives
// in the past issues tokens a client already takes for expired.
class SystemClock final : public Clock
{
public:
    explicit SystemClock(std::int64_t offsetSeconds = 0) : m_offset(offsetSeconds) {}
    std::int64_t nowSeconds() const override;

private:
    std::int64_t m_offset;
};

// A clock that stands still until its test moves it.
class SettableClock final : public Clock
{
public:
    explicit SettableClock(std::int64_t startSeconds) : m_now(startSeconds) {}
    std::int64_t nowSeconds() const override { return m_now; }
    void set(std::int64_t seconds) { m_now = seconds; }
    void advance(std::int64_t seconds) { m_now += seconds; }

private:
    std::atomic<std::int64_t> m_now;
};

// "2024-03-05T14:07:00Z": ISO 8601, UTC, whole seconds.
std::string isoUtc(std::int64_t unixSeconds);

} // namespace devserver
