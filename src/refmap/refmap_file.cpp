/*
 * Turns map elements into file bytes and back, judges the two text lines at the front of a map and
 * joins two tables. Saving takes one call to BuildRefMapImage. Loading takes two, in this order:
 * ReadRefMapHeader finds where the elements start and how many there are, then ReadRefMapElements
 * decodes them from the same bytes. Decoded elements can go on to MergeRefMapElements, which ends
 * by sorting the table.
 */
#include "refmap/refmap_file.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <string_view>

#include "common/strings.h"
#include "state/korg_state.h"
#include "state/program_state.h"

namespace qv {

namespace {

constexpr std::string_view kVersionLabel = "VersionId = ";
constexpr std::string_view kDeviceLabel = "Device = ";
// The device label and both names must appear within this many bytes; the end of the device line
// may lie further on.
constexpr std::size_t kHeaderTextBytes = 256;

// Shifting keeps the file's byte order independent of the machine: 0x12345678 is stored as 78 56
// 34 12.
void PutU32LE(std::uint8_t* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t U32LE(const std::uint8_t* at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | at[i];
    return v;
}
std::int32_t I32LE(const std::uint8_t* at) { return static_cast<std::int32_t>(U32LE(at)); }

// The line of the text that starts at `from`, up to its CR (or LF, or the text's end), trimmed.
std::string LineAt(std::string_view text, std::size_t from) {
    if (from >= text.size()) return std::string();
    const std::size_t end = text.find_first_of("\r\n", from);
    return TrimBlanks(std::string(text.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from)));
}

// Adds in 64 bits because signed 32-bit overflow is undefined: 2147483647 + 1 stays 2147483647.
std::int32_t SaturatedSum(std::int32_t a, std::int32_t b) {
    const std::int64_t sum = static_cast<std::int64_t>(a) + b;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

std::array<std::uint8_t, kRefMapElementBytes> RefMapElementToBytes(const RefMapElement& e) {
    std::array<std::uint8_t, kRefMapElementBytes> b{};
    PutU32LE(&b[0], static_cast<std::uint32_t>(e.Number));
    PutU32LE(&b[4], static_cast<std::uint32_t>(e.SoundKey));
    // The five kinds interleave Min and Max in bytes 8 to 17, then fill blocks of counts from 20,
    // sums from 40 and averages from 60. Kind 4 lands at 16, 17, 36, 56 and 76, which leaves 18
    // and 19 for the spare bytes.
    for (std::size_t k = 0; k < kRefValueKinds; ++k) {
        b[8 + 2 * k] = e.MinValue[k];
        b[9 + 2 * k] = e.MaxValue[k];
        PutU32LE(&b[20 + 4 * k], static_cast<std::uint32_t>(e.EventCount[k]));
        PutU32LE(&b[40 + 4 * k], static_cast<std::uint32_t>(e.ValueSum[k]));
        PutU32LE(&b[60 + 4 * k], std::bit_cast<std::uint32_t>(e.Average[k]));
    }
    b[18] = e.Spare[0];
    b[19] = e.Spare[1];
    return b;
}

RefMapElement RefMapElementFromBytes(std::span<const std::uint8_t, kRefMapElementBytes> b) {
    RefMapElement e;
    e.Number = I32LE(&b[0]);
    e.SoundKey = I32LE(&b[4]);
    for (std::size_t k = 0; k < kRefValueKinds; ++k) {
        e.MinValue[k] = b[8 + 2 * k];
        e.MaxValue[k] = b[9 + 2 * k];
        e.EventCount[k] = std::max(0, I32LE(&b[20 + 4 * k]));
        e.ValueSum[k] = I32LE(&b[40 + 4 * k]);
        const float average = std::bit_cast<float>(U32LE(&b[60 + 4 * k]));
        // The finite test must come first: std::clamp passes a NaN through, and an infinity would
        // become 127 instead of 0.
        e.Average[k] = std::isfinite(average) ? std::clamp(average, 0.0f, 127.0f) : 0.0f;
    }
    e.Spare = {b[18], b[19]};
    return e;
}

std::string RefMapDeviceName(std::uint8_t model) {
    switch (model) {
    case 11:
    case 12: return KorgDeviceName;
    case 33: return SffDeviceModel;
    case 38: return KawaiDeviceName;
    default: return kAllDevices;
    }
}

std::vector<std::uint8_t> BuildRefMapImage(const std::string& modelName, const std::string& deviceName,
                                           const std::vector<RefMapElement>& table, std::int32_t count) {
    const std::string head =
        std::string(kVersionLabel) + modelName + "\r\n" + std::string(kDeviceLabel) + deviceName + "\r\n";
    // The count is kept apart from the table's size, so it is limited here: 5 with a table of 3
    // writes 3 elements, a negative count writes just the header.
    const std::size_t n = static_cast<std::size_t>(std::clamp<std::int64_t>(count, 0, static_cast<std::int64_t>(table.size())));
    std::vector<std::uint8_t> image(head.begin(), head.end());
    image.reserve(head.size() + n * kRefMapElementBytes);
    for (std::size_t i = 0; i < n; ++i) {
        const auto bytes = RefMapElementToBytes(table[i]);
        image.insert(image.end(), bytes.begin(), bytes.end());
    }
    return image;
}

RefMapHeader ReadRefMapHeader(std::span<const std::uint8_t> file, const std::string& modelName,
                              const std::string& deviceName, bool deviceAnywhere) {
    RefMapHeader header;
    const std::size_t examined = std::min(file.size(), kHeaderTextBytes);
    const std::string text(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(examined));
    const std::size_t firstLf = text.find('\n');
    const std::size_t device = text.find(kDeviceLabel);
    // A map starts with its model line, and its device line follows as the second line.
    if (text.rfind(kVersionLabel, 0) != 0 || firstLf == std::string::npos || device != firstLf + 1) return header;
    // Searches the whole file, not just the examined text. With one-letter names the header is 15
    // + 12 = 27 bytes, so a file of 200 bytes leaves 173: two whole elements and 13 bytes over.
    const auto lf = std::find(file.begin() + static_cast<std::ptrdiff_t>(device), file.end(), std::uint8_t{'\n'});
    if (lf == file.end()) return header;
    header.elementsStart = static_cast<std::size_t>(lf - file.begin()) + 1;
    const std::size_t whole = (file.size() - header.elementsStart) / kRefMapElementBytes;
    if (whole > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return header;
    header.elementCount = static_cast<std::int32_t>(whole);
    header.leftOverBytes = (file.size() - header.elementsStart) % kRefMapElementBytes;

    // The model is tested first, so a file that differs in both asks about the model. Both names
    // are searched as parts of the text, case included, and "All Devices" as destination skips the
    // device test.
    if (text.find(modelName) == std::string::npos) {
        header.fit = RefMapFit::OtherModel;
        header.questionLine = LineAt(text, 0);
    } else if (deviceName != kAllDevices &&
               text.find(deviceName, deviceAnywhere ? 0 : firstLf + 1) == std::string::npos) {
        header.fit = RefMapFit::OtherDevice;
        header.questionLine = LineAt(text, firstLf + 1);
    } else {
        header.fit = RefMapFit::Fits;
    }
    return header;
}

std::vector<RefMapElement> ReadRefMapElements(std::span<const std::uint8_t> file, const RefMapHeader& header) {
    std::vector<RefMapElement> elements;
    // Files for another model or device are decoded too, since the question about them is the
    // caller's. The test of the start also keeps the unsigned subtraction below from wrapping
    // round.
    if (header.fit == RefMapFit::NotAMap || header.elementsStart > file.size()) return elements;
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(0, header.elementCount)),
                                                (file.size() - header.elementsStart) / kRefMapElementBytes);
    elements.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        elements.push_back(RefMapElementFromBytes(
            file.subspan(header.elementsStart + i * kRefMapElementBytes).first<kRefMapElementBytes>()));
    return elements;
}

void SortAnalysisRecords(std::vector<RefMapElement>& table, std::int32_t n) {
    const std::size_t count = std::min(table.size(), static_cast<std::size_t>(std::max(0, n)));
    // Only the element brought to i is numbered; the one sent back to j keeps its Number unless a
    // later exchange brings it forward.
    auto exchange = [&table](std::size_t i, std::size_t j) {
        std::swap(table[i], table[j]);
        table[i].Number = static_cast<std::int32_t>(i);
    };
    // For each place the first pass fetches the lowest key, the second the lowest program (low 7
    // bits) among melodic keys. The second pass does nothing while a kit or drum key stands at i,
    // so the first must run before it. Keys 5, 258, 3 become 3, 258, 5 and then 258, 3, 5:
    // programs 2, 3, 5.
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t j = i; j < count; ++j)
            if (table[j].SoundKey < table[i].SoundKey) exchange(i, j);
        for (std::size_t j = i; j < count; ++j) {
            const std::int32_t a = table[i].SoundKey;
            const std::int32_t b = table[j].SoundKey;
            if (a < kRefKitKeyBase && b < kRefKitKeyBase && (b & 0x7F) < (a & 0x7F)) exchange(i, j);
        }
    }
}

std::int32_t MergeRefMapElements(std::vector<RefMapElement>& table, std::int32_t& count,
                                 const std::vector<RefMapElement>& incoming) {
    // Matches are looked for only among the elements present at the start, so two incoming
    // elements with the same new key are both appended.
    const std::size_t before = std::min(table.size(), static_cast<std::size_t>(std::max(0, count)));
    std::size_t next = before;
    for (const RefMapElement& e : incoming) {
        auto match = std::find_if(table.begin(), table.begin() + static_cast<std::ptrdiff_t>(before),
                                  [&e](const RefMapElement& m) { return m.SoundKey == e.SoundKey; });
        if (match == table.begin() + static_cast<std::ptrdiff_t>(before)) {
            // Growing to next + 17 leaves at least 16 entries behind the appended one. It may move
            // the table's storage, so incoming must not be the same vector.
            if (table.size() < next + 17) table.resize(next + 17);
            table[next++] = e;
            continue;
        }
        RefMapElement& m = *match;
        for (std::size_t k = 0; k < kRefValueKinds; ++k) {
            // An empty kind (127 and 0) needs no special case, as it gives way to any range in
            // both lines.
            m.MinValue[k] = std::min(m.MinValue[k], e.MinValue[k]);
            m.MaxValue[k] = std::max(m.MaxValue[k], e.MaxValue[k]);
            m.ValueSum[k] = SaturatedSum(m.ValueSum[k], e.ValueSum[k]);
            m.EventCount[k] = SaturatedSum(m.EventCount[k], e.EventCount[k]);
            // Recomputed from the totals, not from the two averages: 2 events summing to 100 and 3
            // summing to 300 give 400 / 5 = 80. Without events the old average stays.
            if (m.EventCount[k] > 0)
                m.Average[k] = static_cast<float>(static_cast<double>(m.ValueSum[k]) / m.EventCount[k]);
        }
    }
    const std::int32_t appended = static_cast<std::int32_t>(next - before);
    count = static_cast<std::int32_t>(next);
    SortAnalysisRecords(table, count);
    return appended;
}

}  // namespace qv
