#pragma once
// Byte sources the readers pull from in chunks, so that no reader needs a whole file or archive
// member in memory, and the progress of an import measured in the bytes read.
#include "numerics/progress.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <cstdint>
#include <memory>

namespace quorel {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Copies up to n bytes into dst and tells how many; 0 only at the end. Throws ImportReadError
    // when the data is damaged or passes a limit.
    virtual qsizetype read(char* dst, qsizetype n) = 0;
    // How many bytes are left, when known (buffers are then no larger than needed); -1 otherwise.
    virtual std::int64_t sizeHint() const { return -1; }
};

// Bytes already in memory (the view must outlive the source).
class MemorySource : public ByteSource {
public:
    explicit MemorySource(QByteArrayView data) : data_(data) {}
    qsizetype read(char* dst, qsizetype n) override;
    std::int64_t sizeHint() const override { return data_.size() - pos_; }
    std::int64_t size() const { return data_.size(); }
    void rewind() { pos_ = 0; }

private:
    QByteArrayView data_;
    qsizetype pos_ = 0;
};

// A file read from its start; throws ImportReadError when it cannot be opened or read, or is
// larger than maxBytes.
class FileSource : public ByteSource {
public:
    FileSource(const QString& path, std::int64_t maxBytes);
    qsizetype read(char* dst, qsizetype n) override;
    std::int64_t sizeHint() const override { return size_; }
    std::int64_t size() const { return size_; }
    // Back to the first byte.
    void rewind();

private:
    QFile file_;
    std::int64_t size_ = 0;
};

// Reports the bytes read through it as the progress of an import (the label "Importando
// dados..."), and stops the import with OperationCancelled when the user asks.
class ProgressSource : public ByteSource {
public:
    ProgressSource(ByteSource& inner, std::int64_t totalBytes);
    // Counts into a scope the caller holds, from done bytes on (work read in several passes).
    ProgressSource(ByteSource& inner, ProgressScope& scope, std::int64_t done);
    qsizetype read(char* dst, qsizetype n) override;
    std::int64_t sizeHint() const override { return inner_.sizeHint(); }

private:
    ByteSource& inner_;
    std::unique_ptr<ProgressScope> own_;
    ProgressScope& scope_;
    std::int64_t done_ = 0;
};

// A window over a source for readers that scan it in place: the bytes from a kept position on,
// with the next chunk appended on demand.
class SourceWindow {
public:
    static constexpr std::size_t kChunk = std::size_t(1) << 18;
    explicit SourceWindow(ByteSource& source) : source_(source) {}
    const char* data() const { return buf_.get(); }
    std::size_t size() const { return size_; }
    // Moves the bytes from `from` on to the front (from becomes 0) and appends the next chunk of
    // the source; false once the source has ended.
    bool more(std::size_t& from);

private:
    ByteSource& source_;
    std::unique_ptr<char[]> buf_;
    std::size_t cap_ = 0;
    std::size_t size_ = 0;
    bool ended_ = false;
};

// Reads another source ahead on a worker thread (unpacking a zip member while the reader parses
// what came before), in chunks, holding at most a few of them. An error of the inner source is
// thrown from read() where it would have been; the worker stops when the source is destroyed.
class ReadAheadSource : public ByteSource {
public:
    explicit ReadAheadSource(ByteSource& inner);
    ~ReadAheadSource() override;
    std::int64_t sizeHint() const override { return hint_; }
    ReadAheadSource(const ReadAheadSource&) = delete;
    ReadAheadSource& operator=(const ReadAheadSource&) = delete;
    qsizetype read(char* dst, qsizetype n) override;

private:
    struct Shared;
    std::unique_ptr<Shared> shared_;
    std::int64_t hint_;
    QByteArray current_;
    qsizetype pos_ = 0;
};

inline constexpr const char* kImportProgressLabel = "Importando dados...";

// Every byte of a source, refused beyond maxBytes.
QByteArray readAllBytes(ByteSource& source, std::int64_t maxBytes);

} // namespace quorel
