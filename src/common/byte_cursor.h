// Reads numbers from an untrusted file image. A read past the end reads nothing,
// returns 0 and fails the cursor for good, so a parser may check Ok() once per
// group of reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace qv {

class ByteCursor {
public:
    ByteCursor() = default;
    explicit ByteCursor(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool Ok() const { return ok_; }
    std::size_t Pos() const { return pos_; }
    std::size_t Size() const { return bytes_.size(); }
    std::size_t Left() const { return ok_ ? bytes_.size() - pos_ : 0; }
    bool Seek(std::size_t pos) { return MoveTo(pos <= bytes_.size(), pos); }
    bool Skip(std::size_t n) { return MoveTo(n <= Left(), pos_ + n); }

    std::uint8_t U8() { return static_cast<std::uint8_t>(Take(1, true)); }
    // The next byte without moving on; 0 (and the cursor stays good) at the end.
    std::uint8_t PeekU8() const { return Left() >= 1 ? bytes_[pos_] : 0; }
    std::uint16_t U16BE() { return static_cast<std::uint16_t>(Take(2, true)); }
    std::uint16_t U16LE() { return static_cast<std::uint16_t>(Take(2, false)); }
    std::uint32_t U32BE() { return Take(4, true); }
    std::uint32_t U32LE() { return Take(4, false); }

    // The next n bytes, moved past; empty (and the cursor failed) when fewer are left.
    std::span<const std::uint8_t> Bytes(std::size_t n) {
        const std::size_t at = pos_;
        return Skip(n) ? bytes_.subspan(at, n) : std::span<const std::uint8_t>();
    }

    // The next n bytes as a cursor of their own: a chunk body cannot read past itself.
    ByteCursor Sub(std::size_t n) {
        const std::size_t at = pos_;
        ByteCursor sub(Skip(n) ? bytes_.subspan(at, n) : std::span<const std::uint8_t>());
        sub.ok_ = ok_;
        return sub;
    }

private:
    bool MoveTo(bool fits, std::size_t to) {
        ok_ = ok_ && fits;
        if (ok_) pos_ = to;
        return ok_;
    }
    // Shifts bytes together, so the value never depends on the host's byte order.
    std::uint32_t Take(std::size_t n, bool bigEndian) {
        const std::size_t at = pos_;
        if (!MoveTo(n <= Left(), pos_ + n)) return 0;
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < n; ++i)
            v = (v << 8) | bytes_[at + (bigEndian ? i : n - 1 - i)];
        return v;
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

}  // namespace qv
