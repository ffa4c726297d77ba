// Vintrel: the console program that unpacks and packs PA80/PA60 style sets. It runs one job
// in its current folder and leaves its result there as Okay.txt or Err<code>.txt.
#include <cstdio>
#include <string>
#include <vector>

#include "unpacker/vintrel_jobs.h"

namespace {
void PrintUsage() {
    std::fprintf(stderr,
                 "Usage: Vintrel SETFILE BANK STYLE JOB\n"
                 "  SETFILE  the style set file\n"
                 "  BANK     bank number 0-2\n"
                 "  STYLE    0-15 one style, 99 all styles, style + 48 removes a style when packing\n"
                 "  JOB      1 unpack, 2 pack\n"
                 "The result is written as Okay.txt or Err<code>.txt in the current folder.\n");
}
}  // namespace

int main(int argc, char** argv) {
    // Started by hand without arguments: say how to use it and leave no result file.
    if (argc <= 1) {
        PrintUsage();
        return 2;
    }
    return qv::RunVintrel(".", std::vector<std::string>(argv + 1, argv + argc));
}
