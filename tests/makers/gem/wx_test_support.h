// WX style folders built in code: a performance file with its six track records, the style
// information file and pattern files of records, gathered in memory or written to disk.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "makers/gem/gem_test_support.h"
#include "makers/gem/wx.h"

namespace qv::wxtest {

using gemtest::Bytes;

inline void Append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

// Records of a pattern file; times in ticks from 0 (the file holds time + 1).
inline Bytes Record(std::uint8_t code, std::uint8_t track, std::int32_t time, std::uint8_t d1, std::uint8_t d2) {
    const std::int32_t t = time + 1;
    return {code, d1, static_cast<std::uint8_t>(t >> 8), static_cast<std::uint8_t>(t & 255), d2, track};
}
inline Bytes Note(std::uint8_t track, std::int32_t time, std::uint8_t key, std::uint8_t velocity, std::int32_t length) {
    Bytes b = Record(4, track, time, key, velocity);
    Append(b, {0, 0, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length & 255), 0, 0});
    return b;
}
inline Bytes Program(std::uint8_t track, std::int32_t time, std::uint8_t program, std::uint8_t bank) {
    return Record(16, track, time, program, bank);
}
inline Bytes Control(std::uint8_t track, std::int32_t time, std::uint8_t number, std::uint8_t value) {
    return Record(12, track, time, number, value);
}
inline Bytes Bar(std::int32_t time) { return Record(36, 0, time, 0, 0); }
inline Bytes End(std::int32_t time) { return Record(40, 0, time, 0, 0); }

// A pattern file: length in bars, root, time-signature byte (0x30 = 4/4), then the records;
// the first record is a bar record.
inline Bytes Pattern(std::uint8_t bars, const std::vector<Bytes>& records, std::uint8_t root = 0,
                     std::uint8_t time = 0x30) {
    Bytes b(16, 0);
    b.push_back(bars);
    b.push_back(root);
    Append(b, {36, time, 0, 1, 0, 0});
    for (const Bytes& r : records) Append(b, r);
    return b;
}

struct Folder {
    Bytes performance = Bytes(2400, 0);
    Bytes info = Bytes(16, 0);
    std::map<std::pair<int, int>, Bytes> patterns;   // (part, chord group)

    Folder() {
        info[15] = 120;
        // No user kit unless a test sets one: bank 15, program 127 is never a track's sound.
        SetUserKit(15, 127);
        for (std::uint8_t t = 0; t < 6; ++t) SetTrack(t, "PIANO", 0, 0);
    }
    void SetTrack(std::uint8_t t, const std::string& name, std::uint8_t program, std::uint8_t bank,
                  std::uint8_t volume = 100, std::uint8_t transpose = 0, std::uint8_t kind = 0) {
        const std::size_t r = 430 + 76 * std::size_t{t};
        for (std::size_t i = 0; i < 8; ++i) performance[r + i] = i < name.size() ? static_cast<std::uint8_t>(name[i]) : ' ';
        performance[r + 10] = kind;
        performance[r + 12] = static_cast<std::uint8_t>(program + 1);
        performance[r + 13] = static_cast<std::uint8_t>(bank + 1);
        performance[r + 28] = volume;
        performance[r + 29] = transpose;
    }
    // The user kit: the sound of bank and program.
    void SetUserKit(std::uint8_t bank, std::uint8_t program) {
        const std::int32_t v = program * 64 + bank * 4;
        performance[200] = static_cast<std::uint8_t>((v >> 8) + 32);
        performance[201] = static_cast<std::uint8_t>(v & 255);
    }
    // The sample word and tuning of a user kit key, in the soft (0) or hard (1) layer.
    void SetKitKey(std::uint8_t key, std::uint16_t word, std::int8_t tuning = 0, int layer = 0) {
        const std::size_t r = 554 + 16 * std::size_t{key} + 8 * static_cast<std::size_t>(layer);
        performance[r] = static_cast<std::uint8_t>(word >> 8);
        performance[r + 1] = static_cast<std::uint8_t>(word & 255);
        performance[r + 2] = static_cast<std::uint8_t>(tuning);
    }

    WxFolderFiles Files() const {
        WxFolderFiles f;
        f[0] = performance;
        f[1] = info;
        for (const auto& [at, bytes] : patterns) f[2 + 3 * static_cast<std::size_t>(at.first) + static_cast<std::size_t>(at.second)] = bytes;
        return f;
    }
    // Writes the folder (PERF/PERF.@@P, INFO.@@P, the patterns) and gives the path of a file.
    std::string WriteTo(const std::string& folder) const {
        std::filesystem::create_directories(folder + "/PERF");
        gemtest::WriteFile(folder + "/PERF/STYLE.@@P", performance);
        gemtest::WriteFile(folder + "/INFO.@@P", info);
        for (const auto& [at, bytes] : patterns)
            gemtest::WriteFile(folder + "/" + WxPatternFileName(static_cast<std::uint8_t>(at.first), static_cast<std::uint8_t>(at.second)), bytes);
        return folder + "/INFO.@@P";
    }
};

}  // namespace qv::wxtest
