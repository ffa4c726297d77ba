// Built only by the clang-14 fuzz build (fuzzer, address, undefined); CI's replay test calls the same parse.
// Each input is read as a style-set file. A set that parses is listed, every style entry is
// opened and its images sized and copied, every performance entry copied, one style packed
// back into the set and the set written again; the written set must parse once more.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "unpacker/style_set.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qv;
    if (size > kStyleSetMaxFileSize) return 0;
    StyleSet* set = ParseStyleSet(data, static_cast<std::int32_t>(size));
    if (!set) return 0;
    char name[20];
    std::int32_t type = 0, code = 0, number = 0;
    std::vector<std::uint8_t> buffer;
    for (std::int32_t i = 0; GetEntryInfo(set, i, name, &type, &code, &number); ++i) {
        if (name[18] != 0 || name[19] != 0 || number < 0 || number > 15) std::abort();
        StyleEntryData* entry = GetEntryData(set, i);
        if (type == kSetEntryStyle) {
            StyleObject* style = OpenStyleObject(entry);
            if (!style) std::abort();  // the parse vouched for every style body
            for (std::uint8_t e = 0; e < kPa80Elements; ++e)
                for (std::uint8_t v = 0; v < Pa80VariationCount(e); ++v) {
                    buffer.resize(static_cast<std::size_t>(GetElementMidiSize(style, e, v)));
                    if (!ExportElementMidi(style, buffer.data(), static_cast<std::int32_t>(buffer.size())))
                        std::abort();
                }
            std::int32_t tempo = 0;
            GetStyleTempo(style, &tempo);
            SetStyleName(style, "Fuzzed");
            StyleEntryData* packed = StyleObjectToData(style);
            PutEntryData(set, i, packed);
            FreeEntryData(packed);
            FreeStyleObject(style);
        } else {
            buffer.resize(static_cast<std::size_t>(GetPerfDataSize(entry)));
            if (!CopyPerfData(entry, buffer.data(), static_cast<std::int32_t>(buffer.size()))) std::abort();
        }
        FreeEntryData(entry);
    }
    std::vector<std::uint8_t> again(static_cast<std::size_t>(GetStyleSetSize(set)));
    if (!SerializeStyleSet(set, again.data(), static_cast<std::int32_t>(again.size()))) std::abort();
    FreeStyleSet(set);
    StyleSet* reread = ParseStyleSet(again.data(), static_cast<std::int32_t>(again.size()));
    if (!reread) std::abort();
    FreeStyleSet(reread);
    return 0;
}
