/*
 * Reads and writes settings as bytes in INI files through QSettings. Open keeps one QSettings
 * object per application name, and the other methods go through it. Section and key names are
 * encoded into group names, while the original key, its value and its order number are entries
 * inside the key's group. Save and Delete sync at once, and List sorts by the order number to give
 * back the sequence of first saving.
 */
#include "platform/qt_settings_store.h"

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <algorithm>
#include <cstdint>

namespace qv {
namespace {

const QString kKeyEntry = QStringLiteral("key");
const QString kValueEntry = QStringLiteral("value");
const QString kOrderEntry = QStringLiteral("order");

// The underscore is itself escaped, as "_5f", so two names meet only when they differ in nothing
// but the case of A to Z. "A/b" becomes "a_2fb". Letters outside ASCII keep their case.
QString Encode(const std::string& name) {
    static const char kHex[] = "0123456789abcdef";
    QString out;
    for (const char c : name) {
        // A plain char may be signed. Without the cast byte 0xE9 could be negative and index
        // outside kHex; as 233 it gives kHex[14] and kHex[9], so "_e9".
        auto b = static_cast<std::uint8_t>(c);
        if (b >= 'A' && b <= 'Z') b = static_cast<std::uint8_t>(b - 'A' + 'a');
        if ((b >= 'a' && b <= 'z') || (b >= '0' && b <= '9')) {
            out.append(QChar(char16_t{b}));
        } else {
            out.append(QChar(u'_'));
            out.append(QChar(char16_t(kHex[b >> 4])));
            out.append(QChar(char16_t(kHex[b & 15])));
        }
    }
    return out;
}

// The prefix gives even an empty section a group name that is not empty.
QString SectionGroup(const std::string& section) { return QStringLiteral("s_") + Encode(section); }

QString KeyGroup(const std::string& key) { return QStringLiteral("k_") + Encode(key); }

QByteArray Bytes(const std::string& text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

QVariant ToStored(const std::string& bytes) {
    const QString text = QString::fromUtf8(Bytes(bytes));
    // Decoding replaces invalid UTF-8, so such bytes do not survive the way back and are stored as
    // a byte array. FromStored tells the two forms apart by the variant's type.
    if (text.toUtf8() == Bytes(bytes)) return text;
    return Bytes(bytes);
}

std::string FromStored(const QVariant& stored) {
    const QByteArray bytes =
        stored.typeId() == QMetaType::QByteArray ? stored.toByteArray() : stored.toString().toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// A file name made of the application name: no folder separators, never empty.
QString FileNameOf(const std::string& app) {
    QString name = QString::fromUtf8(Bytes(app));
    name.replace(QChar(u'/'), QChar(u'_'));
    name.replace(QChar(u'\\'), QChar(u'_'));
    // The name serves as folder and as file name, and "." or ".." would lead to another folder.
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral("..")) name = QStringLiteral("_");
    return name;
}

}  // namespace

QtSettingsStore::QtSettingsStore() = default;

QtSettingsStore::QtSettingsStore(std::string folder) : folder_(std::move(folder)) {}

QtSettingsStore::~QtSettingsStore() = default;

QSettings& QtSettingsStore::Open(const std::string& app) {
    // The reference is to the map's own slot, so filling it below stores the object for later
    // calls. The QSettings stays at its address as long as the store keeps it.
    std::unique_ptr<QSettings>& settings = open_[app];
    if (!settings) {
        const QString name = FileNameOf(app);
        if (folder_.empty()) {
            settings = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, name, name);
        } else {
            const QString file = QString::fromUtf8(Bytes(folder_)) + QChar(u'/') + name + QChar(u'/') + name +
                                 QStringLiteral(".ini");
            settings = std::make_unique<QSettings>(file, QSettings::IniFormat);
        }
    }
    return *settings;
}

std::string QtSettingsStore::FilePath(const std::string& app) {
    const QByteArray path = Open(app).fileName().toUtf8();
    return std::string(path.constData(), static_cast<std::size_t>(path.size()));
}

std::optional<std::string> QtSettingsStore::Get(const std::string& app, const std::string& section,
                                                const std::string& key) {
    QSettings& settings = Open(app);
    const QString entry = SectionGroup(section) + QChar(u'/') + KeyGroup(key) + QChar(u'/') + kValueEntry;
    if (!settings.contains(entry)) return std::nullopt;
    return FromStored(settings.value(entry));
}

void QtSettingsStore::Save(const std::string& app, const std::string& section, const std::string& key,
                           const std::string& value) {
    QSettings& settings = Open(app);
    settings.beginGroup(SectionGroup(section));
    const QString group = KeyGroup(key);
    // A key that already has an order number keeps its place and its first spelling; only its
    // value is written again.
    if (!settings.contains(group + QChar(u'/') + kOrderEntry)) {
        // A new key goes behind every key of the section.
        qlonglong next = 1;
        // The new number is one above the highest: with 1 and 3 in the section it is 4, and the
        // gap stays. A group without an order entry reads as 0.
        for (const QString& other : settings.childGroups())
            next = std::max(next, settings.value(other + QChar(u'/') + kOrderEntry).toLongLong() + 1);
        settings.setValue(group + QChar(u'/') + kKeyEntry, ToStored(key));
        settings.setValue(group + QChar(u'/') + kOrderEntry, next);
    }
    settings.setValue(group + QChar(u'/') + kValueEntry, ToStored(value));
    settings.endGroup();
    settings.sync();
}

void QtSettingsStore::Delete(const std::string& app, const std::string& section, const std::string& key) {
    QSettings& settings = Open(app);
    // Removing the group takes its key, value and order entries together, so a later Save treats
    // the key as new.
    settings.remove(SectionGroup(section) + QChar(u'/') + KeyGroup(key));
    settings.sync();
}

std::vector<std::pair<std::string, std::string>> QtSettingsStore::List(const std::string& app,
                                                                       const std::string& section) {
    QSettings& settings = Open(app);
    struct Stored {
        qlonglong order;
        std::string key;
        std::string value;
    };
    std::vector<Stored> stored;
    settings.beginGroup(SectionGroup(section));
    for (const QString& group : settings.childGroups()) {
        // Each beginGroup needs its endGroup, because the QSettings object is kept between calls
        // and a group left open would shift the paths of the next one.
        settings.beginGroup(group);
        // A key group that lost an entry (a hand-edited file) is left out, not guessed at.
        if (settings.contains(kKeyEntry) && settings.contains(kValueEntry) && settings.contains(kOrderEntry))
            stored.push_back({settings.value(kOrderEntry).toLongLong(), FromStored(settings.value(kKeyEntry)),
                              FromStored(settings.value(kValueEntry))});
        settings.endGroup();
    }
    settings.endGroup();
    // Equal order numbers, possible in an edited file, keep the sequence in which QSettings listed
    // the groups.
    std::stable_sort(stored.begin(), stored.end(),
                     [](const Stored& a, const Stored& b) { return a.order < b.order; });
    std::vector<std::pair<std::string, std::string>> out;
    out.reserve(stored.size());
    for (Stored& s : stored) out.emplace_back(std::move(s.key), std::move(s.value));
    return out;
}

}  // namespace qv
