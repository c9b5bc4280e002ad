// How many cores the real corvane-bake keeps busy for the threads it is given:
// its processor time, sampled from outside while it bakes, over every short
// window of the run.
#include "process/usable_resources.h"
#include "tests/support/test_images.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace corvane {
namespace {

// User and system time of every thread of `pid` so far, in seconds; negative
// once the process is gone.
double cpuSecondsOf(qint64 pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const auto end = stat.rfind(')');
    if (end == std::string::npos) return -1;
    std::istringstream fields(stat.substr(end + 2));
    std::string field;
    double user = 0, system = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14) user = std::stod(field);
        if (i == 15) {
            system = std::stod(field);
            break;
        }
    }
    return (user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct Sample {
    std::chrono::steady_clock::time_point at;
    double cpuSeconds;
};

// The most cores the samples show in use over any window of `window` or more.
double mostCoresBusy(const std::vector<Sample>& samples, std::chrono::duration<double> window) {
    double most = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        for (std::size_t j = i + 1; j < samples.size(); ++j) {
            const std::chrono::duration<double> span = samples[j].at - samples[i].at;
            if (span < window) continue;
            most = std::max(most, (samples[j].cpuSeconds - samples[i].cpuSeconds) / span.count());
            break;
        }
    }
    return most;
}

// -j N keeps at most N cores busy, also while one input's maps are written
// and the next one is decoded beside them (each with threads of its own
// before). Over 0.4 s windows, sampled every 20 ms; the clock ticks of each
// thread give the few hundredths of slack.
TEST(ThreadUse, MinusJNKeepsAtMostNCoresBusy) {
    if (usableCpuCount() < 4) GTEST_SKIP() << "needs 4 usable CPUs to see a fourth thread";
    QTemporaryDir dir;
    QStringList inputs;
    for (int i = 0; i < 3; ++i) {
        const QString name = QStringLiteral("input-%1.png").arg(i);
        test::writeFileBytes(dir.filePath(name), test::noisePng(1024, 1024, 40 + i));
        inputs << name;
    }
    for (int threads : {1, 2, 3}) {
        SCOPED_TRACE("-j " + std::to_string(threads));
        QProcess process;
        process.setWorkingDirectory(dir.path());
        process.start(QStringLiteral(CORVANE_BAKE_PATH),
                      QStringList{QStringLiteral("-q"), QStringLiteral("-j"), QString::number(threads), QStringLiteral("-o"),
                                  QStringLiteral("out-%1").arg(threads)} +
                          inputs);
        ASSERT_TRUE(process.waitForStarted());
        std::vector<Sample> samples;
        while (!process.waitForFinished(20)) {
            const double cpu = cpuSecondsOf(process.processId());
            if (cpu >= 0) samples.push_back({std::chrono::steady_clock::now(), cpu});
        }
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        ASSERT_GE(samples.size(), 10u) << "the run was too short to sample";
        EXPECT_LE(mostCoresBusy(samples, std::chrono::milliseconds(400)), threads + 0.3);
        EXPECT_EQ(QDir(dir.filePath(QStringLiteral("out-%1/input-2").arg(threads))).entryList(QDir::Files).size(), 6);
    }
}

}  // namespace
}  // namespace corvane
