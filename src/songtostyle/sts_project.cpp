/*
 * Turns the state of the song-to-style converter into one flat byte image and back, and moves that
 * image to and from disk. Saving gathers the global song buffers, the part table and the window
 * texts into a StsProject, lays it out at fixed offsets and writes it through SaveBuffer. Loading
 * runs the other way: the bytes are decoded into a local StsProject and checked, and a project
 * that passes is then copied into the globals and analysed again. Any further check therefore
 * belongs before LoadStsProject's first assignment to a global, because nothing after that point
 * takes a change back.
 */
#include "songtostyle/sts_project.h"

#include <algorithm>

#include "common/error_log.h"
#include "common/file_io.h"
#include "common/message_box.h"
#include "common/paths.h"
#include "common/platform.h"
#include "common/status_line.h"
#include "common/strings.h"
#include "frame/settings_store.h"
#include "model/bar_ticks.h"
#include "model/memory_manager.h"
#include "songtostyle/songtostyle.h"
#include "songtostyle/sts_parts.h"
#include "state/program_state.h"

namespace qv {

namespace {

// The two names lie back to back, the song name in bytes 0 to 47 and the style name in 48 to 63,
// so the numerator follows at 64.
constexpr std::size_t kSongNameBytes = 48;
constexpr std::size_t kStyleNameBytes = 16;

// Writes no terminator and leaves the rest of the field alone, so the image has to be zeroed
// beforehand. A text that fills its whole width has no zero behind it; GetText ends at the width
// in that case.
void PutText(std::vector<std::uint8_t>& image, std::size_t at, const std::string& text, std::size_t width) {
    const std::size_t n = std::min(text.size(), width);
    for (std::size_t i = 0; i < n; ++i) image[at + i] = static_cast<std::uint8_t>(text[i]);
}

// Ends at the first zero byte or at the full width, whichever comes first. The caller makes sure
// that at + width lies inside the image.
std::string GetText(std::span<const std::uint8_t> image, std::size_t at, std::size_t width) {
    std::string text;
    for (std::size_t i = 0; i < width && image[at + i] != 0; ++i) text.push_back(static_cast<char>(image[at + i]));
    return TrimBlanks(text);
}

// Low byte first whatever the host's byte order: 300 (0x012C) is stored as 2C 01.
void PutWordLE(std::vector<std::uint8_t>& image, std::size_t at, std::uint16_t value) {
    image[at] = static_cast<std::uint8_t>(value & 0xFF);
    image[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

std::uint16_t GetWordLE(std::span<const std::uint8_t> image, std::size_t at) {
    return static_cast<std::uint16_t>(image[at] | (image[at + 1] << 8));
}

// Gives a signed value, so the bytes FF FF read as -1, the mark of a song track that feeds no
// style track.
std::int16_t RecordWord(const std::array<std::uint8_t, kStsPartRecordBytes>& r, std::size_t at) {
    return static_cast<std::int16_t>(r[at] | (r[at + 1] << 8));
}

// The song blocks must lie in header order from event 0 without gaps, each closed by its
// end marker, and fill the event section exactly.
bool SongLayoutFits(const StsProject& project, std::string& why) {
    // The sum runs in 64 bits, so a huge count read from a file cannot wrap round and pass the
    // comparison with n.
    std::int64_t next = 0;
    const auto n = static_cast<std::int64_t>(project.events.size());
    for (std::size_t t = 0; t < project.headers.size(); ++t) {
        const TrackHeader& h = project.headers[t];
        // With counts 3 and 5 the first two blocks must start at 0 and 3, and the third at 8. The
        // end marker is itself an event, so even a song track without notes needs a count of 1.
        if (h.FirstEvent != next || h.EventCount < 1 || std::int64_t{h.FirstEvent} + h.EventCount > n) {
            why = "song track " + std::to_string(t + 1) + " does not follow the track before it";
            return false;
        }
        // The test above keeps this index between 0 and n - 1.
        if (!IsEndMarker(project.events[static_cast<std::size_t>(h.FirstEvent + h.EventCount - 1)])) {
            why = "song track " + std::to_string(t + 1) + " has no end marker";
            return false;
        }
        // Channels count from 0 here, so 15 is the sixteenth and last MIDI channel.
        if (h.SongChannel > 15) {
            why = "song track " + std::to_string(t + 1) + " names no MIDI channel";
            return false;
        }
        next += h.EventCount;
    }
    if (next != n) {
        why = "the song tracks do not cover the event section";
        return false;
    }
    if (project.headers[0].LengthBars < 0) {
        why = "the song has a negative length";
        return false;
    }
    return true;
}

// Tests the record fields that have a limited range, so that a lookup by configuration or style
// track stays inside its table. The first part that fails ends the search and is named in why,
// counted from 1.
bool PartsFit(const StsProject& project, std::string& why) {
    for (std::size_t p = 0; p < project.parts.size(); ++p) {
        const auto& r = project.parts[p];
        const std::string part = "part " + std::to_string(p + 1);
        if (RecordWord(r, kStsStartBar) < 0) {
            why = part + " starts before the song";
            return false;
        }
        if (r[kStsPartType] > 1 || r[kStsPreference] >= kStsConfigurationCount || r[kStsStyleTrackCount] > kStsTrackSlotCount) {
            why = part + " has a type, configuration or style-track count outside its table";
            return false;
        }
        // The 17 slots of 32 bytes take up bytes 0 to 543, below the part fields from 548 on. Slot
        // 0 also holds the part's start bar and length, in front of its track settings, which
        // begin at offset 4. The style track of slot 1 is thus read at 32 + 24 = 56.
        for (int k = 0; k <= 16; ++k) {
            const std::int16_t styleTrack = RecordWord(r, static_cast<std::size_t>(k * kStsTrackSlotBytes + kStsTrackStyleTrack));
            if (styleTrack < -1 || styleTrack >= kStsTrackSlotCount) {
                why = part + " feeds a style track outside the part";
                return false;
            }
        }
    }
    return true;
}

}  // namespace

std::vector<std::uint8_t> WriteStsImage(const StsProject& project) {
    // Starting from zeros defines the bytes that nothing below writes, such as the gap from 70 to
    // 101 in front of the headers. The sections after it touch: 16 part records of 576 bytes from
    // 2598 end at 11814, where the events begin.
    std::vector<std::uint8_t> image(kStsEventOffset + project.events.size() * kMidiEventBytes, 0);
    PutText(image, 0, project.songName, kSongNameBytes);
    PutText(image, kSongNameBytes, project.styleName, kStyleNameBytes);
    image[64] = project.numerator;
    image[65] = project.denominator;
    PutWordLE(image, 66, project.styleTempo);
    PutWordLE(image, 68, project.playTempo);
    // Missing headers are written as zero headers and surplus ones are dropped, so the header
    // section keeps its fixed size.
    for (std::size_t t = 0; t < static_cast<std::size_t>(SongTrackCount); ++t) {
        const TrackHeader h = t < project.headers.size() ? project.headers[t] : ZeroTrackHeader();
        const auto bytes = TrackHeaderToBytes(h);
        std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(kStsHeaderOffset + t * kTrackHeaderBytes));
    }
    for (std::size_t p = 0; p < project.parts.size(); ++p)
        std::copy(project.parts[p].begin(), project.parts[p].end(),
                  image.begin() + static_cast<std::ptrdiff_t>(kStsPartOffset + p * kStsPartRecordBytes));
    for (std::size_t i = 0; i < project.events.size(); ++i) {
        const auto bytes = MidiEventToBytes(project.events[i]);
        std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(kStsEventOffset + i * kMidiEventBytes));
    }
    return image;
}

// The size tests come before any field is read, because the span accesses below check no bounds.
// The fields are then filled in as they are read and the layout is tested last, so the caller
// should pass an object it can throw away.
bool ReadStsImage(std::span<const std::uint8_t> image, StsProject& project, std::string& why) {
    if (image.size() < kStsEventOffset) {
        why = "the file is shorter than a project";
        return false;
    }
    const std::size_t eventBytes = image.size() - kStsEventOffset;
    if (eventBytes % kMidiEventBytes != 0) {
        why = "the event section ends inside an event";
        return false;
    }
    const std::size_t n = eventBytes / kMidiEventBytes;
    // The count is limited before the event list is allocated, so an oversized file is refused
    // without claiming memory for its events.
    if (n > kStsMaxEvents) {
        why = "the song holds more events than the song buffer takes";
        return false;
    }
    project.songName = GetText(image, 0, kSongNameBytes);
    project.styleName = GetText(image, kSongNameBytes, kStyleNameBytes);
    project.numerator = image[64];
    project.denominator = image[65];
    const TimeSignature signature{project.numerator, static_cast<std::uint8_t>(project.numerator - 1), project.denominator};
    const bool denominatorKnown = project.denominator == 1 || project.denominator == 2 || project.denominator == 4 ||
                                  project.denominator == 8 || project.denominator == 16;
    // The order of the tests matters: GetBarTicks is reached only with a numerator of 1 to 32 and
    // a listed denominator. A numerator of 0, which turns into 255 in the second field of
    // signature, is refused before that.
    if (project.numerator < 1 || project.numerator > 32 || !denominatorKnown || GetBarTicks(signature) <= 0) {
        why = "the time signature has no bar length";
        return false;
    }
    project.styleTempo = GetWordLE(image, 66);
    project.playTempo = GetWordLE(image, 68);
    project.headers.assign(static_cast<std::size_t>(SongTrackCount), TrackHeader{});
    for (std::size_t t = 0; t < project.headers.size(); ++t)
        TrackHeaderFromBytes(image.subspan(kStsHeaderOffset + t * kTrackHeaderBytes, kTrackHeaderBytes), project.headers[t]);
    for (std::size_t p = 0; p < project.parts.size(); ++p)
        std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(kStsPartOffset + p * kStsPartRecordBytes), kStsPartRecordBytes,
                    project.parts[p].begin());
    project.events.assign(n, MidiEvent{});
    for (std::size_t i = 0; i < n; ++i)
        MidiEventFromBytes(image.subspan(kStsEventOffset + i * kMidiEventBytes, kMidiEventBytes), project.events[i]);
    // The parts are tested only when the song layout has passed, so why holds the first reason
    // found.
    return SongLayoutFits(project, why) && PartsFit(project, why);
}

StsProject CurrentStsProject() {
    // The marks go into the live part table, so this has to run before the records are copied
    // further down.
    for (int p = DestinationPartCount; p < kStsPartCount; ++p) SetPartByte(p, kStsPartKind, 255);
    StsProject project;
    project.songName = SongToStyleWindow.CtlSrcStyleName.substr(0, 48);
    project.styleName = SongToStyleWindow.CtlDestStyleName.substr(0, 16);
    project.numerator = DestinationTimeSignature.Numerator;
    project.denominator = DestinationTimeSignature.Denominator;
    // Limits the number in the box to what a 16-bit word holds: 70000 is stored as 65535 and -5 as
    // 0.
    project.styleTempo = static_cast<std::uint16_t>(std::clamp(static_cast<int>(ValText(SongToStyleWindow.CtlSrcTempo)), 0, 65535));
    project.playTempo = static_cast<std::uint16_t>(std::clamp(static_cast<int>(ValText(SongToStyleWindow.ctlPlayTempo)), 0, 65535));
    project.headers = SongHeaders.InOrder();
    project.headers.resize(static_cast<std::size_t>(SongTrackCount), ZeroTrackHeader());
    for (std::size_t p = 0; p < project.parts.size(); ++p) project.parts[p] = StsPartTable[p];
    // SongEvents can be longer than the song, as LoadStsProject keeps it at kMinBufferEvents or
    // more, so only the events up to the song's end are stored. The clamp keeps the copied range
    // inside the buffer.
    const std::int32_t end = std::clamp<std::int32_t>(GetSongEventEnd(), 0, static_cast<std::int32_t>(SongEvents.size()));
    project.events.assign(SongEvents.begin(), SongEvents.begin() + end);
    return project;
}

bool SaveStsProject(const std::string& path) {
    const std::vector<std::uint8_t> image = WriteStsImage(CurrentStsProject());
    SaveBuffer.assign(image.begin(), image.end());
    // A short write counts as a failure too, and the remembered folder then stays as it was.
    if (SaveMemoryToFile(path, static_cast<std::int32_t>(image.size())) != static_cast<std::int32_t>(image.size())) return false;
    // ModelPaths is grown to reach the entry, whereas ModelNames is only tested: without a name
    // the folder is remembered in memory but not written to the settings.
    ModelPaths.resize(std::max<std::size_t>(ModelPaths.size(), kStsModel + 1));
    ModelPaths[kStsModel] = GetFolder(path);
    if (ModelNames.size() > kStsModel) SaveSetting("Path", ModelNames[kStsModel], ModelPaths[kStsModel]);
    Host().feedback->Beep();
    return true;
}

bool LoadStsProject(const std::string& path) {
    // Loading replaces the song buffers and the part table as a whole, so nothing is read while
    // the converter is busy.
    if (StsWindow.busy) return false;
    const std::int32_t size = LoadFileToMemory(path);
    if (size <= 0) return false;
    StsProject project;
    std::string why;
    if (!ReadStsImage(std::span<const std::uint8_t>(FileBuffer.data(), static_cast<std::size_t>(size)), project, why)) {
        ShowMessage(48, "This is no song-to-style project this program can read:\n" + why);
        return false;
    }
    CurrentFileName = path;
    SongToStyleWindow.CtlSrcStyleName = project.songName;
    SongName = project.songName;
    SongToStyleWindow.CtlDestStyleName = project.styleName;
    SourceTimeSignature = TimeSignature{project.numerator, static_cast<std::uint8_t>(project.numerator - 1), project.denominator};
    BarTicks = GetBarTicks(SourceTimeSignature);
    SongToStyleWindow.CtlSrcTempo = std::to_string(project.styleTempo);
    SongToStyleWindow.ctlPlayTempo = std::to_string(project.playTempo);
    // The stored tempi are unsigned and these variables signed, so 40000 becomes 32767 instead of
    // a negative number, while the boxes show the stored value. The play tempo goes to
    // SourceTempo; the style tempo, shown in CtlSrcTempo, goes to DestinationTempo.
    SourceTempo = static_cast<std::int16_t>(std::min<int>(project.playTempo, 32767));
    DestinationTempo = static_cast<std::int16_t>(std::min<int>(project.styleTempo, 32767));
    SongHeaders.Dim(0, SongTrackCount - 1);
    SongHeaders.InOrder() = project.headers;
    SongEvents = std::move(project.events);
    // A short song still gets a buffer of the minimum size; the added events lie behind the last
    // block the headers describe.
    if (SongEvents.size() < kMinBufferEvents) SongEvents.resize(kMinBufferEvents);
    for (std::size_t p = 0; p < project.parts.size(); ++p) StsPartTable[p] = project.parts[p];
    StsPartsFittedToSong = false;
    StsWindow.mShowSounds = true;
    // The analysis works on the buffers filled above, so it follows them. When it fails, the
    // caller gets false, but the loaded project stays in place and its folder is still remembered.
    const bool ok = AnalyseSong(StsAnalysis::Project);
    ModelPaths.resize(std::max<std::size_t>(ModelPaths.size(), kStsModel + 1));
    ModelPaths[kStsModel] = GetFolder(path);
    if (ModelNames.size() > kStsModel) SaveSetting("Path", ModelNames[kStsModel], ModelPaths[kStsModel]);
    return ok;
}

}  // namespace qv
