// Feeds arbitrary bytes to the helpers that read texts from files and names from
// keyboard data: the number-list reader, the name comparisons and the byte readers.
// Byte 0 chooses the start position, byte 1 the size of the value array and a field
// width; the rest is the text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/bytes.h"
#include "common/fake_platform.h"
#include "common/text_helpers.h"
#include "common/utilities.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qv;
    if (size < 2) return 0;
    ResetFakePlatform();
    const std::int64_t start = data[0];
    const std::size_t arraySize = data[1];
    const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);

    std::vector<std::uint8_t> values(arraySize, 0xEE);
    ParseNumberList(text, start, values);

    const std::size_t bar = text.find('|');
    const std::string_view whole(text);
    const std::string_view a = whole.substr(0, bar == std::string::npos ? whole.size() : bar);
    const std::string_view b = bar == std::string::npos ? std::string_view() : whole.substr(bar + 1);
    NamesAreSimilar(a, b);
    ProperCaseName(text);
    std::string ampersands = text;
    UnescapeAmpersands(ampersands);
    std::string centred = text;
    CenterText(centred, static_cast<int>(arraySize) - 20);

    const std::vector<std::uint8_t> bytes(data + 2, data + size);
    for (std::int64_t pos = -2; pos <= static_cast<std::int64_t>(bytes.size()) + 2; ++pos) {
        ReadWordBE(bytes, pos);
        ReadLongLE(bytes, pos);
        ReadStrLongBE(text, pos);
    }
    return 0;
}
