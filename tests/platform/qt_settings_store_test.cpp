/*
 * Checks that settings survive the way through an INI file, mostly by saving with one
 * QtSettingsStore and reading with a second one on the same folder. Sections and keys match in
 * either ASCII letter case, but otherwise each byte of a key counts, blanks and slashes included.
 * Entries are listed in the order they were first saved. The fixture gives every test a new
 * temporary folder, so no test sees another's file.
 */
#include "platform/qt_settings_store.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace qv {
namespace {

// The blank matters, since this name also becomes a folder name and a file name.
const std::string kApp = "Quintaverde 2000";

// Changes ASCII letters only. The byte \xe9 in one of the keys below stays as it is, so its lookup
// in capitals still uses the same byte.
std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Keys that QSettings itself would split, trim, merge or sort, and values that an INI file
// could mistake for lists, comments or escapes.
const std::vector<std::pair<std::string, std::string>> kAwkward = {
    {"Korg i30/i40/i50", "/home/me/Korg Styles/"},
    {"Save Technics KN5000 ", "value, with a comma"},
    {"Technics KN5000", "  blanks around  "},
    {"back\\slash\\key", "C:\\styles\\x.sty"},
    {" leading blank", "@ByteArray(not one)"},
    {"a//b", "semi;colon # and = sign"},
    {"/", "\"quoted\""},
    {"General", "line one\nline two\ttab"},
    {"%20 percent=equals;semi,comma", ""},
    {"k_x", "bytes \xff\xfe not UTF-8"},
    {"Caf\xe9 1252 byte", "Caf\xc3\xa9 in UTF-8"},
    {"z last but stored early", "zzz"},
    {"A first but stored late", "aaa"},
};

class QtSettingsStoreTest : public ::testing::Test {
protected:
    // A fatal failure here makes googletest skip the test body, so no test runs without its
    // folder.
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    std::string Folder() const { return dir_.path().toStdString(); }
    QTemporaryDir dir_;
};

TEST_F(QtSettingsStoreTest, AwkwardKeysAndValuesComeBackFromTheFile) {
    {
        // The inner block destroys this store before the next one opens, so the second can get the
        // values only from the file.
        QtSettingsStore store(Folder());
        for (const auto& [key, value] : kAwkward) store.Save(kApp, "Path", key, value);
    }
    QtSettingsStore reopened(Folder());   // reads what the first one wrote
    for (const auto& [key, value] : kAwkward) {
        SCOPED_TRACE(key);
        EXPECT_EQ(reopened.Get(kApp, "Path", key), value);
        EXPECT_EQ(reopened.Get(kApp, "PATH", Upper(key)), value);
    }
    // Compares the order too: "z last but stored early" has to come before "A first but stored
    // late", where a sorted list would swap them.
    EXPECT_EQ(reopened.List(kApp, "path"), kAwkward);
}

TEST_F(QtSettingsStoreTest, TrailingBlankAndSlashesMakeDifferentKeys) {
    QtSettingsStore store(Folder());
    store.Save(kApp, "Path", "Technics KN5000", "plain");
    store.Save(kApp, "Path", "Technics KN5000 ", "blank");
    store.Save(kApp, "Path", "a/b", "slash");
    store.Save(kApp, "Path", "a\\b", "backslash");
    store.Save(kApp, "Path", "a//b", "two slashes");
    store.Save(kApp, "Path", "ab", "none");
    const struct { const char* key; const char* value; } cases[] = {
        {"Technics KN5000", "plain"}, {"Technics KN5000 ", "blank"}, {"a/b", "slash"},
        {"a\\b", "backslash"},        {"a//b", "two slashes"},       {"ab", "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(store.Get(kApp, "Path", c.key), c.value);
    }
    // Two trailing blanks, where only the spellings with none and with one were saved.
    EXPECT_FALSE(store.Get(kApp, "Path", "Technics KN5000  ").has_value());
    // "a" and "b" would turn up here if a separator split "a/b" into pieces.
    EXPECT_FALSE(store.Get(kApp, "Path", "a").has_value());
    EXPECT_FALSE(store.Get(kApp, "Path", "b").has_value());
    EXPECT_EQ(store.List(kApp, "Path").size(), 6u);
}

TEST_F(QtSettingsStoreTest, ASaveInAnotherCaseKeepsSpellingAndPlace) {
    QtSettingsStore store(Folder());
    store.Save(kApp, "Path", "Korg i30/i40/i50", "1");
    store.Save(kApp, "Path", "Yamaha PSR", "2");
    store.Save(kApp, "pAth", "KORG I30/I40/I50", "3");
    // Opened while the first store is still alive, so each Save must reach the file without
    // waiting for the destructor.
    QtSettingsStore reopened(Folder());
    // The third save hits the first entry: the value becomes "3", but the old spelling and the
    // first place stay.
    const std::vector<std::pair<std::string, std::string>> expected = {{"Korg i30/i40/i50", "3"},
                                                                       {"Yamaha PSR", "2"}};
    EXPECT_EQ(reopened.List(kApp, "PATH"), expected);
}

TEST_F(QtSettingsStoreTest, DeleteRemovesOneKeyInAnyCaseAndASaveAfterItGoesLast) {
    QtSettingsStore store(Folder());
    // Each key is saved as its own value, so a mix-up shows in the list.
    for (const char* key : {"One", "Two/2", "Three "}) store.Save(kApp, "Path", key, key);
    store.Delete(kApp, "path", "two/2");
    store.Delete(kApp, "Path", "Never stored");   // harmless
    store.Delete(kApp, "Other", "One");           // another section: harmless
    EXPECT_FALSE(store.Get(kApp, "Path", "Two/2").has_value());
    std::vector<std::pair<std::string, std::string>> expected = {{"One", "One"}, {"Three ", "Three "}};
    EXPECT_EQ(QtSettingsStore(Folder()).List(kApp, "Path"), expected);

    // Deletion forgets spelling and place, so this is a new entry: written as "TWO/2" and placed
    // after "Three ".
    store.Save(kApp, "Path", "TWO/2", "back");
    expected.emplace_back("TWO/2", "back");
    EXPECT_EQ(QtSettingsStore(Folder()).List(kApp, "Path"), expected);

    store.Delete(kApp, "Path", "one");
    // The trailing blank is needed; "three" without it would be another key and remove nothing.
    store.Delete(kApp, "Path", "three ");
    store.Delete(kApp, "Path", "two/2");
    EXPECT_TRUE(QtSettingsStore(Folder()).List(kApp, "Path").empty());
}

TEST_F(QtSettingsStoreTest, SectionsAndApplicationsAreSeparate) {
    QtSettingsStore store(Folder());
    store.Save(kApp, "Path", "Key", "path");
    store.Save(kApp, "Options", "Key", "options");
    // A slash in a section name must not nest it: this entry may show up neither under Path nor
    // under Options.
    store.Save(kApp, "Path/Options", "Key", "slashed section");
    store.Save("Other Program", "Path", "Key", "other");
    EXPECT_EQ(store.Get(kApp, "path", "key"), "path");
    EXPECT_EQ(store.Get(kApp, "OPTIONS", "key"), "options");
    EXPECT_EQ(store.Get(kApp, "path/options", "key"), "slashed section");
    EXPECT_EQ(store.Get("Other Program", "Path", "Key"), "other");
    EXPECT_FALSE(store.Get(kApp, "Nothing", "Key").has_value());
    // Only the entry of Path itself; one more would mean that "Path/Options" had leaked into it.
    EXPECT_EQ(store.List(kApp, "Path").size(), 1u);
    EXPECT_TRUE(store.List(kApp, "Nothing").empty());

    const std::string file = store.FilePath(kApp);
    EXPECT_EQ(file, Folder() + "/" + kApp + "/" + kApp + ".ini");
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(file)));
    // An application name never reaches outside the folder.
    EXPECT_EQ(store.FilePath("../x/y").rfind(Folder() + "/", 0), 0u);
}

TEST_F(QtSettingsStoreTest, TheUsersStoreLivesInTheConfigurationFolder) {
    QtSettingsStore store;   // only asked for its file name: nothing is written
    const std::string file = store.FilePath(kApp);
    const std::string tail = "/" + kApp + "/" + kApp + ".ini";
    // Guards the substr below, where a shorter file name would make the unsigned difference wrap
    // around.
    ASSERT_GE(file.size(), tail.size());
    EXPECT_EQ(file.substr(file.size() - tail.size()), tail);
}

}  // namespace
}  // namespace qv
