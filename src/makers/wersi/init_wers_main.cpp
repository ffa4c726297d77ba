// Writes the empty Wersi templates with the program's own style writer:
//   qv_make_init_wers FOLDER    (writes FOLDER/init_wer.STY, init_wer.STE and init_wer.STO)
#include <cstdio>
#include <fstream>
#include <string>

#include "makers/wersi/wersi.h"

namespace {

// Replaces the file at path. An empty image counts as a failure, though the file has by then been
// created or truncated.
bool Write(const std::string& path, const std::vector<std::uint8_t>& image) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    // Closing before the test flushes the last bytes, so a full disk shows up in the stream state,
    // as a failed open does.
    out.close();
    if (!out || image.empty()) std::fprintf(stderr, "qv_make_init_wers: cannot write %s\n", path.c_str());
    return static_cast<bool>(out) && !image.empty();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qv_make_init_wers FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    static constexpr struct {
        std::uint8_t model;
        const char* name;
    } kTemplates[] = {{qv::kPegasusModel, "init_wer.STY"}, {qv::kPegasus2Model, "init_wer.STE"}, {qv::kOasModel, "init_wer.STO"}};
    bool ok = true;
    for (const auto& t : kTemplates) {
        // Both resets run per template, so nothing set for one model carries into the next.
        qv::ResetModelState();
        qv::ResetWersiModuleState();
        // Write stands left of &&, so a failed template doesn't stop the later ones.
        ok = Write(folder + "/" + t.name, qv::BuildEmptyWersiTemplate(t.model)) && ok;
    }
    return ok ? 0 : 1;
}
