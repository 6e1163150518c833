#pragma once
// Reader of the first table of an OpenDocument spreadsheet (content.xml inside the ods package),
// and the import of that table into the data table by its rows.
#include "shell/import_sheet.h"

#include <QByteArray>

namespace quorel {
class ByteSource;
}

namespace quorel {

// Passes the rows of the first table in content.xml to the sink: repeated columns expanded
// within the limits, a repeated row passed once with its repeat count (rows that hold nothing
// once, whatever their count). Throws ImportReadError when the XML is malformed or a limit is
// passed.
void readOdsContent(ByteSource& contentXml, SheetSink& sink, const ImportLimits& limits);
// The same held whole, repeats expanded.
Sheet parseOdsContent(const QByteArray& contentXml, const ImportLimits& limits);
// readOdsContent on the member content.xml of the file (or of an archive in memory).
void readOdsSheet(const QString& path, SheetSink& sink, const ImportLimits& limits = {});
void readOdsBytes(const QByteArray& bytes, SheetSink& sink, const ImportLimits& limits = {});
Sheet readOdsSheet(const QString& path, const ImportLimits& limits = {});

// The rules of the program's own ods reader as a sink: the first row names the fields (up to the
// first empty name; an empty first name becomes "Coluna1"), the second row decides the kinds,
// every later row with some content becomes a record; numeric cells that are not numbers stay
// missing.
class OdsImport : public SheetSink {
public:
    explicit OdsImport(const ImportLimits& limits = {});
    // Replaces the table. Throws ImportEmptyError when nothing would be imported; the table is
    // then untouched.
    ImportResult finish(DataTable& table);

protected:
    void take(const SheetRow& r, std::int64_t repeat) override;

private:
    void defineFields(const SheetRow* kinds);
    ImportBuilder builder_;
    QChar point_;
    int maxColumns_;
    SheetRow header_;
    std::int64_t skippedColumns_ = 0;   // named header columns beyond those the reader kept
    std::int64_t droppedAlone_ = 0;     // values of rows that made no record, beyond the fields
    int received_ = 0;
    bool defined_ = false;
};

ImportResult importODS(const Sheet& sheet, DataTable& table);
ImportResult importODSFile(const QString& path, DataTable& table, const ImportLimits& limits = {});

} // namespace quorel
