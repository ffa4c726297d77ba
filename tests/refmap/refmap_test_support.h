// Small maps and map elements built in code for the reference-map tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "common/fake_platform.h"
#include "common/file_io.h"
#include "common/message_box.h"
#include "common/status_line.h"
#include "convert/convert_state.h"
#include "frame/frame_state.h"
#include "frame/model_names.h"
#include "frame/model_table.h"
#include "frame/refmap_autoload.h"
#include "model/buffers.h"
#include "refmap/refmap_commands.h"
#include "refmap/refmap_file.h"
#include "state/refmap_state.h"
#include "state/yamaha_state.h"

namespace qv::refmaptest {

// Everything the map commands touch, back to its start state, with the model names and
// the default expansion factors in place.
inline void ResetRefMapWorld() {
    ResetFrameState();
    ResetFakePlatform();
    ResetModelState();
    ResetConvertState();
    ResetFileIoState();
    ResetMessageBoxState();
    ResetStatusLineState();
    ResetYamahaState();
    ResetRefMapState();
    ResetRefmapAutoloadState();
    ResetRefMapCommandState();
    InitModelNames();
    MaxExpandFactors = {2.5f, 1.5f, 1.5f, 2.0f, 2.0f};
}

// One kind's statistics: min, max, count and sum (the average follows from them).
struct Stat {
    int min = 127, max = 0, count = 0, sum = 0;
};

// An element with the given statistics per kind (RefValueKind order); kinds not given are empty.
inline RefMapElement Element(std::int32_t key, std::initializer_list<std::pair<std::size_t, Stat>> stats = {}) {
    RefMapElement e;
    e.SoundKey = key;
    for (const auto& [k, s] : stats) {
        e.MinValue[k] = static_cast<std::uint8_t>(s.min);
        e.MaxValue[k] = static_cast<std::uint8_t>(s.max);
        e.EventCount[k] = s.count;
        e.ValueSum[k] = s.sum;
        e.Average[k] = s.count > 0 ? static_cast<float>(static_cast<double>(s.sum) / s.count) : 0.0f;
    }
    return e;
}

// Makes the elements the current map under a name.
inline void SetMap(const std::vector<RefMapElement>& elements, const std::string& name = "map") {
    RefMapElements = elements;
    ReferenceMapWindow.mElementCounter = static_cast<std::int32_t>(elements.size());
    ReferenceMapWindow.mCurrentMapName = name;
}

}  // namespace qv::refmaptest
