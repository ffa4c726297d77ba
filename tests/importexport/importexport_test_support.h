// A style destination to export from and import into: a Yamaha SFF style built in the
// style buffer (every part with notes in every bar, channel data that differs per track),
// the import/export window's boxes as a user leaves them, and helpers that answer the file
// dialog and read what a style holds.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/fake_platform.h"
#include "common/part_names.h"
#include "common/paths.h"
#include "convert/convert_state.h"
#include "convert/maker_module.h"
#include "converter/converter.h"
#include "frame/model_table.h"
#include "model/track_ops.h"
#include "importexport/importexport.h"
#include "makers/makers.h"
#include "makers/yamaha/sff_test_style.h"
#include "midifile/smf_reader.h"
#include "model/buffers.h"
#include "model/track_queries.h"
#include "state/import_export_state.h"
#include "state/yamaha_state.h"
#include "support/temp_folder.h"

namespace qv::impexptest {

// Every note of a style track as "time note velocity length"; with partLength, a note that
// runs past the end of its part ends there.
inline std::vector<std::string> Notes(int part, int slot, std::int32_t partLength = 0) {
    std::vector<std::string> notes;
    if (!StyleHeaders.Contains(part, slot)) return notes;
    const TrackHeader& h = StyleHeaders(part, slot);
    for (std::int32_t i = 0; i < h.EventCount; ++i) {
        const MidiEvent& e = StyleEvents[static_cast<std::size_t>(h.FirstEvent + i)];
        if ((e.Status & 0xF0) != 0x90) continue;
        std::int32_t length = NoteLength(e);
        if (partLength > 0 && e.Time + length > partLength) length = std::max(partLength - e.Time, 0);
        notes.push_back(std::to_string(e.Time) + " " + std::to_string(e.Data1) + " " + std::to_string(e.Data2) + " " +
                        std::to_string(length));
    }
    return notes;
}

// The notes of every track of every part of the style in memory that plays any, by part and
// track slot (slots 0 to slots - 1).
inline std::map<std::pair<int, int>, std::vector<std::string>> NotesByTrack(int slots) {
    std::map<std::pair<int, int>, std::vector<std::string>> all;
    for (int p = 0; p < DestinationPartCount; ++p)
        for (int s = 0; s < slots; ++s)
            if (auto n = Notes(p, s); !n.empty()) all[{p, s}] = n;
    return all;
}

// The channel data of a CASM record that the MIDI files carry.
inline std::string CasmText(const CasmRecord& r) {
    std::ostringstream out;
    out << "chord " << int(r.SourceChord) << " dest " << int(r.DestChannel) << " root " << int(r.SourceRoot)
        << " limits " << int(r.NoteLowLimit) << "-" << int(r.NoteHighLimit) << " high " << int(r.HighKey) << " NTT "
        << int(r.NTT) << " NTR " << int(r.NTR) << " RTR " << int(r.RTR) << " keys " << r.KeyMute << " mute "
        << r.ChordMuteHigh << "/" << r.ChordMuteLow << " b18 " << int(r.CtabByte18) << " b34 " << int(r.CtabByte34);
    return out.str();
}

// What the style holds: (part, slot) -> notes, and the CASM text of every track with notes.
struct StyleContent {
    std::map<std::pair<int, int>, std::vector<std::string>> notes;
    std::map<std::pair<int, int>, std::string> casm;
};

inline StyleContent TakeContent(bool cutAtPartEnd = false) {
    StyleContent c;
    for (int p = 0; p < DestinationPartCount; ++p)
        for (int s = 0; s < 16; ++s) {
            // The part's length: its longest track's.
            std::int32_t partLength = 0;
            for (int t = 0; cutAtPartEnd && t < 16; ++t)
                if (StyleHeaders.Contains(p, t)) partLength = std::max(partLength, StyleHeaders(p, t).LengthTicks);
            std::vector<std::string> n = Notes(p, s, partLength);
            if (n.empty()) continue;
            c.notes[{p, s}] = n;
            if (DestinationModel == 33)
                if (const CasmRecord* r = CasmRecordAt(p, s)) c.casm[{p, s}] = CasmText(*r);
        }
    return c;
}

// The first differences between two contents ("" when they hold the same), short enough
// to read in a test report.
inline std::string Differences(const StyleContent& before, const StyleContent& after) {
    std::string out;
    int shown = 0;
    auto note = [&](const std::string& line) {
        if (shown++ < 6) out += line + "\n";
    };
    for (const auto& [key, notes] : before.notes) {
        const std::string where = "part " + std::to_string(key.first) + " slot " + std::to_string(key.second);
        const auto found = after.notes.find(key);
        if (found == after.notes.end()) {
            note(where + ": gone (" + std::to_string(notes.size()) + " notes)");
            continue;
        }
        for (std::size_t i = 0; i < std::max(notes.size(), found->second.size()); ++i) {
            const std::string a = i < notes.size() ? notes[i] : "-";
            const std::string b = i < found->second.size() ? found->second[i] : "-";
            if (a != b) {
                note(where + " note " + std::to_string(i) + ": " + a + " became " + b);
                break;
            }
        }
    }
    for (const auto& [key, notes] : after.notes)
        if (!before.notes.count(key))
            note("part " + std::to_string(key.first) + " slot " + std::to_string(key.second) + ": new");
    for (const auto& [key, text] : before.casm) {
        const auto found = after.casm.find(key);
        const std::string now = found == after.casm.end() ? "gone" : found->second;
        if (now != text)
            note("CASM of part " + std::to_string(key.first) + " slot " + std::to_string(key.second) + ": " + text + " became " + now);
    }
    return out;
}

// The window's boxes: every chord group and the given parts ticked, the part codes shown.
inline void TickParts(const std::vector<int>& parts) {
    ImportExportWindow.PatternBoxes = 3;
    ImportExportWindow.PatternTicked = {true, true, true};
    ImportExportWindow.PartBoxValues.assign(DestinationPartCount, 0);
    ImportExportWindow.PartCodes.clear();
    for (int p = 0; p < DestinationPartCount; ++p)
        ImportExportWindow.PartCodes.push_back(GetPartNameCode(DestinationModel, static_cast<std::uint8_t>(p)));
    for (int p : parts) ImportExportWindow.PartBoxValues[static_cast<std::size_t>(p)] = 1;
}

inline std::vector<int> AllParts() {
    std::vector<int> parts;
    for (int p = 0; p < DestinationPartCount; ++p) parts.push_back(p);
    return parts;
}

inline void AnswerFileDialog(const std::string& path) { Fake().dialogs.fileAnswers.push_back({true, path, 1}); }

// An SFF destination whose every part holds notes in every bar of its two bars: drums,
// bass and a chord track (slots 8 to 10, as SFF channels 9 to 11), the notes differing per
// part; the channel data differs per track.
class SffStyleWorld : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWorld();
        BuildStyle();
        TickParts(AllParts());
    }
    // Every subsystem the export and import touch, back to its start, with an empty style.
    void ResetWorld() {
        sfftest::ResetSffWriterWorld();
        InitModelTables();
        ResetImportExportState();
        ResetImportExportModuleState();
        ResetConverterState();
        ResetMakerRegistry();
        RegisterMakerModules();
        ModelPaths.assign(ModelCount + 1, std::string());
        AppPath = folder_.Path();
        StyleSlotNames.assign(1, "Beat");
        StyleName = "Beat";
        DestinationTempo = 100;
        ExpPreviewTracks = kFalse;
    }
    void TearDown() override { ResetMakerRegistry(); }

    static void BuildStyle() {
        for (int p = 0; p < DestinationPartCount; ++p) {
            sfftest::PutNotes(p, 8, {{0, 36, 100, 20}, {384, 38, 90, 20}, {768, 36, 100, 20}, {1152, 38, 90 - p, 20}});
            sfftest::PutNotes(p, 9, {{0, 36 + p % 12, 90, 300}, {768, 43, 80, 300}});
            sfftest::PutNotes(p, 10, {{96, 60, 70, 600}, {96, 64, 70, 600}, {864, 67, 70 + p, 500}});
            // Every track of a part carries the part's length, as a loaded style's do.
            for (int s = 0; s < 16; ++s) {
                StyleHeaders(p, s).LengthTicks = 1536;
                StyleHeaders(p, s).LengthBars = 2;
            }
            for (int s : {8, 9, 10}) {
                CasmRecord& r = *CasmRecordAt(p, s);
                r.DestChannel = static_cast<std::uint8_t>(s);
                r.SourceChord = static_cast<std::uint8_t>(s == 8 ? 0 : 2);
                r.NTT = static_cast<std::uint8_t>(s - 8);
                r.NTR = s == 10 ? 1 : 0;
                r.HighKey = static_cast<std::uint8_t>(s - 3);
                r.NoteLowLimit = static_cast<std::uint8_t>(s);
                r.NoteHighLimit = static_cast<std::uint8_t>(100 + s);
                r.KeyMute = static_cast<std::int16_t>(0x0FFF - s);
                r.ChordMuteLow = 0xFFFFFF - s;
            }
        }
    }

    // An empty style of the same shape, as if another style had been loaded.
    static void EmptyStyle() {
        ShapeEmptySffStyle(DestHas4Variations);
        PartAssignment.fill(99);
    }

    testing::TempFolder folder_;
};

}  // namespace qv::impexptest
