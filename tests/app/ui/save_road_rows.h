// The destinations whose File > Save the road tests press, one of each save kind: the Config
// menu's key, the model and a file name of the model's own kind.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qv::testing {

struct SaveRoadRow {
    const char* key;
    int model;
    const char* file;
};

inline const std::vector<SaveRoadRow>& SaveRoadRows() {
    static const std::vector<SaveRoadRow> rows = {
        {"select_pegasus", 20, "ROAD.STY"}, {"select_pegaplus", 21, "ROAD.STE"}, {"select_oas", 22, "ROAD.sto"},
        {"select_ms50", 24, "ROAD.PAT"},    {"select_x1", 25, "ROAD.PAT"},       {"select_z1000", 37, "ROAD.AL2"},
        {"select_wk2", 16, "ROAD.U01"},     {"select_g800", 8, "ROAD.STL"},      {"select_sff", 33, "ROAD.STY"},
    };
    return rows;
}

// The file a row saves to: its name in a folder of its own under home, made here.
inline std::string SaveRoadTarget(const std::string& home, const SaveRoadRow& row) {
    const std::string folder = home + "/" + row.key;
    std::filesystem::create_directories(folder);
    return folder + "/" + row.file;
}

}  // namespace qv::testing
