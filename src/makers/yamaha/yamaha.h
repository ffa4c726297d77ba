// Yamaha Style File Format styles: reading SFF files as a conversion source or as the
// destination style, their CASM channel rules, the device ROM sound lists, and the
// conversion of SFF (and Open Art System) tracks into the GS form.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "model/buffers.h"
#include "midifile/smf_reader.h"
#include "model/records.h"
#include "state/module_calls.h"
#include "state/yamaha_state.h"

namespace qv {

// ---- Import as a conversion source and load into the destination.

// Asks for an SFF file and reads it into the import buffer; -1 when read, 0 otherwise.
std::int16_t ImportYamahaStyle(std::uint8_t sourceModel);
// The same for a given path (no file dialog).
std::int16_t ImportYamahaStyleFile(std::uint8_t sourceModel, const std::string& path);
// The import of the file that FileBuffer holds (FileSize bytes), named by path.
std::int16_t ImportSffFromFileBuffer(std::uint8_t sourceModel, const std::string& path);
// Loads an SFF style into the style buffer (the template while TemplateLoad is set, the
// reference style while ReferenceLoad is set); -1 when loaded, 0 otherwise.
std::int16_t LoadYamahaStyle();
// The same for a given path; the template preparation runs while TemplateLoad is set.
std::int16_t LoadYamahaStyleFile(const std::string& path);
// The destination load of the file that FileBuffer holds (FileSize bytes), named by path.
std::int16_t LoadSffFromFileBuffer(const std::string& path);
// Sets DestinationPartCount, PartRoleCounts and the part-role lists for four or two mains.
void SetSffPartLayout(bool fourVariations);
// Reads a device's ROM sound list into SoundList and its groups; false (logged, "quit"
// sent) when it cannot be read.
bool LoadYamahaRomSoundList(const std::string& path);
// The ROM sound list as text lines (CR LF): groups, settings line and sound lines.
bool ParseYamahaRomSoundList(std::span<const std::uint8_t> text);
// Raises the note high limit of melodic piano, organ and similar tracks to 67.
void RaiseSffHighLimits();
// The file name of a device's ROM sound list: "PSR-9000" -> "PSR_9000.snd".
std::string RomSoundListFileName(const std::string& device);

// ---- Reading the file (the parse steps take the file's bytes, so tests need no disk).

// The SFF file's MIDI data read into ParsedTrackEvents (one time-ordered list, one end
// marker) and MidiMetaEvents (time order); returns the position behind the last track
// chunk, -1 when the MIDI data is refused (message and log line given).
std::int32_t ReadSffMidiData(std::span<const std::uint8_t> file);

// The CSEG blocks and kept trailer of one CASM chunk.
struct SffCasmData {
    std::vector<std::string> blocks;
    std::int32_t casmLength = 0;
    std::string trailer;
    bool trailerFound = false;   // false: nothing followed the CASM chunk
    std::string failure;         // why the chunk was refused
};
// Splits the CASM chunk at position into its blocks and the trailer behind it. false when
// a length runs past the chunk or the file, a block exceeds 32767 bytes or there are more
// than 17 blocks; the reason goes to data.failure.
bool ParseSffCasm(std::span<const std::uint8_t> file, std::int32_t position, SffCasmData& data);
// ParseSffCasm on FileBuffer (FileSize bytes), the result kept in CasmBlocks, CasmLength
// and SffTrailer; returns the block count, -1 (and a log line) when the chunk is refused.
std::int32_t ReadSffCasm(std::int32_t& position);
// The four-variation test: a meta text holding "MAIN C" in any case.
bool SffHasFourVariations(const std::vector<MidiMetaEvent>& metaEvents);

// ---- The part reader.

// Where the part reader puts a part. ByModels: the import buffer when the source model
// differs from the destination model, else the style buffer (a load into the destination).
// The import names the import buffer itself, so an SFF source converted into an SFF
// destination (two mains into four, say) is read the way any other source is.
enum class SffPartTarget : std::uint8_t { ByModels, ImportBuffer, StyleBuffer };

std::int16_t ReadSffPart(std::uint8_t part, SffPartTarget target = SffPartTarget::ByModels);
// The notes the parts read into the style buffer since the count was last set to 0 have left
// out (MegaVoice sounds the device lacks, repeated strikes of a key); each part and channel is
// named in the error log.
extern std::int32_t SffLoadNotesLeftOut;
// Of those, the repeated strikes of a key within 6 ticks and the notes behind a part's end;
// the rest play MegaVoice sounds the device lacks.
extern std::int32_t SffLoadNotesStruckAgain;
// Puts a track into the style buffer and gives it the settings of header (sound, levels,
// length, ...), keeping the place the put gave it; false when the put was refused.
bool PutSffStyleTrack(const EventList& events, std::int32_t n, std::uint8_t part, std::uint8_t chordGroup,
                      std::uint8_t track, const TrackHeader& header);
std::int16_t FallbackPart(std::uint8_t part, std::uint8_t sourceModel, std::uint8_t destinationModel);
void ReadSffChannelCasm(const std::string& block, std::uint8_t channel, std::uint8_t root, CasmRecord& record);
// The same for every channel the records hold (record c is channel c), in one walk over the block.
void ReadSffBlockCasm(const std::string& block, std::uint8_t root, std::vector<CasmRecord>& records);
std::int32_t ReadSffChannelEvents(std::uint8_t chordGroup, std::uint8_t track, std::int32_t& initEnd,
                                  std::int32_t partStart, std::int32_t partEnd, std::vector<CasmRecord>& records,
                                  TrackHeader& header, std::uint8_t part, bool scanOnly = false,
                                  SffPartTarget target = SffPartTarget::ByModels);
void OpenFallbackMutes(std::vector<CasmRecord>& records);
std::int16_t FindSameSoundTrack(std::uint8_t part, std::uint8_t slot, std::int32_t soundKey);
// The upper-cased part name searched in markers and Sdec texts (at most 10 characters).
std::string SffPartSearchName(std::uint8_t part, bool fourVariations);

// ---- CASM rules.

std::uint8_t NormalizeSffNote(std::uint8_t& note, const CasmRecord& record);
// The key a stored note of a channel plays for the chord type (0 major, 1 minor, 2 seventh)
// on C, by the channel's record.
int PlayedSffNote(std::uint8_t stored, const CasmRecord& record, std::uint8_t chordType);
std::uint8_t NormalizeChordTypeNote(const CasmRecord& record, std::uint8_t note);

// ---- SFF and Open Art System tracks to GS.

void MapYamahaDrumsToGs(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track,
                        bool refMapFollows = false, bool forPlayback = false);
std::uint8_t MapYamahaSoundsToGs(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track,
                                 bool sffTarget = false, bool refMapFollows = false);
std::uint8_t MapYamahaKitToGs(std::int32_t kitKey);
std::uint8_t MapYamahaDrumNoteToGs(std::uint8_t note, std::uint8_t kit);
std::int32_t AdjustYamahaSoundKey(std::int32_t& key, std::int16_t& transposition);
std::int16_t MapMegaVoiceNoteToGs(std::int16_t key, std::uint8_t note, std::uint8_t velocity, std::uint8_t& lowNote,
                                  std::uint8_t& highNote, std::uint8_t& lowVelocity, std::uint8_t& highVelocity,
                                  float& velocityFactor, std::int16_t& transposition);

// ---- Sound lookup and translation.

std::int16_t FindYamahaSoundIndex(std::int32_t code);
// While one of these lives, FindYamahaSoundIndex takes SoundList as it was when the first
// of them began, without comparing it again on every call: for loops that look up many
// sounds and change no sound list.
class YamahaSoundListHeld {
public:
    YamahaSoundListHeld();
    ~YamahaSoundListHeld();
    YamahaSoundListHeld(const YamahaSoundListHeld&) = delete;
    YamahaSoundListHeld& operator=(const YamahaSoundListHeld&) = delete;
};
// The number in three columns of a sound-list line from firstColumn (1-based), leading
// blanks skipped; 0 when there is none.
int SoundListField(const std::string& line, std::size_t firstColumn);

// Registers the Yamaha maker module (models 33 and, for its source converters, 22).
void RegisterYamahaModule();

}  // namespace qv
