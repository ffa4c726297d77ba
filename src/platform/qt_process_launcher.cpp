/*
 * Starts a program detached from this one, with its name, arguments and folder converted from the
 * local 8-bit encoding, and refuses an empty list or an empty program name.
 */
#include "platform/qt_process_launcher.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace qv {
namespace {

QString FromLocal(const std::string& text) {
    return QString::fromLocal8Bit(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
}

}  // namespace

bool QtProcessLauncher::Start(const std::vector<std::string>& argv, const std::string& workingFolder) {
    if (argv.empty() || argv.front().empty()) return false;
    QStringList arguments;
    for (std::size_t i = 1; i < argv.size(); ++i) arguments.append(FromLocal(argv[i]));
    // The result tells whether the program started, not how it ended.
    return QProcess::startDetached(FromLocal(argv.front()), arguments, FromLocal(workingFolder));
}

}  // namespace qv
