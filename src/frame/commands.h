// Menu commands: every menu item carries a command key in its tag, and a click hands
// the key to the dispatcher of the item's menu. Keys also come from code (the converter's
// Save button sends "sav_kn", readers of missing start-up files send "quit").
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qv {

// The error-log line of a key that no dispatcher knows, without the key and its quote.
inline constexpr const char* kUnknownMenuKeyText = "Menü-Marke nicht gefunden: '";

// Hands the quit command to the language file readers and the menu steps to the
// language change. The program calls it once at start.
void InstallFrameCommands();

// Trims blanks at both ends and lower-cases the letters, in place.
void NormaliseCommandKey(std::string& key);

// Each dispatcher normalises the caller's key in place first; a key it does not know
// writes kUnknownMenuKeyText + key + "'" to the error log and does nothing else.
void DoFileCommand(std::string& key);
void DoOptionCommand(std::string& key);
void DoFunctionCommand(std::string& key);
void DoConfigCommand(std::string& key);
void DoHelpCommand(std::string& key);
// Item 0 of the Tools menu shows the style-data monitor; any other index does nothing.
void DoToolsCommand(std::int16_t index);
// PopupResult := the tag of that popup entry as a 16-bit number (0 when it is none);
// an index without an entry changes nothing.
void StorePopupChoice(std::int16_t index);

// The number of the message that asks before a load replaces a style with changes that
// are not saved.
inline constexpr int kReplaceStyleQuestion = 7;

// Before the style in memory is replaced (a load, a model change, a conversion into it):
// when it has changes that are not saved, the message with this number asks whether to
// save it first. Yes saves it, and the replacement goes on only when it was written; No
// goes on without saving; Cancel keeps it. True when the replacement may go on.
bool MayReplaceStyleInMemory(int questionNo);

// The road that replaced the style writes its own texts on the status line: at its end, a
// save that the Yes of MayReplaceStyleInMemory made is named there again, as File > Save
// names it ("Saved: " and the file; what the road told stays behind it). Nothing when the
// last question saved nothing.
void ShowSaveMadeByQuestion();

// Saves the style in memory with the destination maker's save. A written file is named
// on the status line and the style counts as saved; false when nothing was written (the
// save has said why).
bool SaveStyleAndNameTheFile();

// ---- The main window's click handlers and the decisions behind the dispatchers.

enum class MenuDispatcher { File, Options, Functions, Config, Help, Tools, Popup, None };

// Which dispatcher serves the items of a menu title (0 File ... 7 window list).
MenuDispatcher DispatcherForTitle(int title);

// A click on item `index` of the menu under `title`: hands the item's tag (a copy; the
// menu keeps its own) or the index to the title's dispatcher. An index without an item
// does nothing.
void MenuClick(int title, int index);

// The destination model a Config key selects, -1 for a key that selects none.
int ConfigModelForKey(const std::string& normalisedKey);

// The style memory of a Technics destination in blocks for "compressed"; 0 for others.
std::int16_t TechnicsCompressionBlocks(int model);

// The style editor's caption after a load: the slot name with every NUL made a blank,
// trimmed, inside "Style Editor - Style:   < " and " >".
std::string EditorCaptionAfterLoad(const std::string& slotName);

// The name the converter's style-name box shows after a load: the style name for Korg
// destinations (model name contains "KORG" in any case), else the name of style slot 0.
std::string ConverterStyleNameAfterLoad(const std::string& modelName, const std::string& slotName,
                                        const std::string& styleName);

// The text of the program information box.
std::string ProgramInfoText();

// Menu items whose work belongs to a subsystem this version does not contain yet. The
// dispatchers accept their keys and tell the user and the error log so; every other key
// of the menu files does what its caption says. A row leaves this table when its
// subsystem is built.
struct NotYetBuiltKey {
    std::string_view key;
    std::string_view subsystem;
};
std::span<const NotYetBuiltKey> NotYetBuiltMenuKeys();
// The row of a normalised key, or null.
const NotYetBuiltKey* FindNotYetBuiltKey(std::string_view key);
// The message the user sees for such an item, and the line the error log gets.
std::string NotYetBuiltMessage(const NotYetBuiltKey& row);
std::string NotYetBuiltLogLine(const NotYetBuiltKey& row);

}  // namespace qv
