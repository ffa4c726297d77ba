// Built only by the clang-14 fuzz build (fuzzer, address, undefined); CI's replay test calls the same parse.
// Each input is read as a style database record file (the lookup of a loaded style) and as
// an .STH header to be mapped into the .STL layout.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "makers/roland/roland.h"
#include "state/program_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 200000) return 0;
    const std::span<const std::uint8_t> image(data, size);
    std::string country;
    std::string genre;
    const std::string name = size > 0 ? std::string(1, static_cast<char>('A' + data[0] % 26)) : std::string();
    qv::LookUpRolandStyleRecord(image, name, country, genre);
    qv::LookUpRolandStyleRecord(image, "", country, genre);
    if ((size & 7) == 0) {
        std::vector<std::uint8_t> header(image.begin(), image.end());
        qv::MapRolandSthToStl(header);
        qv::DestinationModel = 9;
        for (std::uint8_t c = 0; c < 3; ++c) qv::GetRolandTrackPointer(header, 1, 0, 0, c);
    }
    return 0;
}
