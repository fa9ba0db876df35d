// The conversion itself, a SOFA file's bytes to the data set's: what the reader's process
// (sofa_reader_main.cpp) runs for MakeHrtfDataSet, and what the fuzzer runs.
#pragma once

#include "status.h"

#include <span>
#include <string>
#include <vector>

namespace sound {

/// The reader process's exit statuses beside 0 (sofa_reader_main.cpp): sysexits.h's data and
/// software errors, which neither a signal nor a sanitizer gives.
inline constexpr int kReaderRefused = 65;
inline constexpr int kReaderFailed = 70;

/// The data set's file from a SOFA file's bytes (named as name in the errors), in memory. A file
/// that cannot be used is refused as MakeHrtfDataSet says.
base::Result<std::vector<unsigned char>>
ConvertSofaToDataSet(std::span<const unsigned char> sofa, const std::string &name, int sampleRate);

} // namespace sound
