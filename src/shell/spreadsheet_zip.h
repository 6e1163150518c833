#pragma once
// Zip archives of the workbook formats (xlsx, xlsb, ods): members read into memory with a cap
// on their unpacked size, archives built in memory, and files replaced atomically.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

struct zip;

namespace quorel {

class ZipReader {
public:
    // Opens the archive; throws ImportReadError when it is not a readable zip file.
    explicit ZipReader(const QString& path);
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    // Whether a member exists (exact name, else without regard to case).
    bool contains(const QString& name) const;
    // The member's unpacked bytes. Throws ImportReadError when it is missing, damaged or larger
    // than maxBytes (whatever size the archive declares).
    QByteArray read(const QString& name, std::int64_t maxBytes) const;
    // Member names in archive order.
    std::vector<QString> names() const;

private:
    std::int64_t locate(const QString& name) const;
    zip* archive_ = nullptr;
};

struct ZipEntry {
    QString name;
    QByteArray data;
    bool stored = false;   // kept uncompressed
};

// A zip archive holding the entries in order. Throws CommandError on failure.
QByteArray buildZip(const std::vector<ZipEntry>& entries);

// Writes bytes to a file through a temporary file renamed over it, so that a failure never
// leaves a half-written file. Throws CommandError with the reason.
void saveFileAtomically(const QString& path, const QByteArray& bytes);

} // namespace quorel
