// Kawai Z1000 (.AL2, model 37) and CP piano (.E51, model 38) styles: the file format, the
// native load and save, the import as a conversion source, the sound and drum mapping in
// both directions, the ROM sound lists, the track sorting and the memory information.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "model/buffers.h"
#include "model/records.h"

namespace qv {

inline constexpr std::uint8_t kKawaiZ1000Model = 37;
inline constexpr std::uint8_t kKawaiCpModel = 38;

inline bool IsKawaiModel(std::uint8_t model) { return model == kKawaiZ1000Model || model == kKawaiCpModel; }

// ---- State (kawai_state.cpp)

// Width of a sound name in SoundList: 12 for the Z1000, 18 for the CP.
extern std::uint8_t SoundNameLength;
// The "Partlänge unklar" log line has been written in this run.
extern bool MappingWarningShown;
// Scratch list of the track being decoded (events and the end marker).
extern EventList ImportTrackEvents;

// What the Kawai load asks of the style panel it does not own. An empty function does nothing.
struct KawaiWindowHooks {
    // The CP's model list: fill it with the names (the first time), select one, and show the
    // list and its label.
    std::function<void(const std::vector<std::string>& models, const std::string& selected)> ShowCpModels;
};
extern KawaiWindowHooks KawaiHooks;

// Clears the state above (the hooks included).
void ResetKawaiState();

// ---- File format (kawai_format.cpp)

// Start of the track area behind the header: 544 (Z1000) or 700 (CP).
std::int32_t KawaiTrackAreaStart(std::uint8_t model);
// The directory position of the slot (part, chord group, track) of a model; -1 when the model
// has no such slot.
std::int32_t KawaiPointerPosition(std::uint8_t model, std::uint8_t part, std::uint8_t track, std::uint8_t chordGroup);
// GetKawaiTrackPointer: the directory position (positionOnly) or the pointer stored there;
// -1 for an absent track (a value above 131072, or a slot the image does not hold).
std::int32_t GetKawaiTrackPointer(std::span<const std::uint8_t> image, std::uint8_t part, std::uint8_t track,
                                  std::uint8_t chordGroup, std::uint8_t model, bool positionOnly);
// Writes tempo and style name of the destination style into SaveBuffer.
void WriteKawaiNameAndTempo();
// Encodes the style track (part, chord group, track) into SaveBuffer at the position,
// growing SaveBuffer as needed; returns the position behind the block.
std::int32_t EncodeKawaiTrack(std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track, std::int32_t position);
// Writes directory and track blocks into SaveBuffer (header, name and tempo in place);
// returns the file length, or 0 when a block would start past the directory's reach.
std::int32_t BuildKawaiFile();
// The time-signature byte and beat length the writer uses for a signature: the signature
// itself for denominators 4, 8 and 16, else the nearest one with the same bar length.
struct KawaiMeter {
    std::uint8_t numerator = 4;
    std::uint8_t code = 0;        // 0 quarter, 1 eighth, 2 sixteenth beats
    std::int32_t beatTicks = 192;
};
KawaiMeter KawaiMeterOf(const TimeSignature& signature);

// ---- Reading (kawai_read.cpp)

// What one read of a file needs to know: the file variant and whether the tracks go into the
// style buffer (a Kawai destination) or the import buffer.
struct KawaiReadContext {
    std::span<const std::uint8_t> image;
    std::uint8_t sourceModel = kKawaiZ1000Model;
    bool native = true;
};
// ReadKawaiPart: one part of the file into the style or import buffer; 0 on failure
// (a malformed block or a put that failed, logged), else the structure check's result.
std::int16_t ReadKawaiPart(const KawaiReadContext& context, std::uint8_t part);
// Number of parts of a model's file: 14 (Z1000) or 12 (CP).
std::uint8_t KawaiPartCount(std::uint8_t model);

// ---- Load, import, save (kawai_load.cpp, kawai_save.cpp)

// LoadKawaiStyle: template, reference or user load into the style buffer; -1 loaded, 0 not.
std::int16_t LoadKawaiStyle();
// The same for a given path (no dialog).
std::int16_t LoadKawaiStyleFile(const std::string& path);
// Steps 8 to 14 of the load on a file image named by path; -1 loaded, 0 not.
std::int16_t LoadKawaiImage(std::span<const std::uint8_t> image, const std::string& path);
// Sets up a Kawai destination (sound list, buffer shape) as the template load does.
void PrepareKawaiDestination();
// Sets DestinationPartCount, the part-role lists and the style-name place of the model.
void SetKawaiPartLayout(std::uint8_t model);
// ImportKawaiStyle: asks for a file and reads it into the import buffer.
std::int16_t ImportKawaiStyle(std::uint8_t sourceModel);
std::int16_t ImportKawaiStyleFile(std::uint8_t sourceModel, const std::string& path);
// The import of a file image (no disk, no dialog but the wrong-format message).
std::int16_t ImportKawaiImage(std::uint8_t sourceModel, std::span<const std::uint8_t> image);
// SaveKawaiStyle: asks for the place and writes the file; true when all bytes were written.
bool SaveKawaiStyle();
// Builds the whole file image of the style in memory into SaveBuffer; its length, 0 when
// the style does not fit the format.
std::int32_t BuildKawaiImage();
// ShowKawaiMemInfo: the file length in a message box.
void ShowKawaiMemInfo();
// The empty template of a model written by our own writer (empty one-bar 4/4 tracks).
std::vector<std::uint8_t> BuildEmptyKawaiTemplate(std::uint8_t model);

// ---- ROM sound list and sound numbers (kawai_sounds.cpp)

// The list file of the destination: "rom_z1.snd", "rom_205.snd", ...
std::string KawaiRomSoundListName(std::uint8_t model, const std::string& deviceName);
// LoadKawaiRomSoundList: false (logged, "quit" sent) when the file cannot be read.
bool LoadKawaiRomSoundList(const std::string& folder);
// Fills SoundList and the sound groups from the list text of the model.
void ParseKawaiRomSoundList(std::span<const std::uint8_t> text, std::uint8_t model);
// FindKawaiSoundIndex: the first SoundList index whose columns match the key, or -1.
std::int32_t FindKawaiSoundIndex(std::int32_t key, bool msbColumn = false, bool msbInBankColumn = false);
// GetKawaiSoundKey: program + 128 x bank of the line (index in the low 12 bits); 0 for no line.
std::int32_t GetKawaiSoundKey(std::int32_t index);
// FormatKawaiSoundNumber: the sound-number text of a SoundList line ("012-005-121").
std::string FormatKawaiSoundNumber(const std::string& line);
// The number in columns first .. first + 2 (counted from 1) of a list line; 0 when blank.
std::int32_t KawaiColumn(const std::string& line, std::size_t first);

// ---- Sound and drum mapping (kawai_convert.cpp)

std::int32_t MapKawaiGm2ToGs(std::int32_t program, std::int32_t bank, bool toGs);
std::int32_t FindKawaiSoundForGs(std::int32_t& key);
inline std::int32_t MapGmKitToKawai(std::int32_t program) { return program & 127; }
// The kit a Kawai model plays for a kit program: the Z 1000 has no kits between its first
// three (0, 8 and 16), so a program below 24 plays the one of its group of eight.
inline std::int32_t KawaiKitOf(std::uint8_t model, std::int32_t kit) {
    return model == kKawaiZ1000Model && kit >= 0 && kit < 24 ? (kit & 24) : kit;
}
inline std::int32_t MapGmDrumNoteToKawai(std::int32_t note, std::int32_t) { return note; }
inline std::int32_t MapKawaiKitToGs(std::int32_t program) { return program >= 25 && program <= 31 ? 25 : program; }
inline std::int32_t FoldKawaiBankToGs(std::int32_t key) { return (key / 128) < 90 ? key : (key & 127); }
void MapGmDrumTrackToKawai(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track);
void MapGmSoundTrackToKawai(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track,
                            std::uint8_t destinationPart, bool noShift = false);
void MapKawaiDrumsToGs(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track,
                       bool keepPrograms = false);
void MapKawaiSoundsToGs(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track,
                        bool keepPrograms = false);
// The last step of a conversion into a Kawai model (not from a MIDI file of parts), before the
// track sort: the converted style keeps what its file can hold, so that it plays before the
// save as it plays after a load. The minor chord group of every part whose file layout has
// none (the mains and fills of the converted bank) is left out: its tracks are emptied and get
// the settings of an empty track, and each of its notes whose track plays no note of the
// major group at its tick counts among the notes that find no track (the error log names
// the part and track). The start levels the track header has no byte for (expression,
// resonance, brightness) become controllers at the start of the track, where the save writes
// them, and leave the header. A level controller one tick behind a note, which the file's
// steps of 2 ticks would put on the note's tick, goes one tick later, so that the note starts
// with the level it had.
void FinishKawaiConversion(std::uint8_t toConvertBank);

// ---- Sorting and memory information (kawai_sort.cpp)

// SortKawaiTracks: quiet = the conversion pipeline's call (no question, no beep).
void SortKawaiTracks(bool quiet);

// ---- Joining the program (kawai_module.cpp)
void RegisterKawaiModule();

}  // namespace qv
