// The project reader on any bytes: it refuses or accepts, never reads outside the image,
// and what it accepts keeps the song blocks inside the events it read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "songtostyle/sts_project.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static qv::StsProject project;
    std::string why;
    if (qv::ReadStsImage(std::span<const std::uint8_t>(data, size), project, why)) {
        std::int64_t end = 0;
        for (const qv::TrackHeader& h : project.headers) end += h.EventCount;
        if (end != static_cast<std::int64_t>(project.events.size())) std::abort();
    } else if (why.empty()) {
        std::abort();
    }
    return 0;
}
