// Writes the empty KN composer files with the program's own code:
//   qv_make_init_tech FOLDER    (writes FOLDER/0nINIT__.CMP for n = 1, 2, 3, 5, 02INIT__.PAD,
//                                03INIT__.MSP and 05INIT__.MSP, 0nINIT__.LSW, 05INIT__.PMT and left.snd)
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>

#include "makers/technics/kn_panel.h"
#include "makers/technics/kn_sound_record.h"
#include "makers/technics/technics.h"

// Asks a builder function for each file's complete byte image in memory, then writes the image out
// in one go. The composer, style program and panel images depend on the model number, which also
// picks the name stem; the sound file is the same for all. The blocks share only the folder
// argument and the ok flag, so their order does not matter and a failed write does not stop the
// later ones. The folder must already exist, since opening a stream creates no directories, and
// existing files of the same names are replaced.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qv_make_init_tech FOLDER\n");
        // Status 2 marks a wrong call, extra arguments included, and 1 a failed write.
        return 2;
    }
    bool ok = true;
    for (std::uint8_t model : {qv::kKn1000, qv::kKn2000, qv::kKn3000, qv::kKn5000}) {
        const std::string path = std::string(argv[1]) + "/" + qv::KnTemplateStem(model) + ".CMP";
        const std::vector<std::uint8_t> image = qv::BuildEmptyKnComposerFile(model);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        // Closing before the test flushes the buffer, so an error that shows only at the flush,
        // such as a full disk, is reported too. A failed open also ends up here.
        out.close();
        if (!out) {
            std::fprintf(stderr, "qv_make_init_tech: cannot write %s\n", path.c_str());
            ok = false;
        }
    }
    const std::pair<std::uint8_t, const char*> programs[] = {{qv::kKn2000, ".PAD"}, {qv::kKn3000, ".MSP"}, {qv::kKn5000, ".MSP"}};
    for (const auto& [model, extension] : programs) {
        const std::string path = std::string(argv[1]) + "/" + qv::KnTemplateStem(model) + extension;
        const std::vector<std::uint8_t> image = qv::BuildEmptyKnStyleProgramFile(model);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        out.close();
        if (!out) {
            std::fprintf(stderr, "qv_make_init_tech: cannot write %s\n", path.c_str());
            ok = false;
        }
    }
    const std::pair<std::uint8_t, const char*> panels[] = {
        {qv::kKn1000, ".LSW"}, {qv::kKn2000, ".LSW"}, {qv::kKn3000, ".LSW"}, {qv::kKn5000, ".LSW"}, {qv::kKn5000, ".PMT"}};
    for (const auto& [model, extension] : panels) {
        const std::string path = std::string(argv[1]) + "/" + qv::KnTemplateStem(model) + extension;
        // The extension is a plain character pointer, so it is made a string to compare the text
        // and not the addresses.
        const std::vector<std::uint8_t> image = qv::BuildEmptyKnPanelFile(model, std::string(extension) == ".PMT");
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        out.close();
        if (!out) {
            std::fprintf(stderr, "qv_make_init_tech: cannot write %s\n", path.c_str());
            ok = false;
        }
    }
    {
        const std::string path = std::string(argv[1]) + "/left.snd";
        const std::vector<std::uint8_t> image = qv::BuildDefaultKnSoundFile();
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        out.close();
        if (!out) {
            std::fprintf(stderr, "qv_make_init_tech: cannot write %s\n", path.c_str());
            ok = false;
        }
    }
    return ok ? 0 : 1;
}
