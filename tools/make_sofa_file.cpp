// Writes the SOFA test files' sources: a CDL text that netCDF's ncgen turns into the HDF5 file,
// or a damaged copy of a file made before.
//   make_sofa_file model-head|other-convention|one-measurement|small|small-deflated OUTPUT.cdl
//   make_sofa_file truncate INPUT OUTPUT   (the first half of INPUT)
//   make_sofa_file not-hdf5 OUTPUT         (a text file)
//
// The model head is measured at 48 kHz, 256 taps, from 40 degrees below the horizon to straight
// above every 5 degrees: about 1,540 directions, a typical public set's size. Each ear hears one
// click, later and softer the further the ear is turned from the source (sofa_model_head.h has
// the numbers), and an echo whose weight follows the source's height, so raised sources sound
// brighter and lowered ones duller. The small heads, seeds for the fuzzer, are the same head
// every 15 degrees with 32 taps, the second stored compressed as most measured sets are.
#include "sofa_model_head.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace soundtest::model_head;

struct Direction
{
    double azimuth; // degrees, anticlockwise from the front (SOFA's own)
    double elevation;
};

/// Which directions and how many taps.
struct Layout
{
    int lowestElevation = kLowestElevation;
    int elevationStep = kElevationStep;
    int azimuthsAtEyeLevel = kAzimuthsAtEyeLevel;
    int taps = kTaps;
    int leadFrames = kLeadFrames;
    int delayFrames = kDelayFrames;
    bool one = false;
    bool deflated = false;
};

constexpr Layout kModelHead {};
constexpr Layout kSmallHead { -45, 15, 24, 32, 4, 20, false, false };

std::vector<Direction> Directions(const Layout &layout)
{
    if (layout.one)
        return { { 0, 0 } };
    std::vector<Direction> all;
    for (int elevation = layout.lowestElevation; elevation <= 90;
         elevation += layout.elevationStep) {
        const double radians = elevation * std::numbers::pi / 180;
        const int count
                = std::max(1, int(std::lround(layout.azimuthsAtEyeLevel * std::cos(radians))));
        for (int a = 0; a < count; ++a)
            all.push_back({ 360.0 * a / count, double(elevation) });
    }
    return all;
}

/// One ear's response: side is how far the source lies towards that ear, from -1 to 1.
std::vector<double> Response(const Layout &layout, double side, double elevation)
{
    std::vector<double> taps(std::size_t(layout.taps), 0.0);
    const int onset = layout.leadFrames + int(std::lround(layout.delayFrames * (1 - side) / 2));
    const double gain = std::pow(10.0, -kLevelDifferenceDb * (1 - side) / 2 / 20);
    taps[std::size_t(onset)] = gain;
    taps[std::size_t(onset) + kEchoFrames] = gain * EchoWeight(elevation);
    return taps;
}

bool WriteCdl(const std::string &path, std::string_view convention, const Layout &layout)
{
    const std::vector<Direction> directions = Directions(layout);
    std::ofstream out(path);
    out << "netcdf model_head {\ndimensions:\n"
        << "    I = 1 ;\n    C = 3 ;\n    R = 2 ;\n    E = 1 ;\n    N = " << layout.taps << " ;\n"
        << "    M = " << directions.size() << " ;\n"
        << "variables:\n"
        << "    double ListenerPosition(I, C) ;\n"
        << "        ListenerPosition:Type = \"cartesian\" ;\n"
        << "        ListenerPosition:Units = \"metre\" ;\n"
        << "    double ReceiverPosition(R, C, I) ;\n"
        << "        ReceiverPosition:Type = \"cartesian\" ;\n"
        << "        ReceiverPosition:Units = \"metre\" ;\n"
        << "    double SourcePosition(M, C) ;\n"
        << "        SourcePosition:Type = \"spherical\" ;\n"
        << "        SourcePosition:Units = \"degree, degree, metre\" ;\n"
        << "    double EmitterPosition(E, C, I) ;\n"
        << "        EmitterPosition:Type = \"cartesian\" ;\n"
        << "        EmitterPosition:Units = \"metre\" ;\n"
        << "    double ListenerUp(I, C) ;\n"
        << "    double ListenerView(I, C) ;\n"
        << "        ListenerView:Type = \"cartesian\" ;\n"
        << "        ListenerView:Units = \"metre\" ;\n"
        << "    double Data.IR(M, R, N) ;\n"
        << (layout.deflated ? "        Data.IR:_DeflateLevel = 6 ;\n" : "")
        << "    double Data.SamplingRate(I) ;\n"
        << "        Data.SamplingRate:Units = \"hertz\" ;\n"
        << "    double Data.Delay(I, R) ;\n"
        << "\n// global attributes:\n"
        << "    :Conventions = \"SOFA\" ;\n"
        << "    :Version = \"1.0\" ;\n"
        << "    :SOFAConventions = \"" << convention << "\" ;\n"
        << "    :SOFAConventionsVersion = \"1.0\" ;\n"
        << "    :DataType = \"FIR\" ;\n"
        << "    :RoomType = \"free field\" ;\n"
        << "    :APIName = \"Virelda tests\" ;\n"
        << "    :APIVersion = \"1.0.0\" ;\n"
        << "    :Title = \"Model head\" ;\n"
        << "    :AuthorContact = \"\" ;\n"
        << "    :Organization = \"\" ;\n"
        << "    :License = \"No restrictions\" ;\n"
        << "    :DateCreated = \"2024-01-01 00:00:00\" ;\n"
        << "    :DateModified = \"2024-01-01 00:00:00\" ;\n"
        << "    :ListenerShortName = \"model\" ;\n"
        << "data:\n"
        << " ListenerPosition = 0, 0, 0 ;\n"
        << " ReceiverPosition = 0, " << kEarOffsetM << ", 0, 0, " << -kEarOffsetM << ", 0 ;\n"
        << " EmitterPosition = 0, 0, 0 ;\n"
        << " ListenerUp = 0, 0, 1 ;\n"
        << " ListenerView = 1, 0, 0 ;\n"
        << " Data.SamplingRate = " << kRate << " ;\n"
        << " Data.Delay = 0, 0 ;\n"
        << " SourcePosition =\n";
    for (std::size_t m = 0; m < directions.size(); ++m)
        out << "  " << directions[m].azimuth << ", " << directions[m].elevation << ", "
            << kDistanceM << (m + 1 < directions.size() ? ",\n" : " ;\n");
    out << " Data.IR =\n";
    for (std::size_t m = 0; m < directions.size(); ++m) {
        const double azimuth = directions[m].azimuth * std::numbers::pi / 180;
        const double elevation = directions[m].elevation * std::numbers::pi / 180;
        // SOFA's y points to the left: the left ear's side.
        const double leftward = std::cos(elevation) * std::sin(azimuth);
        const bool last = m + 1 == directions.size();
        for (int ear = 0; ear < 2; ++ear) {
            const std::vector<double> taps
                    = Response(layout, ear == 0 ? leftward : -leftward, directions[m].elevation);
            for (std::size_t n = 0; n < taps.size(); ++n) {
                out << (taps[n] == 0 ? std::string("0") : std::to_string(taps[n]));
                out << (last && ear == 1 && n + 1 == taps.size() ? " ;" : ",");
            }
            out << '\n';
        }
    }
    out << "}\n";
    return bool(out.flush());
}

bool Truncate(const std::string &input, const std::string &output)
{
    std::ifstream in(input, std::ios::binary);
    if (!in)
        return false;
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
    if (bytes.empty())
        return false;
    std::ofstream out(output, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size() / 2));
    return bool(out.flush());
}

bool NotHdf5(const std::string &output)
{
    std::ofstream out(output);
    out << "SimpleFreeFieldHRIR\nThis is a text file with the name of a SOFA file.\n";
    return bool(out.flush());
}

} // namespace

int main(int argc, char **argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    bool ok = false;
    Layout one = kModelHead;
    one.one = true;
    Layout deflated = kSmallHead;
    deflated.deflated = true;
    if (args.size() == 2 && args[0] == "model-head")
        ok = WriteCdl(args[1], "SimpleFreeFieldHRIR", kModelHead);
    else if (args.size() == 2 && args[0] == "other-convention")
        ok = WriteCdl(args[1], "GeneralFIR", kModelHead);
    else if (args.size() == 2 && args[0] == "one-measurement")
        ok = WriteCdl(args[1], "SimpleFreeFieldHRIR", one);
    else if (args.size() == 2 && args[0] == "small")
        ok = WriteCdl(args[1], "SimpleFreeFieldHRIR", kSmallHead);
    else if (args.size() == 2 && args[0] == "small-deflated")
        ok = WriteCdl(args[1], "SimpleFreeFieldHRIR", deflated);
    else if (args.size() == 3 && args[0] == "truncate")
        ok = Truncate(args[1], args[2]);
    else if (args.size() == 2 && args[0] == "not-hdf5")
        ok = NotHdf5(args[1]);
    else {
        std::fprintf(stderr,
                     "usage: %s model-head|other-convention|one-measurement OUT.cdl\n"
                     "       %s truncate IN OUT\n       %s not-hdf5 OUT\n",
                     argv[0], argv[0], argv[0]);
        return 2;
    }
    if (!ok) {
        std::fprintf(stderr, "make_sofa_file: could not write %s\n", args.back().c_str());
        return 1;
    }
    return 0;
}
