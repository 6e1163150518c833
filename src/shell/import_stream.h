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
};

// Bytes already in memory (the view must outlive the source).
class MemorySource : public ByteSource {
public:
    explicit MemorySource(QByteArrayView data) : data_(data) {}
    qsizetype read(char* dst, qsizetype n) override;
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

private:
    ByteSource& inner_;
    std::unique_ptr<ProgressScope> own_;
    ProgressScope& scope_;
    std::int64_t done_ = 0;
};

// Reads another source ahead on a worker thread (unpacking a zip member while the reader parses
// what came before), in chunks, holding at most a few of them. An error of the inner source is
// thrown from read() where it would have been; the worker stops when the source is destroyed.
class ReadAheadSource : public ByteSource {
public:
    explicit ReadAheadSource(ByteSource& inner);
    ~ReadAheadSource() override;
    ReadAheadSource(const ReadAheadSource&) = delete;
    ReadAheadSource& operator=(const ReadAheadSource&) = delete;
    qsizetype read(char* dst, qsizetype n) override;

private:
    struct Shared;
    std::unique_ptr<Shared> shared_;
    QByteArray current_;
    qsizetype pos_ = 0;
};

inline constexpr const char* kImportProgressLabel = "Importando dados...";

// Every byte of a source, refused beyond maxBytes.
QByteArray readAllBytes(ByteSource& source, std::int64_t maxBytes);

} // namespace quorel
