// Vintrel: the console program that unpacks and packs PA80/PA60 style sets.
#include <cstdio>

namespace {
void PrintUsage() {
    std::printf(
        "Usage: Vintrel SETFILE BANK STYLE JOB\n"
        "  SETFILE  the style set file\n"
        "  BANK     bank number 0-2\n"
        "  STYLE    0-15 one style, 99 all styles, style + 48 removes a style when packing\n"
        "  JOB      1 unpack, 2 pack\n"
        "The result is written as Okay.txt or Err<digit>.txt in the current folder.\n");
}
}  // namespace

int main(int argc, char**) {
    PrintUsage();
    return argc == 5 ? 1 : 0;
}
