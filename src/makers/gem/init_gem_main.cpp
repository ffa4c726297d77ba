// Writes the empty GEM templates with the program's own writer:
//   qv_make_init_gem FOLDER   (FOLDER/init.u01 and FOLDER/INIT.ALL/PSTYLES.002/BANK.000/)
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "makers/gem/gem.h"

namespace {

// Builds both templates in memory, then writes the first as a single file and the second as a bank
// file plus its header.
bool Write(const std::string& path, const std::vector<std::uint8_t>& image) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    // Closing flushes the buffer, so a late write error, like a failed open, shows in the state
    // tested next.
    out.close();
    if (!out) std::fprintf(stderr, "qv_make_init_gem: cannot write %s\n", path.c_str());
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qv_make_init_gem FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    qv::ResetModelState();
    const qv::GemTemplate wk2 = qv::BuildEmptyGemTemplate(qv::kGemWk2Model);
    // Reset again so the second build does not start from what the first left behind.
    qv::ResetModelState();
    const qv::GemTemplate bank = qv::BuildEmptyGemTemplate(qv::kGemWk4Model);
    const std::string bankFolder = folder + "/INIT.ALL/PSTYLES.002/BANK.000";
    std::error_code ec;
    // Creates FOLDER itself too, so this must precede all three writes; with ec it reports failure
    // without throwing.
    std::filesystem::create_directories(bankFolder, ec);
    // Separate results let the later files be tried after one fails.
    const bool a = Write(folder + "/init.u01", wk2.file);
    const bool b = Write(bankFolder + "/BANK.BNK", bank.file);
    const bool c = Write(bankFolder + "/HEADER.HDR", bank.header);
    return a && b && c ? 0 : 1;
}
