/*
 * Serialises one track of the work buffer into the bytes of a MIDI file track.
 * WriteMidiTrackEvents walks the events in TmpEvents, turns their absolute times into deltas and
 * emits the bytes through PutImageByte. Position, passed by reference through the writing helpers,
 * marks the end of the data; the image vector itself is usually longer because it grows in steps.
 * The destination model and the export options affect only program changes. The end marker decides
 * whether the track is closed or handed on through Remainder.
 */
#include "midifile/track_writer.h"

#include <algorithm>

#include "common/platform.h"
#include "state/program_state.h"
#include "state/import_export_state.h"
#include "model/bar_ticks.h"
#include "convert/track_lookup.h"
#include "state/yamaha_state.h"
#include "midifile/smf_reader.h"
#include "model/buffers.h"
#include "model/track_clean.h"


namespace qv {

namespace {

// The complete message of a stored-message event (system exclusive and the like): the
// text of the metadata record its low length word points to; nullptr when there is none.
const std::string* StoredMessage(std::int32_t index) {
    // The index comes from event data, so both ends are checked. The result points into the table
    // itself and holds only while the table is unchanged; the event loop uses it up before its
    // next yield.
    if (index >= 0 && static_cast<std::size_t>(index) < MidiMetaEvents.size())
        return &MidiMetaEvents[static_cast<std::size_t>(index)].Text;
    return nullptr;
}

bool SaveAsGmActive() { return ImportExportWindow.SaveAsGmEnabled && ExpSaveAsGm != 0; }

// Whether the bank select LSB goes with a program change (Kawai Z 1000, the Solton and
// Ketron models and the Kawai CP Piano without "205" take none, nor a GM/GS export).
bool WritesBankLsb(std::uint8_t kind) {
    // The GM option counts for the export kinds 0 and 1 only; playback (2 and 3) goes on to the
    // model rules below.
    if ((kind == 0 || kind == 1) && SaveAsGmActive()) return false;
    const std::uint8_t model = DestinationModel;
    if (model == 37 || (model >= 23 && model <= 27)) return false;
    if (model == 38 && KawaiDeviceName.find("205") == std::string::npos) return false;
    return true;
}

// The drum flag of the sound-name lookup of an exported program change.
bool ProgramIsDrumSound(std::uint8_t status, std::uint8_t part, int track) {
    if (DestinationModel == 33) {
        // The mask drops the lowest channel bit, so channels 8 and 9 both match: 0xC9 & 0x0E = 8.
        if (ExpSaveAsSounding != 0) return (status & 0x0E) == 8;
        const CasmRecord* record = CasmRecordAt(part, track);
        return record != nullptr && (record->DestChannel == 8 || record->DestChannel == 9);
    }
    // Also keeps the modulo below from dividing by zero.
    if (TracksPerChord == 0 || track < 0) return false;
    // Reduces the combined track index to the track within its chord group: with 5 tracks per
    // chord, track 6 gives slot 1.
    const std::size_t slot = static_cast<std::size_t>(track % TracksPerChord);
    return slot < TrackTypeDefaults.size() && TrackTypeDefaults[slot] < 2;
}

}  // namespace

void GrowImage(MidiImage& image, std::size_t end) {
    // Steps up from the present size, so an empty image asked for 256 bytes becomes 1024 long.
    // Resizing may move the storage, which is why positions are kept as indexes and not as
    // pointers.
    std::size_t size = image.size();
    while (size < end) size += kImageGrowStep;
    if (size != image.size()) image.resize(size, 0);
}

void WriteDeltaTime(MidiImage& image, std::int32_t& position, std::int32_t delta) {
    const std::int32_t d = std::max<std::int32_t>(delta, 0);
    if (d <= 127) {
        PutImageByte(image, position, static_cast<std::uint8_t>(d));
    } else if (d <= 16255) {
        // 200 becomes 129, 72: the high bit says that another byte follows, and 1 * 128 + 72 =
        // 200.
        PutImageByte(image, position, static_cast<std::uint8_t>(128 + d / 128));
        PutImageByte(image, position, static_cast<std::uint8_t>(d & 127));
    } else if (d <= 2064511) {
        // 16256 becomes 128, 255, 0. The leading 128 adds nothing to the value, so a reader still
        // decodes 127 * 128 = 16256.
        PutImageByte(image, position, static_cast<std::uint8_t>(128 + d / 16384));
        PutImageByte(image, position, static_cast<std::uint8_t>(128 + (d & 16383) / 128));
        PutImageByte(image, position, static_cast<std::uint8_t>(d & 127));
    } else {
        // Five groups of 7 bits hold any positive 32-bit delta. They are collected lowest first
        // and written in reverse, with the high bit on all but the last: 2064512 gives groups 0,
        // 1, 126 and the bytes 254, 129, 0.
        std::uint8_t groups[5];
        int n = 0;
        std::uint32_t v = static_cast<std::uint32_t>(d);
        do {
            groups[n++] = static_cast<std::uint8_t>(v & 127);
            v >>= 7;
        } while (v != 0);
        while (n > 1) PutImageByte(image, position, static_cast<std::uint8_t>(groups[--n] | 0x80));
        PutImageByte(image, position, groups[0]);
    }
}

void WriteTextEvent(MidiImage& image, std::int32_t& position, std::uint8_t type, const std::string& text) {
    const std::size_t length = std::min<std::size_t>(text.size(), 255);
    PutImageByte(image, position, 0xFF);
    PutImageByte(image, position, type);
    PutImageByte(image, position, static_cast<std::uint8_t>(length));
    for (std::size_t i = 0; i < length; ++i) PutImageByte(image, position, static_cast<std::uint8_t>(text[i]));
}

std::int32_t WriteSoundNameText(const std::string& text, std::int32_t& Position, MidiImage& Image) {
    PutImageByte(Image, Position, 0);
    WriteTextEvent(Image, Position, 0x01, text.empty() ? std::string("Unknown") : text);
    return Position;
}

std::int32_t WriteMidiTrackEvents(MidiImage& Image, std::uint8_t WorkPart, std::int32_t Length,
                                  std::int32_t& Position, std::int32_t& Remainder, std::uint8_t Kind,
                                  std::uint8_t Channel, std::uint8_t Part, std::int16_t LastPart,
                                  std::int16_t NoteOffset, int Track) {
    // Without a header nothing is written, and Position and Remainder keep their values.
    if (!TmpHeaders.Contains(WorkPart, 0)) return Position;
    const TrackHeader& header = TmpHeaders(WorkPart, 0);
    // The block's bounds are copied before the loop, whose yields let other code run; the size of
    // TmpEvents is tested anew on each pass.
    const std::int64_t first = header.FirstEvent;
    const std::int64_t count = header.EventCount;
    const bool ownChannel = Channel >= 16;
    const bool lastOfFile = Part == LastPart;
    std::int32_t lastTime = 0;

    for (std::int64_t i = first; i >= 0 && i < first + count && i < static_cast<std::int64_t>(TmpEvents.size());
         ++i) {
        Host().feedback->YieldEvents();
        EnsureImageRoom(Image, Position, kImageMargin);
        // Copied: a yield cannot change the values this event is written with.
        const MidiEvent e = TmpEvents[static_cast<std::size_t>(i)];
        const std::uint8_t kind = GetEventType(e.Status);
        // With a forced channel only the low four bits are replaced: 0x93 on channel 5 becomes
        // 0x95.
        const std::uint8_t status = ownChannel ? e.Status : static_cast<std::uint8_t>((e.Status & 0xF0) + Channel);
        // Bank select and NRPN messages are built from events with another status, so they need a
        // controller status on the same channel.
        const std::uint8_t controller = static_cast<std::uint8_t>(0xB0 + (ownChannel ? (e.Status & 0x0F) : Channel));

        const std::string* stored = nullptr;
        // Events that produce no bytes are dropped before the delta is written, since a delta must
        // be followed by an event. Dropping one also leaves lastTime alone: with events at 0, 96
        // (dropped) and 192, the last one gets a delta of 192.
        if (kind >= 0xF8) continue;
        if (kind == 0xF5) {
            stored = StoredMessage(e.LengthLow);
            if (stored == nullptr) continue;
        } else if (kind < 8 || (kind > 14 && kind != 0xF1)) {
            continue;
        }

        const bool endMarker = kind == 0xF1;
        // The end marker is placed by Length, not by its own time, so the track lasts as long as
        // the caller asks. If Length lies before the last event, the negative difference is
        // written as 0.
        const std::int32_t delta = endMarker ? static_cast<std::int32_t>(std::int64_t{Length} - lastTime)
                                             : static_cast<std::int32_t>(std::int64_t{e.Time} - lastTime);
        // Remembered so that the end marker can take its delta back.
        const std::int32_t deltaAt = Position;
        WriteDeltaTime(Image, Position, delta);

        switch (kind) {
        case 8:
        case 9:
            PutImageByte(Image, Position, status);
            PutImageByte(Image, Position, static_cast<std::uint8_t>(e.Data1 + NoteOffset));
            // A note-on keeps its own velocity; a note-off gets a fixed 64.
            PutImageByte(Image, Position, e.Status > 0x8F ? e.Data2 : std::uint8_t{64});
            break;
        case 10:
            // A positive LengthLow marks the event as an NRPN. The first message uses the delta
            // already written, and the zeros between the messages are the deltas of the next two.
            if (e.LengthLow > 0) {   // an NRPN: number MSB, LSB, data entry
                PutImageByte(Image, Position, controller);
                PutImageByte(Image, Position, 0x63);
                PutImageByte(Image, Position, e.Data1);
                PutImageByte(Image, Position, 0);
                PutImageByte(Image, Position, controller);
                PutImageByte(Image, Position, 0x62);
                PutImageByte(Image, Position, e.Data2);
                PutImageByte(Image, Position, 0);
                PutImageByte(Image, Position, controller);
                PutImageByte(Image, Position, 0x06);
                PutImageByte(Image, Position, static_cast<std::uint8_t>(e.LengthHigh & 0xFF));
            } else {
                PutImageByte(Image, Position, status);
                PutImageByte(Image, Position, e.Data1);
                PutImageByte(Image, Position, e.Data2);
            }
            break;
        case 11:
        case 14:
            PutImageByte(Image, Position, status);
            PutImageByte(Image, Position, e.Data1);
            PutImageByte(Image, Position, e.Data2);
            break;
        case 13:
            PutImageByte(Image, Position, status);
            PutImageByte(Image, Position, e.Data1);
            break;
        case 12: {
            // The delta lies before this point, so returning here replaces the MSB message but
            // keeps its delta.
            const std::int32_t msbAt = Position;
            PutImageByte(Image, Position, controller);
            PutImageByte(Image, Position, 0x00);
            PutImageByte(Image, Position, e.Data2);
            if (WritesBankLsb(Kind)) {
                // The Wersi families take the LSB message in place of the MSB message.
                if (DestinationModel == 20 || DestinationModel == 21) {
                    // Both messages are three bytes long, so the LSB message covers the MSB
                    // message exactly.
                    Position = msbAt;
                } else {
                    PutImageByte(Image, Position, 0);
                }
                PutImageByte(Image, Position, controller);
                PutImageByte(Image, Position, 0x20);
                PutImageByte(Image, Position, static_cast<std::uint8_t>(e.LengthLow & 0xFF));
            }
            if ((Kind == 0 || Kind == 1) && ExpAddSoundName != 0) {
                // Takes the event's original status, not the one moved to the forced channel.
                const bool drum = ProgramIsDrumSound(e.Status, Part, Track);
                const std::string name = GetSoundName(DestinationModel, e.Data1, e.Data2,
                                                      static_cast<std::uint8_t>(e.LengthLow & 0xFF), drum,
                                                      SaveAsGmActive());
                WriteSoundNameText(name, Position, Image);
            }
            // Delta of the program change. It comes after the bank select because a device applies
            // the bank to the program change that follows.
            PutImageByte(Image, Position, 0);
            PutImageByte(Image, Position, status);
            PutImageByte(Image, Position, e.Data1);
            break;
        }
        case 0xF5:
            // The text already holds the whole message, so its bytes go out unchanged, zero bytes
            // included.
            for (const char c : *stored) PutImageByte(Image, Position, static_cast<std::uint8_t>(c));
            break;
        case 0xF1: {
            if (((lastOfFile && Kind == 3) || Kind == 2) && Channel < 16) {
                // This controller message uses up the end delta; the final 0 is the delta of the
                // end-of-track event. It goes out on channel 0 whatever Channel is.
                PutImageByte(Image, Position, 0xB0);
                PutImageByte(Image, Position, 0x03);
                PutImageByte(Image, Position, 0x00);
                PutImageByte(Image, Position, 0x00);
            }
            if ((Kind == 1 || Kind == 3) && !lastOfFile) {
                // Left open for the next part: its first event takes this delta.
                Remainder = std::max<std::int32_t>(delta, 0);
                Position = deltaAt;
            } else {
                PutImageByte(Image, Position, 0xFF);
                PutImageByte(Image, Position, 0x2F);
                PutImageByte(Image, Position, 0x00);
            }
            return Position;
        }
        default:
            break;
        }
        // Reached only by events that were written, which keeps the deltas adding up to absolute
        // time.
        lastTime = e.Time;
    }
    // Reached when the block holds no end marker; neither an end-of-track event nor Remainder has
    // been written then.
    return Position;
}

}  // namespace qv
