#include "common/utilities.h"

#include "common/rounding.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>

#include "common/message_box.h"

namespace qv {

namespace {

std::size_t At(std::int64_t pos) { return static_cast<std::size_t>(pos); }

// Whether count bytes from pos lie inside a block of the given size.
bool BlockHolds(std::size_t size, std::int64_t pos, std::int64_t count) {
    const auto n = static_cast<std::int64_t>(size);
    return pos >= 0 && count >= 0 && count <= n && pos <= n - count;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' '; }

// The value of an item that reads as a decimal number ("12", " -3 ", "+1.5", "2.5e1");
// nullopt for anything else. A number too large for a double reads as infinity.
std::optional<double> ReadNumber(std::string_view item) {
    std::size_t first = 0;
    std::size_t last = item.size();
    while (first < last && IsBlank(item[first])) ++first;
    while (last > first && IsBlank(item[last - 1])) --last;
    std::string_view core = item.substr(first, last - first);
    bool negative = false;
    if (!core.empty() && (core.front() == '+' || core.front() == '-')) {
        negative = core.front() == '-';
        core.remove_prefix(1);
    }
    // Check the shape ourselves: digits with an optional fraction and exponent, nothing else.
    std::size_t i = 0;
    std::size_t digits = 0;
    while (i < core.size() && IsDigit(core[i])) ++i, ++digits;
    if (i < core.size() && core[i] == '.') {
        ++i;
        while (i < core.size() && IsDigit(core[i])) ++i, ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (i < core.size() && (core[i] == 'e' || core[i] == 'E')) {
        ++i;
        if (i < core.size() && (core[i] == '+' || core[i] == '-')) ++i;
        const std::size_t exponentStart = i;
        while (i < core.size() && IsDigit(core[i])) ++i;
        if (i == exponentStart) return std::nullopt;
    }
    if (i != core.size()) return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(core.data(), core.data() + core.size(), value);
    if (error == std::errc::result_out_of_range) {
        value = HUGE_VAL;
    } else if (error != std::errc() || end != core.data() + core.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

bool StartsLineBreak(std::string_view text, std::size_t pos) {
    return pos + 1 < text.size() && text[pos] == '\r' && text[pos + 1] == '\n';
}

// Upper case in the single-byte code page of keyboard texts (Windows-1252).
char UpperCode(char c) {
    const auto code = static_cast<std::uint8_t>(c);
    if (code >= 'a' && code <= 'z') return static_cast<char>(code - 32);
    if (code >= 0xE0 && code <= 0xFE && code != 0xF7) return static_cast<char>(code - 32);
    switch (code) {
    case 0x9A: return static_cast<char>(0x8A);
    case 0x9C: return static_cast<char>(0x8C);
    case 0x9E: return static_cast<char>(0x8E);
    case 0xFF: return static_cast<char>(0x9F);
    default: return c;
    }
}

std::string Upper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) c = UpperCode(c);
    return upper;
}

// How many characters of s are found in t in order: the search for the character at
// position i of s starts in t right after the position of the previous match in s (not
// after where it was found in t).
std::int64_t InOrder(std::string_view s, std::string_view t) {
    std::int64_t count = 0;
    std::size_t from = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (from < t.size() && t.find(s[i], from) != std::string_view::npos) {
            ++count;
            from = i + 1;
        }
    }
    return count;
}

}  // namespace

bool EventsAreEqual(const MidiEvent& a, const MidiEvent& b) {
    return a.Time == b.Time && a.LengthLow == b.LengthLow && a.Status == b.Status && a.Data1 == b.Data1 &&
           a.Data2 == b.Data2;
}

bool MoveMemoryBlock(std::span<std::byte> block, std::int64_t source, std::int64_t destination,
                     std::int64_t count) {
    if (!BlockHolds(block.size(), source, count) || !BlockHolds(block.size(), destination, count)) return false;
    // memmove is the platform's move through a temporary: overlapping ranges come out right.
    if (count > 0) std::memmove(block.data() + destination, block.data() + source, At(count));
    return true;
}

bool MoveMemoryBlock(std::span<const std::byte> source, std::span<std::byte> destination) {
    if (destination.size() < source.size()) return false;
    if (!source.empty()) std::memmove(destination.data(), source.data(), source.size());
    return true;
}

bool ParseNumberList(std::string_view text, std::int64_t startPos, std::vector<std::uint8_t>& values) {
    if (startPos < 0) startPos = 0;
    std::size_t pos = At(startPos);
    // The header line ends at the first CR LF; a text without one holds no list.
    while (pos < text.size() && !StartsLineBreak(text, pos)) ++pos;
    if (pos >= text.size()) return true;
    pos += 2;
    std::size_t stored = 0;
    // Each pass consumes an item and its separator, or ends the list: at most one pass per
    // character and one more.
    while (true) {
        const std::size_t itemStart = pos;
        std::size_t separator = 0;   // 0 at the end of the text
        while (pos < text.size()) {
            if (text[pos] == ';') {
                separator = 1;
                break;
            }
            if (StartsLineBreak(text, pos)) {
                separator = 2;
                break;
            }
            ++pos;
        }
        const std::optional<double> value = ReadNumber(text.substr(itemStart, pos - itemStart));
        if (!value) return true;
        const double rounded = RoundHalfEven(*value);
        if (!(rounded >= 0.0 && rounded <= 255.0)) {
            ShowMessage(MessageArg(), "Overflow", 0, MessageArg(0));
            return false;
        }
        if (static_cast<std::int64_t>(stored) > static_cast<std::int64_t>(values.size()) - 1 - 10)
            values.resize(values.size() + 256);
        values[stored++] = static_cast<std::uint8_t>(rounded);
        pos += separator;
        if (separator == 0) return true;   // the text ended right after the last value
    }
}

bool NamesAreSimilar(std::string_view a, std::string_view b) {
    if (a.empty() || b.empty()) return false;
    const std::string upperA = Upper(a);
    const std::string upperB = Upper(b);
    if (upperA.find(upperB) != std::string::npos || upperB.find(upperA) != std::string::npos) return true;
    const auto average = (static_cast<std::int64_t>(a.size()) + static_cast<std::int64_t>(b.size())) / 2;
    const std::int64_t forward = InOrder(upperA, upperB);
    const std::int64_t backward = InOrder(upperB, upperA);
    // forward > average * 70 / 100 and backward >= average * 85 / 100, divided exactly.
    return forward * 100 > average * 70 || backward * 100 >= average * 85;
}

std::int16_t CeilLog2(std::int16_t n) {
    if (n <= 0) return -1;
    std::int16_t k = 0;
    while ((std::int32_t{1} << k) < n) ++k;
    return k;
}

std::string UnescapeAmpersands(std::string& text) {
    while (text.find("&&") != std::string::npos) {
        std::string once;
        once.reserve(text.size());
        for (std::size_t i = 0; i < text.size(); ++i) {
            once += text[i];
            if (text[i] == '&' && i + 1 < text.size() && text[i + 1] == '&') ++i;
        }
        text = std::move(once);
    }
    return text;
}

}  // namespace qv
