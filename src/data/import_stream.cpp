/*
 * Implements the byte sources the importers read through, which stack on each other. A FileSource
 * or MemorySource gives the bytes, a ProgressSource or ReadAheadSource may wrap it, and a
 * SourceWindow or readAllBytes pulls from the outermost one. ReadAheadSource shares a
 * mutex-guarded queue of filled chunks between its worker thread and the reader. The worker stops
 * at the end of the input, on an error it keeps for the reader, or when the destructor sets stop
 * and joins it.
 */
#include "data/import_stream.h"

#include "data/import_sheet.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace quorel {

qsizetype MemorySource::read(char* dst, qsizetype n) {
    // Copies only what is left, up to n; at the end k is 0 and pos_ stays where it is.
    const qsizetype k = std::min(n, data_.size() - pos_);
    if (k > 0) std::memcpy(dst, data_.data() + pos_, static_cast<std::size_t>(k));
    pos_ += std::max<qsizetype>(k, 0);
    return std::max<qsizetype>(k, 0);
}

FileSource::FileSource(const QString& path, std::int64_t maxBytes) : file_(path) {
    if (!file_.open(QIODevice::ReadOnly))
        throw ImportReadError(QStringLiteral("Não foi possível abrir o arquivo %1: %2").arg(path, file_.errorString()).toStdString());
    size_ = file_.size();
    // The size is compared once, when the file is opened, before any byte is read.
    if (size_ > maxBytes) throw ImportTooLargeError("Arquivo grande demais para importar.");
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
    // Progress is reported with the bytes read before this call, then the inner read runs and its
    // count is added for the next report.
    scope_.step(done_);
    const qsizetype got = inner_.read(dst, n);
    done_ += got;
    return got;
}

bool SourceWindow::more(std::size_t& from) {
    if (ended_) return false;
    // Bytes before `from` are dropped: with size_ 1000 and from 800, the last 200 bytes move to
    // the front; a `from` past the end keeps nothing.
    const std::size_t keep = size_ - std::min(from, size_);
    if (from > 0 && keep > 0) std::memmove(buf_.get(), buf_.get() + from, keep);
    size_ = keep;
    from = 0;
    // A source that tells its size gets no larger a buffer than it needs.
    const std::int64_t hint = source_.sizeHint();
    // For example, a source with 100 bytes left reads into a 101-byte chunk instead of a full
    // kChunk.
    const std::size_t chunk = hint >= 0 ? static_cast<std::size_t>(std::min<std::int64_t>(hint + 1, kChunk)) : kChunk;
    if (cap_ < size_ + chunk) {
        // Growth at least doubles the capacity, and the kept bytes are copied into the new buffer.
        const std::size_t cap = std::max(size_ + chunk, 2 * cap_);
        auto grown = std::make_unique_for_overwrite<char[]>(cap);
        if (size_ > 0) std::memcpy(grown.get(), buf_.get(), size_);
        buf_ = std::move(grown);
        cap_ = cap;
    }
    const qsizetype got = source_.read(buf_.get() + size_, static_cast<qsizetype>(chunk));
    // Once the source gives nothing, ended_ stays set and later calls return false without reading
    // again.
    if (got <= 0) {
        ended_ = true;
        return false;
    }
    size_ += static_cast<std::size_t>(got);
    return true;
}

struct ReadAheadSource::Shared {
    static constexpr qsizetype kChunk = qsizetype(1) << 20;
    static constexpr std::size_t kMaxQueued = 4;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<QByteArray> queue;
    bool done = false;      // the inner source ended or failed
    bool stop = false;      // the reader went away
    std::exception_ptr error;
    std::thread worker;
};

ReadAheadSource::ReadAheadSource(ByteSource& inner) : shared_(std::make_unique<Shared>()), hint_(inner.sizeHint()) {
    Shared* sh = shared_.get();
    const qsizetype chunkSize = hint_ >= 0 ? static_cast<qsizetype>(std::min<std::int64_t>(hint_ + 1, Shared::kChunk)) : Shared::kChunk;
    sh->worker = std::thread([sh, &inner, chunkSize] {
        try {
            for (;;) {
                // Each chunk is filled until it is full or the source ends, so only the last
                // non-empty chunk can be short.
                QByteArray chunk(chunkSize, Qt::Uninitialized);
                qsizetype have = 0;
                while (have < chunk.size()) {
                    const qsizetype got = inner.read(chunk.data() + have, chunk.size() - have);
                    if (got <= 0) break;
                    have += got;
                }
                chunk.truncate(have);
                std::unique_lock lock(sh->mutex);
                // With kMaxQueued chunks queued the worker waits until the reader takes one or the
                // destructor sets stop.
                sh->changed.wait(lock, [sh] { return sh->stop || sh->queue.size() < Shared::kMaxQueued; });
                if (sh->stop) return;
                // An empty read marks the end instead of queuing an empty chunk, which read()
                // would take for more data.
                if (have == 0) {
                    sh->done = true;
                    sh->changed.notify_all();
                    return;
                }
                sh->queue.push_back(std::move(chunk));
                sh->changed.notify_all();
            }
        } catch (...) {
            // The error is kept and done is set; read() rethrows it only once the chunks already
            // queued are used up.
            std::lock_guard lock(sh->mutex);
            sh->error = std::current_exception();
            sh->done = true;
            sh->changed.notify_all();
        }
    });
}

ReadAheadSource::~ReadAheadSource() {
    {
        std::lock_guard lock(shared_->mutex);
        // Setting stop wakes a worker waiting for room; join waits for any inner read in progress
        // to return.
        shared_->stop = true;
    }
    shared_->changed.notify_all();
    shared_->worker.join();
}

qsizetype ReadAheadSource::read(char* dst, qsizetype n) {
    if (pos_ >= current_.size()) {
        std::unique_lock lock(shared_->mutex);
        // Queued chunks are given out before the end or an error is reported, keeping the order of
        // the inner source.
        shared_->changed.wait(lock, [this] { return !shared_->queue.empty() || shared_->done; });
        if (shared_->queue.empty()) {
            if (shared_->error) std::rethrow_exception(shared_->error);
            return 0;
        }
        current_ = std::move(shared_->queue.front());
        shared_->queue.pop_front();
        pos_ = 0;
        // Taking a chunk frees room in the queue, so the waiting worker is woken.
        shared_->changed.notify_all();
    }
    const qsizetype k = std::min(n, current_.size() - pos_);
    std::memcpy(dst, current_.constData() + pos_, static_cast<std::size_t>(k));
    pos_ += k;
    return k;
}

QByteArray readAllBytes(ByteSource& source, std::int64_t maxBytes) {
    QByteArray out;
    constexpr qsizetype chunk = 1 << 16;
    for (;;) {
        const qsizetype have = out.size();
        // The limit is checked before each read, so at most one 64 KiB chunk past maxBytes is read
        // before the refusal.
        if (have > maxBytes) throw ImportTooLargeError("Arquivo grande demais para importar.");
        out.resize(have + chunk);
        const qsizetype got = source.read(out.data() + have, chunk);
        out.resize(have + got);
        if (got == 0) break;
    }
    // Catches a source whose last chunk passed the limit before it ended.
    if (out.size() > maxBytes) throw ImportTooLargeError("Arquivo grande demais para importar.");
    return out;
}

} // namespace quorel
