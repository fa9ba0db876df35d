// libFuzzer target: any bytes given as a SOFA file become an HRTF data set or fail with a reason.
#include "sofa_conversion.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const base::Result<std::vector<unsigned char>> set
            = sound::ConvertSofaToDataSet(std::span(data, size), "mine.sofa", 48000);
    if (set.ok()) {
        // A made set is one the engine's loader takes: its header first.
        if (set.value().size() < 8 || std::memcmp(set.value().data(), "MinPHR02", 8) != 0)
            std::abort();
    } else if (set.error().subject != "mine.sofa" || set.error().kind != base::ErrorKind::BadFile) {
        // Every refusal names the file and says it cannot be used.
        std::abort();
    }
    return 0;
}
