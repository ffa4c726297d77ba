// Reading a panel memory file (.LSW, and the KN5000's .PMT) into the image of the destination
// model: a file of the destination's own model is copied, any other is converted record by
// record, one model step at a time.
#include <algorithm>
#include <string>

#include "common/bytes.h"
#include "common/file_io.h"
#include "common/message_box.h"
#include "common/paths.h"
#include "common/status_line.h"
#include "common/strings.h"
#include "makers/technics/kn_panel.h"
#include "makers/technics/technics.h"
#include "model/track_channels.h"
#include "state/program_state.h"

namespace qv {

// LoadPanelMemory checks the extension, destination and size, then hands the bytes in FileBuffer
// to the loader for the file's model. The loaders share three buffers: PanelMemoryImage, reached
// through I(), holds source data and the final result; KnPanelWorkBuffer (W) starts as a copy of
// the destination's image and collects converted records; KnRecordBuffer holds an intermediate
// step. Conversion moves between neighbouring layouts, in the order KN1000, KN2000, KN3000, KN5000
// or the reverse. A .PMT with a .LSW beside it has to be loaded before that .LSW, because its
// panels wait in the image until the .LSW load converts them.
KnBytes KnPanelWorkBuffer;
KnBytes Kn2000GlobalCopy;
// Lies just past the room for 80 stored KN5000 panels: 3824 + 80 * 960 = 80624. Loads for a KN1000
// keep the file's unconverted global block here.
std::int32_t KnSourceCopyOffset = 80624;
std::array<std::uint8_t, 9> KnSavedGlobalBytes{};
std::uint8_t KnGlobalTypeBits = 0;
std::array<std::uint8_t, 2> KnCarriedPanelCodes{};

namespace {

constexpr std::int32_t kWorkBytes = 28912;      // 26864 of the image, 2048 more for a KN1000
// Has to hold a KN3000 image with eight stored panels, which LoadOlderPanels builds in a buffer of
// this size: 1664 + 8 * 768 = 7808.
constexpr std::int32_t kRecordBytes = 8192;
constexpr std::int32_t kGlobalCopyBytes = 1280;
// Unconverted stored panels are kept from here for a KN1000. The global copy at 80624 can be 3648
// bytes long, and 80624 + 3648 = 84272, so the two areas touch without overlapping.
constexpr std::int32_t kPanelCopyOffset = 84272;

KnBytes& I() { return PanelMemoryImage; }

// Keeps each offset next to its buffer; CopyBytes takes the length first and both offsets last, so
// the arguments change order here.
void Copy(const KnBytes& from, std::int64_t at, KnBytes& to, std::int64_t into, std::int64_t n) {
    CopyBytes(from, to, n, at, into);
}

// The smallest and largest .LSW of a file model, and where its stored panels lie.
struct LswShape {
    std::int32_t least;
    std::int32_t most;
    std::int32_t panelsAt;
    std::int32_t panelBytes;
};

// The largest size can exceed the last panel: 24 KN2000 panels end at 1088 + 24 * 336 = 9152,
// while 9216 is accepted. The default row serves the KN5000, whose .LSW holds no stored panels.
// Its panelBytes is 0, so it must not reach a loader that divides by it.
LswShape LswShapeOf(std::uint8_t fileModel) {
    switch (fileModel) {
    case kKn800: return {384, 384 + 8 * 128, 384, 128};
    case kKn1000: return {416, 2048, 416, 128};
    case kKn2000:
        return KnMkbFile ? LswShape{1248, 1248 + 24 * 464, 1248, 464} : LswShape{1088, 9216, 1088, 336};
    case kKn3000:
    case kKn1500: return {1664, 23552, 1664, 768};
    default: return {1088, 3648, 0, 0};
    }
}

std::string Tail(const std::string& text, std::size_t n) { return text.size() <= n ? text : text.substr(text.size() - n); }

// Cut to six characters so that the 16-byte names built from it keep room for the model tag.
std::string SetName() { return Tail(StyleSlotNames.empty() ? std::string() : StyleSlotNames[0], 6); }

// Characters that fall outside the buffer are dropped one by one; the buffer is not enlarged, and
// no terminator is written.
void WriteText(KnBytes& to, std::int64_t at, const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::int64_t p = at + static_cast<std::int64_t>(i);
        if (p >= 0 && p < static_cast<std::int64_t>(to.size())) to[static_cast<std::size_t>(p)] = static_cast<std::uint8_t>(text[i]);
    }
}

std::string ModelTag(std::uint8_t fileModel) {
    // Indexed by the model number, so the order must follow the values of the model constants.
    // Each tag is eight characters, which with six of the set name and two blanks fills a 16-byte
    // name.
    static const char* const kTags[] = {" KN800  ", " KN1000 ", " KN2000 ", " KN3000 ", " KN1500 "};
    return fileModel < 5 ? kTags[fileModel] : std::string();
}

// F1: the current panel's name in W.
void NameCurrentPanel(std::uint8_t fileModel) { WriteText(KnPanelWorkBuffer, 34, ModelTag(fileModel) + SetName() + "  "); }

// F2: the name of stored panel n in W.
void NamePanel(std::uint8_t fileModel, int n) {
    // The first two characters of the file name are left out of the panel name; a name of two
    // characters or fewer gives an empty stem.
    std::string stem = TrimBlanks(GetFileName(CurrentFileName, true));
    stem = stem.size() > 2 ? stem.substr(2) : std::string();
    std::string number;
    // Stored panels are numbered the way the source model groups them: straight through for the
    // oldest two, in fives for the KN1500, in eights otherwise. Panel n = 9 becomes 10, 2-5 or
    // 2-2.
    if (fileModel <= kKn1000) number = std::to_string(n + 1);
    else if (fileModel == kKn1500) number = std::to_string(n / 5 + 1) + "-" + std::to_string(n % 5 + 1);
    else number = std::to_string(n / 8 + 1) + "-" + std::to_string(n % 8 + 1);
    // Padding before the cut makes the name exactly 16 characters, so it overwrites whatever name
    // W had there. A 12-character stem still leaves room for a number such as " 2-2".
    const std::string name = (stem.substr(0, 16) + " " + number + std::string(16, ' ')).substr(0, 16);
    // A stored panel starts at 3824 + 960 * n and its name two bytes in. The converters get 3844 +
    // 960 * n, 18 bytes after the name, just as the current panel has its name at 34 and its data
    // at 52.
    WriteText(KnPanelWorkBuffer, 3826 + 960 * static_cast<std::int64_t>(n), name);
}

// F3: the bank names in W.
void NameBanks(std::uint8_t fileModel) {
    const std::string s = SetName();
    if (fileModel <= kKn1000) {
        WriteText(KnPanelWorkBuffer, 3664, ModelTag(fileModel) + s + "  ");
        // Sources without banks give the first bank a name and blank the other nine. Ten names of
        // 16 bytes run from 3664 to 3824, right up to the first stored panel.
        for (int k = 1; k < 10; ++k) WriteText(KnPanelWorkBuffer, 3664 + 16 * k, std::string(16, ' '));
        return;
    }
    const int banks = fileModel == kKn1500 ? 2 : 3;
    const std::string model = fileModel == kKn2000 ? "KN2000 " : fileModel == kKn1500 ? "KN1500 " : "KN3000 ";
    for (int k = 0; k < banks; ++k) {
        std::string name = (model + s + std::string(16, ' ')).substr(0, 16);
        // The model takes seven characters and the set name at most six, so index 14 is still
        // padding: "ABC123" in the second bank gives "KN2000 ABC123 2 ".
        name[14] = static_cast<char>('1' + k);
        WriteText(KnPanelWorkBuffer, 3664 + 16 * k, name);
    }
}

// G: the destination's tempo and the Technics track channels from the image.
void ReadTempoAndChannels(std::uint8_t d) {
    const KnBytes& im = I();
    // Covers every fixed index used below, the highest being 847.
    if (im.size() < 1024) return;
    auto channels = [&im](std::size_t first, std::size_t step, std::size_t drums) {
        // Seven channels go to roles 3 to 9 and the drum channel to role 15. The mask keeps the
        // low four bits, so each result lies between 0 and 15.
        for (std::size_t k = 0; k < 7; ++k) TrackRoleChannels[3 + k] = im[first + step * k] & 15;
        TrackRoleChannels[15] = im[drums] & 15;
    };
    switch (d) {
    case kKn1000:
        // One byte at half resolution, so a KN1000 tempo is always even: 60 gives 120.
        DestinationTempo = static_cast<std::int16_t>(2 * im[118]);
        channels(212, 4, 208);
        break;
    case kKn2000:
        // The second byte adds the odd step: 60 and 1 give 121.
        DestinationTempo = static_cast<std::int16_t>(2 * im[322] + im[323]);
        channels(450, 4, 498);
        break;
    case kKn3000:
        // High and low parts in base 128: a high byte of 1 and a low byte of 2 give 130.
        DestinationTempo = static_cast<std::int16_t>(128 * im[847] + im[846]);
        channels(143, 32, 527);
        break;
    case kKn5000:
        DestinationTempo = static_cast<std::int16_t>(128 * im[739] + im[738]);
        channels(145, 26, 457);
        break;
    default: break;
    }
}

// Returns false so that a caller can report the reason and leave in one statement.
bool Refuse(const std::string& why) {
    RefuseDamagedKnFile(why);
    ShowStatus(-1);
    return false;
}

// The panels the loops convert: what the header names, what the file holds, and what the
// destination has room for (a KN1000 keeps eight).
int PanelsToConvert(int named, int inFile, std::uint8_t d) {
    // The smallest of the three limits wins: a header naming 24 panels in a file that holds 10
    // gives 10, or 8 for a KN1000. A negative count from a short file or header becomes 0, so the
    // loops do not run.
    int n = std::min(named, inFile);
    n = std::min(n, d == kKn1000 ? 8 : 24);
    return std::max(n, 0);
}

// Does nothing for other file models, which lets the KN3000 loader call it on each block without
// testing the model itself.
void AdaptKn1500(std::int32_t at) {
    if (FileModel == kKn1500) AdaptKn1500ParamBlock(I(), at);
}

// E: the stored panels of a .PMT read before, for an older destination.
void ConvertPmtPanels(std::uint8_t d, int count) {
    KnBytes& w = KnPanelWorkBuffer;
    KnBytes& r = KnRecordBuffer;
    KnBytes l(kRecordBytes + 1, 0);
    for (int n = 0; n < count; ++n) {
        // Declared inside the loop so that each panel starts again from 24, whatever a converter
        // did with it for the panel before.
        std::uint8_t stride = 24;
        const std::int32_t at = 3844 + 960 * n;
        if (d == kKn1000) {
            // The untouched KN5000 panel is set aside before it is converted.
            Copy(I(), 3824 + 960 * n, I(), kPanelCopyOffset + 960 * n, 960);
            ConvertKn5000PanelToKn3000(I(), at, l, 32, stride);
            ConvertKn3000PanelToKn2000(l, 32, w, 1088 + 336 * n, stride);
            Copy(w, 1088 + 336 * n, r, 0, 336);
            // W holds the KN1000's own image from 26864, so its stored panels begin at 26864 + 416
            // = 27280. Putting panel n back first gives the conversion the destination's own
            // record to work on. The eight results end at 1440, well below the source panels at
            // 3824, so writing into the image is harmless here.
            Copy(w, 27280 + 128 * n, I(), 416 + 128 * n, 128);
            ConvertKn2000PanelToKn1000(r, I(), n);
        } else if (d == kKn2000) {
            ConvertKn5000PanelToKn3000(I(), at, l, 32, stride);
            ConvertKn3000PanelToKn2000(l, 32, w, 1088 + 336 * n, stride);
        } else if (d == kKn3000) {
            ConvertKn5000PanelToKn3000(I(), at, w, 1664 + 768 * n, stride);
        }
    }
    // The converted panels are gathered in W because their places in the image overlap KN5000
    // panels still to be read: 24 KN2000 panels cover 1088 to 9152, while the sources start at
    // 3824. The image is replaced once the loop is done.
    if (d == kKn2000) Copy(w, 0, I(), 0, 9216);
    if (d == kKn3000) Copy(w, 0, I(), 0, 23552);
}

void LoadOlderPanels(std::uint8_t d, const LswShape& shape) {
    KnBytes& f = FileBuffer;
    KnBytes& w = KnPanelWorkBuffer;
    KnBytes& r = KnRecordBuffer;
    const bool kn800 = FileModel == kKn800;
    // The header's count is not used for these models: up to eight panels are read, fewer if the
    // file ends early, and KnPanelCount is set to 8 either way.
    const int panels = PanelsToConvert(8, (FileSize - shape.panelsAt) / 128, kKn1000);
    KnPanelCount = 8;
    Copy(f, 32, I(), 32, 352);
    auto p = [&shape](int n) { return shape.panelsAt + 128 * n; };
    KnBytes l(kRecordBytes + 1, 0);
    std::int32_t s = 32;
    std::uint8_t current = 32;
    switch (d) {
    case kKn1000:
        if (kn800) {
            // The KN800 settings move to the record buffer and the KN1000's own bytes return to
            // the image, so the adaptation works over a valid KN1000 block. The index -1 stands
            // for the current panel, 0 and up for a stored one.
            Copy(I(), 32, r, 0, 352);
            Copy(w, 32, I(), 32, 384);
            ConvertKn800PanelGlobalsToKn1000(r);
            AdaptKn800PanelToKn1000(r, -1);
        }
        KnPitchBendRange = I()[262];
        for (int n = 0; n < panels; ++n) {
            Copy(f, p(n), I(), 416 + 128 * n, 128);
            // A KN1000 panel is already in the destination's layout and is finished after the
            // copy.
            if (!kn800) continue;
            Copy(I(), 416 + 128 * n, r, 0, 128);
            Copy(w, 416 + 128 * n, I(), 416 + 128 * n, 128);
            AdaptKn800PanelToKn1000(r, n);
        }
        return;
    case kKn2000:
        ConvertKn1000PanelGlobalsToKn2000(I(), 32, w, 32);
        ConvertKn1000PanelToKn2000(I(), 32, w, 32);
        for (int n = 0; n < panels; ++n) {
            // The 128-byte source record is placed at the start of the 336-byte slot it will have
            // in the KN2000 layout, and its converted form goes to the same offset in W.
            Copy(f, p(n), I(), 1088 + 336 * n, 128);
            ConvertKn1000PanelToKn2000(I(), 1088 + 336 * n, w, 1088 + 336 * n);
        }
        Copy(w, 0, I(), 0, 23552);
        return;
    default: break;
    }
    // KN3000 and KN5000: through the KN2000 layout in the image.
    ConvertKn1000PanelGlobalsToKn2000(I(), 32, I(), 32);
    ConvertKn1000PanelToKn2000(I(), 32, I(), 32);
    // Taken while the image still holds the settings in KN2000 layout; further down W is copied
    // over the image and they are gone.
    Copy(I(), 32, Kn2000GlobalCopy, 0, kGlobalCopyBytes);
    if (d == kKn3000) {
        ConvertKn2000PanelGlobalsToKn3000(I(), s, w, 32, true);
        // Set back so that the panel conversion starts at 32 again, whatever the globals
        // conversion left in s.
        s = 32;
        ConvertKn2000PanelToKn3000(I(), s, w, 32, current);
    } else {
        ConvertKn2000PanelGlobalsToKn3000(I(), s, l, 32, true);
        s = 32;
        ConvertKn2000PanelToKn3000(I(), s, l, 32, current);
        ConvertKn3000PanelGlobalsToKn5000(l, 32, w, 52, true);
        ConvertKn3000PanelToKn5000(l, 32, w, 52, current);
        NameCurrentPanel(FileModel);
    }
    for (int n = 0; n < panels; ++n) {
        std::uint8_t stride = 24;
        std::int32_t at = 1088 + 336 * n;
        Copy(f, p(n), I(), at, 128);
        // Converted in place. The slots are 336 bytes apart, so a record growing from 128 bytes
        // does not run into the next one.
        ConvertKn1000PanelToKn2000(I(), at, I(), at);
        if (d == kKn3000) {
            ConvertKn2000PanelToKn3000(I(), at, w, 1664 + 768 * n, stride);
        } else {
            ConvertKn2000PanelToKn3000(I(), at, l, 1664 + 768 * n, stride);
            ConvertKn3000PanelToKn5000(l, 1664 + 768 * n, w, 3844 + 960 * n, stride);
            NamePanel(FileModel, n);
        }
    }
    if (d == kKn5000) {
        NameBanks(FileModel);
        // Ends after the eighth stored panel, 3824 + 8 * 960 = 11504; what the image holds beyond
        // that stays as it was.
        Copy(w, 0, I(), 0, 11504);
    } else {
        Copy(w, 0, I(), 0, 23552);
    }
}

void LoadKn2000Panels(std::uint8_t d, const LswShape& shape) {
    KnBytes& f = FileBuffer;
    KnBytes& w = KnPanelWorkBuffer;
    KnBytes& r = KnRecordBuffer;
    const int panels = PanelsToConvert(KnPanelCount, (FileSize - shape.panelsAt) / shape.panelBytes, d);
    switch (d) {
    case kKn2000:
        // Source and destination share a layout, so everything after the 32 header bytes is taken
        // over as it is, stored panels included.
        Copy(f, 32, I(), 32, FileSize - 32);
        Copy(I(), 32, Kn2000GlobalCopy, 0, 1210);
        return;
    case kKn1000: {
        // The older destination reads the ordinary KN2000 sizes.
        const int plain = PanelsToConvert(KnPanelCount, (FileSize - 1088) / 336, d);
        Copy(f, 32, r, 0, 1056);
        // Leaves the unconverted settings at KnSourceCopyOffset. The file is not copied to offset
        // 32 here, so the image still holds the KN1000's own block when the conversion writes to
        // it.
        Copy(r, 0, I(), KnSourceCopyOffset, 1056);
        ConvertKn2000PanelGlobalsToKn1000(r, I());
        ConvertKn2000PanelToKn1000(r, I(), -1);
        for (int n = 0; n < plain; ++n) {
            Copy(f, 1088 + 336 * n, r, 0, 336);
            Copy(r, 0, I(), kPanelCopyOffset + 336 * n, 336);
            ConvertKn2000PanelToKn1000(r, I(), n);
        }
        return;
    }
    default: break;
    }
    // Length of the global block, 1056 bytes for the ordinary file and 1216 for the KnMkbFile one.
    // Adding the 32 header bytes gives the start of the stored panels again.
    const std::int32_t g = shape.panelsAt - 32;
    Copy(f, 32, I(), 32, g + static_cast<std::int64_t>(panels) * shape.panelBytes);
    Copy(I(), 32, Kn2000GlobalCopy, 0, 1210);
    std::int32_t s = 32;
    std::uint8_t current = 32;
    // A KN3000 result can go straight into W. For a KN5000 it is one step short, so it goes to the
    // record buffer and is converted from there.
    KnBytes& to = d == kKn3000 ? w : r;
    if (d == kKn5000) Copy(w, 0, r, 0, 1664);
    ConvertKn2000PanelGlobalsToKn3000(I(), s, to, 32, true);
    s = 32;
    ConvertKn2000PanelToKn3000(I(), s, to, 32, current);
    if (d == kKn5000) {
        ConvertKn3000PanelGlobalsToKn5000(r, 32, w, 52, true);
        ConvertKn3000PanelToKn5000(r, 32, w, 52, current);
        NameCurrentPanel(FileModel);
    }
    for (int n = 0; n < panels; ++n) {
        std::uint8_t stride = 24;
        // Each source panel is read from its place in the image, which is possible because results
        // go to W and the image is not overwritten until the loop ends.
        std::int32_t q = 32 + g + shape.panelBytes * n;
        if (d == kKn3000) {
            ConvertKn2000PanelToKn3000(I(), q, w, 1664 + 768 * n, stride);
        } else {
            ConvertKn2000PanelToKn3000(I(), q, r, 0, stride);
            ConvertKn3000PanelToKn5000(r, 0, w, 3844 + 960 * n, stride);
            NamePanel(FileModel, n);
        }
    }
    if (d == kKn3000) {
        Copy(w, 0, I(), 0, 23552);
    } else {
        NameBanks(FileModel);
        // Covers the header, the settings, the bank names and 24 stored panels: 3824 + 24 * 960 =
        // 26864.
        Copy(w, 0, I(), 0, 26864);
    }
}

void LoadKn3000Panels(std::uint8_t d, const LswShape& shape) {
    KnBytes& f = FileBuffer;
    KnBytes& w = KnPanelWorkBuffer;
    KnBytes& r = KnRecordBuffer;
    const int panels = PanelsToConvert(KnPanelCount, (FileSize - shape.panelsAt) / shape.panelBytes, d);
    std::uint8_t current = 32;
    if (d == kKn3000) {
        if (FileModel == kKn1500) {
            // At most ten KN1500 panels are taken: 32 + 9312 = 9344 = 1664 + 10 * 768. The loop
            // below has the same limit of ten, so it adapts no block beyond those copied.
            Copy(f, 32, I(), 32, std::min<std::int64_t>(9312, FileSize - 32));
            AdaptKn1500(876);
            // The block to adapt lies 647 bytes into a stored panel, and 1664 + 647 = 2311 for the
            // first.
            for (int n = 0; n < std::min(panels, 10); ++n) AdaptKn1500(2311 + 768 * n);
        } else {
            Copy(f, 32, I(), 32, FileSize - 32);
        }
        return;
    }
    Copy(f, 32, I(), 32, 1632);
    AdaptKn1500(876);
    if (d == kKn1000) {
        // Made after the KN1500 adaptation, so the kept copy is in KN3000 form for both source
        // models.
        Copy(I(), 32, I(), KnSourceCopyOffset, 1632);
        ConvertKn3000PanelGlobalsToKn2000(I(), 32, w, 32, true);
        ConvertKn3000PanelToKn2000(I(), 32, w, 32, current);
        // The KN2000 form has to leave W for the record buffer because the last step writes into
        // the image, which first gets the KN1000's own bytes back.
        Copy(w, 32, r, 0, 1056);
        Copy(w, 26864, I(), 0, 416);
        // The destination's own stored panels back where the file's global block lay.
        Copy(w, 27280, I(), 416, 1632);
        ConvertKn2000PanelGlobalsToKn1000(r, I());
        ConvertKn2000PanelToKn1000(r, I(), -1);
        for (int n = 0; n < panels; ++n) {
            std::uint8_t stride = 24;
            const std::int32_t at = 1664 + 768 * n;
            // Source panels are placed from 1664 on, above the eight KN1000 records that end at
            // 416 + 8 * 128 = 1440, so source and result do not collide in the image.
            Copy(f, at, I(), at, 768);
            AdaptKn1500(at + 647);
            Copy(I(), at, I(), kPanelCopyOffset + 768 * n, 768);
            ConvertKn3000PanelToKn2000(I(), at, w, 1088 + 336 * n, stride);
            Copy(w, 1088 + 336 * n, r, 0, 336);
            Copy(w, 27280 + 128 * (n % 8), I(), 416 + 128 * n, 128);
            ConvertKn2000PanelToKn1000(r, I(), n);
        }
        return;
    }
    if (d == kKn2000) {
        ConvertKn3000PanelGlobalsToKn2000(I(), 32, w, 32, true);
        ConvertKn3000PanelToKn2000(I(), 32, w, 32, current);
    } else {
        ConvertKn3000PanelGlobalsToKn5000(I(), 32, w, 52, true);
        ConvertKn3000PanelToKn5000(I(), 32, w, 52, current);
        NameCurrentPanel(FileModel);
    }
    for (int n = 0; n < panels; ++n) {
        std::uint8_t stride = 24;
        // One slot at 1664 serves for all the panels in turn. Each is converted into W before the
        // next overwrites it, and the closing copy replaces the slot as well.
        Copy(f, 1664 + 768 * n, I(), 1664, 768);
        AdaptKn1500(2311);
        if (d == kKn2000) {
            ConvertKn3000PanelToKn2000(I(), 1664, w, 1088 + 336 * n, stride);
        } else {
            ConvertKn3000PanelToKn5000(I(), 1664, w, 3844 + 960 * n, stride);
            NamePanel(FileModel, n);
        }
    }
    if (d == kKn2000) {
        Copy(w, 0, I(), 0, 9216);
    } else {
        NameBanks(FileModel);
        Copy(w, 0, I(), 0, 26864);
    }
}

void LoadKn5000Globals(std::uint8_t d) {
    KnBytes& w = KnPanelWorkBuffer;
    KnBytes& r = KnRecordBuffer;
    // A KN5000 .LSW ends at 3648 at the latest, so this copy stops short of the bank names at 3664
    // and the stored panels at 3824. Panels from a .PMT read before therefore survive it.
    Copy(FileBuffer, 32, I(), 32, FileSize - 32);
    if (d == kKn5000) return;
    std::uint8_t current = 32;
    KnBytes l(kRecordBytes + 1, 0);
    if (d == kKn3000) {
        ConvertKn5000PanelGlobalsToKn3000(I(), 52, w, 32, true);
        ConvertKn5000PanelToKn3000(I(), 52, w, 32, current);
    } else {
        // Has to come before the KN1000's own bytes are put back below, since they overwrite the
        // start of the file's settings in the image.
        if (d == kKn1000) Copy(I(), 32, I(), KnSourceCopyOffset, 3648);
        ConvertKn5000PanelGlobalsToKn3000(I(), 52, l, 32, true);
        ConvertKn5000PanelToKn3000(I(), 52, l, 32, current);
        ConvertKn3000PanelGlobalsToKn2000(l, 32, w, 32, true);
        ConvertKn3000PanelToKn2000(l, 32, w, 32, current);
        if (d == kKn1000) {
            Copy(w, 32, r, 0, 1056);
            // Restores the KN1000's own 2048 bytes in two parts, 416 and 1632, as the base for the
            // last conversion step.
            Copy(w, 26864, I(), 0, 416);
            Copy(w, 27280, I(), 416, 1632);
            ConvertKn2000PanelGlobalsToKn1000(r, I());
            ConvertKn2000PanelToKn1000(r, I(), -1);
        }
    }
    if (KnPmtLoaded != 0) {
        // The panels lie in the image from the earlier .PMT load, which set KnPanelCount. They are
        // converted after the settings, so one copy of W brings both into the image.
        ConvertPmtPanels(d, PanelsToConvert(KnPanelCount, 80, d));
        return;
    }
    // Without a .PMT the stored panels keep what the image held: the file's bytes that were
    // copied over them go again.
    if (d == kKn2000) Copy(w, 0, I(), 0, 9216);
    if (d == kKn3000) Copy(w, 0, I(), 0, 23552);
}

bool LoadPmt(bool templateMode, std::uint8_t d) {
    KnBytes& f = FileBuffer;
    // 176 bytes are the 16-byte header and ten bank names of 16 bytes, the least a file without
    // panels can have.
    if (FileSize < 176) return Refuse("the panel memory file is too short.");
    if (FileSize > kKnPmtFullBytes) return Refuse("the panel memory file is longer than any panel memory.");
    KnPmtLoaded = kTrue;
    Copy(f, 0, templateMode ? I() : KnRecordBuffer, templateMode ? 3648 : 0, 16);
    // The header's count is limited to the 80 panels there is room for and to the whole records
    // present: a file of 23216 bytes holds (23216 - 176) / 960 = 24, even if its header says 80. A
    // cut-off last record is ignored.
    KnPanelCount = static_cast<std::uint8_t>(std::min<int>({f[15], 80, (FileSize - 176) / 960}));
    // Names are copied for full banks of eight: 24 panels bring three names, 12 panels bring one.
    Copy(f, 16, I(), 3664, (KnPanelCount / 8) * 16);
    Copy(f, 176, I(), 3824, static_cast<std::int64_t>(KnPanelCount) * 960);
    std::string lsw = CurrentFileName.size() >= 4 ? CurrentFileName.substr(0, CurrentFileName.size() - 4) : std::string();
    const std::string folder = GetFolder(lsw);
    const bool lswThere = !FindFileNoCase(folder.empty() ? "." : folder, GetFileName(lsw) + ".LSW").empty();
    // With a matching .LSW the panels stay unconverted in the image for LoadKn5000Globals to pick
    // up. A KN5000 destination needs no conversion at all.
    if (lswThere || d == kKn5000) return true;
    // LoadPanelMemory branches off to this function before it fills W, so the copy of the
    // destination's image is made here.
    Copy(I(), 0, KnPanelWorkBuffer, 0, 26864);
    if (d == kKn1000) Copy(I(), 0, KnPanelWorkBuffer, 26864, 2048);
    ConvertPmtPanels(d, PanelsToConvert(KnPanelCount, 80, d));
    ReadTempoAndChannels(d);
    return true;
}

}  // namespace

// These equal the largest .LSW sizes accepted for the same models, with the ordinary KN2000 size.
// Models that are not listed give 0.
std::int32_t KnPanelFileSize(std::uint8_t model) {
    switch (model) {
    case kKn1000: return 2048;
    case kKn2000: return 9216;
    case kKn3000: return 23552;
    case kKn5000: return 3648;
    default: return 0;
    }
}

bool LoadPanelMemory(const std::string& extension) {
    const std::string kind = UpperAscii(TrimBlanks(extension));
    // Other extensions count as success and leave the image and buffers unchanged.
    if (kind != ".LSW" && kind != ".PMT") return true;
    const bool templateMode = TemplateLoad != 0;
    const std::uint8_t d = DestinationModel;
    // The image must reach past the kept copies of 80 KN5000 panels, 84272 + 80 * 960 = 161072
    // bytes, because the loaders write at those fixed offsets.
    if (!IsKnDestination(d) || !IsKnModel(FileModel) || I().size() <= static_cast<std::size_t>(kPanelCopyOffset + 80 * 960))
        return Refuse("the panel memory has no destination.");
    ShowStatus(132);
    KnSourceCopyOffset = 80624;
    Kn2000GlobalCopy.assign(kGlobalCopyBytes + 1, 0);
    KnPanelWorkBuffer.resize(kWorkBytes + 1, 0);
    KnRecordBuffer.resize(kRecordBytes + 1, 0);
    // FileSize drives the loaders' lengths and panel counts, so it must not claim more bytes than
    // the buffer holds.
    if (FileBuffer.size() < static_cast<std::size_t>(FileSize) || FileSize < 0) return Refuse("the file was not read.");
    if (kind == ".PMT") return LoadPmt(templateMode, d);

    const LswShape shape = LswShapeOf(FileModel);
    if (FileSize < shape.least) return Refuse("the panel memory file is too short for its model.");
    if (FileSize > shape.most) return Refuse("the panel memory file is longer than its model's panel memory.");
    if (templateMode) {
        Copy(FileBuffer, 0, I(), 0, 32);
        KnPanelCount = d == kKn5000 ? 0 : I()[7];
    } else {
        Copy(FileBuffer, 0, KnRecordBuffer, 0, 32);
        // A KN5000 .LSW leaves the count alone, since the one from a .PMT read before is still
        // needed for its panels.
        if (FileModel != kKn5000) KnPanelCount = KnRecordBuffer[7];
        // Has to happen before a loader writes file data to the image. What the file does not
        // supply then keeps the destination's values when W is copied back.
        Copy(I(), 0, KnPanelWorkBuffer, 0, 26864);
        if (d == kKn1000) Copy(I(), 0, KnPanelWorkBuffer, 26864, 2048);
    }
    switch (FileModel) {
    case kKn800:
    case kKn1000: LoadOlderPanels(d, shape); break;
    case kKn2000: LoadKn2000Panels(d, shape); break;
    case kKn3000:
    case kKn1500: LoadKn3000Panels(d, shape); break;
    default: LoadKn5000Globals(d); break;
    }
    // Comes last because it reads the offsets of the destination's layout, which the image has
    // once the loader is done.
    ReadTempoAndChannels(d);
    return true;
}

}  // namespace qv
