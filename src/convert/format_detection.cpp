#include "convert/format_detection.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "common/byte_cursor.h"
#include "state/program_state.h"
#include "state/korg_state.h"
#include "state/technics_state.h"

namespace qv {

namespace {

constexpr std::size_t kHeaderTextLength = 598;

// Reads of the image at fixed offsets. A byte test past the end fails; the word and long
// readers answer 0 past the end, as the program's byte helpers do everywhere.
class ImageBytes {
public:
    explicit ImageBytes(std::span<const std::uint8_t> image) : image_(image) {}

    bool Is(std::size_t k, std::uint8_t value) const { return k < image_.size() && image_[k] == value; }

    // The byte is there and differs from the value.
    bool IsNot(std::size_t k, std::uint8_t value) const { return k < image_.size() && image_[k] != value; }

    bool IsGreater(std::size_t k, std::uint8_t value) const { return k < image_.size() && image_[k] > value; }

    // The byte is 0 or 255.
    bool IsZeroOrFull(std::size_t k) const { return k < image_.size() && image_[k] % 255 == 0; }

    // The bytes from offset k on are those of the text.
    bool Holds(std::size_t k, std::string_view text) const {
        if (k > image_.size() || text.size() > image_.size() - k) return false;
        for (std::size_t i = 0; i < text.size(); ++i)
            if (image_[k + i] != static_cast<std::uint8_t>(text[i])) return false;
        return true;
    }

    std::uint32_t WordLE(std::size_t k) const {
        if (k >= image_.size() || image_.size() - k < 2) return 0;
        return image_[k] + 256u * image_[k + 1];
    }

    // The top bit of the last byte is ignored.
    std::uint32_t LongLE(std::size_t k) const {
        if (k >= image_.size() || image_.size() - k < 4) return 0;
        return image_[k] + 256u * image_[k + 1] + 65536u * image_[k + 2] + 16777216u * (image_[k + 3] % 128u);
    }

    // The top bit of the first byte is ignored.
    std::uint32_t LongBE(std::size_t k) const {
        if (k >= image_.size() || image_.size() - k < 4) return 0;
        return 16777216u * (image_[k] % 128u) + 65536u * image_[k + 1] + 256u * image_[k + 2] + image_[k + 3];
    }

private:
    std::span<const std::uint8_t> image_;
};

// The first 598 bytes of the image as text, one character per byte, up to but not
// including the image's last byte; blanks fill the rest.
std::string HeaderText(std::span<const std::uint8_t> image) {
    std::string text(kHeaderTextLength, ' ');
    const std::size_t count = image.empty() ? 0 : std::min(image.size() - 1, kHeaderTextLength);
    for (std::size_t i = 0; i < count; ++i) text[i] = static_cast<char>(image[i]);
    return text;
}

bool TextAt(const std::string& header, std::size_t offset, std::string_view text) {
    return header.compare(offset, text.size(), text) == 0;
}

// An ordinary file named "INFO.@@P" (any letter case) lies in the folder of the current
// file: the companion file of a WX2/WX400 style.
bool FolderHoldsWxInfoFile() {
    const std::size_t slash = CurrentFileName.rfind('/');
    const std::filesystem::path folder =
        slash == std::string::npos ? std::filesystem::path(".") : std::filesystem::path(CurrentFileName.substr(0, slash + 1));
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) return false;
    for (const std::filesystem::directory_iterator end; entries != end; entries.increment(error)) {
        if (error) return false;
        std::string name = entries->path().filename().string();
        for (char& c : name)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        if (name != "INFO.@@P") continue;
        std::error_code typeError;
        if (entries->is_regular_file(typeError)) return true;
    }
    return false;
}

// Solton and Ketron pattern files ("KPAT").
// Where the pattern data of a layout starts: a time word, or the close of an empty section.
bool PatternDataAt(const ImageBytes& b, std::size_t at, std::uint8_t timeWord) {
    return b.Is(at, timeWord) || (b.Is(at, 0xFF) && b.Is(at + 1, 0xFF));
}

// Whether the sections of a directory that end at `end` end the file: the image ends there,
// or it is the head of a shorter file (zeros past its end) whose last section closes with
// 0xFF 0xFF just before them.
bool SectionsEndTheImage(std::span<const std::uint8_t> image, std::size_t end) {
    if (end == image.size()) return true;
    if (end < 2 || end > image.size() || image[end - 2] != 0xFF || image[end - 1] != 0xFF) return false;
    return std::all_of(image.begin() + static_cast<std::ptrdiff_t>(end), image.end(), [](std::uint8_t b) { return b == 0; });
}

// The sections of a Ketron directory (25 to 64) end exactly at the end of the file when the
// data starts at the offset: the directory tells the X1/X4 and XD9/XD3 layouts apart.
bool KetronSectionsEndTheFile(std::span<const std::uint8_t> image, std::size_t start) {
    const ImageBytes b(image);
    std::size_t end = start;
    for (std::size_t k = 0; k < 8; ++k) {
        const std::size_t entry = 25 + 5 * k;
        if (b.Is(entry, 0xFF) && b.Is(entry + 1, 0x80)) break;
        if (entry + 4 >= image.size()) return false;
        end += image[entry + 3] * 256u + image[entry + 4];
    }
    return SectionsEndTheImage(image, end) && PatternDataAt(b, start, 0xE0);
}

// The same for the six sections of an MS 40/50 directory (15 to 26) behind offset 103.
bool Ms50SectionsEndTheFile(std::span<const std::uint8_t> image) {
    const ImageBytes b(image);
    if (image.size() < 105 || !b.IsZeroOrFull(101) || !b.IsZeroOrFull(102)) return false;
    std::size_t end = 103;
    for (std::size_t k = 0; k < 6; ++k) end += image[15 + 2 * k] * 256u + image[16 + 2 * k];
    return SectionsEndTheImage(image, end) && PatternDataAt(b, 103, 0xC0);
}

std::uint8_t DetectPatternFile(std::span<const std::uint8_t> image) {
    const ImageBytes b(image);
    const bool x1Mark = b.IsZeroOrFull(261) && b.IsZeroOrFull(262);
    const bool xd9Mark = b.IsZeroOrFull(293) && b.IsZeroOrFull(294);
    // A file whose directory fits one layout exactly is of that layout, whatever its first
    // section holds (an empty one starts with its closing 0xFF 0xFF).
    if (x1Mark && KetronSectionsEndTheFile(image, 263)) return 25;                     // Ketron X1/X4
    if (xd9Mark && KetronSectionsEndTheFile(image, 295)) return 27;                    // Ketron XD9/XD3
    if (Ms50SectionsEndTheFile(image)) return 24;                                      // Solton MS 40 to 100
    if (x1Mark && b.Is(263, 0xE0)) return 25;
    if (xd9Mark && b.Is(295, 0xE0)) return 27;
    if (x1Mark && b.IsNot(263, 0xE0)) return 26;                                       // Ketron SD1
    if (b.Is(79, 0xF0) && b.Is(80, 0)) return 23;                                      // Solton MS 3/4/5
    if (b.IsZeroOrFull(102) && PatternDataAt(b, 103, 0xC0)) return 24;                 // Solton MS 40 to 100
    return ModelCount;
}

bool TakeVarLength(ByteCursor& in, std::uint32_t& value) {
    value = 0;
    for (int i = 0; i < 4; ++i) {
        const std::uint8_t b = in.U8();
        if (!in.Ok()) return false;
        value = (value << 7) | (b & 0x7Fu);
        if ((b & 0x80u) == 0) return true;
    }
    return false;
}

bool SpanHolds(std::span<const std::uint8_t> bytes, std::string_view text) {
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end(),
                       [](std::uint8_t b, char c) { return b == static_cast<std::uint8_t>(c); }) != bytes.end();
}

// Whether a meta event of the first track chunk holds the text. The events are walked as
// the MIDI file reader reads them; the walk stops at the end of the track, at the end of
// the chunk (its declared length, cut to the image) or at the first event it cannot read.
bool FirstTrackMetaHolds(std::span<const std::uint8_t> image, std::string_view text) {
    ByteCursor file(image);
    if (!file.Skip(4)) return false;
    const std::uint32_t headerLength = file.U32BE();
    if (!file.Ok() || !file.Skip(headerLength)) return false;
    const std::uint32_t id = file.U32BE();
    const std::uint32_t declared = file.U32BE();
    if (!file.Ok() || id != 0x4D54726Bu) return false;   // "MTrk"
    ByteCursor in = file.Sub(std::min<std::size_t>(declared, file.Left()));
    std::uint8_t running = 0;
    std::uint32_t n = 0;
    // Each pass eats at least one byte.
    while (in.Left() > 0) {
        if (!TakeVarLength(in, n)) return false;   // the delta time
        const std::uint8_t status = in.U8();
        if (!in.Ok()) return false;
        if (status == 0xFF) {
            const std::uint8_t type = in.U8();
            if (!TakeVarLength(in, n) || n > in.Left()) return false;
            if (SpanHolds(in.Bytes(n), text)) return true;
            if (type == 0x2F) return false;
        } else if (status == 0xF0 || status == 0xF7) {
            if (!TakeVarLength(in, n) || !in.Skip(n)) return false;
        } else if (status >= 0xF0) {
            // A stray one-byte event.
        } else if (status >= 0x80 || running != 0) {
            const bool hasStatus = status >= 0x80;
            if (hasStatus) running = status;
            const bool oneDataByte = (running & 0xF0) == 0xC0 || (running & 0xF0) == 0xD0;
            if (!in.Skip((oneDataByte ? 1u : 2u) - (hasStatus ? 0u : 1u))) return false;
        }
        // A data byte before any status is a one-byte event too.
    }
    return false;
}

// Standard MIDI Files ("MThd"): what the user chose as the source decides.
std::uint8_t DetectMidiFile(std::span<const std::uint8_t> image, const std::string& header) {
    if (SourceModel == 33) {
        // Yamaha SFF: the text "SFF" starts at one of the offsets 15 to 248, or, behind a
        // long set-up, in a meta event (the "SFF1" or "SFF2" marker) further into the
        // first track.
        for (std::size_t offset = 15; offset <= 248; ++offset)
            if (TextAt(header, offset, "SFF")) return 33;
        if (FirstTrackMetaHolds(image, "SFF")) return 33;
        return ModelCount;
    }
    if (SourceModel == 30) return 30;
    return 28;
}

}  // namespace

std::uint8_t DetectFileFormat(std::span<const std::uint8_t> image) {
    KnMkaFile = false;
    KnMkbFile = false;
    KorgMFile = kFalse;

    const ImageBytes b(image);
    const std::string header = HeaderText(image);

    if (TextAt(header, 535, "333") && TextAt(header, 538, "DDD") && TextAt(header, 541, "UUU"))
        return 37;                                                                   // Kawai Z 1000
    if (b.Holds(0, "NCP")) return 38;                                                // Kawai CP piano
    if (b.Is(0, 'K') && b.Is(1, 0) && b.Is(2, '8')) return 0;                        // Technics KN800
    if (b.LongLE(0) == 0 && SourceModel == 0) return 0;
    if (b.Holds(0, "RB3")) return 0;
    if (FolderHoldsWxInfoFile()) return 15;                                          // Generalmusic WX2/WX400
    if (b.Is(0, 'E') && b.Is(1, 0) && b.Is(2, 'K')) return 1;                        // Technics KN1000
    if (b.Holds(0, "K75")) return 1;
    if (b.Is(0, 'F') && b.Is(1, 0) && b.Is(2, 'K')) return 2;                        // Technics KN2000
    if (b.Is(0, 'G') && b.Is(1, 0) && b.Is(2, 'A')) return 2;
    if (b.Holds(0, "MKA")) {
        KnMkaFile = true;
        return 2;
    }
    if (b.Holds(0, "MKB")) {
        KnMkbFile = true;
        return 2;
    }
    if (b.Is(0, 'G') && b.Is(1, 0) && b.Is(2, 'K')) return 3;                        // Technics KN3000
    if (b.Holds(0, "LKE")) return 4;                                                 // Technics KN1500
    if (b.Is(0, 'H') && b.Is(1, 0) && b.Is(2, 'K')) return 5;                        // Technics KN5000
    if (TextAt(header, 0, "KORG9") || TextAt(header, 0, "KORG5") || TextAt(header, 0, "KORGH") ||
        TextAt(header, 0, "KORG<"))
        return 11;                                                                   // Korg i1-i5
    if (TextAt(header, 0, "KORGI")) return 12;                                       // Korg i30-i50
    if (TextAt(header, 23, "KORF")) return 13;                                       // Korg PA-80/60
    if (TextAt(header, 0, "KORGM")) {
        KorgMFile = kTrue;
        return 12;
    }
    if (b.Holds(0, "EV")) {                                                          // Roland E series
        const bool e600 = TextAt(header, 10, "MSA") || TextAt(header, 10, "500") || b.WordLE(18) == 0;
        return e600 ? 7 : 6;
    }
    if (b.Holds(0, "G8")) return 8;                                                  // Roland G-800/600
    if (b.Is(0, 0) && b.Is(1, 1) && b.Is(130, 0x80)) return 9;                       // Roland G-1000/EM-2000
    if ((b.Is(0, 3) || b.Is(0, 4)) && b.Is(1, 1) && b.Is(2, 1)) return 14;           // GEM WS2/WS400
    if (b.Holds(24, "\x05\x06\x07\x08\x09\x0A")) return 21;                          // Wersi Pegasus2 and +
    if (b.Is(4, 0xB0) && b.Is(5, 0x09)) return 22;                                   // Wersi Open Art System
    if (b.WordLE(4) != 0 && b.LongLE(0) == 0 && SourceModel == 20) return 20;        // Wersi Pegasus
    if (b.Is(0, 2) && b.Is(1, 0) && b.WordLE(2) == 0 && SourceModel == 20) return 20;
    if (b.LongBE(0) == 0x03080103u) return 16;                                       // Generalmusic WK2/3
    if (b.Is(0, 3) && b.Is(1, 9) && (b.Is(4, 4) || b.Is(4, 6))) return 18;           // Generalmusic WK6/8
    if (b.Is(0, 3) && b.Is(1, 6) && b.Is(4, 4)) return 17;                           // Generalmusic WK4
    if (b.Is(0, 3) && b.Is(1, 0x0C) && b.Is(4, 8)) return 19;                        // Generalmusic Genesys
    if (TextAt(header, 0, "KPAT")) return DetectPatternFile(image);
    if (TextAt(header, 0, "MThd")) return DetectMidiFile(image, header);
    if (b.LongLE(0) == 0 && b.Is(4, 0)) return 29;                                   // KRO Velomarchetta
    if (b.IsGreater(16, 10) && b.Is(17, 0) && b.Is(19, 0))                          // Steinberg
        return SourceModel == 31 ? 31 : 32;
    return ModelCount;
}

}  // namespace qv
