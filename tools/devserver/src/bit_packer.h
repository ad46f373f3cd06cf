#pragma once

#include <cstdint>

namespace devserver {

// Regroups a stream of bits, most significant first: values of any width up to 16 bits go in,
// values of `width` bits come out. The Base32 and Base64 coders differ only in their widths
// (8 in, 5 or 6 out, and back) and alphabets.
class BitPacker
{
public:
    explicit BitPacker(int width) : m_width(width) {}

    // Adds the low `bits` bits of `value`; calls emit(group) for every whole group they complete.
    template <typename Emit>
    void add(std::uint32_t value, int bits, Emit &&emit)
    {
        m_buffer = (m_buffer << bits) | (value & ((1u << bits) - 1));
        m_bits += bits;
        while (m_bits >= m_width) {
            m_bits -= m_width;
            emit((m_buffer >> m_bits) & ((1u << m_width) - 1));
        }
        m_buffer &= (1u << m_bits) - 1;
    }

    // Emits the bits left over as one last group, filled with zero bits on the right; nothing when
    // none are left.
    template <typename Emit>
    void flush(Emit &&emit)
    {
        if (m_bits > 0)
            emit((m_buffer << (m_width - m_bits)) & ((1u << m_width) - 1));
        m_buffer = 0;
        m_bits = 0;
    }

private:
    int m_width;
    std::uint32_t m_buffer = 0;
    int m_bits = 0;
};

} // namespace devserver
