/*
 * Reads and writes the zip containers of workbooks through libzip. ZipReader opens an archive from
 * a path, or from bytes it keeps alive, and finds members by exact name, falling back to any case.
 * open() turns a member into a ByteSource whose unpacked size is capped by the smaller of maxBytes
 * and a bound on the packed-to-unpacked ratio; read() drains that source. buildZip assembles
 * entries into an in-memory archive and copies out its bytes.
 */
#include "data/spreadsheet_zip.h"

#include "data/atomic_file.h"
#include "data/import_sheet.h"
#include "data/import_stream.h"

#include <QFile>
#include <zip.h>

#include <algorithm>
#include <memory>

namespace quorel {

namespace {
[[noreturn]] void readFailure(const QString& what) { throw ImportReadError(what.toStdString()); }
[[noreturn]] void tooLarge(const QString& member) {
    throw ImportTooLargeError(QStringLiteral("Membro grande demais: %1").arg(member).toStdString());
}
} // namespace

ZipReader::ZipReader(const QString& path) {
    int err = 0;
    archive_ = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!archive_) readFailure(QStringLiteral("Arquivo compactado ilegível: %1").arg(path));
}

// bytes_ is held as a member because the buffer source reads it in place for as long as the
// archive is open.
ZipReader::ZipReader(const QByteArray& bytes) : bytes_(bytes) {
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t* src = zip_source_buffer_create(bytes_.constData(), static_cast<zip_uint64_t>(bytes_.size()), 0, &ze);
    if (src) {
        archive_ = zip_open_from_source(src, ZIP_RDONLY, &ze);
        // A source that failed to open as an archive still belongs to the caller, so it is freed
        // here.
        if (!archive_) zip_source_free(src);
    }
    zip_error_fini(&ze);
    if (!archive_) readFailure(QStringLiteral("Arquivo compactado ilegível."));
}

ZipReader::~ZipReader() {
    if (archive_) zip_discard(archive_);
}

std::int64_t ZipReader::locate(const QString& name) const {
    const QByteArray n = name.toUtf8();
    zip_int64_t i = zip_name_locate(archive_, n.constData(), ZIP_FL_ENC_GUESS);
    // The exact name wins; a case-insensitive match is only the fallback.
    if (i < 0) i = zip_name_locate(archive_, n.constData(), ZIP_FL_NOCASE | ZIP_FL_ENC_GUESS);
    return i;
}

bool ZipReader::contains(const QString& name) const { return locate(name) >= 0; }

namespace {

// Below this unpacked size a member may pack as tightly as it likes.
constexpr std::int64_t kRatioFloor = std::int64_t(1) << 20;

// One member unpacked as it is read, its size checked against the caps on the way.
class ZipMemberSource : public ByteSource {
public:
    ZipMemberSource(zip_file_t* file, QString name, std::int64_t cap, std::int64_t declared)
        : file_(file), name_(std::move(name)), cap_(cap), declared_(declared) {}
    // The bytes still expected from the declared size; zero, never negative, once more than that
    // has come.
    std::int64_t sizeHint() const override { return std::max<std::int64_t>(declared_ - done_, 0); }
    ~ZipMemberSource() override { zip_fclose(file_); }
    qsizetype read(char* dst, qsizetype n) override {
        const zip_int64_t got = zip_fread(file_, dst, static_cast<zip_uint64_t>(n));
        if (got < 0) readFailure(QStringLiteral("Membro danificado: %1").arg(name_));
        done_ += got;
        // The count is of the real bytes, so a member whose declared size understates it is still
        // stopped at the cap.
        if (done_ > cap_) tooLarge(name_);
        return static_cast<qsizetype>(got);
    }

private:
    zip_file_t* file_;
    QString name_;
    std::int64_t cap_;
    std::int64_t declared_;
    std::int64_t done_ = 0;
};

} // namespace

std::unique_ptr<ByteSource> ZipReader::open(const QString& name, std::int64_t maxBytes, std::int64_t maxRatio,
                                            std::int64_t* expectedSize) const {
    const zip_int64_t index = locate(name);
    if (index < 0) readFailure(QStringLiteral("Membro ausente do arquivo: %1").arg(name));
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &st) != 0)
        readFailure(QStringLiteral("Membro ilegível: %1").arg(name));
    std::int64_t cap = maxBytes;
    if (maxRatio > 0 && (st.valid & ZIP_STAT_COMP_SIZE)) {
        // Clamping the packed size to 2^40 keeps the product below 2^63 for any ratio below 2^23.
        const auto packed = static_cast<std::int64_t>(std::min<zip_uint64_t>(st.comp_size, zip_uint64_t(1) << 40));
        // With maxBytes 500 MiB and a ratio of 100, a member packed to 2 MiB gets max(1 MiB, 200
        // MiB) = 200 MiB. One packed to 4 KiB gets 400 KiB, raised to the 1 MiB floor.
        cap = std::min(cap, std::max(kRatioFloor, packed * maxRatio));
    }
    const auto tooLarge = [&] { quorel::tooLarge(name); };
    // Refused from the declared size before anything is unpacked.
    if ((st.valid & ZIP_STAT_SIZE) && st.size > static_cast<zip_uint64_t>(cap)) tooLarge();
    // Zero when the archive declares no size, which sizeHint then reports.
    const std::int64_t declared = (st.valid & ZIP_STAT_SIZE) ? static_cast<std::int64_t>(st.size) : 0;
    if (expectedSize) *expectedSize = declared;
    zip_file_t* file = zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), 0);
    if (!file) readFailure(QStringLiteral("Membro ilegível: %1").arg(name));
    // The declared size is only a hint: the real unpacked size is counted as it comes.
    return std::make_unique<ZipMemberSource>(file, name, cap, declared);
}

QByteArray ZipReader::read(const QString& name, std::int64_t maxBytes, std::int64_t maxRatio) const {
    const auto source = open(name, maxBytes, maxRatio);
    return readAllBytes(*source, maxBytes);
}

std::vector<QString> ZipReader::names() const {
    std::vector<QString> out;
    const zip_int64_t n = zip_get_num_entries(archive_, 0);
    // Entries whose name cannot be read are left out, so the list can be shorter than the entry
    // count.
    for (zip_int64_t i = 0; i < n; ++i)
        if (const char* name = zip_get_name(archive_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS))
            out.push_back(QString::fromUtf8(name));
    return out;
}

// Deflates at level 1: workbooks of large tables are written several times faster than at the
// library default, for a slightly larger file.
QByteArray buildZip(const std::vector<ZipEntry>& entries) {
    zip_error_t ze;
    zip_error_init(&ze);
    // An empty buffer source receives the archive as it is written, so nothing goes to disk.
    zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &ze);
    if (!src) throw CommandError("Não foi possível criar o arquivo compactado.");
    zip_t* za = zip_open_from_source(src, ZIP_TRUNCATE, &ze);
    if (!za) {
        zip_source_free(src);
        throw CommandError("Não foi possível criar o arquivo compactado.");
    }
    // The extra reference keeps the source alive after zip_close, so the written bytes can be read
    // back from it.
    zip_source_keep(src);
    // On failure the archive is discarded and the kept reference dropped before throwing.
    const auto fail = [&](const char* what) {
        zip_discard(za);
        zip_source_free(src);
        throw CommandError(what);
    };
    for (const auto& e : entries) {
        // The entry's bytes are not copied; they stay valid until zip_close because entries
        // outlives the call.
        zip_source_t* data = zip_source_buffer(za, e.data.constData(), static_cast<zip_uint64_t>(e.data.size()), 0);
        if (!data) fail("Não foi possível criar o arquivo compactado.");
        const zip_int64_t idx = zip_file_add(za, e.name.toUtf8().constData(), data, ZIP_FL_ENC_UTF_8);
        if (idx < 0) {
            zip_source_free(data);
            fail("Não foi possível criar o arquivo compactado.");
        }
        zip_set_file_compression(za, static_cast<zip_uint64_t>(idx), e.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, e.stored ? 0 : 1);
    }
    if (zip_close(za) != 0) fail("Não foi possível criar o arquivo compactado.");

    QByteArray out;
    zip_stat_t st;
    // The finished archive is read back whole. A short read clears out, which ends in
    // CommandError.
    if (zip_source_stat(src, &st) == 0 && zip_source_open(src) == 0) {
        out.resize(static_cast<qsizetype>(st.size));
        const zip_int64_t got = zip_source_read(src, out.data(), st.size);
        zip_source_close(src);
        if (got != static_cast<zip_int64_t>(st.size)) out.clear();
    }
    zip_source_free(src);
    if (out.isEmpty()) throw CommandError("Não foi possível criar o arquivo compactado.");
    return out;
}

} // namespace quorel
