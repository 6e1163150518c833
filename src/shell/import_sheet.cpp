/*
 * Carries spreadsheet cells into a data table and holds the helpers that the workbook readers
 * share: number parsing, date and format-code text, shared strings and cell-limit checks. A reader
 * chosen by extension in readWorkbook pushes rows through SheetSink::row, which keeps row indices
 * rising and hands each row, with its repeat count, to take. SpreadsheetImport takes row 0 as the
 * header and row 1 as the row that decides each field's kind, and feeds the data rows to
 * ImportBuilder. ImportBuilder grows one chunked column per field, counts cut texts, non-numbers
 * and dropped values, and commit hands the columns to loadImportedColumns. SheetCollector instead
 * keeps the rows whole, within the cell limit.
 */
#include "shell/import_sheet.h"

#include "numerics/report_format.h"
#include "shell/import_ods.h"
#include "shell/import_xls.h"
#include "shell/import_xlsb.h"
#include "shell/import_xlsx.h"

#include <QDate>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>
#include <algorithm>
#include <numeric>
#include <charconv>
#include <cmath>
#include <cstring>
#ifdef __linux__
#include <sys/mman.h>
#endif

namespace quorel {

namespace {

// Only space, tab, CR and LF count as blanks; other whitespace is left in place and makes a number
// fail to parse.
bool isBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// Checks [sign] digits [. digits] [e [sign] digits] with at least one mantissa digit. Gives the
// value, or an infinity when the text is a number beyond the range of a double.
enum class Parsed { No, Finite, Overflow };
// The sign is taken off before from_chars, which does not accept a leading '+', and is put back on
// the result, so "+5" and "-5" both parse.
Parsed parseAscii(const char* b, const char* e, double& out) {
    const char* p = b;
    bool negative = false;
    if (p < e && (*p == '+' || *p == '-')) { negative = *p == '-'; ++p; }
    const char* start = p;
    bool digits = false;
    while (p < e && *p >= '0' && *p <= '9') { ++p; digits = true; }
    if (p < e && *p == '.') {
        ++p;
        while (p < e && *p >= '0' && *p <= '9') { ++p; digits = true; }
    }
    // A mantissa with no digits, such as "." or "-e5", is refused before any exponent is looked
    // at.
    if (!digits) return Parsed::No;
    if (p < e && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p < e && (*p == '+' || *p == '-')) ++p;
        bool expDigits = false;
        while (p < e && *p >= '0' && *p <= '9') { ++p; expDigits = true; }
        if (!expDigits) return Parsed::No;
    }
    // Trailing bytes of any kind, blanks included, make the whole text fail.
    if (p != e) return Parsed::No;
    double v = 0.0;
    const auto r = std::from_chars(start, e, v, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        // Beyond the range: an overflow when the magnitude is large, else a value that underflows
        // to zero (or a subnormal, which from_chars refuses): strtod decides, in the C locale.
        std::string s(start, e);
        static locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
        // strtod_l gives an infinity when the magnitude is too large and zero or a subnormal when
        // it is too small; only the infinite case is reported as Overflow.
        v = cLocale ? strtod_l(s.c_str(), nullptr, cLocale) : 0.0;
        if (std::isinf(v)) {
            out = negative ? -v : v;
            return Parsed::Overflow;
        }
    } else if (r.ec != std::errc() || r.ptr != e) {
        return Parsed::No;
    }
    out = negative ? -v : v;
    return Parsed::Finite;
}

// Copies a trimmed ASCII text into buf (',' as '.' when asked); false when it is empty, too long
// or not ASCII.
template <typename Ch>
bool asciiCopy(const Ch* text, qsizetype size, bool commaIsPoint, char (&buf)[401], qsizetype& n) {
    // Trims blanks at both ends, so " 12 " is copied as "12"; n is the trimmed length, which must
    // fit the 400 usable bytes of buf.
    qsizetype b = 0, e = size;
    while (b < e && isBlank(static_cast<char16_t>(text[b]))) ++b;
    while (e > b && isBlank(static_cast<char16_t>(text[e - 1]))) --e;
    n = e - b;
    if (n == 0 || n > 400) return false;
    for (qsizetype i = 0; i < n; ++i) {
        // Char types are widened through their unsigned form, so a byte at or above 128 is refused
        // rather than sign-extended.
        const auto c = static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<Ch>>(text[b + i]));
        if (c > 127) return false;
        buf[i] = commaIsPoint && c == ',' ? '.' : static_cast<char>(c);
    }
    return true;
}

// Eight ASCII digits at p as their value; false when they are not all digits.
inline bool eightDigits(const char* p, std::uint64_t& value) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    // Adding to and subtracting from each byte sets its high bit when the byte lies below '0' or
    // above '9'; any high bit set means one of the eight bytes is not a digit.
    if (((v + 0x4646464646464646ull) | (v - 0x3030303030303030ull)) & 0x8080808080808080ull) return false;
    v -= 0x3030303030303030ull;
    // Digits are combined in pairs, then in fours, with multiplications inside one 64-bit word,
    // leaving the eight-digit value in the low bits; bytes are taken in memory order, first digit
    // most significant.
    v = v * 10 + (v >> 8);
    v = ((v & 0x000000FF000000FFull) * (100 + (1000000ull << 32)) +
         ((v >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32))) >> 32;
    value = v;
    return true;
}

// The commonest numbers read at once: [sign] digits [point digits], at most 19 digits, whose
// digits make an integer up to 2^53 and with at most 22 decimals. Such a number is that integer
// divided by a power of ten, both held exactly, so one division rounds it correctly. False (and
// nothing decided) for anything else.
bool exactShortDecimal(const char* p, const char* const e, bool commaIsPoint, double& out) {
    // Only '-' makes the value negative; a '+' is skipped. "-0" gives negative zero.
    const bool negative = p < e && *p == '-';
    if (p < e && (*p == '-' || *p == '+')) ++p;
    std::uint64_t m = 0;
    const char* const first = p;
    const char* point = nullptr;
    for (;;) {
        // Eight digits at a time where they are, then one at a time.
        std::uint64_t eight = 0;
        while (e - p >= 8 && eightDigits(p, eight)) {
            m = m * 100000000ull + eight;
            p += 8;
            // Stops early when the eight-digit blocks alone pass 20 bytes, before m can wrap again
            // and again.
            if (p - first > 20) return false;
        }
        while (p < e && static_cast<unsigned char>(*p - '0') <= 9) {
            m = m * 10 + static_cast<std::uint64_t>(*p - '0');
            ++p;
        }
        // Only the first point is accepted; a second '.' ends the loop and then fails the p != e
        // test.
        if (p < e && !point && (*p == '.' || (*p == ',' && commaIsPoint))) {
            point = p++;
            continue;
        }
        break;
    }
    // Digits read: every byte from the first but the point; beyond 19 the integer may have wrapped.
    const auto digits = (p - first) - (point ? 1 : 0);
    const auto decimals = point ? p - point - 1 : 0;
    // With m up to 2^53 and at most 22 decimals both m and the power of ten are exact doubles, so
    // the one division is correctly rounded. Example: "12.5" gives m 125 and 1 decimal, and 125 /
    // 10 = 12.5.
    if (p != e || digits == 0 || digits > 19 || m > (std::uint64_t(1) << 53) || decimals > 22) return false;
    static constexpr double kPowers[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                           1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const double v = static_cast<double>(m) / kPowers[decimals];
    out = negative ? -v : v;
    return true;
}

// Byte texts try the exact short form, then parse in place when there is nothing to trim or turn
// into a point; UTF-16 texts and the other byte texts go through a trimmed ASCII copy. An
// overflowing number gives no value.
template <typename Ch>
std::optional<double> parseNumber(const Ch* text, qsizetype size, bool commaIsPoint) {
    if constexpr (sizeof(Ch) == 1) {
        double v = 0.0;
        if (exactShortDecimal(text, text + size, commaIsPoint, v)) return v;
        // Bytes without blanks around them or commas are parsed where they stand.
        if (size > 0 && size <= 400 && !isBlank(static_cast<char16_t>(text[0])) &&
            !isBlank(static_cast<char16_t>(text[size - 1])) &&
            (!commaIsPoint || !std::memchr(text, ',', static_cast<std::size_t>(size)))) {
            // An overflowing or malformed text ends here with no value and is never retried
            // through the copy.
            double v = 0.0;
            if (parseAscii(text, text + size, v) != Parsed::Finite) return std::nullopt;
            return v;
        }
    }
    char buf[401];
    qsizetype n = 0;
    if (!asciiCopy(text, size, commaIsPoint, buf, n)) return std::nullopt;
    double v = 0.0;
    if (parseAscii(buf, buf + n, v) != Parsed::Finite) return std::nullopt;
    return v;
}

// True when the text is a number too large for a double, or spells nan, inf or infinity in any
// case with an optional sign. Commas are always read as points here.
template <typename Ch>
bool nonFinite(const Ch* text, qsizetype size) {
    char buf[401];
    qsizetype n = 0;
    if (!asciiCopy(text, size, true, buf, n)) return false;
    double v = 0.0;
    if (parseAscii(buf, buf + n, v) == Parsed::Overflow) return true;
    const char* p = buf;
    const char* e = buf + n;
    // asciiCopy refuses empty texts, so buf holds at least one byte here.
    if (*p == '+' || *p == '-') ++p;
    std::string word(p, e);
    for (char& c : word) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return word == "nan" || word == "inf" || word == "infinity";
}

const char16_t* utf16(QStringView t) { return t.utf16(); }

} // namespace

// The plain forms take only '.' as the point; the Comma forms also take ','. Both accept texts
// with surrounding blanks.
std::optional<double> parseImportNumber(QStringView text) { return parseNumber(utf16(text), text.size(), false); }
std::optional<double> parseImportNumber(QByteArrayView ascii) { return parseNumber(ascii.data(), ascii.size(), false); }
std::optional<double> parseImportNumberComma(QStringView text) { return parseNumber(utf16(text), text.size(), true); }
std::optional<double> parseImportNumberComma(QByteArrayView ascii) { return parseNumber(ascii.data(), ascii.size(), true); }
bool spellsNonFiniteNumber(QStringView text) { return nonFinite(utf16(text), text.size()); }
bool spellsNonFiniteNumber(QByteArrayView ascii) { return nonFinite(ascii.data(), ascii.size()); }

// Each nonzero counter adds one line that begins with a newline, so the result can be appended to
// another message; all counters zero gives an empty text.
QString importNotes(const ImportResult& r) {
    QString text;
    if (r.skippedRows > 0)
        text += QStringLiteral("\n%1 linha(s) ignorada(s) por ter a primeira coluna vazia.").arg(r.skippedRows);
    if (r.skippedColumns > 0)
        text += QStringLiteral("\n%1 coluna(s) além da %2ª ignorada(s).").arg(r.skippedColumns).arg(r.columns);
    if (r.droppedValues == 1)
        text += QStringLiteral("\n1 valor fora das colunas do cabeçalho foi ignorado.");
    else if (r.droppedValues > 1)
        text += QStringLiteral("\n%1 valores fora das colunas do cabeçalho foram ignorados.").arg(r.droppedValues);
    if (r.unclosedQuotes == 1)
        text += QStringLiteral("\nAs aspas abertas na linha %1 não foram fechadas: o item foi lido até o fim dessa linha.")
                    .arg(r.unclosedQuoteLine);
    else if (r.unclosedQuotes > 1)
        text += QStringLiteral("\nAs aspas abertas na linha %1 e em mais %2 linha(s) não foram fechadas: cada um desses itens "
                               "foi lido até o fim da sua linha.")
                    .arg(r.unclosedQuoteLine)
                    .arg(r.unclosedQuotes - 1);
    if (r.cutTexts > 0)
        text += QStringLiteral("\n%1 texto(s) com mais de %2 bytes cortado(s) nesse tamanho, o de um campo de texto.")
                    .arg(r.cutTexts)
                    .arg(kImportTextSize);
    if (r.textsInNumbers == 1)
        text += QStringLiteral("\n1 texto numa coluna numérica não é um número e foi lido como valor ausente.");
    else if (r.textsInNumbers > 1)
        text += QStringLiteral("\n%1 textos em colunas numéricas não são números e foram lidos como valores ausentes.")
                    .arg(r.textsInNumbers);
    if (r.nonFinite > 0) text += u'\n' + nonFiniteMessage(r.nonFinite);
    return text;
}

// Negative values are negated through unsigned arithmetic, so even the lowest long long prints.
// Example: 90000 seconds give "01:00:00" with hours taken modulo 24 and "25:00:00" with
// wholeHours; -3725 gives "-01:02:05".
QString clockText(long long seconds, bool wholeHours) {
    const bool negative = seconds < 0;
    const unsigned long long s = negative ? 0ull - static_cast<unsigned long long>(seconds) : static_cast<unsigned long long>(seconds);
    const unsigned long long hours = wholeHours ? s / 3600 : s / 3600 % 24;
    return QStringLiteral("%1%2:%3:%4")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(hours, 2, 10, QLatin1Char('0'))
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

namespace {

// Whole days and seconds of a serial, the seconds rounded and carried into the day.
void splitSerial(double serial, double& day, long long& seconds) {
    // Flooring moves negative serials down: -0.25 splits into day -1 and 64800 seconds.
    day = std::floor(serial);
    seconds = std::llround((serial - day) * 86400.0);
    // Rounding can reach a whole day: a fraction of 0.9999999 gives 86400 seconds, carried as day
    // + 1 and 0 seconds.
    if (seconds >= 86400) {
        day += 1;
        seconds -= 86400;
    }
}

QString dateWithTime(const QString& date, long long seconds, bool alwaysTime) {
    // A time of midnight is left off unless alwaysTime asks for it.
    if (seconds > 0 || alwaysTime) return date + u' ' + clockText(seconds);
    return date;
}

// Serials outside this bound, or not finite, are shown as plain numbers by both date functions
// instead of being passed to QDate.
bool serialInRange(double serial) { return std::isfinite(serial) && std::fabs(serial) <= 3.0e6; }

QString dayMonthYear(const QDate& d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }

} // namespace

// Counts days from 30/12/1899 for every serial, with no special day 60.
QString serialDateText(double serial, bool alwaysTime) {
    if (!serialInRange(serial)) return QString::fromStdString(fmtGeneral(serial, '.'));
    double day = 0;
    long long seconds = 0;
    splitSerial(serial, day, seconds);
    return dateWithTime(dayMonthYear(QDate(1899, 12, 30).addDays(static_cast<qint64>(day))), seconds, alwaysTime);
}

QString workbookDateText(double serial, DateStyle style, bool date1904) {
    if (style == DateStyle::None || !serialInRange(serial)) return QString::fromStdString(fmtGeneral(serial, '.'));
    // Elapsed uses the whole serial, days included, as a count of seconds, so a serial of 1.5
    // gives 129600 seconds.
    if (style == DateStyle::Elapsed) return clockText(std::llround(serial * 86400.0));
    double day = 0;
    long long seconds = 0;
    splitSerial(serial, day, seconds);
    if (style == DateStyle::Time) return clockText(seconds);
    QString date;
    // In the 1904 system the serial counts days from 01/01/1904, with no day skipped.
    if (date1904) {
        date = dayMonthYear(QDate(1904, 1, 1).addDays(static_cast<qint64>(day)));
    } else if (day == 0 && style == DateStyle::DateTime) {
        // A time of day alone in a cell whose format also shows a date.
        return clockText(seconds);
    } else if (day == 60) {
        // Serial 60 names the day the 1900 system counts but the calendar lacks; QDate cannot hold
        // it, so the text is given directly.
        date = QStringLiteral("29/02/1900");
    } else {
        // Serials up to 59 count from 31/12/1899 (0 is that day, -1 the one before); from 61 on the
        // day that never was is behind them, and they count from 30/12/1899.
        date = dayMonthYear(QDate(1899, 12, day < 60 ? 31 : 30).addDays(static_cast<qint64>(day)));
    }
    // A time is added only when the seconds are nonzero.
    return dateWithTime(date, seconds, false);
}

namespace {

// The date and time parts a format's first section shows.
struct FormatParts {
    // elapsed is set only by a bracketed run of h, m or s, and then time is set with it.
    bool date = false, time = false, elapsed = false;
};

bool startsWithNoCase(const QString& s, qsizetype at, QLatin1StringView word) {
    return QStringView(s).mid(at, word.size()).compare(word, Qt::CaseInsensitive) == 0;
}

// Reads the first section of a number format code, up to the first ';'. Quoted text and the
// character after '\', '_' or '*' are skipped. An 'm' is minutes after 'h' or before 's',
// otherwise a month: "mm:ss" is a time, "dd/mm/yyyy" a date.
FormatParts formatParts(const QString& code) {
    FormatParts parts;
    char16_t last = 0;           // the last date or time letter met, to tell minutes from months
    bool pendingMonth = false;   // an 'm' not yet known to be minutes or a month
    // Settles a pending 'm' once the next date or time letter shows what it was; with none left,
    // the call after the loop makes it a month.
    const auto settleMonth = [&](bool minutes) {
        if (!pendingMonth) return;
        (minutes ? parts.time : parts.date) = true;
        pendingMonth = false;
    };
    for (qsizetype i = 0; i < code.size(); ++i) {
        const char16_t c = code[i].toLower().unicode();
        if (c == u';') break;
        if (c == u'"') {
            const qsizetype close = code.indexOf(u'"', i + 1);
            // An unclosed quote or bracket ends the scan, keeping the parts found so far.
            if (close < 0) break;
            i = close;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
        } else if (c == u'[') {
            const qsizetype close = code.indexOf(u']', i + 1);
            if (close < 0) break;
            const QString inner = code.mid(i + 1, close - i - 1).toLower();
            // Only a bracket holding a single repeated letter among h, m and s counts, as in "[h]"
            // or "[mm]"; others such as colours or conditions are skipped.
            if (!inner.isEmpty() && inner.count(inner[0]) == inner.size() && QStringLiteral("hms").contains(inner[0])) {
                parts.elapsed = parts.time = true;
                last = inner[0].unicode();
            }
            i = close;
        } else if (startsWithNoCase(code, i, QLatin1StringView("am/pm"))) {
            parts.time = true;
            i += 4;
        } else if (startsWithNoCase(code, i, QLatin1StringView("a/p"))) {
            parts.time = true;
            i += 2;
        } else if (c == u'd' || c == u'y') {
            settleMonth(false);
            parts.date = true;
            last = c;
        } else if (c == u'h' || c == u's') {
            settleMonth(c == u's');
            parts.time = true;
            last = c;
        } else if (c == u'm') {
            while (i + 1 < code.size() && code[i + 1].toLower() == u'm') ++i;
            settleMonth(false);
            if (last == u'h') parts.time = true;
            else pendingMonth = true;
            last = c;
        }
    }
    settleMonth(false);
    return parts;
}

} // namespace

// Elapsed wins over everything; a format with both date and time parts gives DateTime.
DateStyle formatDateStyle(const QString& code) {
    const FormatParts p = formatParts(code);
    if (p.elapsed) return DateStyle::Elapsed;
    if (p.date && p.time) return DateStyle::DateTime;
    if (p.date) return DateStyle::Date;
    if (p.time) return DateStyle::Time;
    return DateStyle::None;
}

// Ids outside the listed ranges give None, so their numbers are shown as plain numbers.
DateStyle builtinDateStyle(int id) {
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 36) || (id >= 50 && id <= 58)) return DateStyle::Date;
    if ((id >= 18 && id <= 21) || id == 45 || id == 47) return DateStyle::Time;
    if (id == 22) return DateStyle::DateTime;
    if (id == 46) return DateStyle::Elapsed;
    return DateStyle::None;
}

// Gives the text unchanged when it is not a date, or when a clock part follows the date after
// anything but 'T' or a space.
QString isoDateText(const QString& iso) {
    const QString t = iso.trimmed();
    // The first ten characters must form a valid ISO date.
    const QDate date = QDate::fromString(t.left(10), Qt::ISODate);
    if (!date.isValid()) return iso;
    const QDate epoch(1899, 12, 30);
    double serial = static_cast<double>(epoch.daysTo(date));
    if (t.size() > 10) {
        if (t[10] != u'T' && t[10] != u' ') return iso;
        QString clock = t.mid(11);
        // Drop a zone suffix and fractions of a second.
        const qsizetype cut = clock.indexOf(QRegularExpression(QStringLiteral("[Z+.-]")));
        if (cut >= 0) clock.truncate(cut);
        // More than five characters are read with seconds and five or fewer as hours and minutes,
        // so "14:30" parses and "14:3" does not.
        const QTime time = QTime::fromString(clock, clock.size() > 5 ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm"));
        if (!time.isValid()) return iso;
        serial += time.msecsSinceStartOfDay() / 86400000.0;
    }
    return serialDateText(serial);
}

// Codes not listed fall to the default text.
QString spreadsheetErrorText(std::uint8_t code) {
    switch (code) {
    case 0x00: return QStringLiteral("#NULL!");
    case 0x07: return QStringLiteral("#DIV/0!");
    case 0x0F: return QStringLiteral("#VALUE!");
    case 0x17: return QStringLiteral("#REF!");
    case 0x1D: return QStringLiteral("#NAME?");
    case 0x24: return QStringLiteral("#NUM!");
    case 0x2A: return QStringLiteral("#N/A");
    default: return QStringLiteral("#GETTING_DATA");
    }
}

// Bit 1 set: the upper 30 bits are a signed integer, shifted arithmetically. Bit 1 clear: the
// upper 30 bits are the high bits of a double whose low 34 bits are zero. Bit 0 set divides the
// result by 100.
double rkNumber(std::uint32_t rk) {
    double v;
    if (rk & 0x2) {
        v = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
    } else {
        const std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, sizeof v);
    }
    return (rk & 0x1) ? v / 100.0 : v;
}

// Non-finite numbers and empty cells give an empty text; numbers use the given decimal point;
// texts lose their surrounding whitespace.
QString sheetCellText(const SheetCell& c, QChar decimalPoint) {
    switch (c.type) {
    case SheetCell::Type::Number:
        if (!std::isfinite(c.number)) return QString();
        return QString::fromStdString(fmtGeneral(c.number, static_cast<char>(decimalPoint.toLatin1())));
    case SheetCell::Type::Text:
        return c.text.trimmed();
    case SheetCell::Type::Empty:
        break;
    }
    return QString();
}

// A text cell counts as a number when it parses with either '.' or ',' as the point.
bool sheetCellIsNumber(const SheetCell& c) {
    return c.type == SheetCell::Type::Number ||
           (c.type == SheetCell::Type::Text && parseImportNumberComma(c.text).has_value());
}

// Texts are cut to kMaxChars UTF-16 units before encoding; the count and total-byte limits throw
// before anything is stored.
void SharedStrings::add(QStringView text) {
    if (ends_.size() >= kMaxCount) throw ImportTooLargeError(kImportTooLargeMessage);
    const QByteArray u = text.left(kMaxChars).toUtf8();
    if (utf8_.size() + static_cast<std::size_t>(u.size()) > kMaxBytes) throw ImportTooLargeError(kImportTooLargeMessage);
    utf8_.append(u.constData(), static_cast<std::size_t>(u.size()));
    // ends_ holds each text's end offset in utf8_, so text i spans from ends_[i-1] (0 for the
    // first) to ends_[i]. Example: "ab" then "c" give "abc" and ends 2 and 3.
    ends_.push_back(utf8_.size());
}

// An index past the stored texts throws ImportReadError.
QString SharedStrings::at(std::size_t i) const {
    if (i >= ends_.size()) throw ImportReadError("Referência a um texto compartilhado inexistente.");
    const std::uint64_t b = i == 0 ? 0 : ends_[i - 1];
    return QString::fromUtf8(utf8_.data() + b, static_cast<qsizetype>(ends_[i] - b));
}

// Advises only the 2 MiB pages that lie wholly inside the block. Example: 5 MiB starting 1 MiB
// past a boundary gives 2 MiB to 6 MiB, four MiB advised. Blocks under 4 MiB are left alone.
void adviseHugePages(void* data, std::size_t bytes) {
#ifdef __linux__
    constexpr std::uintptr_t huge = std::uintptr_t(2) << 20;
    if (bytes < 2 * huge) return;
    const auto b = (reinterpret_cast<std::uintptr_t>(data) + huge - 1) & ~(huge - 1);
    const auto e = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(huge - 1);
    if (e > b) madvise(reinterpret_cast<void*>(b), e - b, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

// ---- sinks ----

void noteCellsBeyond(SheetRow& row, std::int64_t col, std::int64_t count, int limit) {
    // filledBeyond grows only while the unkept cells form one run starting right at the limit.
    // With limit 10: cells at 10 (count 2) make it 2, a cell at 12 makes it 3, a cell at 15 adds
    // to cellsBeyond only.
    if (col == limit + row.filledBeyond) row.filledBeyond += count;
    row.cellsBeyond += count;
}

// Rows must come in rising index order; a row repeated n times claims indices index to index + n -
// 1. Example: row 5 with repeat 3 sets next_ to 8, so a later row 6 throws. A repeat below 1 is
// taken as 1.
void SheetSink::row(const SheetRow& r, std::int64_t repeat) {
    if (r.index < next_) throw ImportReadError("Linhas da planilha fora de ordem.");
    if (repeat < 1) repeat = 1;
    next_ = r.index + repeat;
    take(r, repeat);
}

void Sheet::push(SheetRow&& row, const ImportLimits& limits) {
    // Each row counts its cells plus one against maxCells, so even empty rows use up the limit.
    cellCount += static_cast<std::int64_t>(row.cells.size()) + 1;
    if (cellCount > limits.maxCells) throw ImportTooLargeError(kImportTooLargeMessage);
    rows.push_back(std::move(row));
}

void Sheet::push(const SheetRow& row, const ImportLimits& limits) { push(SheetRow(row), limits); }

// Expands a repeated row into copies with consecutive indices. The first test keeps the product
// below from overflowing.
void SheetCollector::take(const SheetRow& r, std::int64_t repeat) {
    // Checked from the declared count before anything is copied.
    if (repeat > limits_.maxCells ||
        sheet_.cellCount + repeat * (static_cast<std::int64_t>(r.cells.size()) + 1) > limits_.maxCells)
        throw ImportTooLargeError(kImportTooLargeMessage);
    for (std::int64_t k = 0; k < repeat; ++k) {
        SheetRow copy = r;
        copy.index = r.index + k;
        sheet_.push(std::move(copy), limits_);
    }
}

// ---- ImportBuilder ----

namespace {


// A column grown in chunks, so that growing never copies what is there. The first chunk may be
// given the size the whole column is expected to reach: the column is then handed over without
// a copy.
template <typename T>
class ChunkList {
public:
    // Growth doubles from 256 entries up to 65536 per chunk.
    static constexpr std::size_t kChunk = std::size_t(1) << 16;
    static constexpr std::size_t kFirstChunk = 256;
    // Only takes effect before the first push; later calls do nothing.
    void reserveFirst(std::size_t n) {
        if (!chunks_.empty()) return;
        grow(n);
    }
    void push(const T& v) {
        // Chunks double from a small first one up to kChunk: a short column stays small.
        if (!cur_ || cur_->size() == cur_->capacity())
            grow(cur_ ? std::min(kChunk, std::max(kFirstChunk, 2 * cur_->capacity())) : kFirstChunk);
        cur_->push_back(v);
    }
    T& back() { return cur_->back(); }
    // A chunk left empty is freed unless it is the only one; the next push then grows a new chunk.
    void pop() {
        cur_->pop_back();
        if (cur_->empty() && chunks_.size() > 1) {
            chunks_.pop_back();
            cur_ = &chunks_.back();
        }
    }
    // The last value is copied first, since push may start a new chunk.
    void repeatBack(std::size_t times) {
        const T v = back();
        for (std::size_t k = 0; k < times; ++k) push(v);
    }
    // The values as one vector; the chunks are freed as they are moved.
    std::vector<T> take() {
        std::vector<T> out;
        if (chunks_.size() == 1) {
            out = std::move(chunks_.front());
            // A reserved first chunk that was filled far less than its capacity is shrunk, so a
            // large pre-reservation is not kept.
            if (out.capacity() - out.size() > out.size() / 8 + 1024) out.shrink_to_fit();
        } else {
            std::size_t n = 0;
            for (const auto& c : chunks_) n += c.size();
            out.reserve(n);
            for (auto& c : chunks_) {
                out.insert(out.end(), std::make_move_iterator(c.begin()), std::make_move_iterator(c.end()));
                std::vector<T>().swap(c);
            }
        }
        chunks_.clear();
        cur_ = nullptr;
        return out;
    }

private:
    void grow(std::size_t capacity) {
        chunks_.emplace_back();
        chunks_.back().reserve(capacity);
        cur_ = &chunks_.back();
        adviseHugePages(cur_->data(), capacity * sizeof(T));
    }
    std::vector<std::vector<T>> chunks_;
    std::vector<T>* cur_ = nullptr;
};

// Distinct texts kept for sharing; beyond this many, new texts are stored as they come.
constexpr qsizetype kMaxInterned = 1 << 17;

} // namespace

// One field's storage. Only num or only text is filled, as numeric says; null holds 1 for a
// missing value and 0 for a present one, one entry per row.
struct ImportBuilder::Column {
    bool numeric = false;
    ChunkList<double> num;
    ChunkList<QString> text;
    ChunkList<std::uint8_t> null;
};

ImportBuilder::ImportBuilder(const ImportLimits& limits) : limits_(limits) {}
ImportBuilder::~ImportBuilder() = default;

void ImportBuilder::addField(const QString& name, bool numeric) {
    names_.push_back(name);
    numeric_.push_back(numeric);
    columns_.push_back(std::make_unique<Column>());
    columns_.back()->numeric = numeric;
}

// Negative counts are read as zero; they set only the size reserved on the first row.
void ImportBuilder::expectRows(std::int64_t rows, std::int64_t inputBytes) {
    expectedRows_ = std::max<std::int64_t>(rows, 0);
    inputBytes_ = std::max<std::int64_t>(inputBytes, 0);
}

// Opens a row whose cells start missing: zero for numbers, a null text for texts. setText,
// setNumber and setCell then fill the current row. The cell limit is checked against rows times
// fields, with at least one field.
void ImportBuilder::beginRow() {
    cutInRow_ = 0;
    textsInRow_ = 0;
    droppedInRow_ = 0;
    if ((rows_ + 1) * std::max<std::int64_t>(fieldCount(), 1) > limits_.maxCells) throw ImportTooLargeError(kImportTooLargeMessage);
    if (rows_ == 0 && expectedRows_ > 1) {
        // Room for the expected rows at once, within the limits and never more than twice the
        // bytes of the input; memory reserved but not used is given back when the table is made.
        std::int64_t rowBytes = 0;
        // Each value costs its storage plus one null byte. Example: three numeric fields make 27
        // bytes a row, so 5,000,000 input bytes allow 2 * 5,000,000 / 27 = 370370 rows, unless the
        // expected count or maxCells / 3 is smaller.
        for (const auto& c : columns_) rowBytes += 1 + (c->numeric ? sizeof(double) : sizeof(QString));
        const std::int64_t n = std::min({expectedRows_, limits_.maxCells / std::max<std::int64_t>(fieldCount(), 1),
                                         2 * inputBytes_ / std::max<std::int64_t>(rowBytes, 1)});
        if (n > 1) {
            try {
                for (auto& c : columns_) {
                    if (c->numeric) c->num.reserveFirst(static_cast<std::size_t>(n));
                    else c->text.reserveFirst(static_cast<std::size_t>(n));
                    c->null.reserveFirst(static_cast<std::size_t>(n));
                }
            } catch (const std::bad_alloc&) {
                // Grown in chunks instead.
            }
        }
    }
    ++rows_;
    for (auto& c : columns_) {
        if (c->numeric) c->num.push(0.0);
        else c->text.push(QString());
        c->null.push(1);
    }
}

// Copies the current row times more and multiplies that row's counts of cut texts, non-numbers and
// dropped values. Example: a row with one cut text repeated 4 more times adds 4 to cutTexts_. Does
// nothing before any row.
void ImportBuilder::repeatRow(std::int64_t times) {
    if (times <= 0 || rows_ == 0) return;
    if (times > limits_.maxCells || (rows_ + times) * std::max<std::int64_t>(fieldCount(), 1) > limits_.maxCells)
        throw ImportTooLargeError(kImportTooLargeMessage);
    const auto k = static_cast<std::size_t>(times);
    for (auto& c : columns_) {
        if (c->numeric) c->num.repeatBack(k);
        else c->text.repeatBack(k);
        c->null.repeatBack(k);
    }
    rows_ += times;
    cutTexts_ += cutInRow_ * times;
    textsInNumbers_ += textsInRow_ * times;
    dropped_ += droppedInRow_ * times;
}

// Equal texts share one QString, up to kMaxInterned distinct ones; the empty text always gives a
// null QString.
QString ImportBuilder::intern(const QString& text) {
    if (text.isEmpty()) return QString();
    const auto it = interned_.constFind(text);
    if (it != interned_.cend()) return *it;
    if (interned_.size() < kMaxInterned) interned_.insert(text);
    return text;
}

void ImportBuilder::setText(int f, const QString& text) {
    Column& c = *columns_[static_cast<std::size_t>(f)];
    c.null.back() = 0;
    // A UTF-16 unit takes at most 3 bytes in UTF-8: short texts need no measuring.
    if (text.size() * 3 <= kImportTextSize) {
        c.text.back() = intern(text);
        return;
    }
    const QByteArray u = text.toUtf8();
    if (u.size() <= kImportTextSize) {
        c.text.back() = intern(text);
        return;
    }
    // Counted both in total and for this row, so dropRow and repeatRow can adjust the total.
    ++cutTexts_;
    ++cutInRow_;
    c.text.back() = intern(QString::fromStdString(cutUtf8(u.toStdString(), static_cast<std::size_t>(kImportTextSize))));
}

void ImportBuilder::setNumber(int f, double v) {
    Column& c = *columns_[static_cast<std::size_t>(f)];
    // Infinities and NaN are counted and leave the cell missing.
    if (!std::isfinite(v)) {
        ++nonFinite_;
        c.null.back() = 1;
        return;
    }
    c.null.back() = 0;
    c.num.back() = v;
}

// A number in a text parses with ',' or '.' as the point. Non-finite spellings are counted as
// non-finite, blank texts stay missing uncounted, and any other text is counted as a text in a
// numeric column.
void ImportBuilder::setNumberText(int f, QStringView text) {
    if (auto v = parseImportNumberComma(text)) {
        setNumber(f, *v);
    } else if (spellsNonFiniteNumber(text)) {
        ++nonFinite_;
    } else if (!text.trimmed().isEmpty()) {
        ++textsInNumbers_;
        ++textsInRow_;
    }
}

void ImportBuilder::setCell(int f, const SheetCell& c, QChar decimalPoint) {
    // A non-finite number is counted once here; setNumber is not called, so it is not counted
    // twice.
    if (c.type == SheetCell::Type::Number && !std::isfinite(c.number)) {
        // Missing in a numeric field; in a text field the empty text an empty cell gives.
        ++nonFinite_;
        if (!isNumeric(f)) setText(f, QString());
        return;
    }
    if (!isNumeric(f)) setText(f, sheetCellText(c, decimalPoint));
    else if (c.type == SheetCell::Type::Number) setNumber(f, c.number);
    else if (c.type == SheetCell::Type::Text) setNumberText(f, c.text);
}

// Undoes the last beginRow, removing its values and its counts of cut texts, texts in numbers and
// dropped values.
void ImportBuilder::dropRow() {
    if (rows_ == 0) return;
    --rows_;
    cutTexts_ -= cutInRow_;
    cutInRow_ = 0;
    textsInNumbers_ -= textsInRow_;
    textsInRow_ = 0;
    dropped_ -= droppedInRow_;
    droppedInRow_ = 0;
    for (auto& c : columns_) {
        if (c->numeric) c->num.pop();
        else c->text.pop();
        c->null.pop();
    }
}

// Moves every column out and resets it, so the builder cannot commit the same columns twice.
// loadImportedColumns throws ImportEmptyError when there are no fields or no rows.
ImportResult ImportBuilder::commit(DataTable& table) {
    std::vector<DataTable::Column> columns(names_.size());
    for (std::size_t i = 0; i < names_.size(); ++i) {
        Column& c = *columns_[i];
        DataTable::Column& out = columns[i];
        if (c.numeric) out.num = c.num.take();   // setNumber keeps only finite numbers
        else out.text = c.text.take();
        out.null = c.null.take();
        columns_[i].reset();
    }
    loadImportedColumns(table, names_, numeric_, std::move(columns), static_cast<std::size_t>(rows_));
    interned_.clear();

    ImportResult result;
    result.columns = fieldCount();
    result.records = static_cast<int>(rows_);
    result.nonFinite = nonFinite_;
    result.cutTexts = cutTexts_;
    result.textsInNumbers = textsInNumbers_;
    result.droppedValues = dropped_;
    rows_ = 0;
    return result;
}

// Each field's name is also its label; text fields get kImportTextSize as their size. Every row is
// marked Inserted, the orders run 0 to rows - 1, and the table is marked modified.
void loadImportedColumns(DataTable& table, const std::vector<QString>& names, const std::vector<bool>& numeric,
                         std::vector<DataTable::Column>&& columns, std::size_t rows) {
    if (names.empty() || rows == 0) throw ImportEmptyError(kImportNothingMessage);
    DataTable::Contents contents;
    for (std::size_t i = 0; i < names.size(); ++i) {
        FieldDef d;
        d.name = d.label = names[i];
        d.kind = numeric[i] ? KindNumber : KindText;
        d.size = numeric[i] ? 0 : kImportTextSize;
        contents.fields.push_back(d);
    }
    contents.columns = std::move(columns);
    contents.rowCount = rows;
    contents.states.assign(rows, DataTable::RowState::Inserted);
    contents.orders.resize(rows);
    std::iota(contents.orders.begin(), contents.orders.end(), 0);
    contents.autoInc = 1;
    contents.numbersFinite = true;
    table.load(std::move(contents));
    table.setModified(true);
}

// ---- ImportSpreadsheet ----

namespace {
// A stored number, even one that is not finite, is content; a text is when it is not blank.
bool cellHasContent(const SheetCell& c) {
    return c.type == SheetCell::Type::Number || (c.type == SheetCell::Type::Text && !c.text.trimmed().isEmpty());
}
} // namespace

// Counts the cells with content from column on, plus the cells the reader did not keep in
// row.cells.
std::int64_t sheetValuesFrom(const SheetRow& row, std::size_t column) {
    std::int64_t n = row.cellsBeyond;
    for (std::size_t j = column; j < row.cells.size(); ++j) n += cellHasContent(row.cells[j]) ? 1 : 0;
    return n;
}

// The decimal point is the first character of the default locale's point, used to write numbers
// into text fields.
SpreadsheetImport::SpreadsheetImport(const ImportLimits& limits)
    : builder_(limits), maxColumns_(limits.maxColumns), point_(QLocale().decimalPoint().at(0)) {}

// A column is numeric only when row 1 has a number in it, or a text that parses as one; with no
// row 1 every field is text.
void SpreadsheetImport::defineFields(const SheetRow* kinds) {
    defined_ = true;
    for (int j = 0; j < columns_; ++j) {
        const auto fj = static_cast<std::size_t>(j);
        const bool numeric = kinds && fj < kinds->cells.size() && sheetCellIsNumber(kinds->cells[fj]);
        builder_.addField(sheetCellText(header_.cells[fj], point_), numeric);
    }
}

// A row repeated over indices 0 or 1 is split: the first copies become the header and the kinds
// row, and the rest go on as data. Example: row 1 with repeat 5 defines the kinds, imports one
// record, then passes 4 more to dataRow.
void SpreadsheetImport::take(const SheetRow& r, std::int64_t repeat) {
    SheetRow single;
    const SheetRow* row = &r;
    std::int64_t index = r.index;
    // Rows 0 and 1 (the header and the row that decides the kinds) are taken one at a time.
    while (repeat > 0 && index <= 1) {
        if (!sawFirst_) {
            sawFirst_ = true;
            if (index != 0) throw ImportEmptyError(kImportNoHeaderMessage);
            header_ = *row;
            // Fields run from the first column up to the first empty header name, at most
            // kMaxSheetHeaderColumns.
            while (columns_ < kMaxSheetHeaderColumns && columns_ < static_cast<int>(header_.cells.size()) &&
                   !sheetCellText(header_.cells[static_cast<std::size_t>(columns_)], point_).isEmpty())
                ++columns_;
            if (columns_ == 0) throw ImportEmptyError(kImportNoHeaderMessage);
            // Only at the cap are further named header columns counted, as columns the import
            // leaves out.
            if (columns_ == kMaxSheetHeaderColumns) {
                while (columns_ + extraColumns_ < static_cast<std::int64_t>(header_.cells.size()) &&
                       !sheetCellText(header_.cells[static_cast<std::size_t>(columns_ + extraColumns_)], point_).isEmpty())
                    ++extraColumns_;
                // Named columns beyond those the reader kept continue the run.
                if (columns_ + extraColumns_ == maxColumns_) extraColumns_ += header_.filledBeyond;
            }
        } else {
            defineFields(row);
            dataRow(*row, 1);
        }
        ++index;
        --repeat;
    }
    if (repeat == 0) return;
    if (!sawFirst_) throw ImportEmptyError(kImportNoHeaderMessage);
    if (!defined_) defineFields(nullptr);
    dataRow(*row, repeat);
}

// A row whose first cell has no content makes no record; it is counted as skipped only when some
// other cell has content. The count is capped at 2^30 a call so the int does not overflow.
void SpreadsheetImport::dataRow(const SheetRow& row, std::int64_t repeat) {
    const bool firstEmpty = row.cells.empty() || !cellHasContent(row.cells[0]);
    if (firstEmpty) {
        const bool hasContent = row.cellsBeyond > 0 || std::any_of(row.cells.begin(), row.cells.end(), cellHasContent);
        if (hasContent) skipped_ += static_cast<int>(std::min<std::int64_t>(repeat, 1 << 30));
        return;
    }
    builder_.beginRow();
    const int n = std::min(columns_, static_cast<int>(row.cells.size()));
    for (int j = 0; j < n; ++j) builder_.setCell(j, row.cells[static_cast<std::size_t>(j)], point_);
    // Text fields beyond the row's last cell hold the empty text, as an empty cell would.
    for (int j = n; j < columns_; ++j)
        if (!builder_.isNumeric(j)) builder_.setText(j, QString());
    // Values past the fields are counted after setCell and before repeatRow, so repeated copies
    // count them too.
    builder_.countDropped(sheetValuesFrom(row, static_cast<std::size_t>(columns_)));
    builder_.repeatRow(repeat - 1);
}

// A sheet with a header but no data rows still defines its fields, all as text, and commit then
// throws ImportEmptyError.
ImportResult SpreadsheetImport::finish(DataTable& table) {
    if (!sawFirst_) throw ImportEmptyError(kImportNoHeaderMessage);
    if (!defined_) defineFields(nullptr);
    ImportResult result = builder_.commit(table);
    result.skippedRows = skipped_;
    result.skippedColumns = extraColumns_;
    return result;
}

ImportResult importSpreadsheet(const Sheet& sheet, DataTable& table) {
    std::vector<const SheetRow*> rows;
    rows.reserve(sheet.rows.size());
    for (const auto& r : sheet.rows) rows.push_back(&r);
    // The stable sort keeps rows of equal index in sheet order, so the first of them is the one
    // imported.
    std::stable_sort(rows.begin(), rows.end(), [](const SheetRow* a, const SheetRow* b) { return a->index < b->index; });
    SpreadsheetImport import;
    std::int64_t last = -1;
    for (const SheetRow* r : rows) {
        if (r->index == last) continue;   // a row given twice counts once
        last = r->index;
        import.row(*r);
    }
    return import.finish(table);
}

// The extension is compared without case; an unknown one throws ImportReadError.
void readWorkbook(const QString& path, SheetSink& sink, const ImportLimits& limits) {
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == u"xlsx" || ext == u"xlsm") return readXlsxSheet(path, sink, limits);
    if (ext == u"xls") return readXlsSheet(path, sink, limits);
    if (ext == u"xlsb") return readXlsbSheet(path, sink, limits);
    if (ext == u"ods") return readOdsSheet(path, sink, limits);
    throw ImportReadError(QStringLiteral("Formato de planilha não reconhecido: %1").arg(path).toStdString());
}

// The reader streams rows straight into the import, and finish then replaces the table.
ImportResult importSpreadsheetFile(const QString& path, DataTable& table, const ImportLimits& limits) {
    SpreadsheetImport import(limits);
    readWorkbook(path, import, limits);
    return import.finish(table);
}

} // namespace quorel
