// The decisions of the four-to-two variation assignment dialog: its rows and choices,
// colours and caption, and what a play button or a play key does.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qv {

struct VariationChoice {
    std::string text;     // the four-variation part name
    std::uint8_t part;    // its part number (the entry's item data)
};

inline constexpr int kVariationRows = 10;

// The choices of a row (0 to 9); empty for another row.
const std::vector<VariationChoice>& VariationChoices(int row);
// The row's two-variation part name.
std::string VariationRowName(int row);
// The back colour of the row's part kind (0x00BBGGRR).
std::uint32_t VariationRowColour(int row);
// The text colour of the row's two-variation part name (0x00BBGGRR): white where it reads on
// the row's colour (a contrast of 4.5 to 1 or more), else black.
std::uint32_t VariationRowTextColour(int row);
// The list entry of the row whose item data is the part; 0 when none is.
int VariationChoiceIndex(int row, std::uint8_t part);
// "Part Assign: 4 Variations > 2 Variations" from the program texts.
std::string VariationAssignCaption();
std::string VariationColumnHead(int column);   // 0: "4 ..." 1: "2 ..."

// The play button of each row: the first press makes the row's file and plays it, the
// next press of the same row stops it, another press plays the file made last again.
struct VariationPlayHooks {
    std::function<bool(std::uint8_t part)> makeFile;   // the play file of the part
    std::function<bool()> play;                        // true when playing started
    std::function<void()> stop;
};
class VariationAssignPlayer {
public:
    explicit VariationAssignPlayer(VariationPlayHooks hooks);
    // A press of row's play button; part is the row's chosen part.
    void Press(int row, std::uint8_t part);
    // The keys "0" and space: stops what plays; otherwise, when a play button has the
    // focus, plays the row played last again.
    void StopOrReplay(bool playButtonFocused, std::uint8_t lastRowPart);
    // A changed choice: the next press makes a new file.
    void Forget() { lastPlayedRow_ = -1; }
    int LastPlayedRow() const { return lastPlayedRow_; }

private:
    void Stop();
    VariationPlayHooks hooks_;
    int lastPlayedRow_ = -1;
};
// The hooks that make a file with CreateMidifile and play it with the sequencer.
VariationPlayHooks DefaultVariationPlayHooks();

}  // namespace qv
