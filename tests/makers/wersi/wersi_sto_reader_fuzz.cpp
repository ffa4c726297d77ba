// Built only by the clang-14 fuzz build (fuzzer, address, undefined); CI's replay test calls the same reads.
// Each input is a .STO style: decoded by its part reader, loaded whole or imported whole.
#include "wersi_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool once = [] {
        qv::wersifuzz::SetUpOnce("wersi_sto_reader_fuzz");
        return true;
    }();
    (void)once;
    qv::wersifuzz::ReadOne(qv::kOasModel, data, size);
    return 0;
}
