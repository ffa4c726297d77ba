// Writes the empty Korg i-series banks and the template program files with the program's
// own writers:
//   qv_make_init_korg FOLDER    (writes FOLDER/INIT_i3.STY, INIT_i30.STY, init_i40.STY,
//                                init.pcg, I3_BANKC.PCG and INIT_I30.PRG)
#include <cstdio>
#include <fstream>
#include <string>

#include "makers/korg/korg.h"

namespace {

// Builds six empty bank and program images in memory and writes each to the folder given as the
// only argument. Write replaces an existing file and reports a failure on stderr, and main turns
// the six results into the exit code. The folder must already exist, since opening a file does not
// create it.
bool Write(const std::string& path, const std::vector<std::uint8_t>& image) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    // Closing before the test lets an error while flushing buffered bytes count as a failure.
    out.close();
    if (!out) std::fprintf(stderr, "qv_make_init_korg: cannot write %s\n", path.c_str());
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qv_make_init_korg FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    // Each result is kept in its own variable, so one failed file does not stop the others from
    // being written.
    const bool i3 = Write(folder + "/INIT_i3.STY", qv::BuildEmptyKorgBank(11, false));
    const bool i30 = Write(folder + "/INIT_i30.STY", qv::BuildEmptyKorgBank(12, false));
    const bool i40 = Write(folder + "/init_i40.STY", qv::BuildEmptyKorgBank(12, true));
    const bool pcg = Write(folder + "/init.pcg", qv::BuildKorgProgramTemplate(qv::KorgProgramTemplate::I3Init));
    const bool bankC = Write(folder + "/I3_BANKC.PCG", qv::BuildKorgProgramTemplate(qv::KorgProgramTemplate::I3BankC));
    const bool prg = Write(folder + "/INIT_I30.PRG", qv::BuildKorgProgramTemplate(qv::KorgProgramTemplate::I30Init));
    return i3 && i30 && i40 && pcg && bankC && prg ? 0 : 1;
}
