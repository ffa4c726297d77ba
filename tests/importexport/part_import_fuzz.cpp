// Built only by the clang-14 fuzz build (fuzzer, address, undefined); CI's replay test calls the same cut.
// The import of all style parts from one MIDI file: the file read in part-import mode, the
// part starts found by each recognition mode, the tracks cut into the work buffer and the
// CASM and track-parameter texts decoded, for an SFF and a Kawai destination.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/fake_platform.h"
#include "common/file_io.h"
#include "convert/convert_state.h"
#include "frame/frame_state.h"
#include "frame/model_names.h"
#include "importexport/importexport.h"
#include "makers/yamaha/sff_write.h"
#include "model/buffers.h"
#include "state/import_export_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        // Error-log lines of refused files go nowhere: the log is a link to /dev/null, so a
        // refused input costs no line on the terminal and no growing file.
        const std::string data = "/tmp/qv_part_import_fuzz";
        std::error_code error;
        std::filesystem::create_directories(data + "/quintvrd", error);
        if (!std::filesystem::is_symlink(data + "/quintvrd/errors.txt", error))
            std::filesystem::create_symlink("/dev/null", data + "/quintvrd/errors.txt", error);
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        qv::ResetFrameState();
        qv::ResetModelState();
        qv::InitModelNames();
        qv::ImpTrackStride = 10;
        qv::ShapeEmptySffStyle(false);
        qv::ExpPreviewTracks = qv::kFalse;
        qv::ImportExportWindow.PatternBoxes = 3;
        qv::ImportExportWindow.PatternTicked = {true, false, true};
        // The file "lies" in a folder that does not exist: the format detection's look for
        // companion files beside it finds none without reading a real folder per input.
        qv::CurrentFileName = "/proc/no-such-folder/part_import.mid";
        return true;
    }();
    (void)ready;
    // The size picks the recognition mode and the destination, so every input meets each.
    qv::ExpPartRecognizeMode = static_cast<std::uint8_t>(size % 4);
    qv::DestinationModel = (size / 4) % 2 == 0 ? 33 : 37;
    qv::Fake().dialogs.messages.clear();
    qv::FileBuffer.assign(data, data + size);
    qv::FileBuffer.resize(size + qv::kFileGuardBytes, 0);
    qv::FileSize = static_cast<std::int32_t>(size);
    qv::CutAllPartsFromFileBuffer();
    return 0;
}
