// The sequencer files of a KN file set: the song headers (.SQF, .SQT) converted between the
// KN models' layouts, and the sequence data (.SEQ, the tail of a .SQT) taken on the road the
// pair of models asks for.
#include <algorithm>
#include <cctype>

#include "common/file_io.h"
#include "common/message_box.h"
#include "common/name_cleaning.h"
#include "common/paths.h"
#include "common/status_line.h"
#include "common/sound_lists.h"
#include "common/strings.h"
#include "makers/technics/kn_gs_maps.h"
#include "makers/technics/kn_panel.h"
#include "makers/technics/kn_sequencer.h"
#include "makers/technics/technics.h"
#include "makers/technics/technics_tables.h"
#include "model/buffers.h"
#include "model/track_clean.h"
#include "state/program_state.h"

namespace qv {

// Loads a song in two steps that share global buffers: first the headers, then the sequence data
// behind them. The destination's own header is staged in SequencerWorkArea before the file's bytes
// overwrite SongHeaderMemory, and the conversion then mixes the two, with some panels passing
// through a model in between. LoadSequenceData picks its road from the pair of models; a KN2000 or
// newer song for the KN1000 may instead be decoded, encoded again and completed by
// FinishExpandedSong. ResetKnSequencerState puts the shared state back to its start values.
std::vector<std::uint8_t> SequencerWorkArea;
// Takes the file's first song block before a KN1000 conversion alters SongHeaderMemory, so that
// expand mode can still read the source.
std::vector<std::uint8_t> SongHeaderCopy;
// First song block of a file made for the destination model itself; converted songs take their
// leading bytes from it.
std::vector<std::uint8_t> DestinationSongHeader;
std::vector<std::uint8_t> SequenceWorkCopy;
// Nonzero makes LoadSequencerHeaders fill only the work area and leave SongHeaderMemory as it is.
std::int16_t SequencerPreRead = 0;
std::string FirstSongName;
std::int16_t UseFirstSongName = 0;
std::int32_t SongHeaderWord177 = 0;
std::int16_t SongPanelTaken = 0;
std::int16_t ExpandDecodeFlag = 0;
std::int16_t UseSongHeaderCopy = 0;
std::uint8_t SongHeaderCopyModel = kNoKnModel;
std::int16_t OlderSourceFlag = 0;
std::int16_t ExpandModeActive = 0;
std::int16_t SongGmMode = 0;
std::int16_t KnGmSoundMissingShown = 0;
KnSequenceState SequenceState;
std::vector<KnSoundChange> KnSoundChangeList;
std::vector<KnSoundChange> KnGroupSwitchList;
KnTrackState KnTrackParameters;

void ResetKnSequenceState(KnSequenceState& state) { state = KnSequenceState{}; }

void ResetKnSequencerState() {
    // assign also clears what an earlier song left behind, which the resize calls in
    // EnsureSequencerArrays do not.
    SequencerWorkArea.assign(kKnSeqWorkAreaBytes, 0);
    SongHeaderCopy.assign(kKnSongBlockBytes + 1, 0);
    DestinationSongHeader.assign(kKnSongBlockBytes + 1, 0);
    SequenceWorkCopy.clear();
    SequencerPreRead = 0;
    FirstSongName.clear();
    UseFirstSongName = 0;
    SongHeaderWord177 = 0;
    SongPanelTaken = 0;
    ExpandDecodeFlag = 0;
    UseSongHeaderCopy = 0;
    SongHeaderCopyModel = kNoKnModel;
    OlderSourceFlag = 0;
    ExpandModeActive = 0;
    SongGmMode = 0;
    KnGmSoundMissingShown = 0;
    ResetKnSequenceState(SequenceState);
    KnSoundChangeList.clear();
    KnGroupSwitchList.clear();
    KnTrackParameters = {};
}

void ConvertKnSongPanel(KnSongPanelPair pair, std::vector<std::uint8_t>& from, std::size_t fromAt,
                        std::vector<std::uint8_t>& to, std::size_t toAt) {
    const auto s = static_cast<std::int32_t>(fromAt);
    const auto d = static_cast<std::int32_t>(toAt);
    std::uint8_t stride = 32;
    switch (pair) {
        case KnSongPanelPair::Kn1000ToKn2000:
            ConvertKn1000PanelGlobalsToKn2000(from, s, to, d);
            ConvertKn1000PanelToKn2000(from, s, to, d);
            break;
        case KnSongPanelPair::Kn2000ToKn3000: {
            // Both converters move their own copy of the source position (an MKB file's
            // records lie further on).
            std::int32_t globalsAt = s;
            std::int32_t panelsAt = s;
            ConvertKn2000PanelGlobalsToKn3000(from, globalsAt, to, d, false);
            ConvertKn2000PanelToKn3000(from, panelsAt, to, d, stride);
            break;
        }
        case KnSongPanelPair::Kn3000ToKn5000:
            ConvertKn3000PanelGlobalsToKn5000(from, s, to, d, false);
            ConvertKn3000PanelToKn5000(from, s, to, d, stride);
            break;
        case KnSongPanelPair::Kn5000ToKn3000:
            ConvertKn5000PanelGlobalsToKn3000(from, s, to, d, false);
            ConvertKn5000PanelToKn3000(from, s, to, d, stride);
            break;
        case KnSongPanelPair::Kn3000ToKn2000:
            ConvertKn3000PanelGlobalsToKn2000(from, s, to, d, false);
            ConvertKn3000PanelToKn2000(from, s, to, d, stride);
            break;
    }
}

std::int32_t MapSongGmSoundToKn(std::int32_t sound) {
    // A song asks for the same sound at every change of it: the first sound the table lacks
    // is reported, the rest of the load stays quiet.
    const std::int32_t program = (sound & 127) + 1;
    const std::int32_t bank = (sound / 128) & 255;
    bool listed = false;
    // The table has rows of four bytes and ends at a 255 in the first; a row with bank 0 matches
    // every bank.
    for (std::size_t r = 0; r + 3 < GsToKn3000Prgs.size() && GsToKn3000Prgs[r] != 255; r += 4)
        listed |= GsToKn3000Prgs[r] == program && (GsToKn3000Prgs[r + 1] == bank || GsToKn3000Prgs[r + 1] == 0);
    if (!listed) {
        // The flag holds back further messages until LoadSequenceData clears it for the next load;
        // the sound itself becomes 0 each time.
        if (KnGmSoundMissingShown == 0) {
            KnGmSoundMissingShown = kTrue;
            const std::string text = MessageTexts[47].empty() ? std::string("GM sound not found: ") : MessageTexts[47];
            ShowMessage(0, text + std::to_string(program) + " 0! ", 0, 1);
        }
        return 0;
    }
    std::int16_t transpose = 0;
    return MapGmSoundToKn(sound, transpose);
}

void ConvertKn2000SongPanelToKn1000(const std::vector<std::uint8_t>& from, std::vector<std::uint8_t>& to) {
    ConvertKn2000PanelGlobalsToKn1000(from, to);
    ConvertKn2000PanelToKn1000(from, to, -1);
}

namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies n bytes; nothing when either side would run past its end.
void Copy(const Bytes& from, std::size_t fromAt, Bytes& to, std::size_t toAt, std::size_t n) {
    // The copy is all or nothing: a range that does not fit is not shortened, and the destination
    // keeps its earlier bytes.
    if (fromAt + n > from.size() || toAt + n > to.size()) return;
    std::copy_n(from.begin() + static_cast<std::ptrdiff_t>(fromAt), n, to.begin() + static_cast<std::ptrdiff_t>(toAt));
}

// Bytes first..last (inclusive) of `from` at the same offsets of `to`.
void CopyRange(const Bytes& from, Bytes& to, std::size_t first, std::size_t last, std::size_t base = 0) {
    // The base shifts both sides alike, so one range can be applied to each song block; 17 to 29
    // copies 13 bytes.
    Copy(from, base + first, to, base + first, last - first + 1);
}

// Only grows the buffers and keeps their contents. The header code below indexes them directly,
// without checks, so this has to run first.
void EnsureSequencerArrays() {
    if (SongHeaderMemory.size() < kKnSongHeaderBytes + 1) SongHeaderMemory.resize(kKnSongHeaderBytes + 1, 0);
    if (SequencerWorkArea.size() < kKnSeqWorkAreaBytes) SequencerWorkArea.resize(kKnSeqWorkAreaBytes, 0);
    if (SongHeaderCopy.size() < kKnSongBlockBytes + 1) SongHeaderCopy.resize(kKnSongBlockBytes + 1, 0);
    if (DestinationSongHeader.size() < kKnSongBlockBytes + 1) DestinationSongHeader.resize(kKnSongBlockBytes + 1, 0);
    if (PanelMemoryImage.size() < kKnPanelImageLast + 1) PanelMemoryImage.resize(kKnPanelImageLast + 1, 0);
}

// Must run before the file is copied into SongHeaderMemory, since it saves the destination's
// header from being overwritten. A KN1000 destination gets a second copy at 20480, out of reach of
// the panel conversion that writes to offset 288 of the first.
void StageHeaders() {
    Copy(SongHeaderMemory, 0, SequencerWorkArea, 0, kKnSongHeaderBytes);
    if (DestinationModel == kKn1000) Copy(SongHeaderMemory, 0, SequencerWorkArea, 20480, kKnOlderHeaderBytes);
}

// A track is present when the high bit of its directory entry is set; the lower bits do not count.
bool AnyPresentTrack(const Bytes& header, std::size_t block) {
    for (int n = 0; n < 16; ++n)
        if ((header[KnDirectoryAt(block, n)] & 0x80) != 0) return true;
    return false;
}

std::string Text(const Bytes& a, std::size_t at, std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n && at + i < a.size(); ++i) s.push_back(static_cast<char>(a[at + i]));
    return s;
}

void PutText(Bytes& a, std::size_t at, const std::string& text, std::size_t n) {
    // Longer text is cut at n and shorter text is filled with blanks, so an empty text blanks the
    // whole field.
    for (std::size_t i = 0; i < n && at + i < a.size(); ++i) a[at + i] = i < text.size() ? static_cast<std::uint8_t>(text[i]) : ' ';
}

// Moves a 16-bit track mask, low byte first, between its place at 30 in the older layouts and at
// 200 in the newer ones.
void CopyMask(Bytes& a, std::size_t from, std::size_t to) {
    a[to] = a[from];
    a[to + 1] = a[from + 1];
}

// The source tag of a KN5000 destination's song names.
void WriteSourceTags(std::uint8_t f) {
    static const char* const kTags[] = {"(KN800)   ", "(KN1000)  ", "(KN2000)  ", "(KN3000)  ", "        "};
    Bytes& h = SongHeaderMemory;
    for (std::size_t n = 0; n < 10; ++n) {
        const std::size_t b = n * kKnSongBlockBytes;
        bool exactlyPresent = false;
        // Here the entry must equal 128, not merely have the high bit set as in AnyPresentTrack.
        for (int t = 0; t < 16; ++t) exactlyPresent |= h[KnDirectoryAt(n, t)] == 128;
        // A name that starts with a blank or underscore counts as unset and is replaced by the six
        // characters at 11, but only for a block that has a track.
        if ((h[b + 193] == '_' || h[b + 193] == ' ') && exactlyPresent) Copy(h, b + 11, h, b + 193, 6);
        Copy(h, b + 193, h, b + 770, 6);
        h[b + 776] = ' ';
        std::string tag = kTags[std::min<std::uint8_t>(f, 4)];
        if (h[b + 770] == '_' || h[b + 770] == ' ') tag = "        ";
        // Eight of the tag's characters are written, so the field becomes six characters of name,
        // a blank and the tag, as in "BALLAD (KN2000)". The 16 bytes then go to 256 as well.
        PutText(h, b + 777, tag, 8);
        Copy(h, b + 770, h, b + 256, 16);
        // A KN2000 or older file fills only block 0, so the names of the other nine blocks are
        // blanked.
        if (f <= kKn2000 && n > 0) {
            PutText(h, b + 770, "", 16);
            Copy(h, b + 770, h, b + 256, 16);
        }
    }
}

// The song blocks of a file of another model in the destination's layout.
void ConvertSongHeaders(std::uint8_t f, std::uint8_t d) {
    Bytes& h = SongHeaderMemory;
    Bytes& work = SequencerWorkArea;
    Bytes scratch(8193, 0);
    // Models are compared by the order of their constants here and below, so renumbering them
    // would change which conversions run.
    const bool newerFile = f >= kKn3000;
    if (newerFile && d == kKn2000) {
        CopyRange(SongHeaderCopy, h, 0, 7);
        if (f == kKn5000) {
            // There is no direct step from KN5000 to KN2000: the panel goes through the KN3000
            // layout in scratch, moving from 788 to 768 on the way.
            ConvertKnSongPanel(KnSongPanelPair::Kn5000ToKn3000, h, 788, scratch, 768);
            CopyRange(SongHeaderCopy, work, 256, 1023);
            ConvertKnSongPanel(KnSongPanelPair::Kn3000ToKn2000, scratch, 768, work, 288);
        } else {
            // A KN1500 song panel first takes the KN3000 order of its parameter block.
            if (f == kKn1500) AdaptKn1500ParamBlock(h, 1612);
            ConvertKnSongPanel(KnSongPanelPair::Kn3000ToKn2000, h, 768, work, 288);
        }
        CopyRange(work, h, 17, 31);
        CopyRange(work, h, 256, 1023);
        // Has to follow the copy of bytes 17 to 31, which has just put the staged mask over 30 and
        // 31.
        CopyMask(h, 200, 30);
    }
    if (f <= kKn1000 && d == kKn2000) {
        CopyRange(DestinationSongHeader, h, 0, 7);
        // The range stops at 29 so that the file's own mask at 30 survives and can be copied to
        // 200 on the next line.
        CopyRange(work, h, 17, 29);
        CopyMask(h, 30, 200);
        ConvertKnSongPanel(KnSongPanelPair::Kn1000ToKn2000, h, 288, work, 288);
        CopyRange(work, h, 288, 1311);
        CopyRange(work, h, 40, 47);
        CopyRange(work, h, 56, 174);
        CopyRange(work, h, 256, 287);
    }
    // The song's panel reaches the panel image only when its track mask is not empty.
    if (d == kKn2000 && f != kKn2000 && (h[30] | h[31]) != 0) Copy(h, 288, PanelMemoryImage, 32, 336);
    if (f >= kKn2000 && d == kKn1000) {
        // Saves the source block before the lines below overlay it with the destination's bytes;
        // ExpandKnSong decodes from this copy.
        Copy(h, 0, SongHeaderCopy, 0, kKnSongBlockBytes);
        if (newerFile) CopyMask(SongHeaderCopy, 200, 30);
        CopyRange(DestinationSongHeader, h, 0, 7);
        CopyRange(work, h, 17, 29);
        // A KN2000 panel needs no conversion here, but it must lie in the work area, where the
        // step to the KN1000 layout reads it.
        if (f == kKn2000) CopyRange(h, work, 288, 1055);
        if (newerFile) {
            CopyMask(h, 200, 30);
            if (f == kKn5000) {
                ConvertKnSongPanel(KnSongPanelPair::Kn5000ToKn3000, h, 788, scratch, 768);
                ConvertKnSongPanel(KnSongPanelPair::Kn3000ToKn2000, scratch, 768, work, 288);
            } else {
                if (f == kKn1500) AdaptKn1500ParamBlock(h, 1612);
                ConvertKnSongPanel(KnSongPanelPair::Kn3000ToKn2000, h, 768, work, 288);
            }
        }
        Copy(work, 20776, h, 288, 768);
        CopyRange(work, h, 40, 47);
        CopyRange(work, h, 56, 174);
        CopyRange(work, h, 256, 287);
        ConvertKn2000SongPanelToKn1000(work, h);
        if ((h[30] | h[31] | h[200] | h[201]) != 0) Copy(h, 288, PanelMemoryImage, 32, 128);
    }
    if (d < kKn3000) return;
    if (f <= kKn1000) {
        // The panel is converted in place, so from here on a KN800 or KN1000 song can follow the
        // same steps as a KN2000 one.
        ConvertKnSongPanel(KnSongPanelPair::Kn1000ToKn2000, h, 288, h, 288);
        CopyRange(work, h, 40, 47);
        CopyRange(work, h, 56, 63);
    }
    // Has to be known before the KN2000 panel is converted below, because the records of an MKB
    // file lie further on.
    if (f == kKn2000) KnMkbFile = h[289] == 14;
    if (f <= kKn2000 && d == kKn3000) ConvertKnSongPanel(KnSongPanelPair::Kn2000ToKn3000, h, 288, work, 768);
    if (f <= kKn2000 && d == kKn5000) {
        ConvertKnSongPanel(KnSongPanelPair::Kn2000ToKn3000, h, 288, scratch, 0);
        ConvertKnSongPanel(KnSongPanelPair::Kn3000ToKn5000, scratch, 0, work, 788);
    }
    if (f == kKn3000 && d == kKn5000)
        for (std::size_t n = 0; n < 10; ++n) ConvertKnSongPanel(KnSongPanelPair::Kn3000ToKn5000, h, n * 2048 + 768, work, n * 2048 + 788);
    if (f == kKn5000 && d == kKn3000)
        for (std::size_t n = 0; n < 10; ++n) ConvertKnSongPanel(KnSongPanelPair::Kn5000ToKn3000, h, n * 2048 + 788, work, n * 2048 + 768);
    if (f <= kKn2000) {
        // The older layouts keep the six-character name at 11 and the newer ones at 193; the zero
        // at 199 ends it there.
        Copy(h, 11, h, 193, 6);
        CopyMask(h, 30, 200);
        h[199] = 0;
    }
    if (f == kKn5000 && d == kKn3000) {
        for (std::size_t n = 0; n < 10; ++n) {
            // The long name must be read before the loop below replaces everything from 256 on. It
            // is cut to six characters, so "MOONLIGHT" becomes "MOONLI".
            std::string name = TrimBlanks(Text(h, n * 2048 + 256, 16));
            PutText(h, n * 2048 + 193, name, 6);
        }
    }
    // KN2000 and older files bring one song, newer files ten.
    const std::size_t blocks = newerFile ? 10 : 1;
    for (std::size_t n = 0; n < blocks; ++n) {
        const std::size_t b = n * kKnSongBlockBytes;
        Copy(DestinationSongHeader, 0, h, b, 9);
        CopyRange(work, h, 17, 29, b);
        // Brings in the panel converted into the work area along with the staged bytes around it.
        // Bytes 30 to 255 stay as they are, so the file's masks and short name are kept.
        CopyRange(work, h, 256, 1811, b);
    }
    // Has to come last: the tags are written at 256 and 770, inside the range the loop has just
    // overwritten.
    if (d == kKn5000) WriteSourceTags(f);
}

}  // namespace

bool LoadSequencerHeaders(const std::string& extension) {
    ShowStatus(132);
    EnsureSequencerArrays();
    const std::uint8_t f = FileModel;
    const std::uint8_t d = DestinationModel;
    const std::size_t size = static_cast<std::size_t>(std::max<std::int32_t>(FileSize, 0));
    const bool sqt = extension == ".SQT";
    // Only a .SQT may be longer than the headers, because its sequence data follows them.
    if (!sqt && size > kKnSongHeaderBytes) {
        ShowMessage(48, "Sequencer File " + GetFileName(CurrentFileName) + "|is longer than the song memory of a KN keyboard.");
        return false;
    }
    const std::size_t take = std::min(size, kKnSongHeaderBytes);
    StageHeaders();
    // The pre-read stops here with false although nothing has failed: the headers are in the work
    // area and the song in memory is untouched. The flags are cleaned only up to the first present
    // track.
    if (SequencerPreRead != 0) {
        Copy(FileBuffer, 0, SequencerWorkArea, 0, take);
        for (int n = 0; n < 16; ++n) {
            std::uint8_t& flag = SequencerWorkArea[KnDirectoryAt(0, n)];
            flag &= 0x80;
            if (flag == 128) break;
        }
        return false;
    }
    Copy(FileBuffer, 0, SongHeaderMemory, 0, take);
    for (int n = 0; n < 16; ++n) SongHeaderMemory[KnDirectoryAt(0, n)] &= 0x80;
    // A file of the destination's own model needs no conversion, so its first block is kept as the
    // pattern for songs converted later.
    if (f == d) {
        Copy(SongHeaderMemory, 0, DestinationSongHeader, 0, kKnSongBlockBytes);
        if (TemplateLoad != 0) Copy(SongHeaderMemory, 0, SongHeaderCopy, 0, kKnSongBlockBytes);
    }
    if (f > kKn2000 && d < kKn3000) {
        int listed = 0;
        for (std::size_t n = 0; n < 10; ++n) {
            const std::size_t b = n * kKnSongBlockBytes;
            const bool maskClear = (SongHeaderMemory[b + 30] | SongHeaderMemory[b + 31]) == 0 ||
                                   (SongHeaderMemory[b + 200] | SongHeaderMemory[b + 201]) == 0;
            // A block counts as a song of its own when a track is present and at least one of its
            // two masks is empty.
            if (maskClear && AnyPresentTrack(SongHeaderMemory, n)) ++listed;
            SongHeaderWord177 = SongHeaderMemory[b + 177] | (SongHeaderMemory[b + 178] << 8);
        }
        // With more than one such song the first one's name is used, and ExpandKnSong then prefers
        // it to the file name.
        if (listed > 1) {
            UseFirstSongName = kTrue;
            if (f == kKn5000) {
                std::string name = ShortenName(Text(SongHeaderMemory, 256, 16), 16, 6);
                // The cast to unsigned char is needed because toupper is undefined for negative
                // values, which characters above 127 can be.
                for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                FirstSongName = name.substr(0, 6);
            } else {
                FirstSongName = Text(SongHeaderMemory, 193, 6);
            }
        }
    }
    if (f != d && d != kKn800 && !(f == kKn800 && d == kKn1000)) ConvertSongHeaders(f, d);
    // A .SQT goes straight on to its sequence data, which needs the headers converted above.
    return sqt ? LoadSequenceData(".SQT") : true;
}

namespace {

// The name of an expanded song: the file name behind its folder; a longer one than six
// characters gives the last six characters before its extension.
std::string ExpandNameOf(const std::string& path) {
    std::string name = path.substr(path.find_last_of("/\\") == std::string::npos ? 0 : path.find_last_of("/\\") + 1);
    // "BALLAD01.SEQ" loses its extension and then gives "LLAD01", while a name such as "A1.SEQ",
    // six characters in all, stays whole with its extension.
    if (name.size() > 6) {
        const std::size_t dot = name.find_last_of('.');
        if (dot != std::string::npos) name.resize(dot);
        if (name.size() > 6) name = name.substr(name.size() - 6);
    }
    return name;
}

bool ExpandKnSong() {
    Copy(SongHeaderCopy, 0, SongHeaderMemory, 0, 256);
    ExpandDecodeFlag = kTrue;
    UseSongHeaderCopy = kTrue;
    // The decoder reads the file's own song block; the encoder then writes a KN1000 one there.
    SongHeaderCopyModel = FileModel;
    DecodeKnSequence();
    SongHeaderCopyModel = kNoKnModel;
    for (int t = 0; t < 16; ++t) CleanTrackNotes(SongData, 0, static_cast<std::uint8_t>(t), t == 9 ? kTrue : kFalse);
    // Keeps the division below from failing when no bar length was decoded.
    const std::int32_t bar = std::max<std::int32_t>(SequenceState.BarTicks, 1);
    // The encoder ends every track after SongBars bars: a last bar that its notes do not fill
    // counts whole.
    const std::int64_t end = std::max<std::int64_t>(GetTrackEndTime(SongData, 0), 0);
    // Rounds up to whole bars: an end at 1000 with bars of 384 ticks gives 1383 / 384 = 3. The
    // limit keeps the result within 16 bits.
    SequenceState.SongBars = static_cast<std::int16_t>(std::min<std::int64_t>((end + bar - 1) / bar, 32767));
    ExpandSongName = UseFirstSongName != 0 ? FirstSongName : ExpandNameOf(CurrentFileName);
    // Puts the source's whole block back before encoding; the copy before decoding covered only
    // its first 256 bytes.
    Copy(SongHeaderCopy, 0, SongHeaderMemory, 0, kKnSongBlockBytes);
    EncodeSongToKn1000();
    const bool ok = FinishExpandedSong();
    // The flags are cleared before the result is returned, so a failed song does not leave the
    // decoder in expand mode.
    UseSongHeaderCopy = kFalse;
    ExpandDecodeFlag = kFalse;
    return ok;
}

}  // namespace

bool LoadSequenceData(const std::string& extension) {
    EnsureSequencerArrays();
    KnGmSoundMissingShown = kFalse;
    const std::uint8_t f = FileModel;
    const std::uint8_t d = DestinationModel;
    const std::int32_t size = std::max<std::int32_t>(FileSize, 0);
    std::int32_t length = size - (f == kKn800 ? static_cast<std::int32_t>(kKn800SongHeaderBytes) : 0);
    std::size_t start = 0;
    if (extension == ".SQT") {
        if (size >= static_cast<std::int32_t>(kKnSongHeaderBytes)) {
            start = kKnSongHeaderBytes;
            length = size - static_cast<std::int32_t>(kKnSongHeaderBytes);
        }
    } else {
        ShowStatus(132);
    }
    // Only a KN800 file can get here, since its header size is the one amount subtracted without a
    // check.
    if (length < 0) {
        ShowMessage(48, "Sequencer File " + GetFileName(CurrentFileName) + "|is shorter than a KN800 song header.");
        return false;
    }
    Bytes& h = SongHeaderMemory;
    Bytes& work = SequencerWorkArea;
    if (f == kKn800) {
        // Stages the destination's header as StageHeaders does, because a KN800 file carries its
        // header in front of the sequence data and is read into SongHeaderMemory here.
        Copy(h, 0, work, 0, 10240);
        Copy(FileBuffer, 0, h, 0, kKn800SongHeaderBytes);
        start = kKn800SongHeaderBytes;
        CopyRange(DestinationSongHeader, h, 0, 7);
        CopyRange(work, h, 17, 29);
        if (d <= kKn1000) {
            CopyRange(work, h, 256, 287);
            Bytes scratch(2881, 0);
            // The file's panel must be taken out before the next line puts the staged bytes back
            // over it. After the two conversions the finished 128 bytes are read from
            // PanelMemoryImage.
            Copy(h, 288, scratch, 0, 736);
            CopyRange(work, h, 288, 1023);
            ConvertKn800PanelGlobalsToKn1000(scratch);
            AdaptKn800PanelToKn1000(scratch, -1);
            Copy(PanelMemoryImage, 32, h, 288, 128);
        } else {
            ConvertKnSongPanel(KnSongPanelPair::Kn1000ToKn2000, h, 288, work, 288);
            CopyRange(work, h, 288, 1311);
            CopyRange(work, h, 40, 47);
            CopyRange(work, h, 56, 174);
            CopyRange(work, h, 256, 287);
            CopyMask(h, 30, 200);
            if (d >= kKn3000) {
                Bytes scratch(8193, 0);
                if (d == kKn3000) ConvertKnSongPanel(KnSongPanelPair::Kn2000ToKn3000, h, 288, work, 768);
                if (d == kKn5000) {
                    ConvertKnSongPanel(KnSongPanelPair::Kn2000ToKn3000, h, 288, scratch, 0);
                    ConvertKnSongPanel(KnSongPanelPair::Kn3000ToKn5000, scratch, 0, work, 788);
                }
                Copy(h, 11, h, 193, 6);
                // The mask was copied to 200 above and stays only there for the newer models.
                h[30] = h[31] = 0;
                h[199] = 0;
                CopyRange(work, h, 256, 10239);
                if (d == kKn5000) WriteSourceTags(kKn800);
            }
        }
    }
    SongPanelTaken = kFalse;
    KnExpandFixupPending = kFalse;
    if (d <= kKn2000 && (h[30] | h[31]) != 0) {
        // The KN2000 takes 336 bytes of panel, the KN1000 and KN800 take 128.
        Copy(h, 288, PanelMemoryImage, 32, d == kKn2000 ? 336 : 128);
        if (d == kKn2000 && f <= kKn1000) SongPanelTaken = kTrue;
    }
    // An older song taken into a KN2000 panel: its part entries 16-20 are mended after the load.
    if (SongPanelTaken != 0) KnExpandFixupPending = kTrue;
    // Expand Mode is tried only with more than 1024 bytes of data, and the loop below withdraws it
    // when a masked track has a type outside 0 to 14 and 17 to 19.
    bool expand = d == kKn1000 && f >= kKn2000 && length > 1024;
    if (expand) {
        const std::size_t maskAt = f == kKn2000 ? 30 : 200;
        const std::uint16_t mask = static_cast<std::uint16_t>(h[maskAt] | (h[maskAt + 1] << 8));
        for (int n = 0; n < 16; ++n) {
            const std::uint8_t type = h[32 + static_cast<std::size_t>(n)];
            // Bit n of the mask stands for track n, so a mask of 5 has only tracks 0 and 2
            // checked.
            if ((mask >> n & 1) != 0 && !(type <= 14 || (type >= 17 && type <= 19))) expand = false;
        }
    }
    SequenceDataLength = length;
    // The buffer is zeroed and one byte longer than the data, so if the copy does not fit, zeros
    // remain instead of an earlier song.
    SequenceDataBuffer.assign(static_cast<std::size_t>(length) + 1, 0);
    auto take = [&]() { Copy(FileBuffer, start, SequenceDataBuffer, 0, static_cast<std::size_t>(length)); };
    bool ok = true;
    const bool newerPair = f >= kKn3000 && d >= kKn3000;
    if (d == kKn1000 && expand) {
        // The song is decoded into the Song buffer, encoded in the KN1000 form and finished
        // by the block converter in expand mode.
        Copy(FileBuffer, start, SequenceDataBuffer, 0, static_cast<std::size_t>(std::max(size - static_cast<std::int32_t>(start), 0)));
        ok = ExpandKnSong();
    } else if (newerPair || f == d) {
        take();
        // The second conversion runs only if the first succeeds.
        if (f != d) ok = ConvertKnSequenceBlocks(false) && ConvertKnSongsBetweenNewerModels();
    } else if (d == kKn2000 && f >= kKn3000) {
        take();
        ok = ConvertKnSequenceBlocks(false);
    } else if (d == kKn2000 && f <= kKn1000) {
        // An older song keeps its own form: the KN2000 reads the KN1000 event lengths.
        take();
        OlderSourceFlag = kTrue;
        ok = UpgradeKnSequenceData();
    } else if (d == kKn1000) {
        take();
        OlderSourceFlag = (f == kKn800 || f == kKn2000) ? kTrue : kFalse;
        ok = ConvertKnSequenceBlocks(false);
    } else if (d == kKn800) {
        // The KN800 cannot hold another model's song: the buffer stays empty.
    } else {
        // What is left is a file older than the KN3000 for a KN3000 or later.
        take();
        ok = UpgradeKnSequenceData();
    }
    // Cleared on every road, so that the next load does not start with this song's setting.
    OlderSourceFlag = kFalse;
    return ok;
}

}  // namespace qv
