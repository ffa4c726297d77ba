// Writes the empty PA80/PA60 bank templates initpa01.STY to initpa03.STY into a folder,
// with the style-set library's own writer.
#include <cstdio>
#include <string>

#include "unpacker/style_set.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qv_make_init_pa80 FOLDER\n");
        return 2;
    }
    for (int bank = 0; bank < 3; ++bank) {
        const std::string path = std::string(argv[1]) + "/initpa0" + std::to_string(bank + 1) + ".STY";
        const auto bytes = qv::EmptyPa80Bank(bank);
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        const bool whole = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        if (std::fclose(f) != 0 || !whole) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
