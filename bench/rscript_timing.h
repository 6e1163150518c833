#pragma once
// Timing of the same work in R, for the benchmarks that state their ratio to R: a script kept
// beside the benchmark is run with Rscript (when it is installed) and prints the seconds the
// work took (and any other figure of it) on its last line.
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace quorel::bench {

// The numbers on the last line `Rscript <script> <arguments>` prints, separated by blanks;
// nothing when Rscript is missing or fails, or the line holds a word that is not a number.
inline std::optional<std::vector<double>> rscriptNumbers(const QString& script, const QStringList& arguments) {
    const QString rscript = QStandardPaths::findExecutable(QStringLiteral("Rscript"));
    if (rscript.isEmpty()) return std::nullopt;
    QProcess p;
    p.start(rscript, QStringList{script} + arguments);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return std::nullopt;
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).trimmed().split(QLatin1Char('\n'));
    std::vector<double> numbers;
    for (const QString& word : lines.last().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        bool ok = false;
        numbers.push_back(word.toDouble(&ok));
        if (!ok) return std::nullopt;
    }
    if (numbers.empty()) return std::nullopt;
    return numbers;
}

// Seconds printed by `Rscript <script> <arguments>` on its last line; nothing when Rscript is
// missing or fails.
inline std::optional<double> rscriptSeconds(const QString& script, const QStringList& arguments) {
    const auto numbers = rscriptNumbers(script, arguments);
    if (!numbers || numbers->size() != 1 || numbers->front() <= 0) return std::nullopt;
    return numbers->front();
}

// The folder of the benchmark sources, where the R scripts are (__FILE__ may be relative to the
// build folder, so the build says where it is).
inline QString benchSourceDir() {
#ifdef QUOREL_BENCH_DIR
    return QString::fromUtf8(QUOREL_BENCH_DIR);
#else
    return QFileInfo(QString::fromUtf8(__FILE__)).absolutePath();
#endif
}

} // namespace quorel::bench
