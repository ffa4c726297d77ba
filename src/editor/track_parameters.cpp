#include "editor/track_parameters.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "common/message_box.h"
#include "common/part_names.h"
#include "common/utilities.h"
#include "convert/convert_state.h"
#include "convert/maker_module.h"
#include "convert/parameter_texts.h"
#include "convert/start_levels.h"
#include "convert/track_names.h"
#include "makers/kawai/kawai.h"
#include "makers/technics/technics.h"
#include "makers/roland/roland.h"
#include "model/buffers.h"
#include "model/content_tests.h"
#include "state/converter_window_state.h"
#include "state/edit_track_table.h"
#include "state/program_state.h"
#include "state/yamaha_state.h"

namespace qv {

std::int16_t CurrentSoundGroup = 0;

namespace {

int Column(const std::string& line, std::size_t from, std::size_t count) {
    if (from >= line.size()) return 0;
    const std::string field = line.substr(from, count);
    const char* begin = field.c_str();
    char* end = nullptr;
    const long v = std::strtol(begin, &end, 10);
    return end == begin ? 0 : static_cast<int>(std::clamp<long>(v, -100000, 100000));
}

std::string Trim(const std::string& s) {
    const auto a = s.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    const auto b = s.find_last_not_of(' ');
    return s.substr(a, b - a + 1);
}

std::optional<long long> ParseNumber(const std::string& text) {
    const std::string t = Trim(text);
    if (t.empty()) return std::nullopt;
    char* end = nullptr;
    const long long v = std::strtoll(t.c_str(), &end, 10);
    if (end == t.c_str() || *end != '\0') return std::nullopt;
    return v;
}

bool FitsByte(long long v) { return v >= 0 && v <= 255; }
bool Fits16(long long v) { return v >= -32768 && v <= 32767; }

template <typename T>
void StoreByte(T& field, long long v) {
    if (FitsByte(v)) field = static_cast<T>(v);
}
template <typename T>
void Store16(T& field, long long v) {
    if (Fits16(v)) field = static_cast<T>(v);
}

const std::string* SoundLine(std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= SoundList.size()) return nullptr;
    return &SoundList[static_cast<std::size_t>(index)];
}

std::int32_t Lookup(std::uint8_t model, std::int32_t key, SoundIndexOptions options = {}) {
    const std::optional<std::int32_t> found = MakerFor(model).FindSoundIndex(model, key, options);
    return found.value_or(-1);
}

void WriteComposerRow(int slot, int track, int row, long long value) {
    const long offset = 24 + 8 * track + row;
    if (ComposerParaTable.Contains(slot, offset)) ComposerParaTable.At(slot, offset) = static_cast<std::uint8_t>(value & 255);
}

// A KN composer keeps one record for its track in all three chord groups: a level written
// into the record is the track's level in each of them, as a load of the saved set gives it,
// in the style's headers and in the editor's records. Only where a load reads the level back:
// the volume and digital effect of tracks 1-4, and their pan on the KN5000 (the older models
// play a pan by the track's place, and the drum track takes track 1's volume and pan); a level
// no load reads back goes into the selected track's header alone.
void OnEveryKnChordGroup(int part, int track, std::int16_t TrackHeader::*header, std::int16_t EditTrackRecord::*record,
                         long long value) {
    for (int g = 0; g < ChordGroups; ++g) {
        const int slot = g * TracksPerChord + track;
        if (StyleHeaders.Contains(part, slot)) Store16(StyleHeaders(part, slot).*header, value);
        if (EditTrackTable.Contains(part, slot)) Store16(EditTrackTable(part, slot).*record, value);
    }
}

std::int16_t EditTrackRecord::*RecordField(TrackLevel level) {
    switch (level) {
    case TrackLevel::Volume: return &EditTrackRecord::Volume;
    case TrackLevel::Expression: return &EditTrackRecord::Expression;
    case TrackLevel::Pan: return &EditTrackRecord::Pan;
    case TrackLevel::Reverb: return &EditTrackRecord::Reverb;
    case TrackLevel::Chorus: return &EditTrackRecord::Chorus;
    case TrackLevel::Resonance: return &EditTrackRecord::Resonance;
    case TrackLevel::Brightness: return &EditTrackRecord::Brightness;
    }
    return &EditTrackRecord::Volume;
}

// The tracks a level set on (part, slot) goes into: the track itself, or where the file keeps
// one value of the level for several of them, every one: a Solton or Ketron style keeps one
// mix per track number for all its parts and chord groups, a GEM WK or Genesys style one
// volume and pan per track position, a Korg i-series style one per track number, a PA-80/60
// style one expression per track of a part for its chord groups. So what plays before the
// save plays after a load, and the level set is the one the file keeps.
std::vector<PartSlot> LevelTargets(std::uint8_t model, int part, int slot, TrackLevel level) {
    std::vector<PartSlot> targets;
    const bool mixLevel = level == TrackLevel::Volume || level == TrackLevel::Pan;
    const bool oneMixPerTrack = (model >= 23 && model <= 27) ||
                                (mixLevel && ((model >= 16 && model <= 19) || model == 11 || model == 12));
    const bool onePerPart = model == 13 && level == TrackLevel::Expression;
    if ((!oneMixPerTrack && !onePerPart) || TracksPerChord <= 0) {
        targets.emplace_back(static_cast<std::uint8_t>(part), static_cast<std::uint8_t>(slot));
        return targets;
    }
    const int track = slot % TracksPerChord;
    for (int p = 0; p < DestinationPartCount; ++p) {
        if (onePerPart && p != part) continue;
        for (int g = 0; g < std::max<int>(ChordGroups, 1); ++g) {
            const int s = g * TracksPerChord + track;
            if (StyleHeaders.Contains(p, s) && s <= 255) targets.emplace_back(static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(s));
        }
    }
    return targets;
}

// The index in StyleEvents of the program change a style track plays its first note with;
// -1 when it has none or its header does not fit the buffer.
std::int64_t RolandProgramPlayedFirst(int part, int slot) {
    if (!StyleHeaders.Contains(part, slot)) return -1;
    const TrackHeader& h = StyleHeaders(part, slot);
    if (h.FirstEvent < 0 || h.EventCount < 1 ||
        static_cast<std::int64_t>(h.FirstEvent) + h.EventCount > static_cast<std::int64_t>(StyleEvents.size()))
        return -1;
    const std::ptrdiff_t at = RolandProgramAtFirstNote(
        std::span<const MidiEvent>(StyleEvents.data() + h.FirstEvent, static_cast<std::size_t>(h.EventCount)));
    return at < 0 ? -1 : h.FirstEvent + at;
}

// The composer record's byte of a KN track: row 24 + 8 x track + k of the style slot's column.
std::optional<std::uint8_t> ComposerRow(int column, int track, int k) {
    const long offset = 24 + 8 * track + k;
    if (!ComposerParaTable.Contains(column, offset)) return std::nullopt;
    return ComposerParaTable.At(column, offset);
}

}  // namespace

SoundLineNumbers ReadSoundLineNumbers(const std::string& line) {
    return {Column(line, 0, 3), Column(line, 4, 3), Column(line, 8, 3)};
}

namespace {
// The length of a line's number block: up to three fields of three columns, each of digits
// and blanks with at least one digit, each followed by one separator. Lists that pad their
// numbers with blanks ("  8   0 127 Room Kit") have their name behind the block, not behind
// the first blank. 0 when the line starts with no such field.
std::size_t NumberBlockLength(const std::string& line) {
    std::size_t fields = 0;
    while (fields < 3) {
        const std::size_t at = 4 * fields;
        if (at + 3 > line.size()) break;
        bool digit = false;
        bool numeric = true;
        for (std::size_t i = at; i < at + 3; ++i) {
            if (line[i] >= '0' && line[i] <= '9') digit = true;
            else if (line[i] != ' ') numeric = false;
        }
        const char separator = at + 3 < line.size() ? line[at + 3] : ' ';
        if (!numeric || !digit || (separator >= '0' && separator <= '9') || (separator >= 'A' && separator <= 'z')) break;
        ++fields;
        if (separator == ' ') {
            // A blank ends the block unless another numeric field follows.
            const std::size_t next = at + 4;
            if (fields == 3 || next + 3 > line.size()) break;
            bool more = true;
            bool nextDigit = false;
            for (std::size_t i = next; i < next + 3; ++i) {
                if (line[i] >= '0' && line[i] <= '9') nextDigit = true;
                else if (line[i] != ' ') more = false;
            }
            if (!more || !nextDigit || next + 3 >= line.size() || (line[next + 3] >= '0' && line[next + 3] <= '9')) break;
        }
    }
    return 4 * fields;
}
}  // namespace

std::string SoundLineNumberField(const std::string& line) {
    if (const std::size_t block = NumberBlockLength(line); block > 0)
        return Trim(line.substr(0, block - 1));
    return line.substr(0, line.find(' '));
}

std::string SoundLineName(const std::string& line) {
    if (const std::size_t block = NumberBlockLength(line); block > 0)
        return Trim(line.substr(std::min(block, line.size())));
    const auto blank = line.find(' ');
    return blank == std::string::npos ? std::string() : Trim(line.substr(blank + 1));
}

std::int32_t FindEditorSound(std::uint8_t model, std::uint8_t part, std::uint8_t track) {
    if (!StyleHeaders.Contains(part, track)) return -1;
    const TrackHeader& h = StyleHeaders(part, track);
    const std::int32_t s = h.Sound;
    const std::int32_t m = h.BankSelectMsb;
    const std::int32_t l = h.BankSelectLsb;
    std::int32_t found = -1;
    if (model >= 6 && model <= 10) {
        found = GetRolandEditorSound(part, track);
    } else if (model >= 11 && model <= 13) {
        found = Lookup(model, l * 128 + (s & 127) + (model == 13 ? m * 16384 : 0));
    } else if (model == 33) {
        if (s == -1 || m == -1) return -1;
        found = Lookup(model, l * 128 + (s & 127) + m * 16384);
    } else if (model >= 24 && model <= 27) {
        found = Lookup(model, m * 128 + (s & 127) + l * 16384);
    } else if (model == 20 || model == 21) {
        if (s == 127 || m == 256) return -1;
        found = Lookup(model, m * 128 + (s & 127));
    } else if (model == 22) {
        found = m * 128 + s;
    } else if (model >= 16 && model <= 19) {
        found = Lookup(model, s);
    } else if (model <= 5) {
        // A KN track keeps its bank in the upper four bits of the bank MSB (bank x 16), as the
        // composer records and the conversion give it; the list numbers the bank plainly.
        found = Lookup(model, (std::max(m, 0) / 16) * 256 + s);
    } else if (model == 37 || model == 38) {
        found = Lookup(model, m * 128 + (s & 127) + l * 32768);
    } else {
        return 0;   // no lookup: the first line, as for every model without one
    }
    return found < 0 ? -1 : found;
}

std::int32_t GetEditorSound(std::uint8_t model, std::uint8_t part, std::uint8_t track) {
    return std::max<std::int32_t>(0, FindEditorSound(model, part, track));
}

void WriteEditorSound(std::uint8_t model, std::uint8_t part, std::uint8_t track) {
    if (!StyleHeaders.Contains(part, track) || !EditTrackTable.Contains(part, track)) return;
    TrackHeader& h = StyleHeaders(part, track);
    const std::int32_t sound = EditTrackTable(part, track).SoundIndex;
    if (model == 22) {
        h.Sound = sound & 127;
        h.BankSelectMsb = static_cast<std::int16_t>(sound / 128);
        return;
    }
    const std::string* line = SoundLine(sound);
    if (line == nullptr) return;
    const SoundLineNumbers n = ReadSoundLineNumbers(*line);
    if (model >= 6 && model <= 10) {
        h.Sound = n.program - 1;
        h.BankSelectMsb = static_cast<std::int16_t>(n.bank1 % 255);
        h.BankSelectLsb = static_cast<std::int16_t>(n.bank2);
    } else if (model >= 11 && model <= 13) {
        h.Sound = n.program;
        h.BankSelectLsb = static_cast<std::int16_t>(n.bank1);
        if (part == 0 && track <= 5) {
            if (ComposerParaTable.Contains(0, 39 + 4 * track)) {
                ComposerParaTable.At(0, 38 + 4 * track) = static_cast<std::uint8_t>(n.program & 255);
                ComposerParaTable.At(0, 39 + 4 * track) = static_cast<std::uint8_t>(n.bank1 & 255);
            }
        }
    } else if (model == 33) {
        h.Sound = n.program;
        h.BankSelectMsb = static_cast<std::int16_t>(n.bank2);
        h.BankSelectLsb = static_cast<std::int16_t>(n.bank1);
    } else if ((model >= 24 && model <= 27) || model == 37 || model == 38) {
        h.Sound = n.program;
        h.BankSelectMsb = static_cast<std::int16_t>(n.bank1);
        h.BankSelectLsb = static_cast<std::int16_t>(n.bank2);
    } else if (model == 20 || model == 21) {
        h.Sound = n.program;
        h.BankSelectMsb = static_cast<std::int16_t>(TrackIsEmpty(StyleEvents, part, track) ? 256 : n.bank1);
    } else if (model >= 16 && model <= 19) {
        h.Sound = (n.bank1 - 1) * 128 + (n.program - 1);
        h.BankSelectMsb = static_cast<std::int16_t>(n.bank1 - 1);
    } else if (model <= 5) {
        h.Sound = n.program;
        h.BankSelectMsb = static_cast<std::int16_t>(n.bank1 * 16);
        // A drum kit of the list is the keyboard's kit code.
        if (const int kit = TechnicsDrumKitOfLine(sound); kit >= 0) {
            h.Sound = kTechnicsFirstKitCode + kit;
            h.BankSelectMsb = 0;
        }
    }
}

std::optional<TrackLevel> EditorParameterLevel(const std::string& name) {
    if (name == "Volume") return TrackLevel::Volume;
    if (name == "Pan" || name == "Release") return TrackLevel::Pan;
    if (name == "Expression") return TrackLevel::Expression;
    if (name == "Reverb") return TrackLevel::Reverb;
    if (name == "Chorus" || name == "Dig. Effect") return TrackLevel::Chorus;
    if (name == "Brightness") return TrackLevel::Brightness;
    if (name == "Resonance") return TrackLevel::Resonance;
    return std::nullopt;
}

std::vector<EditorLevelBox> EditorLevelBoxes(std::uint8_t model) {
    if (model == 33) {
        return {{"Volume", "Volume"}, {"Pan", "Pan"}, {"Expression", "Expression"}, {"Reverb", "Reverb"},
                {"Chorus", "Chorus"}, {"Brightness", "Brightness"}, {"Resonance", "Resonance"}, {"Dig.Effect", "Dig.Effect"}};
    }
    if (model >= 6 && model <= 10) return {{"Pan", "Pan"}, {"Expression", "Expression"}, {"Reverb", "Reverb"}, {"Chorus", "Chorus"}};
    // The KN3000 has no release or pan row; the KN5000 has pan where the others have release.
    if (model == 3) return {{"Volume", "Volume"}};
    if (model <= 5) return {{model <= 4 ? "Release" : "Pan", model <= 4 ? "Release" : "Pan"}, {"Volume", "Volume"}};
    if (model == 37 || model == 38) {
        std::vector<EditorLevelBox> boxes = {{"Volume", "Volume"}, {"Pan", "Pan"}};
        if (model == 38) {
            boxes.push_back({"Chorus", "Chorus"});
            boxes.push_back({"Reverb", "Reverb"});
        }
        return boxes;
    }
    if (model == 13) return {{"Expression", "Expression"}};
    // A Korg i-series style keeps a volume and a pan per track, no effect sends.
    if (model == 11 || model == 12) return {{"Volume", "Volume"}, {"Pan", "Pan"}};
    return {{"Volume", "Volume"}, {"Pan", "Pan"}, {"Reverb", "Reverb"}, {"Chorus", "Chorus"}};
}

std::vector<TrackLevel> EditorShownLevels(std::uint8_t model) {
    std::vector<TrackLevel> levels;
    for (const EditorLevelBox& box : EditorLevelBoxes(model)) {
        const std::optional<TrackLevel> level = EditorParameterLevel(box.tag);
        if (level && std::string(box.tag) != "Release") levels.push_back(*level);
    }
    // The Technics digital effect and the Kawai Z 1000 chorus and reverb are switches.
    if (model <= 5 || model == 37) levels.push_back(TrackLevel::Chorus);
    if (model == 37) levels.push_back(TrackLevel::Reverb);
    return levels;
}

std::optional<LevelBoxRange> EditorLevelBoxRange(std::uint8_t model, const std::string& tag) {
    bool offered = false;
    for (const EditorLevelBox& box : EditorLevelBoxes(model)) offered = offered || tag == box.tag;
    if (!offered) return std::nullopt;
    // A Kawai CP piano's chorus and reverb are one of its 16 effect steps.
    if (model == 38 && (tag == "Chorus" || tag == "Reverb")) return LevelBoxRange{15, false};
    // The Roland page gives every track each of its levels (a box left without one took the
    // row's default), and a KN composer keeps a level byte for every track, where a level not
    // set would stand as 255: neither page leaves a level unset.
    const bool technics = model <= 5;
    const bool roland = model >= 6 && model <= 10;
    return LevelBoxRange{127, !technics && !roland};
}

std::optional<std::int16_t> ReadLevelBoxText(const LevelBoxRange& range, const std::string& text) {
    const std::string t = Trim(text);
    const std::optional<std::int16_t> notSet = range.notSetAllowed ? std::optional<std::int16_t>(-1) : std::nullopt;
    if (t.empty() || t == "--") return notSet;
    // ParseValueText gives -1 for a text that is no number; with limits of 0 to 0 every number
    // gives 0, so the two tell a -1 typed from letters.
    if (ParseValueText("Numeric", t, 0, 0).value_or(-1) != 0) return std::nullopt;
    const double v = ParseValueText("Numeric", t, -32768, range.highest).value_or(-2);
    if (v == -1) return notSet;
    if (v < 0) return std::nullopt;
    return static_cast<std::int16_t>(v);
}

void GetTrackParameters() {
    const int lastPart = DestinationModel < 6 ? 30 : DestinationPartCount;
    const int slots = TracksPerChord * ChordGroups;
    EditTrackTable.Dim(lastPart, slots);
    StyleEditorWindow.mTableModel = DestinationModel;
    const int tpc = std::max(1, static_cast<int>(TracksPerChord));
    for (int p = 0; p < lastPart; ++p) {
        for (int s = 0; s < slots; ++s) {
            if (!StyleHeaders.Contains(p, s)) continue;
            const TrackHeader& h = StyleHeaders(p, s);
            EditTrackRecord& r = EditTrackTable(p, s);
            r.TrackType = h.TrackType;
            r.SongTrackType = h.SongChannel;
            r.Volume = h.Volume;
            r.Expression = h.Expression;
            r.Pan = h.Pan;
            r.Resonance = h.Resonance;
            r.Brightness = h.Brightness;
            r.Chorus = h.Chorus;
            r.Reverb = h.Reverb;
            // The KN800 to KN2000 play a track's pan by its place; the box that shows the pan on
            // the KN5000 is their release, which the composer record keeps.
            if (DestinationModel < kKn5000 && DestinationModel != 3) {
                if (const std::optional<std::uint8_t> release = ComposerRow(p, s % tpc, 2)) r.Pan = *release;
            }
            // Every other maker: the levels the track plays at its first note, where its header
            // and its own controllers may both set them (a KN track plays the levels of its
            // composer records, which its header holds).
            if (DestinationModel > 5) {
                const auto part = static_cast<std::uint8_t>(p);
                const auto slot = static_cast<std::uint8_t>(s);
                r.Volume = ShownStartLevel(DestinationModel, part, slot, TrackLevel::Volume);
                r.Expression = ShownStartLevel(DestinationModel, part, slot, TrackLevel::Expression);
                r.Pan = ShownStartLevel(DestinationModel, part, slot, TrackLevel::Pan);
                r.Resonance = ShownStartLevel(DestinationModel, part, slot, TrackLevel::Resonance);
                r.Brightness = ShownStartLevel(DestinationModel, part, slot, TrackLevel::Brightness);
                r.Chorus = ShownStartLevel(DestinationModel, part, slot, TrackLevel::Chorus);
                r.Reverb = ShownStartLevel(DestinationModel, part, slot, TrackLevel::Reverb);
            }
            r.DigEffect = h.ModelParam1;
            r.WrapKey = h.ModelParam;
            const std::int32_t sound = FindEditorSound(DestinationModel, static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(s));
            r.SoundIndex = std::max<std::int32_t>(0, sound);
            r.SoundFound = sound >= 0;
            r.DestChannel = static_cast<std::uint8_t>(s % tpc);
            if (DestinationModel == 37 || DestinationModel == 38) {
                // Values that are no byte (the not-set -1) leave the field at 0.
                StoreByte(r.Turn, h.ModelParam1);
                StoreByte(r.AccMode, h.ModelParam2);
                StoreByte(r.LoLimitKey, h.ModelParam3);
            }
            if (DestinationModel == 33) {
                const CasmRecord* c = CasmRecordAt(p, s);
                if (c != nullptr) {
                    r.RootKey = c->SourceRoot;
                    r.SourceChord = c->SourceChord;
                    r.LoLimit = c->NoteLowLimit;
                    r.HiLimit = c->NoteHighLimit;
                    r.Ntt = c->NTT;
                    r.Ntr = c->NTR;
                    r.Rtr = c->RTR;
                    r.KeyMute = c->KeyMute;
                    r.ChordMuteHigh = c->ChordMuteHigh;
                    r.ChordMuteLow = c->ChordMuteLow;
                    r.DestChannel = c->DestChannel;
                    r.CasmExtra1 = c->CtabByte18;
                    r.Turn = c->Flag;
                    r.AccMode = c->CtabByte34;
                }
            }
        }
    }
}

int WriteEditParameter(const std::string& name, const std::string& value, int bank, std::vector<PartSlot>* sharedWith) {
    const std::uint8_t model = DestinationModel;
    const bool technics = model <= 5;
    const bool roland = model >= 6 && model <= 10;
    const bool sff = model == 33;
    const int b = technics ? bank * DestinationPartCount : 0;
    const int tpc = std::max(1, static_cast<int>(TracksPerChord));
    const int slots = TracksPerChord * ChordGroups;

    std::optional<long long> number = ParseNumber(value);
    std::int32_t mapLow = 0;
    std::int16_t mapHigh = 0, mapKeys = 0;
    if (name == "Maps") {
        if (value.size() != 16 || value.find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos) return 0;
        mapLow = static_cast<std::int32_t>(static_cast<std::uint32_t>(std::stoul(value.substr(0, 8), nullptr, 16)));
        mapHigh = static_cast<std::int16_t>(static_cast<std::uint16_t>(std::stoul(value.substr(8, 4), nullptr, 16)));
        mapKeys = static_cast<std::int16_t>(static_cast<std::uint16_t>(std::stoul(value.substr(12, 4), nullptr, 16)));
    } else if (!number) {
        return 0;
    }
    const long long v = number.value_or(0);

    int written = 0;
    for (int p = 0; p < DestinationPartCount; ++p) {
        for (int t = 0; t < slots; ++t) {
            const int part = p + b;
            if (!EditTrackTable.Contains(part, t) || !EditTrackTable(part, t).Selected) continue;
            EditTrackRecord& r = EditTrackTable(part, t);
            TrackHeader* h = StyleHeaders.Contains(part, t) ? &StyleHeaders(part, t) : nullptr;
            TrackHeader* plain = StyleHeaders.Contains(p, t) ? &StyleHeaders(p, t) : nullptr;
            CasmRecord* casm = sff ? CasmRecordAt(p, t) : nullptr;
            const int track = t % tpc;
            ++written;
            if (name == "Sound") {
                if (v >= INT32_MIN && v <= INT32_MAX) {
                    r.SoundIndex = static_cast<std::int32_t>(v);
                    r.SoundFound = true;
                }
                if (technics) {
                    if (const std::string* line = SoundLine(r.SoundIndex)) {
                        const SoundLineNumbers n = ReadSoundLineNumbers(*line);
                        WriteComposerRow(part, track, 0, n.program % 240);
                        WriteComposerRow(part, track, 1, n.bank1);
                    }
                }
                if (roland) {
                    // The sound goes into the program change the track plays its first note
                    // with, the one its header names.
                    const std::int64_t e = RolandProgramPlayedFirst(p, t);
                    const std::string* line = SoundLine(r.SoundIndex);
                    if (e >= 0 && line != nullptr) {
                        const SoundLineNumbers n = ReadSoundLineNumbers(*line);
                        MidiEvent& ev = StyleEvents[static_cast<std::size_t>(e)];
                        ev.Data1 = static_cast<std::uint8_t>((n.program - 1) & 255);
                        ev.Data2 = static_cast<std::uint8_t>((n.bank1 % 255) & 255);
                        ev.LengthLow = static_cast<std::int16_t>(n.bank2);
                        if (plain != nullptr) {
                            plain->Sound = ev.Data1;
                            plain->BankSelectMsb = ev.Data2;
                            plain->BankSelectLsb = ev.LengthLow;
                        }
                    }
                }
                WriteEditorSound(model, static_cast<std::uint8_t>(part), static_cast<std::uint8_t>(t));
            } else if (name == "VeloOffset") {
                Store16(r.VelocityOffset, v);
            } else if (name == "Octave") {
                Store16(r.Octave, v);
            } else if (name == "Quantize") {
                Store16(r.Quantise, v);
            } else if (name == "Shift") {
                Store16(r.Shift, v);
            } else if (name == "HiLimit") {
                StoreByte(r.HiLimit, v);
                if (casm != nullptr) casm->NoteHighLimit = r.HiLimit;
            } else if (name == "LoLimit") {
                StoreByte(r.LoLimit, v);
                if (casm != nullptr) casm->NoteLowLimit = r.LoLimit;
            } else if (!technics && EditorParameterLevel(name)) {
                const TrackLevel level = *EditorParameterLevel(name);
                const long long stored = level == TrackLevel::Expression ? (v & 255) : v;
                std::int16_t EditTrackRecord::*field = RecordField(level);
                Store16(r.*field, stored);
                if (Fits16(v)) {
                    const std::vector<PartSlot> targets = LevelTargets(model, part, t, level);
                    // A selected track takes the level as typed for it; the user is told only
                    // of the others that play and sound different now. Where the file keeps
                    // the level in one place, the first write sets them all: every level is
                    // taken before any is written.
                    std::vector<std::pair<PartSlot, std::int16_t>> told;
                    for (const PartSlot& track : targets) {
                        const auto [tp, ts] = track;
                        if (sharedWith != nullptr && !(tp == part && ts == t) && EditTrackTable.Contains(tp, ts) &&
                            !EditTrackTable(tp, ts).Selected && !TrackIsEmpty(StyleEvents, tp, ts))
                            told.emplace_back(track, ShownStartLevel(model, tp, ts, level));
                    }
                    for (const auto& [tp, ts] : targets) {
                        // The levels the track sets later move with its start level.
                        const std::int16_t from = PlayedStartLevel(model, tp, ts, level);
                        SetStartLevel(model, tp, ts, level, static_cast<std::int16_t>(stored));
                        ScaleLevelsBehindStart(tp, ts, level, from, PlayedStartLevel(model, tp, ts, level));
                        if (EditTrackTable.Contains(tp, ts) && !(tp == part && ts == t))
                            EditTrackTable(tp, ts).*field = static_cast<std::int16_t>(stored);
                    }
                    for (const auto& [track, before] : told)
                        if (ShownStartLevel(model, track.first, track.second, level) != before &&
                            std::find(sharedWith->begin(), sharedWith->end(), track) == sharedWith->end())
                            sharedWith->push_back(track);
                    // A Roland track keeps one level for its volume and its expression.
                    if (roland && level == TrackLevel::Expression) {
                        SetStartLevel(model, static_cast<std::uint8_t>(part), static_cast<std::uint8_t>(t), TrackLevel::Volume,
                                      static_cast<std::int16_t>(stored));
                        Store16(r.Volume, stored);
                    }
                }
            } else if (name == "Volume") {
                Store16(r.Volume, v);
                if (h != nullptr) Store16(h->Volume, v);
                WriteComposerRow(part, track, 4, r.Volume & 255);
                if (track > 0) OnEveryKnChordGroup(part, track, &TrackHeader::Volume, &EditTrackRecord::Volume, v);
            } else if (name == "Pan" || name == "Release") {
                Store16(r.Pan, v);
                // A release is no pan: the track keeps the pan its place gives it.
                if (h != nullptr && model == kKn5000) Store16(h->Pan, v);
                WriteComposerRow(part, track, 2, r.Pan & 255);
                if (model == kKn5000 && track > 0) OnEveryKnChordGroup(part, track, &TrackHeader::Pan, &EditTrackRecord::Pan, v);
            } else if (name == "Expression") {
                Store16(r.Expression, v & 255);
                if (h != nullptr) {
                    Store16(h->Expression, v);
                    Store16(h->Volume, v);
                }
            } else if (name == "Reverb") {
                Store16(r.Reverb, v);
                if (h != nullptr) Store16(h->Reverb, v);
            } else if (name == "Chorus" || name == "Dig. Effect") {
                Store16(r.Chorus, v);
                if (h != nullptr) Store16(h->Chorus, v);
                WriteComposerRow(part, track, 3, r.Chorus);
                if (track > 0) OnEveryKnChordGroup(part, track, &TrackHeader::Chorus, &EditTrackRecord::Chorus, v);
            } else if (name == "Dig.Effect") {
                Store16(r.DigEffect, v);
                if (plain != nullptr) Store16(plain->ModelParam1, v);
            } else if (name == "Brightness") {
                Store16(r.Brightness, v);
                if (plain != nullptr) Store16(plain->Brightness, v);
            } else if (name == "Resonance") {
                Store16(r.Resonance, v);
                if (plain != nullptr) Store16(plain->Resonance, v);
            } else if (name == "Turn") {
                StoreByte(r.Turn, v);
                if (plain != nullptr) Store16(plain->ModelParam1, v);
            } else if (name == "Acc Mode") {
                StoreByte(r.AccMode, v);
                if (plain != nullptr) Store16(plain->ModelParam2, v);
            } else if (name == "Lo Limit") {
                StoreByte(r.LoLimitKey, v);
                if (plain != nullptr) Store16(plain->ModelParam3, v);
            } else if (name == "Wrap Key" || name == "Hi Key") {
                StoreByte(r.WrapKey, v);
                if (h != nullptr) h->ModelParam = r.WrapKey;
                if (technics) WriteComposerRow(part, track, 5, r.WrapKey);
                if (casm != nullptr) casm->HighKey = r.WrapKey;
            } else if (name == "Root Key") {
                StoreByte(r.RootKey, v);
                if (casm != nullptr) casm->SourceRoot = r.RootKey;
            } else if (name == "Chord") {
                StoreByte(r.SourceChord, v);
                if (casm != nullptr) casm->SourceChord = r.SourceChord;
            } else if (name == "NTR") {
                StoreByte(r.Ntr, v);
                if (casm != nullptr) casm->NTR = r.Ntr;
            } else if (name == "NTT") {
                if (v >= 128) r.Ntt = static_cast<std::uint8_t>((r.Ntt & 15) + (v > 128 ? 128 : 0));
                else if (v >= 0) r.Ntt = static_cast<std::uint8_t>((v + (r.Ntt & 128)) & 255);
                if (casm != nullptr) casm->NTT = r.Ntt;
            } else if (name == "RTR") {
                StoreByte(r.Rtr, v);
                if (casm != nullptr) casm->RTR = r.Rtr;
            } else if (name == "Maps") {
                r.ChordMuteLow = mapLow;
                r.ChordMuteHigh = mapHigh;
                r.KeyMute = mapKeys;
                if (casm != nullptr) {
                    casm->ChordMuteLow = mapLow;
                    casm->ChordMuteHigh = mapHigh;
                    casm->KeyMute = mapKeys;
                }
            } else {
                --written;
                return written;   // a name the table does not know
            }
        }
    }
    if (name == "VeloOffset") StyleEditorWindow.mLastPlayIndex = -1;
    return written;
}

namespace {

// The message of a level the file keeps once for a track number in all parts and chord
// groups (GEM WK and Genesys, Korg i-series, Solton and Ketron), and of one it keeps once for
// a track of a part in all the part's chord groups (the PA-80/60 expression).
constexpr int kLevelSharedByEveryPart = 194;
constexpr int kLevelSharedByTheChordGroups = 195;

std::string TrackNameOf(std::uint8_t model, int track) {
    const std::string name = GetTrackName(model, static_cast<std::uint8_t>(track));
    return name.empty() ? std::to_string(track + 1) : name;
}

std::string ChordGroupNameOf(std::uint8_t model, int group) {
    const std::string name = GetChordTypeCaption(model, static_cast<std::uint8_t>(group));
    return name.empty() ? std::to_string(group + 1) : name;
}

std::string PartNameOf(std::uint8_t model, int part) {
    const std::string name = GetDestinationPartName(model, static_cast<std::uint8_t>(part));
    return name.empty() ? std::to_string(part + 1) : name;
}

std::string Joined(const std::vector<std::string>& items, const char* separator) {
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : separator) + item;
    return text;
}

}  // namespace

std::string SharedLevelMessage(std::uint8_t model, TrackLevel level, const std::string& caption, std::vector<PartSlot> tracks) {
    if (tracks.empty()) return {};
    std::sort(tracks.begin(), tracks.end());
    const int perChord = std::max(1, static_cast<int>(TracksPerChord));
    std::vector<int> trackNumbers;
    for (const auto& [part, slot] : tracks)
        if (std::find(trackNumbers.begin(), trackNumbers.end(), slot % perChord) == trackNumbers.end())
            trackNumbers.push_back(slot % perChord);
    std::sort(trackNumbers.begin(), trackNumbers.end());
    std::vector<std::string> typedFor;
    for (int t : trackNumbers) typedFor.push_back(TrackNameOf(model, t));
    // One line per part: "Main B: BASS (Maj, Minor, 7th)".
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < tracks.size();) {
        const std::uint8_t part = tracks[i].first;
        std::vector<std::string> entries;
        for (int t : trackNumbers) {
            std::vector<std::string> groups;
            for (std::size_t k = i; k < tracks.size() && tracks[k].first == part; ++k)
                if (tracks[k].second % perChord == t) groups.push_back(ChordGroupNameOf(model, tracks[k].second / perChord));
            if (groups.empty()) continue;
            entries.push_back(TrackNameOf(model, t) + (ChordGroups < 2 ? std::string() : " (" + Joined(groups, ", ") + ")"));
        }
        lines.push_back(PartNameOf(model, part) + ": " + Joined(entries, ", "));
        while (i < tracks.size() && tracks[i].first == part) ++i;
    }
    const bool chordGroupsOnly = model == 13 && level == TrackLevel::Expression;
    const std::string modelName = model < ModelNames.size() ? ModelNames[model] : std::string();
    return FilledMessageText(chordGroupsOnly ? kLevelSharedByTheChordGroups : kLevelSharedByEveryPart,
                             {modelName, caption, Joined(typedFor, ", "), std::to_string(tracks.size()), Joined(lines, "|")});
}

std::string GetMapBits(const std::array<bool, 35>& chords, const std::array<bool, 12>& keys) {
    std::uint32_t a = 0, b = 0, c = 0;
    for (int i = 0; i < 24; ++i)
        if (chords[static_cast<std::size_t>(i)]) a |= 1u << i;
    for (int i = 24; i < 35; ++i)
        if (chords[static_cast<std::size_t>(i)]) b |= 1u << (i - 24);
    for (int k = 0; k < 12; ++k)
        if (keys[static_cast<std::size_t>(k)]) c |= 1u << k;
    char text[17];
    std::snprintf(text, sizeof text, "%08X%04X%04X", a, b, c);
    return text;
}

ChordGroupMask ChordGroupMaskOf(int group) {
    switch (group) {
    case 0: return {0xFF, 0x3C0};
    case 1: return {0x7FF00, 0};
    case 2: return {0xF80000, 0x3F};
    default: return {};
    }
}

namespace {

// The velocity of a note moved by the track's offset, within 0 to 127. The offset makes a
// note softer or louder; it neither silences a note nor makes a note end sound: a note-on
// that sounded keeps at least velocity 1 (velocity 0 would end the note, and the note would
// be lost), and a note-on of velocity 0, a note end, stays one.
std::uint8_t OffsetVelocity(const MidiEvent& e, int offset) {
    if ((e.Status >> 4) != 9) return static_cast<std::uint8_t>(std::clamp(e.Data2 + offset, 0, 127));
    if (e.Data2 == 0) return 0;
    return static_cast<std::uint8_t>(std::clamp(e.Data2 + offset, 1, 127));
}

}  // namespace

void FixPlaybackParameters() {
    const int lastPart = DestinationModel < 6 ? 29 : DestinationPartCount - 1;
    const int slots = TracksPerChord * ChordGroups;
    for (int p = 0; p <= lastPart; ++p) {
        for (int t = 0; t < slots; ++t) {
            if (!EditTrackTable.Contains(p, t)) continue;
            EditTrackRecord& r = EditTrackTable(p, t);
            const bool changes = r.VelocityOffset != 0 || r.Octave != 0 || r.Quantise / 2 >= 1 || r.Shift != 0;
            if (changes && StyleHeaders.Contains(p, t)) {
                const TrackHeader& h = StyleHeaders(p, t);
                const std::int64_t first = h.FirstEvent;
                const std::int64_t count = h.EventCount;
                if (first >= 0 && count > 0 && first + count <= static_cast<std::int64_t>(StyleEvents.size())) {
                    const auto begin = StyleEvents.begin() + first;
                    const auto end = begin + count;
                    for (auto it = begin; it != end; ++it) {
                        MidiEvent& e = *it;
                        if (IsEndMarker(e)) continue;
                        const int kind = e.Status >> 4;
                        if (kind != 8 && kind != 9) continue;
                        e.Data2 = OffsetVelocity(e, r.VelocityOffset);
                        e.Data1 = static_cast<std::uint8_t>(std::clamp(e.Data1 + 12 * r.Octave, 0, 127));
                        std::int64_t x = e.Time;
                        const std::int64_t q = r.Quantise;
                        if (q / 2 >= 1) x = ((x + q / 2) / q) * q;
                        x = std::clamp<std::int64_t>(x + r.Shift, 0, kEndMarkerTime - 1);
                        e.Time = static_cast<std::int32_t>(x);
                    }
                    // Quantise and shift can move notes past their neighbours: the track is
                    // sorted again (stable, so events at one time keep their order), the end
                    // marker staying last.
                    std::stable_sort(begin, end, [](const MidiEvent& a, const MidiEvent& b) {
                        const bool ea = IsEndMarker(a), eb = IsEndMarker(b);
                        if (ea != eb) return eb;
                        return a.Time < b.Time;
                    });
                }
            }
            r.Octave = 0;
            r.VelocityOffset = 0;
            r.Quantise = 0;
            r.Shift = 0;
        }
    }
}

bool FixPlaybackParametersOfTable() {
    if (StyleEditorWindow.mTableModel != DestinationModel) return false;
    FixPlaybackParameters();
    return true;
}

std::string NoteText(int note) {
    const int n = std::clamp(note, 0, 255);
    return NoteNames[static_cast<std::size_t>(n % 12)] + " " + std::to_string(n / 12 - 2);
}

bool SoundFitsTrack(std::uint8_t model, const EditTrackRecord& record, std::int32_t soundIndex) {
    if (model != 33 || (record.DestChannel != 8 && record.DestChannel != 9)) return true;
    const std::string* line = SoundLine(soundIndex);
    if (line == nullptr) return false;
    const int msb = ReadSoundLineNumbers(*line).bank2;
    return msb == 126 || msb == 127;
}

int SoundGroupOf(int soundIndex, int firstGroup) {
    int g = std::max(0, firstGroup);
    const int groups = static_cast<int>(SoundGroupStarts.size());
    while (g < groups && soundIndex >= SoundGroupStarts[static_cast<std::size_t>(g)]) ++g;
    // The table holds one start more than there are groups: a sound past the last start
    // belongs to the last group.
    return std::min(g - 1, std::max(groups - 2, 0));
}

namespace {
std::string GroupName(int g) {
    return g >= 0 && static_cast<std::size_t>(g) < SoundGroupNames.size() ? SoundGroupNames[static_cast<std::size_t>(g)] : std::string();
}
bool Contains(const std::string& s, const char* w) { return s.find(w) != std::string::npos; }
}  // namespace

int MatchGroupInBank(int shownGroup, int shownBankFirst, int bankFirst, int bankGroupCount) {
    static constexpr std::array<std::pair<const char*, const char*>, 13> kPairs = {{
        {"Drum", "Percuss"}, {"Drum", "Perc&"}, {"Mallet", "Chrom"}, {"Mallet", "Perc&"}, {"Chrom", "Perc"},
        {"Choir", "Ensemb"}, {"Sax", "Reed"}, {"Sax", "Woodwind"}, {"Flute", "Pipe"}, {"Accor", "Organ"},
        {"Ethn", "Strings"}, {"Trump", "Brass"}, {"Syn", "Syn"},
    }};
    const std::string old = GroupName(shownGroup);
    int position = shownGroup - shownBankFirst;
    if (position < 0 || position >= bankGroupCount) position = 0;
    const int same = bankFirst + position;
    if (NamesAreSimilar(old, GroupName(same))) return same;
    for (int c = bankFirst; c < bankFirst + bankGroupCount; ++c) {
        const std::string name = GroupName(c);
        const bool bassBrass = (old == "Bass" && name == "Brass") || (old == "Brass" && name == "Bass");
        if (!bassBrass && NamesAreSimilar(old, name)) return c;
        for (const auto& [a, b] : kPairs)
            if ((Contains(old, a) && Contains(name, b)) || (Contains(old, b) && Contains(name, a))) return c;
    }
    return bankFirst;
}

SoundListShape SoundListGeometry(int model, bool showNumbers, const std::string& sffDevice, const std::string& kawaiDevice,
                                 int oasMode) {
    const int p = showNumbers ? 1 : 0;
    switch (model) {
    case 1: return {2, 2100, 3360};
    case 2: return {2, 2200, 4320};
    case 3: case 37: return {2, 2200, 5280};
    case 5: case 6: case 7: case 16: return {2, 3150 + 1350 * p, 4320};
    case 8: case 26: case 27: return {2, 3150 + 1350 * p, 5280};
    case 9: case 10: return {3, 4650 + 2400 * p, 6240};
    case 11: case 12: case 13: return {2, 3000 + 1350 * p, 6480};
    case 33: return {2, 3000 + 1350 * p + (sffDevice == "TYROS" ? 750 : 0), 6480};
    case 38:
        if (kawaiDevice.find("110") != std::string::npos) return {2, 2500, 6240};
        return {2, 4500 + 1500 * p, 6480};
    case 17: case 18: case 19: return {2, 4500 + 1500 * p, 6480};
    case 22: return oasMode == 1 ? SoundListShape{2, 2100 + 900 * p, 2160} : SoundListShape{2, 3900 + 1650 * p, 6480};
    case 23: case 24: return {4, 4800 + 1350 * p, 6480};
    case 25: return {4, 4800 + 1350 * p + 450, 6480};
    case 20: case 21: return {4, 5100 + 1500 * p, 6480};
    default: return {2, 6675, 6300};
    }
}

std::string SoundEntryText(int model, const std::string& line, bool showNumbers, const std::string& kawaiDevice, int oasMode) {
    const auto single = [](std::string text) {
        for (std::size_t at = text.find("&&"); at != std::string::npos; at = text.find("&&", at + 1)) text.replace(at, 2, "&");
        return text;
    };
    if (!showNumbers) return "  " + single(SoundLineName(line));
    std::string text;
    const bool shortFields = model == 6 || (model >= 23 && model <= 27) || model == 37 || model == 38 || (model == 22 && oasMode == 1);
    if (model == 38 && kawaiDevice.find("205") != std::string::npos)
        text = FormatKawaiSoundNumber(line.substr(0, std::min<std::size_t>(7, line.size()))) + " " + SoundLineName(line);
    else if (shortFields)
        text = line.substr(0, std::min<std::size_t>(7, line.size())) + " " + single(SoundLineName(line));
    else
        text = line;
    for (std::size_t at = text.find("255"); at != std::string::npos; at = text.find("255", at + 3)) text.replace(at, 3, "000");
    return text;
}

int KorgGroupPosition(int group, const std::string& deviceName) {
    int position = group;
    if (position > 5 && deviceName.find("i40") != std::string::npos) position -= (position - 4) / 2;
    if (position > 5 && deviceName.find("i30") != std::string::npos) position -= 1;
    return position;
}

}  // namespace qv
