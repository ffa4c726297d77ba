// Writes the empty Kawai templates with the program's own writer:
//   qv_make_init_kaw FOLDER    (writes FOLDER/INIT_z1.al2 and FOLDER/INIT_cp.e51)
#include <cstdio>
#include <fstream>
#include <string>

#include "makers/kawai/kawai.h"

namespace {

bool Write(const std::string& path, const std::vector<std::uint8_t>& image) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    // Closing flushes the buffered bytes, so an error that appears only then, such as a full disk,
    // still reaches the test below.
    out.close();
    if (!out) std::fprintf(stderr, "qv_make_init_kaw: cannot write %s\n", path.c_str());
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qv_make_init_kaw FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    qv::ResetModelState();
    const bool z1 = Write(folder + "/INIT_z1.al2", qv::BuildEmptyKawaiTemplate(qv::kKawaiZ1000Model));
    // Clears the shared model state again, so that nothing set for the Z1000 build carries over
    // into the CP template.
    qv::ResetModelState();
    const bool cp = Write(folder + "/INIT_cp.e51", qv::BuildEmptyKawaiTemplate(qv::kKawaiCpModel));
    // The second file is attempted even when the first fails; 1 means at least one write failed.
    return z1 && cp ? 0 : 1;
}
