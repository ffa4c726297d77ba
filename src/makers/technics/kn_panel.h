// Panel memory of the KN models: the record converters between the models' layouts, the
// panel memory loader's work arrays and the composer set-up written into the panels before a
// save.
//
// The converters are byte maps between two arrays at two positions. Every destination byte
// a converter names gets a value; every other byte keeps what the destination held (the
// loader prepares it from the destination's own panel memory). A converter whose records do
// not fit its arrays at the given positions writes nothing.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace qv {

using KnBytes = std::vector<std::uint8_t>;

// ---- Work state of a panel memory load (kn_panel_load.cpp)

extern KnBytes KnPanelWorkBuffer;        // W: the destination's own panel memory, results
extern KnBytes KnRecordBuffer;           // R: a file header or one record between converters
extern KnBytes Kn2000GlobalCopy;         // G: the KN2000 global block before its conversion
extern std::int32_t KnSourceCopyOffset;  // where the source's global block is kept (80624)
extern std::array<std::uint8_t, 9> KnSavedGlobalBytes;
extern std::uint8_t KnGlobalTypeBits;
extern std::array<std::uint8_t, 2> KnCarriedPanelCodes;

// Rounds to the nearest integer, a half to the even neighbour.
std::int32_t RoundHalfEven(double value);

// ---- KN800 and KN1000 (kn_panel_old.cpp)

std::uint8_t MapKn800PanelCode(std::uint8_t code);
std::uint8_t MapKn1000PanelCode(std::uint8_t code);
// The KN800 global block in `source` from 0 into the image's KN1000 global block at 32.
void ConvertKn800PanelGlobalsToKn1000(const KnBytes& source);
// One KN800 record in `record` from 0, adapted in place and copied into the image (index -1:
// the current panel at 32, otherwise stored panel 416 + 128 index).
void AdaptKn800PanelToKn1000(KnBytes& record, int index);
void ConvertKn1000PanelGlobalsToKn2000(const KnBytes& source, std::int32_t s, KnBytes& destination, std::int32_t d);
void ConvertKn1000PanelToKn2000(const KnBytes& source, std::int32_t s, KnBytes& destination, std::int32_t d);

// ---- KN2000 and KN3000 (kn_panel_2000.cpp)

std::uint8_t MapKn2000PanelCode(std::uint8_t code);
// Normalises the KN2000 block type in place and returns the KN3000 block type.
std::uint8_t MapKn2000ParamBlockType(std::uint8_t& type);
void ConvertKn2000ParamBlockToKn3000(std::uint8_t type, const KnBytes& source, std::int32_t p0, KnBytes& destination,
                                     std::int32_t at);
std::uint8_t MapKnPanelGroupCode(std::uint8_t group);
// Writes the number list of the group in `code` (group x 16 + selector x 2) from block + 33;
// `code` is left holding the group.
void FillKnPanelGroupList(KnBytes& destination, std::int32_t block, std::uint8_t& code);
// `s` is raised by 164 for an MKB file.
void ConvertKn2000PanelGlobalsToKn3000(const KnBytes& source, std::int32_t& s, KnBytes& destination, std::int32_t d,
                                       bool fromPanelLoad);
// `s` is raised by 92 for an MKB file; `stride` becomes 24 unless it is 32. Source bytes 306
// and 309 are rewritten (the group and the normalised block type).
void ConvertKn2000PanelToKn3000(KnBytes& source, std::int32_t& s, KnBytes& destination, std::int32_t d,
                                std::uint8_t& stride);

std::uint8_t MapKn3000PanelCodeToKn2000(std::uint8_t code);
std::uint8_t MapKn3000ParamBlockTypeToKn2000(std::uint8_t type);
void ConvertKn3000ParamBlockToKn2000(std::uint8_t type, const KnBytes& source, std::int32_t block, KnBytes& destination,
                                     std::int32_t at);
std::uint8_t MapKn3000GroupTypeToKn2000(std::uint8_t type);
// The level step 0-7 of the second block whose first parameter byte is at `at`.
std::uint8_t FindKnLevelStep(const KnBytes& source, std::int32_t at);
void ConvertKn3000PanelGlobalsToKn2000(const KnBytes& source, std::int32_t s, KnBytes& destination, std::int32_t d,
                                       bool fromPanelLoad);
void ConvertKn3000PanelToKn2000(const KnBytes& source, std::int32_t s, KnBytes& destination, std::int32_t d,
                                std::uint8_t& stride);

// ---- KN3000 and KN5000, KN1500 blocks (kn_panel_5000.cpp)

std::uint8_t MapKn3000PanelCodeToKn5000(std::uint8_t code);
std::uint8_t MapKn5000PanelCodeToKn3000(std::uint8_t code);
// direction 0: KN3000 to KN5000; 1: back. The positions are those of parameter 1.
void ConvertKnParamBlock(std::uint8_t type, const KnBytes& source, std::int32_t srcPos, KnBytes& destination,
                         std::int32_t dstPos, std::uint8_t direction);
void ConvertKn3000PanelGlobalsToKn5000(const KnBytes& source, std::int32_t s, KnBytes& destination, std::int32_t d,
                                       bool fromPanelLoad);
void ConvertKn3000PanelToKn5000(const KnBytes& source, std::int32_t s, KnBytes& destination, std::int32_t d,
                                std::uint8_t& stride);
void ConvertKn5000PanelGlobalsToKn3000(const KnBytes& source, std::int32_t s, KnBytes& destination, std::int32_t d,
                                       bool fromPanelLoad);
void ConvertKn5000PanelToKn3000(const KnBytes& source, std::int32_t s, KnBytes& destination, std::int32_t d,
                                std::uint8_t& stride);
// The first parameter block at `at` in place, and the start of the second block 32 after it.
void AdaptKn1500ParamBlock(KnBytes& record, std::int32_t at);

// ---- KN2000 to KN1000 (kn_panel_old.cpp)

std::uint8_t MapKn2000TypeToKn1000(std::uint8_t type);
std::uint8_t MapKn2000PartCodeToKn1000(std::uint8_t code);
std::uint8_t MapKn2000GroupToKn1000(std::uint8_t group);
// The KN2000 global block from 0 of `source`; base 32 in the image, 288 in any other array.
void ConvertKn2000PanelGlobalsToKn1000(const KnBytes& source, KnBytes& destination);
void ConvertKn2000PanelToKn1000(const KnBytes& source, KnBytes& destination, int index);

// ---- Panel memory file sizes (kn_panel_load.cpp)

// The .LSW size the writer gives a destination model; 0 for another model.
std::int32_t KnPanelFileSize(std::uint8_t model);
inline constexpr std::int32_t kKnPmtFullBytes = 176 + 80 * 960;
inline constexpr std::int32_t kKnPmtBankBytes = 176 + 8 * 960;

// The empty panel memory of a destination model (.LSW; KN5000 also the .PMT), written by our
// own code for the template set.
KnBytes BuildEmptyKnPanelFile(std::uint8_t model, bool pmt = false);

// Puts the composers of the current bank on the panel buttons (kn_panel_save.cpp).
void WriteComposersToPanels();

}  // namespace qv
