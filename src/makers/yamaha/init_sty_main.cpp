// Writes the empty SFF template with the program's own writer:
//   qv_make_init_sty PATH
#include <cstdio>
#include <fstream>

#include "makers/yamaha/sff_write.h"

// Exits with 2 on a wrong argument count, before any file is touched, and with 1 when the write
// fails.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qv_make_init_sty PATH\n");
        return 2;
    }
    const std::vector<std::uint8_t> image = qv::BuildEmptySffTemplate();
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    // Closing flushes the buffered bytes, so the one test below catches a failed open, write or
    // flush.
    out.close();
    if (!out) {
        std::fprintf(stderr, "qv_make_init_sty: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
