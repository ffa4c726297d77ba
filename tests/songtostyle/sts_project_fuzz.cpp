// The project reader on any bytes: it refuses or accepts, never reads outside the image,
// and what it accepts is a song the converter can walk: the song blocks follow each other
// through the events it read, each of at least one event and closed by its end marker, the
// song is no shorter than nothing and every part feeds only style tracks it has.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "songtostyle/sts_parts.h"
#include "songtostyle/sts_project.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static qv::StsProject project;
    std::string why;
    if (!qv::ReadStsImage(std::span<const std::uint8_t>(data, size), project, why)) {
        if (why.empty()) std::abort();
        return 0;
    }
    if (project.events.size() > qv::kStsMaxEvents || project.headers.empty() || project.headers[0].LengthBars < 0) std::abort();
    std::int64_t end = 0;
    for (const qv::TrackHeader& h : project.headers) {
        if (h.FirstEvent != end || h.EventCount < 1) std::abort();
        end += h.EventCount;
        if (end > static_cast<std::int64_t>(project.events.size()) || !qv::IsEndMarker(project.events[static_cast<std::size_t>(end - 1)]))
            std::abort();
    }
    if (end != static_cast<std::int64_t>(project.events.size())) std::abort();
    for (const auto& record : project.parts) {
        for (std::size_t slot = 0; slot <= 16; ++slot) {
            const std::size_t at = slot * qv::kStsTrackSlotBytes + qv::kStsTrackStyleTrack;
            const auto styleTrack = static_cast<std::int16_t>(record[at] | record[at + 1] << 8);
            if (styleTrack < -1 || styleTrack >= qv::kStsTrackSlotCount) std::abort();
        }
    }
    return 0;
}
