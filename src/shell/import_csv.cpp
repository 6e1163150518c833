#include "shell/import_csv.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>

namespace quorel {

QChar DetectDelimiter(QStringView line) {
    static constexpr char16_t candidates[] = {u';', u',', u'\t', u'|'};
    QChar best = u';';
    qsizetype bestCount = 0;
    for (char16_t c : candidates) {
        const qsizetype n = line.count(QChar(c));
        if (n > bestCount) {
            best = c;
            bestCount = n;
        }
    }
    return best;
}

bool CsvSplitter::next(std::vector<QString>& items) {
    items.clear();
    const qsizetype n = text_.size();
    if (pos_ >= n) return false;
    QString cur;
    bool inQuotes = false, fieldStart = true;
    const auto endItem = [&] {
        items.push_back(cur.trimmed());
        cur.clear();
        fieldStart = true;
    };
    while (pos_ < n) {
        const QChar c = text_[pos_++];
        if (inQuotes) {
            if (c == u'"') {
                if (pos_ < n && text_[pos_] == u'"') {
                    cur += u'"';
                    ++pos_;
                } else {
                    inQuotes = false;
                }
            } else {
                cur += c;
            }
            continue;
        }
        if (c == delim_) {
            endItem();
        } else if (c == u'\n' || c == u'\r') {
            if (c == u'\r' && pos_ < n && text_[pos_] == u'\n') ++pos_;
            endItem();
            return true;
        } else if (c == u'"') {
            if (fieldStart) inQuotes = true;
            fieldStart = false;
        } else {
            cur += c;
            fieldStart = false;
        }
    }
    endItem();
    return true;
}

ImportResult importCSVText(const QByteArray& utf8, DataTable& table, const ImportLimits& limits) {
    QByteArrayView bytes(utf8);
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes = bytes.sliced(3);
    const QString text = QString::fromUtf8(bytes);
    if (text.trimmed().isEmpty()) throw ImportEmptyError(kImportNothingMessage);

    const qsizetype eol = text.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    const QChar delim = DetectDelimiter(QStringView(text).left(eol < 0 ? text.size() : eol));
    CsvSplitter splitter(text, delim);

    std::vector<QString> header, items;
    splitter.next(header);
    if (static_cast<std::int64_t>(header.size()) > limits.maxColumns)
        throw ImportReadError(QStringLiteral("O arquivo tem mais de %1 colunas.").arg(limits.maxColumns).toStdString());
    const bool haveSecond = splitter.next(items);

    ImportBuilder builder;
    for (std::size_t i = 0; i < header.size(); ++i) {
        QString name = QString(header[i]).remove(u'"').trimmed();
        if (name.isEmpty()) name = QStringLiteral("Campo%1").arg(i + 1);
        bool numeric = false;
        if (haveSecond && i < items.size()) {
            const QString& v = items[i];
            numeric = delim == u';' ? parseImportNumberComma(v).has_value() : parseImportNumber(v).has_value();
        }
        builder.addField(name, numeric);
    }

    if (haveSecond) {
        do {
            const bool any = std::any_of(items.begin(), items.end(), [](const QString& s) { return !s.isEmpty(); });
            if (!any) continue;
            builder.beginRow();
            const int m = std::min(builder.fieldCount(), static_cast<int>(items.size()));
            for (int j = 0; j < m; ++j) {
                const QString& v = items[static_cast<std::size_t>(j)];
                if (!builder.isNumeric(j)) builder.setText(j, v);
                else if (auto x = parseImportNumberComma(v)) builder.setNumber(j, *x);
            }
        } while (splitter.next(items));
    }

    return builder.commit(table);
}

ImportResult importCSV(const QString& path, DataTable& table, const ImportLimits& limits) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw CommandError(QStringLiteral("Não foi possível abrir o arquivo %1: %2").arg(path, f.errorString()).toStdString());
    if (f.size() > limits.maxMemberBytes) throw ImportReadError("Arquivo grande demais para importar.");
    return importCSVText(f.readAll(), table, limits);
}

} // namespace quorel
