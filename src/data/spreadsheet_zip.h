#pragma once
// Zip archives of the workbook formats (xlsx, xlsb, ods): members read into memory with a cap
// on their unpacked size, archives built in memory, and files replaced atomically.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

struct zip;

namespace quorel {

class ByteSource;

class ZipReader {
public:
    // Opens the archive; throws ImportReadError when it is not a readable zip file.
    explicit ZipReader(const QString& path);
    // The same for an archive in memory.
    explicit ZipReader(const QByteArray& bytes);
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    // Whether a member exists (exact name, else without regard to case).
    bool contains(const QString& name) const;
    // The member's unpacked bytes. Throws ImportReadError when it is missing, damaged or larger
    // than maxBytes (whatever size the archive declares), or, with maxRatio > 0, when it unpacks
    // to more than 1 MiB and more than maxRatio times its packed size (checked on the declared
    // sizes before unpacking and on the bytes as they come).
    QByteArray read(const QString& name, std::int64_t maxBytes, std::int64_t maxRatio = 0) const;
    // The member unpacked as it is read, with the same checks; the source must not outlive the
    // reader. expectedSize is set to the unpacked size the archive declares.
    std::unique_ptr<ByteSource> open(const QString& name, std::int64_t maxBytes, std::int64_t maxRatio,
                                     std::int64_t* expectedSize = nullptr) const;
    // Member names in archive order.
    std::vector<QString> names() const;

private:
    std::int64_t locate(const QString& name) const;
    zip* archive_ = nullptr;
    QByteArray bytes_;   // the archive, when it was given in memory
};

struct ZipEntry {
    QString name;
    QByteArray data;
    bool stored = false;   // kept uncompressed
};

// A zip archive holding the entries in order. Throws CommandError on failure.
QByteArray buildZip(const std::vector<ZipEntry>& entries);

} // namespace quorel
