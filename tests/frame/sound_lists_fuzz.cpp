// Feeds one input to every reader of the system folder's sound lists.
#include <cstdint>
#include <string>
#include <vector>

#include "common/fake_platform.h"
#include "frame/sound_lists.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qv::ResetFakePlatform();   // a value out of range shows its message through the fake
    qv::ResetSoundListState();
    const std::span<const std::uint8_t> input(data, size);
    qv::ParseGsSoundNames(input);
    qv::ParseGsDrumNames(input);
    qv::ParseOasSoundNames(input);
    qv::ParseSd1LiveSounds(input);
    // Every header follows the input, so no run writes the error log; a header inside the
    // input comes first and is the one read.
    static const std::string kHeaders =
        "\r\n***WkToGsPrgs***\r\n***Wx2ToGsPrgs***\r\n***ReplaceKawaiGm2Gs***\r\n***GsToKn3000Prgs***\r\n";
    std::vector<std::uint8_t> withHeaders(input.begin(), input.end());
    withHeaders.insert(withHeaders.end(), kHeaders.begin(), kHeaders.end());
    qv::ParseWs2SoundTables(withHeaders);
    return 0;
}
