// A damaged file loaded with File > Load over a style or bank in memory that holds work not
// saved, for every maker's load, as a user takes it in the assembled program: a good file of
// the program's own making (a shared Yamaha style converted into the model and saved with the
// converter's button), cut at several points, with header bytes changed and with a pointer or
// length of it changed. Each load is refused whole with a message that names the file chosen
// (memory, the bank's work files and the unsaved mark stay as they were), or, where the
// damage lies in bytes the load does not read, the file loads as the good one does. A save
// after the refused loads writes a file that loads back.
#include "support/ui/assembled_program.h"

#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "common/fake_platform.h"
#include "common/message_box.h"
#include "common/platform.h"
#include "common/status_line.h"
#include "common/strings.h"
#include "converter/converter_window_state.h"
#include "converter/ui/f_styleconverter.h"
#include "frame/commands.h"
#include "makers/korg/korg.h"
#include "makers/korg/pa80_exchange.h"
#include "model/style_fingerprint.h"
#include "state/korg_state.h"
#include "state/program_state.h"

namespace qv::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kNo = 1;

using Bytes = std::vector<unsigned char>;

Bytes FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(bytes.data()),
                                                                  static_cast<std::streamsize>(bytes.size()));
}

// One maker's load road: the destination model, the name the good file is saved under, and
// where a pointer or length of that file lies (two bytes set to FF).
struct MakerRow {
    const char* maker;
    int model;
    const char* file;
    std::size_t pointerAt;
    bool bank;   // several styles in one file: the good file holds two, memory a third not saved
};

const std::vector<MakerRow>& MakerRows() {
    static const std::vector<MakerRow> rows = {
        // The size of the first style in the bank's directory (the bytes 22-25 cover it).
        {"Korg i30-i50", 12, "ROAD", 24, true},
        // The size of the second style in the i1-i5 directory.
        {"Korg i1-i5", 11, "ROAD", 72 + 6 + 4, true},
        // The length of the first entry's data block in USER01.STY of the set.
        {"Korg PA-80/60", 13, "ROAD", 804, true},
        // The length of the first track chunk.
        {"Yamaha SFF", 33, "ROAD.STY", 18, false},
        // A track pointer of the directory.
        {"Kawai Z 1000", 37, "ROAD.AL2", 8, false},
        {"Kawai CP", 38, "ROAD.E51", 32, false},
        // The first entry of the track pointer table.
        {"Roland G-800", 8, "ROAD.STL", 58, false},
        {"Roland VA", 10, "ROAD.STH", 1706 + 2, false},
        // Bytes of the style name (a name the file gives is loaded as it is).
        {"GEM WK2/3", 16, "ROAD.U01", 8, false},
        {"Wersi Pegasus", 20, "ROAD.STY", 8, false},
        {"Wersi Pegasus 2", 21, "ROAD.STE", 8, false},
        {"Wersi OAS", 22, "ROAD.sto", 8, false},
        {"Solton MS 40", 24, "ROAD.PAT", 8, false},
        {"Ketron X1", 25, "ROAD.PAT", 8, false},
        {"Technics KN5000", 5, "ROAD", 8, false},
    };
    return rows;
}

// What a damaged load may have changed.
struct Memory {
    StyleNotes notes;
    std::string styleName;
    std::int16_t tempo = 0;
    int slot = 0;
    std::vector<std::string> bankSlots;
    std::vector<Bytes> workFiles;
    bool unsaved = false;
    std::string currentFile;
    bool operator==(const Memory&) const = default;
    // What differs from o, for the report.
    std::string Differences(const Memory& o) const {
        std::string d;
        if (notes != o.notes) d += " notes";
        if (styleName != o.styleName) d += " name (" + o.styleName + " -> " + styleName + ")";
        if (tempo != o.tempo) d += " tempo";
        if (slot != o.slot) d += " slot shown";
        if (bankSlots != o.bankSlots) d += " slot list";
        if (workFiles != o.workFiles) d += " work files";
        if (unsaved != o.unsaved) d += " unsaved mark";
        if (currentFile != o.currentFile) d += " file (" + o.currentFile + " -> " + currentFile + ")";
        return d;
    }
    // The same style and bank, whatever the unsaved mark and the file's name (a name byte
    // changed is a name the file gives).
    bool SameStyleAs(const Memory& o) const { return notes == o.notes && tempo == o.tempo && bankSlots == o.bankSlots; }
};

Memory MemoryNow() {
    Memory m;
    m.notes = NotesInMemory();
    m.styleName = TrimBlanks(StyleName);
    m.tempo = DestinationTempo;
    m.slot = SelectedStyleIndex;
    m.unsaved = StyleChangedSinceKept();
    m.currentFile = CurrentFileName;
    if (DestinationModel >= 11 && DestinationModel <= 13) {
        for (int s = 0; s < 48; ++s) m.bankSlots.push_back(TrimBlanks(BankStyleNames[static_cast<std::size_t>(s)]));
        if (DestinationModel == 13) {
            for (const char* name : {"/PaTemp01.sty", "/PaTemp02.sty", "/PaTemp03.sty"})
                m.workFiles.push_back(FileBytes(KorgWorkFolderPath + name));
        } else {
            for (int s = 0; s < 48; ++s) m.workFiles.push_back(FileBytes(KorgSlotPath(s)));
        }
    }
    return m;
}

struct Tally {
    int tried = 0;
    int refusedNamingFile = 0;
    int loadedWhole = 0;           // the damage lay in bytes the load does not read
    int inPartWithMessage = 0;     // a message names the file and what is missing
    int inPartSilently = 0;        // must stay 0
    int refusedButChanged = 0;     // a message, and memory changed all the same: must stay 0
    int refusedSilently = 0;       // nothing changed and nothing said: must stay 0
    int badSaves = 0;              // a save after the refused loads that the load refuses
    std::vector<std::string> findings;
};

class DamagedFileRoad : public AssembledProgram {
protected:
    void SetUp() override {
        AssembledProgram::SetUp();
        Pa80UnpackerPath = QV_VINTREL_PATH;
    }
    void TearDown() override {
        Pa80UnpackerPath.clear();
        AssembledProgram::TearDown();
    }

    static std::string Shown() {
        std::string all;
        for (const MessageBoxView& m : Fake().dialogs.messages) all += m.text + "\n";
        return all;
    }
    static std::string ConverterStatus() { return TrimBlanks(GetStatusText(StatusLabelPage(2))); }

    // A Yamaha style converted into the slot chosen of the style in memory.
    void ConvertInto(const std::string& style, int slot) {
        F_StyleConverter& converter = OpenConverter();
        if (DestinationModel >= 11 && DestinationModel <= 13) ChooseBankSlot(slot);
        AnswerPopupMenu(QStringLiteral("4 Vari"));   // "4 Variations", "4 Variationen"
        AnswerFileDialog(style);
        ClickAsUser(converter.btSourceFormat[5]);
        ASSERT_TRUE(StyleConverterWindow.mStyleLoaded) << style;
        // A Yamaha style goes straight into a Yamaha destination. No conversion here replaces
        // work not saved: what the conversion asks is answered with its default.
        if (DestinationModel != 33) ClickAsUser(converter.btConvert);
        ClickAsUser(converter.btExit);
        Settle();
    }

    // The good file: saved with the converter's button; the path the status line names.
    std::string SaveWithTheConverter(const std::string& target) {
        F_StyleConverter& converter = OpenConverter();
        AnswerFileDialog(target);
        Fake().dialogs.messages.clear();
        ClickAsUser(converter.btSave);
        const std::string status = ConverterStatus();
        ClickAsUser(converter.btExit);
        Settle();
        const std::size_t at = status.find("Saved: ");
        if (at == std::string::npos) return {};
        std::string saved = status.substr(at + 7);
        return saved.substr(0, saved.find(". "));
    }

    // File > Load, saying No to the question about unsaved work where it comes.
    void LoadByMenu(const std::string& path) {
        Fake().dialogs.messages.clear();
        Fake().dialogs.messageAnswers.push_back({kNo, false});
        AnswerFileDialog(path);
        Choose(0, "lod_kn");
        // A question not asked leaves its answer for no one.
        Fake().dialogs.messageAnswers.clear();
        Fake().dialogs.fileAnswers.clear();
    }
    // The messages of the last load other than the question about unsaved work.
    static std::vector<std::string> LoadMessages() {
        std::vector<std::string> texts;
        const std::string question = MessageTexts[kReplaceStyleQuestion].substr(0, 20);
        for (const MessageBoxView& m : Fake().dialogs.messages)
            if (m.text.find(question) == std::string::npos) texts.push_back(m.text);
        return texts;
    }

    // Measures one maker: returns the tally of its damage cases.
    Tally Measure(const MakerRow& row, const std::vector<std::string>& styles) {
        Tally tally;
        Choose(3, ConfigKeyOf(row.model));
        if (DestinationModel != row.model) {
            tally.findings.push_back("the model could not be chosen");
            return tally;
        }
        const std::string folder = Home().Path() + "/m" + std::to_string(row.model);
        fs::create_directories(folder);
        ConvertInto(styles[0], 0);
        if (row.bank) ConvertInto(styles[1], 1);
        const std::string saved = SaveWithTheConverter(folder + "/" + row.file);
        if (saved.empty() || !fs::exists(saved)) {
            tally.findings.push_back("the good file was not saved: " + Shown());
            return tally;
        }
        // The file the user chooses and the file that is damaged (a PA-80 set: its first bank
        // file, chosen by its second).
        std::string chosen = saved;
        std::string damaged = saved;
        if (fs::is_directory(saved) && fs::exists(saved + "/STYLE/USER01.STY")) {
            damaged = saved + "/STYLE/USER01.STY";
            chosen = saved + "/STYLE/USER02.STY";
        } else if (fs::is_directory(saved)) {
            // An i30 bank inside its set folder.
            damaged = chosen = saved + "/" + fs::path(saved).stem().string() + ".STY";
        }
        const auto unsavedWork = [&] {
            LoadByMenu(chosen);
            const Memory good = MemoryNow();
            ConvertInto(styles[2], row.bank ? 2 : 0);
            return good;
        };
        const Memory good = unsavedWork();
        if (good.notes.empty()) {
            tally.findings.push_back("the good file loads without notes: " + Shown());
            return tally;
        }
        const Bytes image = FileBytes(damaged);
        if (std::getenv("QV_DUMP_DAMAGE_FILES") != nullptr) {
            std::string hex;
            char cell[4];
            for (std::size_t i = 0; i < image.size() && i < 128; ++i) {
                std::snprintf(cell, sizeof cell, "%02X ", image[i]);
                hex += cell;
            }
            std::printf("%s %s (%zu bytes): %s\n", row.maker, damaged.c_str(), image.size(), hex.c_str());
        }

        struct Damage {
            std::string what;
            std::function<Bytes(Bytes)> apply;
        };
        std::vector<Damage> damages;
        for (const std::size_t part : {8u, 4u, 2u})
            damages.push_back({"cut to 1/" + std::to_string(part), [part](Bytes b) {
                                   b.resize(b.size() / part);
                                   return b;
                               }});
        damages.push_back({"cut to 3/4", [](Bytes b) {
                               b.resize(b.size() / 4 * 3);
                               return b;
                           }});
        damages.push_back({"last byte cut", [](Bytes b) {
                               b.pop_back();
                               return b;
                           }});
        damages.push_back({"header bytes 0-3 changed", [](Bytes b) {
                               for (std::size_t i = 0; i < 4 && i < b.size(); ++i) b[i] = static_cast<unsigned char>(~b[i]);
                               return b;
                           }});
        damages.push_back({"header bytes 4-7 changed", [](Bytes b) {
                               for (std::size_t i = 4; i < 8 && i < b.size(); ++i) b[i] = static_cast<unsigned char>(~b[i]);
                               return b;
                           }});
        damages.push_back({"emptied", [](Bytes) { return Bytes(); }});
        damages.push_back({"a text file of its name", [](Bytes) {
                               const std::string text = "These are notes about a style, not a style.\n";
                               return Bytes(text.begin(), text.end());
                           }});
        const std::size_t pointerAt = row.pointerAt;
        damages.push_back({"pointer at " + std::to_string(pointerAt) + " set to FF", [pointerAt](Bytes b) {
                               for (std::size_t i = pointerAt; i < pointerAt + 2 && i < b.size(); ++i) b[i] = 0xFF;
                               return b;
                           }});

        Memory before = MemoryNow();
        if (!before.unsaved) tally.findings.push_back("the work before the loads does not count as unsaved");
        int k = 0;
        for (const Damage& damage : damages) {
            ++tally.tried;
            // Each case in a copy of the good file's folder of its own.
            const std::string copy = folder + "_" + std::to_string(++k);
            fs::remove_all(copy);
            fs::copy(folder, copy, fs::copy_options::recursive);
            const auto inCopy = [&](const std::string& path) { return copy + path.substr(folder.size()); };
            WriteBytes(inCopy(damaged), damage.apply(image));
            const std::size_t requests = Fake().dialogs.fileRequests.size();
            LoadByMenu(inCopy(chosen));
            const std::vector<std::string> told = LoadMessages();
            if (std::getenv("QV_DUMP_DAMAGE_FILES") != nullptr)
                std::printf("%s, %s: %zu file dialogs, shown: %s\n", row.maker, damage.what.c_str(),
                            Fake().dialogs.fileRequests.size() - requests, Shown().c_str());
            const Memory after = MemoryNow();
            bool named = false;
            // The file's name as the user chose it, in any case (a message may show it upper-cased).
            const std::string chosenName = UpperAscii(fs::path(chosen).filename().string());
            for (const std::string& text : told) named = named || UpperAscii(text).find(chosenName) != std::string::npos;
            // The file chosen, emptied, is told as empty, not as missing.
            if (damaged == chosen && damage.what == "emptied") {
                const std::string all = told.empty() ? std::string() : told.front();
                EXPECT_NE(all.find(MessageTexts[200]), std::string::npos) << all;
            }
            std::string outcome;
            if (after == before) {
                if (named) ++tally.refusedNamingFile, outcome = "refused, naming the file";
                else ++tally.refusedSilently, outcome = "refused without naming the file";
            } else if (after.SameStyleAs(good) && told.empty()) {
                ++tally.loadedWhole, outcome = "loaded whole";
            } else if (told.empty()) {
                ++tally.inPartSilently, outcome = "LOADED IN PART SILENTLY";
            } else if (named && after.SameStyleAs(before)) {
                ++tally.refusedButChanged, outcome = "REFUSED, BUT THE UNSAVED MARK OR WORK FILES CHANGED";
            } else {
                ++tally.refusedButChanged, outcome = "A MESSAGE, BUT MEMORY CHANGED";
            }
            if (outcome.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") == 0 || outcome.find("without") != std::string::npos)
                tally.findings.push_back(damage.what + ": " + outcome + " |" + after.Differences(before) + " | " +
                                         (told.empty() ? std::string("(no message)") : told.front()));
            // Back to the work not saved for the next case; the last one is followed by a save.
            if (after != before && k < static_cast<int>(damages.size())) {
                unsavedWork();
                before = MemoryNow();
            }
        }
        // A PA-80 set's bank file chosen itself, emptied or a text file: every set's is called
        // USER01.STY, so the message names it by its whole path, and an empty one as empty.
        if (row.model == 13) {
            const std::string copy = folder + "_own";
            fs::remove_all(copy);
            fs::copy(folder, copy, fs::copy_options::recursive);
            const std::string own = copy + damaged.substr(folder.size());
            const std::string text = "These are notes about a style, not a style.\n";
            const Memory was = MemoryNow();
            for (const Bytes& bytes : {Bytes(), Bytes(text.begin(), text.end())}) {
                WriteBytes(own, bytes);
                LoadByMenu(own);
                const std::vector<std::string> told = LoadMessages();
                const std::string all = told.empty() ? std::string() : told.front();
                EXPECT_NE(all.find(own), std::string::npos) << all;
                if (bytes.empty()) {
                    EXPECT_NE(all.find(MessageTexts[200]), std::string::npos) << all;
                }
                EXPECT_TRUE(MemoryNow() == was) << MemoryNow().Differences(was);
            }
        }
        // A save right after the last load (a bank whose pointer was changed) writes a bank
        // that the program's own load takes.
        const std::string again = folder + "_again";
        fs::create_directories(again);
        const std::string resaved = SaveWithTheConverter(again + "/" + row.file);
        if (resaved.empty()) {
            ++tally.badSaves;
            tally.findings.push_back("the save after the refused loads wrote nothing: " + Shown());
        } else {
            const Memory saved = MemoryNow();
            std::string bank = resaved;
            if (fs::is_directory(resaved))
                bank = fs::exists(resaved + "/STYLE/USER01.STY") ? resaved + "/STYLE/USER01.STY"
                                                                 : resaved + "/" + fs::path(resaved).stem().string() + ".STY";
            // Taken by the load: no message, the bank's slots as saved, and the style in memory
            // that file's (a format that keeps less than memory holds may read back other notes).
            LoadByMenu(bank);
            // A file set (Technics) names its files alike: the load ends on the last it reads.
            const auto upper = [](const std::string& path) { return UpperAscii(fs::path(path).stem().string()); };
            if (!LoadMessages().empty() || MemoryNow().bankSlots != saved.bankSlots || upper(CurrentFileName) != upper(bank) ||
                NotesInMemory().empty()) {
                ++tally.badSaves;
                tally.findings.push_back("the save after the refused loads does not load back: " + Shown());
            }
        }
        return tally;
    }
};

TEST_F(DamagedFileRoad, ADamagedFileIsRefusedWholeAndTheWorkInMemoryStays) {
    const std::vector<std::string> styles = {CopyOfStyle("KoolShuffle.STY"), CopyOfStyle("8Beat.T160.STY"),
                                             CopyOfStyle("UKPop.S583.prs")};
    for (const std::string& s : styles)
        if (s.empty()) GTEST_SKIP() << "no shared test data";
    Start();
    std::printf("| maker | tried | refused, naming the file | loaded whole | in part, saying what is missing | in part silently | refused but memory changed | refused without naming the file | saves the load refuses |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|\n");
    const char* only = std::getenv("QV_DAMAGE_MAKER");
    for (const MakerRow& row : MakerRows()) {
        if (only != nullptr && std::string(row.maker).find(only) == std::string::npos) continue;
        SCOPED_TRACE(row.maker);
        const Tally t = Measure(row, styles);
        std::printf("| %s | %d | %d | %d | %d | %d | %d | %d | %d |\n", row.maker, t.tried, t.refusedNamingFile, t.loadedWhole,
                    t.inPartWithMessage, t.inPartSilently, t.refusedButChanged, t.refusedSilently, t.badSaves);
        for (const std::string& f : t.findings) ADD_FAILURE() << f;
        EXPECT_GT(t.tried, 0);
        EXPECT_EQ(t.inPartSilently, 0);
        EXPECT_EQ(t.refusedButChanged, 0);
        EXPECT_EQ(t.refusedSilently, 0);
        EXPECT_EQ(t.badSaves, 0);
        EXPECT_GT(t.refusedNamingFile, 0);
    }
}

// The refusal is told in the language chosen: a cut i30 bank and a PA-80 set whose first bank
// file is cut, loaded in German.
TEST_F(DamagedFileRoad, TheRefusalSpeaksTheLanguageChosen) {
    const std::vector<std::string> styles = {CopyOfStyle("KoolShuffle.STY"), CopyOfStyle("8Beat.T160.STY")};
    for (const std::string& s : styles)
        if (s.empty()) GTEST_SKIP() << "no shared test data";
    Host().settings->Save("Quintaverde 2000", "Common", "Language", "Deutsch");
    Start();
    ASSERT_EQ(LanguageName, "Deutsch");
    ASSERT_EQ(MessageTexts[89].rfind("Es wurde nichts geladen", 0), 0u) << MessageTexts[89];
    for (const int model : {12, 13}) {
        SCOPED_TRACE(model);
        Choose(3, ConfigKeyOf(model));
        ASSERT_EQ(DestinationModel, model);
        ConvertInto(styles[0], 0);
        const std::string folder = Home().Path() + "/de" + std::to_string(model);
        fs::create_directories(folder);
        AnswerFileDialog(folder + "/ROAD");
        Choose(0, "sav_kn");
        const std::string saved = folder + "/ROAD.SET";
        ASSERT_TRUE(fs::is_directory(saved)) << Shown();
        const std::string bank = model == 13 ? saved + "/STYLE/USER01.STY" : saved + "/ROAD.STY";
        Bytes bytes = FileBytes(bank);
        bytes.resize(bytes.size() / 2);
        WriteBytes(bank, bytes);
        ConvertInto(styles[1], 0);
        LoadByMenu(bank);
        const std::vector<std::string> told = LoadMessages();
        ASSERT_EQ(told.size(), 1u) << Shown();
        EXPECT_NE(told[0].find(FilledMessageText(86, {model == 13 ? MessageTexts[91] : std::string()}).substr(0, 20)), std::string::npos) << told[0];
        EXPECT_NE(told[0].find(MessageTexts[89]), std::string::npos) << told[0];
        EXPECT_TRUE(StyleChangedSinceKept()) << "the work not saved counts as saved";
    }
}

}  // namespace
}  // namespace qv::testing
