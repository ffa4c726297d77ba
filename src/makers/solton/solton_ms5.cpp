// The MS 3/4/5 pattern data: two-byte items from offset 79, with bar and time items, section
// headers that name the part and its chord variants, and copies of the main variations that
// the header's tables of main variations 3 and 4 adapt.
#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

#include "makers/solton/solton.h"
#include "makers/solton/solton_tables.h"
#include "model/bar_ticks.h"
#include "state/program_state.h"

namespace qv {

namespace {

std::uint8_t ByteAt(std::span<const std::uint8_t> image, std::size_t at) { return at < image.size() ? image[at] : 0; }

constexpr std::size_t kMaxEvents = 1u << 20;
// A drum note the table of a derived part drops.
constexpr int kDropped = -1000;

int PartOfHeader(int h) {
    if (h <= 15) return 0;
    if (h <= 31) return 1;
    if (h <= 63) return 0;
    if (h <= 79) return 5;
    if (h <= 95) return 6;
    if (h <= 111) return 7;
    if (h >= 128 && h <= 143) return 4;
    if (h >= 192 && h <= 207) return 8;
    return 0;
}

class Ms5Parser {
public:
    explicit Ms5Parser(std::span<const std::uint8_t> image) : image_(image) {
        barTicks_ = std::max<std::int32_t>(GetBarTicks(SoltonSignatureOf(ByteAt(image, kMs5SignatureAt))), 1);
        introFrom_ = ByteAt(image, kMs5IntroOffsetAt) * 256 + ByteAt(image, kMs5IntroOffsetAt + 1);
        endingFrom_ = ByteAt(image, kMs5EndingOffsetAt) * 256 + ByteAt(image, kMs5EndingOffsetAt + 1);
        for (int w = 0; w < 16; ++w) {
            words_[static_cast<std::size_t>(w)] = {ByteAt(image, kMs5WordsAt + 2u * w), ByteAt(image, kMs5WordsAt + 2u * w + 1)};
        }
    }

    std::int32_t Run() {
        // The programs the tables of main variations 3 and 4 give their tracks.
        for (int part = 2; part <= 3; ++part)
            for (int w = 0; w < 8; ++w) {
                const auto [key, value] = words_[static_cast<std::size_t>((part - 2) * 8 + w)];
                if (key >= 196 && key <= 199 && value != 0xFF)
                    for (int v = 0; v < 3; ++v) Add(part, v, key - 195, 0, 0xC0, value & 0x7F, 0, 0);
            }
        int lastController = 1;
        int lastValue = 0;
        for (std::size_t p = kMs5DataAt; p + 2 <= image_.size() && events_ < kMaxEvents; p += 2) {
            const std::uint8_t b0 = image_[p];
            const std::uint8_t b1 = image_[p + 1];
            if (b0 == 0xFF) {
                if (static_cast<int>(p) > introFrom_) part_ = 4;
                if (static_cast<int>(p) > endingFrom_) part_ = 9;
                mask_ = 0;
            } else if (b0 == 0x00) {
            } else if (b0 == 0xF0) {
                barStart_ = b1 * barTicks_;
                time_ = barStart_;
                mask_ = 0;
            } else if (b0 >= 0xE0 && b0 <= 0xEF) {
                time_ = barStart_ + ((b0 & 0x0F) * 256 + b1) * 4;
                mask_ = 0;
            } else if (b0 >= 0xC0 && b0 <= 0xCF) {
                part_ = PartOfHeader(b1);
                mask_ = b1 & 7;
                copy_ = b1 < 16 ? 1 : b1 < 64 ? 2 : 0;
            } else if (b0 >= 0x8F) {
                const int track = (b0 & 3) + 1;
                const int kind = (b0 >> 3) & 3;
                if (kind == 0) Distribute(track, 0xE0, 0, b1 & 0x7F, false, 0);
                else if (kind == 1) Distribute(track, 0xB0, 1, b1 & 0x7F, false, 0);
                else if (kind == 3) Distribute(track, 0xB0, 64, b1 & 0x40, false, 0);
                else Distribute(track, 0xB0, static_cast<std::uint8_t>(lastController), static_cast<std::uint8_t>(lastValue), false, 0);
                if (kind == 1) lastController = 1, lastValue = b1 & 0x7F;
                if (kind == 3) lastController = 64, lastValue = b1 & 0x40;
            } else if (b0 >= 0x30) {
                // Items 0x01-0x2F name no track and are passed over.
                const int track = ((b0 >> 4) - 3) % 5;
                const int value = (b0 & 0x0F) * 4 + (b1 >> 6);
                const int velocity = (b1 & 0x3F) * 2;
                if (velocity == 0) {
                    const bool joined = p + 3 < image_.size() && image_[p + 2] == b0 && ((image_[p + 3] >> 6) == (b1 >> 6));
                    const int program = ByteAt(image_, kMs5ProgramsAt - 1 + static_cast<std::size_t>(track));
                    const bool joinProgram = program == 15 || program == 17 || program == 28 || program == 29 ||
                                             (program >= 94 && program <= 98);
                    if (!(joined && joinProgram)) NoteOff(track, value);
                } else {
                    Distribute(track, 0x90, static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(velocity), true, value);
                }
            }
        }
        return static_cast<std::int32_t>(events_);
    }

private:
    using OpenKey = std::tuple<int, int, int, int>;   // part, variant, track, note value

    bool SwitchedOff(int part, int track) const {
        if (part < 2 || part > 3) return false;
        for (int w = 0; w < 8; ++w) {
            const auto [key, value] = words_[static_cast<std::size_t>((part - 2) * 8 + w)];
            if (key == 195 + track && value == 0xFF) return true;
        }
        return false;
    }

    // The drum note value of a copied note in a derived part, kDropped when the table drops
    // it. Every word is tried in order: a later match overrides an earlier one.
    int Translate(int part, int value) const {
        int result = value;
        for (int w = 0; w < 8; ++w) {
            const auto [key, v] = words_[static_cast<std::size_t>((part - 2) * 8 + w)];
            if (key == value) result = v == 0xFF ? kDropped : ((v + 36) & 0x7F) - 36;
        }
        return result;
    }

    // The parts a record of the current part also goes to, by the copy mode.
    std::vector<int> CopyTargets() const {
        if (copy_ == 1) return {1, 2, 3};
        if (copy_ == 2) return {part_ + 2};
        return {};
    }

    // The chord change of a stored note in a chord group: a major third is lowered for
    // minor, a minor third (stored for minor and seventh only) raised back for seventh, and
    // an upper C becomes the seventh B flat on tracks 2 to 4.
    int ChordChange(int track, int variant, int value) const {
        if (track == 0) return 12;
        const bool majorOff = (mask_ & 1) != 0;
        const bool minorOff = (mask_ & 2) != 0;
        if (variant == 1 && !majorOff && value % 12 == 4) return -1;
        if (variant == 2 && !minorOff && majorOff && value % 12 == 3) return 1;
        if (variant == 2 && value % 12 == 0 && value > 48 && track >= 2) return -2;
        return 0;
    }

    void Distribute(int track, std::uint8_t status, std::uint8_t data1, std::uint8_t data2, bool note, int value) {
        struct Target {
            int part;
            int value;   // the note value the copy sounds (a drum table may replace it)
            bool own;
        };
        std::vector<Target> targets;
        targets.push_back({part_, value, true});
        const bool fromMain = part_ <= 1;
        // Each copy is decided by itself: a track switched off in one derived part still
        // gets its copy in the others.
        for (const int q : CopyTargets()) {
            if (copy_ == 1 && q == part_) continue;
            if (!note) {
                targets.push_back({q, value, false});
                continue;
            }
            if (track != 0 && SwitchedOff(q, track)) continue;
            int v = value;
            if (track == 0 && fromMain && q >= 2 && q <= 3) v = Translate(q, value);
            if (v != kDropped) targets.push_back({q, v, false});
        }
        for (const Target& target : targets)
            for (int variant = 0; variant < 3; ++variant) {
                if ((mask_ >> variant) & 1) continue;
                if (!note) {
                    Add(target.part, variant, track, time_, status, data1, data2, 0);
                    continue;
                }
                const OpenKey k{target.part, variant, track, value};
                if (open_.count(k) != 0) continue;
                const int midi = std::clamp(target.value + 24 + ChordChange(track, variant, value), 0, 127);
                const std::size_t index = Add(target.part, variant, track, time_, 0x90, static_cast<std::uint8_t>(midi), data2, 8);
                if (index != SIZE_MAX && (track != 0 || (target.own && value == 48))) open_[k] = index;
            }
    }

    // A note-off closes the note in the chord groups the mask leaves in, in the own part and
    // the parts the copy mode copies to.
    void NoteOff(int track, int value) {
        std::vector<int> parts = {part_};
        for (const int q : CopyTargets())
            if (q != part_) parts.push_back(q);
        for (const int part : parts)
            for (int variant = 0; variant < 3; ++variant) {
                if ((mask_ >> variant) & 1) continue;
                const auto it = open_.find(OpenKey{part, variant, track, value});
                if (it == open_.end()) continue;
                MidiEvent& e = ParsedTrackEvents[it->second];
                e.LengthLow = static_cast<std::int16_t>(std::clamp(time_ - e.Time, 0, 32767));
                open_.erase(it);
            }
    }

    std::size_t Add(int part, int variant, int track, std::int32_t time, std::uint8_t status, std::uint8_t data1,
                    std::uint8_t data2, std::int32_t length) {
        const int key = part * 24 + variant * 8 + track;
        if (key < 0 || key > 640 || events_ >= kMaxEvents) return SIZE_MAX;
        MidiEvent e{};
        e.Time = time;
        e.Status = status;
        e.Data1 = data1;
        e.Data2 = data2;
        e.LengthLow = static_cast<std::int16_t>(length);
        e.LengthHigh = static_cast<std::int16_t>(key);
        ParsedTrackEvents.push_back(e);
        ++PatternTrackEventCounts[static_cast<std::size_t>(key)];
        ++events_;
        return ParsedTrackEvents.size() - 1;
    }

    std::span<const std::uint8_t> image_;
    std::int32_t barTicks_ = 768;
    int introFrom_ = 0;
    int endingFrom_ = 0;
    std::array<std::pair<int, int>, 16> words_{};
    int part_ = 0;
    int mask_ = 0;
    int copy_ = 0;
    std::int32_t barStart_ = 0;
    std::int32_t time_ = 0;
    std::map<OpenKey, std::size_t> open_;
    std::size_t events_ = 0;
};

}  // namespace

std::int32_t ParseMs5Pattern(std::span<const std::uint8_t> image) {
    Ms5Parser parser(image);
    return parser.Run();
}

}  // namespace qv
