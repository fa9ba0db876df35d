// The SOFA reader's process: libmysofa parses the user's file here, away from the program, so a
// fault of the library on a damaged or hostile file ends this process alone, and its time is
// bounded. MakeHrtfDataSet starts it.
//   virelda-sofa-reader RATE NAME   (the SOFA file on standard input)
// Writes the data set's bytes on standard output and exits 0; for a file it refuses, writes the
// reason and exits kReaderRefused; kReaderFailed when it could not do its work. Anything else
// (a signal, a sanitizer's exit) is a fault.
#include "file_descriptor.h"
#include "sofa_conversion.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

/// CPU seconds the reading may take: a typical file takes under one.
constexpr rlim_t kCpuSeconds = 30;

int Run(int argc, char **argv)
{
    int rate = 0;
    const std::string_view rateText = argc == 3 ? argv[1] : "";
    const auto [end, error]
            = std::from_chars(rateText.data(), rateText.data() + rateText.size(), rate);
    if (argc != 3 || error != std::errc() || end != rateText.data() + rateText.size()) {
        std::fprintf(stderr, "usage: virelda-sofa-reader RATE NAME < FILE.sofa\n");
        return sound::kReaderFailed;
    }
    const rlimit cpu { kCpuSeconds, kCpuSeconds };
    if (::setrlimit(RLIMIT_CPU, &cpu) != 0) {
        std::perror("virelda-sofa-reader: setrlimit");
        return sound::kReaderFailed;
    }
    std::vector<unsigned char> sofa;
    if (const int error = base::ReadAll(STDIN_FILENO, sofa); error != 0) {
        std::fprintf(stderr, "virelda-sofa-reader: read: %s\n", std::strerror(error));
        return sound::kReaderFailed;
    }
    const base::Result<std::vector<unsigned char>> set
            = sound::ConvertSofaToDataSet(sofa, argv[2], rate);
    const std::string reason = set ? std::string() : set.error().reason;
    const std::span<const unsigned char> out = set
            ? std::span<const unsigned char>(set.value())
            : std::span(reinterpret_cast<const unsigned char *>(reason.data()), reason.size());
    if (const int error = base::WriteAll(STDOUT_FILENO, out); error != 0) {
        std::fprintf(stderr, "virelda-sofa-reader: write: %s\n", std::strerror(error));
        return sound::kReaderFailed;
    }
    return set ? 0 : sound::kReaderRefused;
}

} // namespace

int main(int argc, char **argv)
{
    // Only running out of memory throws here.
    try {
        return Run(argc, argv);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "virelda-sofa-reader: %s\n", error.what());
        return sound::kReaderFailed;
    }
}
