/*
 * Implements the byte sources: a memory view read from a moving position, a file opened with a
 * size cap, a wrapper that reports progress in bytes, and readAllBytes, which drains any source
 * into one buffer. ProgressSource reports the bytes read so far before each inner read.
 */
#include "shell/import_stream.h"

#include "shell/import_sheet.h"

#include <algorithm>
#include <cstring>

namespace quorel {

qsizetype MemorySource::read(char* dst, qsizetype n) {
    // A negative n makes k negative; it is clamped to 0, so pos_ never moves back and the caller
    // sees the end.
    const qsizetype k = std::min(n, data_.size() - pos_);
    if (k > 0) std::memcpy(dst, data_.data() + pos_, static_cast<std::size_t>(k));
    pos_ += std::max<qsizetype>(k, 0);
    return std::max<qsizetype>(k, 0);
}

FileSource::FileSource(const QString& path, std::int64_t maxBytes) : file_(path) {
    if (!file_.open(QIODevice::ReadOnly))
        throw ImportReadError(QStringLiteral("Não foi possível abrir o arquivo %1: %2").arg(path, file_.errorString()).toStdString());
    size_ = file_.size();
    // The size is checked once at opening, so an oversized file is refused before any byte is
    // read.
    if (size_ > maxBytes) throw ImportReadError("Arquivo grande demais para importar.");
}

qsizetype FileSource::read(char* dst, qsizetype n) {
    const qint64 got = file_.read(dst, n);
    if (got < 0)
        throw ImportReadError(QStringLiteral("Erro de leitura do arquivo %1: %2").arg(file_.fileName(), file_.errorString()).toStdString());
    return static_cast<qsizetype>(got);
}

void FileSource::rewind() {
    if (!file_.seek(0))
        throw ImportReadError(QStringLiteral("Erro de leitura do arquivo %1: %2").arg(file_.fileName(), file_.errorString()).toStdString());
}

ProgressSource::ProgressSource(ByteSource& inner, std::int64_t totalBytes)
    : inner_(inner),
      own_(std::make_unique<ProgressScope>(kImportProgressLabel, std::max<std::int64_t>(totalBytes, 0))),
      scope_(*own_) {}

ProgressSource::ProgressSource(ByteSource& inner, ProgressScope& scope, std::int64_t done)
    : inner_(inner), scope_(scope), done_(done) {}

qsizetype ProgressSource::read(char* dst, qsizetype n) {
    // The step shows the bytes before this read, so the last chunk shows at the following read,
    // which returns 0.
    scope_.step(done_);
    const qsizetype got = inner_.read(dst, n);
    done_ += got;
    return got;
}

QByteArray readAllBytes(ByteSource& source, std::int64_t maxBytes) {
    QByteArray out;
    constexpr qsizetype chunk = 1 << 16;
    for (;;) {
        const qsizetype have = out.size();
        // The check runs before each read. With maxBytes 100000, the second read brings the size
        // to 131072 and the third pass throws.
        if (have > maxBytes) throw ImportReadError("Arquivo grande demais para importar.");
        out.resize(have + chunk);
        const qsizetype got = source.read(out.data() + have, chunk);
        out.resize(have + got);
        if (got == 0) break;
    }
    if (out.size() > maxBytes) throw ImportReadError("Arquivo grande demais para importar.");
    return out;
}

} // namespace quorel
