/*
 * Turns the bytes of a menu file into the titles and items of QuintaverdeMain, and describes that
 * state again as plain views for drawing. LoadMenuTexts reads the file into FileBuffer,
 * ParseMenuFile cuts it into records, and BuildMenusFromRecords numbers them and hands the
 * non-empty ones to CreateMenuEntry, which writes the menu. DescribeMenuBar only reads.
 * DestinationModel, ModelNames and SmallScreen must be set before the load, because two Config
 * captions are composed from them at that moment.
 */
#include "frame/menu_file.h"

#include "common/strings.h"

#include "common/error_log.h"
#include "common/file_io.h"
#include "common/status_line.h"
#include "frame/language_files.h"

namespace qv {

namespace {

// Positions past the end read as 0, so MarkerAt can look two bytes ahead near the end of the image
// without a check of its own.
std::uint8_t ByteAt(std::span<const std::uint8_t> image, std::size_t p) {
    return p < image.size() ? image[p] : 0;
}

bool MarkerAt(std::span<const std::uint8_t> image, std::size_t p) {
    return ByteAt(image, p) == '*' && ByteAt(image, p + 1) == '*' && ByteAt(image, p + 2) == '*';
}

// The model's maker word: its name up to and including the first blank; "" without one.
std::string MakerWord(const std::string& name) {
    // "Korg i30-i50" gives "Korg " with its blank, which the caller strips; "Freestyle" has no
    // blank and gives "".
    const std::size_t blank = name.find(' ');
    return blank == std::string::npos ? std::string() : name.substr(0, blank + 1);
}

// The submenu stays empty here; DescribeMenuBar fills it for the one entry that has one.
MenuEntryView ViewOf(const MenuItem& item) {
    MenuEntryView view;
    view.caption = item.Caption;
    view.key = item.Tag;
    view.separator = item.Caption == "-";
    view.checked = item.Checked;
    view.enabled = item.Enabled;
    view.visible = item.Visible;
    return view;
}

}  // namespace

std::vector<std::string> ParseMenuFile(std::span<const std::uint8_t> image) {
    std::vector<std::string> records;
    const std::size_t L = image.size();
    std::size_t p = 0;
    while ((p = NextRecordBody(image, p)) != kNoRecord) {
        std::size_t e = 0;
        while (p + e < L && !MarkerAt(image, p + e)) ++e;   // no marker: the text runs to the end
        // A body at or past the end of the image becomes an empty record. It is kept, because an
        // empty record is what starts the next title.
        records.emplace_back(p < L ? std::string(reinterpret_cast<const char*>(image.data() + p), e) : std::string());
        // The search resumes one byte past the first asterisk of the closing marker, so that
        // marker is not met whole a second time, and p advances even when the text is empty.
        p += e + 1;
    }
    return records;
}

// The pointer leads to the live list, so a change through it changes the menu. Titles 0 to 4 give
// a list, which lets CreateMenuEntry dereference without a null test.
std::vector<MenuItem>* MenuItemsOfTitle(int title) {
    switch (title) {
        case 0: return &QuintaverdeMain.File;
        case 1: return &QuintaverdeMain.Options;
        case 2: return &QuintaverdeMain.Functions;
        case 3: return &QuintaverdeMain.Config;
        case 4: return &QuintaverdeMain.Help;
        case 5: return &QuintaverdeMain.Tools;
        case 6: return &QuintaverdeMain.PopUpEntry;
        default: return nullptr;
    }
}

// Items of titles 5, 7 and above match neither branch below and are dropped, as are negative
// numbers.
void CreateMenuEntry(std::int16_t title, std::int16_t item, const std::string& record) {
    if (title < 0 || item < 0) return;
    if (item == 0) {
        // The bar has eight titles; the captions of further sections have nowhere to go.
        if (title < static_cast<std::int16_t>(QuintaverdeMain.Titles.size()))
            QuintaverdeMain.Titles[static_cast<std::size_t>(title)].Caption = record;
        return;
    }
    std::string caption = record;
    std::string key;
    // Splits at the first bar: "Load | lod_kn" gives the caption "Load" and the key "lod_kn".
    // Without a bar the whole record is the caption, untrimmed, and the key stays empty.
    if (const std::size_t bar = record.find('|'); bar != std::string::npos) {
        caption = TrimBlanks(record.substr(0, bar));
        key = TrimBlanks(record.substr(bar + 1));
    }
    // Item 0 is the title's caption, so item 1 is element 0 of the list.
    const std::size_t element = static_cast<std::size_t>(item - 1);
    if (title <= 4) {
        std::vector<MenuItem>& list = *MenuItemsOfTitle(title);
        // Help holds exactly one item: every item record overwrites it.
        const std::size_t index = title == 4 ? 0 : element;
        // The list only grows here; slots skipped on the way hold default items.
        if (list.size() <= index) list.resize(index + 1);
        MenuItem& entry = list[index];
        entry.Caption = caption;
        if (title == 3 && key == "play_dev") {
            // The item says what it does in the language's words and names whose sounds:
            // the maker of the destination model, or the external device on a small screen.
            std::string device = DestinationModel < ModelNames.size() ? MakerWord(ModelNames[DestinationModel]) : "";
            if (SmallScreen != 0) device = "Extern";
            while (!device.empty() && device.back() == ' ') device.pop_back();
            // With destination model 5, "Technics KN5000", the caption "Play" becomes "Play
            // (Technics)". An empty maker word leaves the caption as the file has it.
            if (!device.empty()) entry.Caption = caption + " (" + device + ")";
        } else if (title == 3 && key == "play_gm" && SmallScreen != 0) {
            entry.Caption = "OAS System";
        }
        // Tests the file's caption, not entry.Caption, so the texts put in above have no
        // influence. Two underscores in the caption grey the item out.
        entry.Enabled = caption.find("__") == std::string::npos;
        entry.Tag = key;
        // A reload clears the check marks; UpdateMenuChecks has to run afterwards to set them
        // again.
        entry.Checked = false;
        entry.Visible = true;
    } else if (title == 6) {
        std::vector<MenuItem>& list = QuintaverdeMain.PopUpEntry;
        if (list.size() <= element) list.resize(element + 1);
        // Popup entries take the caption alone; a key in the record is not stored.
        list[element].Caption = caption;
    }
}

void BuildMenusFromRecords(const std::vector<std::string>& records) {
    std::int16_t title = 0;
    int item = 0;
    std::size_t count = 0;
    for (const std::string& text : records) {
        // Setting item to -1 lets the increment at the end of the loop make it 0, so the record
        // after an empty one becomes the next title's caption. An empty first record does not
        // change the title, it only uses up item 0.
        if (text.empty() && count > 0) {
            if (title < 32767) ++title;
            item = -1;
        }
        if (!text.empty() && item <= 32767) CreateMenuEntry(title, static_cast<std::int16_t>(item), text);
        ++count;
        if (item <= 32767) ++item;
    }
}

void LoadMenuTexts(const std::string& path) {
    const std::string found = FindLanguageFile(path);
    const std::int32_t length = found.empty() ? 0 : LoadFileToMemory(found);
    // The length is also held against FileBuffer, because the span below covers that many of its
    // bytes.
    if (length <= 0 || static_cast<std::size_t>(length) > FileBuffer.size()) {
        LogError("Load Menue, Men\xFC-Text konnte nicht geladen werden!");
        RunLanguageFileQuitCommand();
        return;
    }
    TextFilePath = path;
    ShowStatus(131);
    BuildMenusFromRecords(
        ParseMenuFile(std::span<const std::uint8_t>(FileBuffer.data(), static_cast<std::size_t>(length))));
    // CreateMenuEntry does not touch the visibility of titles, so these are hidden after the
    // build.
    QuintaverdeMain.Titles[5].Visible = false;
    QuintaverdeMain.Titles[6].Visible = false;
    QuintaverdeMain.PopUpEntrySub.Visible = false;
}

std::vector<MenuTitleView> DescribeMenuBar() {
    std::vector<MenuTitleView> bar;
    for (std::size_t t = 0; t < QuintaverdeMain.Titles.size(); ++t) {
        MenuTitleView view;
        view.title = static_cast<int>(t);
        view.caption = QuintaverdeMain.Titles[t].Caption;
        view.visible = QuintaverdeMain.Titles[t].Visible;
        view.windowList = t == 7;
        if (const std::vector<MenuItem>* items = MenuItemsOfTitle(static_cast<int>(t)))
            for (const MenuItem& item : *items) view.entries.push_back(ViewOf(item));
        if (t == 6) {
            // The submenu entry goes in front, so popup entry n of the list stands at position n +
            // 1 in the view.
            MenuEntryView sub = ViewOf(QuintaverdeMain.PopUpEntrySub);
            for (const MenuItem& item : QuintaverdeMain.SubMenu) sub.submenu.push_back(ViewOf(item));
            view.entries.insert(view.entries.begin(), sub);
        }
        bar.push_back(std::move(view));
    }
    return bar;
}

}  // namespace qv
