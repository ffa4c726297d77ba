/*
 * Runs the last pass over a converted style, with steps chosen by the destination's model number.
 * RunFinishingSteps picks one path; each path calls the maker module's FinishConversion once, and
 * several add work on notes, volumes, bar lengths or the style name before or after it. The paths
 * share the style buffer (StyleHeaders, StyleEvents), ComposerParaTable and StyleName, so the
 * order of steps within a path decides what the maker's step sees. A step that cannot be done
 * throws through Require, and RunFinishingSteps turns that into false and a reason.
 */
#include "convert/finishing.h"

#include "common/strings.h"

#include <algorithm>
#include <string>

#include "common/error_log.h"
#include "common/platform.h"
#include "common/rounding.h"
#include "common/status_line.h"
#include "common/text_helpers.h"
#include "model/bar_ticks.h"
#include "convert/convert_state.h"
#include "convert/start_levels.h"
#include "common/name_cleaning.h"
#include "state/program_state.h"
#include "state/yamaha_state.h"
#include "model/buffers.h"
#include "model/memory_manager.h"
#include "model/note_reshape.h"
#include "model/part_reshape.h"

namespace qv {

namespace {

// Carries the reason of a failed step up to RunFinishingSteps, which catches it. It does not
// derive from std::exception, so a handler for that type would miss it.
struct FinishFailure {
    std::string why;
};
void Require(bool ok, const std::string& why) {
    if (!ok) throw FinishFailure{why};
}

// An index outside ProgramTexts gives an empty string, so the status line can still be set when
// the text table is short or not filled.
std::string Text(int number) {
    return number >= 0 && static_cast<std::size_t>(number) < ProgramTexts.size() ? ProgramTexts[number] : std::string();
}

void FinishTechnics(const FinishContext& context, MakerModule& maker) {
    ShowStatus(101, Text(146));
    maker.FinishConversion(context);
}

// Works from track to part to whole style. Within a track the maker's step comes first, then the
// sustain pedal, then the overlap check and the limit of 6 voices, so the last two judge the notes
// that the pedal step leaves.
void FinishRoland(const FinishContext& context, MakerModule& maker) {
    ShowStatus(101, Text(145));
    for (int p = 0; p < DestinationPartCount; ++p) {
        const auto part = static_cast<std::uint8_t>(p);
        for (int c = 0; c < ChordGroups; ++c) {
            for (int t = 0; t < TracksPerChord; ++t) {
                const int k = TracksPerChord * c + t;
                if (!StyleHeaders.Contains(p, k)) continue;
                const auto track = static_cast<std::uint8_t>(k);
                maker.FinishStyleTrack(context, part, track);
                ApplySustainPedal(StyleData, part, track);
                CheckNoteOverlaps(StyleData, part, track);
                LimitTrackPolyphony(StyleData, part, track, 6);
                Host().feedback->YieldEvents();
            }
        }
        maker.FinishStylePart(context, part);
    }
    WriteConvertedStyleName();
    // Slot 0 must exist before it is assigned. The name was shortened and recased by the call
    // above, so the slot and the parameter table get the same spelling.
    if (StyleSlotNames.empty()) StyleSlotNames.resize(1);
    StyleSlotNames[0] = TrimBlanks(StyleName);
    maker.FinishConversion(context);
}

void FinishYamaha(const FinishContext& context, MakerModule& maker) {
    // The block kept behind the CASM chunk belongs to the file read last, not to the
    // converted style (the module clears that file's first meta text as well).
    SffTrailer.clear();
    ShowStatus(101, Text(145));
    // The overlap check covers each stored track before FinishConversion, so the maker's step
    // starts from the notes it leaves.
    for (int p = 0; p < DestinationPartCount; ++p) {
        for (int t = 0; t < 24; ++t) {
            if (StyleHeaders.Contains(p, t))
                CheckNoteOverlaps(StyleData, static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(t), true);
            Host().feedback->YieldEvents();
        }
    }
    maker.FinishConversion(context);
}

// The name is written after the maker's step, so it replaces whatever that step put at
// StyleNameRow.
void FinishSolton(const FinishContext& context, MakerModule& maker) {
    ShowStatus(101, Text(145));
    maker.FinishConversion(context);
    WriteConvertedStyleName();
    // Model 26 also gets 40 zero bytes at rows 263 to 302 (263 + 40 - 1). A smaller count written
    // fails the finishing.
    if (context.destinationModel == 26)
        Require(WriteParaTableText(std::string(40, '\0'), 0, 263, 40) == 40, "SD1 header bytes 263 to 302 outside the table");
}

// A PA-80/60 track of a part that plays at volume 110 carries its level in its expression:
// volume x expression / 127 from its header on, each volume controller turned into the
// expression it makes with the expression in force (and a reset of all controllers, which puts
// the expression to 127, followed by the expression the volume makes alone).
void FoldPa80VolumeIntoExpression(int part, int slot) {
    TrackHeader& header = StyleHeaders(part, slot);
    // A negative header value means not set and counts as 127, which leaves the other factor
    // unchanged.
    int volume = header.Volume < 0 ? 127 : header.Volume;
    int expression = header.Expression < 0 ? 127 : header.Expression;
    // Reads the running volume and expression at the moment of the call, so both must be updated
    // before it is used. Volume 100 with expression 90 gives 9000 / 127 = 70.9, stored as 71.
    const auto level = [&] { return static_cast<std::uint8_t>(std::clamp(RoundHalfEven(volume * expression / 127.0), 0.0, 127.0)); };
    // When neither value was set, the expression stays unset; the volume is fixed in either case.
    if (header.Expression >= 0 || header.Volume >= 0) header.Expression = level();
    header.Volume = kPa80PartVolume;
    // A track with fewer than two events, or whose range runs past the event store, gets the
    // header change alone.
    if (header.FirstEvent < 0 || header.EventCount < 2 ||
        std::int64_t{header.FirstEvent} + header.EventCount > static_cast<std::int64_t>(StyleEvents.size()))
        return;
    // The loop reads a copy and builds a second list, so the stored track stays whole until
    // PutTrack replaces it.
    const EventList events(StyleEvents.begin() + header.FirstEvent, StyleEvents.begin() + header.FirstEvent + header.EventCount);
    EventList folded;
    folded.reserve(events.size() + 4);
    bool changed = false;
    for (MidiEvent e : events) {
        const bool control = !IsEndMarker(e) && (e.Status & 0xF0) == 0xB0;
        if (control && e.Data1 == 7) {
            volume = e.Data2;
            e.Data1 = 11;
            e.Data2 = level();
            changed = true;
        } else if (control && e.Data1 == 11) {
            expression = e.Data2;
            // Compares before overwriting, so a track whose expressions already fit is not stored
            // again.
            changed = changed || e.Data2 != level();
            e.Data2 = level();
        } else if (control && e.Data1 == 121 && volume != 127) {
            expression = 127;
            // The reset goes in first; the same event, keeping its tick, is then reused as the
            // expression that must follow it.
            folded.push_back(e);
            e.Data1 = 11;
            e.Data2 = level();
            changed = true;
        }
        folded.push_back(e);
    }
    if (changed) Require(PutTrack(StyleData, folded, static_cast<std::int32_t>(folded.size()), part, slot),
                         "PA80 track " + std::to_string(part) + "/" + std::to_string(slot) + " could not be stored");
}

void FinishKorg(const FinishContext& context, MakerModule& maker) {
    WriteConvertedStyleName();
    maker.FinishConversion(context);
    // Folding runs after the maker's step and so works on the levels it leaves. Models 11 and 12
    // get the bar split instead, so the two steps never meet in one conversion.
    if (context.destinationModel == 13) {
        for (int part = 0; part < kPa80PartsOfVolume110; ++part)
            for (int v = 0; v < 6; ++v)
                for (int i = 0; i < 8; ++i)
                    if (StyleHeaders.Contains(part, TracksPerChord * v + i)) FoldPa80VolumeIntoExpression(part, TracksPerChord * v + i);
    }
    if (context.destinationModel == 11 || context.destinationModel == 12) {
        std::string why;
        Require(SplitKorgBars(context.destinationModel, why), why);
    }
}

void FinishGem(const FinishContext& context, MakerModule& maker) {
    maker.FinishConversion(context);
    for (int i = 0; i < PartRoleCounts[2]; ++i) {
        // The fills are taken as consecutive parts from the first entry of the list, which counts
        // from 1.
        const int q = FillParts[1] + i;
        if (q > 255 || !StyleHeaders.Contains(q, 0)) continue;
        // The length in slot 0 stands for the whole part; a part without that slot is skipped.
        const std::int16_t bars = StyleHeaders(q, 0).LengthBars;
        // A fill of 4 bars is trimmed with the arguments 4 and 1, and one of a single bar is left
        // alone. The length is capped at 255 because it is passed as a byte.
        if (bars > 1)
            Require(TrimPartStart(static_cast<std::uint8_t>(q), static_cast<std::uint8_t>(std::min<int>(bars, 255)), 1),
                    "fill " + std::to_string(q) + " could not be trimmed to its last bar");
    }
}

}  // namespace

// Leaves the shortened, recased name in StyleName as well as in the table, so later readers see
// the converted form. The length passed on is capped at 255 to fit its byte.
void WriteConvertedStyleName() {
    StyleName = ShortenName(StyleName, static_cast<std::uint8_t>(std::min<std::size_t>(StyleName.size(), 255)),
                            StyleNameLength);
    StyleName = ProperCaseName(StyleName);
    // The eight added blanks fill the field when the name is up to eight characters shorter than
    // StyleNameLength.
    WriteParaTableText(StyleName + std::string(8, ' '), 0, StyleNameRow, StyleNameLength);
}

// Brings the average track volume to 85 in two passes. Tracks at 80 and 120 average 100, so the
// factor is 0.85 and they become 68 and 102. The average takes in only tracks with two or more
// events, while the second pass scales the header of each stored track.
void ScaleKawaiVolumes() {
    std::int64_t sum = 0;
    std::int64_t count = 0;
    for (int p = 0; p < DestinationPartCount; ++p)
        for (int t = 0; t < 16; ++t)
            if (StyleHeaders.Contains(p, t) && StyleHeaders(p, t).EventCount >= 2) {
                sum += StyleHeaders(p, t).Volume;
                ++count;
            }
    // No used track, or used tracks all silent: no average to scale towards.
    if (count == 0 || sum <= 0) return;
    const double factor = 85.0 / (static_cast<double>(sum) / static_cast<double>(count));
    const auto scale = [factor](int volume) {
        // The clamp also lifts low values: a volume of 0 comes out as 20.
        return static_cast<std::int16_t>(RoundHalfEven(std::clamp(volume * factor, 20.0, 127.0)));
    };
    // The volume controllers of the tracks too: a track that changes its volume, or whose
    // notes of another channel bring their own, keeps the balance the factor gives the style.
    for (int p = 0; p < DestinationPartCount; ++p)
        for (int t = 0; t < 16; ++t)
            if (StyleHeaders.Contains(p, t)) {
                TrackHeader& header = StyleHeaders(p, t);
                header.Volume = scale(header.Volume);
                // Stops before the track's last event and leaves the loop if the range runs past
                // the event store.
                for (std::int32_t i = 0; header.FirstEvent >= 0 && i + 1 < header.EventCount; ++i) {
                    const std::size_t at = static_cast<std::size_t>(header.FirstEvent) + static_cast<std::size_t>(i);
                    if (at >= StyleEvents.size()) break;
                    MidiEvent& e = StyleEvents[at];
                    if (!IsEndMarker(e) && (e.Status & 0xF0) == 0xB0 && e.Data1 == 7)
                        e.Data2 = static_cast<std::uint8_t>(scale(e.Data2));
                }
            }
}

// Cuts bars that are too long into two or three shorter ones by changing the time signature and
// multiplying the bar counts; the events keep their ticks. On false, the signature and the counts
// already multiplied stay changed and BarTicks keeps its old value.
bool SplitKorgBars(std::uint8_t destinationModel, std::string& why) {
    TimeSignature& signature = DestinationTimeSignature;
    // 5/4 makes exactly 960 ticks and stays whole, while 6/4 makes 1152 and is split.
    if (GetBarTicks(signature) > 960) {
        const int numerator = signature.Numerator;
        int factor = 0;
        // Each numerator listed here divides into 3, 4 or 5 quarters, so the new bar is at most
        // 960 ticks: 10/4 becomes 5/4, and 12/4 becomes 4/4 with factor 3.
        if (signature.Denominator == 4 && (numerator == 6 || numerator == 8 || numerator == 10)) factor = 2;
        if (signature.Denominator == 4 && (numerator == 9 || numerator == 12 || numerator == 15)) factor = 3;
        if (factor == 0) {
            LogError("ConvertStyle: a bar of " + std::to_string(numerator) + "/" + std::to_string(signature.Denominator) +
                     " is longer than the Korg pattern allows and has no split; the bars are kept");
        } else {
            signature.Numerator = static_cast<std::uint8_t>(numerator / factor);
            const int e = destinationModel == 12 ? 8 : 0;
            for (int p = 0; p < DestinationPartCount; ++p) {
                // Parts from 4 on have at most two chord groups to update.
                const int groups = p >= 4 ? std::min<int>(ChordGroups, 2) : ChordGroups;
                for (int c = 0; c < groups; ++c) {
                    for (int t = 0; t < TracksPerChord; ++t) {
                        if (!StyleHeaders.Contains(p, TracksPerChord * c + t)) continue;
                        TrackHeader& header = StyleHeaders(p, TracksPerChord * c + t);
                        // Four bars of 8/4 become eight of 4/4, the same length in ticks. The
                        // product is checked as an int before it is narrowed.
                        const int bars = header.LengthBars * factor;
                        if (bars > 32767) {
                            why = "bar count " + std::to_string(bars) + " of part " + std::to_string(p) + " exceeds 16 bits";
                            return false;
                        }
                        header.LengthBars = static_cast<std::int16_t>(bars);
                    }
                    // The first track of a chord group supplies the count for the table, so
                    // without it no row is written.
                    if (!StyleHeaders.Contains(p, TracksPerChord * c)) continue;
                    // For model 11, main part 1 with chord group 2 gives 12 + 4 + 63 = 79. For
                    // model 12, part 5 beyond the mains with chord group 1 gives 4 + 2 + 111 + 8 =
                    // 125.
                    const int row = p < PartRoleCounts[0] ? 12 * p + 2 * c + 63 + e : 4 * (p - 4) + 2 * c + 111 + e;
                    const int bars = StyleHeaders(p, TracksPerChord * c).LengthBars;
                    if (!ComposerParaTable.Contains(0, row) || bars < 0 || bars > 255) {
                        why = "Korg bar count " + std::to_string(bars) + " at row " + std::to_string(row) + " does not fit";
                        return false;
                    }
                    ComposerParaTable.At(0, row) = static_cast<std::uint8_t>(bars);
                }
            }
        }
    }
    // Set on the paths without a split too, so BarTicks agrees with the signature whenever the
    // result is true.
    BarTicks = GetBarTicks(signature);
    return true;
}

// A destination outside the ranges below, such as 23, gets no finishing and still answers true, as
// do the source models that some branches leave out. The reason is written only on failure.
bool RunFinishingSteps(const FinishContext& context, std::string& why) {
    const std::uint8_t dest = context.destinationModel;
    const std::uint8_t source = context.sourceModel;
    MakerModule& maker = MakerFor(dest);
    try {
        if (dest >= 1 && dest <= 5) {
            FinishTechnics(context, maker);
        } else if (dest >= 6 && dest <= 10) {
            FinishRoland(context, maker);
        } else if (dest == 33) {
            if (source != 28 && source != 32) FinishYamaha(context, maker);
        } else if (dest >= 24 && dest <= 27) {
            if (source != 28 && source != 32) FinishSolton(context, maker);
        } else if (dest >= 11 && dest <= 13) {
            FinishKorg(context, maker);
        } else if (dest >= 20 && dest <= 22) {
            maker.FinishConversion(context);
            WriteConvertedStyleName();
        } else if (dest >= 16 && dest <= 19) {
            FinishGem(context, maker);
        } else if (dest == 37 || dest == 38) {
            if (source != 28) {
                // Scaling comes first, so the maker's step works with the adjusted volumes.
                ScaleKawaiVolumes();
                maker.FinishConversion(context);
            }
        }
        return true;
    } catch (const FinishFailure& failure) {
        why = failure.why;
        return false;
    }
}

}  // namespace qv
