// The Wersi style writer: the header fill, the program check and the three record writers.
// Every writer merges the tracks of a file part into one stream ordered by time.
#include <algorithm>
#include <array>
#include <functional>

#include "common/file_io.h"
#include "common/rounding.h"
#include "common/tempo_table.h"
#include "common/utilities.h"
#include "makers/wersi/wersi.h"
#include "model/content_tests.h"
#include "model/memory_manager.h"
#include "model/track_clean.h"
#include "model/track_ops.h"
#include "state/program_state.h"
#include "state/wersi_state.h"

namespace qv {

namespace {

std::uint8_t& Para(long offset) { return ComposerParaTable.At(0, offset); }
std::uint8_t ByteOf(std::int32_t v, std::uint8_t unset) { return v < 0 ? unset : static_cast<std::uint8_t>(std::min(v, 255)); }

bool IsNote(const MidiEvent& e) { return e.Status >= 0x80 && e.Status <= 0x9F; }

// One channel of a file part: a column of an internal part.
struct Channel {
    int part = 0;
    int column = 0;
    std::uint8_t byte = 0;
    std::int32_t first = 0;
    std::int32_t count = 0;   // events including the end marker; 0 = takes no part
    // The StyleEvents indices of the channel's events before its end marker, in the order
    // of their ticks (MergePart fills it); cursor counts in it.
    std::vector<std::int32_t> order;
    std::int32_t cursor = 0;
    int k = 0;
};

// The records of the file being built.
struct Image {
    std::vector<std::uint8_t> bytes;
    void Put(std::initializer_list<int> values) {
        for (int v : values) bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
    }
    std::int32_t Position() const { return static_cast<std::int32_t>(bytes.size()); }
};

void WriteDirectory(long at, std::int64_t value) {
    Para(at) = static_cast<std::uint8_t>(value & 0xFF);
    Para(at + 1) = static_cast<std::uint8_t>((value >> 8) & 0xFF);
    Para(at + 2) = static_cast<std::uint8_t>((value >> 16) & 0xFF);
}

// What a model's writer does at the merge loop's turns.
struct MergeSteps {
    std::function<void(std::int32_t now, std::int32_t lastHandled)> beforeFirstAtTime;   // .STY wait
    std::function<void(Channel&, std::int32_t index)> encode;
    std::function<void(std::int32_t next, std::int32_t lastHandled)> afterNext;          // .STE/.STO
};

// The StyleEvents index of a channel's i-th event in the order of ticks.
std::int32_t EventAt(const Channel& c, std::size_t i) { return c.order[i]; }

// The merge loop of one file part.
void MergePart(std::vector<Channel>& channels, std::int32_t length, const MergeSteps& steps, std::int32_t& lastHandled) {
    std::int32_t now = 0;
    lastHandled = 0;
    // A track need not list its events in the order of their ticks: a level set where a
    // passage's notes end can stand behind a later event. Walked in the list's order, the
    // merge would pass it by and the file would lose it. Events of one tick keep their order.
    for (Channel& c : channels) {
        c.cursor = 0;
        c.order.clear();
        if (c.count < 2) continue;
        for (std::int32_t i = 0; i < c.count; ++i) {
            if (IsEndMarker(StyleEvents[static_cast<std::size_t>(c.first + i)])) break;
            c.order.push_back(c.first + i);
        }
        std::stable_sort(c.order.begin(), c.order.end(), [](std::int32_t a, std::int32_t b) {
            return StyleEvents[static_cast<std::size_t>(a)].Time < StyleEvents[static_cast<std::size_t>(b)].Time;
        });
    }
    while (now < length) {
        bool handledAtNow = false;
        for (Channel& c : channels) {
            for (std::size_t i = static_cast<std::size_t>(c.cursor); i < c.order.size(); ++i) {
                const MidiEvent& e = StyleEvents[static_cast<std::size_t>(EventAt(c, i))];
                if (e.Time > now) break;
                if (e.Time < now) continue;
                if (!handledAtNow && steps.beforeFirstAtTime) steps.beforeFirstAtTime(now, lastHandled);
                handledAtNow = true;
                lastHandled = now;
                steps.encode(c, EventAt(c, i));
            }
        }
        // The next time: the earliest event of any channel after now. A part whose events
        // all lie before now ends here, whatever its length.
        std::int64_t next = INT64_MAX;
        for (Channel& c : channels) {
            const auto tickAtCursor = [&c] {
                return StyleEvents[static_cast<std::size_t>(EventAt(c, static_cast<std::size_t>(c.cursor)))].Time;
            };
            while (static_cast<std::size_t>(c.cursor) < c.order.size() && tickAtCursor() <= now) ++c.cursor;
            if (static_cast<std::size_t>(c.cursor) < c.order.size()) next = std::min<std::int64_t>(next, tickAtCursor());
        }
        if (next == INT64_MAX || next >= length) break;
        if (steps.afterNext) steps.afterNext(static_cast<std::int32_t>(next), lastHandled);
        now = static_cast<std::int32_t>(next);
    }
}

std::vector<Channel> ChannelsOf(int base, int count, std::uint8_t model, bool pegasus2) {
    std::vector<Channel> channels;
    channels.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (int k = 0; k < count; ++k) {
        if (pegasus2 && k % 64 >= 48) continue;
        Channel c;
        c.k = k;
        if (model == kOasModel) {
            c.part = base;
            c.column = k;
        } else {
            c.part = base + k / 64;
            c.column = k % 64;
        }
        const std::uint8_t slot = GetWersiTrackSlot(static_cast<std::uint8_t>(k % 8), model);
        c.byte = static_cast<std::uint8_t>(model == kPegasusModel ? slot + 8 * (k / 8) : slot);
        if (StyleHeaders.Contains(c.part, c.column) && c.column < 8 * ChordGroups) {
            const TrackHeader& h = StyleHeaders(c.part, c.column);
            c.first = h.FirstEvent;
            c.count = h.EventCount;
            if (c.first < 0 || static_cast<std::size_t>(c.first) + static_cast<std::size_t>(std::max(c.count, 0)) > StyleEvents.size())
                c.count = 0;
        }
        channels.push_back(c);
    }
    return channels;
}

std::int32_t PartBars(int part) {
    if (!StyleHeaders.Contains(part, 0)) return 0;
    return std::clamp<std::int32_t>(StyleHeaders(part, 0).LengthBars, 0, 255);
}

// .STY waits carry 16 bits: a longer wait is split.
void StyWait(Image& image, std::int32_t d) {
    while (d > 0) {
        const std::int32_t w = std::min(d, 32767);
        image.Put({w & 0xFF, w >> 8, 0, 0x80});
        d -= w;
    }
}

void SteWait(Image& image, std::int32_t d) {
    while (d > 0) {
        const std::int32_t w = std::min(d, 0xFFFFF);
        image.Put({16 * (w % 16), (w / 16) % 256, w / 4096, 0});
        d -= w;
    }
}

std::int32_t OasTicks(std::int64_t ticks) { return static_cast<std::int32_t>(RoundHalfEven(2.5 * static_cast<double>(ticks))); }

void OasStamp(Image& image, std::int32_t ticks) {
    const std::int32_t c = std::min(OasTicks(ticks), 0xFFFFFF);
    image.Put({c & 0xFF, (c >> 8) & 0xFF, c >> 16, 0});
}

// The sound a track starts with: the last program change at tick 0 where it has one (it
// sounds over the header's), else the header's own sound. A program change in the style
// holds the GS sound (program, bank MSB, LSB) while the header holds the index into the
// sound list of the file's mode: the program change is looked up in that list first.
void TakeStartSound(TrackHeader& slot, const TrackHeader& h) {
    slot.Sound = h.Sound;
    slot.BankSelectMsb = h.BankSelectMsb;
    if (h.FirstEvent < 0) return;
    for (std::int32_t i = 0; i < h.EventCount; ++i) {
        const auto at = static_cast<std::size_t>(h.FirstEvent + i);
        if (at >= StyleEvents.size()) break;
        const MidiEvent& e = StyleEvents[at];
        if (IsEndMarker(e) || e.Time != 0) continue;
        if ((e.Status & 0xF0) != 0xC0) continue;
        std::int32_t key = (e.Data1 & 127) + 256 * e.Data2 + 65536 * std::clamp<std::int32_t>(e.LengthLow, 0, 127);
        const std::int32_t index = FindOasSoundIndex(key, OasMode);
        slot.Sound = index & 127;
        slot.BankSelectMsb = static_cast<std::int16_t>(index / 128);
    }
}

}  // namespace

TrackHeader WersiSlotHeader(std::uint8_t track) {
    TrackHeader slot = StyleHeaders(0, track);
    // The Open Art System file keeps no program change: its slot plays the sound the track
    // starts with, whichever of the track's header and its program changes at tick 0 gives it.
    const bool startSound = DestinationModel == kOasModel;
    if (slot.EventCount >= 3) {
        if (startSound) TakeStartSound(slot, StyleHeaders(0, track));
        return slot;
    }
    // Main A hardly plays the track: the slot takes the sound of the last part that plays
    // it (in its first chord group that does). Main A's own header stays as it is, so the
    // program check gives main A's few events their own sound back.
    for (int p = 0; p < DestinationPartCount; ++p) {
        for (int g = 0; g < ChordGroups; ++g) {
            const TrackHeader& h = StyleHeaders(p, 8 * g + track);
            if (h.EventCount > 2) {
                if (startSound) {
                    TakeStartSound(slot, h);
                } else {
                    slot.Sound = h.Sound;
                    slot.BankSelectMsb = h.BankSelectMsb;
                }
                break;
            }
        }
    }
    return slot;
}

void FillWersiHeader(std::uint8_t model) {
    const TimeSignature& ts = DestinationTimeSignature;
    const std::uint8_t tempo = static_cast<std::uint8_t>(std::clamp<int>(DestinationTempo, 0, 255));
    if (model == kPegasusModel) {
        Para(220) = ts.Numerator;
        Para(221) = ts.Denominator;
        Para(222) = tempo;
    } else if (model == kPegasus2Model) {
        Para(70) = static_cast<std::uint8_t>((Para(70) & 0xF0) | (ts.Numerator & 0x0F));
        Para(69) = ts.Denominator;
        Para(65) = tempo;
    } else {
        Para(65) = ts.Numerator;
        Para(64) = ts.Denominator;
        const std::int32_t bits = ConvertDoubleBits(std::clamp<int>(DestinationTempo, 0, 300), true);
        for (int i = 0; i < 4; ++i) Para(44 + i) = static_cast<std::uint8_t>((static_cast<std::uint32_t>(bits) >> (8 * i)) & 0xFF);
    }
    for (std::uint8_t t = 0; t < 8; ++t) {
        const TrackHeader h = WersiSlotHeader(t);
        const std::uint8_t s = GetWersiTrackSlot(t, model);
        const std::uint8_t volume = ByteOf(h.Volume, 100);
        const std::uint8_t pan = ByteOf(h.Pan, 64);
        const bool noSound = h.Sound < 0 || h.BankSelectMsb == 256;
        const std::uint8_t program = noSound ? 255 : static_cast<std::uint8_t>(h.Sound & 127);
        const std::uint8_t bank = noSound ? 255 : ByteOf(h.BankSelectMsb, 0);
        if (model == kPegasusModel) {
            Para(180 + s) = program;
            Para(188 + s) = bank;
            Para(172 + s) = volume;
            Para(196 + s) = pan;
        } else if (model == kPegasus2Model) {
            Para(73 + 4 * s) = program;
            Para(74 + 4 * s) = bank;
            Para(106 + 4 * s) = volume;
            Para(138 + 4 * s) = pan;
            Para(170 + 4 * s) = ByteOf(h.Reverb, 255);
        } else {
            Para(2512 + 4 * s) = volume;
            Para(2544 + 4 * s) = pan;
            Para(2608 + 4 * s) = ByteOf(h.Reverb, 0);
            Para(2576 + 4 * s) = ByteOf(h.Chorus, 0);
        }
    }
    for (int p = 0; p < DestinationPartCount; ++p) {
        const std::uint8_t bars = static_cast<std::uint8_t>(PartBars(p));
        if (model == kPegasusModel) Para(164 + p) = bars;
        else if (model == kOasModel) Para(2400 + 4 * p) = bars;
    }
}

void InsertWersiProgramChanges() {
    if (DestinationModel == kOasModel) return;
    std::vector<std::uint8_t> header(static_cast<std::size_t>(kStyHeaderBytes), 0);
    for (std::size_t i = 0; i < header.size(); ++i) header[i] = Para(static_cast<long>(i));
    for (std::uint8_t t = 0; t < 8; ++t) {
        const std::int32_t slotSound = ReadWersiTrackSound(header, t, DestinationModel);
        const auto value = [&](int p, int g) {
            const TrackHeader& h = StyleHeaders(p, 8 * g + t);
            return std::max<std::int32_t>(h.BankSelectMsb, 0) * 128 + (h.Sound & 127);
        };
        bool mixed = false;
        for (int p = 0; p < DestinationPartCount; ++p)
            for (int g = 0; g < ChordGroups; ++g)
                if (StyleHeaders(p, 8 * g + t).EventCount > 1 && value(p, g) != slotSound) mixed = true;
        if (!mixed) continue;
        for (int p = 0; p < DestinationPartCount; ++p) {
            for (int g = 0; g < ChordGroups; ++g) {
                const TrackHeader& h = StyleHeaders(p, 8 * g + t);
                if (h.EventCount <= 1) continue;
                std::int32_t inEffect = -1;
                for (std::int32_t i = 0; i < h.EventCount; ++i) {
                    const MidiEvent& e = StyleEvents[static_cast<std::size_t>(h.FirstEvent + i)];
                    if (IsEndMarker(e) || IsNote(e)) break;
                    if ((e.Status & 0xF0) == 0xC0) inEffect = e.Data2 * 128 + e.Data1;
                }
                const std::int32_t v = value(p, g);
                if (inEffect == v) continue;
                const std::int32_t first = h.FirstEvent;
                if (!ShiftStyleEvents(first, 1)) continue;
                SetEvent(StyleEvents, first, 0, 0xC0, static_cast<std::uint8_t>(v & 127), static_cast<std::uint8_t>((v / 128) & 127));
            }
        }
    }
}

namespace {

// Puts events (position = the first event of their track) in front of their tracks in
// one pass over the buffer, in the order given for each track.
void PrependToTracks(std::vector<std::pair<std::int32_t, MidiEvent>>& inserts) {
    if (inserts.empty()) return;
    std::stable_sort(inserts.begin(), inserts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const std::int32_t end = std::min<std::int32_t>(GetStyleEventEnd(), static_cast<std::int32_t>(StyleEvents.size()));
    EventList out;
    out.reserve(StyleEvents.size() + inserts.size());
    std::size_t k = 0;
    for (std::int32_t i = 0; i < end; ++i) {
        while (k < inserts.size() && inserts[k].first == i) out.push_back(inserts[k++].second);
        out.push_back(StyleEvents[static_cast<std::size_t>(i)]);
    }
    while (k < inserts.size()) out.push_back(inserts[k++].second);
    out.insert(out.end(), StyleEvents.begin() + end, StyleEvents.end());
    for (TrackHeader& h : StyleHeaders.InOrder()) {
        const auto before = std::lower_bound(inserts.begin(), inserts.end(), h.FirstEvent,
                                             [](const auto& a, std::int32_t v) { return a.first < v; });
        const auto after = std::upper_bound(inserts.begin(), inserts.end(), h.FirstEvent,
                                            [](std::int32_t v, const auto& a) { return v < a.first; });
        const auto own = h.EventCount > 0 ? static_cast<std::int32_t>(after - before) : 0;
        h.FirstEvent += static_cast<std::int32_t>(before - inserts.begin());
        h.EventCount += own;
    }
    StyleEvents.swap(out);
}

}  // namespace

void InsertWersiTrackSettings() {
    const std::uint8_t model = DestinationModel;
    struct Setting {
        std::uint8_t controller;
        std::int16_t TrackHeader::*field;
    };
    static constexpr Setting kSettings[] = {{7, &TrackHeader::Volume},     {10, &TrackHeader::Pan},
                                            {91, &TrackHeader::Reverb},    {93, &TrackHeader::Chorus},
                                            {11, &TrackHeader::Expression}, {71, &TrackHeader::Resonance},
                                            {74, &TrackHeader::Brightness}};
    // What the loader gives every track of a slot: the slot's header value; -1 where the
    // file has no place for the setting.
    const auto slotValue = [model](const TrackHeader& h, std::uint8_t controller) -> std::int32_t {
        switch (controller) {
            case 7: return ByteOf(h.Volume, 100);
            case 10: return ByteOf(h.Pan, 64);
            case 91:
                if (model == kPegasus2Model) return h.Reverb < 0 || h.Reverb >= 255 ? -1 : std::min<std::int32_t>(h.Reverb, 255);
                return model == kOasModel ? ByteOf(h.Reverb, 0) : -1;
            case 93: return model == kOasModel ? ByteOf(h.Chorus, 0) : -1;
            default: return -1;
        }
    };
    std::vector<std::pair<std::int32_t, MidiEvent>> inserts;
    for (int p = 0; p < DestinationPartCount; ++p)
        for (int g = 0; g < ChordGroups; ++g)
            for (int t = 0; t < 8; ++t) {
                const int column = 8 * g + t;
                if (!StyleHeaders.Contains(p, column) || !StyleHeaders.Contains(0, t)) continue;
                for (const Setting& s : kSettings) {
                    const TrackHeader& h = StyleHeaders(p, column);
                    const std::int32_t value = h.*s.field;
                    if (h.EventCount <= 1 || value < 0 || value > 127) continue;
                    if (value == slotValue(StyleHeaders(0, t), s.controller)) continue;
                    // A track that sets the controller at its start, before its first note,
                    // already says it. One behind a note of tick 0 comes too late for that note.
                    bool said = false;
                    for (std::int32_t i = 0; i < h.EventCount && !said; ++i) {
                        const MidiEvent& e = StyleEvents[static_cast<std::size_t>(h.FirstEvent + i)];
                        if (IsEndMarker(e) || e.Time > 0 || (e.Status & 0xF0) == 0x90) break;
                        said = (e.Status & 0xF0) == 0xB0 && e.Data1 == s.controller;
                    }
                    if (said) continue;
                    MidiEvent e{};
                    e.Status = 0xB0;
                    e.Data1 = s.controller;
                    e.Data2 = static_cast<std::uint8_t>(value);
                    inserts.emplace_back(h.FirstEvent, e);
                }
            }
    PrependToTracks(inserts);
}

std::int32_t WritePegasusParts() {
    const std::int16_t userRemoveMinor = RemoveMinor;
    const std::uint8_t keptMainBars = Para(164);
    bool chordType2 = true;
    bool otherTypes = true;
    bool reduced = false;
    Image image;
    std::int32_t result = 0;
    WersiWriterCut = WersiFileCut{};
    // Each pass writes the whole image; one too big for the file is written again with one
    // reduction more, so that the user learns what the whole style and each step needed.
    for (;;) {
        image.bytes.assign(static_cast<std::size_t>(kStyHeaderBytes), 0);
        for (int d = 0; d < 8; ++d) {
            if (RemoveMinor != 0) Para(36 + 8 * d + 1) = 0;
            if (reduced)
                for (int c = 1; c < 8; ++c)
                    if (!(c == 2 && chordType2)) Para(36 + 8 * d + c) = 0;
            bool hasData = false;
            for (int g = 0; g < 8 && !hasData; ++g) hasData = ChordGroupHasData(StyleData, static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(d));
            for (int h = 0; h < 8; ++h) {
                if (!hasData) Para(100 + 8 * h + d) = (d % 2 == 1) ? Para(100 + 8 * h + d - 1) : 0;
                else Para(100 + 8 * h + d) = static_cast<std::uint8_t>(d < 4 ? 64 * d : 64 * (d % 2));
            }
            if (!hasData) Para(164 + d) = 1;
        }
        static constexpr std::array<int, 3> kBase = {0, 4, 6};
        for (int i = 0; i < 3; ++i) {
            WriteDirectory(24 + 4 * i, (image.Position() - 224) / 4);
            std::vector<Channel> channels = ChannelsOf(kBase[static_cast<std::size_t>(i)], i == 0 ? 256 : 128, kPegasusModel, false);
            for (Channel& c : channels) {
                const int type = (c.k % 64) / 8;
                const bool keep = type == 0 || (type == 1 && RemoveMinor == 0 && otherTypes) || (type == 2 && chordType2) ||
                                  (type >= 3 && otherTypes);
                if (!keep) c.count = 0;
            }
            const std::int32_t length = Para(164 + kBase[static_cast<std::size_t>(i)]) * BarTicks;
            MergeSteps steps;
            steps.beforeFirstAtTime = [&](std::int32_t now, std::int32_t last) {
                if (now > last) StyWait(image, now - last);
            };
            steps.encode = [&](Channel& c, std::int32_t index) {
                const MidiEvent& e = StyleEvents[static_cast<std::size_t>(index)];
                const int x = c.byte;
                const int type = GetEventType(e.Status);
                if (IsNote(e)) {
                    // The record keeps bits 2 to 6 of the velocity: a soft note-on of
                    // velocity 1 to 3 is written as 4, the softest the file holds, lest it
                    // come back as velocity 0, a note end.
                    const int read = e.Data2 & 127;
                    const int v = type == 9 && read > 0 && read < 4 ? 4 : read;
                    const int n = e.Data1 & 127;
                    std::int32_t l = NoteLength(e);
                    if (l <= 0) l = 1;
                    l = std::min(l, 32767);
                    const int b1 = n + 128 * ((v / 4) % 2);
                    if (l <= 254) image.Put({x, b1, 16 * (l % 16) + v / 8, l / 16});
                    else image.Put({x, b1, 0xF0 + v / 8, 0x0F, l % 256, l / 256, 0, 0});
                } else if (type == 11) {
                    image.Put({x, e.Data1, e.Data2, 0x10});
                } else if (type == 12) {
                    image.Put({x, 32, e.Data2, 0x10});
                    image.Put({x, e.Data1, 0, 0x20});
                } else if (type == 13) {
                    image.Put({x, e.Data1, e.Data2, 0x40});
                } else if (type == 14) {
                    image.Put({x, e.Data1, e.Data2, 0x30});
                }
            };
            std::int32_t last = 0;
            MergePart(channels, length, steps, last);
            if (last < length) StyWait(image, length - last);
            image.Put({0, 0, 0, 0x50});
        }
        if (WersiWriterCut.needed == 0) WersiWriterCut.needed = image.Position();
        WersiWriterCut.written = image.Position();
        if (image.Position() <= kWersiFileLimit) {
            result = image.Position();
            break;
        }
        // Reduction: one action per pass too big for the file.
        if (!reduced) {
            reduced = true;
            otherTypes = false;
            RemoveMinor = kTrue;
        } else if (chordType2) {
            if (Para(164) > 2) {
                Para(164) = static_cast<std::uint8_t>(Para(164) / 2);
                Para(165) = Para(164);
            } else {
                chordType2 = false;
            }
        } else {
            result = 0;   // still too big: no file
            break;
        }
    }
    RemoveMinor = userRemoveMinor;
    if (reduced) {
        WersiWriterCut.cut = result > 0;
        WersiWriterCut.refused = result <= 0;
        WersiWriterCut.keptChordTypes = chordType2 ? 0x05 : 0x01;
        // Main A's length is the length of the whole first file part: main B and the fills too.
        if (Para(164) != keptMainBars) {
            WersiWriterCut.mainBars = Para(164);
            WersiWriterCut.fillsCut = true;
        }
    }
    if (result > 0) {
        Para(4) = static_cast<std::uint8_t>((result - 8) & 0xFF);
        Para(5) = static_cast<std::uint8_t>(((result - 8) >> 8) & 0xFF);
        SaveBuffer.assign(image.bytes.begin(), image.bytes.end());
    }
    return result;
}

namespace {

// Chord types 2, 3 and 5 of a converted Pegasus2 style are made from the others; 1 and 4
// come from the source's seventh and minor patterns.
constexpr int kMadeChordTypes = (1 << 2) | (1 << 3) | (1 << 5);
constexpr int kSourceChordTypes = (1 << 1) | (1 << 4);

// One pass of the .STE writer: the chord types in leftOut are not written, and the two
// mains are written mainBars long. The image length.
std::int32_t WritePegasus2Pass(int leftOut, std::int32_t mainBars) {
    Image image;
    image.bytes.reserve(static_cast<std::size_t>(kWersiFileLimit) + 1024);
    image.bytes.assign(static_cast<std::size_t>(kSteHeaderBytes), 0);
    std::vector<bool> written(StyleEvents.size(), false);
    WersiWriterCut.longNotes = 0;
    WersiWriterCut.longNoteParts.clear();
    for (int i = 0; i < 4; ++i) {
        WriteDirectory(48 + 4 * i, image.Position() / 4 - 16);
        const int base = 2 * i;
        std::vector<Channel> channels = ChannelsOf(base, i <= 1 ? 128 : 64, kPegasus2Model, true);
        for (Channel& c : channels)
            if (leftOut & (1 << ((c.k % 64) / 8))) c.count = 0;
        const std::int32_t length = (i == 0 ? mainBars : PartBars(base)) * BarTicks;
        const auto marker = [&](std::int32_t next, std::int32_t last) {
            if (i != 1 || !FillLengthsDiffer || ShortFillTicks <= 0) return;
            if (next / ShortFillTicks != last / ShortFillTicks) image.Put({0x8F, ShortFillPart - 2, 0, 0});
        };
        // One record stands for the event in every chord type and sub-part its mask names,
        // and the mask names a product: the sub-parts times the chord types. The other
        // sub-part joins only when it holds the event in the same chord types; otherwise
        // it gets a record of its own when its channel comes up. A channel joins a record
        // only with its next event not yet written at this time: the records keep the order
        // of every channel's events, so that a sound change stays before or behind the notes
        // of its time as the track has it.
        const auto equalAt = [&](const Channel& other, const MidiEvent& e) -> std::int32_t {
            for (std::size_t j = static_cast<std::size_t>(other.cursor); j < other.order.size(); ++j) {
                const std::int32_t at = EventAt(other, j);
                const MidiEvent& o = StyleEvents[static_cast<std::size_t>(at)];
                if (o.Time > e.Time) break;
                if (o.Time < e.Time || written[static_cast<std::size_t>(at)]) continue;
                return EventsAreEqual(o, e) ? at : -1;
            }
            return -1;
        };
        const auto encode = [&](Channel& c, std::int32_t index) {
            if (written[static_cast<std::size_t>(index)]) return;
            const MidiEvent& e = StyleEvents[static_cast<std::size_t>(index)];
            const int y = c.byte;
            const int type = GetEventType(e.Status);
            if (IsNote(e)) {
                const std::int32_t l = std::clamp(NoteLength(e), 0, kMaxSteNoteLength);
                image.Put({16 * y + 1, e.Data1 & 127, e.Data2 & 127, 0, 16 * (l % 16), l / 16, 0, 0});
            } else if (type == 11 || type == 12 || type == 14 || type == 13) {
                const int code = type == 11 ? 2 : (type == 12 ? 3 : (type == 14 ? 4 : 5));
                image.Put({16 * y + code, e.Data1 & 127, e.Data2 & 127, 0});
            } else {
                return;
            }
            const std::size_t at = image.bytes.size() - (IsNote(e) ? 8 : 4);
            written[static_cast<std::size_t>(index)] = true;
            // The chord types of each sub-part holding the same event at this time.
            std::array<int, 2> types = {0, 0};
            std::array<std::array<std::int32_t, 6>, 2> found{};
            for (auto& row : found) row.fill(-1);
            const int ownSub = c.k / 64;
            types[static_cast<std::size_t>(ownSub)] |= 1 << ((c.k % 64) / 8);
            for (const Channel& other : channels) {
                if (other.k == c.k || other.k % 8 != c.k % 8) continue;
                const std::int32_t match = equalAt(other, e);
                if (match < 0) continue;
                const int sub = other.k / 64;
                const int chord = (other.k % 64) / 8;
                types[static_cast<std::size_t>(sub)] |= 1 << chord;
                found[static_cast<std::size_t>(sub)][static_cast<std::size_t>(chord)] = match;
            }
            const int otherSub = 1 - ownSub;
            const bool both = types[static_cast<std::size_t>(otherSub)] == types[static_cast<std::size_t>(ownSub)];
            int m = (1 << (6 + ownSub)) | types[static_cast<std::size_t>(ownSub)];
            if (both) m |= 1 << (6 + otherSub);
            for (int sub = 0; sub < 2; ++sub) {
                if (sub != ownSub && !both) continue;
                for (const std::int32_t match : found[static_cast<std::size_t>(sub)])
                    if (match >= 0) written[static_cast<std::size_t>(match)] = true;
            }
            image.bytes[at + 3] = static_cast<std::uint8_t>(m);
        };
        MergeSteps steps;
        steps.encode = encode;
        steps.afterNext = [&](std::int32_t next, std::int32_t last) {
            SteWait(image, next - last);
            marker(next, last);
        };
        std::int32_t last = 0;
        MergePart(channels, length, steps, last);
        if (last < length) SteWait(image, length - last);
        marker(length, last);
        image.Put({0xEF, 0, 0, 0});
        // The notes written that a record cannot hold whole: they sound kMaxSteNoteLength long.
        for (const Channel& c : channels)
            for (std::int32_t j = 0; j < c.count; ++j) {
                const std::size_t at = static_cast<std::size_t>(c.first + j);
                if (!written[at] || !IsNote(StyleEvents[at]) || NoteLength(StyleEvents[at]) <= kMaxSteNoteLength) continue;
                ++WersiWriterCut.longNotes;
                std::vector<std::uint8_t>& parts = WersiWriterCut.longNoteParts;
                if (std::find(parts.begin(), parts.end(), c.part) == parts.end()) parts.push_back(static_cast<std::uint8_t>(c.part));
            }
    }
    std::sort(WersiWriterCut.longNoteParts.begin(), WersiWriterCut.longNoteParts.end());
    SaveBuffer.assign(image.bytes.begin(), image.bytes.end());
    return image.Position();
}

}  // namespace

std::int32_t WritePegasus2Parts() {
    WersiWriterCut = WersiFileCut{};
    std::int32_t mainBars = PartBars(0);
    std::int32_t n = WritePegasus2Pass(0, mainBars);
    WersiWriterCut.needed = n;
    if (n <= kWersiFileLimit) return n;
    // Too big for the file: the chord types made from the others go first, then the mains
    // are halved while longer than 2 bars, last only the major chord type is kept.
    int leftOut = kMadeChordTypes;
    n = WritePegasus2Pass(leftOut, mainBars);
    while (n > kWersiFileLimit && mainBars > 2) {
        mainBars /= 2;
        n = WritePegasus2Pass(leftOut, mainBars);
    }
    if (n > kWersiFileLimit) {
        leftOut |= kSourceChordTypes;
        n = WritePegasus2Pass(leftOut, mainBars);
    }
    WersiWriterCut.written = n;
    WersiWriterCut.keptChordTypes = static_cast<std::uint8_t>(0x3F & ~leftOut);
    if (mainBars != PartBars(0)) WersiWriterCut.mainBars = mainBars;
    if (n > kWersiFileLimit) {
        WersiWriterCut.refused = true;
        return 0;
    }
    WersiWriterCut.cut = true;
    return n;
}

std::int32_t WriteOasParts() {
    Image image;
    image.bytes.assign(static_cast<std::size_t>(kStoHeaderBytes), 0);
    for (int i = 0; i < 10; ++i) {
        WriteDirectory(2440 + 4 * i, (image.Position() - 2480) / 4);
        std::vector<Channel> channels = ChannelsOf(i, 24, kOasModel, false);
        const std::int32_t length = PartBars(i) * BarTicks;
        bool firstEvent = true;
        MergeSteps steps;
        steps.encode = [&](Channel& c, std::int32_t index) {
            const MidiEvent& e = StyleEvents[static_cast<std::size_t>(index)];
            if (IsEndMarker(e)) return;
            if (firstEvent) {
                OasStamp(image, e.Time);
                firstEvent = false;
            }
            const int y = c.byte;
            const int bit = 1 << (c.k / 8);
            const int type = GetEventType(e.Status);
            if (IsNote(e)) {
                const std::int32_t l = std::min(OasTicks(std::max(NoteLength(e), 0)), 0xFFFFFF);
                image.Put({e.Data2 & 127, e.Data1 & 127, y, 0x10 + bit, l & 0xFF, (l >> 8) & 0xFF, l >> 16, 0});
            } else if (type == 11) {
                image.Put({e.Data2 & 127, e.Data1 & 127, y, 0x20 + bit});
            } else if (type == 14) {
                image.Put({e.Data2 & 127, e.Data1 & 127, y, 0x40 + bit});
            } else if (type == 13) {
                image.Put({e.Data2 & 127, e.Data1 & 127, y, 0x50 + bit});
            }
        };
        steps.afterNext = [&](std::int32_t next, std::int32_t) { OasStamp(image, next); };
        std::int32_t last = 0;
        MergePart(channels, length, steps, last);
        OasStamp(image, length);
        image.Put({0, 0, 0, 0xFE});
    }
    SaveBuffer.assign(image.bytes.begin(), image.bytes.end());
    return image.Position();
}

}  // namespace qv
