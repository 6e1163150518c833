// libFuzzer target: any input a reader opens (the first byte chooses the reader) is saved as a
// data file, reopened and saved again; the two saves must be the same bytes and the reopened
// table the one opened, cell for cell.
#include "fuzz_inputs.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quorel::fuzz::runRoundTrip(data, size);
    return 0;
}
