#pragma once
// R's cost of the routines the numerics benchmarks time, beside their own: numerics_r_timing.R
// (beside this file) runs once, when the first benchmark asks, and its lines give R's cost per
// element of a vectorised call on the same arguments (what one evaluation costs inside R, without
// the interpreter's overhead of a call) by label. Without Rscript, or when the script fails, a
// message says so once and the benchmarks report their own costs only.
#include <benchmark/benchmark.h>

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <map>
#include <string>

#include "rscript_timing.h"

namespace quorel::benchtools {

// Label -> R's nanoseconds per element, parsed from lines such as
// "pt df=3                                2.250 us/call       0.155 us/element vectorised".
inline const std::map<std::string, double>& rNanosecondsPerElement()
{
    static const std::map<std::string, double> table = [] {
        std::map<std::string, double> out;
        const QString rscript = QStandardPaths::findExecutable(QStringLiteral("Rscript"));
        if (rscript.isEmpty()) {
            std::fputs("Rscript not found: the comparison with R is left out.\n", stderr);
            return out;
        }
        std::fputs("Timing R's routines (numerics_r_timing.R), once...\n", stderr);
        QProcess p;
        p.start(rscript, QStringList{bench::benchSourceDir() + QStringLiteral("/numerics_r_timing.R")});
        if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            std::fputs("numerics_r_timing.R failed: the comparison with R is left out.\n", stderr);
            return out;
        }
        for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            const int element = line.indexOf(QStringLiteral(" us/element"));
            const int call = line.indexOf(QStringLiteral(" us/call"));
            if (element < 0 || call < 0) continue;
            const QStringList before = line.left(call).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            const QStringList numbers = line.left(element).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (before.size() < 2 || numbers.isEmpty()) continue;
            bool ok = false;
            const double us = numbers.last().toDouble(&ok);
            if (!ok) continue;
            const QString label = QStringList(before.mid(0, before.size() - 1)).join(QLatin1Char(' '));
            out[label.toStdString()] = us * 1000;
        }
        return out;
    }();
    return table;
}

// Adds R's cost of `label` (R_ns) and how many times ours it is (R/new: above 1, ours is faster) to
// a benchmark that measured newNs per call.
inline void compareWithR(benchmark::State& state, const std::string& label, double newNs)
{
    const auto& table = rNanosecondsPerElement();
    const auto it = table.find(label);
    if (it == table.end()) return;
    state.counters["R_ns"] = it->second;
    state.counters["R/new"] = it->second / newNs;
}

} // namespace quorel::benchtools
