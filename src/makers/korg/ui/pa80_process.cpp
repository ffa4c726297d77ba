#include "makers/korg/ui/pa80_process.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QStringList>

namespace qv {
namespace {

QString FromLocal(const std::string& text) {
    return QString::fromLocal8Bit(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
}

}  // namespace

std::optional<int> RunPa80ProcessWithQt(const std::vector<std::string>& argv, const std::string& folder,
                                        int timeoutMs) {
    if (argv.empty() || argv.front().empty()) return std::nullopt;
    QStringList arguments;
    for (std::size_t i = 1; i < argv.size(); ++i) arguments.append(FromLocal(argv[i]));
    QProcess process;
    process.setWorkingDirectory(FromLocal(folder));
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(FromLocal(argv.front()), arguments);
    if (!process.waitForStarted(5000)) return std::nullopt;
    QElapsedTimer clock;
    clock.start();
    while (!process.waitForFinished(100)) {
        if (process.state() == QProcess::NotRunning) break;
        if (clock.elapsed() > timeoutMs) {
            process.kill();
            process.waitForFinished(1000);
            return std::nullopt;
        }
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 50);
    }
    if (process.exitStatus() != QProcess::NormalExit) return std::nullopt;
    return process.exitCode();
}

}  // namespace qv
