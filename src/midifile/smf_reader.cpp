#include "midifile/smf_reader.h"

#include "model/buffers.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

#include "common/byte_cursor.h"
#include "common/error_log.h"
#include "common/message_box.h"
#include "state/program_state.h"

namespace qv {

std::vector<MidiMetaEvent> MidiMetaEvents;

void ResetSmfReaderState() { MidiMetaEvents.clear(); }

namespace {

constexpr std::uint32_t kChunkMThd = 0x4D546864;
constexpr std::uint32_t kChunkMTrk = 0x4D54726B;
constexpr std::int64_t kMaxTime = std::numeric_limits<std::int32_t>::max();
constexpr std::size_t kEventGrowth = 1024;
constexpr std::size_t kMetaGrowth = 16;
constexpr std::size_t kListMargin = 4;       // free elements a list keeps beyond the next one
constexpr std::uint8_t kModelYamahaSff = 33;
constexpr std::uint8_t kModelKorgPa80 = 13;
constexpr std::uint8_t kEndEventStatus = 0xF1;
constexpr int kChannels = 16;
constexpr int kNotes = 128;

struct ReadFailure {   // never leaves this file
    std::string what;
    std::size_t position;
};

[[noreturn]] void Fail(std::string what, std::size_t position) { throw ReadFailure{std::move(what), position}; }

std::string Number(std::uint64_t value) { return std::to_string(value); }

// num / den rounded to the nearest whole number, halves to even; num >= 0, den > 0.
std::int64_t DivideRoundHalfEven(std::int64_t num, std::int64_t den) {
    const std::int64_t q = num / den;
    const std::int64_t twiceRest = 2 * (num % den);
    if (twiceRest > den || (twiceRest == den && (q & 1) != 0)) return q + 1;
    return q;
}

// A variable-length quantity of at most 4 bytes; false when it runs out of bytes or is longer.
bool TakeVarLength(ByteCursor& in, std::uint32_t& value, int& byteCount) {
    value = 0;
    for (byteCount = 1; byteCount <= 4; ++byteCount) {
        if (in.Left() == 0) return false;
        const std::uint8_t b = in.U8();
        value = (value << 7) | (b & 0x7Fu);
        if ((b & 0x80u) == 0) return true;
    }
    byteCount = 4;
    return false;
}

bool ContainsNoCase(const std::string& text, std::string_view word) {
    if (word.size() > text.size()) return false;
    for (std::size_t at = 0; at + word.size() <= text.size(); ++at) {
        std::size_t i = 0;
        while (i < word.size() && std::toupper(static_cast<unsigned char>(text[at + i])) ==
                                      std::toupper(static_cast<unsigned char>(word[i])))
            ++i;
        if (i == word.size()) return true;
    }
    return false;
}

// One read of one file image. The lists are the caller's: they are written in place, so
// what was read before a failure stays in them.
class MidifileReader {
public:
    MidifileReader(std::span<const std::uint8_t> image, std::vector<MidiEvent>& events,
                   std::vector<MidiMetaEvent>& metaEvents, bool partImport, ListGrowth growth,
                   MidiTrackLayout& layout)
        : image_(image), events_(events), metaEvents_(metaEvents), partImport_(partImport),
          growth_(growth), layout_(layout) {}

    std::int32_t Read() {
        if (image_.size() > static_cast<std::size_t>(kMaxTime)) Fail("file too large", 0);
        ByteCursor in(image_);
        ReadHeader(in);
        // Chunks: 4-byte id, 32-bit big-endian length, body. Each pass eats at least 8 bytes.
        // Chunks of other kinds are skipped whole, wherever they stand; chunks after the
        // declared tracks (the CASM data of a Yamaha style) are left to the caller.
        std::size_t end = 0;
        std::uint16_t tracksRead = 0;
        while (tracksRead < layout_.declaredTracks && in.Left() > 0) {
            const std::size_t chunkStart = in.Pos();
            if (in.Left() < 8) Fail("chunk header cut off, " + Number(in.Left()) + " bytes left", chunkStart);
            const std::uint32_t id = in.U32BE();
            const std::uint32_t length = in.U32BE();
            if (length > in.Left())
                Fail("chunk claims " + Number(length) + " bytes, " + Number(in.Left()) + " left", chunkStart);
            ByteCursor body = in.Sub(length);
            if (id != kChunkMTrk) continue;
            ReadTrack(body, chunkStart + 8, tracksRead);
            ++tracksRead;
            end = in.Pos();
        }
        // A file that holds fewer tracks than it declares is read as far as it goes.
        if (tracksRead == 0) Fail("no track chunk", in.Pos());
        return static_cast<std::int32_t>(end);
    }

private:
    void ReadHeader(ByteCursor& in) {
        const std::uint32_t id = in.U32BE();
        const std::uint32_t length = in.U32BE();
        if (!in.Ok()) Fail("file of " + Number(image_.size()) + " bytes has no header", 0);
        if (id != kChunkMThd) Fail("no MThd header", 0);
        if (length < 6) Fail("header chunk of " + Number(length) + " bytes", 4);
        if (length > in.Left())
            Fail("header chunk claims " + Number(length) + " bytes, " + Number(in.Left()) + " left", 4);
        ByteCursor header = in.Sub(length);
        const std::uint16_t format = header.U16BE();
        layout_.declaredTracks = header.U16BE();
        const std::uint16_t division = header.U16BE();
        if (format > 2) Fail("format " + Number(format), 8);
        if (layout_.declaredTracks == 0) Fail("track count 0", 10);
        if ((division & 0x8000u) != 0) Fail("SMPTE time division", 12);
        if (division == 0) Fail("time division 0", 12);
        division_ = division;
        // Half the division in quarters of 192 ticks, rounded: the offset that lines the
        // file's ticks up with ours before the division.
        halfScale_ = DivideRoundHalfEven(division_, TicksPerQuarter) / 2;
    }

    void ReadTrack(ByteCursor body, std::size_t bodyStart, std::uint16_t track) {
        track_ = track;
        ForgetPendingNotes();
        ClearBanks();
        sourceTime_ = 0;
        firstText_ = true;
        layout_.blocks.push_back(MidiTrackBlock{static_cast<std::int32_t>(nextEvent_), -1});
        std::int32_t time = 0;
        bool ended = false;
        // Each pass eats at least the byte of its delta time.
        while (!ended && body.Left() > 0) {
            eventStart_ = bodyStart + body.Pos();
            sourceTime_ += TakeVarLengthOrFail(body);
            if (sourceTime_ > kMaxTime) Fail("running time beyond 2^31 - 1", eventStart_);
            time = EventTime();
            if (body.Left() == 0) Fail("event cut off by the end of its track", eventStart_);
            statusAt_ = bodyStart + body.Pos();
            const std::uint8_t status = body.PeekU8();
            if (status == 0xFF) {
                ended = ReadMeta(body, bodyStart, time);
            } else if (status == 0xF0 || status == 0xF7) {
                ReadSysex(body, bodyStart, time);
            } else if (status >= 0xF0) {
                // A system-common or real-time status byte has no place in a file, yet
                // files hold them and players play on: it is read as an event that holds
                // nothing. It is no channel status, so the running status goes on behind
                // it. The data bytes MIDI gives the song-position (2), quarter-frame and
                // song-select (1) messages go with them: read as a delta time, such a byte
                // would move every later event and swallow the next one.
                body.Skip(1);
                const int dataBytes = status == 0xF2 ? 2 : (status == 0xF1 || status == 0xF3) ? 1 : 0;
                for (int i = 0; i < dataBytes && body.Left() > 1 && body.PeekU8() < 0x80; ++i) body.Skip(1);
            } else if (status >= 0x80) {
                body.Skip(1);
                runningStatus_ = status;   // kept across meta events, sysex and tracks
                ReadChannelMessage(status, body, time);
            } else if (runningStatus_ == 0) {
                // A data byte before any channel status of the file (the byte after a stray
                // status above, say): there is no message to give it to, so it is skipped
                // alone and holds nothing.
                body.Skip(1);
            } else {
                ReadChannelMessage(runningStatus_, body, time);
            }
        }
        // A track chunk without an end-of-track event still gets its end event, so that
        // every track's block is closed.
        if (!ended) StoreEvent(MidiEvent{time, 0, 0, kEndEventStatus, 0, 0, 0});
        layout_.blocks.back().EventCount =
            static_cast<std::int32_t>(nextEvent_) - layout_.blocks.back().FirstEvent;
    }

    // The running time in ticks at 192 per quarter, from the running sum, so that no error
    // builds up along a track.
    std::int32_t EventTime() const {
        const std::int64_t time =
            DivideRoundHalfEven((sourceTime_ + halfScale_) * TicksPerQuarter, division_);
        if (time > kMaxTime) Fail("time beyond 2^31 - 1 ticks", eventStart_);
        return static_cast<std::int32_t>(time);
    }

    std::uint32_t TakeVarLengthOrFail(ByteCursor& in) {
        std::uint32_t value = 0;
        int byteCount = 0;
        if (!TakeVarLength(in, value, byteCount))
            Fail(in.Left() == 0 ? "variable-length quantity cut off" : "variable-length quantity of more than 4 bytes",
                 eventStart_);
        return value;
    }

    // A data byte that names something: a key, a controller or a program.
    std::uint8_t NumberByte(ByteCursor& in) {
        if (in.Left() == 0) Fail("channel message cut off by the end of its track", eventStart_);
        const std::uint8_t b = in.U8();
        if (b >= 0x80) Fail("status byte 0x" + Hex(b) + " where a data byte belongs", eventStart_);
        return b;
    }

    // A data byte that is a level: a velocity, a controller value, a pressure, a bend.
    // Some writers put levels above 127 there (an expression of 0xE5, say) where other
    // readers take the message whole; such a level is read as 127 and counted.
    std::uint8_t ValueByte(ByteCursor& in) {
        if (in.Left() == 0) Fail("channel message cut off by the end of its track", eventStart_);
        const std::uint8_t b = in.U8();
        if (b < 0x80) return b;
        if (layout_.clampedValues++ == 0) layout_.firstClampedAt = statusAt_;
        return 0x7F;
    }

    void ReadChannelMessage(std::uint8_t status, ByteCursor& in, std::int32_t time) {
        const std::uint8_t kind = status & 0xF0;
        const int channel = status & 0x0F;
        // Channel pressure and pitch bend start with a level, the others with a number.
        const bool levelFirst = kind == 0xD0 || kind == 0xE0;
        const std::uint8_t data1 = levelFirst ? ValueByte(in) : NumberByte(in);
        const bool twoBytes = kind == 0xC0 || kind == 0xD0;
        const std::uint8_t data2 = twoBytes ? 0 : ValueByte(in);
        switch (kind) {
        case 0xC0: {
            // A program change carries the bank selected before it on its track and channel.
            if (bankMsb_[channel] < 0) bankMsb_[channel] = 0;
            if (bankLsb_[channel] < 0) bankLsb_[channel] = 0;
            StoreEvent(MidiEvent{time, bankLsb_[channel], 0, status, data1,
                                 static_cast<std::uint8_t>(bankMsb_[channel]), 0});
            break;
        }
        case 0x80:
            EndNote(channel, data1, time);
            break;
        case 0x90:
            if (data2 == 0)
                EndNote(channel, data1, time);
            else
                StartNote(status, data1, data2, time);
            break;
        case 0xB0:
            if (data1 == 0) bankMsb_[channel] = data2;
            if (data1 == 32) bankLsb_[channel] = data2;
            StoreEvent(MidiEvent{time, 0, 0, status, data1, data2, 0});
            break;
        default:   // polyphonic and channel pressure, pitch bend
            StoreEvent(MidiEvent{time, 0, 0, status, data1, data2, 0});
            break;
        }
    }

    void StartNote(std::uint8_t status, std::uint8_t note, std::uint8_t velocity, std::int32_t time) {
        std::int32_t& pending = pendingNotes_[status & 0x0F][note];
        if (pending >= 0) SetLength(pending, time - events_[static_cast<std::size_t>(pending)].Time);
        pending = StoreEvent(MidiEvent{time, 0, 0, status, note, velocity, 0});
    }

    void EndNote(int channel, std::uint8_t note, std::int32_t time) {
        std::int32_t& pending = pendingNotes_[channel][note];
        if (pending < 0) return;
        std::int32_t length = time - events_[static_cast<std::size_t>(pending)].Time;
        // Very short notes of files at other divisions are one tick longer when the
        // unscaled end time is odd. A file at our own division is read tick for tick: a
        // drum note of 3 ticks that our export wrote comes back as 3 ticks, not 4.
        if (division_ != TicksPerQuarter && length < 5 && ((halfScale_ + sourceTime_) & 1) != 0) ++length;
        SetLength(pending, length);
        pending = -1;
    }

    void SetLength(std::int32_t index, std::int32_t length) {
        if (length / 16384 > std::numeric_limits<std::int16_t>::max())
            Fail("note of " + Number(static_cast<std::uint64_t>(length)) + " ticks", eventStart_);
        SetNoteLength(events_[static_cast<std::size_t>(index)], length);
    }

    // A meta event: 0xFF, its type, its length as a variable-length quantity, its data.
    // Returns true for the end of the track.
    bool ReadMeta(ByteCursor& in, std::size_t bodyStart, std::int32_t time) {
        in.Skip(1);
        if (in.Left() == 0) Fail("meta event cut off by the end of its track", eventStart_);
        const std::uint8_t type = in.U8();
        const std::uint32_t length = TakeVarLengthOrFail(in);
        const std::size_t dataAt = bodyStart + in.Pos();
        if (length > in.Left())
            Fail("meta event claims " + Number(length) + " bytes, " + Number(in.Left()) + " left", eventStart_);
        const std::span<const std::uint8_t> data = in.Bytes(length);

        if (type == 0x51 && data.size() >= 3) TakeTempo(data);
        if (type == 0x58 && data.size() >= 2) TakeTimeSignature(data);
        if (type == 0x06 && layout_.blocks.size() == 1)
            layout_.eventsBeforeMarkers.push_back(nextEvent_ - static_cast<std::size_t>(layout_.blocks[0].FirstEvent));
        if (type == 0x06 && SourceModel == kModelYamahaSff) {
            // The markers of a Yamaha style delimit its sections: notes still open keep
            // length 0, and banks start afresh.
            ForgetPendingNotes();
            ClearBanks();
        }

        std::int32_t recordTime = time;
        if (type == 0x2F) {
            // The end of a track is recorded at the next whole bar (time 0 gives one bar).
            if (BarTicks <= 0) Fail("bar length " + std::to_string(BarTicks) + " at the end of a track", eventStart_);
            const std::int64_t bars = (static_cast<std::int64_t>(time) - 1) / BarTicks + 1;
            const std::int64_t rounded = bars * BarTicks;
            if (rounded > kMaxTime) Fail("end of track beyond 2^31 - 1 ticks", eventStart_);
            recordTime = static_cast<std::int32_t>(rounded);
        }
        std::string text = Text(statusAt_, bodyStart + in.Pos());
        if (partImport_ && (type == 0x01 || type == 0x03 || type == 0x06))
            TagTrackText(text, dataAt - statusAt_, time);
        StoreRecord(recordTime, std::move(text));

        if (type != 0x2F) return false;
        StoreEvent(MidiEvent{time, 0, 0, kEndEventStatus, 0, 0, 0});
        return true;
    }

    void TakeTempo(std::span<const std::uint8_t> data) {
        const std::int64_t microseconds = (std::int64_t{data[0]} << 16) | (std::int64_t{data[1]} << 8) | data[2];
        if (microseconds == 0) Fail("tempo of 0 microseconds per quarter", eventStart_);
        if (tempoTaken_) return;
        const std::int64_t bpm = DivideRoundHalfEven(60'000'000, microseconds);
        if (bpm > std::numeric_limits<std::int16_t>::max())
            Fail("tempo of " + Number(static_cast<std::uint64_t>(bpm)) + " beats per minute", eventStart_);
        SourceTempo = static_cast<std::int16_t>(bpm);
        tempoTaken_ = true;
    }

    void TakeTimeSignature(std::span<const std::uint8_t> data) {
        if (timeSignatureTaken_) return;
        const std::uint8_t numerator = data[0];
        const std::uint8_t exponent = data[1];
        if (numerator == 0 || exponent > 7)
            Fail("time signature " + Number(numerator) + "/2^" + Number(exponent), eventStart_);
        SourceTimeSignature = TimeSignature{numerator, static_cast<std::uint8_t>(numerator - 1),
                                            static_cast<std::uint8_t>(1u << exponent)};
        const std::int64_t barTicks = std::int64_t{768} / SourceTimeSignature.Denominator * numerator;
        if (barTicks > std::numeric_limits<std::int16_t>::max())
            Fail("bar of " + Number(static_cast<std::uint64_t>(barTicks)) + " ticks", eventStart_);
        BarTicks = static_cast<std::int16_t>(barTicks);
        timeSignatureTaken_ = true;
    }

    // Marks the texts that the import of style parts looks for: the track's first text at
    // time 0 with 128 + the track's index, "CASM" and "AccMode" texts with "0" + the index
    // and a zero in place of 0xFF and the type.
    void TagTrackText(std::string& text, std::size_t dataOffset, std::int32_t time) {
        // A byte tags at most 128 tracks: the names of the tracks after them stay untold,
        // and the file is read all the same.
        if (time == 0 && firstText_) {
            if (track_ + 128 <= 255) text[0] = static_cast<char>(128 + track_);
            firstText_ = false;
        }
        const std::string data = text.substr(dataOffset);
        const bool casm = ContainsNoCase(data, "CASM");
        const bool accMode = data.find("AccMode") != std::string::npos;
        if (!casm && !accMode) return;
        if (track_ + 48 > 255) return;
        text[0] = static_cast<char>(48 + track_);
        text[1] = '\0';
    }

    // A system-exclusive message (0xF0) or escape (0xF7): the status, its length as a
    // variable-length quantity, its bytes. Running status goes on after it.
    void ReadSysex(ByteCursor& in, std::size_t bodyStart, std::int32_t time) {
        const std::uint8_t status = in.U8();
        const std::uint32_t length = TakeVarLengthOrFail(in);
        if (length > in.Left())
            Fail("system-exclusive message claims " + Number(length) + " bytes, " + Number(in.Left()) + " left",
                 eventStart_);
        in.Skip(length);
        std::string text = Text(statusAt_, bodyStart + in.Pos());
        // General MIDI system messages (F0 05 7E 7F 09 ..) are dropped.
        const bool generalMidi = status == 0xF0 && text.size() >= 5 && text[1] == 0x05 &&
                                 text[2] == 0x7E && text[3] == 0x7F && text[4] == 0x09;
        if (!generalMidi) StoreRecord(time, std::move(text));
    }

    std::string Text(std::size_t from, std::size_t to) const {
        const auto bytes = image_.subspan(from, to - from);
        return std::string(bytes.begin(), bytes.end());
    }

    // Lists keep four free elements beyond the next one and grow in steps.
    template <typename T>
    void MakeRoom(std::vector<T>& list, std::size_t next, std::size_t step, const char* what) {
        if (next + kListMargin < list.size()) return;
        if (growth_ == ListGrowth::Fixed)
            Fail(std::string(what) + " full at " + Number(list.size()) + " elements", eventStart_);
        list.resize(std::max(list.size() + step, next + kListMargin + 1));
    }

    std::int32_t StoreEvent(const MidiEvent& event) {
        MakeRoom(events_, nextEvent_, kEventGrowth, "event list");
        events_[nextEvent_] = event;
        return static_cast<std::int32_t>(nextEvent_++);
    }

    void StoreRecord(std::int32_t time, std::string text) {
        MakeRoom(metaEvents_, nextRecord_, kMetaGrowth, "metadata list");
        metaEvents_[nextRecord_] = MidiMetaEvent{time, std::move(text)};
        ++nextRecord_;
    }

    void ClearBanks() {
        bankMsb_.fill(-1);
        bankLsb_.fill(-1);
    }

    static std::string Hex(std::uint8_t b) {
        char buffer[4];
        std::snprintf(buffer, sizeof buffer, "%02X", b);
        return buffer;
    }

    std::span<const std::uint8_t> image_;
    std::vector<MidiEvent>& events_;
    std::vector<MidiMetaEvent>& metaEvents_;
    const bool partImport_;
    const ListGrowth growth_;
    MidiTrackLayout& layout_;

    std::int64_t division_ = 192;
    std::int64_t halfScale_ = 0;
    std::size_t nextEvent_ = 0;
    std::size_t nextRecord_ = 0;
    std::uint8_t runningStatus_ = 0;
    bool tempoTaken_ = false;
    bool timeSignatureTaken_ = false;

    // Per track.
    std::uint16_t track_ = 0;
    std::int64_t sourceTime_ = 0;           // the file's own ticks
    bool firstText_ = true;
    std::array<std::array<std::int32_t, kNotes>, kChannels> pendingNotes_{};   // event index, -1 none
    // Every entry -1 (all bits set) in one block write.
    void ForgetPendingNotes() { std::memset(pendingNotes_.data(), 0xFF, sizeof pendingNotes_); }
    std::array<std::int16_t, kChannels> bankMsb_{};
    std::array<std::int16_t, kChannels> bankLsb_{};
    std::size_t eventStart_ = 0;            // file offset of the event being read (its delta time)
    std::size_t statusAt_ = 0;              // file offset of its status byte
};

}  // namespace

std::int32_t ParseMidifile(std::span<const std::uint8_t> fileImage, std::vector<MidiEvent>& events,
                           std::vector<MidiMetaEvent>& metaEvents, bool partImport, MidifileFailure& failure,
                           ListGrowth growth, MidiTrackLayout* layout) {
    MidiTrackLayout localLayout;
    MidiTrackLayout& tracks = layout != nullptr ? *layout : localLayout;
    tracks = MidiTrackLayout{};
    try {
        MidifileReader reader(fileImage, events, metaEvents, partImport, growth, tracks);
        return reader.Read();
    } catch (const ReadFailure& caught) {
        failure.what = caught.what;
        failure.position = caught.position;
        return -1;
    }
}

std::string MidifileErrorLogText(const std::string& fileName, const MidifileFailure& failure) {
    char position[24];
    std::snprintf(position, sizeof position, "%llX", static_cast<unsigned long long>(failure.position));
    return "Load Midifile, error loading " + fileName + " ," + failure.what +
           ", Position in Midifile: 0x" + position;
}

std::string MidifileClampLogText(const std::string& fileName, const MidiTrackLayout& layout) {
    if (layout.clampedValues == 0) return {};
    char position[24];
    std::snprintf(position, sizeof position, "%llX", static_cast<unsigned long long>(layout.firstClampedAt));
    return "Load Midifile, " + fileName + ": " + std::to_string(layout.clampedValues) +
           (layout.clampedValues == 1 ? " value" : " values") +
           " above 127 read as 127, the first in the message at 0x" + position;
}

std::string MidifileDataErrorWords() {
    const auto at = static_cast<std::size_t>(kMidifileDataErrorText);
    return at < MessageTexts.size() && !MessageTexts[at].empty() ? MessageTexts[at] : std::string("Error in Midifile Data");
}

std::int32_t LoadMidifile(std::span<const std::uint8_t> fileImage, std::vector<MidiEvent>& events,
                          std::vector<MidiMetaEvent>& metaEvents, bool partImport, ListGrowth growth) {
    MidifileFailure failure;
    MidiTrackLayout layout;
    const std::int32_t result = ParseMidifile(fileImage, events, metaEvents, partImport, failure, growth, &layout);
    if (partImport) StoreImportTrackBlocks(events, layout);
    if (layout.clampedValues > 0) LogError(MidifileClampLogText(CurrentFileName, layout));
    if (result < 0) {
        ShowMessage(16, "! " + MidifileDataErrorWords() + " !");
        LogError(MidifileErrorLogText(CurrentFileName, failure));
    }
    return result;
}

void StoreImportTrackBlocks(const std::vector<MidiEvent>& events, const MidiTrackLayout& layout) {
    if (&events != &ImpEvents) return;
    // The table is made anew (all zero) when it has too few parts or too few slots for
    // the file's tracks; otherwise it keeps what it holds.
    const int trackCount = layout.declaredTracks;
    if (DestinationPartCount > ImpHeaders.LastPart()) ImpHeaders.Dim(DestinationPartCount, trackCount);
    if (trackCount > ImpHeaders.LastSlot()) ImpHeaders.Dim(ImpHeaders.LastPart(), trackCount);
    for (std::size_t t = 0; t < layout.blocks.size(); ++t) {
        const int slot = static_cast<int>(t);
        if (!ImpHeaders.Contains(0, slot)) break;
        const MidiTrackBlock& block = layout.blocks[t];
        if (block.EventCount < 0) continue;
        ImpHeaders(0, slot).FirstEvent = block.FirstEvent;
        ImpHeaders(0, slot).EventCount = block.EventCount;
    }
}

std::int32_t ReadVarLength(std::span<const std::uint8_t> fileImage, std::int32_t readPosition,
                           std::int16_t& extraBytes) {
    extraBytes = 0;
    ByteCursor in(fileImage);
    if (readPosition < 0 || !in.Seek(static_cast<std::size_t>(readPosition))) return -1;
    std::uint32_t value = 0;
    int byteCount = 0;
    if (!TakeVarLength(in, value, byteCount)) return -1;
    extraBytes = static_cast<std::int16_t>(byteCount - 1);
    return static_cast<std::int32_t>(value);
}

std::string GetMidifileInfo(const std::vector<MidiMetaEvent>& metaEvents, const std::string& defaultName,
                            int nameLength, std::int16_t* tempo, std::int32_t* timeSignatureWord) {
    std::string name = defaultName;
    bool nameFound = false;
    bool tempoFound = false;
    bool timeSignatureFound = false;
    for (int scan = 0; scan < 2 && !(nameFound && tempoFound && timeSignatureFound); ++scan) {
        for (const MidiMetaEvent& record : metaEvents) {
            if (nameFound && tempoFound && timeSignatureFound) break;
            const std::string& text = record.Text;
            // Sysex records, tagged records and empty elements are not meta events.
            if (text.size() < 3 || static_cast<std::uint8_t>(text[0]) != 0xFF) continue;
            const std::uint8_t type = static_cast<std::uint8_t>(text[1]);
            const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
            ByteCursor in(bytes.subspan(2));
            std::uint32_t length = 0;
            int byteCount = 0;
            if (!TakeVarLength(in, length, byteCount)) continue;
            const std::string data = text.substr(2 + static_cast<std::size_t>(byteCount));

            const bool candidate = scan == 0 ? type == 0x03
                                             : type == 0x01 || (type == 0x06 && SourceModel == kModelKorgPa80);
            if (candidate && !nameFound) {
                name = data;
                std::string upper = data;
                for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                nameFound = upper != "NONAME";
            }
            if (type == 0x51 && tempo != nullptr && !tempoFound && data.size() >= 3) {
                const std::int64_t microseconds = (std::int64_t{static_cast<std::uint8_t>(data[0])} << 16) |
                                                  (std::int64_t{static_cast<std::uint8_t>(data[1])} << 8) |
                                                  static_cast<std::uint8_t>(data[2]);
                // Halves up; a tempo of 0 microseconds or one too fast for 16 bits is no tempo.
                const std::int64_t bpm = microseconds == 0 ? -1 : (120'000'000 + microseconds) / (2 * microseconds);
                if (bpm >= 0 && bpm <= std::numeric_limits<std::int16_t>::max()) {
                    *tempo = static_cast<std::int16_t>(bpm);
                    tempoFound = true;
                }
            }
            if (type == 0x58 && timeSignatureWord != nullptr && !timeSignatureFound && data.size() >= 2) {
                *timeSignatureWord = static_cast<std::uint8_t>(data[0]) * 256 + static_cast<std::uint8_t>(data[1]);
                timeSignatureFound = true;
            }
        }
    }
    if (nameLength < 0) nameLength = 0;
    name.resize(static_cast<std::size_t>(nameLength), ' ');
    return name;
}

}  // namespace qv
