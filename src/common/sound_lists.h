// The sound-name lists and conversion tables of the program's system folder: GS sound and
// drum names, the Wersi Open Art System sounds, the Ketron SD1 live sounds and the GEM WS2
// sound names with the GEM, Kawai and Technics conversion tables. Start-up reads them all.
//
// Every file is read whole; lines end with CR LF (the readers look for the CR and step over
// two bytes). Each reader has a Parse... form that takes the file's bytes, for tests.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace qv {

inline constexpr int kGsSoundNameSlots = 263;   // GsSoundNames 0..262
inline constexpr int kGsDrumNameSlots = 121;    // GsDrumNames 0..120 before it grows
inline constexpr int kSd1LiveFields = 52;
inline constexpr int kSd1LiveLines = 83;
inline constexpr int kWs2SoundNameChars = 1280; // 128 records of 10 characters

// gs_name.snd, one line per GS sound or drum kit: the whole line, first 8 characters a code
// (bank, letter, group digit, program digit), the name from character 9.
extern std::vector<std::string> GsSoundNames;
// 0..15 the first line of each group of 8 programs, 16 the first drum-kit line, 17 the count.
extern std::array<std::int16_t, 18> GsGroupStarts;
// gsdrums.txt, one drum instrument per line: kit in characters 1-3, note in 5-7.
extern std::vector<std::string> GsDrumNames;
// wersioas.snd: 12 characters per line (the line's first 11 and a blank).
extern std::string OasSoundNames;
// sd1_live.txt: fields separated by ";", indexed [field][line].
extern std::array<std::array<std::string, kSd1LiveLines>, kSd1LiveFields> Sd1LiveSounds;
// ws2sound.snd: the first 1280 bytes; characters 4 to 10 of record n name GEM WS2 sound n.
extern std::string Ws2SoundNames;
// Byte tables of ws2sound.snd's sections; a row whose first byte is 255 ends each.
extern std::vector<std::uint8_t> WkToGsPrgs;        // WK program + 1, WK bank + 1, GS program, GS bank
extern std::vector<std::uint8_t> Wx2ToGsPrgs;       // WX program + 1, WX bank + 1, GS sound low, high
extern std::vector<std::uint8_t> ReplaceKawaiGm2Gs; // program, Kawai bank, GS bank
extern std::vector<std::uint8_t> GsToKn3000Prgs;    // GS program + 1, GS bank, KN3000 sound low, high

// What the readers of the lists the program cannot run without (gs_name.snd, gsdrums.txt)
// do after logging that the list is missing: the program frame sets the File command "quit"
// here. Left empty, nothing happens beyond the log line.
extern std::function<void()> QuitOnMissingList;

// Each Load... reads the file at path; a missing or empty file is handled as described.
// gs_name.snd: GsSoundNames and GsGroupStarts, rebuilt. Missing: a log line, then
// QuitOnMissingList; the tables keep their contents.
void LoadGsSoundNames(const std::string& path);
// gsdrums.txt: GsDrumNames, rebuilt; false (after a log line and QuitOnMissingList) when
// the file could not be read.
bool LoadGsDrumNames(const std::string& path);
// wersioas.snd: OasSoundNames, rebuilt; a missing file changes nothing.
void LoadOasSoundNames(const std::string& path);
// sd1_live.txt: the cells the file reaches; a missing file changes nothing.
void LoadSd1LiveSounds(const std::string& path);
// ws2sound.snd: Ws2SoundNames and the four tables, overwritten from the start. A missing
// file or section is logged; nothing here stops the program.
void LoadWs2SoundTables(const std::string& path);

// The parsing of each file from its bytes, as the Load... procedures run it after the read.
// Bytes beyond the file read as 0, as they do behind a file read into FileBuffer.
void ParseGsSoundNames(std::span<const std::uint8_t> file);
void ParseGsDrumNames(std::span<const std::uint8_t> file);
void ParseOasSoundNames(std::span<const std::uint8_t> file);
void ParseSd1LiveSounds(std::span<const std::uint8_t> file);
void ParseWs2SoundTables(std::span<const std::uint8_t> file);

// The cell (field, line) of the SD1 live table; "" outside the table.
const std::string& Sd1LiveSound(int field, int line);

// Empties every list and table above and clears QuitOnMissingList.
void ResetSoundListState();

}  // namespace qv
