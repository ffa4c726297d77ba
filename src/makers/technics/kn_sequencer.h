// The KN sequencer memory: song headers (.SQF, .SQT), sequence data blocks (.SEQ, the tail
// of a .SQT), the event streams of the song tracks and their conversion between KN models.
//
// Song block layout (2048 bytes, ten blocks in SongHeaderMemory): 30-31 / 200-201 the track
// mask (older / newer layout), 32 + t the track type, 120 + 2t the last block of track t,
// 152 + t the end of its last block, 208 + 3t the track directory (flag, first block number
// counted from 1), 288 on the song's panel settings.
//
// Sequence data: a chain store of 256-byte blocks; byte 0 = 128, bytes 1-2 the previous block,
// bytes 3-4 the next block (0xFFFF = last), bytes 5-255 the payload. Block numbers count from 1.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "makers/technics/technics_tables.h"
#include "state/records.h"

namespace qv {

// ---- Sizes and limits.
inline constexpr std::size_t kKnSeqBlockBytes = 256;
inline constexpr std::size_t kKnSeqPayloadAt = 5;
inline constexpr std::size_t kKnSeqPayloadBytes = 251;
inline constexpr std::size_t kKnSongHeaderBytes = 20480;   // ten song blocks
inline constexpr std::size_t kKnOlderHeaderBytes = 1024;   // .SQF of KN1000/KN2000
inline constexpr std::size_t kKn800SongHeaderBytes = 768;  // in front of a KN800 .SEQ
// The largest sequencer memory of a KN model: 1240 blocks (KN3000, KN5000). A chain that
// names a block beyond the data or beyond this is damaged.
inline constexpr std::int32_t kKnSeqMaxBlocks = 1792;
inline constexpr std::size_t kKnSeqWorkAreaBytes = 32001;
static_assert(kKnSeqPayloadAt + kKnSeqPayloadBytes == kKnSeqBlockBytes);

// Track directory of song block `block` (offset of its first byte in a header array).
inline constexpr std::size_t KnDirectoryAt(std::size_t block, int track) { return block * 2048 + 208 + 3 * static_cast<std::size_t>(track); }

// ---- Work areas and flags of the sequencer loaders (kn_seq_files.cpp).
extern std::vector<std::uint8_t> SequencerWorkArea;      // 0-32000
extern std::vector<std::uint8_t> SongHeaderCopy;         // 0-2048
extern std::vector<std::uint8_t> DestinationSongHeader;  // 0-2048
extern std::vector<std::uint8_t> SequenceWorkCopy;
extern std::int16_t SequencerPreRead;
extern std::string FirstSongName;
extern std::int16_t UseFirstSongName;
extern std::int32_t SongHeaderWord177;
extern std::int16_t SongPanelTaken;
extern std::int16_t ExpandDecodeFlag;
extern std::int16_t UseSongHeaderCopy;
// The model whose layout SongHeaderCopy has while the start settings are read from it, when
// that is not the destination's (the file's own song block of a song being expanded);
// kNoKnModel otherwise.
inline constexpr std::uint8_t kNoKnModel = 255;
extern std::uint8_t SongHeaderCopyModel;
extern std::int16_t OlderSourceFlag;
extern std::int16_t ExpandModeActive;
extern std::int16_t SongGmMode;

// The shared sequence state of the decoder, the converters and the encoder.
struct KnSequenceState {
    std::int16_t DrumFixPending = 0;
    std::uint8_t FirstDrumTrack = 100;
    std::int16_t TempoMet = 0;
    std::int16_t TempoCount = 0;
    std::int32_t SoundChangeIndex = 0;
    std::int32_t GroupSwitchCount = 0;
    std::uint8_t DrumKitOffset = 0;
    std::uint8_t BendFactor = 0;
    std::int16_t PanEventFlag = 0;
    std::int16_t ComposerReturnPending = 0;
    std::int16_t SongBars = 0;
    std::int32_t LastSwitchTime = 0;
    std::int32_t ComposerReturnTime = 0;
    std::int32_t DroppedBytes = 0;
    std::int16_t BarTicks = 768;
    std::int16_t SongTempo = -1;
};
extern KnSequenceState SequenceState;
void ResetKnSequenceState(KnSequenceState& state);

// A pending sound change or group switch of a song (time -1 ends a list).
struct KnSoundChange {
    std::int32_t time = -1;
    std::int16_t trackType = 0;   // 1 for a group switch
    std::uint8_t program = 0;     // the mask of a group switch
    std::uint8_t bank = 0;        // the switch (0 or 128) of a group switch
};
extern std::vector<KnSoundChange> KnSoundChangeList;
extern std::vector<KnSoundChange> KnGroupSwitchList;

// The start sound and the control memories of the track being converted.
struct KnTrackState {
    std::int32_t startSound = 0;
    std::int32_t startBank = 0;
    std::int32_t currentSound = 0;
    std::int32_t currentBank = 0;
    std::int16_t kind5Flag = 0;
    std::int16_t kind4Flag = 0;
    std::int16_t kind4Value = 0;
};
extern KnTrackState KnTrackParameters;

// The layouts a song's panel part is converted between (the converters of kn_panel.h).
enum class KnSongPanelPair { Kn1000ToKn2000, Kn2000ToKn3000, Kn3000ToKn5000, Kn5000ToKn3000, Kn3000ToKn2000 };
// Converts the song's global panel settings and all its panel records from `from` at
// `fromAt` into `to` at `toAt`; bytes the converters do not set keep their values.
void ConvertKnSongPanel(KnSongPanelPair pair, std::vector<std::uint8_t>& from, std::size_t fromAt,
                        std::vector<std::uint8_t>& to, std::size_t toAt);
// The KN2000 panel part of `from` (from its element 0) into the KN1000 global record of `to`
// (288 in a song header, 32 in the panel memory image).
void ConvertKn2000SongPanelToKn1000(const std::vector<std::uint8_t>& from, std::vector<std::uint8_t>& to);

// The KN sound of GM/GS sound `sound` (bank x 128 + program) for a song in GM sound mode.
// A sound the GM table lacks gives 0 and is reported once per load of the sequence data
// (KnGmSoundMissingShown set).
std::int32_t MapSongGmSoundToKn(std::int32_t sound);
extern std::int16_t KnGmSoundMissingShown;

// Clears every value above.
void ResetKnSequencerState();

// ---- Event format (kn_seq_chain.cpp)

// The stream forms: the older form of KN800, KN1000 and KN2000 songs and the newer one of
// KN3000, KN1500 and KN5000 songs.
enum class KnStreamForm { Older, Newer };
inline KnStreamForm KnStreamFormOf(std::uint8_t model) { return model >= 3 ? KnStreamForm::Newer : KnStreamForm::Older; }
inline bool IsKnEndCode(std::uint8_t code) { return code == 0x00 || code == 0x82 || code == 0x83 || code == 0xFF; }
// The length of the event starting with `code`; 0 for a code the form gives no length (the
// track ends there) and for the end codes.
std::int32_t KnEventLength(std::uint8_t code, KnStreamForm form);

// ---- Block chains (kn_seq_chain.cpp)

struct KnChainResult {
    std::int32_t blocks = 0;   // payloads copied
    bool ok = true;            // false: the chain named a block outside the data or came back to one
};
// The payloads of track `track`'s chain in song block 0 of `header`, in chain order, from
// the blocks of `data`. An absent track gives 0 blocks. The walk stops at the last block, at
// a link 0, at a block outside the data and at a block it has passed before.
KnChainResult GatherKnTrackBlocks(int track, std::span<const std::uint8_t> data, std::span<const std::uint8_t> header,
                                  std::vector<std::uint8_t>& stream);
// Writes `stream` (a whole number of payloads) as blocks used + 1 ... of `data` and fills
// the track's directory entry (208 + 3t) and last block (120 + 2t) in `header`. False, with
// nothing written, when the blocks would not fit into `data` or past `maxBlocks`.
bool WriteKnTrackChain(int track, std::span<const std::uint8_t> stream, std::int32_t blockCount, std::int32_t& used,
                       std::vector<std::uint8_t>& data, std::vector<std::uint8_t>& header, std::int32_t maxBlocks);
// An empty sequencer memory: every track of every song absent, 1024 zero bytes of data.
void DropKnSong();
// Marks the directory entry of a track absent (0, 255, 255).
void MarkKnTrackAbsent(std::vector<std::uint8_t>& header, std::size_t block, int track);

// ---- Coding routines (kn_seq_chain.cpp)

// Writes the values up to the first -1 at `pos` and advances it; refuses (false, nothing
// written) a list that would pass the end of the array.
bool PutByteList(std::vector<std::uint8_t>& bytes, std::int32_t& pos, std::initializer_list<std::int32_t> values);
// The total sequencer blocks of the destination model.
std::int32_t KnSequenceTotalBlocks(std::uint8_t model);
// Stores the length of q blocks: mode -1 into SongHeaderCopy, mode 0 into SongHeaderMemory.
void SetKnSequenceLength(int mode, std::int32_t blocks);
std::uint8_t ScaleKn1000Level(std::int32_t value);
// The bar length in 1/96-quarter steps of composer `composer` of the loaded set; 0 for a
// code outside 0-19 or a composer outside the table.
std::int32_t GetKnComposerBarTicks(std::int32_t composer);

// ---- Decoder (kn_seq_decode.cpp)

// The tempo changes of the decoded song (status 0xF3, the tempo x 32 in data1/data2).
extern std::vector<MidiEvent> KnTempoList;
// The gathered streams of recorded tracks of types 13-16, which the decoder does not decode.
extern std::vector<std::uint8_t> KnRawTrackData13;
extern std::vector<std::uint8_t> KnRawTrackData14;
extern std::vector<std::uint8_t> KnRawTrackData15;
extern std::vector<std::uint8_t> KnRawTrackData16;
// What the decoder learnt of each KN track: its blocks and whether it is a drum track.
struct KnDecodedTrack {
    std::int32_t blocks = 0;
    bool drum = false;
};
extern std::array<KnDecodedTrack, 16> KnDecodedTracks;
// Song block 0 with its sequence data (SequenceDataBuffer) into the Song buffer: Song tracks
// 0-15 the KN tracks (the drum tracks merged into track 9), 16 the conductor track with tempo
// and time signature, 17-47 empty. Sets BarTicks, SongTempo, FirstDrumTrack and
// DestinationTimeSignature. A damaged chain is reported and keeps what came before the damage.
void DecodeKnSequence();
// The events of KN track `track` (stream in ComposerNoteData2, its first `streamBytes` bytes)
// written into the Song buffer from index `first`; the count written.
std::int32_t DecodeKnTrack(int track, std::int32_t first, std::int32_t streamBytes);

// ---- KN1000 encoder (kn_seq_encode.cpp)

// The status without its channel for a channel message, the status itself otherwise.
inline std::uint8_t KnEventKind(std::uint8_t status) {
    return status >= 0x80 && status <= 0xEF ? static_cast<std::uint8_t>(status & 0xF0) : status;
}

// The song length in ticks the encoder works to (bar x bars; after the drum track the last
// note end + 384).
extern std::int32_t EncodeSongLength;
// Per Song track 0-15: the last sound (bank x 256 + program) and 1 + the sum of note lengths.
extern std::array<std::int32_t, 33> SongTrackSounds;
extern std::array<std::int32_t, 17> SongTrackNoteTotals;
// The Song buffer (as DecodeKnSequence leaves it, SongBars set) written as KN1000 sequence
// data: SequenceDataBuffer from block 1, the directory, masks and panel copy in
// SongHeaderCopy, the track settings in PanelMemoryImage, the length by SetKnSequenceLength.
void EncodeSongToKn1000();
// Writes the bytes of Song event `index` (at `time`) for destination track `dest`; may
// rewrite the sound change in the Song buffer to the KN1000 sound.
void EncodeKn1000Event(std::int32_t index, std::int32_t time, std::vector<std::uint8_t>& out, int dest);
// The part code of destination track `track` written into control and sound events.
std::uint8_t GetKnPartCode(int track, int selector);
// The note total (1 + the note lengths) and average of a Song track; true when it is
// mostly monophonic. Stores the total into SongTrackNoteTotals.
bool GetKnTrackStats(int track, std::int32_t& average, std::int32_t& total);

// ---- Track reduction (kn_seq_reduce.cpp)

// The settings carried across a merge: -1 = not met.
inline constexpr std::array<std::uint8_t, 7> kKnMergeControllers = {1, 7, 10, 11, 64, 91, 93};
struct KnMergeState {
    std::int32_t sound = -1;   // bank x 256 + program
    std::int32_t bend = -1;
    std::int32_t pressure = -1;
    std::array<std::int32_t, 7> controllers = {-1, -1, -1, -1, -1, -1, -1};
};
// Orders Song tracks 0-15 (not 9, the melody and the bass source) by note total, busiest
// first, then moves tracks of one sound next to kept tracks of that sound.
bool SortKnSongTracks(int limit, int melody, int bass, int trackCount, std::array<std::int16_t, 33>& noteFlags);
// Folds the notes of the surplus tracks into kept tracks where they fit.
void MergeKnSongTracks(int trackCount, int limit, int melody, int bass);
// Appends the settings of state B (mode 1, at timeB) or A (mode 0, at timeA) for every
// setting either state has; inserted events carry length-low 1 (a sound's bank in
// length-high).
void EmitParameterChanges(int mode, std::int32_t timeA, std::int32_t timeB, std::int32_t& position, KnMergeState& a,
                          KnMergeState& b, std::vector<MidiEvent>& list);
// Moves the inserted settings of a track that lie after the sounding notes half-way towards them.
void PlaceInsertedParameters(int track);

// ---- Expand Mode (kn_seq_expand.cpp)

// Completes an encoded KN1000 song: name, header, track types, then the block converter in
// expand mode. False when the block converter failed.
bool FinishExpandedSong();
extern std::string ExpandSongName;

// ---- Files (kn_seq_files.cpp)

// The .SQF / .SQT in FileBuffer into the song-header memory; for ".SQT" the sequence data
// behind it too. False when the file is refused (with a message) and in pre-read mode.
bool LoadSequencerHeaders(const std::string& extension);
// The .SEQ (or the tail of a .SQT) in FileBuffer into SequenceDataBuffer, converted for the
// destination. False, with a message, when the data could not be taken.
bool LoadSequenceData(const std::string& extension);

// ---- Block converter (kn_seq_convert.cpp)

// Converts the stream of track t in ComposerNoteData into SequenceWorkCopy; the number of
// 251-byte payloads it fills; -1 when the output would not fit.
std::int32_t ConvertKnTrackEvents(int track, std::int32_t& maxQuarters, bool secondPass);
// Rebuilds the chains of song block 0 for the destination. False (with a message) when the
// data are damaged or the rebuilt chains do not fit; nothing of the song changes then.
bool ConvertKnSequenceBlocks(bool expand = false);
// Collects the sound changes and group switches of the control track in SequenceWorkCopy
// (the first `length` bytes) and redirects panel recalls the destination lacks.
void ConvertSongPanelRecalls(std::int32_t length);
// Fits the tracks of a KN2000-or-newer song onto the eight tracks of a KN1000 song.
void AssignKn1000SongTracks();
// Writes KN1000 part entry `entry` (12 bytes at 12 x entry of destination) from the entry of
// the same number in source (sourceEntrySize bytes each) of a FileModel song: volume and
// reverb switch; for track types up to 11 also the sound (programs from 160 on lowered, memory
// sounds translated for DestinationModel), its bank byte and the effect byte without chorus.
// Entries outside either side write nothing.
void CopyKnPartEntry(std::span<std::uint8_t> destination, std::span<const std::uint8_t> source, std::uint8_t trackType,
                     int entry, int sourceEntrySize);
// The songs of a KN3000, KN1500 or KN5000 file converted in place for another of these
// models; false (with a message) when they could not be.
bool ConvertKnSongsBetweenNewerModels();
// The song of a KN800, KN1000 or KN2000 file rebuilt for a newer destination; false (with a
// message) when it could not be.
bool UpgradeKnSequenceData();
// Rewrites the older-form stream of track t in ComposerNoteData into SequenceWorkCopy (the
// newer form for a KN3000, KN1500 or KN5000; remapped groups for a KN2000); the number of
// 251-byte payloads; -1 when the output would not fit.
std::int32_t ConvertKn2000FormTrack(int track);
void SetKnEventGroup(std::vector<std::uint8_t>& stream, std::size_t pos, std::uint8_t trackType);

}  // namespace qv
