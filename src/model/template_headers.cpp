#include "model/template_headers.h"

#include "model/buffers.h"
#include "state/records.h"

namespace qv {

namespace {

HeaderTable kept;

}  // namespace

void KeepEmptyTemplateHeaders() { kept = StyleHeaders; }

void ResetPartHeadersToEmptyTemplate(std::uint8_t part) {
    if (!StyleHeaders.Contains(part, 0)) return;
    for (int slot = 0; slot <= StyleHeaders.LastSlot(); ++slot) {
        TrackHeader& header = StyleHeaders(part, slot);
        TrackHeader settings{};
        if (kept.Contains(part, slot)) {
            settings = kept(part, slot);
        } else {
            InitTrackHeader(settings);
        }
        // What places the track in the buffer and how long it plays are the track's own.
        settings.FirstEvent = header.FirstEvent;
        settings.EventCount = header.EventCount;
        settings.LengthTicks = header.LengthTicks;
        settings.LengthBars = header.LengthBars;
        header = settings;
    }
}

void ResetTemplateHeadersState() { kept = HeaderTable{}; }

}  // namespace qv
