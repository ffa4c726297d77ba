// Writing the panel memory files of a KN set (.LSW, and the KN5000's .PMT) from the image, the
// composers of the current bank first put on the panel buttons; and the empty panel memory
// of the template set.
#include <algorithm>
#include <string>

#include "common/file_io.h"
#include "common/status_line.h"
#include "makers/technics/kn_panel.h"
#include "makers/technics/technics.h"
#include "state/converter_state.h"
#include "state/program_state.h"
#include "state/technics_state.h"

namespace qv {

namespace {

std::uint8_t B(std::int64_t v) { return static_cast<std::uint8_t>(v & 255); }

// Used for the empty set alone; WriteComposersToPanels later writes its own volumes over it.
constexpr std::uint8_t kKnTemplateVolume = 100;

// The panel records of the image, image offsets.
std::int64_t PanelAt(std::uint8_t model, int i) {
    // The index is not checked. KN3000 panel 2 starts at 1664 + 1536 = 3200.
    switch (model) {
    case kKn1000: return 416 + 128 * static_cast<std::int64_t>(i);
    case kKn2000: return 1088 + 336 * static_cast<std::int64_t>(i);
    case kKn3000: return 1664 + 768 * static_cast<std::int64_t>(i);
    default: return 3824 + 960 * static_cast<std::int64_t>(i);
    }
}

// The volume byte of accompaniment track j (0-4) in the global record (record -1) or in
// stored panel `record`, image offsets; the import reads the global ones.
std::int64_t TrackVolumeAt(std::uint8_t model, int record, int j) {
    // On the KN1000, KN2000 and KN5000 the global offset is the stored one moved by 32, as in 59 =
    // 32 + 27. The KN3000 differs: its global tracks lie 32 bytes apart and its stored ones 24.
    const bool global = record < 0;
    const std::int64_t p = global ? 0 : PanelAt(model, record);
    switch (model) {
    case kKn1000: return (global ? 59 : p + 27) + 12 * j;
    case kKn2000: return (global ? 227 : p + 195) + 12 * j;
    case kKn3000: return global ? 549 + 32 * j : p + 389 + 24 * j;
    default: return (global ? 473 : p + 441) + 26 * j;
    }
}

// Bounds-checked access to an image by offset: a single write outside it is dropped and a read
// there gives 0. It holds a reference, so the array has to outlive the writer.
class ImageWriter {
public:
    explicit ImageWriter(KnBytes& image) : image_(image) {}
    void Set(std::int64_t at, std::int64_t value) {
        // Only the low byte is stored, so callers may pass larger numbers: 257 is written as 1.
        if (at >= 0 && at < static_cast<std::int64_t>(image_.size())) image_[static_cast<std::size_t>(at)] = B(value);
    }
    void High(std::int64_t at) {
        if (at >= 0 && at < static_cast<std::int64_t>(image_.size())) image_[static_cast<std::size_t>(at)] |= 0x80;
    }
    std::uint8_t Get(std::int64_t at) const {
        return at >= 0 && at < static_cast<std::int64_t>(image_.size()) ? image_[static_cast<std::size_t>(at)] : 0;
    }
    void Text(std::int64_t at, const std::string& text, std::size_t width) {
        // The text is cut at the width and padded with blanks, without a closing zero; an empty
        // text blanks the whole field.
        std::string t = text.substr(0, std::min(width, text.size()));
        t.resize(width, ' ');
        for (std::size_t k = 0; k < width; ++k) Set(at + static_cast<std::int64_t>(k), static_cast<unsigned char>(t[k]));
    }
    // Group 2, number 4: the code 18 at g + 32 and the group's number list from g + 33; on the
    // KN5000 a 0 goes in at g + 34.
    void GroupRecord(std::int64_t g) {
        // Tested for the whole record at once, because the shift below uses iterators and bypasses
        // the check in Set.
        if (g < 0 || g + 62 >= static_cast<std::int64_t>(image_.size())) return;
        Set(g + 32, 18);
        std::uint8_t code = 40;
        FillKnPanelGroupList(image_, static_cast<std::int32_t>(g), code);
        if (DestinationModel == kKn5000) {
            // Four bytes move up one place, over the one at g + 38, to make room for the 0. The
            // ranges overlap upwards, so the copy has to start at the end.
            std::copy_backward(image_.begin() + g + 34, image_.begin() + g + 38, image_.begin() + g + 39);
            Set(g + 34, 0);
        }
    }

private:
    KnBytes& image_;
};

}  // namespace

// Writes the global record first, then the eight stored panels of CurrentBank, at offsets that
// differ by model. It changes PanelMemoryImage itself, so every later save from the image carries
// the result. The image has to reach past the eighty KN5000 panels whatever the destination is;
// otherwise nothing is written.
void WriteComposersToPanels() {
    const std::uint8_t model = DestinationModel;
    if (!IsKnDestination(model) || PanelMemoryImage.size() <= static_cast<std::size_t>(PanelAt(kKn5000, 80))) return;
    ImageWriter w(PanelMemoryImage);
    const int b = CurrentBank;
    const int t = DestinationTempo;
    const int m = PartRoleCounts[0];
    const bool mark = MarkFileName != 0;
    const bool named = SourceModel >= 6;
    // Up to 240 the tempo goes whole into the first byte. Above that it is split at 128: 300 gives
    // 44 and 2. The KN3000 and KN5000 cases use this pair.
    const int t7low = t <= 240 ? t : t % 128;
    const int t7high = t <= 240 ? 0 : t / 128;
    // The sum can pass 255, and Set then keeps its low byte. With m = 6 and b = 2 it is 141.
    const int composer = (m * b) % 256 + 129;

    switch (model) {
    case kKn3000:
        if (mark) w.Set(98, b + 165), w.Set(99, 0);
        w.Set(846, t7low), w.Set(847, t7high);
        w.Set(841, 234), w.Set(843, 2), w.Set(844, 4), w.Set(838, composer), w.Set(839, 0);
        w.Set(1075, 8 * b + 65), w.Set(854, 1), w.Set(855, 0), w.Set(857, 1), w.Set(940, 2);
        w.High(863);
        w.GroupRecord(876);
        // These bytes lie four places after the track volumes; the fourth track gets 0 where the
        // others get 64.
        for (int j = 0; j < 5; ++j) w.Set(553 + 32 * j, j == 3 ? 0 : 64);
        for (int j = 0; j < 5; ++j) w.Set(TrackVolumeAt(model, -1, j), 113);
        w.Set(101, 100), w.Set(107, 64), w.Set(102, 5), w.Set(741, 80);
        break;
    case kKn5000:
        if (mark) w.Set(106, b + 165), w.Set(107, 0);
        if (named) w.Text(34, StyleName, 16), w.Text(3664, StyleName, 16);
        w.Set(738, t7low), w.Set(739, t7high);
        w.Set(733, 234), w.Set(735, 2), w.Set(736, 4), w.Set(730, composer), w.Set(731, 0);
        w.Set(1046, 64), w.Set(1047, 8 * b + 1), w.Set(742, 1), w.Set(743, 0), w.Set(745, 1), w.Set(898, 2);
        // The low four bits survive and the upper four become 1000, unlike High, which leaves bits
        // 4 to 6 alone.
        w.Set(751, (w.Get(751) & 15) | 128);
        w.GroupRecord(750);
        for (int j = 0; j < 5; ++j) w.Set(477 + 26 * j, j == 3 ? 0 : 64);
        for (int j = 0; j < 5; ++j) w.Set(TrackVolumeAt(model, -1, j), 113);
        w.Set(109, 100), w.Set(115, 64), w.Set(110, 5), w.Set(629, 80);
        break;
    case kKn2000:
        if (mark) w.Set(58, b + 162), w.Set(62, 0);
        // The two older layouts keep half the tempo and the odd unit apart: 121 gives 60 and 1.
        w.Set(322, t / 2), w.Set(323, t % 2);
        w.Set(312, 230), w.Set(315, 6), w.Set(310, composer), w.Set(320, 0), w.Set(321, 7), w.Set(324, 1);
        w.Set(371, 8 * b + 65), w.Set(328, 1), w.Set(329, 0), w.Set(330, 0), w.Set(333, 1), w.Set(336, 2);
        w.Set(338, 41);
        w.High(339);
        for (int j = 0; j < 5; ++j) w.Set(TrackVolumeAt(model, -1, j), 113);
        w.Set(59, 100), w.Set(60, 5), w.Set(299, 80);
        break;
    default:
        if (mark) w.Set(46, 157), w.Set(50, 0);
        w.Set(118, t / 2), w.Set(119, t % 2);
        w.Set(108, 230), w.Set(111, 6), w.Set(106, composer), w.Set(116, 0), w.Set(117, 0), w.Set(120, 1);
        w.Set(163, 8 * b + 65), w.Set(122, 1), w.Set(123, 0), w.Set(130, 2), w.Set(132, 41);
        w.High(133);
        // The first track gets 119 in this global record, while the stored panels below get 113
        // for all five tracks.
        for (int j = 0; j < 5; ++j) w.Set(TrackVolumeAt(model, -1, j), j == 0 ? 119 : 113);
        break;
    }

    // For bank 2 this covers panels 16 to 23.
    for (int i = 8 * b; i < 8 * b + 8; ++i) {
        const std::int64_t p = PanelAt(model, i);
        switch (model) {
        case kKn3000:
            w.Set(p + 622, t7low), w.Set(p + 623, t7high);
            // i % 4 runs through its values twice in a bank, so panels 8 and 12 of bank 1 both get
            // 128 + 4 + 0 = 132.
            w.Set(p + 614, 128 + 4 * b + i % 4), w.Set(p + 615, 0), w.Set(p + 617, 234), w.Set(p + 619, 2);
            w.Set(p + 620, 4), w.Set(p + 626, 1), w.Set(p + 627, 0), w.Set(p + 629, 1), w.Set(p + 711, 2);
            if (mark) w.Set(p + 50, b + 165), w.Set(p + 51, 0);
            w.High(p + 639);
            w.GroupRecord(p + 647);
            for (int j = 0; j < 5; ++j) w.Set(p + 393 + 24 * j, j == 3 ? 0 : 64), w.Set(TrackVolumeAt(model, i, j), 113);
            w.Set(p + 53, 100), w.Set(p + 59, 64), w.Set(p + 54, 5), w.Set(p + 533, 80);
            break;
        case kKn5000:
            if (named) w.Text(p + 2, StyleName, 16);
            w.Set(p + 706, t7low), w.Set(p + 707, t7high);
            w.Set(p + 698, 128 + 4 * b + i % 4), w.Set(p + 699, 0), w.Set(p + 701, 234), w.Set(p + 703, 2);
            w.Set(p + 704, 4), w.Set(p + 710, 1), w.Set(p + 711, 0), w.Set(p + 713, 1), w.Set(p + 866, 2);
            if (mark) w.Set(p + 74, b + 165), w.Set(p + 75, 0);
            w.Set(p + 719, (w.Get(p + 719) & 15) | 128);
            w.GroupRecord(p + 718);
            for (int j = 0; j < 5; ++j) w.Set(p + 445 + 26 * j, j == 3 ? 0 : 64), w.Set(TrackVolumeAt(model, i, j), 113);
            w.Set(p + 77, 100), w.Set(p + 83, 64), w.Set(p + 78, 5), w.Set(p + 597, 80);
            break;
        case kKn2000:
            w.Set(p + 290, t / 2), w.Set(p + 291, t % 2);
            // i % 6 counts from panel 0, not from the start of the bank: panel 8, the first of
            // bank 1, gets 128 + 6 + 2 = 136.
            w.Set(p + 278, 128 + 6 * b + i % 6), w.Set(p + 288, 0), w.Set(p + 289, 8 * b + 7);
            w.Set(p + 292, 4 * b + i % 4), w.Set(p + 280, 230), w.Set(p + 283, 6), w.Set(p + 296, 1);
            w.Set(p + 297, 0), w.Set(p + 298, 0), w.Set(p + 301, 1), w.Set(p + 304, 2), w.Set(p + 306, 41);
            w.High(p + 307);
            if (mark) w.Set(p + 26, b + 162), w.Set(p + 30, 0), w.Set(p + 31, 0), w.Set(p + 34, 0);
            for (int j = 0; j < 5; ++j) w.Set(TrackVolumeAt(model, i, j), 113);
            w.Set(p + 27, 100), w.Set(p + 28, 5), w.Set(p + 267, 80);
            break;
        default:
            w.Set(p + 86, t / 2), w.Set(p + 87, t % 2);
            w.Set(p + 74, 128 + 6 * b + i % 6), w.Set(p + 84, 0), w.Set(p + 85, 0), w.Set(p + 88, 4 * b + i % 4);
            w.Set(p + 76, 230), w.Set(p + 79, 6), w.Set(p + 90, 1), w.Set(p + 91, 0), w.Set(p + 98, 2);
            w.Set(p + 100, 41);
            w.High(p + 101);
            if (mark) w.Set(p + 14, 157), w.Set(p + 18, 0), w.Set(p + 19, 0), w.Set(p + 22, 0);
            for (int j = 0; j < 5; ++j) w.Set(TrackVolumeAt(model, i, j), 113);
            break;
        }
    }
}

bool SavePanelMemory(const std::string& extension) {
    ShowStatus(161);
    const std::uint8_t model = DestinationModel;
    std::int32_t size = 0;
    std::size_t from = 0;
    if (extension == ".LSW") {
        // This has to happen before the image is copied to the buffer below.
        if (CompsToPanel != 0 || ConvertedFromOtherMaker) WriteComposersToPanels();
        size = KnPanelFileSize(model);
    } else if (extension == ".PMT" && model == kKn5000) {
        size = Bank1Only != 0 ? kKnPmtBankBytes : kKnPmtFullBytes;
        // The 176 header bytes of the .PMT begin here; the first stored panel follows at 3824.
        from = 3648;
    }
    if (size <= 0 || PanelMemoryImage.size() < from + static_cast<std::size_t>(size)) {
        ShowStatus(-1);
        return false;
    }
    SaveBuffer.assign(PanelMemoryImage.begin() + static_cast<std::ptrdiff_t>(from),
                      PanelMemoryImage.begin() + static_cast<std::ptrdiff_t>(from) + size);
    // This byte counts the panels, 80 in the full file and 8 for one bank. It is changed in the
    // buffer alone, so the image keeps its own count.
    if (extension == ".PMT" && Bank1Only != 0) SaveBuffer[15] = 8;
    // One zero byte is added behind the content; the size passed to the writer does not include
    // it.
    SaveBuffer.resize(static_cast<std::size_t>(size) + 1, 0);
    // A partial write counts as a failure.
    const bool written = SaveMemoryToFile(CurrentFileName, size) == size;
    ShowStatus(-1);
    return written;
}

// Builds the content in a new array and leaves the image alone. With `pmt` set the model plays no
// part; without it, a model that has no panel file size yields an empty array.
KnBytes BuildEmptyKnPanelFile(std::uint8_t model, bool pmt) {
    if (pmt) {
        // The .PMT of the KN5000: every panel of the ten banks, without names.
        KnBytes file(static_cast<std::size_t>(kKnPmtFullBytes), 0);
        file[15] = 80;
        // Ten bank names of 16 blanks fill the header up to 176. Each panel's own name starts at
        // its byte 2.
        std::fill(file.begin() + 16, file.begin() + 176, ' ');
        for (int i = 0; i < 80; ++i) std::fill_n(file.begin() + 176 + 960 * i + 2, 16, ' ');
        // The file holds the image from 3648 on.
        ImageWriter w(file);
        for (int i = 0; i < 80; ++i)
            for (int j = 0; j < 5; ++j) w.Set(TrackVolumeAt(kKn5000, i, j) - 3648, kKnTemplateVolume);
        return file;
    }
    const std::int32_t size = KnPanelFileSize(model);
    KnBytes file(static_cast<std::size_t>(std::max(size, 0)), 0);
    if (size <= 0) return file;
    ImageWriter w(file);
    // The header names the stored panels; the KN5000 keeps them in the .PMT.
    w.Set(7, model == kKn1000 ? 8 : model == kKn5000 ? 0 : 24);
    // Tempo 120; the accompaniment parts on channels 11-16 and 9 (counted from 1), the
    // rhythm part on channel 10: the low four bits the loader reads.
    static constexpr std::array<std::uint8_t, 7> kChannels = {10, 11, 12, 13, 14, 15, 8};
    // The seven parts lie `step` bytes apart from `first`: for the KN1000 that is 212, 216 and so
    // on to 236, with the rhythm part at 208.
    auto channels = [&w](std::int64_t first, std::int64_t step, std::int64_t drums) {
        for (std::int64_t k = 0; k < 7; ++k) w.Set(first + step * k, kChannels[static_cast<std::size_t>(k)]);
        w.Set(drums, 9);
    };
    // The accompaniment tracks sound at a plain volume, in the global record and in every
    // stored panel, until composers are put on the panels.
    for (int r = -1; r < (model == kKn5000 ? 0 : w.Get(7)); ++r)
        for (int j = 0; j < 5; ++j) w.Set(TrackVolumeAt(model, r, j), kKnTemplateVolume);
    switch (model) {
    case kKn1000: {
        static constexpr std::array<std::uint8_t, 6> kCodes = {0, 1, 8, 9, 10, 12};
        // Record -1 is the global one at 32. It shares the layout of the stored panels, so one
        // loop fills both.
        for (int r = -1; r < 8; ++r) {
            const std::int64_t p = r < 0 ? 32 : PanelAt(model, r);
            for (int j = 0; j < 6; ++j) w.Set(p + 12 * j, kCodes[static_cast<std::size_t>(j)]);
            // Half of tempo 120, as this layout stores it.
            w.Set(p + 86, 60);
        }
        channels(212, 4, 208);
        break;
    }
    case kKn2000:
        for (int r = -1; r < 24; ++r) {
            const std::int64_t p = r < 0 ? 32 : PanelAt(model, r);
            static constexpr std::array<std::uint8_t, 23> kCodes = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                                                    12, 13, 15, 17, 19, 21, 26, 27, 28, 29, 30};
            for (int e = 0; e < 23; ++e) w.Set(p + 12 * e, kCodes[static_cast<std::size_t>(e)]), w.Set(p + 12 * e + 1, 10);
            w.Set(p + 290, 60);
        }
        channels(450, 4, 498);
        break;
    case kKn3000:
        for (int r = -1; r < 24; ++r) {
            const std::int64_t p = r < 0 ? 32 : PanelAt(model, r);
            // Byte 1 of an entry holds its length without the first two bytes, so it becomes 30 in
            // the global record and 22 in a stored one.
            const int stride = r < 0 ? 32 : 24;
            // The last of the 24 entries gets code 25; 23 and 24 are passed over.
            for (int e = 0; e < 24; ++e) w.Set(p + stride * e, e < 23 ? e : 25), w.Set(p + stride * e + 1, stride - 2);
            // Behind the entries this gives 32 + 768 + 46 = 846 for the global record and 622
            // within a stored panel, the same tempo bytes WriteComposersToPanels fills.
            w.Set(p + 24 * stride + 46, 120);
        }
        channels(143, 32, 527);
        break;
    default:
        // Only the global record is filled here, since the stored KN5000 panels belong to the .PMT
        // built above.
        w.Text(34, "", 16);
        w.Set(738, 120);
        channels(145, 26, 457);
        break;
    }
    return file;
}

}  // namespace qv
