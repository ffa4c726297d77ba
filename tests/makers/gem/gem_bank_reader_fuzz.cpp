// Built only by the clang-14 fuzz build (fuzzer, address, undefined); CI's replay test calls the same parse.
// Each input is a bank: the first two bytes give the length of HEADER.HDR, the rest is split
// into HEADER.HDR and BANK.BNK. The directory and the tracks of one part are read as the
// destination loader reads them; one input in 64 is loaded whole and written again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "common/fake_platform.h"
#include "common/file_io.h"
#include "frame/frame_state.h"
#include "frame/model_names.h"
#include "convert/convert_state.h"
#include "makers/gem/gem.h"
#include "model/buffers.h"
#include "state/program_state.h"
#include "state/technics_state.h"

namespace {

void SetUpOnce() {
    setenv("XDG_DATA_HOME", "/tmp/qv_gem_bank_reader_fuzz", 0);
    qv::ResetFrameState();
    qv::ResetFakePlatform();
    qv::ResetModelState();
    qv::InitModelNames();
    qv::ImpTrackStride = 10;
    qv::BuildEmptyGemTemplate(qv::kGemGenesysModel);
    qv::SoundList = {"001 001 Piano", "113 002 Kit"};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool once = [] {
        SetUpOnce();
        return true;
    }();
    (void)once;
    if (size < 2 || size > 200000) return 0;
    qv::Fake().dialogs.messages.clear();
    qv::Fake().feedback.pointerHistory.clear();
    const std::size_t split = std::min<std::size_t>(size - 2, static_cast<std::size_t>(data[0] << 8 | data[1]));
    const std::vector<std::uint8_t> header(data + 2, data + 2 + split);
    const std::vector<std::uint8_t> bank(data + 2 + split, data + size);
    qv::TemplateLoad = 0;
    qv::DestinationModel = (size & 1) != 0 ? qv::kGemWk4Model : qv::kGemGenesysModel;
    qv::SourceModel = qv::kGemGenesysModel;
    if ((size & 63) == 0) {
        if (qv::LoadGemImages(bank, header, "/fuzz/BANK.000")) {
            qv::SaveBuffer.assign(0x20001, 0);
            qv::StoreGemStyleSettings(qv::DestinationModel);
            const std::int32_t n = qv::WriteGemBankFile();
            qv::WriteGemBankHeader(qv::FileBuffer, n);
        }
        return 0;
    }
    qv::WorkBuffer = bank;
    qv::FileSize = static_cast<std::int32_t>(bank.size());
    qv::ReadGemBankHeader(header, qv::FileSize);
    const std::uint8_t part = static_cast<std::uint8_t>((size / 64) % 16);
    const std::int32_t length = qv::GetWkPartLength(part);
    for (std::uint8_t v = 0; v < 3; ++v) {
        const std::int32_t offset = qv::GetWkBlockOffset(part, v);
        if (offset < 0) continue;
        for (std::uint8_t t = 0; t < 8; ++t) qv::ReadWkBlockEvents(offset, t, part, v, length, qv::BarTicks);
    }
    return 0;
}
