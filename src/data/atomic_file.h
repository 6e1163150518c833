#pragma once
// Files written whole or not at all: the bytes go to a temporary file beside the target, which
// replaces the target only once every byte reached the disk. A failure leaves the old file (or
// none) and tells why in Portuguese, from the system's own reason read when the write failed.
#include <QByteArray>
#include <QSaveFile>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace quorel {

// The system's reason for a failed file operation (an errno value) as a Portuguese phrase, such
// as "o disco está cheio".
QString systemErrorText(int error);

// "Não foi possível gravar o arquivo "<path>": <reason>."
QString writeFailureMessage(const QString& path, const QString& reason);

// Bytes are gathered into blocks of kStage bytes. A file that fills a block goes to the disk
// straight from the blocks, without passing through the system's file cache (where the system
// allows it): the program waits for the disk at the end anyway, and the copy into the cache
// would only add to that wait. A full block is written by a thread of its own while the next
// one is gathered.
class AtomicFile {
public:
    static constexpr std::size_t kStage = std::size_t{8} << 20;

    // Creates the temporary file; throws CommandError when it cannot.
    explicit AtomicFile(const QString& path);
    // Without commit(), the temporary file is removed and the target stays as it was.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Writes every byte; throws CommandError (writeFailureMessage) when the system refuses.
    void write(const char* data, std::size_t size);
    // Makes the bytes reach the disk and puts the file in place of the target; throws
    // CommandError when that fails.
    void commit();

private:
    struct Writer;
    [[noreturn]] void fail(int error);
    // Hands the full block to the writing thread, and waits for the block before it.
    void handOver();
    // Waits for the writing thread; fails with its error.
    void drain();
    QString path_;
    QSaveFile file_;
    int fd_ = -1;
    char* stages_[2] = {nullptr, nullptr};   // kStage bytes each, aligned for writes that bypass the cache
    int current_ = 0;
    std::size_t staged_ = 0;
    std::unique_ptr<Writer> writer_;
};

// Writes bytes to a file through an AtomicFile: the file is replaced only once they all reached the
// disk. Throws CommandError (writeFailureMessage) when the system refuses.
void saveFileAtomically(const QString& path, const QByteArray& bytes);

} // namespace quorel
