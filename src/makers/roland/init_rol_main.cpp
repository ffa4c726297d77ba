// Writes the empty Roland templates with the program's own writer:
//   qv_make_init_rol FOLDER    (writes FOLDER/INIT.STL and FOLDER/INIT.STH)
#include <cstdio>
#include <fstream>
#include <string>

#include "makers/roland/roland.h"
#include "model/buffers.h"

namespace {

bool Write(const std::string& path, const std::vector<std::uint8_t>& image) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    // Closing before the test flushes buffered bytes, so a write error that shows only then still
    // sets the stream's fail state.
    out.close();
    // An empty image also counts as a failure, although the file has by then been created or cut
    // to zero bytes.
    if (!out || image.empty()) std::fprintf(stderr, "qv_make_init_rol: cannot write %s\n", path.c_str());
    return static_cast<bool>(out) && !image.empty();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qv_make_init_rol FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    qv::ResetModelState();
    const bool stl = Write(folder + "/INIT.STL", qv::BuildEmptyRolandTemplate(qv::kRolandE86Model));
    // The model state is global, so it is reset again to keep the first build out of the second.
    qv::ResetModelState();
    const bool sth = Write(folder + "/INIT.STH", qv::BuildEmptyRolandTemplate(qv::kRolandG1000Model));
    // Both files are attempted even when the first fails.
    return stl && sth ? 0 : 1;
}
