#include "makers/korg/ui/pa80_process.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QStringList>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace qv {
namespace {

QString FromLocal(const std::string& text) {
    return QString::fromLocal8Bit(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
}

// The processor time the process has used so far, in clock ticks, and whether it is
// running or waiting for the processor (a busy machine may give it none for a while);
// -1 where the system does not tell it.
long long CpuTicks(qint64 pid, bool& runnable) {
    runnable = false;
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (pid <= 0 || !std::getline(in, line)) return -1;
    // The command name in parentheses may hold blanks: the fields follow its closing one.
    const auto close = line.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    long long ticks = 0;
    // Field 3 is the state; utime (14) and stime (15) its own time, cutime (16) and cstime
    // (17) that of the programs it ran and waited for.
    for (int i = 3; i <= 17 && fields >> field; ++i) {
        if (i == 3) runnable = field == "R";
        if (i >= 14) ticks += std::atoll(field.c_str());
    }
    return ticks;
}

// What the folder holds, as a figure that changes when a file is added, removed, grows or
// is rewritten (the files the unpacker writes lie up to two levels down).
long long FolderState(const std::string& folder) {
    namespace fs = std::filesystem;
    long long state = 0;
    std::error_code ec;
    int seen = 0;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end && seen < 4096; it.increment(ec), ++seen) {
        std::error_code e;
        state += 1 + static_cast<long long>(it->path().native().size());
        if (it->is_regular_file(e)) {
            state += static_cast<long long>(it->file_size(e)) * 31;
            state += static_cast<long long>(it->last_write_time(e).time_since_epoch().count() % 1000003);
        }
    }
    return state;
}

}  // namespace

std::optional<int> RunPa80ProcessWithQt(const std::vector<std::string>& argv, const std::string& folder, int idleMs) {
    if (argv.empty() || argv.front().empty()) return std::nullopt;
    QStringList arguments;
    for (std::size_t i = 1; i < argv.size(); ++i) arguments.append(FromLocal(argv[i]));
    QProcess process;
    process.setWorkingDirectory(FromLocal(folder));
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(FromLocal(argv.front()), arguments);
    if (!process.waitForStarted(5000)) return std::nullopt;
    QElapsedTimer total;
    total.start();
    QElapsedTimer idle;
    idle.start();
    const qint64 pid = process.processId();
    bool runnable = false;
    long long cpu = CpuTicks(pid, runnable);
    long long files = FolderState(folder);
    const qint64 hardLimit = static_cast<qint64>(idleMs) * kPa80HardLimitFactor;
    while (!process.waitForFinished(100)) {
        if (process.state() == QProcess::NotRunning) break;
        const long long nowCpu = CpuTicks(pid, runnable);
        const long long nowFiles = FolderState(folder);
        if (nowCpu != cpu || nowFiles != files || runnable) {
            cpu = nowCpu;
            files = nowFiles;
            idle.restart();
        }
        if (idle.elapsed() > idleMs || total.elapsed() > hardLimit) {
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
