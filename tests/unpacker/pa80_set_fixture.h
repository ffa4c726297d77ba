// Small PA80 style sets built in code for the unpacker's tests: every field and every
// element image of a style differs from the others, so a byte that lands in the wrong
// place shows.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "unpacker/style_set.h"
#include "unpacker/vintrel_jobs.h"

namespace qv::testing {

// The image that style `seed` holds for element e, variation v: a format-0 file whose one
// text event names all three, so each of the 36 images of a style is different.
inline std::vector<std::uint8_t> Pa80ElementImage(int seed, int e, int v) {
    const std::string text = "s" + std::to_string(seed) + "e" + std::to_string(e) + "v" + std::to_string(v);
    std::vector<std::uint8_t> track;
    const auto add = [&track](std::initializer_list<int> bytes) {
        for (int b : bytes) track.push_back(static_cast<std::uint8_t>(b));
    };
    add({0, 0xFF, 0x01, static_cast<int>(text.size())});
    for (char c : text) track.push_back(static_cast<std::uint8_t>(c));
    add({0x60, 0x99, 36, 100, 0x60, 0x89, 36, 0, 0, 0xFF, 0x2F, 0});
    std::vector<std::uint8_t> out;
    for (char c : std::string("MThd")) out.push_back(static_cast<std::uint8_t>(c));
    for (int b : {0, 0, 0, 6, 0, 0, 0, 1, 0, 192}) out.push_back(static_cast<std::uint8_t>(b));
    for (char c : std::string("MTrk")) out.push_back(static_cast<std::uint8_t>(c));
    for (int b : {0, 0, 0, static_cast<int>(track.size())}) out.push_back(static_cast<std::uint8_t>(b));
    for (std::uint8_t b : track) out.push_back(b);
    return out;
}

// A style whose every field carries a value derived from seed and its place.
inline StyleEntryData* MakePa80Style(int seed, const char* name) {
    StyleObject* style = OpenStyleObject(nullptr);
    SetStyleName(style, name);
    const std::int32_t tempo = 80 + seed;
    SetStyleTempo(style, &tempo);
    const auto byte = [&](int a, int b = 0, int c = 0) {
        return static_cast<std::uint8_t>((seed * 31 + a * 7 + b * 13 + c * 3) & 0xFF);
    };
    for (std::uint8_t t = 0; t < kPa80Tracks; ++t) {
        std::uint8_t a = byte(1, t), b = byte(2, t);
        SetStyleTrackValueA(style, t, &a);
        SetStyleTrackValueB(style, t, &b);
    }
    for (std::uint8_t e = 0; e < kPa80Elements; ++e) {
        std::uint8_t a = byte(3, e), b = byte(4, e);
        SetElementValueA(style, e, &a);
        SetElementValueB(style, e, &b);
        for (std::uint8_t i = 0; i < kPa80ChordTableSize; ++i) {
            std::uint8_t x = byte(5, e, i);
            SetElementByte(style, e, i, &x);
        }
        for (std::uint8_t t = 0; t < kPa80Tracks; ++t) {
            std::uint8_t ta = byte(6, e, t), tb = byte(7, e, t), tc = byte(8, e, t);
            std::int32_t l = seed * 1000000 + e * 1000 + t;
            SetElementTrackValueA(style, e, t, &ta);
            SetElementTrackLong(style, e, t, &l);
            SetElementTrackValueB(style, e, t, &tb);
            SetElementTrackValueC(style, e, t, &tc);
        }
        for (std::uint8_t v = 0; v < Pa80VariationCount(e); ++v) {
            for (std::uint8_t t = 0; t < kPa80Tracks; ++t) {
                std::uint8_t va = byte(9, e * 6 + v, t), vb = byte(10, e * 6 + v, t);
                SetVariationTrackValueA(style, e, v, t, &va);
                SetVariationTrackValueB(style, e, v, t, &vb);
            }
            const auto image = Pa80ElementImage(seed, e, v);
            ImportElementMidi(style, image.data(), static_cast<std::int32_t>(image.size()), e, v);
        }
    }
    StyleEntryData* data = StyleObjectToData(style);
    FreeStyleObject(style);
    return data;
}

inline std::vector<std::uint8_t> Pa80Performance(int seed) {
    std::vector<std::uint8_t> perf = DefaultPa80Performance();
    for (std::size_t i = 0; i < perf.size(); ++i) perf[i] = static_cast<std::uint8_t>(perf[i] + seed + i % 7);
    return perf;
}

struct Pa80FixtureEntry {
    std::int32_t type;
    int number;
    std::string name;
};

// A set of bank `bank` holding the listed entries in that order; style entries carry
// MakePa80Style(number + 1), performance entries Pa80Performance(number + 1).
inline std::vector<std::uint8_t> MakePa80Set(int bank, const std::vector<Pa80FixtureEntry>& entries) {
    StyleSet* set = NewStyleSet();
    for (const auto& entry : entries) {
        StyleEntryData* data = nullptr;
        if (entry.type == kSetEntryStyle) {
            data = MakePa80Style(entry.number + 1, entry.name.c_str());
        } else {
            const auto perf = Pa80Performance(entry.number + 1);
            data = MakeEntryData(perf.data(), static_cast<std::int32_t>(perf.size()));
        }
        const std::int32_t index = PutEntryData(set, -1, data);
        FreeEntryData(data);
        SetEntryInfo(set, index, entry.name.c_str(), bank + 17, entry.number);
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(GetStyleSetSize(set)));
    SerializeStyleSet(set, bytes.data(), static_cast<std::int32_t>(bytes.size()));
    FreeStyleSet(set);
    return bytes;
}

inline std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Makes the 16 style folders of a bank in folder.
inline void MakePa80StyleFolders(const std::string& folder, int bank) {
    for (int s = 0; s < 16; ++s) std::filesystem::create_directories(folder + "/" + Pa80StyleFolderName(bank, s));
}

}  // namespace qv::testing
