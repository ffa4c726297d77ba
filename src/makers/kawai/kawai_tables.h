// Constants and rows shared by the Kawai reader, writer and converters.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace qv {

inline constexpr std::int32_t kKawaiZ1000AreaStart = 544;
inline constexpr std::int32_t kKawaiCpAreaStart = 700;
inline constexpr std::int32_t kKawaiZ1000TempoAt = 512;
inline constexpr std::int32_t kKawaiCpTempoAt = 664;
inline constexpr std::int32_t kKawaiZ1000NameAt = 514;
inline constexpr std::int32_t kKawaiCpNameAt = 666;
inline constexpr std::int32_t kKawaiNameCopyAt = 4;
// A directory value above this marks an absent track; the writer never goes past it.
inline constexpr std::int32_t kKawaiMaxPointer = 131072;
inline constexpr std::uint32_t kKawaiAbsentPointer = 0xFFFFFFFFu;
// The header bytes a load keeps as the template, and those a save takes from it.
inline constexpr std::size_t kKawaiHeaderTemplateBytes = 1024;
inline constexpr std::size_t kKawaiSavedHeaderBytes = 700;
inline constexpr std::int32_t kKawaiTrackHeaderBytes = 7;
// The first save buffer (indexes 0 to 65536); it grows for larger styles.
inline constexpr std::size_t kKawaiSaveBufferBytes = 65537;
// Events one decoded track may hold, repetitions included: a block of 128 KiB holds at most
// about 32,000 items, so anything past this comes from repeating a damaged track.
inline constexpr std::int32_t kKawaiMaxTrackEvents = 65536;

// Item codes of a track block.
inline constexpr std::uint8_t kKawaiBar = 0xFA;
inline constexpr std::uint8_t kKawaiBeat = 0xF8;
inline constexpr std::uint8_t kKawaiEnd = 0xFC;
inline constexpr std::uint8_t kKawaiSpecial = 0xFD;
inline constexpr std::uint8_t kKawaiLongLength = 254;

// A CP reverb or chorus level 0-15 as a controller value.
inline constexpr std::array<std::uint8_t, 16> kKawaiEffectLevels = {0,  6,  8,  10, 13, 17, 21, 27,
                                                                    34, 44, 55, 62, 70, 79, 89, 100};

// The CP model names of the style panel, in list order.
inline constexpr std::array<std::string_view, 4> kKawaiCpDevices = {
    "CP205/185/175/155", "CP180, 170/150 V2", "CP170/150/130", "CP110"};

// MIDI channels (0-based) of track roles 0-7 on a Kawai destination.
inline constexpr std::array<std::uint8_t, 8> kKawaiTrackChannels = {9, 10, 3, 4, 5, 6, 7, 8};

// Part copies of a load across the two models, in this order, so every part is read
// before it is overwritten: {source part, destination part}.
struct KawaiPartCopy {
    std::uint8_t from;
    std::uint8_t to;
};
inline constexpr std::array<KawaiPartCopy, 10> kKawaiCpIntoZ1000 = {{
    {10, 13}, {9, 12}, {9, 10}, {8, 11}, {8, 9}, {7, 8}, {6, 7}, {4, 6}, {3, 5}, {2, 4}}};
inline constexpr std::array<KawaiPartCopy, 10> kKawaiZ1000IntoCp = {{
    {3, 2}, {5, 3}, {6, 4}, {6, 5}, {7, 6}, {8, 7}, {10, 8}, {12, 9}, {13, 10}, {13, 11}}};

}  // namespace qv
