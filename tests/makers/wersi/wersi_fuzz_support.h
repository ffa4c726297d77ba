// What the Wersi reader fuzz targets share: a destination set up once, and one input read
// by the part readers of a file kind, loaded whole into a destination of the kind (then
// written again) or imported whole as the source of a conversion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "common/fake_platform.h"
#include "common/file_io.h"
#include "convert/convert_state.h"
#include "frame/frame_state.h"
#include "frame/model_names.h"
#include "makers/wersi/wersi.h"
#include "model/buffers.h"
#include "state/program_state.h"
#include "state/yamaha_state.h"

namespace qv::wersifuzz {

inline void SetUpOnce(const char* name) {
    setenv("XDG_DATA_HOME", (std::string("/tmp/qv_") + name).c_str(), 0);
    ResetFrameState();
    ResetFakePlatform();
    ResetModelState();
    InitModelNames();
    ImpTrackStride = 10;
    SoundList.assign(882, "000 000 000 Sound ");
}

inline void ReadOne(std::uint8_t model, const std::uint8_t* data, std::size_t size) {
    if (size > 300000) return;
    const std::span<const std::uint8_t> image(data, size);
    Fake().dialogs.messages.clear();
    Fake().feedback.pointerHistory.clear();
    CurrentFileName = "/fuzz/FUZZ";
    BarTicks = 768;
    // A whole load costs far more than a decode: the whole-file paths take 1 input in 32.
    switch (size & 31) {
    case 0: {
        DestinationModel = model;
        SourceModel = model;
        TemplateLoad = -1;
        if (LoadWersiImage(image, "/fuzz/FUZZ")) {
            TemplateLoad = 0;
            std::string why;
            BuildWersiImage(why);
        }
        TemplateLoad = 0;
        break;
    }
    case 16:
        DestinationModel = 33;
        SourceModel = model;
        ImportWersiImage(model, image);
        break;
    default: {
        WersiReadContext context;
        context.image = image;
        context.fileModel = model;
        context.targetModel = (size & 64) ? model : 33;
        std::string why;
        DecodeWersiFile(context, why);
        break;
    }
    }
}

}  // namespace qv::wersifuzz
