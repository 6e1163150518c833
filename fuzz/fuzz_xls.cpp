// libFuzzer target: the xls reader.
#include "fuzz_inputs.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Wraps the fuzzer's bytes, unchanged and with the same length, in a QByteArray and passes
    // them to the xls reader.
    quorel::fuzz::runInput(quorel::fuzz::Reader::Xls,
                           QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    return 0;
}
