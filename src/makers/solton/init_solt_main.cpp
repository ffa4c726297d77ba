// Writes the empty Solton and Ketron templates with the program's own pattern writer:
//   qv_make_init_solt FOLDER    (writes FOLDER/INIT_MS5.PAT, INITMS50.PAT, INIT_X1.PAT,
//                                INIT_sd1.PAT and INIT_xd9.PAT)
#include <cstdio>
#include <fstream>
#include <string>

#include "makers/solton/solton.h"

namespace {

// The stream is tested after the close, so a failed open, a short write and a failed flush all end
// in the same message and a false return. The folder must exist already, since an ofstream creates
// no directories.
bool Write(const std::string& path, const std::vector<std::uint8_t>& image) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    out.close();
    if (!out) std::fprintf(stderr, "qv_make_init_solt: cannot write %s\n", path.c_str());
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    // A wrong argument count exits with 2, which a calling script can tell from 1, a template that
    // could not be written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: qv_make_init_solt FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    static constexpr struct {
        std::uint8_t model;
        const char* name;
    } kTemplates[] = {{qv::kSoltonMs5Model, "INIT_MS5.PAT"},
                      {qv::kSoltonMs50Model, "INITMS50.PAT"},
                      {qv::kKetronX1Model, "INIT_X1.PAT"},
                      {qv::kKetronSd1Model, "INIT_sd1.PAT"},
                      {qv::kKetronXd9Model, "INIT_xd9.PAT"}};
    bool ok = true;
    for (const auto& t : kTemplates) {
        // Both resets run before each build, so global state left by one model's template does not
        // carry into the next.
        qv::ResetModelState();
        qv::ResetSoltonState();
        // Write stands left of the && so it still runs after an earlier failure: one bad file does
        // not stop the others, yet ok stays false.
        ok = Write(folder + "/" + t.name, qv::BuildEmptySoltonTemplate(t.model)) && ok;
    }
    return ok ? 0 : 1;
}
