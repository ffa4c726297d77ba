// The empty SFF template, written by the program's own writer.
#include "common/file_io.h"
#include "state/program_state.h"
#include "makers/yamaha/sff_write.h"
#include "makers/yamaha/yamaha.h"
#include "makers/yamaha/yamaha_tables.h"
#include "midifile/smf_reader.h"
#include "model/memory_manager.h"

namespace qv {

// Resets the shared style buffer to an empty SFF state and has the normal file writer turn it into
// bytes. The bounds 29 and 24 are last indexes, hence the inclusive loops. The builder shapes the
// buffer first, then sets the globals the writer reads, and calls the writer last.
void ShapeEmptySffStyle(bool fourVariations) {
    ChordGroups = 3;
    TracksPerChord = 8;
    StyleHeaders.Dim(29, 24);
    DimCasmTable(29, 24);
    ClearStyleData();
    for (int part = 0; part <= 29; ++part) {
        for (int slot = 0; slot <= 24; ++slot) {
            InitTrackHeader(StyleHeaders(part, slot));
            InitCasmRecord(*CasmRecordAt(part, slot), static_cast<std::uint8_t>(slot));
        }
    }
    DestHas4Variations = fourVariations;
    DeviceHas4Variations = fourVariations;
    SetSffPartLayout(fourVariations);
}

std::vector<std::uint8_t> BuildEmptySffTemplate() {
    ShapeEmptySffStyle(false);
    DestinationModel = kSffModel;
    StyleName = "INIT";
    DestinationTempo = 120;
    DestinationTimeSignature = {4, 3, 4};
    SffTrailer.clear();
    MidiMetaEvents.clear();
    SffDeviceModel = "PSR-9000";
    CurrentPage = 1;
    // With both switches off the writer neither copies parts into empty ones nor compares parts
    // for duplicates.
    SaveAllAlways = 0;
    DeleteIdentical = 0;
    const std::int32_t n = WriteSffFile();
    // The writer starts SaveBuffer larger than the file and zero-filled, so the image is cut to n
    // bytes.
    return std::vector<std::uint8_t>(SaveBuffer.begin(), SaveBuffer.begin() + n);
}

}  // namespace qv
