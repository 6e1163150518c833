#pragma once
// Pieces of data-file streams made by hand for the tests (little-endian, as the file layout says).
#include <QByteArray>
#include <cstdint>

namespace quorel::test {

inline QByteArray i32(std::int32_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); }
inline QByteArray u16(std::uint16_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); }
inline QByteArray dbl(double v) { return QByteArray(reinterpret_cast<const char*>(&v), 8); }
// A field definition: name, display name, size, kind, read-only flag 0.
inline QByteArray fieldDef(const QByteArray& name, std::uint16_t size, std::uint16_t kind) {
    return i32(static_cast<std::int32_t>(name.size())) + name + i32(static_cast<std::int32_t>(name.size())) + name +
           u16(size) + u16(kind) + QByteArray(1, '\0');
}

// A stream of n numeric fields named c00000, c00001, ... (the last one lastName when given) and
// rows of which only the first field holds a value (its row number), or none when allMissing.
inline QByteArray wideStream(int n, int rows, bool allMissing, const QByteArray& lastName = QByteArray()) {
    QByteArray b = QByteArray("BinBufDataSet\x14", 14) + u16(static_cast<std::uint16_t>(n));
    for (int f = 0; f < n; ++f) {
        const QByteArray name = f == n - 1 && !lastName.isEmpty() ? lastName
                                                                  : QByteArray::number(f).rightJustified(5, '0').prepend('c');
        b += fieldDef(name, 0, 6);
    }
    b += i32(1);
    QByteArray bitmap((n + 7) / 8, char(0xFF));
    if (!allMissing) bitmap[0] = char(0xFE);
    for (int r = 0; r < rows; ++r) {
        b += QByteArray("\xFE\x00", 2) + bitmap;
        if (!allMissing) b += dbl(r);
    }
    return b;
}

} // namespace quorel::test
