// libFuzzer target: the csv reader read whole and in chunks of 1 to 64 bytes must agree.
#include "fuzz_inputs.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quorel::fuzz::runChunks(quorel::fuzz::Streaming::Csv, data, size);
    return 0;
}
